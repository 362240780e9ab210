// The file commands of the server list: delete, move, rename, change owner, compare with
// the local copy, upload, and add container prefixes.
#include "client/repository/srcRepoServerFiles.h"

#include "client/repository/srcRepoAddNewFiles.h"
#include "client/repository/srcRepoDraw.h"
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/FileTime.h"
#include "platform/core/SafePathComponent.h"
#include "platform/ui/ViewDrag.h"
#include "platform/core/UserFolders.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr char SelectFile[] = "Please Select File";
constexpr char SelectDirectory[] = "Please select directory";

bool AskYesNo(const std::string& text, const char* caption) {
    return ShowMessageBox(plat::AnsiCodec::ToUnicode(text), QString::fromLatin1(caption),
               MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

// Every directory right in this file is read through this test on the directory's own Permissions
// text, so a directory whose Permissions are out of date gives an out-of-date answer here.
bool Grants(const TRepoDirInfo& dir, int code) {
    return HasRepoPermission(dir.Permissions, code);
}

// A directory without RootInfo yields an empty name, so its log lines show "[]" instead of failing
// on a null pointer. The requests for delete, move and rename treat the same case by sending root
// number 0.
std::string RootNameOf(const TRepoDirInfo& dir) {
    return dir.RootInfo ? dir.RootInfo->Name : std::string();
}

// Each finished item goes to both the log and the page's own list, with identical text. Refused
// items do not come through here: they are added to the page's list alone, in red.
void LogDone(TRepoUIProc& ui, const std::string& line, TSockThread* thread) {
    WriteLog(line, LogInfo);
    ui.AddLogLine(line, TRepoLogColour::Green, thread);
}

// A status the transport left in the reply: silence, a drop or a broken frame.
bool IsTransportFault(int status) {
    // The test is an inclusive range with trBadCheck at the low end and trFileError at the high
    // end. It holds only while the transport's codes stay contiguous: a new status numbered
    // between the two would also make FileExchange drop the connection.
    return status <= trFileError && status >= trBadCheck;
}

// Sends the request and reads its reply; false after its failure was reported. Silence or
// a broken frame leaves nothing more to say on the connection.
bool FileExchange(TSockThread* thread, const TRequestTexts& texts) {
    // A refusal by the server leaves the connection open, because the reply itself arrived whole;
    // only a transport fault closes it here. The callers in this file disconnect at the end of
    // their job in either case, so after a transport fault Disconnect is called a second time.
    if (WorkerExchange(thread, texts)) {
        return true;
    }
    if (IsTransportFault(thread->GetReplyPacket()->Status)) {
        thread->Disconnect();
    }
    return false;
}

// The names follow the count without field names of their own, so the reader can find them only by
// position: the count must match and nothing may be written in between. For "a.txt" and "b.txt"
// the stream gets countName = 2, then the two strings. An empty list still writes its count, 0.
void WriteNames(TStreamData& params, const char* countName, const std::vector<std::string>& names) {
    params.WriteIntegerByName(static_cast<int32_t>(names.size()), countName);
    for (const std::string& name : names) {
        params.WriteString(name);
    }
}

// Each prefix takes two unnamed values, number first and name second, so PREFIX_CNT counts pairs
// and not values: two prefixes give PREFIX_CNT = 2 followed by four values. Swapping the two
// writes would shift everything the reader takes after them.
void WritePrefixes(TStreamData& params, const std::vector<TRepoFilePrefix*>& prefixes) {
    params.WriteIntegerByName(static_cast<int32_t>(prefixes.size()), "PREFIX_CNT");
    for (const TRepoFilePrefix* p : prefixes) {
        params.WriteInteger(p->ContainerNo);
        params.WriteString(p->Name);
    }
}

// The strings are copies, so the result stays valid after the file records are released.
// MoveServerFilesWork depends on this when it logs the moved names.
std::vector<std::string> NamesOf(const std::vector<TRepoFileInfo*>& files) {
    std::vector<std::string> out;
    for (const TRepoFileInfo* f : files) {
        out.push_back(f->Name);
    }
    return out;
}

} // namespace

// The rule for touching a file that already exists, shared by delete, rename and uploading over a
// file. The decision falls in CanReplace, from the directory rights together with the file's owner
// and name. Three of the arguments are plain bools, so exchanging rpMF, rpWF or rpCR would still
// compile and silently change who may do what.
bool MayChangeServerFile(
    const TRepoUIProc& ui, const TRepoDirInfo& dir, const TRepoFileInfo& file) {
    return ui.CanReplace(
        Grants(dir, rpMF), Grants(dir, rpWF), file.OwnerNo, file.Name, dir, Grants(dir, rpCR));
}

// The counterpart for a name the directory does not hold yet, so there is no owner to weigh.
// Rename asks it about the new name, and upload asks it when FindFileByName finds no record.
bool MayAddServerFile(const TRepoUIProc& ui, const TRepoDirInfo& dir, std::string_view name) {
    return ui.CanUploadNew(Grants(dir, rpAF), name, dir, Grants(dir, rpCR));
}

// The codes text is inserted as it stands, so callers may pass one code, a list or a plain word:
// "WF or CR" and "Docs" give "Sorry, You do not have WF or CR Permission : (Docs)".
std::string NoFilePermissionText(const std::string& codes, const std::string& dirName) {
    return "Sorry, You do not have " + codes + " Permission : (" + dirName + ")";
}

// The name comes from the server's list and is about to become part of a local path, so anything
// that is not a single path component is refused before the path is built. With folder "/tmp/d"
// and name "a.txt" the first candidate is "/tmp/d/a.txt.0.tmp"; if that exists,
// "/tmp/d/a.txt.1.tmp" is tried, and so on.
std::optional<std::string> DiffCopyPath(const std::string& folder, const std::string& name) {
    if (!plat::IsSafePathComponent(name)) {
        return std::nullopt;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    for (int n = 0;; ++n) {
        const std::string path = base + name + "." + std::to_string(n) + ".tmp";
        struct stat st { };
        // lstat looks at the entry itself, so a symbolic link counts as taken even when its target
        // is missing; stat would report such a name as free and the download could then write
        // through the link. The loop ends at the first name for which lstat fails.
        if (::lstat(path.c_str(), &st) != 0) {
            return path;
        }
    }
}

// --- delete -----------------------------------------------------------------------------

void TRepoProcess::DeleteServerFiles() {
    TRepoDirInfo* dir = selectedDir(false);
    if (!view_ || view_->lvSvrRepo->selectionModel()->selectedRows().isEmpty()) {
        ErrorBox(SelectFile);
        return;
    }
    if (!dir) {
        return;
    }
    // This is a first test for the whole selection. DeleteServerFilesRequest tests again per file,
    // and asks rpAF for prefixes, so removing a prefix takes rpAF in addition to one of the two
    // rights asked here.
    if (!Grants(*dir, rpWF) && !Grants(*dir, rpCR)) {
        ErrorBox(NoFilePermissionText("WF or CR", dir->Name));
        return;
    }
    if (!AskYesNo("Would you like to delete?", "Delete")) {
        return;
    }
    // The rows are read here: the worker must not touch the list.
    std::vector<TRepoFileInfo*> files;
    std::vector<TRepoFilePrefix*> prefixes;
    Queue->GetSelectedFiles(view_->lvSvrRepo, files);
    Queue->GetSelectedPrefixes(view_->lvSvrRepo, prefixes);
    const std::string namesPath = TRepoUIProc::GetNamesPath(FullNodeOf(dir));
    runJob("Delete", [this, dir, files, prefixes, namesPath](TSockThread* t) mutable {
        // Failure is recorded first, so every early return below reports it without further code.
        // The other jobs in this file follow the same pattern and set resDone only once the work
        // is through.
        TTransThread::SetResult(t, TTransThread::resFailed);
        if ((files.empty() && prefixes.empty()) || !ConnectWorker(t)) {
            return;
        }
        if (DeleteServerFilesRequest(t, *dir, prefixes, files, namesPath)) {
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    RefreshServerFiles();
}

// Needs a connected thread and leaves closing it to the caller. The two lists are taken by value
// because the refused entries are removed from them before the request is built. The result is
// also true when nothing is left to send, since each refusal has already been logged; false means
// that the exchange failed.
bool TRepoProcess::DeleteServerFilesRequest(TSockThread* thread, TRepoDirInfo& dir,
    std::vector<TRepoFilePrefix*> prefixes, std::vector<TRepoFileInfo*> files,
    const std::string& namesPath) {
    TRepoUIProc& ui = *RepoUI;
    const std::string root = RootNameOf(dir);
    bool skipped = false;
    // Walking from the back keeps the indexes still to be visited valid while entries are erased.
    // With A, B, C and B refused, erasing index 1 moves C to 1, which has already been tested, and
    // A at 0 is untouched. The refusals are therefore logged in reverse order.
    for (size_t i = files.size(); i-- > 0;) {
        if (!MayChangeServerFile(ui, dir, *files[i])) {
            ui.AddLogLine(
                "Skip Delete File (No permission) : [" + root + "] " + namesPath + files[i]->Name,
                TRepoLogColour::Red, thread);
            files.erase(files.begin() + static_cast<ptrdiff_t>(i));
            skipped = true;
        }
    }
    // The right to remove a prefix depends on the directory alone, so the prefixes are kept or
    // dropped together, unlike the files, which are judged one by one.
    if (!Grants(dir, rpAF) && !prefixes.empty()) {
        for (const TRepoFilePrefix* p : prefixes) {
            ui.AddLogLine(
                "Skip Delete Prefix (No permission) : [" + root + "] " + namesPath + p->Name,
                TRepoLogColour::Red, thread);
        }
        prefixes.clear();
        skipped = true;
    }
    if (skipped) {
        showStatusPage(0, thread);
    }
    if (files.empty() && prefixes.empty()) {
        return true;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 7);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(ui.GetMainPrjNo(), "MAINPRJNO");
    params.WriteIntegerByName(dir.RootInfo ? dir.RootInfo->No : 0, "ROOTNO");
    params.WriteIntegerByName(dir.No, "DIRNO");
    params.WriteStringByName(namesPath, "PATH");
    WriteNames(params, "FILE_CNT", NamesOf(files));
    WritePrefixes(params, prefixes);
    if (!FileExchange(thread,
            { "SUB_REPO_DEL_REPO_FILE", {}, "Send Delete Server File Comand :" + namesPath,
                "Cannot delete" })) {
        return false;
    }
    for (TRepoFileInfo* f : files) {
        // The paired record belongs to the other list and outlives the deleted file. Its owner
        // described the server file, so it is set back to number -1 and "Unknown".
        if (TRepoFileInfo* twin = f->Twin()) {
            twin->OwnerNo = -1;
            twin->OwnerID = "Unknown";
        }
        LogDone(ui, "Delete File : [" + root + "] " + namesPath + f->Name, thread);
    }
    for (const TRepoFilePrefix* p : prefixes) {
        LogDone(ui, "Delete Prefix : [" + root + "] " + namesPath + p->Name, thread);
    }
    // The records go with the stale list: their names were logged above.
    thread->SyncMethod([&dir] { dir.SetStale(true); });
    return true;
}

// --- move -------------------------------------------------------------------------------

void TRepoProcess::MoveServerFiles(TRepoDirInfo* target) {
    TRepoDirInfo* source = selectedDir(false);
    if (!source || !target) {
        ErrorBox("Please Select Other Directory");
        return;
    }
    // Both ends must grant rpWF: the move takes files out of the source and writes them into the
    // target. This is only the entry test; MoveServerFilesWork goes on to judge the single files
    // and prefixes.
    for (TRepoDirInfo* d : { source, target }) {
        if (!Grants(*d, rpWF)) {
            ErrorBox(NoFilePermissionText("WF", d->Name));
            return;
        }
    }
    if (!AskYesNo("Would you like to move files?\nIf the same file exists, It will be overwritten",
            "Question")) {
        return;
    }
    std::vector<TRepoFileInfo*> files;
    std::vector<TRepoFilePrefix*> prefixes;
    Queue->GetSelectedFiles(view_->lvSvrRepo, files);
    Queue->GetSelectedPrefixes(view_->lvSvrRepo, prefixes);
    const std::string from = TRepoUIProc::GetNamesPath(FullNodeOf(source));
    const std::string to = TRepoUIProc::GetNamesPath(FullNodeOf(target));
    RepoUI->BeginBusy();
    // The lists, paths and directory pointers are copied into the job, but the directories
    // themselves are not, so source and target must stay alive until the job has ended.
    runJob("Move", [=, this](TSockThread* t) {
        MoveServerFilesWork(t, *source, *target, files, prefixes, from, to);
    });
    RepoUI->EndBusy();
}

// Works in three stages: drop what the source's rights forbid, drop files that would replace
// someone else's in the target, then send what remains and reload both directories. The second
// stage needs the server, which is why the connection is opened between the two filters.
void TRepoProcess::MoveServerFilesWork(TSockThread* thread, TRepoDirInfo& source,
    TRepoDirInfo& target, std::vector<TRepoFileInfo*> files, std::vector<TRepoFilePrefix*> prefixes,
    const std::string& from, const std::string& to) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TRepoUIProc& ui = *RepoUI;
    const std::string root = RootNameOf(source);
    const int32_t me = ui.Login().Identity.UserNo;
    const auto skipFile = [&](const TRepoFileInfo* f) {
        ui.AddLogLine("Skip Move File (No permission) : [" + root + "] " + from + f->Name,
            TRepoLogColour::Red, thread);
        showStatusPage(0, thread);
    };
    // Without rpMF on the source a user may still move files of their own. If the user is number 7
    // and the selection holds files owned by 7 and 9, the first stays and the second is logged as
    // skipped.
    std::erase_if(files, [&](const TRepoFileInfo* f) {
        const bool keep = Grants(source, rpMF) || f->OwnerNo == me;
        if (!keep) {
            skipFile(f);
        }
        return !keep;
    });
    // The test does not look at the prefix, so either all of them stay or all are dropped; the
    // loop form merely gives each dropped one its own log line. Both directories must grant rpAF,
    // as the prefix leaves one and is added to the other.
    std::erase_if(prefixes, [&](const TRepoFilePrefix* p) {
        const bool keep = Grants(source, rpAF) && Grants(target, rpAF);
        if (!keep) {
            ui.AddLogLine("Skip Move Prefix (No permission) : [" + root + "] " + from + p->Name,
                TRepoLogColour::Red, thread);
            showStatusPage(0, thread);
        }
        return !keep;
    });
    if ((files.empty() && prefixes.empty()) || !ConnectWorker(thread)) {
        return;
    }
    // With rpMF on the target, replacing files of others is allowed and no check is needed.
    // Otherwise the target's list is read from the server first, so that the owners compared below
    // are current. If it cannot be read, nothing is moved, because a conflict could not be ruled
    // out.
    if (!files.empty() && !Grants(target, rpMF)) {
        // Another user's file of the same name in the target may not be overwritten.
        if (!Queue->LoadServerFiles(thread, target, to)) {
            thread->Disconnect();
            return;
        }
        std::erase_if(files, [&](const TRepoFileInfo* f) {
            // A name that is free in the target, or whose file there belongs to the same user,
            // passes. Only a file of another owner blocks the move of its namesake; the rest of
            // the selection goes on.
            const TRepoFileInfo* there = TRepoUIProc::FindFileByName(&target, f->Name);
            const bool foreign = there && there->OwnerNo != me;
            if (foreign) {
                skipFile(f);
            }
            return foreign;
        });
    }
    // When this second filter leaves nothing, the job ends as done without sending a move, whereas
    // an empty selection before the connection keeps the failed result set at the start.
    if (files.empty() && prefixes.empty()) {
        thread->Disconnect();
        TTransThread::SetResult(thread, TTransThread::resDone);
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 8);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(ui.GetMainPrjNo(), "MAINPRJNO");
    params.WriteIntegerByName(source.RootInfo ? source.RootInfo->No : 0, "CUR_ROOTNO");
    params.WriteIntegerByName(source.No, "CUR_DIRNO");
    params.WriteStringByName(from, "CUR_PATH");
    params.WriteIntegerByName(target.RootInfo ? target.RootInfo->No : 0, "TAR_ROOTNO");
    params.WriteIntegerByName(target.No, "TAR_DIRNO");
    params.WriteStringByName(to, "TAR_PATH");
    WriteNames(params, "FILE_CNT", NamesOf(files));
    WritePrefixes(params, prefixes);
    // The names are logged before the lists that hold them go stale.
    const std::vector<std::string> fileNames = NamesOf(files);
    std::vector<std::string> prefixNames;
    for (const TRepoFilePrefix* p : prefixes) {
        prefixNames.push_back(p->Name);
    }
    TRequestTexts texts { "SUB_REPO_MOVE_REPO_FILE", {}, "Send Move Server File Comand :" + from,
        "Cannot Move" };
    // Once sent, the server may have moved some: both lists are reloaded when next shown.
    const auto markStale = [&] {
        // SetStale is run through SyncMethod because the lists belong to the user interface
        // thread. From here on the pointers in files and prefixes must not be used, which is why
        // the later log lines read the copied names.
        thread->SyncMethod([&] {
            source.SetStale(true);
            target.SetStale(true);
        });
    };
    // WorkerExchange is called directly because FileExchange has no way to pass the markStale
    // callback. Here every failure closes the connection, not just a transport fault.
    const bool moved = WorkerExchange(thread, texts, { markStale, {} });
    if (!moved) {
        thread->Disconnect();
        return;
    }
    for (const std::string& name : fileNames) {
        LogDone(ui, "Move File : [" + root + "] \"" + name + "\" to \"" + to + "\"", thread);
    }
    for (const std::string& name : prefixNames) {
        LogDone(ui, "Move Prefix : [" + root + "] \"" + name + "\" to \"" + to + "\"", thread);
    }
    // The move has already succeeded, so the results of the two reloads are not looked at: a
    // failed reload does not turn the job into a failure. Both need the connection, so Disconnect
    // must come after them.
    Queue->LoadServerFiles(thread, source, from);
    Queue->LoadServerFiles(thread, target, to);
    thread->Disconnect();
    TTransThread::SetResult(thread, TTransThread::resDone);
}

// --- rename -----------------------------------------------------------------------------

std::string TRepoProcess::RenameServerFile(int row, const std::string& newName) {
    // Returns the name the row should now carry: the new one after success, the old one after a
    // refusal or failure, and an empty string when the row no longer has a file. Locking the weak
    // pointer keeps the record alive through the message boxes and the job, even if the list drops
    // it meanwhile.
    const TRepoFileRow* r = view_ ? view_->SvrFiles.RowAt(row) : nullptr;
    std::shared_ptr<TRepoFileInfo> file = r ? r->File.lock() : nullptr;
    if (!file) {
        return {};
    }
    const std::string oldName = file->Name;
    TRepoDirInfo* dir = selectedDir(false);
    if (!dir) {
        ErrorBox(SelectDirectory);
        return oldName;
    }
    // The comparison is CompareNatural and not plain equality, so a new name that this ordering
    // treats as equal to the old one ends here without a request. An empty name also counts as no
    // change; the edit handler relies on that for text the code page cannot hold.
    if (newName.empty() || CompareNatural(newName, oldName) == 0) {
        return oldName;
    }
    // A rename is judged as a delete followed by a create: the user must be allowed to change the
    // old file and also to add one under the new name. Testing only the first would let a rename
    // produce a name the user could not upload.
    if (!MayChangeServerFile(*RepoUI, *dir, *file)) {
        ErrorBox(NoFilePermissionText("Delete", dir->Name));
        return oldName;
    }
    if (!MayAddServerFile(*RepoUI, *dir, newName)) {
        ErrorBox(NoFilePermissionText("Create new file", dir->Name));
        return oldName;
    }
    // A user with rpCR takes over the file by renaming it. The flag travels to the server as
    // CHGOWNER, and after success the same flag decides whether the local record gets the user's
    // number and ID, so both sides agree.
    file->ChangeOwner = Grants(*dir, rpCR);
    const std::string namesPath = TRepoUIProc::GetNamesPath(FullNodeOf(dir));
    const TRepoLogin login = RepoUI->Login();
    // The job captures local variables by reference and its result is read right after, so runJob
    // has to return only when the job is over. Making it asynchronous would leave dangling
    // references here and in the owner and prefix jobs.
    const uint8_t result = runJob("Rename File", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TCmdPacket& request = *t->GetRequestPacket();
        request.Init(7, 14);
        TStreamData& params = request.GetParams();
        params.WriteIntegerByName(RepoUI->GetMainPrjNo(), "PRJNO");
        params.WriteIntegerByName(dir->RootInfo ? dir->RootInfo->No : 0, "ROOTNO");
        params.WriteIntegerByName(dir->No, "DIRNO");
        params.WriteBoolByName(file->ChangeOwner, "CHGOWNER");
        params.WriteStringByName(namesPath, "PATH");
        params.WriteStringByName(oldName, "OLD_NAME");
        params.WriteStringByName(newName, "NEW_NAME");
        if (FileExchange(t,
                { .Command = "SUB_REPO_RENAME_REPO_FILE",
                    .Operation = "Rename File : " + oldName,
                    .FailText = "Cannot modify",
                    .StatusFailure = StatusFailures({
                        { -41,
                            { "File Not Exists : Rename File : " + oldName,
                                "File does not exist (" + oldName + ")" } },
                        { -42,
                            { "New filename already exists : Rename File : " + newName,
                                "Same file(" + newName + ") exists already" } },
                    }) })) {
            // The visible list reads this record, so the name and owner are changed through
            // SyncMethod and not directly on the worker.
            t->SyncMethod([&] {
                file->Name = newName;
                if (file->ChangeOwner) {
                    file->OwnerNo = login.Identity.UserNo;
                    file->OwnerID = login.UserID;
                }
            });
            LogDone(*RepoUI,
                "Rename File : [" + RootNameOf(*dir) + "] " + namesPath + " (" + oldName + " -> "
                    + newName + ")",
                t);
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    if (result != TTransThread::resDone) {
        return oldName;
    }
    // The new name may match a different local file, or none, so the two lists are paired again
    // before anything is drawn. The row's place can change as well, hence the sort with the
    // current column and direction. The local list needs a repaint because its rows depend on the
    // pairing too.
    TRepoUIProc::PairFileLists(dir, dir->GetTwinDir());
    view_->SvrFiles.SortRows(view_->SvrFiles.SortColumn, view_->SvrFiles.Ascending);
    if (dir->GetTwinDir()) {
        view_->lvLocRepo->viewport()->update();
    }
    view_->lvSvrRepo->setFocus();
    return newName;
}

// --- owner ------------------------------------------------------------------------------

TRepoDirInfo* TRepoProcess::ownerChangeDir() {
    // A login without the right to change owners gets no message, and neither does a missing or
    // inactive root; only a missing directory does. A non-null result guarantees that RootInfo is
    // set, which lets ChangeFileOwner use it without a test of its own.
    if (!RepoUI->Login().MayChangeOwners()) {
        return nullptr;
    }
    TRepoDirInfo* dir = selectedDir(false);
    if (!dir) {
        ErrorBox(SelectDirectory);
        return nullptr;
    }
    return dir->RootInfo && dir->RootInfo->Active ? dir : nullptr;
}

void TRepoProcess::ChangeFileOwner() {
    TRepoDirInfo* dir = ownerChangeDir();
    if (!dir) {
        return;
    }
    if (!Grants(*dir, rpMF)) {
        ErrorBox(NoFilePermissionText("MF", dir->Name));
        return;
    }
    std::vector<TRepoFileInfo*> files;
    Queue->GetSelectedFiles(view_->lvSvrRepo, files);
    if (files.empty()) {
        ErrorBox(SelectFile);
        return;
    }
    // PickOwner, when set, stands in for the dialog. Either way the choice starts from the owner
    // of the first selected file, even if the others differ. An empty result means no owner was
    // chosen: no request is sent, yet the lists are still reloaded at the end.
    const auto owner = PickOwner ? PickOwner(files.front()->OwnerNo) : askOwner(files.front()->OwnerNo);
    if (owner) {
        const std::string namesPath = TRepoUIProc::GetNamesPath(FullNodeOf(dir));
        std::vector<std::pair<std::string, std::string>> names; // name, old owner
        for (const TRepoFileInfo* f : files) {
            // The old owner's ID is copied now so that the log can show the change, for example
            // "(anna -> ben)", without going back to the file records after the exchange.
            names.emplace_back(f->Name, f->OwnerID);
        }
        runJob("Change Ownership", [&](TSockThread* t) {
            TTransThread::SetResult(t, TTransThread::resFailed);
            if (!ConnectWorker(t)) {
                return;
            }
            TCmdPacket& request = *t->GetRequestPacket();
            request.Init(7, 21);
            TStreamData& params = request.GetParams();
            params.WriteIntegerByName(RepoUI->GetMainPrjNo(), "PRJNO");
            params.WriteIntegerByName(dir->RootInfo->No, "ROOTNO");
            params.WriteIntegerByName(dir->No, "DIRNO");
            params.WriteStringByName(namesPath, "PATH");
            params.WriteIntegerByName(owner->first, "NEW_USER_NO");
            params.WriteStringByName(owner->second, "NEW_USER_ID");
            params.WriteIntegerByName(static_cast<int32_t>(names.size()), "CNT");
            for (const auto& n : names) {
                params.WriteString(n.first);
            }
            if (FileExchange(t,
                    { "SUB_REPO_OWNER_REPO_FILE", {}, "Change Ownership File : " + namesPath,
                        "Cannot modify" })) {
                for (const auto& [name, old] : names) {
                    LogDone(*RepoUI,
                        "Change File Owner : [" + dir->RootInfo->Name + "] " + namesPath + name
                            + " (" + old + " -> " + owner->second + ")",
                        t);
                }
                TTransThread::SetResult(t, TTransThread::resDone);
            }
            t->Disconnect();
        });
    }
    if (Queue->ReloadFileLists) {
        Queue->ReloadFileLists();
    }
}

// --- compare ----------------------------------------------------------------------------

void TRepoProcess::DiffFiles() {
    const std::string program = ClientConfig ? ClientConfig->DiffApp : std::string();
    struct stat st { };
    // stat follows symbolic links, so a link to a regular file is accepted as the viewer, while a
    // directory or a missing target is not. An empty setting is caught before the file system is
    // asked.
    if (program.empty() || ::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (ShowMessageBox(
                QString::fromLatin1("Can not find Diff Viewer Program\r\nwould you like to "
                                    "configure the program used for comparing different of files?"),
                QString::fromLatin1(CaptionError), MB_YESNO | MB_ICONSTOP)
                == IDYES
            && OpenOptions) {
            // The options are opened only after a Yes and when the hook is set. The command ends
            // afterwards in any case, so the user has to start the comparison again once a viewer
            // is configured.
            OpenOptions(4);
        }
        return;
    }
    const TRepoFileRow* svr = firstSelectedRow(false);
    // A prefix row has no file behind it to compare, and lock() gives null when the record has
    // been released since the row was built. Both cases end in the same message.
    std::shared_ptr<TRepoFileInfo> server = svr && !svr->IsPrefix() ? svr->File.lock() : nullptr;
    if (!server) {
        ErrorBox("Please Select Server File");
        return;
    }
    const TRepoFileRow* loc = firstSelectedRow(true);
    std::shared_ptr<TRepoFileInfo> local = loc && !loc->IsPrefix() ? loc->File.lock() : nullptr;
    if (!local) {
        ErrorBox("Please Select Local File");
        return;
    }
    TRepoDirInfo* dir = selectedDir(false);
    // A missing directory is judged with NoRepoPermissions and so leaves through this refusal. The
    // code below uses dir without a null test and therefore depends on that constant not granting
    // rpRF.
    if (!HasRepoPermission(dir ? dir->Permissions : std::string(NoRepoPermissions), rpRF)) {
        ErrorBox(NoFilePermissionText("RF", dir ? dir->Name : std::string()));
        return;
    }
    TRepoDirNode* node = FullNodeOf(dir);
    TRepoRootInfo* root = dir->RootInfo;
    if (!node || !root) {
        return;
    }
    // The job runs while the user goes on: it works on copies only.
    auto row = std::make_shared<TRepoTransQueueItem>();
    row->Kind = 3;
    row->RootNo = root->No;
    row->RootName = root->Name;
    row->DirNo = dir->No;
    row->RelPath = TRepoUIProc::GetNamesPath(node);
    row->FileName = server->Name;
    row->FileTime = TFileTime { server->FileTimeLow, server->FileTimeHigh };
    row->Size.store(server->Size);
    // The local path is put together from the root's home, the directory path and the local file's
    // own name, which may differ from the server's name, as the two rows are selected
    // independently. When no valid path results, the command ends without a message.
    const auto localFile = RepoLocalFile(root->LocalHome, row->RelPath, local->Name);
    if (!localFile) {
        return;
    }
    const std::string localPath = *localFile;
    const std::string temp = TempFolder;
    // This function returns while the transfer may still be running. The shared pointer keeps the
    // queue item alive for as long as the job holds it, and both paths are captured as copies, so
    // a later change of selection has no effect on the job.
    StartTransferOnServer(Server, "File Diff (" + server->Name + ")", nullptr,
        [this, row, localPath, temp](TSockThread* t) { DiffFilesWork(t, *row, temp, localPath); },
        {}, {});
}

// Runs on the worker: fetches the server's version into an unused temporary name, then starts the
// viewer on that copy and the local file. BeginBusy comes after the connection, so the early
// return has nothing to undo; all later branches meet again at EndBusy and Disconnect.
void TRepoProcess::DiffFilesWork(TSockThread* thread, TRepoTransQueueItem& row,
    const std::string& tempFolder, const std::string& localPath) {
    if (!ConnectWorker(thread)) {
        return;
    }
    RepoUI->BeginBusy();
    ForceFolders(tempFolder);
    const auto copy = DiffCopyPath(tempFolder, row.FileName);
    if (!copy) {
        RepoUI->AddLogLine(
            "Refused file name : " + PrintableRepoName(row.FileName), TRepoLogColour::Red, thread);
        showStatusPage(0, thread);
    } else {
        row.LocalPath = *copy;
        // Only the value 1 means that the copy is complete; with any other result the viewer is
        // not started and the status page is shown instead. The viewer itself is launched through
        // RunSyncProc, since this code runs on the worker.
        if (Queue->DownloadFile(thread, row) == 1) {
            TExecDiffApp diff(*copy, localPath);
            RunSyncProc(thread, diff);
        } else {
            showStatusPage(0, thread);
        }
    }
    RepoUI->EndBusy();
    thread->Disconnect();
}

// --- upload -----------------------------------------------------------------------------

void TRepoProcess::UploadFiles(const std::vector<std::string>& paths) {
    TRepoDirInfo* dir = selectedDir(false);
    TRepoDirNode* node = FullNodeOf(dir);
    if (paths.empty() || !dir || !node || !dir->RootInfo) {
        return;
    }
    // Any one of the three rights is enough to get in, because what each file needs depends on
    // whether its name already exists. That is settled per file in the loop.
    if (!Grants(*dir, rpAF) && !Grants(*dir, rpWF) && !Grants(*dir, rpCR)) {
        ErrorBox(NoFilePermissionText("AF,WF or CR", dir->Name));
        return;
    }
    const std::string namesPath = TRepoUIProc::GetNamesPath(node);
    bool refused = false;
    for (const std::string& path : paths) {
        const size_t slash = path.rfind('/');
        const std::string localName = slash == std::string::npos ? path : path.substr(slash + 1);
        const auto name = LocalNameToRepo(localName);
        TRepoFileInfo record;
        // A name the code page cannot hold keeps its local spelling in the record, but it is not
        // looked up and is refused below, so that spelling never reaches the queue.
        record.Name = name.value_or(localName);
        const TRepoFileInfo* existing
            = name ? TRepoUIProc::FindFileByName(dir, record.Name) : nullptr;
        bool allowed = false;
        if (!name) {
            allowed = false;
        } else if (existing) {
            allowed = MayChangeServerFile(*RepoUI, *dir, *existing);
            // Ownership passes to the uploader only when an existing file is replaced under rpCR.
            // For a new name the flag is left at the record's default.
            record.ChangeOwner = allowed && Grants(*dir, rpCR);
        } else {
            allowed = MayAddServerFile(*RepoUI, *dir, record.Name);
        }
        struct stat st { };
        // The right is tested first, so a refused path is not touched on disk. A path that is
        // allowed but missing, or is a directory or other special file, falls through to the quiet
        // continue below and is not counted as refused.
        if (allowed && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // A modification time that cannot be expressed as a file time becomes the zero value,
            // so the file is still queued.
            const TFileTime ft = plat::FileTimeFromTimespec(st.st_mtim).value_or(TFileTime {});
            record.FileTimeLow = ft.low;
            record.FileTimeHigh = ft.high;
            record.Size = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
            // The record lives only for this pass of the loop, so AddItem must not keep its
            // address. It can also return null, in which case there is no item to mark. Overwrite
            // is set from the list as it stood when queuing.
            if (TRepoTransQueueItem* item
                = Queue->AddItem(*dir->RootInfo, dir->No, &record, 1, path, namesPath)) {
                item->Overwrite = existing != nullptr;
            }
            continue;
        }
        if (allowed) {
            continue; // not a plain file: nothing to send
        }
        RepoUI->AddLogLine("Skip Uploade File (No permission) : [" + dir->RootInfo->Name + "] "
                + LocalNameToRepo(path).value_or(PrintableRepoName(path)),
            TRepoLogColour::Red);
        refused = true;
    }
    // Page 0 is the one shown elsewhere in this file after red lines, so any refusal brings it up.
    // Page 1 is chosen only when nothing was refused, so the messages are not hidden behind it.
    if (refused) {
        showStatusPage(0, nullptr);
    }
    Queue->ShowProgress();
    if (!refused) {
        showStatusPage(1, nullptr);
    }
}

void TRepoProcess::AddFilesFromDialog() {
    if (!view_) {
        return;
    }
    // Cancelling the dialog gives an empty list, which UploadFiles ignores without a message.
    const QStringList picked = QFileDialog::getOpenFileNames(
        view_, QStringLiteral("Add Files"), QString::fromStdString(plat::FolderToOffer({})));
    std::vector<std::string> paths;
    for (const QString& p : picked) {
        paths.push_back(p.toStdString());
    }
    UploadFiles(paths);
}

// --- container prefixes -----------------------------------------------------------------

void TRepoProcess::AddContainerPrefixes(const std::vector<TRepoContainerRef>& containers) {
    if (containers.empty()) {
        ErrorBox("Please Select a Container");
        return;
    }
    TRepoDirInfo* dir = selectedDir(false);
    if (!dir || !dir->RootInfo) {
        return;
    }
    if (!Grants(*dir, rpAF)) {
        ErrorBox(NoFilePermissionText("AF", dir->Name));
        return;
    }
    std::vector<TRepoContainerRef> taken;
    for (const TRepoContainerRef& c : containers) {
        // Containers without a positive number and those the directory already has are left out
        // silently. If 5 is already there, the selection 5, 0, 8 sends only 8. When nothing
        // remains, the job returns before connecting and keeps its failed result.
        if (c.No > 0 && !dir->HasContainerPrefix(c.No)) {
            taken.push_back(c);
        }
    }
    const std::string namesPath = TRepoUIProc::GetNamesPath(FullNodeOf(dir));
    // The project is taken from the link when that supplies one, otherwise from the main project.
    // Both numbers are sent, PRJNO for the containers and MAINPRJNO for the repository, and they
    // can differ.
    const int32_t prjNo = link_.PrjNo ? link_.PrjNo() : RepoUI->GetMainPrjNo();
    runJob("New prefix", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (taken.empty() || !ConnectWorker(t)) {
            return;
        }
        TCmdPacket& request = *t->GetRequestPacket();
        request.Init(7, 23);
        TStreamData& params = request.GetParams();
        params.WriteIntegerByName(RepoUI->GetMainPrjNo(), "MAINPRJNO");
        params.WriteIntegerByName(dir->RootInfo->No, "ROOTNO");
        params.WriteIntegerByName(dir->No, "DIRNO");
        params.WriteIntegerByName(prjNo, "PRJNO");
        params.WriteStringByName(namesPath, "PATH");
        params.WriteIntegerByName(static_cast<int32_t>(taken.size()), "CNT");
        for (const TRepoContainerRef& c : taken) {
            params.WriteInteger(c.No);
            params.WriteString(c.Name);
        }
        if (FileExchange(t,
                { .Command = "SUB_REPO_ADD_PREFIX",
                    .Operation = "Recv SUB_REPO_ADD_PREFIX Comand :" + namesPath,
                    .FailText = "Cannot add",
                    .LoginOperation = "Send SUB_REPO_ADD_PREFIX Comand :" + namesPath })) {
            for (const TRepoContainerRef& c : taken) {
                LogDone(
                    *RepoUI, "New prefix : [" + dir->RootInfo->Name + "] " + namesPath + c.Name, t);
            }
            // The directory is marked before the job ends, so the reload that follows runJob finds
            // the list already stale. The new prefixes are not added to the local records here;
            // they appear once the list is read again.
            t->SyncMethod([dir] { dir->SetStale(true); });
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    if (Queue->ReloadFileLists) {
        Queue->ReloadFileLists();
    }
}

void TRepoProcess::CreateFilesFromContainers() {
    // The dialog needs a TMyModalParentForm as its owner. If the page sits in another kind of
    // window, or there is no page, the command does nothing.
    auto* owner = view_ ? dynamic_cast<TMyModalParentForm*>(view_->window()) : nullptr;
    if (!owner) {
        return;
    }
    TfrmAddNewRepoFiles dialog(owner, TempFolder);
    dialog.Prepare(SelectedContainers ? SelectedContainers() : std::vector<TRepoContainerRef> {},
        RepoUI->TaskClasses);
    // Created files take the normal upload path, so the rights tests and refusals in UploadFiles
    // apply to them too. Any other way of closing the dialog queues nothing.
    if (dialog.ShowPseudoModal() == mrOk) {
        UploadFiles(dialog.CreatedFiles());
    }
}

// A null thread means that the caller is already on the user interface thread and the page is
// switched directly. A worker must pass its own thread, so that the call is handed over through
// SyncMethod.
void TRepoProcess::showStatusPage(int page, TSockThread* thread) {
    if (!Queue->ShowStatusPage) {
        return;
    }
    if (thread) {
        thread->SyncMethod([this, page] { Queue->ShowStatusPage(page); });
    } else {
        Queue->ShowStatusPage(page);
    }
}

// --- routing ----------------------------------------------------------------------------

namespace {

// Files from the desktop, or containers from the task tree, dropped on the server list.
class TServerDrop : public QObject {
public:
    // The parent decides when the filter is destroyed, and process_ is a plain reference, so the
    // process has to outlive that parent. The timers below use the filter as their context, so a
    // drop still pending when it is destroyed is not carried out.
    TServerDrop(TRepoProcess& process, QObject* parent)
        : QObject(parent)
        , process_(process) { }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so a single cast serves both cases.
            // Returning true keeps the list's own drag handling from answering the event again.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (kind(drag->mimeData()) != None) {
                drag->acceptProposedAction();
                return true;
            }
            return false;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* mime = drop->mimeData();
            const Kind k = kind(mime);
            if (k == None) {
                return false;
            }
            drop->acceptProposedAction();
            if (k == Files) {
                // The paths are copied out at once because the mime data belongs to the drag and
                // cannot be relied on after the event. A mixed drop is accepted if one entry is a
                // local file, and the remote entries are then left out here.
                std::vector<std::string> paths;
                for (const QUrl& url : mime->urls()) {
                    if (url.isLocalFile()) {
                        paths.push_back(url.toLocalFile().toStdString());
                    }
                }
                // After the drop returns: the source must not wait on our boxes.
                QTimer::singleShot(0, this, [this, paths] { process_.UploadFiles(paths); });
            } else if (process_.SelectedContainers) {
                // The containers are read when the timer fires, not taken from the dropped data,
                // so the selection at that moment is what gets added.
                QTimer::singleShot(0, this,
                    [this] { process_.AddContainerPrefixes(process_.SelectedContainers()); });
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    enum Kind { None, Files, Containers };
    static Kind kind(const QMimeData* mime) {
        if (!mime) {
            return None;
        }
        // Drags that start inside the program are settled first, by the name of their source: only
        // the task tree counts, and other internal drags are turned away even if they carry file
        // addresses. Renaming the "tvCtrlTasks" object would therefore switch off dropping
        // containers.
        if (plat::ViewDrag::IsInternalDrag(mime)) {
            const QObject* source = plat::ViewDrag::SourceOf(mime);
            return source && source->objectName() == QLatin1String("tvCtrlTasks") ? Containers
                                                                                  : None;
        }
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile()) {
                return Files;
            }
        }
        return None;
    }

    TRepoProcess& process_;
};

} // namespace

void TRepoProcess::connectServerFiles() {
    TRepoTabPage* v = view_;
    // The page is the context object of each connection, so the connections end with it. Wrapping
    // the handler in a function without parameters discards the checked flag that both signals
    // carry.
    const auto on = [v](auto* sender, auto signal, std::function<void()> run) {
        QObject::connect(sender, signal, v, [run = std::move(run)] { run(); });
    };
    on(v->piDeleteRepoFile, &QAction::triggered, [this] { DeleteServerFiles(); });
    on(v->btnDeleteRepoFile, &QToolButton::clicked, [this] { DeleteServerFiles(); });
    on(v->piAddRepoFile, &QAction::triggered, [this] { AddFilesFromDialog(); });
    on(v->btnAddRepoFile, &QToolButton::clicked, [this] { AddFilesFromDialog(); });
    on(v->piRepoTaskNameFile, &QAction::triggered, [this] { CreateFilesFromContainers(); });
    on(v->piChangeFileOwner, &QAction::triggered, [this] { ChangeFileOwner(); });
    on(v->piDiffRepoSvrFile, &QAction::triggered, [this] { DiffFiles(); });
    on(v->piDiffRepoLocFile, &QAction::triggered, [this] { DiffFiles(); });
    // Only opens the editor, on the first selected row. The rename itself starts later, when the
    // delegate reports the finished text through OnEdited.
    on(v->piRenameSvrFile, &QAction::triggered, [this] {
        const QModelIndexList rows = view_->lvSvrRepo->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            EditFileName(false, rows.front().row());
        }
    });
    // The cast is unchecked, so the list must already have its TRepoGatedDelegate when this runs.
    auto* delegate = static_cast<TRepoGatedDelegate*>(v->lvSvrRepo->itemDelegate());
    delegate->OnEdited = [this](const QModelIndex& index, const QString& text) {
        ResetEditRequest();
        // The rename's boxes and job must not run inside the editor's commit.
        QTimer::singleShot(0, context_.get(),
            [this, row = index.row(),
                name = plat::AnsiCodec::FromUnicode(text).value_or(std::string())] {
                // The row is carried as a number because a model index should not be kept beyond
                // the call that supplied it. Text the code page cannot hold arrives as an empty
                // name and so leaves the file as it is. The repaint follows in every case, so the
                // cell shows the record's actual name again.
                RenameServerFile(row, name);
                view_->lvSvrRepo->viewport()->update();
            });
    };
    v->lvSvrRepo->setAcceptDrops(true);
    v->lvSvrRepo->viewport()->setAcceptDrops(true);
    // Qt delivers drag and drop events of a scrolling view to its viewport, so the filter has to
    // sit there and not on the list itself. context_ owns the filter and thereby removes it.
    v->lvSvrRepo->viewport()->installEventFilter(new TServerDrop(*this, context_.get()));
}

void TRepoProcess::disconnectServerFiles() {
    // The handler holds a pointer to this process and the delegate belongs to the list, so it is
    // cleared by hand; the signal connections are bound to the page and need no such step. A
    // missing page or another kind of delegate is tolerated.
    if (auto* delegate = view_ ? dynamic_cast<TRepoGatedDelegate*>(view_->lvSvrRepo->itemDelegate())
                               : nullptr) {
        delegate->OnEdited = {};
    }
}

void TRepoProcess::updateServerFileCommands(bool isFile, bool isPrefix) {
    // Needs a page, as view_ is used without a test. The delete button stays enabled even with
    // nothing selected, because DeleteServerFiles answers that case with a message, while the menu
    // entry follows the selection. Rename, compare and change of owner apply to files and are
    // disabled for a prefix.
    TRepoTabPage& p = *view_;
    p.piDeleteRepoFile->setEnabled(isFile || isPrefix);
    p.btnDeleteRepoFile->setEnabled(true);
    p.btnAddRepoFile->setEnabled(true);
    p.piAddRepoFile->setEnabled(true);
    p.piRepoTaskNameFile->setEnabled(true);
    p.piRenameSvrFile->setEnabled(isFile);
    p.piDiffRepoSvrFile->setEnabled(isFile);
    p.piChangeFileOwner->setEnabled(isFile && RepoUI->Login().MayChangeOwners());
}

// The local tree's and the local list's commands: folders and files below a root's local
// home are created, renamed and trashed; the records and pairing follow the disk only when
// the file system did what was asked.
#include "client/repository/srcRepoLocalOps.h"

#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoServerDirs.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/SafePathComponent.h"
#include "platform/core/Trash.h"
#include "platform/ui/TreeNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItem>
#include <QTemporaryFile>
#include <QTreeView>

#include <cstdio>

namespace {

constexpr char SameDirectory[] = "Same Directory exists already";

QString Local(const std::string& bytes) {
    return plat::AnsiCodec::ToUnicode(bytes);
}

std::string RootNameOf(const TRepoDirInfo* dir) {
    return dir && dir->RootInfo ? dir->RootInfo->Name : std::string();
}

QString WithoutSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// An entry of that name in the folder other than the one named old (letter case aside
// both are one entry only when the disk says so).
bool OtherEntryExists(const QString& folder, const QString& name, const QString& old) {
    const QFileInfo target(folder + name);
    if (!target.exists() && !target.isSymLink()) {
        return false;
    }
    if (old.isEmpty()) {
        return true;
    }
    const QFileInfo current(folder + old);
    return !current.exists() || target.canonicalFilePath() != current.canonicalFilePath();
}

} // namespace

bool IsTrashableLocalItem(const QString& localHome, const QString& path) {
    const QString home = WithoutSlash(QDir::cleanPath(localHome));
    const QString item = WithoutSlash(QDir::cleanPath(path));
    if (home.isEmpty() || !QDir::isAbsolutePath(home) || !item.startsWith(home + QLatin1Char('/'))) {
        return false;
    }
    const QStringList parts = item.mid(home.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = home;
    for (const QString& part : parts) {
        if (part == QLatin1String("..") || part == QLatin1String(".")) {
            return false;
        }
        at += QLatin1Char('/') + part;
        if (QFileInfo(at).isSymLink()) {
            return false;
        }
    }
    return !parts.isEmpty();
}

bool PlaceLocalFile(const QString& source, const QString& target, bool move, QString* error) {
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath()) {
        return false;
    }
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (move && ::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        return true;
    }
    // A copy (or a move to another file system) goes through a temporary file beside the
    // target: the old target stays until the new one is whole.
    QTemporaryFile temp(to.absolutePath() + QStringLiteral("/.~XXXXXX"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || !temp.open()) {
        return fail(in.errorString());
    }
    char buffer[65536];
    for (qint64 n; (n = in.read(buffer, sizeof buffer)) > 0;) {
        if (temp.write(buffer, n) != n) {
            return fail(temp.errorString());
        }
    }
    temp.close();
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        return fail(QStringLiteral("Cannot replace %1").arg(target));
    }
    temp.setAutoRemove(false);
    if (move && !QFile::remove(source)) {
        return fail(QStringLiteral("Cannot remove %1").arg(source));
    }
    return true;
}

bool TRepoProcess::trashLocal(const TRepoDirInfo& dir, const QString& path) {
    const QString home = dir.RootInfo ? Local(dir.RootInfo->LocalHome) : QString();
    std::string error = "This item lies outside its local home or behind a link.";
    bool done = false;
    if (IsTrashableLocalItem(home, path)) {
        done = TrashLocalItem ? TrashLocalItem(WithoutSlash(path).toStdString(), error)
                              : plat::MoveToTrash(QFile::encodeName(WithoutSlash(path)).toStdString(), &error);
    }
    if (!done) {
        RepoUI->AddLogLine("Cannot move to the trash : " + WithoutSlash(path).toStdString() + " (" + error + ")",
            TRepoLogColour::Red);
        if (view_) {
            view_->tsRepoStatus->setCurrentIndex(0);
        }
    }
    return done;
}

void TRepoProcess::logLocal(const std::string& line) {
    WriteLog(line, LogInfo);
    RepoUI->AddLogLine(line, TRepoLogColour::Olive);
}

void TRepoProcess::CreateLocalDirectory(TRepoDirInfo* dir, const QString& typed) {
    TRepoDirNode* node = FullNodeOf(dir);
    const auto folder = node ? TRepoUIProc::GetLocalFolder(node) : std::nullopt;
    if (!folder) {
        ErrorBox("Please select directory");
        return;
    }
    const auto name = TypedRepoName(typed);
    if (refuseTypedName(name)) {
        return;
    }
    const QString path = Local(*folder + *name);
    if (OtherEntryExists(Local(*folder), Local(*name), {})) {
        ErrorBox(SameDirectory);
        return;
    }
    if (!QDir().mkpath(path)) {
        RepoUI->AddLogLine("Cannot create directory : " + path.toStdString(), TRepoLogColour::Red);
        return;
    }
    auto record = std::make_unique<TRepoDirInfo>();
    record->Name = *name;
    record->RootInfo = dir->RootInfo;
    TRepoDirNode* child = RepoUI->AddFullNode(true, node, std::move(record));
    RepoUI->PairDirectory(child, true);
    node->SortSubtree([](const TRepoDirNode* a, const TRepoDirNode* b) { return TRepoUIProc::CompareDirs(a, b) < 0; });
    if (auto* item = static_cast<QStandardItem*>(dir->ViewNode); item && view_) {
        view_->LocTree.AddVisibleNode(item, -1, *child->Record());
        item->sortChildren(0);
        view_->tvFilteredLocDir->expand(item->index());
        view_->SvrTree.RefreshIcons();
        view_->LocTree.RefreshIcons();
    }
    logLocal("Create New Directory : [" + RootNameOf(dir) + "] " + *folder + *name + "/");
}

std::string TRepoProcess::RenameLocalDirectory(TRepoDirInfo* dir, const QString& typed) {
    TRepoDirNode* node = FullNodeOf(dir);
    const std::string oldName = dir ? dir->Name : std::string();
    if (typed.isEmpty()) {
        return oldName;
    }
    if (!node) {
        ErrorBox("Please select directory");
        return oldName;
    }
    if (!node->Parent()) {
        return oldName;
    }
    const auto name = TypedRepoName(typed);
    const auto parent = TRepoUIProc::GetLocalFolder(node->Parent());
    if (refuseTypedName(name) || !parent || *name == oldName) {
        return oldName;
    }
    const QString folder = Local(*parent);
    if (OtherEntryExists(folder, Local(*name), Local(oldName))) {
        ErrorBox(SameDirectory);
        return oldName;
    }
    if (!QDir().rename(folder + Local(oldName), folder + Local(*name))) {
        RepoUI->AddLogLine("Cannot rename directory : " + *parent + oldName, TRepoLogColour::Red);
        return oldName;
    }
    RepoUI->SetDirectoryName(*dir, true, *name);
    if (auto* item = static_cast<QStandardItem*>(dir->ViewNode)) {
        item->setText(Local(*name));
    }
    if (view_) {
        view_->SvrTree.RefreshIcons();
        view_->LocTree.RefreshIcons();
        LocalDirSelected(dir);
    }
    logLocal("Rename Directory : [" + RootNameOf(dir) + "] " + *parent + " (" + oldName + " -> " + *name + ")");
    return *name;
}

void TRepoProcess::DeleteLocalDirectories() {
    std::vector<TRepoDirNode*> nodes;
    if (!CollectDirectoriesToDelete(true, nodes)) {
        return;
    }
    view_->ClearFileLists();
    RepoUI->BeginBusy();
    view_->tvFilteredLocDir->clearSelection();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        DeleteLocalDirectory(*it);
    }
    RepoUI->EndBusy();
    view_->SvrTree.RefreshIcons();
    if (TRepoDirInfo* server = selectedDir(false)) {
        ServerDirSelected(server);
    } else {
        LocalDirSelected(selectedDir(true));
    }
}

bool TRepoProcess::DeleteLocalDirectory(TRepoDirNode* node) {
    const auto folder = TRepoUIProc::GetLocalFolder(node);
    TRepoDirInfo* dir = node->Record();
    if (!folder || !trashLocal(*dir, Local(*folder))) {
        return false;
    }
    if (TRepoDirNode* twin = TwinNodeOf(dir)) {
        RepoUI->UnpairSubtree(twin, false, true);
    }
    const std::string line = "Delete Directory : [" + RootNameOf(dir) + "] " + *folder;
    if (auto* item = static_cast<QStandardItem*>(dir->ViewNode); item && view_) {
        view_->LocTree.DropChildren(item);
        dir->ViewNode = nullptr;
        (item->parent() ? item->parent() : view_->LocTree.Model().invisibleRootItem())->removeRow(item->row());
    }
    RepoUI->DeleteSubtree(node, true);
    logLocal(line);
    return true;
}

QString TRepoProcess::RenameLocalFile(int row, const QString& typed) {
    const TRepoFileRow* r = view_ ? view_->LocFiles.RowAt(row) : nullptr;
    TRepoFileBase* entry = r && !r->IsPrefix() ? r->Entry() : nullptr;
    TRepoDirInfo* dir = selectedDir(true);
    const QString old = entry ? Local(entry->Name) : QString();
    const auto folder = dir ? TRepoUIProc::GetLocalFolder(FullNodeOf(dir)) : std::nullopt;
    if (typed.isEmpty() || !entry || !folder) {
        return old;
    }
    const auto name = TypedRepoName(typed);
    if (refuseTypedName(name) || *name == entry->Name) {
        return old;
    }
    const QString base = Local(*folder);
    // "A.txt" and "a.txt" are two files here: only the renamed one may hold the name.
    if (OtherEntryExists(base, Local(*name), old)) {
        ErrorBox("Same files exist");
        return old;
    }
    if (QFileInfo::exists(base + old) && !QDir(base).rename(old, Local(*name))) {
        RepoUI->AddLogLine("Cannot rename file : " + *folder + entry->Name, TRepoLogColour::Red);
        return old;
    }
    const std::string oldName = entry->Name;
    entry->Name = *name;
    if (TRepoDirInfo* twin = dir->GetTwinDir()) {
        TRepoUIProc::PairFileLists(twin, dir);
    }
    logLocal("Rename File : [" + RootNameOf(dir) + "] " + *folder + " (" + oldName + " -> " + *name + ")");
    RefreshLocalFiles();
    return Local(*name);
}

void TRepoProcess::DeleteLocalFiles() {
    TRepoDirInfo* dir = selectedDir(true);
    const auto folder = dir ? TRepoUIProc::GetLocalFolder(FullNodeOf(dir)) : std::nullopt;
    if (!dir || !folder || !view_) {
        return;
    }
    std::vector<TRepoFileInfo*> files;
    for (const QModelIndex& i : view_->lvLocRepo->selectionModel()->selectedRows()) {
        const TRepoFileRow* r = view_->LocFiles.RowAt(i.row());
        if (r && !r->IsPrefix()) {
            if (auto file = r->File.lock()) {
                files.push_back(file.get());
            }
        }
    }
    if (files.empty()) {
        ErrorBox("Please Select File");
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    RepoUI->BeginBusy();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        DeleteLocalFile(*dir, **it, *folder);
    }
    RepoUI->EndBusy();
    RefreshLocalFiles();
}

bool TRepoProcess::DeleteLocalFile(TRepoDirInfo& dir, TRepoFileInfo& file, const std::string& folder) {
    const QString path = Local(folder + file.Name);
    if (QFileInfo::exists(path) && !trashLocal(dir, path)) {
        return false;
    }
    file.OwnerNo = -1;
    file.OwnerID = "Unknown";
    if (TRepoFileInfo* twin = file.Twin()) {
        twin->SetTwin(nullptr);
        file.SetTwin(nullptr);
    }
    logLocal("Delete File : [" + RootNameOf(&dir) + "] " + folder + file.Name);
    return true;
}

void TRepoProcess::CopyDroppedFiles(bool move) {
    TRepoDirInfo* dir = selectedDir(true);
    const std::vector<QString> paths = std::move(DroppedFiles);
    DroppedFiles.clear();
    if (paths.empty() || !dir) {
        return;
    }
    const auto folder = TRepoUIProc::GetLocalFolder(FullNodeOf(dir));
    if (!folder || !QFileInfo(Local(*folder)).isDir()) {
        ErrorBox("Directory does not exist (" + (folder ? *folder : dir->Name) + ")");
        return;
    }
    int overwrite = 0; // asked once per drop
    for (const QString& source : paths) {
        const QFileInfo info(source);
        if (!info.isFile()) {
            continue;
        }
        const QString target = Local(*folder) + info.fileName();
        const QFileInfo existing(target);
        if (existing.exists()) {
            if (existing.canonicalFilePath() == info.canonicalFilePath()) {
                continue; // dropped onto its own folder
            }
            if (overwrite == 0) {
                overwrite = ShowMessageBox(QStringLiteral("Same files exist\nWould you like to overwrite files?"),
                    QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION);
            }
            if (overwrite != IDYES) {
                continue;
            }
        }
        QString error;
        if (!PlaceLocalFile(source, target, move, &error)) {
            RepoUI->AddLogLine("Cannot copy file : " + source.toStdString() + " (" + error.toStdString() + ")",
                TRepoLogColour::Red);
            continue;
        }
        logLocal(std::string(move ? "Move File" : "Copy File") + " : [" + RootNameOf(dir) + "] \""
            + source.toStdString() + "\" to \"" + target.toStdString() + "\"");
    }
}

void TRepoProcess::MoveLocalDirectories(TRepoDirInfo* targetDir) {
    TRepoDirNode* target = FullNodeOf(targetDir);
    std::vector<TRepoDirNode*> selected = markSelection(true);
    const std::string refusal = CheckDirectoryMove(selected, target, {});
    if (!refusal.empty()) {
        ErrorBox(refusal);
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to move directories?"),
            QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    const auto targetFolder = TRepoUIProc::GetLocalFolder(target);
    if (!targetFolder || !QDir().mkpath(Local(*targetFolder))) {
        ErrorBox("Directory does not exist (" + (targetFolder ? *targetFolder : targetDir->Name) + ")");
        return;
    }
    view_->ClearFileLists();
    RepoUI->BeginBusy();
    std::stable_sort(selected.begin(), selected.end(),
        [](TRepoDirNode* a, TRepoDirNode* b) { return a->Level() < b->Level(); });
    std::vector<TRepoDirNode*> roots { TRepoUIProc::GetRootNode(target) };
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        TRepoDirNode* n = *it;
        const auto from = TRepoUIProc::GetLocalFolder(n);
        if (!n->Parent() || !from) {
            continue;
        }
        const QString to = Local(*targetFolder) + Local(n->Text());
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            ErrorBox("Cannot Move : " + n->Text() + "\n" + SameDirectory);
            break;
        }
        if (!QDir().rename(WithoutSlash(Local(*from)), to)) {
            RepoUI->AddLogLine("Cannot move directory : " + *from, TRepoLogColour::Red);
            break;
        }
        roots.push_back(TRepoUIProc::GetRootNode(n));
        if (TRepoDirNode* twin = TwinNodeOf(n->Record())) {
            RepoUI->UnpairSubtree(twin, false, true);
        }
        RepoUI->UnpairSubtree(n, true, true);
        const TRepoDirNode* end = NextNodeAfterSubtree(n);
        for (TRepoDirNode* d = n; d && d != end; d = NextNodeInTreeOrder(d)) {
            d->Record()->OwnerNo = -1;
            d->Record()->OwnerID = "Unknown";
            d->Record()->RootInfo = targetDir->RootInfo; // folders move between roots
        }
        n->MoveTo(target);
        logLocal("Move Directory : [" + RootNameOf(targetDir) + "] \"" + n->Text() + "\" to \""
            + to.toStdString() + "/\"");
    }
    RepoUI->PairSubtree(target, true);
    target->SortSubtree([](const TRepoDirNode* a, const TRepoDirNode* b) { return TRepoUIProc::CompareDirs(a, b) < 0; });
    for (TRepoDirNode* root : roots) {
        if (TRepoDirNode* server = TwinNodeOf(root->Record())) {
            rebuildRootViews(server);
        }
    }
    RepoUI->EndBusy();
}

void TRepoProcess::MoveLocalFiles(TRepoDirInfo* targetDir) {
    TRepoDirInfo* source = selectedDir(true);
    TRepoDirNode* target = FullNodeOf(targetDir);
    if (!source || !target) {
        ErrorBox("Please Select Other Directory");
        return;
    }
    std::vector<TRepoFileInfo*> files;
    Queue->GetSelectedFiles(view_->lvLocRepo, files);
    if (files.empty()) {
        ErrorBox("Please Select File");
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to move files?\nIf the same file exists, It will be overwritten"),
            QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    const auto from = TRepoUIProc::GetLocalFolder(FullNodeOf(source));
    const auto to = TRepoUIProc::GetLocalFolder(target);
    RepoUI->BeginBusy();
    for (TRepoFileInfo* file : files) {
        if (!from || !to || !QFileInfo(Local(*to)).isDir()) {
            const std::string line = "Directory does not exist (" + (to ? *to : targetDir->Name) + ")";
            WriteLog(line, 3);
            RepoUI->AddLogLine(line, TRepoLogColour::Red);
            view_->tsRepoStatus->setCurrentIndex(0);
            continue;
        }
        const QString src = Local(*from + file->Name);
        const QString dst = Local(*to + file->Name);
        const bool overwrite = QFileInfo::exists(dst);
        QString error;
        // The old target goes only once the moved file took its place.
        if (!PlaceLocalFile(src, dst, true, &error)) {
            if (!error.isEmpty()) {
                RepoUI->AddLogLine("Cannot move file : " + src.toStdString() + " (" + error.toStdString() + ")",
                    TRepoLogColour::Red);
            }
            continue;
        }
        logLocal(std::string(overwrite ? "Move File (overwrite) : [" : "Move File : [") + RootNameOf(targetDir)
            + "] \"" + src.toStdString() + "\" to \"" + dst.toStdString() + "\"");
    }
    RepoUI->EndBusy();
}

void TRepoProcess::LocalTreeDragDrop(QObject* source, const QPoint& pos) {
    dropOnTree(true, source, pos);
}

void TRepoProcess::CleanUpLocal() {
    std::vector<TRepoDirNode*> selected = markSelection(true);
    if (selected.empty()) {
        ErrorBox("Please Select Other Directory");
        return;
    }
    if (ShowMessageBox(QStringLiteral("Total %1 Directories will be cleaned up\n\nWould you like to clean up?\n"
                                      "An unknown Directory or file will be deleted")
                           .arg(selected.size()),
            QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    // Tree order; below a folder without a server twin nothing is visited: it goes whole.
    std::vector<TRepoDirNode*> nodes;
    for (TRepoDirNode* n = RepoUI->FullTree(true).FirstRoot(); n;) {
        if (!n->Selected) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        nodes.push_back(n);
        n = TwinNodeOf(n->Record()) ? NextNodeInTreeOrder(n) : NextNodeAfterSubtree(n);
    }
    view_->ClearFileLists();
    view_->lvRepoUsers->clear();
    RepoUI->BeginBusy();
    runJob("Clean Up", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TTransThread::SetResult(t, TTransThread::resDone);
        showStatusPage(0, t);
        const int count = static_cast<int>(nodes.size());
        int k = 0;
        for (auto it = nodes.rbegin(); it != nodes.rend() && !t->Terminated(); ++it) {
            TRepoDirNode* n = *it;
            if (auto* trans = dynamic_cast<TTransThread*>(t)) {
                trans->SetStatusText("Clean Up Directory : " + n->Text() + " (" + std::to_string(++k) + "/"
                    + std::to_string(count) + ")");
            }
            TRepoDirInfo* local = n->Record();
            TRepoDirInfo* server = local->GetTwinDir();
            if (!server) {
                if (n->Parent()) {
                    t->SyncMethod([this, n] { DeleteLocalDirectory(n); });
                }
                continue;
            }
            if (!Queue->LoadServerFiles(t, *server, TRepoUIProc::GetNamesPath(FullNodeOf(server)))) {
                TTransThread::SetResult(t, TTransThread::resFailed);
                break;
            }
            t->SyncMethod([this, n, local, server] {
                const auto folder = TRepoUIProc::GetLocalFolder(n);
                if (!folder || !Queue->ReadLocalFiles(*local, TRepoUIProc::GetNamesPath(n))) {
                    return;
                }
                TRepoUIProc::PairFileLists(server, local);
                std::vector<TRepoFileInfo*> unknown;
                Queue->CollectUnpairedFiles(*local, unknown);
                for (TRepoFileInfo* file : unknown) {
                    DeleteLocalFile(*local, *file, *folder);
                }
            });
        }
        t->Disconnect();
    });
    RepoUI->EndBusy();
    view_->SvrTree.RefreshIcons();
    LocalDirSelected(selectedDir(true));
}

/*
 * Shows the attachments of the current log, queues additions and removals, submits them, and
 * downloads files. ShowAttachments builds the rows, and each row keeps its wire name, size and
 * date or path in item roles that the other methods read back. A submission or reload shares a
 * TAttachSubmit on the caller's stack with its worker through submit_, and the worker writes its
 * results there through SyncMethod. A download instead carries its values in a record, because the
 * window may close during the run. BuildAttachments has to run first, since the other methods use
 * the controls it creates.
 */
#include "client/detail/srcLogAttachments.h"

#include "client/detail/srcBoardImages.h"
#include "client/detail/srcDetailTabHelpers.h"
#include "client/detail/srcLogAttachRules.h"
#include "client/detail/srcLogBody.h"
#include "client/detail/srcLogOperations.h"
#include "client/detail/srcLogRowDraw.h"
#include "client/detail/srcOverwrite.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcAlert.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/TransferFile.h"
#include "platform/core/Trash.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FileDialogCompletion.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/LinkTargets.h"
#include "platform/core/UserFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t SubPrjGetLogFile = 8;
constexpr uint16_t SubPrjModifyLogAttach = 34;
constexpr uint16_t SubPrjLogAttachList = 35;
// Holds akAttachment for a file the server has or akQueued for one waiting to be sent. Test it
// before reading kDateRole, whose content depends on it.
constexpr int kKindRole = Qt::UserRole + 10;
constexpr int kSizeRole = Qt::UserRole + 11; // sub-item 1: bytes
constexpr int kDateRole = Qt::UserRole + 12; // sub-item 2: DOS date-time, or the local path
constexpr int kIndexRole = Qt::UserRole + 13;
constexpr int kNameRole = Qt::UserRole + 14; // the name as the server has it
const char* const ModifyFailed = "Fail Modifing Container Log";
const char* const DownloadFailed = "Fail Download Container log File";
const char* const SelectFile = "Please Select File";

QString CannotRead(const QString& path) {
    return QStringLiteral("Can not read file (%1)").arg(path);
}

// A type the desktop has no program for would otherwise fail without a word.
void OpenWithDesktop(const std::string& path) {
    const QString shown = QString::fromStdString(path);
    QString why;
    if (!plat::OpenLocalPath(shown, &why)) {
        WriteLog("Error : Open " + path + " " + why.toStdString(), 3);
        ErrorBox(QStringLiteral("Can not open file (%1)\n%2").arg(shown, why));
    }
}

// Folder operations go through the session's connection, which serialises them.
void MakeFolder(const std::string& folder) {
    if (TSockClient* main = MainConnection()) {
        main->ForceDirs(folder);
    } else {
        // With no session connection there is nothing to serialise with, so the folder is made
        // directly.
        ForceFolders(folder);
    }
}

// Moves what stands at the path to the trash; false, after saying so, when it cannot.
bool TrashOldFile(const std::string& path, TSyncThread* thread) {
    std::string why;
    if (plat::MoveToTrash(path, &why)) {
        return true;
    }
    WriteLog("Error : Move to trash " + path + " " + why, 3);
    // The download worker calls this, so the box is shown through the thread and not with
    // ErrorBox.
    SyncMessageBox("Cannot move " + path + " to the trash:\n" + why, "Error", MB_ICONSTOP, thread);
    return false;
}

const plat::ImageList& BoardOf(QTreeWidget* logs) {
    // The cast is unchecked: the log list's delegate must be a TLogRowDelegate, and another
    // delegate class would make this undefined behaviour.
    return static_cast<TLogRowDelegate*>(logs->itemDelegate())->BoardImages();
}

void SetStatus(TSockThread* thread, const std::string& text, bool fileName) {
    // A thread of another class has no progress display to write to, so the text is dropped.
    if (auto* trans = dynamic_cast<TTransThread*>(thread)) {
        if (fileName) {
            trans->ShowFileName(text);
        } else {
            trans->SetStatusText(text);
        }
    }
}

// Black with the attachment icon means the local copy matches the server's; grey with the remote
// icon means it has to be downloaded. ShowAttachments and RefreshAttachmentIcons both style rows
// here, so they agree.
void StyleAttachRow(QTreeWidgetItem* item, const plat::ImageList& board, bool current) {
    item->setIcon(0, board.Icon(current ? kBoardAttachment : kBoardRemote));
    item->setForeground(0, current ? QColor(Qt::black) : QColor(192, 192, 192));
    item->setForeground(1, current ? QColor(Qt::black) : QColor(192, 192, 192));
}

// One (8,8): the reply's file frame lands in a transfer file beside the target and takes
// the target's place only when it came whole; a process killed on the way leaves nothing.
bool DownloadFile(TSockThread* thread, const TAttachRun& run, const std::string& name, std::string& target) {
    TSockClient& client = *thread->GetSockClient();
    // The worker connects once and then calls this for each name, so the connection may have gone
    // since an earlier file.
    if (!client.IsConnected()) {
        return false;
    }
    // DownloadAttachments has already dropped such names, but the path is built here, so the check
    // is made again on the name that arrived in the record.
    const std::optional<std::string> local = AttachmentLocalName(name);
    if (!local) {
        return false;
    }
    // Set before the transfer has succeeded; the caller uses it only when the result is true.
    target = run.Path + *local;
    // ShowAttachments skips names with this prefix when it looks for outdated copies. Change both
    // together, or a refresh during a download would move the unfinished file to the trash.
    auto temp = plat::BeginTransferIn(run.Path, ".~");
    if (!temp) {
        WriteLog("Error : Get Task Log Files : cannot create a file in " + run.Path, 3);
        SyncMessageBox(DownloadFailed, "Error", MB_ICONSTOP, thread);
        return false;
    }
    bool done = false;
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, SubPrjGetLogFile);
    WriteGetLogFileParams(packet.GetParams(), run.Target, name);
    TRequestTexts texts { "SUB_PRJ_GET_LOG_FILE", {}, "Get Task Log Files :" + target,
        DownloadFailed };
    texts.StatusFailure = StatusFailures(
        { { -34, { "Login Error : Get Task Log Files :" + target, "Login Error" } } });
    if (WorkerExchange(thread, texts)) {
        TCmdPacket& reply = *thread->GetReplyPacket();
        // This date is put on the finished file below. IsCurrentCopy compares it later, so without
        // it the new copy would look outdated.
        const int32_t age = reply.GetParams().ReadIntegerByName("AGE");
        if (client.ReceiveFile(temp->Fd(), FrameFileLimit - 1) != trOk) {
            // After a cancel a broken transfer is expected, so no error box is shown.
            if (!thread->Terminated()) {
                SyncMessageBox(DownloadFailed, "Error", MB_ICONSTOP, thread);
            }
        } else {
            // A download is data, never a program.
            ::fchmod(temp->Fd(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
            // The old file goes to the trash only once the new one can take its place.
            bool replaced = false;
            // The assignment both records and returns whether the old file went to the trash. If
            // the close then fails, a new file that replaced nothing is removed, as it may be
            // incomplete, while one that took an old file's place is kept.
            const auto retire = [thread, &replaced](const std::string& old) {
                return replaced = TrashOldFile(old, thread);
            };
            if (temp->PlaceOver(target, retire)) {
                // Some file systems tell of a full disk only at the close; a file that
                // replaced another was flushed before.
                if (temp->Close()) {
                    // The date is set after the close, so that no late write through the open file
                    // can change it again.
                    SetFileAge(target, age);
                    done = true;
                } else if (!replaced) {
                    ::unlink(target.c_str());
                }
            }
        }
    }
    return done;
}

} // namespace

// Creates attach_ and connects the buttons, the menu, the Delete key and file drops to their
// handlers. The buttons end up disabled, because the rights are not known until ShowAttachments
// gets them.
void TTaskLogProcess::BuildAttachments() {
    attach_ = std::make_unique<TAttachControls>();
    TAttachControls& a = *attach_;
    // The list moves under a tool bar of its own, in the preview splitter's second pane.
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // In a narrow pane the buttons go on in further rows.
    a.tbAttachFile = new QWidget(pane);
    auto* row = new plat::FlowLayout(a.tbAttachFile);
    row->setContentsMargins(0, 0, 0, 0);
    // Captures the layout pointer and the controls, and adds each button as it is made, so the
    // order of the calls below is the order on the bar.
    const auto button = [&a, row](const char* text, const char* hint) {
        auto* b = new QToolButton(a.tbAttachFile);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    a.btnOpenLogDir = button("Folder", "Open Download Folder");
    a.btnDownAllFiles = button("All", "Download All Files");
    a.btnDownSelFiles = button("Get", "Download Selected Files");
    a.btnDownSelFilesToDir = button("Get to", "Download Selected Files to Custom Directory");
    a.btnAddAttachFile = button("Add", "Queue Files for upload");
    a.btnRemoveAttachFile = button("Remove", "Queue Files for Delete");
    a.btnSubmitAttachFiles = button("Execute", "Execute Changes");
    layout->addWidget(a.tbAttachFile);
    splitPreview->insertWidget(1, pane);
    // Adding the list to this layout makes the pane its parent. The stretch of 1 gives it the
    // height that the tool bar leaves over.
    layout->addWidget(lvAttachFiles, 1);

    lvAttachFiles->setObjectName(QStringLiteral("lvAttachFiles"));
    lvAttachFiles->setColumnWidth(0, 130);
    lvAttachFiles->setColumnWidth(1, 80);
    lvAttachFiles->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvAttachFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAttachFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAttachFiles->setToolTip(QStringLiteral("Drop files here to attach"));
    a.DropFiles = new TDropFiles(lvAttachFiles);
    // A drop does not pass through the Add button, so AddFilesToQueue itself has to test the
    // upload right.
    a.DropFiles->OnDropFiles = [this](const QStringList& paths) { AddFilesToQueue(paths); };

    a.popAttachFiles = new QMenu(lvAttachFiles);
    a.piSelectAllAttachFiles = a.popAttachFiles->addAction(QStringLiteral("Select All"));
    a.popAttachFiles->addSeparator();
    // Each menu text is paired with the button it stands for. A new button needs an entry here and
    // one in the loop at the end that disables them.
    const std::pair<QToolButton*, const char*> items[] = { { a.btnOpenLogDir, "Open Download Directory" },
        { a.btnDownAllFiles, "Download All Files" }, { a.btnDownSelFiles, "Download Selected Files" },
        { a.btnDownSelFilesToDir, "Download Selected Files to Custom Directory" },
        { a.btnAddAttachFile, "Queue Files for upload" }, { a.btnRemoveAttachFile, "Queue Files for Delete" },
        { a.btnSubmitAttachFiles, "Execute Changes" } };
    std::vector<std::pair<QToolButton*, QAction*>> mirrored;
    for (const auto& [b, text] : items) {
        QAction* item = a.popAttachFiles->addAction(QString::fromLatin1(text));
        // The menu item presses the button, so both share one handler, and a disabled button
        // ignores the press.
        connect(item, &QAction::triggered, b, &QToolButton::click);
        mirrored.emplace_back(b, item);
    }
    a.popAttachFiles->addSeparator();
    a.piReloadAttachFiles = a.popAttachFiles->addAction(QStringLiteral("Reload"));
    lvAttachFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pairs are captured by value because the local vector is gone by the time the menu opens.
    connect(lvAttachFiles, &QWidget::customContextMenuRequested, this, [this, mirrored](const QPoint& pos) {
        // Each item takes its button's state as the menu opens.
        for (const auto& [b, item] : mirrored) {
            item->setEnabled(b->isEnabled());
        }
        // Reload has no button to copy its state from, so it depends on whether a log is shown.
        attach_->piReloadAttachFiles->setEnabled(currentLogNo_ >= 0);
        attach_->popAttachFiles->popup(lvAttachFiles->viewport()->mapToGlobal(pos));
    });
    connect(a.piSelectAllAttachFiles, &QAction::triggered, lvAttachFiles, &QTreeWidget::selectAll);
    connect(a.piReloadAttachFiles, &QAction::triggered, this, [this] { piReloadAttachFilesClick(); });
    connect(a.btnOpenLogDir, &QToolButton::clicked, this, [this] { btnOpenLogDirClick(); });
    connect(a.btnDownAllFiles, &QToolButton::clicked, this, [this] { btnDownAllFilesClick(); });
    connect(a.btnDownSelFiles, &QToolButton::clicked, this, [this] { btnDownSelFilesClick(); });
    connect(a.btnDownSelFilesToDir, &QToolButton::clicked, this, [this] { btnDownSelFilesToDirClick(); });
    connect(a.btnAddAttachFile, &QToolButton::clicked, this, [this] {
        const QStringList paths = plat::ChooseFilesToOpen(
            lvAttachFiles, QStringLiteral("Add Files"), QStringLiteral("All (*)"));
        if (!paths.isEmpty()) {
            AddFilesToQueue(paths);
        }
    });
    connect(a.btnRemoveAttachFile, &QToolButton::clicked, this, [this] { QueueSelectedForDelete(); });
    connect(a.btnSubmitAttachFiles, &QToolButton::clicked, this, [this] { btnSubmitAttachFilesClick(); });
    connect(lvAttachFiles, &QTreeWidget::itemDoubleClicked, this, [this] { lvAttachFilesDblClick(); });
    auto* del = new QAction(lvAttachFiles);
    del->setShortcut(QKeySequence::Delete);
    // Limits the shortcut to the list having the focus, so Delete keeps its normal meaning in the
    // window's other controls.
    del->setShortcutContext(Qt::WidgetShortcut);
    lvAttachFiles->addAction(del);
    connect(del, &QAction::triggered, this, [this] {
        // The action stays enabled whatever the rights are, so the button's state is tested here
        // to keep the key from passing them by.
        if (attach_->btnRemoveAttachFile->isEnabled()) {
            QueueSelectedForDelete();
        }
    });
    for (QToolButton* b : { a.btnOpenLogDir, a.btnDownAllFiles, a.btnDownSelFiles, a.btnDownSelFilesToDir,
             a.btnAddAttachFile, a.btnRemoveAttachFile, a.btnSubmitAttachFiles }) {
        b->setEnabled(false);
    }
}

// The result ends with a slash, so a file name can be appended directly. It is empty when no log
// is shown or the log has no folder, and an empty folder is passed on as it is so that it does not
// turn into the relative path "files/".
std::string TTaskLogProcess::DownloadFolder() const {
    const std::string folder = currentLogNo_ >= 0 ? LogFolder(currentLogNo_) : std::string();
    return folder.empty() ? folder : folder + "files/";
}

// Rebuilds the list from the header and sets the buttons from the two rights. Queued additions and
// removals are thrown away, so callers use it when another state of the log is to be shown. It
// also changes the disk: files in the log's folder that match no attachment go to the trash. With
// no header or no folder the list stays empty and the disk is left alone.
void TTaskLogProcess::ShowAttachments(
    const std::string& logFolder, TTaskLogHead* head, bool uploadAllowed, bool downloadAllowed) {
    TAttachControls& a = *attach_;
    lvAttachFiles->clear();
    lvAttachFiles->setEnabled(true);
    // The names belong to the rows just cleared. Left in place, they would go out with the next
    // submission, perhaps for another log.
    deleteQueue_.clear();
    for (QToolButton* b : { a.btnDownAllFiles, a.btnDownSelFiles, a.btnDownSelFilesToDir }) {
        b->setEnabled(downloadAllowed);
    }
    a.btnAddAttachFile->setEnabled(uploadAllowed);
    a.btnRemoveAttachFile->setEnabled(uploadAllowed);
    // Stays off until an addition or a removal is queued.
    a.btnSubmitAttachFiles->setEnabled(false);
    a.btnOpenLogDir->setEnabled(true);
    if (head == nullptr || logFolder.empty()) {
        return;
    }
    const std::string folder = logFolder + "files/";
    // Starts with the files found in the folder; each attachment with a current copy then strikes
    // its name off, and the rest go to the trash. With a.txt and b.txt on disk, a.txt current and
    // b.txt of another size than the server's, b.txt is moved away and its row turns grey.
    std::vector<std::string> stale;
    if (FolderExists(folder)) {
        for (const TFolderFile& file : ListFolderFiles(folder)) {
            // A download under way writes beside its target; that file is its own.
            if (file.Name.rfind(".~", 0) != 0) {
                stale.push_back(file.Name);
            }
        }
    } else {
        MakeFolder(folder);
    }
    // Sorts the header's own list in place before the rows are made, so the index stored in
    // kIndexRole fits that list.
    head->Files.Sort();
    const plat::ImageList& board = BoardOf(lvLogs);
    for (int i = 0; i < head->Files.Count(); ++i) {
        TFileInfo file;
        head->Files.GetItem(i, file);
        const std::optional<std::string> local = AttachmentLocalName(file.Name);
        // A name that gives no local file name is still listed, but as not current. No path is
        // built from it.
        const bool current = local && IsCurrentCopy(folder + *local, file.Size, file.Date);
        if (current) {
            std::erase(stale, *local);
        }
        auto* item = new QTreeWidgetItem(lvAttachFiles);
        item->setText(0, plat::FromAnsi(file.Name));
        item->setText(1, QString::fromStdString(FormatByteSize(file.Size)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kKindRole, akAttachment);
        item->setData(0, kSizeRole, static_cast<qlonglong>(file.Size));
        item->setData(0, kDateRole, file.Date);
        item->setData(0, kIndexRole, i);
        // Keeps the raw wire bytes. The column text is converted for display, while requests and
        // comparisons need the name exactly as the server has it.
        item->setData(0, kNameRole, QByteArray::fromStdString(file.Name));
        StyleAttachRow(item, board, current);
    }
    // Copies that are no longer an attachment's may hold the user's edits: the trash, not away.
    std::string failed;
    for (const std::string& name : stale) {
        std::string why;
        if (!plat::MoveToTrash(folder + name, &why)) {
            WriteLog("Error : Move to trash " + folder + name + " " + why, 3);
            // Failures are gathered so that one box reports them together, and one stuck file does
            // not keep the others in place.
            failed += "\n" + folder + name + ": " + why;
        }
    }
    if (!failed.empty()) {
        ErrorBox(QString::fromStdString("Cannot move these files to the trash:" + failed));
    }
}

// Turns local files into red rows marked akQueued. Nothing is sent here: btnSubmitAttachFilesClick
// later collects the rows by that mark. Both the Add button and a drop on the list end up here.
void TTaskLogProcess::AddFilesToQueue(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    TAttachControls& a = *attach_;
    // The button's state stands for the upload right, as ShowAttachments set it.
    if (!a.btnAddAttachFile->isEnabled()) {
        ErrorBox(QString::fromLatin1(NoPermission));
        return;
    }
    // Every file is read before anything changes, so a bad one costs nothing else.
    std::vector<TNewAttachFile> files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const std::optional<std::string> name = plat::AnsiCodec::FromUnicode(info.fileName());
        const int64_t size = GetFileSize64(path.toStdString());
        // The length is counted in wire bytes after the conversion, so 255 bytes pass and 256 do
        // not. A name that cannot be converted or a negative size also refuses the file; the loop
        // then goes on with the next one.
        if (!name || name->empty() || name->size() > 255 || size < 0) {
            ErrorBox(CannotRead(path));
            continue;
        }
        // The date stays 0 because the row does not keep it; the submission reads size and date
        // again from the file.
        files.push_back({ *name, info.absoluteFilePath().toStdString(), size, 0 });
    }
    std::vector<std::string> rowNames;
    for (int i = 0; i < lvAttachFiles->topLevelItemCount(); ++i) {
        rowNames.push_back(lvAttachFiles->topLevelItem(i)->data(0, kNameRole).toByteArray().toStdString());
    }
    std::vector<std::string> dropNames;
    for (const TNewAttachFile& f : files) {
        dropNames.push_back(f.Name);
    }
    // The rows include files still waiting in the queue, so adding the same file twice also asks
    // before replacing.
    const std::vector<int> duplicates = DuplicateRows(rowNames, dropNames);
    if (!duplicates.empty()) {
        if (ShowMessageBox(QStringLiteral("Same file has been uploaded already\nWould you like to replace?"),
                QStringLiteral("Question"), MB_YESNO | MB_ICONSTOP)
            != IDYES) {
            // A refusal drops the whole set, including files whose names were new, and leaves the
            // list as it was.
            return;
        }
        a.btnSubmitAttachFiles->setEnabled(true);
        // Goes from the last row to the first, because a deletion moves later rows up. With
        // duplicates at 1 and 3, deleting 1 first would make the old row 3 number 2, and the wrong
        // row would go next.
        for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
            delete lvAttachFiles->topLevelItem(*it);
        }
    }
    const plat::ImageList& board = BoardOf(lvLogs);
    for (const TNewAttachFile& f : files) {
        auto* item = new QTreeWidgetItem(lvAttachFiles);
        item->setText(0, plat::FromAnsi(f.Name));
        item->setText(1, QString::fromStdString(FormatByteSize(f.Size)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, Qt::Checked);
        item->setData(0, kKindRole, akQueued);
        item->setData(0, kSizeRole, static_cast<qlonglong>(f.Size));
        // For a queued row this role holds the full local path, which the submission reads back as
        // a string.
        item->setData(0, kDateRole, QString::fromStdString(f.Path));
        item->setData(0, kNameRole, QByteArray::fromStdString(f.Name));
        item->setIcon(0, board.Icon(kBoardUpload));
        item->setForeground(0, QColor(Qt::red));
        item->setForeground(1, QColor(Qt::red));
        // Inside the loop on purpose: if no file passed the checks, the button keeps its state.
        a.btnSubmitAttachFiles->setEnabled(true);
    }
}

// Takes the selected rows out of the list and remembers those the server has to delete. It runs
// from the end so that deleting a row does not shift the ones still to be visited.
void TTaskLogProcess::QueueSelectedForDelete() {
    for (int i = lvAttachFiles->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = lvAttachFiles->topLevelItem(i);
        if (!item->isSelected()) {
            continue;
        }
        attach_->btnSubmitAttachFiles->setEnabled(true);
        // A queued row was not sent yet, so removing it from the list is enough and no name goes
        // to the server.
        if (item->data(0, kKindRole).toInt() != akQueued) {
            deleteQueue_.push_back(item->data(0, kNameRole).toByteArray().toStdString());
        }
        delete item;
    }
}

// ---- submission ----

// What a submission works on, captured on the GUI thread before the run.
struct TAttachSubmit {
    // The reload uses this same struct, but fills in the target alone and leaves the title and the
    // file lists empty.
    TAttachTarget Target;
    std::string Title;
    std::vector<TNewAttachFile> Files;
    std::vector<std::string> Deleted;
    // The reply's, taken on the GUI thread.
    bool Done = false;
    // Filled by a submission, along with the size; a reload sets just Done and the file list.
    TDateTime LastUp = 0;
    int32_t Size = 0;
    TFiles Attached;
};

// Collects the queued rows and removals, checks the total, runs the transfer and then applies the
// reply to the header, the task and the list. An early return or a failed run leaves the rows and
// deleteQueue_ as they are, so the user can try again.
void TTaskLogProcess::btnSubmitAttachFilesClick() {
    TTaskLogHead* head = SelectedHead();
    TTaskBase* task = head ? EditedTask("Modify Task Log Attachment File : Broken Relation between two windows") : nullptr;
    // The rows on screen belong to currentLogNo_. If the selected header were another log, its
    // number would go out with this log's changes.
    if (head == nullptr || task == nullptr || head->LogNo != currentLogNo_) {
        return;
    }
    TAttachSubmit submit;
    submit.Target = { task->GetPrjNo(), task->GetMainPrjNo(), task->No, head->LogNo };
    submit.Title = head->Title;
    submit.Deleted = deleteQueue_;
    int64_t total = 0;
    for (int i = 0; i < lvAttachFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvAttachFiles->topLevelItem(i);
        // A file already on the server counts with its listed size, because the limit applies to
        // the whole set and not just to the new files.
        if (item->data(0, kKindRole).toInt() != akQueued) {
            total += item->data(0, kSizeRole).toLongLong();
            continue;
        }
        const std::string path = item->data(0, kDateRole).toString().toStdString();
        // Measured again, as the file may have changed or gone since it was queued. The row is
        // updated so that it shows the size that is sent.
        const int64_t size = GetFileSize64(path);
        if (size < 0) {
            // Nothing goes before every queued file is there: an empty stand-in would pass as the file.
            ErrorBox(CannotRead(QString::fromStdString(path)));
            return;
        }
        item->setData(0, kSizeRole, static_cast<qlonglong>(size));
        item->setText(1, QString::fromStdString(FormatByteSize(size)));
        submit.Files.push_back({ item->data(0, kNameRole).toByteArray().toStdString(), path, size, GetFileAge(path) });
        total += size;
    }
    const std::string body = LogFolder(head->LogNo) + LogBodyFileName;
    // A missing body gives a negative size, which is raised to 0 so that it does not lower the
    // total.
    total += std::max<int64_t>(0, GetFileSize64(body));
    if (const std::optional<std::string> error = AttachSizeError(total)) {
        ShowMessageBox(QString::fromStdString(*error), QStringLiteral("Connect Fail"), MB_ICONSTOP);
        return;
    }
    TSvrInfo server;
    window_.GetCtrlForm()->GetPrjSvrInfo(server);
    // submit is a local, so this counts on RunTransferOnServer returning after the worker has
    // finished with submit_. The pointer is cleared straight afterwards.
    submit_ = &submit;
    RunTransferOnServer(
        nullptr, server, "Submit Attachment Files", [this](TSockThread* thread) { SubmitAttachmentChanges(thread); },
        [this](TSockThread*) { window_.DisablePanels(); }, [this](TSockThread*) { window_.EnablePanels(); }, nullptr);
    submit_ = nullptr;
    // The worker sets this after the final reply has been read, so a failed or cancelled run
    // changes nothing in the header.
    if (submit.Done) {
        // The header may have gone while events ran: find it again by number.
        for (TTaskLogHead* row : Rows()) {
            if (row->LogNo != submit.Target.LogNo) {
                continue;
            }
            // The header, the task and the cached date take the same server time, so later
            // comparisons between them agree.
            row->Updated = submit.LastUp;
            row->TotalSize = submit.Size;
            row->Files.Assign(submit.Attached);
            task->LastLogDate = submit.LastUp;
            cachedLogDate_ = submit.LastUp;
            // The body did not change: its cache stays current under the new date.
            SetFileDateTime(body, row->Updated);
            // Rebuilds the rows from the list just assigned, which also empties the queues. It
            // does nothing if the user has moved to another log meanwhile.
            ApplyAttachReload(*row, row->LogNo);
            lblLogDate->setText(QStringLiteral("Created on the %1 - Updated on the %2")
                                    .arg(QString::fromStdString(DetailDateText(row->Created)),
                                        QString::fromStdString(DetailDateText(row->Updated))));
            for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
                // The tree item is found by its header pointer, and its row is styled again
                // because date and size have changed.
                if (HeadOf(lvLogs->topLevelItem(i)) == row) {
                    StyleRow(lvLogs->topLevelItem(i), *row);
                }
            }
        }
    }
    SaveListCache();
}

// Runs on the worker thread: sends the change request, then the queued files, and hands the final
// reply to the GUI thread. The result is set to failed first and to done at the very end, so each
// way out in between counts as a failure.
void TTaskLogProcess::SubmitAttachmentChanges(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // A copy for the worker's own use. submit_ is written later, but inside SyncMethod on the GUI
    // thread.
    TAttachSubmit s = *submit_;
    if (!ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, SubPrjModifyLogAttach);
    // The file loop below walks the same vector, so the files go out in the order in which they
    // are announced here.
    WriteAttachChangeParams(packet.GetParams(), s.Target, s.Files, s.Deleted);
    TRequestTexts texts;
    texts.FailText = ModifyFailed;
    texts.SendLine = "Error - Sending Modify Task Log Attachment Data";
    // Either reply's status is told the same way.
    texts.StatusFailure
        = [logNo = s.Target.LogNo](int status, TStreamData&) -> std::optional<TRequestFailure> {
        switch (status) {
        case -41:
            return TRequestFailure { "The Log is already deleted- LogNo #" + std::to_string(logNo),
                "The Log is already deleted" };
        case -34:
            return TRequestFailure { "Modify Task Log Attachment Error - Not Login",
                "Login Error" };
        default:
            return TRequestFailure { "Error - Receive Modify Task Log Attachment Result",
                ModifyFailed };
        }
    };
    // The first frame that does not go out ends the uploads; the second reply tells the rest.
    const auto sendFiles = [&] {
        for (const TNewAttachFile& f : s.Files) {
            SetStatus(thread, f.Path, true);
            if (client.SendFile(f.Path) != trOk) {
                break;
            }
        }
        // True even when a send failed, so that the exchange goes on to the second reply and its
        // status gives the reason.
        return true;
    };
    TCmdPacket& reply = *thread->GetReplyPacket();
    // There are two steps because the server replies twice, and the files belong to the second. A
    // run cancelled meanwhile is not reported as done.
    if (WorkerExchange(thread, texts, { {}, sendFiles }) && !thread->Terminated()) {
        TStreamData& fields = reply.GetParams();
        const TDateTime lastUp = fields.ReadDateTimeByName("LASTUP");
        const int32_t size = fields.ReadIntegerByName("SIZE");
        TFiles files;
        plat::MemoryStream bytes;
        // FILES is a stream inside the reply, so it is copied out and read from its start as a
        // record of its own.
        if (fields.ReadStreamByName(bytes, "FILES")) {
            TStreamData record(bytes);
            record.Rewind();
            files.ReadFromStream(record);
        }
        // files is a local captured by reference, so this counts on SyncMethod returning after the
        // lambda has run.
        thread->SyncMethod([this, lastUp, size, &files] {
            submit_->Done = true;
            submit_->LastUp = lastUp;
            submit_->Size = size;
            submit_->Attached.Assign(files);
        });
        char text[400];
        // A long title is cut short: at most 399 bytes and the terminator are stored.
        std::snprintf(text, sizeof text, "Modify Log Attachment: %s (Prj:%d,Task:%d,Log:%d)", s.Title.c_str(),
            s.Target.PrjNo, s.Target.TaskNo, s.Target.LogNo);
        WriteLog(text, 0);
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    // Reached after success and failure alike once ConnectWorker has succeeded.
    thread->Disconnect();
}

// Shows the new file list if the log is still the one on screen; for another log the header keeps
// the data and the list is built when that log is shown.
void TTaskLogProcess::ApplyAttachReload(TTaskLogHead& head, int32_t logNo) {
    if (logNo != currentLogNo_) {
        return;
    }
    TTaskBase* task = SelectedTask();
    const std::string folder = LogFolder(logNo);
    // The download right is read from the button before ShowAttachments sets the buttons again, so
    // it carries over.
    ShowAttachments(folder, &head, true, attach_->btnDownAllFiles->isEnabled() && task);
    lvLogs->viewport()->update();
}

// ---- reload ----

void TTaskLogProcess::piReloadAttachFilesClick() {
    TTaskLogHead* head = SelectedHead();
    TTaskBase* task = SelectedTask();
    if (head == nullptr || task == nullptr) {
        return;
    }
    TAttachSubmit reload;
    reload.Target = { task->GetPrjNo(), task->GetMainPrjNo(), task->No, head->LogNo };
    // Read before the run, because isEnabled is also false while a parent widget is disabled, and
    // the panels are turned off during the transfer.
    const bool upload = attach_->btnAddAttachFile->isEnabled();
    const bool download = attach_->btnDownAllFiles->isEnabled();
    TSvrInfo server;
    window_.GetCtrlForm()->GetPrjSvrInfo(server);
    submit_ = &reload;
    RunTransferOnServer(
        nullptr, server, "Loading...", [this](TSockThread* thread) { RequestAttachmentList(thread); },
        [this](TSockThread*) { window_.DisablePanels(); }, [this](TSockThread*) { window_.EnablePanels(); }, nullptr);
    submit_ = nullptr;
    // A failed reload leaves the list and the queued changes untouched.
    if (!reload.Done) {
        return;
    }
    for (TTaskLogHead* row : Rows()) {
        // The header is looked up again by number, since rows may have been replaced while events
        // ran. The log must also still be the one shown.
        if (row->LogNo == reload.Target.LogNo && row->LogNo == currentLogNo_) {
            row->Files.Assign(reload.Attached);
            // Queued additions and removals are lost here, because ShowAttachments starts from an
            // empty list.
            ShowAttachments(LogFolder(row->LogNo), row, upload, download);
        }
    }
}

// The worker side of a reload. If the exchange fails, Done stays false and the caller keeps the
// old list.
void TTaskLogProcess::RequestAttachmentList(TSockThread* thread) {
    const TAttachTarget target = submit_->Target;
    TStreamData params;
    WriteAttachListParams(params, target);
    const std::string operation = "Reload Log Attachment Files List #" + std::to_string(target.LogNo);
    if (!ExchangeLogRequest(thread, SubPrjLogAttachList, params, { "SUB_PRJ_LOG_ATTACH_LIST", "", operation, "Loading Fail" })) {
        return;
    }
    TStreamData& record = thread->GetReplyPacket()->GetParams();
    TFiles files;
    // Here the reply's parameters are the file list itself, with no FILES field around it as in a
    // submission, so reading begins at the start.
    record.Rewind();
    files.ReadFromStream(record);
    thread->SyncMethod([this, &files] {
        submit_->Done = true;
        submit_->Attached.Assign(files);
    });
}

// ---- downloads ----

void TTaskLogProcess::lvAttachFilesDblClick() {
    QTreeWidgetItem* item = lvAttachFiles->currentItem();
    if (item == nullptr) {
        return;
    }
    // A double click does not go through the Get button, so the right it stands for is tested
    // here.
    if (!attach_->btnDownSelFiles->isEnabled()) {
        ErrorBox(QString::fromLatin1(NoPermission));
        return;
    }
    {
        const QSignalBlocker block(lvAttachFiles);
        // DownloadAttachments works on the selection, so it is narrowed to the clicked row. That
        // makes the run's count 1, and AfterDownload then opens the file and not the folder.
        lvAttachFiles->clearSelection();
        item->setSelected(true);
    }
    // Passing false means no question at the end: the file is opened as soon as it is there.
    DownloadAttachments(false, std::string());
}

void TTaskLogProcess::btnDownAllFilesClick() {
    // The rows stay selected afterwards. An empty list selects nothing and ends in the "Please
    // Select File" box.
    lvAttachFiles->selectAll();
    btnDownSelFilesClick();
}

void TTaskLogProcess::btnDownSelFilesClick() {
    if (lvAttachFiles->selectedItems().isEmpty()) {
        ErrorBox(QString::fromLatin1(SelectFile));
        return;
    }
    DownloadAttachments(true, std::string());
}

void TTaskLogProcess::btnDownSelFilesToDirClick() {
    if (lvAttachFiles->selectedItems().isEmpty()) {
        ErrorBox(QString::fromLatin1(SelectFile));
        return;
    }
    const QString start = QString::fromStdString(
        plat::FolderToOffer(ClientConfig ? ClientConfig->LastFolder : std::string()));
    const QString folder = QFileDialog::getExistingDirectory(
        lvAttachFiles, QStringLiteral("Please select directory to download files"), start);
    // An empty result means the dialog was cancelled, and the remembered folder is kept.
    if (folder.isEmpty()) {
        return;
    }
    if (ClientConfig) {
        ClientConfig->LastFolder = folder.toStdString();
        ClientConfig->Save();
    }
    // The name is appended to the folder as it is: without a closing separator "/tmp/x" and
    // "a.txt" would become "/tmp/xa.txt".
    DownloadAttachments(true, AddTrailingBackslash(folder.toStdString()));
}

// Builds the run from the selected rows on the GUI thread and starts the worker. An empty
// targetFolder means the log's own folder. When nothing is left to fetch, it goes straight to
// AfterDownload, so a copy the user already has can still be opened.
void TTaskLogProcess::DownloadAttachments(bool ask, const std::string& targetFolder) {
    TTaskBase* task = SelectedTask();
    if (currentLogNo_ < 0 || task == nullptr) {
        return;
    }
    TAttachRun run;
    run.Confirm = ask;
    run.Path = targetFolder.empty() ? DownloadFolder() : targetFolder;
    run.Target = { id_.PrjNo, id_.MainPrjNo, id_.TaskNo, currentLogNo_ };
    TfrmOverwrite overwrite(window_.Window());
    overwrite.SetConfirm(ask);
    std::string lastTarget;
    std::string refused;
    for (int i = 0; i < lvAttachFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvAttachFiles->topLevelItem(i);
        if (!item->isSelected()) {
            continue;
        }
        // Counted before any row is skipped, because it tells how many the user chose. With three
        // selected and two skipped, Selected is 3 and one name is fetched, so the folder is
        // offered and not that single file.
        ++run.Selected;
        // A queued file is not on the server yet, so there is nothing to fetch.
        if (item->data(0, kKindRole).toInt() == akQueued) {
            continue;
        }
        const std::string name = item->data(0, kNameRole).toByteArray().toStdString();
        const std::optional<std::string> local = AttachmentLocalName(name);
        if (!local) {
            WriteLog("Error : Attachment name refused : " + name, 3);
            refused += "\n" + name;
            continue;
        }
        // Set before the overwrite question, so it also names the copy of a skipped row.
        // AfterDownload can then open that copy without a transfer.
        lastTarget = run.Path + *local;
        const int64_t size = item->data(0, kSizeRole).toLongLong();
        const int32_t date = item->data(0, kDateRole).toInt();
        if (IsCurrentCopy(lastTarget, size, date)) {
            overwrite.AskOverwrite(local.value(), GetFileSize64(lastTarget), GetFileAge(lastTarget), size, date);
            if (overwrite.IsSkip()) {
                continue;
            }
        }
        // The wire name goes into the run, since the server has to find the file by it; the local
        // name is worked out again in DownloadFile.
        run.Names.push_back(name);
    }
    if (!refused.empty()) {
        ErrorBox(
            plat::FromAnsi("These attachments have names that cannot be saved here:" + refused));
    }
    if (run.Names.empty()) {
        // The one selected row was queued or refused, so there is no file to open and no reason to
        // offer the folder.
        if (run.Selected == 1 && lastTarget.empty()) {
            return;
        }
        AfterDownload(run, lastTarget);
        return;
    }
    TSvrInfo server;
    window_.GetCtrlForm()->GetPrjSvrInfo(server);
    TStreamData input;
    WriteAttachRun(input, run);
    // The pointer turns null when this object is destroyed, so the worker's last step can tell
    // whether there is still a window to update.
    const QPointer<TTaskLogProcess> self(this);
    StartTransferOnServer(server, "Please wait for preparing Download...", &input,
        [self](TSockThread* thread) { DownloadWorker(thread, self); }, {}, {});
}

// Fetches the run's files one after another over a single connection and stops at the first
// failure. Files finished before that stay in place, but the result remains failed and
// AfterDownload is not called.
void TTaskLogProcess::DownloadWorker(TSockThread* thread, const QPointer<TTaskLogProcess>& self) {
    // Only the run's own values here: the window may close while it works.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    TStreamData* record = TTransThread::GetInputData(thread);
    if (record == nullptr || !ConnectWorker(thread)) {
        return;
    }
    const TAttachRun run = ReadAttachRun(*record);
    // The folder has to exist before DownloadFile can create its transfer file in it.
    thread->GetSockClient()->ForceDirs(run.Path);
    std::string last;
    bool all = true;
    for (const std::string& name : run.Names) {
        SetStatus(thread, plat::FromAnsi(name).toStdString(), false);
        std::string target;
        if (!DownloadFile(thread, run, name, target)) {
            all = false;
            break;
        }
        // Taken over after a success, so it names the last file that really arrived.
        last = target;
    }
    if (all && !thread->Terminated()) {
        TTransThread::SetResult(thread, TTransThread::resDone);
        // run and last are captured by value. self is tested inside the lambda, on the GUI thread
        // that also destroys the window, so it cannot vanish between the test and the call.
        thread->SyncMethod([self, run, last] {
            if (self) {
                self->AfterDownload(run, last);
            }
        });
    }
    thread->Disconnect();
}

// Ends a run, whether files were fetched or current copies were kept. One chosen file leads to
// that file, several lead to the folder. Confirm decides between opening it at once, as after a
// double click, and offering it in an alert.
void TTaskLogProcess::AfterDownload(const TAttachRun& run, const std::string& lastPath) {
    RefreshAttachmentIcons(run.Target.TaskNo, run.Target.LogNo);
    const std::string folder = run.Path;
    if (!run.Confirm) {
        OpenWithDesktop(run.Selected == 1 && !lastPath.empty() ? lastPath : folder);
        return;
    }
    if (run.Selected == 1 && !lastPath.empty()) {
        ShowOpenAlert("Download Completed.\r\n\r\nWould you like to open file?", lastPath);
    } else {
        ShowOpenAlert("Download Completed.\r\n\r\nWould you like to open directory?", folder);
    }
}

// Checks the rows again after a download and recolours them. It looks in the log's own folder, so
// files saved to a folder of the user's choice do not turn their rows black.
void TTaskLogProcess::RefreshAttachmentIcons(int32_t taskNo, int32_t logNo) {
    // The user may have gone to another task or log during the run, and the rows would then not
    // belong to these files.
    if (taskNo != id_.TaskNo || logNo != currentLogNo_) {
        return;
    }
    const std::string folder = DownloadFolder();
    const plat::ImageList& board = BoardOf(lvLogs);
    for (int i = 0; i < lvAttachFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvAttachFiles->topLevelItem(i);
        // Queued rows keep their red upload style; their kDateRole holds a path, which could not
        // be compared as a date.
        if (item->data(0, kKindRole).toInt() == akQueued) {
            continue;
        }
        const std::optional<std::string> local
            = AttachmentLocalName(item->data(0, kNameRole).toByteArray().toStdString());
        StyleAttachRow(item, board,
            local && IsCurrentCopy(folder + *local, item->data(0, kSizeRole).toLongLong(), item->data(0, kDateRole).toInt()));
    }
}

void TTaskLogProcess::ShowOpenAlert(const std::string& message, const std::string& path) {
    TCtrlMainServices* services = CtrlMainServices();
    TAlerts* alerts = services ? services->DesktopAlerts() : nullptr;
    // With no alert service the offer is dropped; the downloaded files are not affected.
    if (alerts == nullptr) {
        return;
    }
    // The callback captures nothing: the path travels in the alert's own record, written below
    // with WriteLongString and read back with the matching call. The rewind is needed because
    // writing leaves the position at the end.
    TAlertMsg* alert = alerts->AddAlert(this, QStringLiteral("Attachment"), QString::fromStdString(message),
        [](TStreamData* record) {
            if (record != nullptr) {
                record->Rewind();
                OpenWithDesktop(record->ReadLongString());
            }
        });
    // Long: a path may pass 255 bytes.
    alert->GetData()->WriteLongString(path);
}

void TTaskLogProcess::OpenDownloadFolder() {
    const std::string folder = DownloadFolder();
    if (folder.empty()) {
        return;
    }
    // The folder may not exist yet or may have been deleted, and opening a missing one would end
    // in an error box.
    MakeFolder(folder);
    OpenWithDesktop(folder);
}

/*
 * Renames a container in an editor laid over its row, and adds new containers below an existing
 * one. StartRename places the editor and TRenameKeys turns its keys into FinishRename or a cancel.
 * FinishRename checks the text and starts renameWorker with the server's details; only after the
 * server accepts does the record take the new name, and applyRename brings tree and detail window
 * up to date. CreateSubTasks instead takes the records its dialog created and adds copies of them
 * to the full tree and, on request, to the displayed one.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlCommandRules.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcNewTaskForms.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/core/AnsiCodec.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace {

constexpr uint16_t SubPrjRenameTask = 32;

// Esc and Enter in the rename editor, and the focus leaving it.
class TRenameKeys : public QObject {
public:
    // The editor is the parent, so the filter is destroyed with it.
    TRenameKeys(QLineEdit* editor, std::function<void()> finish, std::function<void()> cancel)
        : QObject(editor)
        , finish_(std::move(finish))
        , cancel_(std::move(cancel)) {
        // StartRename looks for this name to avoid a second filter on the same editor, which would
        // handle keys twice.
        setObjectName(QStringLiteral("renameKeys"));
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* editor = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                cancel_();
                // True swallows the key, so neither the editor nor its parents act on it as well.
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                finish_();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && editor->isVisible()) {
            // Leaving the editor sends nothing; a box over it is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Hides without calling finish_, so the typed text is dropped.
                editor->hide();
            }
        }
        // The line edit still has to handle its own focus loss and the other keys.
        return false;
    }

private:
    std::function<void()> finish_;
    std::function<void()> cancel_;
};

} // namespace

// Needs an idle window and a current row with a container; the permission is tested before the
// editor appears, so no text is typed in vain.
void TfrmCtrl::StartRename() {
    TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    if (IsBusy() || !node || !node->Task()) {
        return;
    }
    if (!node->Task()->CanModify(LoginUserNo(), LoginUserID())) {
        ErrorBox(QStringLiteral("You don't have a Manage Permission"));
        return;
    }
    // Found by name: the filter has no meta-object of its own for a typed search.
    if (!edtTaskName->findChild<QObject*>(
            QStringLiteral("renameKeys"), Qt::FindDirectChildrenOnly)) {
        // Installed at the first rename and kept for later ones. Finishing can show message boxes
        // and so runs under RunKeepingActivation; cancelling shows none.
        new TRenameKeys(
            edtTaskName, [this] { RunKeepingActivation([this] { FinishRename(); }); },
            [this] { HideRenameEditor(true); });
    }
    const QModelIndex index = tvCtrlTasks->currentIndex();
    QRect text = tvCtrlTasks->visualRect(index);
    // The text stands right of the container's image.
    text.setLeft(text.left() + TaskImages().Width() + 2);
    const QScrollBar* bar = tvCtrlTasks->verticalScrollBar();
    const int barWidth
        = ClientConfig && bar->maximum() > bar->minimum() ? ClientConfig->ScrollBarWidth : 0;
    // A deeply indented row can leave no room: with a viewport of 200, text starting at 190 and a
    // bar of 17 the width is -7, and the editor gets 20 instead.
    const int width = tvCtrlTasks->viewport()->width() - text.left() - barWidth;
    edtTaskName->setGeometry(text.left(), text.top(), std::max(width, 20), text.height());
    // Names are held as code page bytes and become Unicode only for the editor; FinishRename
    // converts back.
    edtTaskName->setText(plat::AnsiCodec::ToUnicode(node->Task()->Name));
    edtTaskName->selectAll();
    edtTaskName->show();
    edtTaskName->raise();
    edtTaskName->setFocus();
}

void TfrmCtrl::FinishRename() {
    if (!DetailWindow) {
        return;
    }
    const QString typed = edtTaskName->text();
    const std::optional<std::string> bytes = plat::AnsiCodec::FromUnicode(typed);
    if (!bytes) {
        // A name the code page cannot hold is never sent altered.
        QString refused;
        // The failed conversion does not say which character is to blame, so each is tried alone
        // and the first that fails is named.
        for (const QChar c : typed) {
            if (!plat::AnsiCodec::FromUnicode(QString(c))) {
                refused = c;
                break;
            }
        }
        ErrorBox(QStringLiteral("Cannot use \"%1\"").arg(refused));
        keepRenaming();
        return;
    }
    const TRenameText name = CheckRenameText(*bytes);
    if (!name.Refused.empty()) {
        ErrorBox(QStringLiteral("Cannot use \"%1\"").arg(QString::fromStdString(name.Refused)));
        keepRenaming();
        return;
    }
    edtTaskName->hide();
    TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    if (!IsBusy() && node && node->Task()) {
        edtTaskName->setText(plat::AnsiCodec::ToUnicode(name.Name));
        TTaskBase* task = node->Task();
        // An empty or unchanged name just closes the editor, with no request sent.
        if (!name.Name.empty() && name.Name != task->Name) {
            TSvrInfo server;
            GetPrjSvrInfo(server);
            // The key is copied here, before the name changes, because its Name goes to the server
            // as OLDNAME.
            runOnServer(server, "Rename",
                [this, task, key = TaskKeyOf(*task), newName = name.Name](
                    TSockThread* thread) { renameWorker(thread, task, key, newName); });
            if (DetailWindow->HistoryShown()) {
                DetailWindow->LoadHistory();
            }
        }
    }
    if (isVisible()) {
        tvCtrlTasks->setFocus();
    }
}

void TfrmCtrl::keepRenaming() {
    // The box took the window's activation, which hides the editor: the user goes on typing.
    edtTaskName->show();
    edtTaskName->raise();
    edtTaskName->setFocus();
}

void TfrmCtrl::renameWorker(
    TSockThread* thread, TTaskBase* task, const TTaskKey& key, const std::string& name) {
    // Failure is set first, so every early way out reports it; resDone follows only once the
    // record has been updated.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData params;
    params.WriteIntegerByName(key.PrjNo, "PRJ_NO");
    params.WriteIntegerByName(key.MainPrjNo, "PRJ_PNO");
    params.WriteIntegerByName(key.No, "TASK_NO");
    params.WriteIntegerByName(key.OwnerNo, "OWNERNO");
    params.WriteBoolByName(key.OwnerIsGroup, "GRPOWNER");
    params.WriteStringByName(key.Name, "OLDNAME");
    params.WriteStringByName(name, "NEWNAME");
    const TPropertyRequestTexts texts { "Rename", "Rename Task Error - Not Login",
        "Error - Receive Rename Task Data", "Error - Sending Rename Task Data", "Update Fail!" };
    double now = 0;
    if (SendPropertyRequest(
            thread, CmdProject, SubPrjRenameTask, params, texts, [&now](TStreamData& reply) {
                // The time in the reply, not this computer's clock, becomes the record's
                // LastLogDate.
                now = reply.ReadDateTimeByName("NOW");
                return true;
            })) {
        // Record and tree are changed inside SyncMethod, not by the worker itself. The lambda
        // holds name and now by reference or copy from this call, so it must have run before
        // renameWorker returns.
        thread->SyncMethod([this, task, &name, now] {
            task->LastLogDate = now;
            task->Name = name;
            applyRename(task);
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// Needs a DetailWindow. A record that is not a TTaskInfo has no mini node to update and is only
// repainted.
void TfrmCtrl::applyRename(TTaskBase* task) {
    auto* info = dynamic_cast<TTaskInfo*>(task);
    if (TTaskViewNode* mini
        = TreeProc && info ? MiniNodeOf(*info, GetMiniTreeGeneration()) : nullptr) {
        TreeProc->MiniTree().NodeChanged(mini);
    }
    tvCtrlTasks->viewport()->update();
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::RowsChanged);
    DetailWindow->ContainersChanged({ task });
}

// New containers ------------------------------------------------------------------------

void TfrmCtrl::NewSubTask() {
    TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    if (!DetailWindow || DetailWindow->Kind() == TDetailWindowRoles::dkCoordination || !node
        || !node->Record()) {
        return;
    }
    // New containers hang under the node of the full tree, which is reached through the displayed
    // node's record.
    if (TTaskFullNode* full = FullNodeOf(*node->Record())) {
        CreateSubTasks(full, {}, true);
    }
}

TTaskBase* TfrmCtrl::FindCopyOwnerTask(const TTaskFullNode* node) {
    // Starts at the node itself and climbs, so the nearest flagged container wins: if both parent
    // and root are flagged, the parent is returned. Null when none is.
    for (const TTaskFullNode* n = node; n; n = n->Parent()) {
        if (n->Record() && n->Record()->CopyOwnerToChild) {
            return n->Record();
        }
    }
    return nullptr;
}

// Returns the last container added, or null when nothing was: refused, cancelled, no dialog, or
// none created. The full tree owns the result.
TTaskInfo* TfrmCtrl::CreateSubTasks(
    TTaskFullNode* parentNode, const std::string& proposedName, bool showNow) {
    if (!DetailWindow || !parentNode || !parentNode->Record() || !TreeProc) {
        return nullptr;
    }
    TTaskInfo& parent = *parentNode->Record();
    if (!parent.CanCreateChild()) {
        ErrorBox(QStringLiteral("You don't have a Create or Inherit Permission"));
        return nullptr;
    }
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    // The first child serves as the pattern for its new siblings; a parent without children is its
    // own pattern.
    const TTaskInfo& templateTask = parentNode->FirstChild() && parentNode->FirstChild()->Record()
        ? *parentNode->FirstChild()->Record()
        : parent;
    const TDefaultOwner owner = DefaultOwner(FindCopyOwnerTask(parentNode), templateTask,
        ClientConfig && ClientConfig->CanChangeOwners, LoginUserNo(), LoginUserID());
    const auto& make = NewTaskForms().MakeNewTask;
    std::unique_ptr<TNewTaskDialog> dialog = make ? make(*this) : nullptr;
    if (!dialog) {
        return nullptr;
    }
    dialog->PrepareAdd(parent, templateTask, proposedName, owner);
    if (dialog->ShowPseudoModal() != mrOk) {
        return nullptr;
    }
    TTaskInfo* last = nullptr;
    // The displayed nodes go under the tree's current row, not under a row looked up from
    // parentNode, so showNow suits a caller whose parent is the current row, as in NewSubTask.
    TTaskViewNode* shown = showNow ? tvCtrlTasks->CurrentNode() : nullptr;
    for (const TTaskInfoData* created : dialog->CreatedTasks()) {
        // The dialog keeps its own records; the tree gets copies, with the service and rights
        // taken from the parent.
        auto task = std::make_unique<TTaskInfo>(parent.GetPrjSvc());
        task->TTaskInfoData::Assign(*created);
        task->SetRights(parent.GetRights());
        // Taken before the move, which leaves task empty.
        last = task.get();
        TreeProc->AddFullNode(parentNode, std::move(task), true);
        if (shown) {
            TreeProc->AddDisplayedNode(shown, last, DeepestLevel, true, tnsPlain);
        }
    }
    // Set on the full tree's node even when nothing is displayed now; the view itself is expanded
    // only for a shown row.
    parentNode->Expanded = true;
    if (shown) {
        tvCtrlTasks->expand(TreeProc->DisplayedTree().IndexOf(shown));
    }
    ShowTreeCounts();
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::RowsChanged);
    return last;
}

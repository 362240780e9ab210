#include "client/detail/srcLogOperations.h"

#include "client/detail/srcLogOperationRules.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ViewDrag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

constexpr uint16_t SubPrjDelLog = 9;
constexpr uint16_t SubPrjMarkLogAsRead = 30;
constexpr uint16_t SubPrjReorderLogsByDate = 50;
constexpr uint16_t SubPrjChangeLogPriority = 52;
constexpr uint16_t SubPrjRenameLog = 57;
constexpr int kRenameLength = 100;
constexpr int kBoardImageWidth = 16;
const char* const SelectLogs = "Please Select Container Logs";
bool AskYesNo(const QString& text, const QString& caption) {
    return ShowMessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool Right(const TTaskBase& task, int right) {
    return HasRight(task.GetRights(), right);
}

std::string Numbers(const char* format, int32_t a, int32_t b, int32_t c = 0) {
    char text[120];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::vector<const TTaskLogHead*> Pointers(const std::vector<TTaskLogHead>& logs) {
    std::vector<const TTaskLogHead*> list;
    for (const TTaskLogHead& h : logs) {
        list.push_back(&h);
    }
    return list;
}

// The rename box's keys: Esc cancels, Enter commits; leaving it cancels.
class TRenameKeys : public QObject {
public:
    TRenameKeys(TTaskLogProcess& logs, QObject* parent)
        : QObject(parent)
        , logs_(logs) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            logs_.CancelRename();
        } else if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                logs_.CancelRename();
                if (logs_.lvLogs->window()->isVisible()) {
                    logs_.lvLogs->setFocus();
                }
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                logs_.CommitRename();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TTaskLogProcess& logs_;
};

} // namespace

bool ExchangeLogRequest(
    TSockThread* thread, uint16_t sub, const TStreamData& params, const TRequestTexts& texts) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return false;
    }
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, sub);
    packet.GetParams().Assign(&params);
    const bool done = WorkerExchange(thread, texts) && !thread->Terminated();
    if (done) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
    return done;
}

TTaskLogHead* TTaskLogProcess::SelectedHead() const {
    const QList<QTreeWidgetItem*> selected = lvLogs->selectedItems();
    if (selected.isEmpty()) {
        return nullptr;
    }
    // The first selected row in list order, as the list view names it.
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        if (lvLogs->topLevelItem(i)->isSelected()) {
            return HeadOf(lvLogs->topLevelItem(i));
        }
    }
    return nullptr;
}

std::vector<const TTaskLogHead*> TTaskLogProcess::SelectedHeads() const {
    const std::vector<TTaskLogHead*> selected = SelectedLogs();
    return { selected.begin(), selected.end() };
}

void TTaskLogProcess::BuildLogOperations() {
    ops_ = std::make_unique<TLogOpControls>();
    opRequest_ = std::make_unique<TLogOpRequest>();
    TLogOpControls& o = *ops_;
    o.popLog = new QMenu(lvLogs);
    QMenu* m = o.popLog;
    o.piSelectAllLogs = m->addAction(QStringLiteral("Select All"));
    m->addSeparator();
    o.piAddNewLog = m->addAction(QStringLiteral("New"));
    o.piModifyLog = m->addAction(QStringLiteral("Modify"));
    o.piRenameLog = m->addAction(QStringLiteral("Rename"));
    o.piDeleteLog = m->addAction(QStringLiteral("Delete"));
    o.piReplyLog = m->addAction(QStringLiteral("Reply"));
    m->addSeparator();
    o.piCutLogs = m->addAction(QStringLiteral("Cut"));
    o.piCopyLogs = m->addAction(QStringLiteral("Copy"));
    o.piPasteLogsOnTop = m->addAction(QStringLiteral("Paste"));
    o.piPasteLogsDirection = m->addMenu(QStringLiteral("Paste"));
    o.piPasteLogsDirectionUp = o.piPasteLogsDirection->addAction(QStringLiteral("Up"));
    o.piPasteLogsDirectionDown = o.piPasteLogsDirection->addAction(QStringLiteral("Down"));
    o.piPasteLogsDirection->addSeparator();
    o.piPasteLogsDirectionReply = o.piPasteLogsDirection->addAction(QStringLiteral("Make a reply"));
    m->addSeparator();
    o.piChangeLogPriority = m->addAction(QStringLiteral("Change Priority"));
    o.piMarkLogasRead = m->addAction(QStringLiteral("Mark as Read"));
    m->addSeparator();
    // The list's own reorder command keeps its place in the menu, with its two orders under it.
    o.piReorderLogsMenu = new QMenu(QStringLiteral("Reorder Interaction Logs"), m);
    piReorderLogs->setMenu(o.piReorderLogsMenu);
    m->addAction(piReorderLogs);
    o.piReorderLogsDate = o.piReorderLogsMenu->addAction(QStringLiteral("By Date"));
    o.piReorderLogsPriority = o.piReorderLogsMenu->addAction(QStringLiteral("By Priority"));
    m->addSeparator();
    o.piRefreshLog = m->addAction(QStringLiteral("Refresh"));
    for (QAction* a : popTaskLogPreview->actions()) {
        if (a->text() == QStringLiteral("Reload")) {
            o.piReloadTaskLog = a;
        }
    }

    o.popReorderLog = new QMenu(lvLogs);
    o.piMoveUpLog = o.popReorderLog->addAction(QStringLiteral("Move Up"));
    o.piMoveDownLog = o.popReorderLog->addAction(QStringLiteral("Move Down"));
    o.piDivisionMoveLog = o.popReorderLog->addSeparator();
    o.piMakeReplyLog = o.popReorderLog->addAction(QStringLiteral("Make a reply"));

    o.edtTaskLogRename = new QLineEdit(lvLogs);
    o.edtTaskLogRename->setObjectName(QStringLiteral("edtTaskLogRename"));
    o.edtTaskLogRename->setMaxLength(kRenameLength);
    o.edtTaskLogRename->hide();
    o.edtTaskLogRename->installEventFilter(new TRenameKeys(*this, o.edtTaskLogRename));

    lvLogs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvLogs, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        UpdateLogPopup();
        ops_->popLog->popup(lvLogs->viewport()->mapToGlobal(pos));
    });
    connect(o.piSelectAllLogs, &QAction::triggered, this, [this] { piSelectAllLogsClick(); });
    connect(o.piAddNewLog, &QAction::triggered, btnNewLog, &QToolButton::click);
    connect(o.piModifyLog, &QAction::triggered, btnModifyLog, &QToolButton::click);
    connect(o.piReplyLog, &QAction::triggered, btnReplyLog, &QToolButton::click);
    connect(o.piRenameLog, &QAction::triggered, this, [this] { BeginRename(); });
    connect(o.piDeleteLog, &QAction::triggered, this, [this] { DeleteLogs(); });
    connect(btnDeleteLog, &QToolButton::clicked, this, [this] { DeleteLogs(); });
    connect(o.piChangeLogPriority, &QAction::triggered, this, [this] { ChangePriority(); });
    connect(o.piMarkLogasRead, &QAction::triggered, this, [this] { SetLogsRead(); });
    connect(o.piReorderLogsDate, &QAction::triggered, this, [this] { ReorderLogs(3); });
    connect(o.piReorderLogsPriority, &QAction::triggered, this, [this] { ReorderLogs(4); });
    connect(o.piRefreshLog, &QAction::triggered, this, [this] { btnRefreshLogClick(); });

    // Cut, copy, paste and reorder go through the task-tree window's log drag state.
    const auto withDrag = [this](auto act) {
        return [this, act] {
            TfrmCtrl* ctrl = window_.GetCtrlForm();
            if (ctrl && ctrl->LogDragProc) {
                act(*ctrl->LogDragProc);
            }
        };
    };
    connect(o.piCutLogs, &QAction::triggered, this, withDrag([](TTaskLogDragProc& d) { d.CopyLogs(2); }));
    connect(o.piCopyLogs, &QAction::triggered, this, withDrag([](TTaskLogDragProc& d) { d.CopyLogs(3); }));
    connect(o.piPasteLogsOnTop, &QAction::triggered, this, withDrag([](TTaskLogDragProc& d) { d.PasteLogs(nullptr, 'U'); }));
    for (const auto& entry : { std::pair { o.piPasteLogsDirectionUp, 'U' },
             std::pair { o.piPasteLogsDirectionDown, 'D' },
             std::pair { o.piPasteLogsDirectionReply, 'R' } }) {
        const char direction = entry.second;
        connect(entry.first, &QAction::triggered, this,
            withDrag([this, direction](TTaskLogDragProc& d) {
                d.PasteLogs(SelectedHead(), direction);
            }));
    }
    for (const auto& entry : { std::pair { o.piMoveUpLog, 'U' },
             std::pair { o.piMoveDownLog, 'D' }, std::pair { o.piMakeReplyLog, 'R' } }) {
        const char direction = entry.second;
        connect(entry.first, &QAction::triggered, this,
            withDrag([direction](TTaskLogDragProc& d) { d.ReorderLogs(direction); }));
    }
    plat::ViewDrag* drag = plat::ViewDrag::Of(lvLogs);
    drag->AutoDrag = true;
    drag->OnDragOver = [this](QObject*, QObject* source, QPoint pos, plat::TDragState, bool& accept) {
        accept = source == lvLogs && lvLogs->itemAt(pos) != nullptr;
    };
    drag->OnDragDrop = [this](QObject*, QObject*, QPoint pos) { lvLogsDragDrop(pos); };
}

void TTaskLogProcess::lvLogsDragDrop(const QPoint& pos) {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    // A tree container or a coordination view's team task.
    TTaskBase* task = SelectedTask();
    TTaskLogHead* target = HeadOf(lvLogs->itemAt(pos));
    if (SelectedHead() == nullptr || ctrl == nullptr || !ctrl->LogDragProc || task == nullptr || target == nullptr) {
        return;
    }
    TTaskLogDragProc& d = *ctrl->LogDragProc;
    d.Reset();
    d.SourceWindow = ctrl;
    d.SourceTask = d.TargetTask = task;
    d.DropTargetLog = target;
    std::vector<const TTaskLogHead*> rows;
    std::vector<bool> selected;
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        rows.push_back(HeadOf(lvLogs->topLevelItem(i)));
        selected.push_back(lvLogs->topLevelItem(i)->isSelected());
    }
    const std::string rights = task->GetRights();
    const std::vector<const TTaskLogHead*> moving = LogsToReorder(
        rows, selected, target, [&d, &rights, target](const TTaskLogHead& row) { return d.CanReorderLogs(rights, row, target); });
    if (moving.empty()) {
        d.Reset();
        return;
    }
    for (const TTaskLogHead* head : moving) {
        // The list's own headers; the walk only looked at them.
        d.List.push_back(const_cast<TTaskLogHead*>(head));
    }
    TLogOpControls& o = *ops_;
    o.piDivisionMoveLog->setVisible(!target->Manifest);
    o.piMakeReplyLog->setVisible(!target->Manifest);
    o.piMoveUpLog->setEnabled(target->ReplySeq == 0);
    o.piMoveDownLog->setEnabled(target->ReplySeq == 0);
    o.popReorderLog->popup(lvLogs->viewport()->mapToGlobal(pos));
}

void TTaskLogProcess::piSelectAllLogsClick() {
    lvLogs->selectAll();
}

void TTaskLogProcess::UpdateLogPopup() {
    TLogPopupInput input;
    input.Selected = SelectedHeads();
    input.NewEnabled = btnNewLog->isEnabled();
    input.ModifyEnabled = btnModifyLog->isEnabled();
    input.ReplyEnabled = btnReplyLog->isEnabled();
    input.DeleteEnabled = btnDeleteLog->isEnabled();
    input.RefreshEnabled = btnRefreshLog->isEnabled();
    input.ClipEmpty = !TaskClipBoard || TaskClipBoard->IsEmpty();
    input.ClipHoldsContainers = TaskClipBoard && TaskClipBoard->HoldsContainers();
    const TLogPopupState s = LogPopupState(input);
    TLogOpControls& o = *ops_;
    o.piAddNewLog->setEnabled(s.AddNew);
    o.piModifyLog->setEnabled(s.Modify);
    o.piRenameLog->setEnabled(s.Rename);
    o.piReplyLog->setEnabled(s.Reply);
    o.piDeleteLog->setEnabled(s.Delete);
    o.piCutLogs->setEnabled(s.Cut);
    o.piCopyLogs->setEnabled(s.Copy);
    o.piPasteLogsOnTop->setEnabled(s.PasteEnabled);
    o.piPasteLogsDirection->setEnabled(s.PasteEnabled);
    o.piPasteLogsOnTop->setVisible(s.PasteOnTopVisible);
    o.piPasteLogsDirection->menuAction()->setVisible(s.PasteDirectionVisible);
    o.piPasteLogsDirectionUp->setEnabled(s.PasteUpDown);
    o.piPasteLogsDirectionDown->setEnabled(s.PasteUpDown);
    o.piPasteLogsDirectionReply->setVisible(s.PasteReplyVisible);
    o.piChangeLogPriority->setEnabled(s.ChangePriority);
    o.piMarkLogasRead->setEnabled(s.MarkRead);
    // By the container's rights as they are now: a change of them that loads nothing
    // anew (the same container, its logs unchanged) left the item as it was.
    const TTaskBase* task = SelectedTask();
    piReorderLogs->setEnabled(task != nullptr && Right(*task, trIM));
    if (o.piReloadTaskLog) {
        o.piReloadTaskLog->setEnabled(s.ReloadPreview);
    }
}

bool TTaskLogProcess::CaptureLogOp(TTaskBase* task) {
    if (task == nullptr) {
        return false;
    }
    *opRequest_ = TLogOpRequest {};
    opRequest_->PrjNo = task->GetPrjNo();
    opRequest_->MainPrjNo = task->GetMainPrjNo();
    opRequest_->TaskNo = task->No;
    return true;
}

uint8_t TTaskLogProcess::RunLogOperation(
    TfrmProgress* progress, const char* caption, void (TTaskLogProcess::*work)(TSockThread*)) {
    TSvrInfo server;
    if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
        ctrl->GetPrjSvrInfo(server);
    }
    TStreamData input;
    if (work == &TTaskLogProcess::RequestPriority) {
        input.WriteWordByName(opRequest_->Value, "PRIORITY");
    } else if (work == &TTaskLogProcess::RequestReorder) {
        input.WriteWordByName(opRequest_->Value, "ORDTYPE");
    }
    return RunTransferOnServer(
        progress, server, caption, [this, work](TSockThread* thread) { (this->*work)(thread); },
        [this](TSockThread*) { window_.DisablePanels(); }, [this](TSockThread*) { window_.EnablePanels(); },
        input.Size() > 0 ? &input : nullptr);
}

// ---- rename ----

void TTaskLogProcess::BeginRename() {
    TTaskLogHead* head = SelectedHead();
    if (head == nullptr) {
        ErrorBox(SelectLogs);
        return;
    }
    if (EditedTask("Modify Task Log : Broken Relationship between two windows") == nullptr) {
        return;
    }
    if (!btnModifyLog->isEnabled()) {
        ErrorBox(NoPermission);
        return;
    }
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < lvLogs->topLevelItemCount() && item == nullptr; ++i) {
        if (HeadOf(lvLogs->topLevelItem(i)) == head) {
            item = lvLogs->topLevelItem(i);
        }
    }
    const QRect row = lvLogs->visualItemRect(item);
    const TRenameBoxPlace place = RenameBoxPlace(row.left(), lvLogs->columnWidth(0), lvLogs->columnWidth(1),
        lvLogs->columnWidth(2), kBoardImageWidth, head->ReplyLevel());
    const QPoint topLeft = lvLogs->viewport()->mapTo(lvLogs, QPoint(place.Left, row.top()));
    QLineEdit* box = ops_->edtTaskLogRename;
    box->setGeometry(topLeft.x(), topLeft.y(), std::max(place.Width, 20), row.height());
    box->setText(plat::AnsiCodec::ToUnicode(head->Title));
    box->show();
    box->raise();
    box->setFocus();
    box->selectAll();
}

void TTaskLogProcess::CancelRename() {
    ops_->edtTaskLogRename->hide();
}

void TTaskLogProcess::CommitRename() {
    QLineEdit* box = ops_->edtTaskLogRename;
    const std::optional<std::string> typed = plat::AnsiCodec::FromUnicode(box->text());
    if (!typed) {
        ShowMessageBox(QStringLiteral("The title holds characters the server's code page cannot hold"),
            QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    const std::string title = RenameTitle(*typed);
    box->setText(plat::AnsiCodec::ToUnicode(title));
    TTaskLogHead* head = SelectedHead();
    if (title.empty() || head == nullptr || !CaptureLogOp(SelectedTask())) {
        return;
    }
    opRequest_->Logs = { *head };
    opRequest_->Title = title;
    RunLogOperation(nullptr, "Rename Container Logs...", &TTaskLogProcess::RequestRename);
    CancelRename();
    ReloadPage(nullptr);
}

void TTaskLogProcess::RequestRename(TSockThread* thread) {
    const TLogOpRequest r = *opRequest_;
    const int32_t logNo = r.Logs.front().LogNo;
    TStreamData params;
    WriteRenameLogParams(params, r.PrjNo, r.TaskNo, logNo, r.Title);
    const std::string numbers = Numbers("Prj:%d, Task:%d, Log:%d", r.PrjNo, r.TaskNo, logNo);
    ExchangeLogRequest(thread, SubPrjRenameLog, params,
        { "SUB_PRJ_RENAME_LOG", " - " + numbers, "Rename log " + numbers, "Sorry, Cannot change name" });
}

// ---- delete ----

void TTaskLogProcess::DeleteLogs() {
    TTaskBase* task = SelectedTask();
    if (task == nullptr) {
        return;
    }
    const bool mc = Right(*task, trMC);
    const bool id = Right(*task, trID);
    const bool im = Right(*task, trIM);
    const int32_t userNo = MainConnection() ? MainConnection()->UserNo : 0;
    {
        // Only what may go stays selected, so the number asked about is the number sent.
        const QSignalBlocker block(lvLogs);
        for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = lvLogs->topLevelItem(i);
            if (item->isSelected() && !MayDeleteLog(*HeadOf(item), mc, id, im, userNo)) {
                item->setSelected(false);
            }
        }
    }
    SelectionChanged();
    const std::vector<TTaskLogHead*> selected = SelectedLogs();
    if (selected.empty()) {
        ErrorBox(SelectLogs);
        return;
    }
    if (!AskYesNo(QStringLiteral("Would you like to delete %1 Logs").arg(selected.size()), QStringLiteral("Delete"))) {
        return;
    }
    CaptureLogOp(task);
    for (const TTaskLogHead* head : selected) {
        opRequest_->Logs.push_back(*head);
        if (ClientConfig) {
            opRequest_->Folders.push_back(ClientConfig->GetCacheFolder(
                opRequest_->PrjNo, opRequest_->MainPrjNo, 'L', head->LogNo, opRequest_->TaskNo));
        }
    }
    auto progress = std::make_unique<TfrmProgress>();
    const uint8_t result = RunLogOperation(progress.get(), "Delete Container Logs...", &TTaskLogProcess::RequestDelete);
    if (result != TTransThread::resCancelled) {
        ReloadPage(progress.get());
    }
}

void TTaskLogProcess::RequestDelete(TSockThread* thread) {
    const TLogOpRequest r = *opRequest_;
    std::vector<int32_t> logNos;
    for (const TTaskLogHead& h : r.Logs) {
        logNos.push_back(h.LogNo);
    }
    TStreamData params;
    WriteDeleteLogParams(params, r.PrjNo, r.MainPrjNo, r.TaskNo, logNos);
    const std::string numbers = std::to_string(r.PrjNo) + ",#" + std::to_string(r.TaskNo);
    if (ExchangeLogRequest(thread, SubPrjDelLog, params,
            { "SUB_PRJ_DEL_LOG", " #" + numbers, "Delete Task Log #" + numbers, "Fail \"Delete Container Log\"" })) {
        for (const std::string& folder : r.Folders) {
            thread->GetSockClient()->DeleteDirTree(folder);
        }
    }
}

// ---- priority ----

void TTaskLogProcess::ChangePriority() {
    TTaskLogHead* head = SelectedHead();
    if (head == nullptr || head->ReplyLevel() != 0) {
        ErrorBox(SelectLogs);
        return;
    }
    auto dialog = std::make_unique<TfrmChangeTaskIcon>(dynamic_cast<TMyModalParentForm*>(window_.Window()));
    dialog->setWindowTitle(QStringLiteral("Log Priority"));
    dialog->ApplyOnOk = false;
    dialog->lblType->setEnabled(false);
    dialog->cbTaskClass->setEnabled(false);
    dialog->chkVirtual->setEnabled(false);
    dialog->frIconsTask->SetStatusIcon(head->LogIcon());
    if (dialog->ShowPseudoModal() != mrOk || !CaptureLogOp(SelectedTask())) {
        return;
    }
    opRequest_->Value = static_cast<uint16_t>(dialog->frIconsTask->GetStatusIcon());
    dialog.reset();
    for (const TTaskLogHead* h : SelectedHeads()) {
        opRequest_->Logs.push_back(*h);
    }
    RunLogOperation(nullptr, "Log Priority", &TTaskLogProcess::RequestPriority);
    ReloadPage(nullptr);
}

void TTaskLogProcess::RequestPriority(TSockThread* thread) {
    const TLogOpRequest r = *opRequest_;
    TStreamData* input = TTransThread::GetInputData(thread);
    const auto priority = static_cast<uint8_t>(input ? input->ReadWordByName("PRIORITY") : r.Value);
    const std::vector<const TTaskLogHead*> logs = PriorityTargets(Pointers(r.Logs), priority);
    if (logs.empty()) {
        TTransThread::SetResult(thread, TTransThread::resDone);
        return;
    }
    TStreamData params;
    WritePriorityParams(params, r.PrjNo, r.TaskNo, priority, logs);
    const std::string numbers = std::to_string(r.PrjNo) + ",#" + std::to_string(r.TaskNo);
    ExchangeLogRequest(thread, SubPrjChangeLogPriority, params,
        { "SUB_PRJ_CHANGE_LOG_PRIORITY", " #" + numbers, "Change Log Priority #" + numbers,
            "Fail \"Change Priority\"" });
}

// ---- read marks ----

void TTaskLogProcess::SetLogsRead() {
    const std::vector<TTaskLogHead*> selected = SelectedLogs();
    if (selected.empty()) {
        ErrorBox(SelectLogs);
        return;
    }
    if (!CaptureLogOp(SelectedTask())) {
        return;
    }
    for (const TTaskLogHead* h : selected) {
        opRequest_->Logs.push_back(*h);
    }
    if (RunLogOperation(nullptr, "Mark as Read", &TTaskLogProcess::RequestSetRead) == TTransThread::resDone) {
        // The worker only asked; the rows change here, on the GUI thread.
        const std::vector<const TTaskLogHead*> marked = UnreadLogs(Pointers(opRequest_->Logs));
        for (TTaskLogHead* row : Rows()) {
            for (const TTaskLogHead* m : marked) {
                row->Read = row->Read || row->LogNo == m->LogNo;
            }
        }
    }
    SaveListCache();
    lvLogs->viewport()->update();
}

void TTaskLogProcess::RequestSetRead(TSockThread* thread) {
    const TLogOpRequest r = *opRequest_;
    const std::vector<const TTaskLogHead*> logs = UnreadLogs(Pointers(r.Logs));
    if (logs.empty()) {
        TTransThread::SetResult(thread, TTransThread::resDone);
        return;
    }
    TStreamData params;
    WriteMarkReadParams(params, r.PrjNo, r.TaskNo, logs);
    const std::string numbers = Numbers("#%d, #%d", r.PrjNo, r.TaskNo);
    ExchangeLogRequest(thread, SubPrjMarkLogAsRead, params,
        { "SUB_PRJ_MARK_LOG_AS_READ", " " + numbers, "Mark Log As Read " + numbers, "Fail \"Mark as Read\"" });
}

// ---- reorder ----

void TTaskLogProcess::ReorderLogs(uint16_t orderType) {
    TTaskBase* task = SelectedTask();
    if (task == nullptr || !Right(*task, trIM)) {
        return;
    }
    if (!AskYesNo(QStringLiteral("Would you like to reorder all interaction logs?"), QStringLiteral("Reorder"))) {
        return;
    }
    CaptureLogOp(task);
    opRequest_->Value = orderType;
    auto progress = std::make_unique<TfrmProgress>();
    if (RunLogOperation(progress.get(), "Reorder", &TTaskLogProcess::RequestReorder) != TTransThread::resCancelled) {
        ReloadPage(progress.get());
    }
}

void TTaskLogProcess::RequestReorder(TSockThread* thread) {
    const TLogOpRequest r = *opRequest_;
    TStreamData* input = TTransThread::GetInputData(thread);
    TStreamData params;
    WriteReorderParams(params, r.PrjNo, r.TaskNo, input ? input->ReadWordByName("ORDTYPE") : r.Value);
    const std::string numbers = std::to_string(r.PrjNo) + ",#" + std::to_string(r.TaskNo);
    ExchangeLogRequest(thread, SubPrjReorderLogsByDate, params,
        { "SUB_PRJ_REORDER_LOGS_BY_DATE", " #" + numbers, "SUB_PRJ_REORDER_LOGS_BY_DATE #" + numbers, "Fail Re-order" });
}

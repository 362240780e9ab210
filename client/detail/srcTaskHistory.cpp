/*
 * Loads the selected container's history log from its project's server, shows it as a table with
 * check boxes, searches it and deletes ticked entries. The GUI thread stores a request's target
 * and deletion in members, and the worker copies them. A load comes back through SyncMethod into
 * table_, entries_ and count_, and LoadHistory then moves the table into the view. The check-box
 * captions carry the entry numbers, so a delete is worked out from the view and is followed by a
 * full reload.
 */
#include "client/detail/srcTaskHistory.h"

#include "client/detail/srcDetailTabHelpers.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/FindOptions.h"
#include "platform/ui/RichTextStyles.h"
#include "platform/ui/RichViewCheckBox.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/WindowFront.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr uint16_t SubPrjLoadTaskHistory = 53;
constexpr uint16_t SubPrjDelTaskHistory = 54;
// Red F8, green 7E, blue 36.
constexpr int32_t kHeaderColor = 0x367EF8;
constexpr int32_t kWhite = 0xFFFFFF;

std::string PrjTaskNumbers(int32_t prjNo, int32_t taskNo) {
    return "Prj #" + std::to_string(prjNo) + ", Task #" + std::to_string(taskNo);
}

// Replaces the cell's items instead of adding to them. styleNo counts the text styles in the order
// SetUpHistoryStyles adds them: 0 is normal text, 1 the heading.
void SetCellText(TRVTableCellData& cell, const std::string& text, int32_t styleNo) {
    cell.Items.clear();
    cell.addText(text, styleNo, 0, false, false);
}

} // namespace

// The order of the calls fixes the style numbers: after Clear the first style added is 0 and the
// second 1. Swapping them would print the entries white on white cells.
void SetUpHistoryStyles(TRVStyle& style) {
    style.TextStyles.Clear();
    style.ParaStyles.Clear();
    plat::AddTahomaStyle(style, "Normal text", 9);
    TFontInfo& heading = plat::AddTahomaStyle(style, "Heading", 9);
    heading.Style = SetOf({ fsBold });
    heading.Color = kWhite;
    style.ParaStyles.Add();
}

// The cells only keep the style pointer, so the sheet must outlive the table. Entry i stands in
// row i + 1, and no entries give a table with the header alone.
std::unique_ptr<TRVTableItemInfo> BuildHistoryTable(
    const std::vector<TTaskHistoryLog>& entries, TRVStyle* style) {
    auto table = std::make_unique<TRVTableItemInfo>();
    table->SetSize(static_cast<int>(entries.size()) + 1, 4);
    table->BorderStyle = rvtbColor;
    table->CellBorderStyle = rvtbColor;
    table->BorderColor = table->BorderLightColor = kWhite;
    table->CellBorderColor = table->CellBorderLightColor = kWhite;
    table->BorderWidth = 0;
    table->CellBorderWidth = 0;
    table->SetCellPadding(2);
    table->CellVSpacing = 1;
    table->CellHSpacing = 0;
    table->BorderVSpacing = 0;
    table->BorderHSpacing = 0;
    // A negative best width is a percentage in TRichView, so the table takes the full width of the
    // view.
    table->BestWidth = -100;
    const int32_t widths[] = { 20, 130, 100, 0 };
    const char* captions[] = { "", "Date", "User", "Description" };
    for (int c = 0; c < 4; ++c) {
        TRVTableCellData& cell = *table->Cell(0, c);
        cell.Style = style;
        cell.Color = kHeaderColor;
        cell.BestWidth = widths[c];
        SetCellText(cell, captions[c], 1);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const TTaskHistoryLog& e = entries[i];
        for (int c = 0; c < 4; ++c) {
            TRVTableCellData& cell = *table->Cell(row, c);
            cell.Style = style;
            cell.Color = kWhite;
            cell.VAlign = rvcMiddle;
        }
        TRVTableCellData& check = *table->Cell(row, 0);
        check.Items.clear();
        // The caption is more than a label: HistoryDeletion turns it back into the entry number,
        // so RowNo 12 is shown as "12" and deleted as 12. Other text in it could change or lose
        // the number.
        auto box = std::make_unique<TRVCheckBoxControl>();
        box->Caption = std::to_string(e.RowNo);
        auto control = std::make_unique<TRVControlItemInfo>();
        control->Control = std::move(box);
        check.Items.push_back(std::move(control));
        SetCellText(*table->Cell(row, 1), DetailDateText(e.DateTime), 0);
        SetCellText(*table->Cell(row, 2), e.UserID, 0);
        // Each line of the description is a paragraph of its own.
        SetCellText(*table->Cell(row, 3), e.Description, 0);
    }
    return table;
}

// With count 3 and the boxes "4" and "7" ticked, Numbers becomes 4, 7; with all three ticked, All
// is set and Numbers is emptied. count has to be the number of entries listed, since it tells a
// full selection from a partial one.
THistoryDeletion HistoryDeletion(const std::vector<std::pair<std::string, bool>>& boxes, int count) {
    THistoryDeletion d;
    for (const auto& [caption, checked] : boxes) {
        if (checked) {
            try {
                d.Numbers.push_back(std::stoi(caption));
            } catch (const std::exception&) {
                // a caption that is no number names no entry
            }
        }
    }
    // Without the test for an empty list a count of 0 would match 0 numbers and ask for the whole
    // history to be deleted.
    if (!d.Numbers.empty() && static_cast<int>(d.Numbers.size()) == count) {
        d.All = true;
        d.Numbers.clear();
    }
    return d;
}

TTaskHistoryProcess::TTaskHistoryProcess(
    TDetailWindowRoles& detail, QWidget* toolPage, QWidget* bodyPage)
    : detail_(detail) {
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(2, 2, 2, 2);
    TabPageLayout(toolPage)->addLayout(tools);
    const auto button = [toolPage, tools](const char* text, const char* hint) {
        auto* b = new QToolButton(toolPage);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    btnReloadTaskHistory = button("Refresh", "Refresh history log");
    btnTaskLogCheckBox = button("Toggle", "Toggle check box selection");
    btnDelTaskHistory = button("Delete", "Delete Container History Log");
    btnFindTaskHistory = button("Find", "Find");
    tools->addStretch(1);
    lblHistoryCount = new QLabel(toolPage);
    lblHistoryCount->setTextFormat(Qt::PlainText);
    tools->addWidget(lblHistoryCount);

    QBoxLayout* body = TabPageLayout(bodyPage);
    rvTaskHistory = new TRichView(bodyPage);
    rvTaskHistory->setObjectName(QStringLiteral("rvTaskHistory"));
    SetUpHistoryStyles(rvTaskHistory->Style());
    body->addWidget(rvTaskHistory);
    fdTaskHistory = new TFindDialog(bodyPage);

    QObject::connect(btnReloadTaskHistory, &QToolButton::clicked, rvTaskHistory,
        [this] { btnReloadTaskHistoryClick(); });
    QObject::connect(btnTaskLogCheckBox, &QToolButton::clicked, rvTaskHistory,
        [this] { btnTaskLogCheckBoxClick(); });
    QObject::connect(btnDelTaskHistory, &QToolButton::clicked, rvTaskHistory,
        [this] { btnDelTaskHistoryClick(); });
    QObject::connect(btnFindTaskHistory, &QToolButton::clicked, rvTaskHistory,
        [this] { btnFindTaskHistoryClick(); });
    QObject::connect(fdTaskHistory, &TFindDialog::Find, rvTaskHistory, [this] { fdTaskHistoryFind(); });
    // Nothing is loaded yet, so this shows Total:0 and leaves only Refresh and no other button
    // enabled.
    ShowCount();
}

TTaskHistoryProcess::~TTaskHistoryProcess() {
    rvTaskHistory->Clear();
}

// Without a selected task target stays untouched, but a missing server address is noticed only
// after the fields are written. Use target only when the result is true.
bool TTaskHistoryProcess::SelectedTarget(Target& target) const {
    TfrmCtrl* ctrl = detail_.GetCtrlForm();
    TTaskBase* task = ctrl ? ctrl->GetSelectedTask() : nullptr;
    if (task == nullptr) {
        return false;
    }
    target.PrjNo = task->GetPrjNo();
    target.TaskNo = task->No;
    ctrl->GetPrjSvrInfo(target.Server);
    // A project whose service server is not known yet has nothing to ask.
    return !target.Server.Host.empty() && target.Server.Port > 0;
}

void TTaskHistoryProcess::ShowCount() {
    // Until a configuration exists nobody counts as administrator. Refresh is not switched here,
    // so an empty list can still be loaded again.
    const bool admin = ClientConfig && ClientConfig->IsAdmin;
    lblHistoryCount->setText(QStringLiteral("Total:%1").arg(count_));
    btnDelTaskHistory->setEnabled(admin && count_ > 0);
    btnTaskLogCheckBox->setEnabled(count_ > 0);
    btnFindTaskHistory->setEnabled(count_ > 0);
}

// Empties everything first, so that a missing target or a failed run leaves an empty view rather
// than the previous container's entries. Without a target no request runs and lastRun_ keeps its
// earlier value.
void TTaskHistoryProcess::LoadHistory() {
    table_.reset();
    entries_.clear();
    count_ = 0;
    ShowCount();
    rvTaskHistory->Clear();
    // Must be this view's own sheet and must be set before the run: the worker hands it to the
    // cells, and their style numbers refer to it.
    style_ = &rvTaskHistory->Style();
    if (SelectedTarget(target_)) {
        lastRun_ = RunTransferOnServer(
            nullptr, target_.Server, "Loading History...",
            [this](TSockThread* thread) { LoadWorker(thread); },
            [this](TSockThread*) { detail_.DisablePanels(); },
            [this](TSockThread*) { detail_.EnablePanels(); }, nullptr);
    }
    // table_ is set only when the worker got a reply; the move gives the table to the view and
    // leaves table_ empty.
    if (table_) {
        rvTaskHistory->Model().RVData.Items.push_back(std::move(table_));
    }
    rvTaskHistory->Format();
    ShowCount();
}

void TTaskHistoryProcess::LoadWorker(TSockThread* thread) {
    // Failure is the starting value, so an early return or a failed exchange reports it without
    // further code.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    const Target target = target_;
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjLoadTaskHistory);
    request.GetParams().WriteIntegerByName(target.PrjNo, "PRJNO");
    request.GetParams().WriteIntegerByName(target.TaskNo, "TASKNO");
    if (WorkerExchange(thread,
            { .Command = "SUB_PRJ_LOAD_TASK_HISTORY",
                .Operation
                = "Get Task History Log List " + PrjTaskNumbers(target.PrjNo, target.TaskNo),
                .FailText = "Loading Fail" })) {
        TStreamData& params = thread->GetReplyPacket()->GetParams();
        // A reply without CNT reads as 0 entries and still counts as a successful, empty load. The
        // total shown is the number of entries read, not CNT.
        const int32_t cnt = params.ReadIntegerByName("CNT", 0);
        std::vector<TTaskHistoryLog> entries;
        ReadCountedEntries<TTaskHistoryLog>(params, cnt,
            [&entries](std::unique_ptr<TTaskHistoryLog> e) { entries.push_back(std::move(*e)); });
        // Plain data only: the GUI thread puts it into the view after the run.
        auto table = BuildHistoryTable(entries, style_);
        const int count = static_cast<int>(entries.size());
        // The lambda holds table and entries by reference, so it has to finish before this block
        // is left.
        thread->SyncMethod([this, &table, &entries, count] {
            table_ = std::move(table);
            entries_ = std::move(entries);
            count_ = count;
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TTaskHistoryProcess::ToggleChecks() {
    rvTaskHistory->ToggleAllCheckBoxes();
}

void TTaskHistoryProcess::FindText(const std::string& text, int options) {
    const QString shown = plat::AnsiCodec::ToUnicode(text);
    if (!rvTaskHistory->SearchText(shown, FindOptionsToSearchOptions(static_cast<unsigned>(options)))) {
        ShowMessageBox(QStringLiteral("Cannot Find!"), QStringLiteral("Find"), MB_ICONWARNING);
        return;
    }
    fdTaskHistory->KeepClearOf(*rvTaskHistory);
}

// Checks the administrator right itself, as it can be called without the button that ShowCount
// disables. Ticks and target are taken before the question is asked, and any answer but Yes leaves
// target_ and deletion_ as they were.
void TTaskHistoryProcess::DeleteChecked() {
    if (!(ClientConfig && ClientConfig->IsAdmin)) {
        return;
    }
    std::vector<std::pair<std::string, bool>> boxes;
    for (const TRichView::CheckBoxState& box : rvTaskHistory->CheckBoxes()) {
        boxes.emplace_back(box.Caption.toStdString(), box.Checked);
    }
    const THistoryDeletion deletion = HistoryDeletion(boxes, count_);
    Target target;
    if (deletion.Empty() || !SelectedTarget(target)) {
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    target_ = target;
    deletion_ = deletion;
    lastRun_ = RunTransferOnServer(
        nullptr, target_.Server, "Delete", [this](TSockThread* thread) { DeleteWorker(thread); },
        [this](TSockThread*) { detail_.DisablePanels(); },
        [this](TSockThread*) { detail_.EnablePanels(); }, nullptr);
    // Runs whatever the delete's result was, so the list is rebuilt from the server. When a
    // request is made, its result replaces the delete's in lastRun_.
    LoadHistory();
}

void TTaskHistoryProcess::DeleteWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // Read on the GUI thread before the run, while the panels were disabled.
    const Target target = target_;
    const THistoryDeletion deletion = deletion_;
    if (deletion.Empty() || !ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdProject, SubPrjDelTaskHistory);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(target.PrjNo, "PRJNO");
    params.WriteIntegerByName(target.TaskNo, "TASKNO");
    // With ALL true nothing follows. Otherwise CNT says how many unnamed integers come next: ticks
    // on 4 and 7 send ALL false, CNT 2, then 4 and 7. Having no names, they must stay right behind
    // CNT and match it in number.
    params.WriteBoolByName(deletion.All, "ALL");
    if (!deletion.All) {
        params.WriteIntegerByName(static_cast<int32_t>(deletion.Numbers.size()), "CNT");
        for (int32_t no : deletion.Numbers) {
            params.WriteInteger(no);
        }
    }
    if (WorkerExchange(thread,
            { .Command = "SUB_PRJ_DEL_TASK_HISTORY",
                .Operation
                = "Delete Task History Log " + PrjTaskNumbers(target.PrjNo, target.TaskNo),
                .FailText = "Cannot delete" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    // Reached after a failed exchange as well; only the early return above skips it.
    thread->Disconnect();
}

void TTaskHistoryProcess::btnFindTaskHistoryClick() {
    fdTaskHistory->show();
    plat::RaiseAndActivate(*fdTaskHistory);
}

void TTaskHistoryProcess::fdTaskHistoryFind() {
    // FindText takes ANSI text. Input that cannot be converted gives no value and is reported as
    // not found without a search.
    const std::optional<std::string> text = plat::AnsiCodec::FromUnicode(fdTaskHistory->FindText());
    if (text) {
        FindText(*text, static_cast<int>(fdTaskHistory->Options()));
    } else {
        ShowMessageBox(QStringLiteral("Cannot Find!"), QStringLiteral("Find"), MB_ICONWARNING);
    }
}

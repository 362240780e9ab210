/*
 * Runs the log tab of a container's detail window: a paged or searched list of log headers above,
 * a preview of the selected log below. Rows come from the server through a worker thread or,
 * unfiltered, from a cache file in the container's folder. Every row carries an index into heads_,
 * which owns the headers, so rows and heads_ are emptied together. Selecting a row leads through
 * SelectionChanged to ShowPreview, which asks the server again when the log is unread or its
 * stored body is out of date. id_ and cachedLogDate_ tie the list to its container and must be set
 * before folders and cache keys are worked out.
 */
#include "client/detail/srcPrjTaskLog.h"

#include "client/detail/srcBoardImages.h"
#include "client/detail/srcDetailTabHelpers.h"
#include "client/detail/srcLogAttachRules.h"
#include "client/detail/srcLogAttachments.h"
#include "client/detail/srcLogBody.h"
#include "client/detail/srcLogBodyLoader.h"
#include "client/detail/srcLogOperations.h"
#include "client/detail/srcLogRowDraw.h"
#include "client/session/srcAlert.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSessionExchange.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcPageComboSink.h"
#include "document/RichView.h"
#include "foundation/AppAddress.h"
#include "foundation/CmdPacket.h"
#include "foundation/MessengerTree.h"
#include "foundation/Packet.h"
#include "foundation/StateFile.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/FindDialog.h"
#include "platform/ui/FindOptions.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/RichTextStyles.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr uint16_t SubPrjGetLogList = 6;
constexpr uint16_t SubPrjGetLogContent = 7;
constexpr uint16_t SubPrjTaskLogPage = 49;
// Data slot of column 0 that holds a row's position in heads_. An index is stored, not a pointer,
// so every reader of it depends on heads_ growing at the end and being emptied together with the
// rows.
constexpr int kHeadRole = Qt::UserRole + 1;
const char* const NotEnabled = "The Project is not enabled\nPlease contact the system administrator";
const char* const ListFailed = "Get Project Lists Fail";
const char* const ContentFailed = "Fail loading Container logs";
const char* const LoadingText = "Loading Contents. Please wait...";
const char* const ListCacheName = "task_logs.lst";
const char* const LogStateName = "task_logs.dat";
bool Right(const TTaskBase& task, int right) {
    return HasRight(task.GetRights(), right);
}

// Falls back to 0 without a session, so callers can compare author numbers without testing the
// connection first.
int32_t LoginUserNo() {
    return MainConnection() ? MainConnection()->UserNo : 0;
}

std::string LoginUserID() {
    return MainConnection() ? MainConnection()->UserID : std::string();
}

// A cache entry that is there but cannot be read as a file is a miss, and the log says why.
bool BodyCacheReadable(const std::string& path) {
    // The error_code overload reports a missing path through the status instead of throwing, so an
    // absent entry is a silent miss, while a folder, a special file or an unreadable file is also
    // written to the log.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        LogUnusableStateFile(path, std::strerror(EISDIR));
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        LogUnusableStateFile(path, "not a file");
        return false;
    }
    // The file type alone does not tell whether this process may open the file. errno is read
    // straight after the failed call, before another call can change it.
    if (::access(path.c_str(), R_OK) != 0) {
        LogUnusableStateFile(path, std::strerror(errno));
        return false;
    }
    return true;
}

// Folder operations go through the session's connection, which serialises them.
void MakeCacheFolder(const std::string& folder) {
    // Without a session the folder is made directly; a failure is swallowed here and shows up when
    // the caller tries to write into the folder.
    if (TSockClient* main = MainConnection()) {
        main->ForceDirs(folder);
    } else {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
}

} // namespace

// Builds both pages, then connects the signals, then sets the starting state. The order matters:
// initial values are set before their signals are connected, and ClearLogs comes last because it
// touches the list, the preview, the buttons and loader_, all of which must exist by then.
TTaskLogProcess::TTaskLogProcess(TDetailWindowRoles& window, QWidget* toolPage, QWidget* bodyPage)
    : window_(window)
    , search_(LoginUserID())
    , pages_(ClientConfig ? ClientConfig->PrjRow : 20, ClientConfig ? ClientConfig->PrjPage : 20) {
    // The tool row goes on in a second row in a narrow window; the preview's head gives way.
    auto* toolRow = new QWidget(toolPage);
    TabPageLayout(toolPage)->addWidget(toolRow);
    auto* tools = new plat::FlowLayout(toolRow);
    tools->setContentsMargins(2, 2, 2, 2);
    const auto button = [toolRow, tools](const char* text, const char* hint) {
        auto* b = new QToolButton(toolRow);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        tools->addWidget(b);
        return b;
    };
    btnNewLog = button("New", "New Log");
    btnReplyLog = button("Reply", "Reply Log");
    btnModifyLog = button("Modify", "Modify Log");
    btnDeleteLog = button("Delete", "Delete Log");
    btnRefreshLog = button("Refresh", "Refresh container log");
    cmbLogSearchKeyType = new QComboBox(toolRow);
    cmbLogSearchKeyType->addItems({ QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("Title+Body") });
    // Set before currentIndexChanged is connected below, so choosing the starting scope does not
    // run a search.
    cmbLogSearchKeyType->setCurrentIndex(lksTitleBody);
    tools->addWidget(cmbLogSearchKeyType);
    edtLogSearchKey = new QLineEdit(toolRow);
    edtLogSearchKey->setObjectName(QStringLiteral("edtLogSearchKey"));
    tools->addWidget(edtLogSearchKey);
    btnSearchLog = button("Search", "Advanced Search Option");
    btnSearchLog->setCheckable(true);
    btnClearLogSearch = button("Clear", "Cancel a Searching");
    lblLogCnt = new QLabel(toolRow);
    lblLogCnt->setTextFormat(Qt::PlainText);
    tools->addWidget(lblLogCnt);
    btnPrevLog2 = button("-5", "");
    btnPrevLog = button("-1", "");
    cbLogPages = new QComboBox(toolRow);
    cbLogPages->setMinimumContentsLength(8);
    tools->addWidget(cbLogPages);
    btnNextLog = button("+1", "");
    btnNextLog2 = button("+5", "");
    seLogRows = new QSpinBox(toolRow);
    seLogRows->setRange(kMinLogRows, kMaxLogRows);
    seLogRows->setSingleStep(5);
    tools->addWidget(seLogRows);

    QBoxLayout* body = TabPageLayout(bodyPage);
    splitList = new QSplitter(Qt::Vertical, bodyPage);
    body->addWidget(splitList);
    lvLogs = new QTreeWidget(splitList);
    lvLogs->setObjectName(QStringLiteral("lvLogs"));
    lvLogs->setRootIsDecorated(false);
    lvLogs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvLogs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLogs->setUniformRowHeights(true);
    lvLogs->setHeaderLabels({ QString(), QStringLiteral("No"), QStringLiteral("Title"),
        QStringLiteral("Date"), QStringLiteral("View"), QStringLiteral("Size"), QStringLiteral("Author") });
    auto* rowDelegate = new TLogRowDelegate(
        [this](const QModelIndex& index) -> const TTaskLogHead* {
            // A row without a slot is mapped to heads_.size(), which the bounds test on the next
            // line turns into null. A negative slot fails the same test, since the cast makes it a
            // huge number. The delegate can therefore paint at a moment when a row has no header
            // behind it.
            const QVariant slot = index.siblingAtColumn(0).data(kHeadRole);
            const auto at = slot.isValid() ? static_cast<size_t>(slot.toInt()) : heads_.size();
            return at < heads_.size() ? heads_[at].get() : nullptr;
        },
        lvLogs);
    lvLogs->setItemDelegate(rowDelegate);
    lvLogs->headerItem()->setIcon(0, rowDelegate->BoardImages().Icon(kBoardAttachment));
    // Wide enough for a full date and a title; the cells clip what does not fit.
    const int widths[] = { 24, 48, 320, 130, 48, 72, 90 };
    // The count of seven has to match the header labels above and the loops in LoadGeometry and
    // SaveGeometry.
    for (int c = 0; c < 7; ++c) {
        lvLogs->setColumnWidth(c, widths[c]);
    }
    piReorderLogs = new QAction(QStringLiteral("Reorder Interaction Logs"), lvLogs);

    auto* preview = new QWidget(splitList);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* headRow = new QWidget(preview);
    headRow->setMinimumWidth(1);
    previewLayout->addWidget(headRow);
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 0, 0, 0);
    imgTaskLogUser = new QLabel(headRow);
    imgTaskLogUser->setFixedSize(16, 16);
    head->addWidget(imgTaskLogUser);
    lblTaskLogAuthor = new QLabel(headRow);
    head->addWidget(lblTaskLogAuthor);
    lblCreator = new QLabel(headRow);
    lblCreator->setTextFormat(Qt::PlainText);
    head->addWidget(lblCreator);
    lblLogDate = new QLabel(headRow);
    lblLogDate->setTextFormat(Qt::PlainText);
    head->addWidget(lblLogDate, 1);
    btnTaskLogReload = new QToolButton(headRow);
    btnTaskLogReload->setText(QStringLiteral("Reload Preview"));
    btnTaskLogReload->setAutoRaise(true);
    head->addWidget(btnTaskLogReload);
    btnFindTaskLogText = new QToolButton(headRow);
    btnFindTaskLogText->setText(QStringLiteral("Find"));
    btnFindTaskLogText->setAutoRaise(true);
    head->addWidget(btnFindTaskLogText);
    etTaskLogTitle = new QLineEdit(preview);
    etTaskLogTitle->setReadOnly(true);
    QFont bold = etTaskLogTitle->font();
    bold.setBold(true);
    etTaskLogTitle->setFont(bold);
    previewLayout->addWidget(etTaskLogTitle);
    splitPreview = new QSplitter(Qt::Horizontal, preview);
    previewLayout->addWidget(splitPreview, 1);
    rvTaskLog = new TRichView(splitPreview);
    rvTaskLog->setObjectName(QStringLiteral("rvTaskLog"));
    rvTaskLog->setContextMenuPolicy(Qt::CustomContextMenu);
    // This style set is kept as a member because ClearPreviewView puts it back into the view
    // before each new body.
    plat::SetUpLogTextStyles(previewStyle_);
    rvTaskLog->Model().Style = previewStyle_;
    lvAttachFiles = new QTreeWidget(splitPreview);
    lvAttachFiles->setHeaderLabels({ QStringLiteral("File"), QStringLiteral("Size") });
    lvAttachFiles->setRootIsDecorated(false);
    splitPreview->setStretchFactor(0, 1);
    popTaskLogPreview = new QMenu(rvTaskLog);
    QAction* piCopy = popTaskLogPreview->addAction(QStringLiteral("Copy"));
    QAction* piSelectAll = popTaskLogPreview->addAction(QStringLiteral("Select All"));
    QAction* piReload = popTaskLogPreview->addAction(QStringLiteral("Reload"));
    fdTaskLogPreview = new TFindDialog(bodyPage);
    // Needs rvTaskLog, which it fills. ClearPreview calls it without a null test, so it must be
    // made before the ClearLogs at the end of the constructor.
    loader_ = std::make_unique<TLogBodyLoader>(rvTaskLog);

    connect(btnPrevLog2, &QToolButton::clicked, this, [this] { btnPrevLog2Click(); });
    connect(btnPrevLog, &QToolButton::clicked, this, [this] { btnPrevLogClick(); });
    connect(btnNextLog, &QToolButton::clicked, this, [this] { btnNextLogClick(); });
    connect(btnNextLog2, &QToolButton::clicked, this, [this] { btnNextLog2Click(); });
    // The activated signal is sent for a choice by the user, not for changes made by code, so
    // UpdateLogCount can refill the box without starting another load.
    connect(cbLogPages, &QComboBox::activated, this, [this] { cbLogPagesChange(); });
    connect(btnRefreshLog, &QToolButton::clicked, this, [this] { btnRefreshLogClick(); });
    // editingFinished comes on Enter and also when the box loses focus. By the time focus is lost
    // hasFocus is false, so leaving the box does not reload the list; pressing Enter does.
    connect(seLogRows, &QSpinBox::editingFinished, this, [this] {
        if (seLogRows->hasFocus()) {
            ReloadPage(nullptr);
        }
    });
    connect(edtLogSearchKey, &QLineEdit::returnPressed, this, [this] { QuickSearch(); });
    connect(cmbLogSearchKeyType, &QComboBox::currentIndexChanged, this, [this] { QuickSearch(); });
    connect(btnSearchLog, &QToolButton::clicked, this, [this] { ShowAdvancedSearch(); });
    connect(btnClearLogSearch, &QToolButton::clicked, this, [this] { ClearSearch(); });
    connect(lvLogs, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(btnTaskLogReload, &QToolButton::clicked, this, [this] { ReloadPreview(); });
    connect(piReload, &QAction::triggered, this, [this] { ReloadPreview(); });
    connect(piCopy, &QAction::triggered, this, [this] { piCopyLogPreviewClick(); });
    connect(piSelectAll, &QAction::triggered, this, [this] { piSelectAllLogPreviewClick(); });
    connect(rvTaskLog, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { popTaskLogPreview->popup(rvTaskLog->viewport()->mapToGlobal(pos)); });
    connect(rvTaskLog, &TRichView::Jump, this, [this](const QString& target) { rvTaskLogJump(target); });
    connect(rvTaskLog, &TRichView::LinkHover, this, [this](const QString& target) { rvTaskLogRVMouseMove(target); });
    connect(btnFindTaskLogText, &QToolButton::clicked, this, [this] { btnFindTaskLogTextClick(); });
    connect(btnNewLog, &QToolButton::clicked, this, [this] { NewLog(false); });
    connect(btnReplyLog, &QToolButton::clicked, this, [this] { NewLog(true); });
    connect(btnModifyLog, &QToolButton::clicked, this, [this] { ModifyLog(); });
    // A double click follows the state of the Modify button, so the rights worked out in
    // SetLogButtons hold for both ways in.
    connect(lvLogs, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btnModifyLog->isEnabled()) {
            ModifyLog();
        }
    });
    connect(fdTaskLogPreview, &TFindDialog::Find, this, [this] {
        // Text that cannot be converted to the ANSI code page becomes an empty search text rather
        // than an error.
        const std::optional<std::string> text = plat::AnsiCodec::FromUnicode(fdTaskLogPreview->FindText());
        FindInPreview(text.value_or(std::string()), static_cast<int>(fdTaskLogPreview->Options()));
    });

    // These two come before ClearLogs, whose ClearPreview also resets the attachment part when
    // attach_ is set. The row count is put into the spin box by code, which does not send
    // editingFinished and so loads nothing.
    BuildLogOperations();
    BuildAttachments();
    seLogRows->setValue(pages_.RowsPerPage);
    ClearLogs();
}

// Takes the tab down without asking the window for its container. The body loader is stopped
// first, because it writes into the preview, and desktop alerts are detached so that none refers
// to this object afterwards.
TTaskLogProcess::~TTaskLogProcess() {
    // The window is going: its containers may be gone already, so only the rows are let go.
    loader_->Abandon();
    if (TCtrlMainServices* services = CtrlMainServices(); services && services->DesktopAlerts()) {
        services->DesktopAlerts()->DetachOwner(this);
    }
    // Clearing selected rows would send itemSelectionChanged and run SelectionChanged, which asks
    // window_ for a container that may no longer exist.
    const QSignalBlocker block(lvLogs);
    lvLogs->clear();
    heads_.clear();
}

// Gives null for a null item, a row without a slot or an index beyond heads_. The pointer belongs
// to heads_ and is good until the next ClearLogs.
TTaskLogHead* TTaskLogProcess::HeadOf(const QTreeWidgetItem* item) const {
    const QVariant slot = item ? item->data(0, kHeadRole) : QVariant();
    const auto at = slot.isValid() ? static_cast<size_t>(slot.toInt()) : heads_.size();
    return at < heads_.size() ? heads_[at].get() : nullptr;
}

TTaskBase* TTaskLogProcess::SelectedTask() const {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    return ctrl ? ctrl->GetSelectedTask() : nullptr;
}

// An empty result means there is no configuration and hence no cache. Callers test for it before
// adding a file name, since the bare name would otherwise point into the current directory.
std::string TTaskLogProcess::CacheFolder(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo) const {
    return ClientConfig ? ClientConfig->GetCacheFolder(prjNo, mainPrjNo, 'T', -1, taskNo) : std::string();
}

// Unlike CacheFolder this takes the container from id_, so it gives the right folder only for logs
// of the list now shown.
std::string TTaskLogProcess::LogFolder(int32_t logNo) const {
    return ClientConfig ? ClientConfig->GetCacheFolder(id_.PrjNo, id_.MainPrjNo, 'L', logNo, id_.TaskNo)
                        : std::string();
}

// The key binds a stored list to the user, four of the user's rights, the container and its last
// log date; LoadListCache takes a stored list only when its key equals this one. Container and
// date come from id_ and cachedLogDate_, not from the task, so both must be set before the call.
TLogListKey TTaskLogProcess::KeyOf(const TTaskBase& task) const {
    TLogListKey key;
    key.MR = Right(task, trMR);
    key.MC = Right(task, trMC);
    key.IR = Right(task, trIR);
    key.IA = Right(task, trIA);
    key.UserID = LoginUserID();
    key.MainPrjNo = id_.MainPrjNo;
    key.TaskNo = id_.TaskNo;
    key.LogDate = cachedLogDate_;
    return key;
}

bool TTaskLogProcess::UserMayRead(const TTaskLogHead& head, const TTaskBase& task) const {
    // Authorship is judged by user number. Without a session LoginUserNo gives 0, so a log counts
    // as one's own then only if its author number is 0.
    return CanReadLog(head.Manifest, Right(task, trMR), Right(task, trIR), head.AuthorNo == LoginUserNo());
}

// ---- list and paging ----

void TTaskLogProcess::ClearLogs() {
    // The remembered row and header are dropped before the rows and heads_ that they point into
    // are destroyed. The page numbers and the search stay as they are, so LoadPage can call this
    // and still use them.
    lastItem_ = nullptr;
    currentLog_ = nullptr;
    id_ = Identity {};
    cachedLogDate_ = 0;
    ClearPreview();
    {
        // Keeps clear() from sending a selection change while the tab is half reset: the rows
        // would be going while heads_ still stands.
        const QSignalBlocker block(lvLogs);
        lvLogs->clear();
    }
    heads_.clear();
    UpdateLogCount(0, 0);
    // With all four rights passed as false the list, the search controls and the preview are
    // disabled; LoadPage and LoadListCache switch them on again from the task's rights.
    SetListButtons(false, false, false, false);
}

// Brings the tab in line with the selected container by the cheapest way that is enough: nothing
// if the same list is already shown, then the cache file, then page 1 from the server. Without a
// selected container the tab is emptied.
void TTaskLogProcess::ActivateLogsTab(TfrmProgress* progress) {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    if (ctrl == nullptr) {
        return;
    }
    TTaskBase* task = ctrl->GetSelectedTask();
    if (task == nullptr) {
        ClearLogs();
        return;
    }
    // All three numbers and the last log date must match. A log added elsewhere changes the task's
    // LastLogDate, which makes the shown list stale even though the container is the same.
    if (task->Read && task->GetMainPrjNo() == id_.MainPrjNo && task->GetPrjNo() == id_.PrjNo
        && task->No == id_.TaskNo && task->LastLogDate == cachedLogDate_) {
        return;
    }
    // An option applied in the container tree replaces the tab's own search, including one the
    // user typed here.
    if (const TSearchLogOption* applied = ctrl->AppliedLogOption()) {
        search_.Assign(*applied);
    }
    btnSearchLog->setChecked(search_.Enabled);
    // The cache file holds the unfiltered list, so a search goes past it to the server.
    // LoadListCache also returns true when the user has no right to read, and then nothing is
    // requested either.
    if (search_.Enabled || !LoadListCache(task)) {
        LoadPage(task, 1, progress);
    }
}

// Empties the tab, then fetches one page and fills the list from it. The result is 0 for a
// finished run but also when the method stops early for want of a container, a right or a server,
// so 0 alone does not mean that rows arrived.
uint8_t TTaskLogProcess::LoadPage(TTaskBase* task, int32_t page, TfrmProgress* progress) {
    ClearLogs();
    if (task == nullptr || task->GetMainPrjNo() < 0) {
        return 0;
    }
    // Set after ClearLogs, which resets both, and before anything that derives a folder or a
    // request from them.
    id_ = { task->GetMainPrjNo(), task->GetPrjNo(), task->No };
    cachedLogDate_ = task->LastLogDate;
    pages_.RequestedPage = page;
    const bool mr = Right(*task, trMR);
    const bool ir = Right(*task, trIR);
    // Without a right to read, the list stays empty and no request is sent, but the New button has
    // already been set from the trMC and trIA rights.
    if (!SetListButtons(mr, Right(*task, trMC), Right(*task, trIA), ir)) {
        return 0;
    }
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    TSvrInfo server;
    if (ctrl) {
        ctrl->GetPrjSvrInfo(server);
    }
    if (server.Host.empty()) {
        ShowMessageBox(QString::fromLatin1(NotEnabled), QStringLiteral("Error"), MB_ICONSTOP | MB_TASKMODAL);
        return 0;
    }
    // The request is gathered here on the GUI thread and the worker takes copies, so that it need
    // not read widgets or the task's rights itself.
    listRequest_ = TLogListRequest {};
    listRequest_.PrjNo = id_.PrjNo;
    listRequest_.MainPrjNo = id_.MainPrjNo;
    listRequest_.TaskNo = id_.TaskNo;
    listRequest_.MR = mr;
    listRequest_.IR = ir;
    listRequest_.Page = page;
    listRequest_.Rows = pages_.RowsPerPage;
    listRequest_.Searching = search_.Enabled;
    // The date stored from an earlier reply goes back to the server with the next unfiltered
    // request. A search sends 0, and ReceiveLogList does not store a date from a search either.
    listRequest_.DeletedDate = search_.Enabled ? 0 : ReadLogState(id_.PrjNo, id_.MainPrjNo, id_.TaskNo).DeletedDate;
    listParams_.Clear();
    WriteLogListRequest(listParams_, listRequest_, search_);
    listFolder_ = CacheFolder(id_.PrjNo, id_.MainPrjNo, id_.TaskNo);
    // Set just for the length of the run: the worker refuses to start without it, and
    // ReceiveLogList updates this task's counters through it.
    listTask_ = task;
    // The panels are disabled during the transfer and enabled after it. ReceiveLogList has filled
    // the list by the time a successful run returns.
    lastRun_ = RunTransferOnServer(
        progress, server, "Loading Project List...", [this](TSockThread* thread) { RequestLogList(thread); },
        [this](TSockThread*) { window_.DisablePanels(); }, [this](TSockThread*) { window_.EnablePanels(); },
        nullptr);
    listTask_ = nullptr;
    // The row count is remembered for the next session whether or not the run succeeded.
    if (ClientConfig) {
        ClientConfig->PrjRow = pages_.RowsPerPage;
        ClientConfig->Save();
    }
    // Example: page 7 is requested, but the reply's totals leave 4 pages; 7 > 4, so page 4 is
    // loaded instead. The second call stops there because 4 is not greater than 4. With no pages
    // at all, page 0 is requested and the page > 1 test ends the recursion.
    if (lastRun_ == 0 && page > 1 && page > pages_.PageCount) {
        // The page is gone, its logs moved or deleted since: the last page there is.
        return LoadPage(task, pages_.PageCount, progress);
    }
    if (lastRun_ == 0) {
        // Saved before a log is selected, and not for a search, since the file must hold the
        // unfiltered list that LoadListCache expects.
        if (!search_.Enabled) {
            SaveListCache();
        }
        AutoSelectLog();
    }
    return lastRun_;
}

// The list's arrival, handed to the GUI thread.
class TTaskLogRecvSync : public TSyncProc {
public:
    // Points to the reply on the worker's stack. It is good only while RequestLogList waits in
    // RunSyncProc, so nothing may keep it beyond the event.
    TLogListReply* Reply = nullptr;
    bool HasIR = false;
};

// Worker thread side of LoadPage: sends the prepared parameters, reads the reply and hands the
// list to ReceiveLogList on the GUI thread. The result starts as failed, so every early return
// counts as a failure without further code.
void TTaskLogProcess::RequestLogList(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    // Captured on the GUI thread before the run.
    const TLogListRequest request = listRequest_;
    const std::string folder = listFolder_;
    if (listTask_ == nullptr || !ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, SubPrjGetLogList);
    packet.GetParams().Assign(&listParams_);
    const std::string pageText = std::to_string(request.Page);
    TCmdPacket& reply = *thread->GetReplyPacket();
    if (WorkerExchange(
            thread, { "SUB_PRJ_GET_LOG_LIST", {}, "Get Task Log Lists #" + pageText, ListFailed })
        && !thread->Terminated()) {
        TLogListReply list = ReadLogListReply(reply.GetParams(), request.Searching);
        if (!request.Searching && !folder.empty()) {
            // Logs the server reports as deleted lose their cache folders. With the container
            // folder in front, log 123 becomes the subfolder "123/". A search reply is left out of
            // this.
            for (int32_t logNo : list.Deleted) {
                client.DeleteDirTree(folder + std::to_string(logNo) + "/");
            }
        }
        TTaskLogRecvSync sync;
        sync.Thread = thread;
        sync.Reply = &list;
        sync.HasIR = request.IR;
        sync.Event = [this](TSyncProc* proc) {
            auto* s = static_cast<TTaskLogRecvSync*>(proc);
            ReceiveLogList(*s->Reply, s->HasIR);
        };
        // Waits for the GUI thread to take the list, so sync and list may live on this stack, and
        // the total computed below still reads an intact reply.
        RunSyncProc(thread, sync);
        // A search that found nothing says nothing about what is cached.
        if (!request.Searching && !folder.empty()
            && ShownLogTotal(list.ListTotal, list.ManifestCount(), request.IR) == 0) {
            client.DeleteSubDirs(folder);
        }
        // Set only after the list has reached the GUI thread; LoadPage takes a result of 0 as
        // leave to save and select from the rows.
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// Fills the emptied list from a reply, on the GUI thread. It relies on LoadPage having cleared the
// rows, since AddRow only appends.
void TTaskLogProcess::ReceiveLogList(TLogListReply& reply, bool hasIR) {
    if (!listRequest_.Searching && reply.HasDeleted) {
        SetDeletedDate(id_.PrjNo, id_.MainPrjNo, id_.TaskNo, reply.DeletedDate);
    }
    // Painting is held back while the rows go in, so a full page is drawn once and not once per
    // row.
    lvLogs->setUpdatesEnabled(false);
    for (const TTaskLogHead& head : reply.Heads) {
        AddRow(head);
    }
    lvLogs->setUpdatesEnabled(true);
    const int32_t manifest = reply.ManifestCount();
    pages_.RequestedPage = listRequest_.Page;
    // The total counts what this user may see, and the manifest logs are passed separately because
    // paging in UpdateLogCount depends on the difference between the two.
    UpdateLogCount(ShownLogTotal(reply.ListTotal, manifest, hasIR), manifest);
    if (TTaskBase* task = listTask_) {
        task->LogCount = reply.LogTotal;
        task->LastLogDate = reply.LogDate;
        task->Read = true;
    }
    // Now equal to the task's LastLogDate set above. That makes the next ActivateLogsTab return
    // early, and it gives SaveListCache the date under which the list can be found again.
    cachedLogDate_ = reply.LogDate;
    if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
        ctrl->update();
    }
    // Moved only when a page has really arrived. The step buttons count from CurrentPage, so after
    // a failed load they still start from the last page received.
    pages_.CurrentPage = listRequest_.Page;
    if (TCtrlMainServices* services = CtrlMainServices()) {
        services->MarkContainerChangesRead(id_.PrjNo, id_.TaskNo);
    }
}

// Copies the header into heads_ and ties the row to it. The index is taken before push_back: with
// two headers present the new row gets 2, which is where its header lands. Each header has its own
// allocation, so pointers handed out earlier survive growth of the vector.
void TTaskLogProcess::AddRow(const TTaskLogHead& head) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kHeadRole, static_cast<int>(heads_.size()));
    heads_.push_back(std::make_unique<TTaskLogHead>(head));
    StyleRow(item, head);
    const QSignalBlocker block(lvLogs);
    lvLogs->addTopLevelItem(item);
}

void TTaskLogProcess::StyleRow(QTreeWidgetItem* item, const TTaskLogHead& head) const {
    // The cells' words; the row delegate draws marks, fonts and colours from the header.
    item->setText(1, QString::number(head.LogNo));
    item->setText(2, plat::FromAnsi(head.Title));
    item->setText(3, QString::fromStdString(DetailDateText(head.Created)));
    item->setText(4, QString::number(head.ViewCount));
    item->setText(5, QString::fromStdString(FormatByteSize(head.TotalSize)));
    item->setText(6, plat::FromAnsi(head.AuthorID));
    // The delegate draws from the header, not from the cell texts, so a change such as unread to
    // read may alter no cell; the repaint is asked for explicitly.
    lvLogs->viewport()->update();
}

// The headers in the order the rows are shown, which lets AutoSelectLog use a position in this
// list as a row number. The pointers are borrowed from heads_ and end with the next ClearLogs.
std::vector<TTaskLogHead*> TTaskLogProcess::Rows() const {
    std::vector<TTaskLogHead*> rows;
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        rows.push_back(heads_[static_cast<size_t>(lvLogs->topLevelItem(i)->data(0, kHeadRole).toInt())].get());
    }
    return rows;
}

std::vector<TTaskLogHead*> TTaskLogProcess::SelectedLogs() const {
    std::vector<TTaskLogHead*> selected;
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvLogs->topLevelItem(i);
        if (item->isSelected()) {
            selected.push_back(heads_[static_cast<size_t>(item->data(0, kHeadRole).toInt())].get());
        }
    }
    return selected;
}

TShownLog TTaskLogProcess::ShownLog() const {
    // The log number is -1 when no log is previewed, so clearing the preview also counts as a
    // change of address in SelectionChanged.
    return { currentLogNo_, id_.MainPrjNo, id_.PrjNo, id_.TaskNo };
}

QWidget* TTaskLogProcess::LogList() const {
    return lvLogs;
}

void TTaskLogProcess::UpdateLogCount(int32_t total, int32_t manifest) {
    if (search_.Enabled) {
        lblLogCnt->setText(QStringLiteral("Search : %1").arg(total));
        lblLogCnt->setStyleSheet(QStringLiteral("color: red"));
    } else {
        lblLogCnt->setText(QStringLiteral("Total : %1").arg(total));
        lblLogCnt->setStyleSheet(QString());
    }
    TComboSink sink(*cbLogPages);
    // Filling the box goes through pages_, so PageCount must be brought up to date here before the
    // Next buttons below compare against it.
    pages_.FillPageCombo(total, manifest, sink, pages_.RequestedPage);
    // Manifest logs do not count towards paging. With a total of 45 and 3 manifest logs, 42 remain
    // and Next depends on the page; with 3 and 3 nothing remains and Next stays disabled.
    const bool paged = total - manifest > 0;
    btnPrevLog->setEnabled(pages_.RequestedPage > 1);
    btnPrevLog2->setEnabled(pages_.RequestedPage > 1);
    btnNextLog->setEnabled(paged && pages_.RequestedPage < pages_.PageCount);
    btnNextLog2->setEnabled(paged && pages_.RequestedPage < pages_.PageCount);
}

void TTaskLogProcess::btnPrevLog2Click() {
    // Clamped at the first page: from page 3, five back would be -2, so page 1 is loaded.
    LoadPage(SelectedTask(), std::max(1, pages_.CurrentPage - 5), nullptr);
}

void TTaskLogProcess::btnPrevLogClick() {
    LoadPage(SelectedTask(), std::max(1, pages_.CurrentPage - 1), nullptr);
}

void TTaskLogProcess::btnNextLogClick() {
    // There is no upper limit here: a page beyond the end is caught in LoadPage, which falls back
    // to the last page.
    LoadPage(SelectedTask(), pages_.CurrentPage + 1, nullptr);
}

void TTaskLogProcess::btnNextLog2Click() {
    // Clamped at the last page: from page 8 of 10 the target would be 13, so page 10 is loaded.
    LoadPage(SelectedTask(), std::min(pages_.PageCount, pages_.CurrentPage + 5), nullptr);
}

void TTaskLogProcess::cbLogPagesChange() {
    // Entries that stand for no page give 0 or less and are ignored.
    const int32_t page = pages_.PageOfComboIndex(cbLogPages->currentIndex());
    if (page > 0) {
        LoadPage(SelectedTask(), page, nullptr);
    }
}

// Takes the row count from the box as text, corrects it through ValidLogRows and writes the
// corrected number back, so box and request agree. Another row count shifts which logs are on
// which page, and SetRowsPerPage therefore says which page to load.
uint8_t TTaskLogProcess::ReloadPage(TfrmProgress* progress) {
    const int rows = ValidLogRows(seLogRows->text().toStdString());
    seLogRows->setValue(rows);
    const int32_t page = pages_.SetRowsPerPage(static_cast<uint16_t>(rows));
    return LoadPage(SelectedTask(), page, progress);
}

// Searches for the text in the box within the chosen scope. An empty text changes nothing, so
// switching the scope with an empty box neither starts nor ends a search.
void TTaskLogProcess::QuickSearch() {
    const std::string keyword
        = UnescapePercent(plat::AnsiCodec::FromUnicode(edtLogSearchKey->text().trimmed()).value_or(std::string()));
    if (keyword.empty()) {
        return;
    }
    // Criteria left from the advanced dialog are dropped; the quick search consists of the one
    // keyword and its scope.
    search_.Reset();
    // currentIndex is -1 when nothing is chosen, and the cast to uint8_t would make 255 of it; the
    // limit turns that into 0.
    search_.KeyScope = static_cast<uint8_t>(std::max(0, cmbLogSearchKeyType->currentIndex()));
    search_.Keywords.push_back(keyword);
    ApplySearch(true);
}

void TTaskLogProcess::ShowAdvancedSearch() {
    const std::unique_ptr<TfrmAdvSearch> dialog
        = TfrmAdvSearch::CreateForLog(dynamic_cast<TMyModalParentForm*>(window_.Window()), search_);
    if (dialog->ShowPseudoModal() == mrOk) {
        dialog->ReadLogOption(search_);
        // Confirming the dialog with no criteria switches the search off and loads the plain list.
        ApplySearch(search_.HasCriteria());
        return;
    }
    // The button is checkable, so the click that opened the dialog has already toggled it. After a
    // cancel it is set back to whether a search is in force.
    btnSearchLog->setChecked(search_.Enabled);
}

void TTaskLogProcess::ClearSearch() {
    if (search_.Enabled) {
        search_.Reset();
        ApplySearch(false);
    }
}

// Switches the search on or off and loads page 1, because a page number of the former list means
// nothing in the new one. Criteria must already be in search_.
void TTaskLogProcess::ApplySearch(bool enabled) {
    TTaskBase* task = SelectedTask();
    if (task == nullptr) {
        return;
    }
    search_.Enabled = enabled;
    btnSearchLog->setChecked(enabled);
    LoadPage(task, 1, nullptr);
}

// Sets the controls that depend on the container alone and returns whether the user may read here.
// The right to add interaction logs (trIA) is enough for that, even without trMR or trIR. Reply,
// Modify and Delete start disabled until SetLogButtons knows the selected log.
bool TTaskLogProcess::SetListButtons(bool mr, bool mc, bool ia, bool ir) {
    const bool read = mr || ir || ia;
    btnNewLog->setEnabled(mc || ia);
    btnReplyLog->setEnabled(false);
    btnModifyLog->setEnabled(false);
    btnDeleteLog->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*> { btnRefreshLog, cmbLogSearchKeyType, edtLogSearchKey,
             btnSearchLog, btnClearLogSearch, lvLogs, rvTaskLog }) {
        w->setEnabled(read);
    }
    return read;
}

void TTaskLogProcess::SetLogButtons(int selected, const TTaskLogHead* head) {
    TTaskBase* task = SelectedTask();
    const auto has = [task](int right) { return task && Right(*task, right); };
    bool modify = false;
    bool reply = false;
    bool remove = false;
    // Several rows offer Delete but neither Modify nor Reply, which work on one log.
    if (selected > 1) {
        remove = true;
    } else if (selected == 1 && head) {
        // A manifest log is changed and deleted with trMC and has no replies. For other logs trIM
        // is enough for both; without it the author needs trIA to modify and trID to delete.
        // Example: an author with trIA alone can modify and reply but not delete.
        if (head->Manifest) {
            modify = remove = has(trMC);
        } else {
            const bool own = head->AuthorNo == LoginUserNo();
            modify = has(trIM) || (own && has(trIA));
            reply = has(trIA);
            remove = has(trIM) || (own && has(trID));
        }
    }
    btnModifyLog->setEnabled(modify);
    btnReplyLog->setEnabled(reply);
    btnDeleteLog->setEnabled(remove);
    // Depends on the container's right alone, not on which or how many rows are selected.
    piReorderLogs->setEnabled(has(trIM));
}

void TTaskLogProcess::SelectionChanged() {
    // The address is compared before and after, so a selection event that leads to the same log
    // does not call OnShownLogChanged.
    const TShownLog before = ShownLog();
    showSelectedLog();
    // Copied or gone back to, the address reaches the log the person reads.
    if (OnShownLogChanged && !(ShownLog() == before)) {
        OnShownLogChanged();
    }
}

void TTaskLogProcess::showSelectedLog() {
    if (window_.GetCtrlForm() == nullptr) {
        return;
    }
    TTaskBase* task = SelectedTask();
    if (task == nullptr) {
        ClearPreview();
        return;
    }
    const QList<QTreeWidgetItem*> selected = lvLogs->selectedItems();
    if (selected.size() == 1) {
        QTreeWidgetItem* item = selected.front();
        // The same row again, as after a repeated selection event, does not rebuild the preview.
        // Code that wants it rebuilt must reset lastItem_ first, as GotoLog does.
        if (item == lastItem_) {
            return;
        }
        lastItem_ = item;
        currentLog_ = heads_[static_cast<size_t>(item->data(0, kHeadRole).toInt())].get();
        // A log the user may not read can still be listed and selected; its preview then stays
        // empty and its buttons are off.
        if (UserMayRead(*currentLog_, *task)) {
            SetLogButtons(1, currentLog_);
            ShowPreview(task, currentLog_);
            QWidget* window = window_.Window();
            // The list takes the keyboard focus only when the logs are really on screen and
            // usable; a selection made in the background leaves the focus where it is.
            if (window && window->isVisible() && window->isEnabled() && lvLogs->isVisible()
                && lvLogs->isEnabled() && window_.LogsShown()) {
                lvLogs->setFocus();
            }
        } else {
            ClearPreview();
        }
        return;
    }
    lastItem_ = nullptr;
    // With none or several rows selected no log counts as being read. The call returns a
    // reference, so this writes into the task itself.
    task->ActiveReadingLog() = -1;
    ClearPreview();
    // Must follow ClearPreview, which ends by setting the buttons for zero rows; the other way
    // round Delete would be off for a multiple selection.
    SetLogButtons(static_cast<int>(selected.size()), nullptr);
}

// ---- log state and list cache ----

TLogState TTaskLogProcess::ReadLogState(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo) const {
    const std::string folder = CacheFolder(prjNo, mainPrjNo, taskNo);
    return folder.empty() ? TLogState {} : ReadLogStateFile(folder + LogStateName);
}

// Creates the container's folder first, as a container not visited before has none. False means
// there is no cache folder or the file could not be written.
bool TTaskLogProcess::WriteLogState(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, const TLogState& state) const {
    const std::string folder = CacheFolder(prjNo, mainPrjNo, taskNo);
    if (folder.empty()) {
        return false;
    }
    MakeCacheFolder(folder);
    return WriteLogStateFile(folder + LogStateName, state);
}

// Reads the whole state and writes it back with one field changed, because the deleted date and
// the last read log share one file and a fresh state would wipe the other value.
void TTaskLogProcess::SetDeletedDate(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, TDateTime date) const {
    TLogState state = ReadLogState(prjNo, mainPrjNo, taskNo);
    state.DeletedDate = date;
    WriteLogState(prjNo, mainPrjNo, taskNo, state);
}

void TTaskLogProcess::SetReadLogNo(int32_t prjNo, int32_t mainPrjNo, int32_t taskNo, int32_t logNo) const {
    TLogState state = ReadLogState(prjNo, mainPrjNo, taskNo);
    state.ReadNo = logNo;
    WriteLogState(prjNo, mainPrjNo, taskNo, state);
}

// Tries to show the list from the cache file. True means that no request is needed: the rows are
// in place, or the user may not read here at all. False asks the caller to load from the server;
// the rows are then empty, though id_ is already set.
bool TTaskLogProcess::LoadListCache(TTaskBase* task) {
    ClearLogs();
    if (task == nullptr || task->GetMainPrjNo() < 0) {
        return false;
    }
    id_ = { task->GetMainPrjNo(), task->GetPrjNo(), task->No };
    cachedLogDate_ = task->LastLogDate;
    // ReceiveLogList sets Read when a list has come from the server. Until then the file is not
    // used, even if its key would match.
    if (!task->Read) {
        return false;
    }
    if (!SetListButtons(Right(*task, trMR), Right(*task, trMC), Right(*task, trIA), Right(*task, trIR))) {
        return true;
    }
    const std::string folder = CacheFolder(id_.PrjNo, id_.MainPrjNo, id_.TaskNo);
    const std::optional<TLogListCache> cache = folder.empty() ? std::nullopt : ReadLogListCache(folder + ListCacheName);
    // A missing file and a key that differs, say after a right was withdrawn or a log was added,
    // are treated alike and lead to a fresh load.
    if (!cache || !(cache->Key == KeyOf(*task))) {
        return false;
    }
    pages_.Total = cache->Pages.Total;
    pages_.Deleted = cache->Pages.Deleted;
    pages_.RowsPerPage = cache->Pages.RowsPerPage;
    pages_.CurrentPage = cache->Pages.CurrentPage;
    pages_.RequestedPage = cache->Pages.RequestedPage;
    // The file brings back the row count it was saved with, so the box has to follow, or the next
    // ReloadPage would start from another number.
    seLogRows->setValue(pages_.RowsPerPage);
    int32_t manifest = 0;
    lvLogs->setUpdatesEnabled(false);
    for (const TTaskLogHead& head : cache->Heads) {
        // The number of manifest logs is counted again from the headers, since UpdateLogCount
        // needs it beside the total to decide about paging.
        manifest += head.Manifest ? 1 : 0;
        AddRow(head);
    }
    lvLogs->setUpdatesEnabled(true);
    UpdateLogCount(cache->Pages.Total, manifest);
    AutoSelectLog();
    return true;
}

// Writes the rows now shown, with their page numbers and key. It does not look at the search
// itself, so callers must not call it while a search is enabled. id_ must still belong to the
// selected container.
void TTaskLogProcess::SaveListCache() {
    TTaskBase* task = SelectedTask();
    if (task == nullptr) {
        return;
    }
    const std::string folder = CacheFolder(id_.PrjNo, id_.MainPrjNo, id_.TaskNo);
    if (folder.empty()) {
        return;
    }
    TLogListCache cache;
    cache.Key = KeyOf(*task);
    cache.Pages = pages_;
    for (const TTaskLogHead* head : Rows()) {
        cache.Heads.push_back(*head);
    }
    MakeCacheFolder(folder);
    TStreamData record;
    WriteLogListCache(record, cache);
    SaveStateFile(record, folder + ListCacheName);
}

// Picks a log for the user after a list has been filled. It stays out of the way while
// LogTargetPending is set, and it does nothing for an empty list or without a container.
void TTaskLogProcess::AutoSelectLog() {
    TTaskBase* task = SelectedTask();
    if (LogTargetPending || heads_.empty() || task == nullptr) {
        return;
    }
    std::vector<TTaskLogHead*> rows = Rows();
    const std::vector<const TTaskLogHead*> view(rows.begin(), rows.end());
    TLogRuleContext context;
    context.ActiveReadingLog = task->ActiveReadingLog();
    context.ReadNo = ReadLogState(id_.PrjNo, id_.MainPrjNo, id_.TaskNo).ReadNo;
    context.UserNo = LoginUserNo();
    // Each character is one rule, and the rules are tried from left to right until one finds a
    // log. With "0123" rule 0 goes first and rule 3 is reached only when the others found nothing;
    // without a configuration '2' - '0' gives rule 2.
    const std::string rules = ClientConfig ? ClientConfig->LogRule : std::string("0123");
    int found = -1;
    for (int i = 0; i < static_cast<int>(rules.size()) && found < 0; ++i) {
        found = FindLogByRule(view, ClientConfig ? ClientConfig->GetLogRule(i) : rules[i] - '0', context);
    }
    if (found >= 0) {
        // The position found in the view is also the row number, because Rows keeps the order
        // shown.
        SelectRow(lvLogs->topLevelItem(found));
    }
}

// Clearing, selecting and making the row current could each send a selection change, the first of
// them with nothing selected. They are silenced, and SelectionChanged is called once by hand when
// the selection is complete.
void TTaskLogProcess::SelectRow(QTreeWidgetItem* item) {
    {
        const QSignalBlocker block(lvLogs);
        lvLogs->clearSelection();
        item->setSelected(true);
        lvLogs->setCurrentItem(item);
    }
    lvLogs->scrollToItem(item);
    SelectionChanged();
}

// Looks only among the rows of the page now loaded; GotoLog handles logs on other pages.
bool TTaskLogProcess::SelectLogNo(int32_t logNo) {
    if (window_.GetCtrlForm() == nullptr) {
        return false;
    }
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvLogs->topLevelItem(i);
        if (heads_[static_cast<size_t>(item->data(0, kHeadRole).toInt())]->LogNo == logNo) {
            SelectRow(item);
            return true;
        }
    }
    return false;
}

// Shows a log by number: first from the rows at hand, otherwise the server is asked for its page,
// that page is loaded and the search among the rows is repeated. False means that the log was not
// found on either try.
bool TTaskLogProcess::GotoLog(int32_t logNo) {
    {
        const QSignalBlocker block(lvLogs);
        lvLogs->clearSelection();
    }
    // Without this, a jump to the row already selected would end early in showSelectedLog and
    // leave the preview that is cleared next empty.
    lastItem_ = nullptr;
    ClearPreview();
    if (SelectLogNo(logNo)) {
        return true;
    }
    TTaskBase* task = SelectedTask();
    if (task == nullptr) {
        return false;
    }
    const int32_t page = TaskLogPage(task, logNo);
    if (page <= 0) {
        return false;
    }
    LoadPage(task, page, nullptr);
    {
        // LoadPage may have selected a log by the reading rules. That selection is undone, so that
        // it is not taken for the log that was asked for.
        const QSignalBlocker block(lvLogs);
        lvLogs->clearSelection();
    }
    lastItem_ = nullptr;
    ClearPreview();
    return SelectLogNo(logNo);
}

void TTaskLogProcess::SetPageLookupTimeouts(int connectMs, int readMs) {
    pageConnectMs_ = connectMs;
    pageReadMs_ = readMs;
}

// Asks the server on which page a log stands, given the current row count and the user's reading
// rights. It returns the page, or 0 or less when there is none to go to; GotoLog gives up on the
// latter.
int32_t TTaskLogProcess::TaskLogPage(TTaskBase* task, int32_t logNo) {
    // Events are processed while it waits: a second jump must not start inside the first.
    if (inPageLookup_ || task == nullptr) {
        return -1;
    }
    TSvrInfo server;
    if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
        ctrl->GetPrjSvrInfo(server);
    }
    if (server.Host.empty()) {
        ShowMessageBox(QString::fromLatin1(NotEnabled), QStringLiteral("Error"), MB_ICONSTOP);
        return -1;
    }
    TSockClient* session = MainConnection();
    if (session == nullptr) {
        return -1;
    }
    // Held just around the exchange. A new return between here and the reset below would leave it
    // set and block every later jump.
    inPageLookup_ = true;
    const int32_t prjNo = task->GetPrjNo();
    const std::string userId = session->UserID;
    auto packet = std::make_shared<TCmdPacket>(CmdProject, SubPrjTaskLogPage);
    TStreamData& params = packet->GetParams();
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(task->No, "TASKNO");
    params.WriteIntegerByName(logNo, "LOGNO");
    params.WriteIntegerByName(pages_.CurrentPage, "PAGENO");
    // The page depends on the rows per page and on which logs the user may see, so both go along;
    // with 20 rows a log may stand on page 3, with 60 on page 1.
    params.WriteWordByName(pages_.RowsPerPage, "ROWS");
    params.WriteBoolByName(Right(*task, trMR), "MR");
    params.WriteBoolByName(Right(*task, trIR), "IR");
    const TBoundedExchange exchange
        = BoundedExchange(*session, server.Host, server.Port, packet, pageConnectMs_, pageReadMs_);
    inPageLookup_ = false;
    if (!exchange.Connected) {
        char text[300];
        std::snprintf(text, sizeof text, "Can not connect Server (%s:%d)", server.Host.c_str(), server.Port);
        WriteLog(text, 3);
        ShowMessageBox(plat::FromAnsi(text), QStringLiteral("Connect Fail"), MB_ICONSTOP);
        return -1;
    }
    // The reply comes back in the same packet that carried the request, so its status and
    // parameters are those of the answer only if Received is set.
    if (exchange.Received && packet->Status == 1) {
        return packet->GetParams().ReadIntegerByName("PAGENO", 0);
    }
    // This status ends the lookup without a message; GotoLog just reports false.
    if (exchange.Received && packet->Status == -41) {
        return -1;
    }
    if (exchange.Received && packet->Status == -34) {
        WriteLog("Not Login Error : SUB_PRJ_TASK_LOG_PAGE (" + userId + ")", 3);
        ShowMessageBox(QStringLiteral("Login Error"), QStringLiteral("Error"), MB_ICONSTOP);
        return -1;
    }
    char text[160];
    std::snprintf(text, sizeof text, "Error : SUB_PRJ_TASK_LOG_PAGE (P:%d,T:%d,L:%d)", prjNo, task->No, logNo);
    WriteLog(text, 3);
    ShowMessageBox(QStringLiteral("Get Project Detail Fail"), QStringLiteral("Error"), MB_ICONSTOP);
    return -1;
}

// ---- preview ----

void TTaskLogProcess::ClearPreview() {
    // Reset first: a ShowPreview that is still waiting for its content compares this number when
    // it resumes and ends there, instead of filling the cleared preview.
    currentLogNo_ = -1;
    // Stops a body that is still loading before the view is emptied, so that no late slice lands
    // in it.
    loader_->Abandon();
    lblTaskLogAuthor->clear();
    etTaskLogTitle->clear();
    lblCreator->clear();
    lblLogDate->clear();
    imgTaskLogUser->clear();
    btnTaskLogReload->setEnabled(false);
    btnFindTaskLogText->setEnabled(false);
    ClearPreviewView();
    rvTaskLog->Format();
    if (attach_) {
        ShowAttachments({}, nullptr, false, false);
        attach_->btnOpenLogDir->setEnabled(false);
    }
    lvAttachFiles->setEnabled(false);
    // Every clearing of the preview also switches off Modify, Reply and Delete. Callers that want
    // other states must set them afterwards.
    SetLogButtons(0, nullptr);
}

// Shows the header at once with a loading text, fetches the content if needed, then lists the
// attachments and shows the body. Since the fetch lets events run, both pointers may be dead after
// it and are looked up again before further use.
void TTaskLogProcess::ShowPreview(TTaskBase* task, TTaskLogHead* head) {
    if (task == nullptr || head == nullptr) {
        return;
    }
    currentLogNo_ = head->LogNo;
    // The last read log is written to the state file when it changes, not on each rebuild of the
    // same preview. AutoSelectLog reads it back later.
    if (head->LogNo != task->ActiveReadingLog()) {
        task->ActiveReadingLog() = head->LogNo;
        SetReadLogNo(id_.PrjNo, id_.MainPrjNo, id_.TaskNo, head->LogNo);
    }
    lblTaskLogAuthor->setText(QStringLiteral("Author"));
    etTaskLogTitle->setText(plat::FromAnsi(head->Title));
    const TLogAuthor author = LogAuthor(*head, window_.UserTree());
    lblCreator->setText(plat::FromAnsi(author.Caption));
    imgTaskLogUser->setPixmap(userImages_.Pixmap(author.Image));
    lblLogDate->setText(QStringLiteral("Created on the %1 - Updated on the %2")
                            .arg(QString::fromStdString(DetailDateText(head->Created)),
                                QString::fromStdString(DetailDateText(head->Updated))));
    loader_->Abandon();
    ClearPreviewView();
    rvTaskLog->Model().RVData.addText(LoadingText, 0, 0, false, false);
    rvTaskLog->Format();
    const std::string folder = LogFolder(head->LogNo);
    const std::string path = folder.empty() ? std::string() : folder + LogBodyFileName;
    // The checks run from left to right: no folder, no readable file, then a file that does not
    // match the header's update date. Any one of them makes the body count as not cached.
    head->BodyCached
        = !path.empty() && BodyCacheReadable(path) && BodyFileCurrent(path, head->Updated);
    std::shared_ptr<const std::string> unsaved;
    // An unread log goes to the server even when its body is cached; only a fetch marks it as read
    // and raises its view count, in ApplyFetch.
    if (!head->Read || !head->BodyCached) {
        TSvrInfo server;
        if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
            ctrl->GetPrjSvrInfo(server);
        }
        fetch_ = ContentFetch {};
        fetch_.PrjNo = id_.PrjNo;
        fetch_.MainPrjNo = id_.MainPrjNo;
        fetch_.TaskNo = id_.TaskNo;
        fetch_.LogNo = head->LogNo;
        // A copy of the header, since the row it belongs to can vanish while the worker still
        // needs its values.
        fetch_.Head = *head;
        fetch_.Folder = folder;
        if (!folder.empty() && !server.Host.empty()) {
            const Identity shown = id_;
            const int32_t logNo = head->LogNo;
            RunTransferOnServer(
                nullptr, server, LoadingText, [this](TSockThread* thread) { RequestLogContent(thread); },
                [this](TSockThread*) { window_.DisablePanels(); },
                [this](TSockThread*) { window_.EnablePanels(); }, nullptr);
            // Events ran meanwhile: the container and the header may have gone, or another
            // preview taken over. Both are found again by number, or this one ends here.
            task = SelectedTask();
            const std::vector<TTaskLogHead*> rows = Rows();
            const auto found = std::find_if(rows.begin(), rows.end(),
                [logNo](const TTaskLogHead* row) { return row->LogNo == logNo; });
            head = found != rows.end() ? *found : nullptr;
            // The number alone is not enough, because another container could show a log with the
            // same one. If anything differs, a newer preview owns the widgets and nothing more may
            // be written to them.
            if (task == nullptr || head == nullptr || currentLogNo_ != logNo
                || id_.MainPrjNo != shown.MainPrjNo || id_.PrjNo != shown.PrjNo
                || id_.TaskNo != shown.TaskNo || task->No != shown.TaskNo) {
                return;
            }
        }
        // Done stays false after a failed transfer. The preview then goes on with whatever body
        // file is there, even an outdated one.
        if (fetch_.Done && currentLogNo_ == fetch_.LogNo) {
            ApplyFetch();
            unsaved = fetch_.Unsaved;
        }
    }
    ShowAttachments(folder, head, Right(*task, trAU), Right(*task, trAD));
    ShowLogBody(path, std::move(unsaved));
    btnTaskLogReload->setEnabled(true);
    btnFindTaskLogText->setEnabled(true);
}

void TTaskLogProcess::ClearPreviewView() {
    // A body read with its own styles leaves them in the view: the next one starts afresh.
    rvTaskLog->Clear();
    rvTaskLog->Model().Style = previewStyle_;
}

void TTaskLogProcess::ShowLogBody(
    const std::string& path, std::shared_ptr<const std::string> unsaved) {
    ClearPreviewView();
    // The bytes come before the file: they are passed when saving failed, and the file at this
    // path may then still be an older body.
    if (unsaved) {
        loader_->LoadBytes(std::move(unsaved));
        return;
    }
    if (!path.empty() && std::filesystem::is_regular_file(path)) {
        // Read beside the GUI thread; a large body comes in slices.
        loader_->Load(path);
        return;
    }
    rvTaskLog->Model().RVData.addText("Not found(" + path + ")", 0, 0, false, false);
    rvTaskLog->Format();
}

// Worker thread side of ShowPreview: tells the server what is already here, stores a newer body in
// the log's folder and reports back through fetch_. As in RequestLogList, the result counts as
// failed until the end is reached.
void TTaskLogProcess::RequestLogContent(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    const ContentFetch fetch = fetch_;
    TSockClient& client = *thread->GetSockClient();
    // Creating the "files/" subfolder also creates the log's folder above it, which must exist
    // before the body can be saved there.
    client.ForceDirs(fetch.Folder + "files/");
    if (!ConnectWorker(thread)) {
        return;
    }
    TCmdPacket& packet = *thread->GetRequestPacket();
    packet.Init(CmdProject, SubPrjGetLogContent);
    TStreamData& params = packet.GetParams();
    params.WriteIntegerByName(fetch.PrjNo, "PRJNO");
    params.WriteIntegerByName(fetch.MainPrjNo, "PARENT");
    params.WriteIntegerByName(fetch.TaskNo, "TASKNO");
    params.WriteIntegerByName(fetch.LogNo, "LOGNO");
    params.WriteBoolByName(fetch.Head.Read, "ISREAD");
    params.WriteBoolByName(fetch.Head.BodyCached, "ISDOWN");
    params.WriteDateTimeByName(fetch.Head.Updated, "DATE");
    TCmdPacket& reply = *thread->GetReplyPacket();
    const std::string numbers = std::to_string(fetch.PrjNo) + " " + std::to_string(fetch.LogNo) + " "
        + std::to_string(fetch.Head.LogNo);
    TRequestTexts texts { "SUB_PRJ_GET_LOG_CONTENT", {}, "Loading Task Log #" + numbers,
        ContentFailed };
    texts.StatusFailure = StatusFailures(
        { { -34, { "Login Error : Loading Task Log #" + numbers, "Login Error" } } });
    if (WorkerExchange(thread, texts) && !thread->Terminated()) {
        TStreamData& fields = reply.GetParams();
        const TDateTime lastUp = fields.ReadDateTimeByName("LASTUP");
        bool rewritten = false;
        std::shared_ptr<const std::string> unsaved;
        // The body is read when there is no current copy or when the server's date differs from
        // the header's, as after an edit since the list was loaded.
        if (!fetch.Head.BodyCached || lastUp != fetch.Head.Updated) {
            plat::MemoryStream body;
            const std::string path = fetch.Folder + LogBodyFileName;
            if (fields.ReadStreamByName(body, "BODY")) {
                if (SaveStateFile(path, body.Bytes())) {
                    // The file gets the server's date, and ApplyFetch puts the same date into the
                    // header. The next ShowPreview checks the file against that date; left with
                    // the time of writing, the file would not carry the date it is checked for.
                    SetFileDateTime(path, lastUp);
                    rewritten = true;
                } else {
                    // The server's body is shown all the same; the next showing asks again.
                    unsaved = std::make_shared<const std::string>(body.Bytes());
                }
            }
        }
        // fetch_ is changed on the GUI thread only, so the values travel there by copy.
        // ShowPreview finds them when the run returns.
        thread->SyncMethod([this, lastUp, rewritten, unsaved] {
            fetch_.Done = true;
            fetch_.LastUp = lastUp;
            fetch_.Rewritten = rewritten;
            fetch_.Unsaved = unsaved;
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

// Brings the fetched log's header and row up to date. The row is found by log number, not by
// selection, which may have moved during the transfer.
void TTaskLogProcess::ApplyFetch() {
    for (int i = 0; i < lvLogs->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvLogs->topLevelItem(i);
        TTaskLogHead& head = *heads_[static_cast<size_t>(item->data(0, kHeadRole).toInt())];
        if (head.LogNo != fetch_.LogNo) {
            continue;
        }
        if (fetch_.Rewritten) {
            head.BodyCached = true;
        }
        // The view count is raised here without reloading the list: an unread log at 12 views
        // shows 13 after its first fetch, and a second fetch leaves it at 13.
        const bool wasUnread = !head.Read;
        if (wasUnread) {
            head.ViewCount += 1;
            head.Read = true;
        }
        head.Updated = fetch_.LastUp;
        StyleRow(item, head);
        // The list file is rewritten so that the log is still marked as read when the list next
        // comes from the cache. During a search the rows are not the full list and must not
        // replace it.
        if (wasUnread && !search_.Enabled) {
            SaveListCache();
        }
        return;
    }
}

// Deletes the stored body, so that ShowPreview finds no cached copy and asks the server again. A
// file that is already missing is no error. With several rows selected the first one is used.
void TTaskLogProcess::ReloadPreview() {
    QList<QTreeWidgetItem*> selected = lvLogs->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    TTaskLogHead* head = heads_[static_cast<size_t>(selected.front()->data(0, kHeadRole).toInt())].get();
    const std::string folder = LogFolder(head->LogNo);
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::remove(folder + LogBodyFileName, error);
    }
    // Copies that differ from their attachments go to the trash as the preview lists them again.
    ShowPreview(SelectedTask(), head);
}

void TTaskLogProcess::rvTaskLogJump(const QString& target) {
    // Another user wrote the log: its links go through the same rule as the editor's.
    plat::FollowLink(
        target, window_.Window(),
        [](const QString& t) { return GetAddressKind(t.toStdString()) != 0; },
        [](const QString& t) {
            if (TCtrlMainServices* services = CtrlMainServices()) {
                services->GoToAddress(t.toStdString());
            }
        });
}

void TTaskLogProcess::rvTaskLogRVMouseMove(const QString& target) {
    QWidget* window = window_.Window();
    auto* bar = window ? window->findChild<QStatusBar*>() : nullptr;
    QLabel* panel = bar ? bar->findChild<QLabel*>() : nullptr;
    if (panel == nullptr) {
        return;
    }
    // An empty target means that the mouse has left a link; the status bar goes back to the
    // signed-in user's id and name.
    if (target.isEmpty()) {
        if (ClientConfig && ClientConfig->LoginUser) {
            panel->setText(plat::FromAnsi(
                ClientConfig->LoginUser->UserID + " (" + ClientConfig->LoginUser->Name + ")"));
        }
        return;
    }
    panel->setText(target);
}

void TTaskLogProcess::piCopyLogPreviewClick() {
    rvTaskLog->copy();
}

void TTaskLogProcess::piSelectAllLogPreviewClick() {
    rvTaskLog->selectAll();
    rvTaskLog->setFocus();
    rvTaskLog->viewport()->update();
}

void TTaskLogProcess::btnFindTaskLogTextClick() {
    fdTaskLogPreview->show();
    // The dialog stays open beside the preview. If it is already open behind another window, show
    // alone would not bring it forward.
    plat::RaiseAndActivate(*fdTaskLogPreview);
}

void TTaskLogProcess::FindInPreview(const std::string& text, int options) {
    // A message appears only when there is no match; a hit is left to the view to show.
    if (!rvTaskLog->SearchText(
            plat::FromAnsi(text), FindOptionsToSearchOptions(static_cast<unsigned>(options)))) {
        ShowMessageBox(QStringLiteral("Cannot Find!"), QStringLiteral("Find"), MB_ICONWARNING | MB_TASKMODAL);
    }
}

void TTaskLogProcess::LoadGeometry(const TLogsTabGeometry& geometry) {
    // Before its first layout the splitter may have no height. With a saved list height of 200 the
    // total is then 300, giving 200 for the list and 100 for the preview, so the preview does not
    // start at zero; the splitter scales the sizes to its real height.
    const int total = std::max(splitList->height(), geometry.ListHeight + 100);
    // A closed list gets 0, while the preview keeps its share; the splitter hands the space left
    // over to it.
    splitList->setSizes({ geometry.ListOpen ? geometry.ListHeight : 0, total - geometry.ListHeight });
    for (int c = 0; c < 7; ++c) {
        lvLogs->setColumnWidth(c, geometry.ColumnWidths[static_cast<size_t>(c)]);
    }
    const int width = std::max(splitPreview->width(), geometry.AttachWidth + 100);
    splitPreview->setSizes({ width - geometry.AttachWidth, geometry.AttachOpen ? geometry.AttachWidth : 0 });
}

// A pane dragged shut has size 0 and is stored as closed. Its height or width then stays at the
// default of TLogsTabGeometry instead of becoming 0, so reopening it gives a usable size. Sizes
// {0, 500} store a closed list; {200, 300} store an open one of 200.
TLogsTabGeometry TTaskLogProcess::SaveGeometry() const {
    TLogsTabGeometry geometry;
    const QList<int> list = splitList->sizes();
    if (list.size() == 2 && list[0] > 0) {
        geometry.ListHeight = list[0];
    }
    geometry.ListOpen = list.size() != 2 || list[0] > 0;
    const QList<int> attach = splitPreview->sizes();
    if (attach.size() == 2 && attach[1] > 0) {
        geometry.AttachWidth = attach[1];
    }
    geometry.AttachOpen = attach.size() != 2 || attach[1] > 0;
    for (int c = 0; c < 7; ++c) {
        geometry.ColumnWidths[static_cast<size_t>(c)] = lvLogs->columnWidth(c);
    }
    return geometry;
}

#include "client/detail/srcDetailForm.h"

#include "client/detail/srcDetailFormula.h"
#include "client/detail/srcDetailGantt.h"
#include "client/detail/srcDetailRules.h"
#include "client/detail/srcDetailTabHelpers.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/detail/srcTaskHistory.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcShortCutKeys.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWindowPlace.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcCtrlRules.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/FlowLayout.h"
#include "platform/ui/PointerButtons.h"
#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QWidget* page(QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

} // namespace

// The form sees every key of its controls first, also of controls the tabs add later.
class TfrmDetail::TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TfrmDetail* form)
        : QObject(form)
        , form_(form) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != form_) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyRelease) {
            form_->FormKeyUp(key->modifiers());
            return false;
        }
        return form_->FormKeyDown(key->key(), key->modifiers());
    }

private:
    TfrmDetail* form_;
};

TfrmDetail::TfrmDetail(TDetailEnvironment environment, uint8_t kind, std::unique_ptr<TfrmCtrl> ctrl)
    : TMyModalParentForm(nullptr)
    , env_(std::move(environment))
    , host_(env_.Host)
    , kind_(kind)
    , ctrl_(std::move(ctrl)) {
    if (ctrl_) {
        ctrl_->SetDetailWindow(this);
    }
    setWindowTitle(QStringLiteral("View Project"));
    buildControls();
    connectEvents();
    new TKeyPreview(this);
    FormCreate();
}

TfrmDetail::~TfrmDetail() {
    FormDestroy();
}

void TfrmDetail::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlMainToolBar = new QWidget(this);
    auto* topRow = new QHBoxLayout(pnlMainToolBar);
    topRow->setContentsMargins(2, 2, 2, 2);
    tbAddr = new QToolBar(pnlMainToolBar);
    btnShowMain = DetailToolButton(tbAddr, QStringLiteral("Show Main Window"));
    btnGoBack = DetailToolButton(tbAddr, QStringLiteral("Back"));
    btnGoForward = DetailToolButton(tbAddr, QStringLiteral("Forward"));
    btnGoBack->setPopupMode(QToolButton::MenuButtonPopup);
    btnGoForward->setPopupMode(QToolButton::MenuButtonPopup);
    tbAddr->addWidget(btnShowMain);
    tbAddr->addWidget(btnGoBack);
    tbAddr->addWidget(btnGoForward);
    topRow->addWidget(tbAddr);
    pnlAddr = new QWidget(pnlMainToolBar);
    auto* addrRow = new QHBoxLayout(pnlAddr);
    addrRow->setContentsMargins(0, 0, 0, 0);
    cbAddress = new QComboBox(pnlAddr);
    cbAddress->setEditable(true);
    cbAddress->setMaxVisibleItems(20);
    cbAddress->setCompleter(nullptr);
    cbAddress->setInsertPolicy(QComboBox::NoInsert);
    SpeedButton1 = DetailToolButton(pnlAddr, QStringLiteral("Go"));
    addrRow->addWidget(cbAddress, 1);
    addrRow->addWidget(SpeedButton1);
    topRow->addWidget(pnlAddr, 1);
    root->addWidget(pnlMainToolBar);

    tsDetail = new QTabBar(this);
    tsDetail->setExpanding(false);
    root->addWidget(tsDetail);

    pnlToolBar = new QWidget(this);
    auto* toolLayout = new QVBoxLayout(pnlToolBar);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    nbcToolbar = new QStackedWidget(pnlToolBar);
    toolLayout->addWidget(nbcToolbar);
    root->addWidget(pnlToolBar);

    pnlDetailMain = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(pnlDetailMain);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    nbcBody = new QStackedWidget(pnlDetailMain);
    bodyLayout->addWidget(nbcBody);
    root->addWidget(pnlDetailMain, 1);

    pgLogTool = page(nbcToolbar);
    pgGanttTool = page(nbcToolbar);
    pgFormulaTool = page(nbcToolbar);
    pgPermissionTool = page(nbcToolbar);
    pgHistoryTool = page(nbcToolbar);
    pgLogBody = page(nbcBody);
    pgGanttBody = page(nbcBody);
    pgFormulaGrid = page(nbcBody);
    pgPermissions = page(nbcBody);
    pgHistory = page(nbcBody);
    addBodyTab(QStringLiteral("Logs "), pgLogTool, pgLogBody);
    addBodyTab(QStringLiteral("Gantt Chart"), pgGanttTool, pgGanttBody);
    addBodyTab(QStringLiteral("Formula"), pgFormulaTool, pgFormulaGrid);
    addBodyTab(QStringLiteral("Permissions"), pgPermissionTool, pgPermissions);
    addBodyTab(QStringLiteral("History"), pgHistoryTool, pgHistory);

    lvMyPermission = new QTreeWidget(pgPermissions);
    lvMyPermission->setColumnCount(3);
    lvMyPermission->setHeaderLabels(
        { QStringLiteral("Symbol"), QStringLiteral("Description"), QStringLiteral("Value") });
    // The descriptions take the room; symbol and value need only their own width.
    lvMyPermission->header()->setStretchLastSection(false);
    lvMyPermission->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lvMyPermission->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    lvMyPermission->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    lvMyPermission->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    lvMyPermission->setRootIsDecorated(false);
    lvMyPermission->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMyPermission->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMyPermission->header()->setSectionsClickable(false);
    lvMyPermission->setAlternatingRowColors(false);
    pgPermissions->layout()->addWidget(lvMyPermission);

    buildGanttTools();

    tsProjects = new QTabBar(this);
    tsProjects->setExpanding(false);
    tsProjects->setShape(QTabBar::RoundedSouth);
    tsProjects->setAcceptDrops(true);
    tsProjects->installEventFilter(this);
    root->addWidget(tsProjects);
    popProjectTab = new QMenu(this);
    piShowMain = popProjectTab->addAction(QStringLiteral("Show Main"));
    piCloseProject = popProjectTab->addAction(QStringLiteral("Close"));
    piCloseAllProject = popProjectTab->addAction(QStringLiteral("Close All"));

    sbTask = new QStatusBar(this);
    sbTask->setSizeGripEnabled(false);
    sbUser = new QLabel(sbTask);
    sbUser->setTextFormat(Qt::PlainText);
    sbUser->setMinimumWidth(0);
    sbRole = new QLabel(sbTask);
    sbRole->setTextFormat(Qt::PlainText);
    sbRole->setAlignment(Qt::AlignCenter);
    sbRole->setFixedWidth(plat::FormScaleOf(*sbRole).Width(250));
    // Panel 0 takes what panel 1 leaves.
    sbTask->addWidget(sbUser, 1);
    sbTask->addWidget(sbRole);
    root->addWidget(sbTask);
    pgbDetail = new QProgressBar(sbTask);
    pgbDetail->setTextVisible(false);
    pgbDetail->hide();

    tmSecond = new QTimer(this);
    tmSecond->setInterval(1000);
    sizeMoveTimer_.setSingleShot(true);
    sizeMoveTimer_.setInterval(250);
}

void TfrmDetail::addBodyTab(const QString& caption, QWidget* tool, QWidget* body) {
    nbcToolbar->addWidget(tool);
    nbcBody->addWidget(body);
    tsDetail->addTab(caption);
}

void TfrmDetail::connectEvents() {
    connect(tsDetail, &QTabBar::currentChanged, this, [this](int tab) { tsDetailChange(tab); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { btnGoClick(); });
    cbAddress->installEventFilter(this);
    cbAddress->lineEdit()->installEventFilter(this);
    connect(btnShowMain, &QToolButton::clicked, this, [this] {
        if (host_) {
            host_->RestoreFromTray();
        }
    });
    connect(piShowMain, &QAction::triggered, this, [this] {
        if (host_) {
            host_->RestoreFromTray();
        }
    });
    connect(piCloseProject, &QAction::triggered, this, [this] { piCloseProjectClick(); });
    connect(piCloseAllProject, &QAction::triggered, this, [this] { piCloseAllProjectClick(); });
    connect(tmSecond, &QTimer::timeout, this, [this] { tmSecondTimer(); });
    connect(&sizeMoveTimer_, &QTimer::timeout, this, [this] { WMExitSizeMove(); });
}

void TfrmDetail::FormCreate() {
    tmSecond->stop();
    dropTarget_ = nullptr;
    busy_ = false;

    // Each tab's controller comes here, in the order Logs, Gantt, Formula, History.
    auto logs = std::make_unique<TTaskLogProcess>(*this, pgLogTool, pgLogBody);
    logs->OnShownLogChanged = [this] { UpdateAddress(); };
    LogsProc = std::move(logs);
    GanttProc = MakeDetailGantt(*this);
    FormulaProc = MakeDetailFormula(*this);
    HistoryProc = std::make_unique<TTaskHistoryProcess>(*this, pgHistoryTool, pgHistory);

    if (TCtrlMainServices* services = CtrlMainServices()) {
        btnGoBack->setMenu(services->BackMenu());
        btnGoForward->setMenu(services->ForwardMenu());
        connect(btnGoBack, &QToolButton::clicked, this, [] {
            if (TCtrlMainServices* main = CtrlMainServices()) {
                main->GoBack();
            }
        });
        connect(btnGoForward, &QToolButton::clicked, this, [] {
            if (TCtrlMainServices* main = CtrlMainServices()) {
                main->GoForward();
            }
        });
    }

    {
        const QSignalBlocker block(tsDetail);
        tsDetail->setCurrentIndex(0);
    }
    nbcBody->setCurrentIndex(0);
    nbcToolbar->setCurrentIndex(0);

    GanttClear();

    if (ClientConfig && ClientConfig->LoginUser) {
        sbUser->setText(plat::FromAnsi(
            ClientConfig->LoginUser->UserID + " (" + ClientConfig->LoginUser->Name + ")"));
    }
    sbRole->setText(plat::FromAnsi(TfrmCtrl::GetRoleCaption()));

    FillPermissionList();
}

void TfrmDetail::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    try {
        tmSecond->stop();
        LogsProc.reset();
        GanttProc.reset();
        FormulaProc.reset();
        HistoryProc.reset();
        if (ctrl_) {
            WriteLog(CloseViewLogLine(kind_, ctrl_->GetPrjNo()), 0);
            // The task-tree window must not call back into a window that is going.
            ctrl_->SetDetailWindow(nullptr);
            ctrl_.reset();
        }
    } catch (const std::exception&) {
        WriteLog("Destroy TfrmDetail window #" + std::to_string(winId()), 3);
    }
}

TLoginIdentity TfrmDetail::Login() const {
    return env_.Login ? env_.Login() : TLoginIdentity {};
}

// Activation --------------------------------------------------------------------------

void TfrmDetail::FormActivate() {
    // The desktop may report an activation that it gave before the window was hidden: a
    // hidden window's tree stays hidden, or it would stand beside another window's detail.
    if (ctrl_ && ctrl_->isHidden() && isVisible() && !isMinimized()) {
        ctrl_->show();
    }
    // The tree comes forward with its window, as an owned window does with its owner, or
    // another project's tree beside it would take the person's next click.
    if (ctrl_ && ctrl_->isVisible()) {
        plat::RaiseWindow(*ctrl_);
    }
    if (!tmSecond->isActive()) {
        tmSecond->start();
    }
}

void TfrmDetail::FormDeactivate() {
    if (FormulaProc) {
        FormulaProc->SetShowSelected(false);
    }
    if (isMinimized() && ctrl_) {
        ctrl_->hide();
    }
}

void TfrmDetail::changeEvent(QEvent* event) {
    TMyModalParentForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        isActiveWindow() ? FormActivate() : FormDeactivate();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        FormDeactivate();
    }
}

void TfrmDetail::ShowWindow() {
    if (host_) {
        UpdateNavButtons(host_->CanGoBack(), host_->CanGoForward());
        SyncAddressHistory(host_->AddressHistory());
    }
    if (ctrl_) {
        ctrl_->SaveQuickSearchHistory();
    }
    show();
    if (isMinimized()) {
        showNormal();
    }
    plat::RaiseWindow(*this);
    if (ctrl_) {
        ctrl_->show();
        plat::RaiseWindow(*ctrl_);
    }
    plat::ActivateWindow(*this);
}

void TfrmDetail::HideWindow() {
    hide();
    if (ctrl_) {
        ctrl_->hide();
    }
}

void TfrmDetail::ReleaseSharedRows() {
    if (ctrl_) {
        ctrl_->ReleaseSharedRows();
    }
}

void TfrmDetail::FocusTaskTree() {
    if (ctrl_) {
        plat::ActivateWindow(*ctrl_);
        ctrl_->SetFocus();
    }
}

// Tabs ----------------------------------------------------------------------------------

bool TfrmDetail::IsActiveTab(int tab) const {
    return nbcBody->currentIndex() == tab;
}

bool TfrmDetail::IsProject(int32_t prjNo) const {
    return ctrl_ && ctrl_->GetPrjNo() == prjNo;
}

void TfrmDetail::tsDetailChange(int tab) {
    const int leaving = nbcBody->currentIndex();
    if (tab != leaving && leaving == tabGantt && GanttProc) {
        GanttProc->SavePending();
    }
    nbcBody->setCurrentIndex(tab);
    nbcToolbar->setCurrentIndex(tab);
    ActivateTab(tab, nullptr);
    // The task tree draws containers differently while the Logs tab is shown.
    if ((tab == tabLogs || leaving == tabLogs) && ctrl_) {
        ctrl_->update();
        ctrl_->tvCtrlTasks->viewport()->update();
    }
    if (GanttProc) {
        GanttProc->RepaintChart();
    }
}

void TfrmDetail::ActivateTab(int tab, TfrmProgress* progress) {
    switch (tab) {
    case tabLogs:
        if (LogsProc) {
            LogsProc->ActivateLogsTab(progress);
        }
        break;
    case tabGantt:
        GanttActivate();
        break;
    case tabFormula:
        FormulaActivate();
        break;
    case tabPermissions:
        UpdatePermissionList();
        break;
    case tabHistory:
        LoadHistory();
        break;
    default:
        break;
    }
}

void TfrmDetail::SelectTask(TTaskBase* task, TfrmProgress* progress) {
    if (task != nullptr) {
        cbAddress->setCurrentIndex(-1);
        UpdateAddress();
    }
    setWindowTitle(plat::FromAnsi(DetailCaption(CtrlCaption(), kind_, task)));
    ActivateTab(tsDetail->currentIndex(), progress);
}

void TfrmDetail::ContainersChanged(const std::vector<TTaskBase*>& changed) {
    setWindowTitle(plat::FromAnsi(DetailCaption(CtrlCaption(), kind_, ctrl_->GetSelectedTask())));
    if (host_) {
        for (const TTaskBase* task : changed) {
            host_->BroadcastContainerChange(*task, this);
        }
    }
}

void TfrmDetail::ApplyContainerChange(const TTaskBase& changed) {
    if (ctrl_ && ctrl_->ApplyContainerChange(changed)) {
        setWindowTitle(
            plat::FromAnsi(DetailCaption(CtrlCaption(), kind_, ctrl_->GetSelectedTask())));
    }
}

void TfrmDetail::LogCountsChanged(const std::vector<TTaskBase*>& changed) {
    if (host_) {
        for (const TTaskBase* task : changed) {
            host_->BroadcastLogCounts(*task, this);
        }
    }
}

void TfrmDetail::ApplyLogCounts(const TTaskBase& changed) {
    if (ctrl_) {
        ctrl_->ApplyLogCounts(changed);
    }
}

// Addresses -----------------------------------------------------------------------------

void TfrmDetail::UpdateAddress() {
    TTaskBase* task = ctrl_ ? ctrl_->GetSelectedTask() : nullptr;
    TPrjSvc* service = task ? task->GetPrjSvc() : nullptr;
    if (service == nullptr) {
        return;
    }
    const TShownLog shown = LogsProc ? LogsProc->ShownLog() : TShownLog {};
    const std::string address
        = DetailAddress(service->MainPrjNo, service->PrjNo, task->No, IsActiveTab(tabLogs), shown);
    const std::string base = DetailAddress(service->MainPrjNo, service->PrjNo, task->No, false, {});
    // The caption carries the same log number as the address.
    SetAddress(address, task->Name + address.substr(base.size()), 4);
}

void TfrmDetail::SetAddress(
    const std::string& address, const std::string& caption, int imageIndex) {
    cbAddress->setEditText(plat::FromAnsi(address));
    if (ctrl_) {
        ctrl_->cbAddress->setEditText(plat::FromAnsi(address));
    }
    if (host_) {
        host_->VisitAddress(address, caption, imageIndex);
        UpdateNavButtons(host_->CanGoBack(), host_->CanGoForward());
    }
}

void TfrmDetail::UpdateNavButtons(bool canGoBack, bool canGoForward) {
    btnGoBack->setEnabled(canGoBack);
    btnGoForward->setEnabled(canGoForward);
    if (ctrl_) {
        ctrl_->btnGoBack->setEnabled(canGoBack);
        ctrl_->btnGoForward->setEnabled(canGoForward);
    }
}

void TfrmDetail::SyncAddressHistory(const QStringList& entries) {
    for (QComboBox* box : { cbAddress, ctrl_ ? ctrl_->cbAddress : nullptr }) {
        if (box == nullptr) {
            continue;
        }
        // The list is the program's history; the text stays this window's own place.
        const QString own = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(-1);
        box->setEditText(own);
    }
}

void TfrmDetail::EnableAddressBoxes(bool enabled) {
    cbAddress->setEnabled(enabled);
    SpeedButton1->setEnabled(enabled);
    if (ctrl_) {
        ctrl_->cbAddress->setEnabled(enabled);
        ctrl_->btnGo->setEnabled(enabled);
    }
}

void TfrmDetail::btnGoClick() {
    if (host_ == nullptr) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    host_->GoToAddress(plat::ToAnsiOrEmpty(cbAddress->currentText()), false);
    QApplication::restoreOverrideCursor();
}

// Busy state ----------------------------------------------------------------------------

void TfrmDetail::setPanelsEnabled(bool enabled) {
    pnlMainToolBar->setEnabled(enabled);
    pnlDetailMain->setEnabled(enabled);
    pnlToolBar->setEnabled(enabled);
    if (ctrl_) {
        ctrl_->pnlMainToolBar->setEnabled(enabled);
        ctrl_->pnlToolbar->setEnabled(enabled);
        ctrl_->pnlBody->setEnabled(enabled);
    }
}

void TfrmDetail::DisablePanels() {
    busy_ = true;
    setPanelsEnabled(false);
}

void TfrmDetail::EnablePanels() {
    setPanelsEnabled(true);
    busy_ = false;
}

void TfrmDetail::CancelRuns() {
    if (!busy_) {
        return;
    }
    // The run under way waits in its progress window; cancelling it lets that wait return,
    // and the finish step enables the panels once the worker has ended.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<TfrmProgress*>(widget);
        if (progress != nullptr && progress->Thread != nullptr && progress->Thread->IsRunning()) {
            progress->Thread->Cancel();
        }
    }
}

void TfrmDetail::ShowProgressBar() {
    const int panel0 = sbUser->width();
    pgbDetail->setGeometry(panel0 + 2, 2, sbRole->width() - 9, sbTask->height() - 2);
    pgbDetail->raise();
    pgbDetail->show();
}

void TfrmDetail::HideProgressBar() {
    pgbDetail->hide();
}

// Timer ---------------------------------------------------------------------------------

void TfrmDetail::tmSecondTimer() {
    // A released window (hidden and disabled until it is freed) starts nothing more.
    if (!isEnabled()) {
        return;
    }
    try {
        SecondTick();
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Error - tmSecond"), QString(), MB_OK);
    }
}

void TfrmDetail::SecondTick() {
    if (GanttProc && IsActiveTab(tabGantt)) {
        GanttProc->AutoSaveTick();
    }
}

// Keys ----------------------------------------------------------------------------------

bool TfrmDetail::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (FormulaProc) {
        FormulaProc->SetShowSelected(modifiers.testFlag(Qt::ControlModifier));
    }
    const int tab = SwitchedDetailTab(key, modifiers, tsDetail->currentIndex(), tsDetail->count(),
        [this](int i) { return tsDetail->isTabVisible(i) && tsDetail->isTabEnabled(i); });
    if (tab >= 0) {
        tsDetail->setCurrentIndex(tab);
        return true;
    }
    const int entry = DetailShortCutEntry(ShortCutOfKey(key, modifiers));
    if (entry == 0) {
        FocusTaskTree();
        return true;
    }
    if (entry >= 1 && entry <= 10) {
        ShowProjectTab(entry - 1);
        return true;
    }
    if ((entry == 25 || entry == 26) && IsActiveTab(tabGantt) && GanttProc
        && !GanttProc->ChartHasFocus()) {
        entry == 25 ? GanttProc->ToggleEditMode() : GanttProc->ToggleSnapMode();
        return true;
    }
    return false;
}

void TfrmDetail::FormKeyUp(Qt::KeyboardModifiers modifiers) {
    if (FormulaProc) {
        FormulaProc->SetShowSelected(modifiers.testFlag(Qt::ControlModifier));
    }
}

// Closing -------------------------------------------------------------------------------

bool TfrmDetail::FormCloseQuery() {
    if (GanttProc) {
        GanttProc->SavePending();
    }
    if (busy_) {
        return false;
    }
    if (FormulaProc && !FormulaProc->LetGoPending()) {
        return false;
    }
    if (ctrl_ && ctrl_->HasModalChild()) {
        ShowMessageBox(QStringLiteral("Cannot Close Window\nClose children windows first"),
            windowTitle(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        return false;
    }
    return true;
}

void TfrmDetail::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (ctrl_) {
        ctrl_->hide();
    }
    if (host_) {
        host_->CloseDetailView(this);
    } else {
        deleteLater();
    }
}

// Geometry and docking ------------------------------------------------------------------

void TfrmDetail::LoadGeometry() {
    const TSavedRect saved = PositionConfig ? PositionConfig->DetailRect : TSavedRect {};
    if (!saved.IsSaved() && PositionConfig) {
        PositionConfig->DetailDocked = false;
    }
    // Both windows of the pair keep frame rectangles and place them alike, so that a pair
    // saved docked comes back docked where it was, with its title bars on a screen.
    const QList<QRect> areas = ScreenAreas();
    const QRect detail
        = SavedRectOnScreen(saved, DefaultDetailRect(plat::FormScaleOf(*this)), areas);
    QRect placed = detail;
    // A detail window of its default place has no saved partner to move with, as its tree
    // window finds.
    if (ctrl_ && PositionConfig && saved.IsSaved()) {
        placed = PairOnScreen(
            { CtrlWindowRect(PositionConfig->PrjToolRect, areas, plat::FormScaleOf(*this)),
                LeastFrameSize(*ctrl_) },
            { detail, LeastFrameSize(*this) }, IsDocked(), areas)
                     .Right;
    } else {
        placed.moveTopLeft(KeepOnScreen(*this, detail, true));
    }
    userMoving_ = true;
    SetFrameGeometry(*this, placed);
    userMoving_ = false;
    if (LogsProc && PositionConfig) {
        LogsProc->LoadGeometry(LogsGeometryOf(*PositionConfig));
    }
    if (ctrl_) {
        ctrl_->LoadGeometry();
        // The pair's windows share one saved tree rectangle; a tree window that cannot be
        // as narrow as the one saved it docks with its own width instead of overlapping.
        if (IsDocked()) {
            DockCtrlForm();
        }
    }
}

void TfrmDetail::SaveGeometry() {
    if (PositionConfig) {
        const QRect frame = FrameRectOf(*this);
        PositionConfig->DetailRect = { frame.left(), frame.top(), frame.width(), frame.height() };
        if (LogsProc) {
            StoreLogsGeometry(LogsProc->SaveGeometry(), *PositionConfig);
        }
    }
    if (ctrl_) {
        ctrl_->SaveGeometry();
    }
}

bool TfrmDetail::IsDocked() const {
    return PositionConfig && PositionConfig->DetailDocked;
}

void TfrmDetail::DockCtrlForm() {
    if (!ctrl_ || !WindowPositionsKnown(QGuiApplication::platformName())) {
        return;
    }
    const QRect target = DockedCtrlRect(FrameRectOf(*this), FrameRectOf(*ctrl_).width());
    ctrl_->SetBoundsAboveTaskbar(target.left(), target.top(), target.height());
}

void TfrmDetail::WMExitSizeMove() {
    if (!ctrl_ || !PositionConfig || !WindowPositionsKnown(QGuiApplication::platformName())) {
        return;
    }
    // A pause while the person still drags the title is no end of the move: a snap then
    // took the window from under the pointer and dropped the rest of the drag.
    if (plat::LeftButtonHeld()) {
        sizeMoveTimer_.start();
        return;
    }
    if (IsDocked()) {
        DockCtrlForm();
        return;
    }
    const QRect detail = frameGeometry();
    const QRect ctrl = ctrl_->frameGeometry();
    if (!DocksToDetail(detail.left(), ctrl.left(), ctrl.width())) {
        PositionConfig->DetailDocked = false;
        return;
    }
    const QRect snapped = SnappedDetailRect(detail, ctrl);
    userMoving_ = true;
    move(snapped.topLeft());
    resize(width(), snapped.height() - (detail.height() - height()));
    userMoving_ = false;
    PositionConfig->DetailDocked = true;
}

void TfrmDetail::moveEvent(QMoveEvent* event) {
    TMyModalParentForm::moveEvent(event);
    if (IsDocked()) {
        DockCtrlForm();
    }
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmDetail::resizeEvent(QResizeEvent* event) {
    TMyModalParentForm::resizeEvent(event);
    FormResize();
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmDetail::FormResize() {
    if (IsDocked()) {
        DockCtrlForm();
    }
}

bool TfrmDetail::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == cbAddress || watched == cbAddress->lineEdit())
        && event->type() == QEvent::KeyRelease
        && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
            || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        btnGoClick();
        return true;
    }
    if (watched == tsProjects) {
        return projectStripEvent(event);
    }
    return TMyModalParentForm::eventFilter(watched, event);
}

/*
 * Builds and runs the window that other container views are based on: a mini-tree whose current
 * node drives the filter, a main tree of the displayed containers, and a detail window that
 * follows the current row. Construction makes the controls, then the helpers and connections; the
 * trees get their models only later, through AttachTreeBuilder. A row change by the user reaches
 * the detail window through SelectionChanged. Code that moves the current row itself does so in a
 * busy section, which mutes the handlers, and then calls followCurrentTask. Several methods also
 * remember which window was active, because filling the details or dropping containers can move
 * the activation elsewhere.
 */
#include "client/tasks/srcCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskRowDelegate.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/AppAddress.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/ZQSpliter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Not owned, and null until set. The Back and Forward buttons look it up on a click, but their
// menus are taken once in FormCreate, so a window built earlier has none.
TCtrlMainServices* ctrlMainServices = nullptr;

// The trees are hidden while containers are deleted; the panels around them stay put.
void keepPlaceWhenHidden(QWidget& widget) {
    // sizePolicy returns a copy, so the changed policy has to be set back to take effect.
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
}

// The hint text and the name of a displayed row's container; empty for other rows.
QString rowName(const QModelIndex& index) {
    const TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    return node && node->Record() ? plat::FromAnsi(node->Record()->Name) : QString();
}

} // namespace

void SetCtrlMainServices(TCtrlMainServices* services) {
    ctrlMainServices = services;
}
TCtrlMainServices* CtrlMainServices() {
    return ctrlMainServices;
}

// CustomizeWindowHint drops the default title bar buttons and leaves the title. Anything virtual
// called from this constructor runs TfrmCtrl's own version, as a derived window's part does not
// exist yet.
TfrmCtrl::TfrmCtrl(QWidget* parent)
    : TMyModalParentForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    buildControls();
    FormCreate();
}

TfrmCtrl::~TfrmCtrl() {
    FormDestroy();
    // The children go in the base's destructor, when this is no TfrmCtrl any more: what
    // they signal on the way must not reach it.
    for (QObject* source : std::initializer_list<QObject*> { tvCtrlTasks->verticalScrollBar(),
             tvCtrlTasks->horizontalScrollBar(), tvCtrlTasks->viewport(), tvMiniTree->viewport(),
             lblMiniTree, imgIconSelector, lblIconSelector }) {
        source->disconnect(this);
        source->removeEventFilter(this);
    }
}

// Prefers the main window's list and falls back on the window's own. The result is a reference, so
// the list behind it must live as long as the delegates that use it.
const plat::ImageList& TfrmCtrl::TaskImages() const {
    if (TCtrlMainServices* services = CtrlMainServices()) {
        return services->TaskImages();
    }
    return *ownImages_;
}

void TfrmCtrl::buildControls() {
    // Made before anything else because FormCreate already asks TaskImages for its width.
    ownImages_ = std::make_unique<plat::ImageList>(plat::MakeTaskIconList());
    auto* layout = new QVBoxLayout(this);
    // The window goes no narrower or lower than its tool bars and boxes stay usable.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlMainToolBar = new QWidget(this);
    auto* bar = new QHBoxLayout(pnlMainToolBar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    const auto toolButton = [this](const char* text, const char* hint) {
        auto* b = new QToolButton(pnlMainToolBar);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAutoRaise(true);
        return b;
    };
    btnShowMain = toolButton("\u2302", "Show Main Window");
    // The helper reads its text as Latin-1, which has no such sign, so the caption is set again
    // from a UTF-16 literal.
    btnShowMain->setText(QStringLiteral("\u2302"));
    btnGoBack = toolButton("<", "Back");
    btnGoForward = toolButton(">", "Forward");
    cbAddress = new QComboBox(pnlMainToolBar);
    cbAddress->setEditable(true);
    btnGo = toolButton("Go", "Go");
    bar->addWidget(btnShowMain);
    bar->addWidget(btnGoBack);
    bar->addWidget(btnGoForward);
    bar->addWidget(cbAddress, 1);
    bar->addWidget(btnGo);
    layout->addWidget(pnlMainToolBar);

    pnlToolbar = new QWidget(this);
    new QHBoxLayout(pnlToolbar);
    pnlToolbar->layout()->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(pnlToolbar);

    pnlBody = new QWidget(this);
    auto* docks = new plat::AlignLayout(pnlBody);
    pnlLeftBody = new QWidget(pnlBody);
    pnlLeftBody->resize(100, pnlLeftBody->height());
    auto* left = new QVBoxLayout(pnlLeftBody);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    lblMiniTree = new QLabel(QStringLiteral("Mini-Tree"), pnlLeftBody);
    lblMiniTree->setToolTip(QStringLiteral("Select root nodes"));
    lblMiniTree->setCursor(Qt::PointingHandCursor);
    lblMiniTree->setAttribute(Qt::WA_Hover);
    tvMiniTree = new TTaskTreeView(pnlLeftBody);
    tvMiniTree->setIndentation(17);
    tvMiniTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvMiniTree->setContextMenuPolicy(Qt::CustomContextMenu);
    left->addWidget(lblMiniTree);
    left->addWidget(tvMiniTree, 1);
    keepPlaceWhenHidden(*tvMiniTree);
    popMiniTree = new QMenu(this);
    popMiniTree->addAction(
        QStringLiteral("Select root nodes"), this, [this] { lblMiniTreeClick(); });
    popMiniTree->addAction(
        QStringLiteral("Clear Selection"), this, [this] { miClearSelectionClick(); });
    popMiniTree->addSeparator();
    popMiniTree->addAction(QStringLiteral("Collapse"), this, [this] { miCollapseClick(); });
    popMiniTree->addAction(QStringLiteral("Expand"), this, [this] { miExpandClick(); });

    spBody = new TZqSplitter(pnlBody);
    spBody->resize(4, spBody->height());
    spBody->setToolTip(QStringLiteral("Drag or click to resize"));

    pnlRightBody = new QWidget(pnlBody);
    auto* right = new QVBoxLayout(pnlRightBody);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    // Creates pnlQuickSearchTop as a child of pnlRightBody, so it has to run after that panel is
    // made and before the next line uses the result.
    buildQuickSearch();
    right->addWidget(pnlQuickSearchTop);
    tvCtrlTasks = new TTaskTreeView(pnlRightBody);
    tvCtrlTasks->setIndentation(23);
    // Qt's own cell editors stay off; names are edited in edtTaskName, which is laid over the
    // tree's viewport.
    tvCtrlTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCtrlTasks->setExpandsOnDoubleClick(false);
    // Without tracking, Qt reports mouse moves only while a button is held down.
    tvCtrlTasks->setMouseTracking(true);
    hcTask = tvCtrlTasks->header();
    hcTask->setStretchLastSection(false);
    hcTask->setDefaultAlignment(Qt::AlignCenter);
    hcTask->setSectionResizeMode(QHeaderView::Interactive);
    right->addWidget(tvCtrlTasks, 1);
    keepPlaceWhenHidden(*tvCtrlTasks);
    pnlFilteredCaption = new QLabel(pnlRightBody);
    pnlFilteredCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlFilteredCaption->setTextFormat(Qt::PlainText);
    // The counts are longer than the narrow pane is wide: they break at a space, not cut.
    pnlFilteredCaption->setWordWrap(true);
    right->addWidget(pnlFilteredCaption);

    docks->addWidget(pnlLeftBody, plat::alLeft);
    docks->addWidget(spBody, plat::alLeft);
    docks->addWidget(pnlRightBody, plat::alClient);
    spBody->SetAlign(plat::alLeft);
    // The splitter resizes the panel named here, which is the one docked just before it.
    spBody->SetActiveControl(pnlLeftBody);
    layout->addWidget(pnlBody, 1);

    sbControl = new QStatusBar(this);
    // Two panels of up to 200 pixels; in the narrow window the owner's text takes what it
    // needs and the role the rest, so neither is cut. The window's frame sizes it.
    sbControl->setSizeGripEnabled(false);
    sbRole = new QLabel(sbControl);
    sbRole->setTextFormat(Qt::PlainText);
    sbOwner = new QLabel(sbControl);
    sbOwner->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbOwner->setTextFormat(Qt::PlainText);
    sbControl->addWidget(sbRole, 1);
    sbControl->addPermanentWidget(sbOwner);
    layout->addWidget(sbControl);

    // Belongs to no layout, so it floats over the other controls when shown and has to be placed
    // by hand. Child widgets are transparent by default; without the filled background the
    // controls beneath would show through.
    pnlDropIcons = new QWidget(this);
    pnlDropIcons->setAutoFillBackground(true);
    auto* drop = new QVBoxLayout(pnlDropIcons);
    drop->setContentsMargins(2, 2, 2, 2);
    btnClearIcons = new QToolButton(pnlDropIcons);
    btnClearIcons->setText(QStringLiteral("Clear"));
    frIconsSelector = new TfrTaskIcons(pnlDropIcons);
    drop->addWidget(btnClearIcons);
    drop->addWidget(frIconsSelector);
    pnlDropIcons->hide();

    // As a child of the viewport the editor uses the same coordinates as the rows' rectangles and
    // is clipped where the rows are.
    edtTaskName = new QLineEdit(tvCtrlTasks->viewport());
    edtTaskName->setMaxLength(100);
    edtTaskName->hide();
    popCtrlTasks = new QMenu(this);
    buildTaskPopup();
    pnlBody->installEventFilter(this);
}

void TfrmCtrl::buildQuickSearch() {
    pnlQuickSearchTop = new QWidget(pnlRightBody);
    auto* grid = new QVBoxLayout(pnlQuickSearchTop);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    const auto row = [this, grid](const char* caption) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(QString::fromLatin1(caption), pnlQuickSearchTop);
        // The same scaled width for all captions lines up the boxes beside them in one column.
        label->setFixedWidth(plat::FormScaleOf(*label).Width(80));
        line->addWidget(label);
        grid->addLayout(line);
        return line;
    };
    const auto searchBox = [this](const char* hint) {
        auto* box = new QComboBox(pnlQuickSearchTop);
        box->setEditable(true);
        box->setToolTip(QString::fromLatin1(hint));
        // Otherwise Enter in an editable box would add the typed keyword to its list.
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    QHBoxLayout* icon = row("Icon :");
    imgIconSelector = new QLabel(pnlQuickSearchTop);
    btnIconSelector = new QToolButton(pnlQuickSearchTop);
    btnIconSelector->setArrowType(Qt::DownArrow);
    lblIconSelector = new QLabel(pnlQuickSearchTop);
    lblIconSelector->setTextFormat(Qt::PlainText);
    icon->addWidget(imgIconSelector);
    icon->addWidget(btnIconSelector);
    icon->addWidget(lblIconSelector, 1);
    QHBoxLayout* name = row("Name :");
    cmbTaskName = searchBox("Insert keyword for target Container Name");
    name->addWidget(cmbTaskName, 1);
    QHBoxLayout* owner = row("Owner :");
    cmbOwnerID = searchBox("Insert keyword for Owner ID");
    btnMeOwner = new QToolButton(pnlQuickSearchTop);
    btnMeOwner->setText(QStringLiteral("Me"));
    owner->addWidget(cmbOwnerID, 1);
    owner->addWidget(btnMeOwner);
    QHBoxLayout* coordinator = row("Coordinator :");
    cmbCoordinatorID = searchBox("Insert keyword for Owner ID");
    btnMeCoordinator = new QToolButton(pnlQuickSearchTop);
    btnMeCoordinator->setText(QStringLiteral("Me"));
    coordinator->addWidget(cmbCoordinatorID, 1);
    coordinator->addWidget(btnMeCoordinator);
    QHBoxLayout* type = row("Type :");
    cbTaskClassID = new QComboBox(pnlQuickSearchTop);
    cbTaskClassID->setToolTip(QStringLiteral("Select Container Type"));
    type->addWidget(cbTaskClassID, 1);
    auto* ticks = new QHBoxLayout;
    chkUnread = new QCheckBox(QStringLiteral("Unread"), pnlQuickSearchTop);
    chkShowSubTasks = new QCheckBox(QStringLiteral("Sub"), pnlQuickSearchTop);
    ticks->addStretch(1);
    ticks->addWidget(chkUnread);
    ticks->addWidget(chkShowSubTasks);
    grid->addLayout(ticks);
}

void TfrmCtrl::FormCreate() {
    ProjectServer = {};
    // Without a configuration the class list simply stays as it was constructed.
    if (ClientConfig) {
        ClassFile.LoadFromFile(ClientConfig->GetClassIDFile());
    }
    InitQuickSearch();
    SelectionProc = std::make_unique<TTreeSelectionProc>(TaskImages().Width());
    SelectionProc->HintText = rowName;
    SelectionProc->OnStartDrag = [this] { startDrag(); };
    SelectionProc->OnEndDrag = [this] { tvCtrlTasksEndDrag(); };
    busy_ = 0;
    DeepestLevel = 1;
    if (TCtrlMainServices* services = CtrlMainServices()) {
        btnGoBack->setMenu(services->BackMenu());
        btnGoForward->setMenu(services->ForwardMenu());
    }
    sbRole->setText(plat::FromAnsi(GetRoleCaption()));
    sbOwner->clear();
    LogDragProc = std::make_unique<TTaskLogDragProc>(this);
    connectEvents();
    // The auto-scrollers wrap the drag handlers, so they come after them.
    treeScroll_ = std::make_unique<TDragScrollTreeViewProc>(tvCtrlTasks);
    miniScroll_ = std::make_unique<TDragScrollTreeViewProc>(tvMiniTree);
    previewKeys();
}

// Runs while the child widgets still exist. The auto-scrollers wrap the trees' drag handlers, so
// they go before the base's destructor deletes the views, and in front of LogDragProc, which was
// made before them.
void TfrmCtrl::FormDestroy() {
    if (TaskClipBoard) {
        TaskClipBoard->ForgetSource(this);
    }
    treeScroll_.reset();
    miniScroll_.reset();
    LogDragProc.reset();
    frIconsSelector->FreeCells();
}

// Stores the builder without owning it. Both views show models that live inside the builder, so it
// must outlast their use of them.
void TfrmCtrl::AttachTreeBuilder(TTaskTreeProc* builder) {
    TreeProc = builder;
    const plat::ImageList& images = TaskImages();
    // Static, so one list serves all windows and lives until the program ends; the delegates can
    // refer to it for as long as they exist.
    static const plat::ImageList overlays = plat::MakeOverlayIconList();
    tvMiniTree->SetTaskModel(&builder->MiniTree());
    tvMiniTree->SetRowDelegate(new TTaskRowDelegate(true, images, overlays, tvMiniTree));
    tvCtrlTasks->SetTaskModel(&builder->DisplayedTree());
    auto* delegate = new TTaskRowDelegate(false, images, overlays, tvCtrlTasks);
    // The state is worked out when a row is drawn, through this, so a DetailWindow assigned after
    // the attach is still picked up.
    delegate->SetWindowState([this](const TTaskViewNode* node) {
        return RowWindowState(DetailWindow, IsCounted(node));
    });
    tvCtrlTasks->SetRowDelegate(delegate);
    static const plat::ImageList categories = plat::MakeCategoryIconList();
    builder->DisplayedTree().SetHeaderImageSource([](int i) { return categories.Icon(i); });
    builder->SetMiniTreeView(tvMiniTree);
    hcTask->setSectionResizeMode(QHeaderView::Interactive);
    hcTask->setStretchLastSection(false);
    // The starting widths are set before sectionResized is connected on a first attach, so they
    // are not handled like a resize by the user.
    hcTask->resizeSection(0, 150);
    hcTask->resizeSection(1, 32);
    connect(hcTask, &QHeaderView::sectionResized, this, &TfrmCtrl::sectionResized,
        Qt::UniqueConnection);
    connect(tvCtrlTasks, &QTreeView::expanded, this,
        [this](const QModelIndex& i) { tvCtrlTasksExpanded(TTaskTreeModel::NodeOf(i)); });
    connect(tvCtrlTasks, &QTreeView::collapsed, this,
        [this](const QModelIndex& i) { tvCtrlTasksCollapsed(TTaskTreeModel::NodeOf(i)); });
    // Qt gives a view a new selection model along with its model, so this connection must follow
    // SetTaskModel. The busy test keeps changes made by code from filtering again.
    connect(tvMiniTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!IsBusy()) {
            ApplyFilter();
        }
    });
}

void TfrmCtrl::connectEvents() {
    connect(btnShowMain, &QToolButton::clicked, this, [this] { btnShowMainClick(); });
    connect(btnGo, &QToolButton::clicked, this, [this] { btnGoClick(); });
    connect(btnGoBack, &QToolButton::clicked, this, [] {
        if (TCtrlMainServices* services = CtrlMainServices()) {
            services->GoBack();
        }
    });
    connect(btnGoForward, &QToolButton::clicked, this, [] {
        if (TCtrlMainServices* services = CtrlMainServices()) {
            services->GoForward();
        }
    });
    connect(btnMeOwner, &QToolButton::clicked, this, [this] { btnMeOwnerClick(); });
    connect(btnMeCoordinator, &QToolButton::clicked, this, [this] { btnMeCoordinatorClick(); });
    connect(btnIconSelector, &QToolButton::clicked, this, [this] { btnIconSelectorClick(); });
    connect(btnClearIcons, &QToolButton::clicked, this, [this] { btnClearIconsClick(); });
    OnEnterIn(cbAddress, [this] { btnGoClick(); });
    tvMiniTree->viewport()->installEventFilter(this);
    connect(tvMiniTree, &QWidget::customContextMenuRequested, this,
        [this](QPoint p) { popMiniTree->popup(tvMiniTree->viewport()->mapToGlobal(p)); });
    for (QScrollBar* bar :
        { tvCtrlTasks->verticalScrollBar(), tvCtrlTasks->horizontalScrollBar() }) {
        // The wheel, the keys and the bars all scroll through the bars' values.
        connect(bar, &QScrollBar::valueChanged, this, [this] { treeScrolled(); });
    }
    connect(tvCtrlTasks, &TTaskTreeView::rowListChanged, this, [this] { FollowRowList(); });
    tvCtrlTasks->viewport()->installEventFilter(this);
    lblMiniTree->installEventFilter(this);
    imgIconSelector->installEventFilter(this);
    lblIconSelector->installEventFilter(this);

    // Set before the auto-scrollers wrap them, which hand over the source view instead of
    // the drag object; the views' own rules come in through the virtual handlers.
    plat::ViewDrag* drag = plat::ViewDrag::Of(tvCtrlTasks);
    drag->OnDragOver = [this](QObject*, QObject* source, QPoint pos, plat::TDragState,
                           bool& accept) { tvCtrlTasksDragOver(source, pos, accept); };
    drag->OnDragDrop = [this](QObject*, QObject* source, QPoint pos) {
        // The source arrives as the view the drag began in, which RunDrop uses to find the window
        // that gets the activation back.
        RunDrop(source, [&] { tvCtrlTasksDragDrop(source, pos); });
    };
    drag->OnEndDrag = [this](QObject*, QObject*, QPoint) { tvCtrlTasksEndDrag(); };
    plat::ViewDrag* mini = plat::ViewDrag::Of(tvMiniTree);
    mini->OnDragOver = [this](QObject*, QObject* source, QPoint, plat::TDragState, bool& accept) {
        tvMiniTreeDragOver(source, accept);
    };
    mini->OnDragDrop = [this](QObject*, QObject* source, QPoint) {
        RunDrop(source, [&] { tvMiniTreeDragDrop(source); });
    };

    // Starting a running timer begins its wait anew, so a series of starts leads to one
    // ExitSizeMove, 250 ms after the last of them.
    sizeMoveTimer_.setSingleShot(true);
    sizeMoveTimer_.setInterval(250);
    connect(&sizeMoveTimer_, &QTimer::timeout, this, [this] { ExitSizeMove(); });
}

// The form sees every key of its controls first, also of controls the views add later.
class TfrmCtrl::TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TfrmCtrl* form)
        : QObject(form)
        , form_(form) {
        // A filter on the application sees the events of all objects in the program, so
        // eventFilter has to pick out this form's. The form is the parent and deletes the filter
        // with itself, and Qt then drops it from the application.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        // Qt first sends a key to the native window object, which is no QWidget, and then to the
        // focused widget. Passing over the former keeps one key press from being handled twice.
        auto* widget = qobject_cast<QWidget*>(watched);
        // A dialog or popup opened from the form is its own window(), so keys typed there are not
        // taken.
        if (!widget || widget->window() != form_) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // True swallows the key: the control it was meant for does not see it.
        return form_->FormKeyDown(key->key(), key->modifiers());
    }

private:
    TfrmCtrl* form_;
};

void TfrmCtrl::previewKeys() {
    keyPreview_ = new TKeyPreview(this);
    tvCtrlTasks->installEventFilter(this);
}

std::string TfrmCtrl::GetRoleCaption() {
    // The leading :: picks the free function; without it the name would mean this member. Without
    // a configuration both rights count as absent.
    return ::GetRoleCaption(
        ClientConfig && ClientConfig->IsAdmin, ClientConfig && ClientConfig->CanChangeOwners);
}

int32_t TfrmCtrl::LoginUserNo() const {
    // 0 stands for no connection here, while the project and container numbers below use -1 for
    // none.
    return MainConnection() ? MainConnection()->UserNo : 0;
}

std::string TfrmCtrl::LoginUserID() const {
    return MainConnection() ? MainConnection()->UserID : std::string();
}

// Virtual operations --------------------------------------------------------------------

int32_t TfrmCtrl::GetPNo() {
    // The answer is that of the current row's project; -1 covers both no current container and a
    // container without a project record.
    TTaskBase* task = GetSelectedTask();
    TPrjSvc* prj = task ? task->GetPrjSvc() : nullptr;
    return prj ? prj->MainPrjNo : -1;
}

int32_t TfrmCtrl::GetPrjNo() {
    TTaskBase* task = GetSelectedTask();
    TPrjSvc* prj = task ? task->GetPrjSvc() : nullptr;
    return prj ? prj->PrjNo : -1;
}

void TfrmCtrl::GetPrjSvrInfo(TSvrInfo& server) {
    TTaskBase* task = GetSelectedTask();
    TPrjSvc* prj = task ? task->GetPrjSvc() : nullptr;
    server = prj ? prj->SvrInfo : TSvrInfo {};
}

TTaskBase* TfrmCtrl::GetSelectedTask() {
    // "Selected" means the current row here: with several rows selected the others are ignored,
    // and a current row that holds no record gives null.
    const TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    return node ? node->Record() : nullptr;
}

// Reacts to a new current row: status text first, then the remembered selection, then the detail
// window. Does nothing in a busy section, where the code that changes the rows reports the result
// itself.
void TfrmCtrl::SelectionChanged(TfrmProgress* progress) {
    if (IsBusy() || !DetailWindow) {
        return;
    }
    ShowOwnerStatus();
    SelectionProc->Remember(*tvCtrlTasks);
    // Asked before SelectTask, because afterwards the answer may already reflect a window that
    // came up in between.
    const bool active = isActiveWindow();
    DetailWindow->SelectTask(GetSelectedTask(), progress);
    if (isVisible() && isEnabled()) {
        // Filling the detail window may show a progress window, and whatever window the
        // desktop activates when it closes must not keep the tree's keys from the user.
        if (active) {
            plat::ActivateWindow(*this);
        }
        // In an inactive window this does not pull the keys over; it only decides which control
        // has them once the window is activated.
        tvCtrlTasks->setFocus();
    }
}

void TfrmCtrl::RunKeepingActivation(const std::function<void()>& command) {
    // The command may delete this window. The guarded pointer turns null then, and no member is
    // touched afterwards.
    const QPointer<TfrmCtrl> self(this);
    const bool active = isActiveWindow();
    command();
    if (self && active) {
        TakeActivationBack();
    }
}

void TfrmCtrl::TakeActivationBack() {
    // With a modal child open, activating this window would pull the front away from the dialog
    // the user has to answer.
    if (!isVisible() || !isEnabled() || HasModalChild()) {
        return;
    }
    plat::ActivateWindow(*this);
    // A rename editor kept open after a refused name keeps the keys.
    if (!edtTaskName->isVisible()) {
        tvCtrlTasks->setFocus();
    }
}

// Runs the drop and gives the activation back to the window the drag came from. For a drag from
// window A into window B, home is A, and A is activated again if it was active before. A source
// that is no view of such a window makes this window the home.
void TfrmCtrl::RunDrop(QObject* source, const std::function<void()>& drop) {
    // The window the drag came from is the one the person works in.
    const auto* view = qobject_cast<QWidget*>(source);
    auto* from = view ? qobject_cast<TfrmCtrl*>(view->window()) : nullptr;
    const QPointer<TfrmCtrl> home(from ? from : this);
    const bool active = home->isActiveWindow();
    drop();
    // A drop that asks where the containers go keeps its menu over the tree it was dropped
    // on, and that tree in front: the menu gives the activation back when it closes.
    const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && menu->parentWidget() && menu->parentWidget()->window() == this) {
        return;
    }
    // The drop may have closed the home window, in which case the pointer is null by now.
    if (home && active) {
        home->TakeActivationBack();
    }
}

// Writes the head of a container's log into its record. The current row is tried first and needs
// both numbers to match; otherwise FindTask looks for it. The result is true only for the current
// container, so false means either another container was updated or none was found.
bool TfrmCtrl::UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) {
    TTaskBase* current = GetSelectedTask();
    TTaskBase* target = nullptr;
    bool isCurrent = false;
    if (current && current->No == taskNo && GetPrjNo() == prjNo) {
        target = current;
        isCurrent = true;
    } else {
        target = FindTask(prjNo, taskNo);
    }
    if (target) {
        target->SelectedLogNo = head.LogNo;
        target->LastLogDate = head.Updated;
        // The record is changed directly, without a signal from the model, so the repaint has to
        // be asked for.
        tvCtrlTasks->viewport()->update();
    }
    return isCurrent;
}

// Named calls -------------------------------------------------------------------------

void TfrmCtrl::ClearDisplayedTree() {
    FilteredCount = 0;
    if (DetailWindow) {
        // Followers hear of the clearing while the nodes still exist and can let go of their
        // pointers; the remembered selection is reset before Clear for the same reason.
        // TreeCleared comes once the nodes are gone.
        TellRowFollowers(*DetailWindow, &TTreeRowFollower::TreeClearing);
        SelectionProc->Reset();
        if (TTaskTreeModel* model = tvCtrlTasks->TaskModel()) {
            model->Clear();
        }
        TellRowFollowers(*DetailWindow, &TTreeRowFollower::TreeCleared);
        DetailWindow->ClearLogs();
    }
    DeepestLevel = 1;
}

void TfrmCtrl::ShowTreeCounts() {
    if (TreeProc) {
        pnlFilteredCaption->setText(QString::fromStdString(TreeProc->GetStatusText(FilteredCount)));
    }
}

void TfrmCtrl::SelectTaskNode(TTaskViewNode* node) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    const TTaskBase* before = GetSelectedTask();
    BeginBusy();
    if (!node || !model) {
        // Without a node there is no current row any more, but NoUpdate leaves the selected rows
        // as they are.
        tvCtrlTasks->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        // Toggle flips this row's selection and leaves the other rows alone: an unselected row
        // becomes selected, a selected one loses its selection, and the row becomes current in
        // both cases.
        tvCtrlTasks->selectionModel()->setCurrentIndex(
            model->IndexOf(node), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    }
    EndBusy();
    SelectionProc->Remember(*tvCtrlTasks);
    // Has to follow EndBusy, since it returns early while the window is busy. If a caller holds a
    // busy section of its own, the detail window is left to that caller.
    followCurrentTask(before);
}

// Replaces the whole selection by the given nodes, which must belong to the displayed model; the
// last one becomes the current row. An empty list clears both the selection and the current row.
void TfrmCtrl::SelectTaskNodes(const std::vector<TTaskViewNode*>& nodes) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    const TTaskBase* before = GetSelectedTask();
    BeginBusy();
    QItemSelectionModel* selection = tvCtrlTasks->selectionModel();
    selection->clearSelection();
    if (nodes.empty() || !model) {
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        // The rows are collected first and selected in one call, so the view handles one change
        // instead of one per node.
        QItemSelection rows;
        for (TTaskViewNode* node : nodes) {
            const QModelIndex index = model->IndexOf(node);
            rows.select(index, index);
        }
        selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just made.
        selection->setCurrentIndex(model->IndexOf(nodes.back()), QItemSelectionModel::NoUpdate);
    }
    EndBusy();
    SelectionProc->Remember(*tvCtrlTasks);
    followCurrentTask(before);
}

void TfrmCtrl::followCurrentTask(const TTaskBase* before) {
    // A view beside the tree moved the current container: the caption and the tabs show the
    // new one, as after a click in the tree; the keys stay in the view that moved it.
    TTaskBase* current = GetSelectedTask();
    // The old task is compared by address and not read, so it does no harm if that record has gone
    // in the meantime.
    if (current == before || IsBusy() || !DetailWindow) {
        return;
    }
    ShowOwnerStatus();
    DetailWindow->SelectTask(current, nullptr);
}

int32_t TfrmCtrl::GetSelectedTaskNo() {
    TTaskBase* task = GetSelectedTask();
    return task ? task->No : -1;
}

std::string TfrmCtrl::GetSelectedTaskAddress() {
    TTaskBase* task = GetSelectedTask();
    // A container without a project record has no address and gives an empty string, like no
    // container at all.
    if (!task || !task->GetPrjSvc()) {
        return {};
    }
    return BuildTaskAddress(task->GetMainPrjNo(), task->GetPrjNo(), task->No);
}

// Also returns the current task, so a caller need not fetch it again; with none the text is
// emptied.
TTaskBase* TfrmCtrl::ShowOwnerStatus() {
    TTaskBase* task = GetSelectedTask();
    sbOwner->setText(task ? plat::FromAnsi("Owner : " + task->OwnerID + ", " + "Coordinator" + " : "
                         + task->CoordinatorID)
                          : QString());
    return task;
}

// Leaves the editor's text alone. When a focused control is hidden, Qt moves the focus on to
// another one, so the tree gets it after the hiding and not before.
void TfrmCtrl::HideRenameEditor(bool focusTree) {
    if (edtTaskName->isVisible()) {
        edtTaskName->hide();
    }
    if (focusTree && tvCtrlTasks->isVisible()) {
        tvCtrlTasks->setFocus();
    }
}

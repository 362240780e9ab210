#include "client/tasks/srcCtrl.h"

#include "client/shell/srcClientConfig.h"
#include "client/tasks/srcCtrlMainParts.h"
#include "client/tasks/srcDetailWindowParts.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskIcons.h"
#include "client/tasks/srcTaskRowDelegate.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/AppAddress.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/DragScroll.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/ViewDrag.h"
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

TCtrlMainParts* ctrlMainParts = nullptr;

QString qs(std::string_view text) { return plat::AnsiCodec::ToUnicode(text); }

// The hint text and the name of a displayed row's container; empty for other rows.
QString rowName(const QModelIndex& index) {
    const TTaskViewNode* node = TTaskTreeModel::NodeOf(index);
    return node && node->Record() ? qs(node->Record()->Name) : QString();
}

// Rows of the visible tree before the node in document order: the grid's row of it.
int absoluteIndex(const TTaskViewNode* node, const TTaskTreeModel& model) {
    int index = 0;
    int found = -1;
    model.Tree().ForEach([&](TTaskViewNode* n) {
        if (n == node) {
            found = index;
            return false;
        }
        ++index;
        return true;
    });
    return found;
}

} // namespace

void SetCtrlMainParts(TCtrlMainParts* parts) { ctrlMainParts = parts; }
TCtrlMainParts* CtrlMainParts() { return ctrlMainParts; }

TfrmCtrl::TfrmCtrl(QWidget* parent)
    : TMyModalParentForm(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    buildControls();
    FormCreate();
}

TfrmCtrl::~TfrmCtrl() { FormDestroy(); }

const plat::ImageList& TfrmCtrl::TaskImages() const {
    if (TCtrlMainParts* parts = CtrlMainParts()) {
        return parts->TaskImages();
    }
    return *ownImages_;
}

void TfrmCtrl::buildControls() {
    ownImages_ = std::make_unique<plat::ImageList>(plat::MakeTaskIconList());
    auto* layout = new QVBoxLayout(this);
    // A narrow tool window: the user may make it narrower than its controls like.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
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
    popMiniTree = new QMenu(this);
    popMiniTree->addAction(QStringLiteral("Select root nodes"), this, [this] { lblMiniTreeClick(); });
    popMiniTree->addAction(QStringLiteral("Clear Selection"), this, [this] { miClearSelectionClick(); });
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
    buildQuickSearch();
    right->addWidget(pnlQuickSearchTop);
    tvCtrlTasks = new TTaskTreeView(pnlRightBody);
    tvCtrlTasks->setIndentation(23);
    tvCtrlTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvCtrlTasks->setExpandsOnDoubleClick(false);
    tvCtrlTasks->setMouseTracking(true);
    hcTask = tvCtrlTasks->header();
    hcTask->setStretchLastSection(false);
    hcTask->setDefaultAlignment(Qt::AlignCenter);
    hcTask->setSectionResizeMode(QHeaderView::Interactive);
    right->addWidget(tvCtrlTasks, 1);
    pnlFilteredCaption = new QLabel(pnlRightBody);
    pnlFilteredCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlFilteredCaption->setTextFormat(Qt::PlainText);
    right->addWidget(pnlFilteredCaption);

    docks->addWidget(pnlLeftBody, plat::alLeft);
    docks->addWidget(spBody, plat::alLeft);
    docks->addWidget(pnlRightBody, plat::alClient);
    spBody->SetAlign(plat::alLeft);
    spBody->SetActiveControl(pnlLeftBody);
    layout->addWidget(pnlBody, 1);

    sbControl = new QStatusBar(this);
    sbRole = new QLabel(sbControl);
    sbRole->setMinimumWidth(200);
    sbRole->setTextFormat(Qt::PlainText);
    sbOwner = new QLabel(sbControl);
    sbOwner->setMinimumWidth(200);
    sbOwner->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbOwner->setTextFormat(Qt::PlainText);
    sbControl->addWidget(sbRole, 1);
    sbControl->addPermanentWidget(sbOwner);
    layout->addWidget(sbControl);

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

    edtTaskName = new QLineEdit(tvCtrlTasks->viewport());
    edtTaskName->setMaxLength(100);
    edtTaskName->hide();
    popCtrlTasks = new QMenu(this);
}

void TfrmCtrl::buildQuickSearch() {
    pnlQuickSearchTop = new QWidget(pnlRightBody);
    auto* grid = new QVBoxLayout(pnlQuickSearchTop);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    const auto row = [this, grid](const char* caption) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(QString::fromLatin1(caption), pnlQuickSearchTop);
        label->setFixedWidth(80);
        line->addWidget(label);
        grid->addLayout(line);
        return line;
    };
    const auto searchBox = [this](const char* hint) {
        auto* box = new QComboBox(pnlQuickSearchTop);
        box->setEditable(true);
        box->setToolTip(QString::fromLatin1(hint));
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
    if (TCtrlMainParts* parts = CtrlMainParts()) {
        btnGoBack->setMenu(parts->BackMenu());
        btnGoForward->setMenu(parts->ForwardMenu());
    }
    sbRole->setText(qs(GetRoleCaption()));
    sbOwner->clear();
    LogDragProc = std::make_unique<TTaskLogDragProc>(this);
    connectEvents();
    // The auto-scrollers wrap the drag handlers, so they come after them.
    treeScroll_ = std::make_unique<TDragScrollTreeViewProc>(tvCtrlTasks);
    miniScroll_ = std::make_unique<TDragScrollTreeViewProc>(tvMiniTree);
    previewKeys();
}

void TfrmCtrl::FormDestroy() {
    if (TaskClipBoard) {
        TaskClipBoard->ForgetSource(this);
    }
    treeScroll_.reset();
    miniScroll_.reset();
    LogDragProc.reset();
    frIconsSelector->FreeCells();
}

void TfrmCtrl::AttachTreeBuilder(TTaskTreeProc* builder) {
    TreeProc = builder;
    const plat::ImageList& images = TaskImages();
    static const plat::ImageList overlays = plat::MakeOverlayIconList();
    tvMiniTree->SetTaskModel(&builder->MiniTree());
    tvMiniTree->SetRowDelegate(new TTaskRowDelegate(true, images, overlays, tvMiniTree));
    tvCtrlTasks->SetTaskModel(&builder->DisplayedTree());
    auto* delegate = new TTaskRowDelegate(false, images, overlays, tvCtrlTasks);
    delegate->SetWindowState([this](const TTaskViewNode* node) {
        return RowWindowState(DetailWindow, IsCounted(node));
    });
    tvCtrlTasks->SetRowDelegate(delegate);
    static const plat::ImageList categories = plat::MakeCategoryIconList();
    builder->DisplayedTree().SetHeaderImageSource([](int i) { return categories.Icon(i); });
    builder->SetMiniTreeView(tvMiniTree);
    hcTask->setSectionResizeMode(QHeaderView::Interactive);
    hcTask->setStretchLastSection(false);
    hcTask->resizeSection(0, 150);
    hcTask->resizeSection(1, 32);
    connect(hcTask, &QHeaderView::sectionResized, this, &TfrmCtrl::sectionResized,
        Qt::UniqueConnection);
    connect(tvCtrlTasks, &QTreeView::expanded, this,
        [this](const QModelIndex& i) { tvCtrlTasksExpanded(TTaskTreeModel::NodeOf(i)); });
    connect(tvCtrlTasks, &QTreeView::collapsed, this,
        [this](const QModelIndex& i) { tvCtrlTasksCollapsed(TTaskTreeModel::NodeOf(i)); });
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
        if (TCtrlMainParts* parts = CtrlMainParts()) {
            parts->GoBack();
        }
    });
    connect(btnGoForward, &QToolButton::clicked, this, [] {
        if (TCtrlMainParts* parts = CtrlMainParts()) {
            parts->GoForward();
        }
    });
    connect(btnMeOwner, &QToolButton::clicked, this, [this] { btnMeOwnerClick(); });
    connect(btnMeCoordinator, &QToolButton::clicked, this, [this] { btnMeCoordinatorClick(); });
    connect(btnIconSelector, &QToolButton::clicked, this, [this] { btnIconSelectorClick(); });
    connect(btnClearIcons, &QToolButton::clicked, this, [this] { btnClearIconsClick(); });
    connect(cbAddress->lineEdit(), &QLineEdit::returnPressed, this, [this] { btnGoClick(); });
    tvMiniTree->viewport()->installEventFilter(this);
    connect(tvMiniTree, &QWidget::customContextMenuRequested, this,
        [this](QPoint p) { popMiniTree->popup(tvMiniTree->viewport()->mapToGlobal(p)); });
    for (QScrollBar* bar : { tvCtrlTasks->verticalScrollBar(), tvCtrlTasks->horizontalScrollBar() }) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { treeScrolled(); });
    }
    tvCtrlTasks->viewport()->installEventFilter(this);
    lblMiniTree->installEventFilter(this);
    imgIconSelector->installEventFilter(this);
    lblIconSelector->installEventFilter(this);

    plat::ViewDrag* drag = plat::ViewDrag::Of(tvCtrlTasks);
    drag->OnDragOver = [](QObject*, QObject* source, QPoint, plat::TDragState, bool& accept) {
        // Logs from a detail window's log list only; the views take containers themselves.
        accept = qobject_cast<QListView*>(source) != nullptr;
    };
    drag->OnDragDrop = [this](QObject*, QObject* source, QPoint pos) {
        auto* list = qobject_cast<QListView*>(source);
        const TTaskViewNode* node = TTaskTreeModel::NodeOf(tvCtrlTasks->indexAt(pos));
        if (!list || !node || !node->Record()) {
            return;
        }
        LogDragProc->Reset();
        LogDragProc->SourceWindow = list->window();
        LogDragProc->TargetTask = node->Record();
    };
    drag->OnEndDrag = [this](QObject*, QObject*, QPoint) { tvCtrlTasksEndDrag(); };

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
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != form_) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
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
    return ::GetRoleCaption(ClientConfig && ClientConfig->IsAdmin,
        ClientConfig && ClientConfig->CanChangeOwners);
}

// Virtual operations --------------------------------------------------------------------

int32_t TfrmCtrl::GetPNo() {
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
    const TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    return node ? node->Record() : nullptr;
}

void TfrmCtrl::SelectionChanged(TfrmProgress* progress) {
    if (IsBusy() || !DetailWindow) {
        return;
    }
    ShowOwnerStatus();
    SelectionProc->Remember(*tvCtrlTasks);
    const TTaskViewNode* node = tvCtrlTasks->CurrentNode();
    DetailWindow->SelectTask(node ? node->Record() : nullptr, progress);
    if (isVisible() && isEnabled()) {
        tvCtrlTasks->setFocus();
    }
}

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
        tvCtrlTasks->viewport()->update();
    }
    return isCurrent;
}

// Named calls -------------------------------------------------------------------------

void TfrmCtrl::ClearDisplayedTree() {
    FilteredCount = 0;
    if (DetailWindow) {
        DetailWindow->GanttClearChart();
        DetailWindow->FormulaReset();
        SelectionProc->Reset();
        if (TTaskTreeModel* model = tvCtrlTasks->TaskModel()) {
            model->Clear();
        }
        DetailWindow->GanttClear();
        DetailWindow->ClearLogs();
    }
    DeepestLevel = 1;
}

void TfrmCtrl::SelectTaskNode(TTaskViewNode* node) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    BeginBusy();
    if (!node || !model) {
        tvCtrlTasks->selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        tvCtrlTasks->selectionModel()->setCurrentIndex(model->IndexOf(node),
            QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    }
    EndBusy();
    SelectionProc->Remember(*tvCtrlTasks);
}

void TfrmCtrl::SelectTaskNodes(const std::vector<TTaskViewNode*>& nodes) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    BeginBusy();
    QItemSelectionModel* selection = tvCtrlTasks->selectionModel();
    selection->clearSelection();
    if (nodes.empty() || !model) {
        selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    } else {
        QItemSelection rows;
        for (TTaskViewNode* node : nodes) {
            const QModelIndex index = model->IndexOf(node);
            rows.select(index, index);
        }
        selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->setCurrentIndex(model->IndexOf(nodes.back()), QItemSelectionModel::NoUpdate);
    }
    EndBusy();
    SelectionProc->Remember(*tvCtrlTasks);
}

int32_t TfrmCtrl::GetSelectedTaskNo() {
    TTaskBase* task = GetSelectedTask();
    return task ? task->No : -1;
}

std::string TfrmCtrl::GetSelectedTaskAddress() {
    TTaskBase* task = GetSelectedTask();
    if (!task || !task->GetPrjSvc()) {
        return {};
    }
    return BuildTaskAddress(task->GetMainPrjNo(), task->GetPrjNo(), task->No);
}

TTaskBase* TfrmCtrl::ShowOwnerStatus() {
    TTaskBase* task = GetSelectedTask();
    sbOwner->setText(task ? qs("Owner : " + task->OwnerID + ", " + "Coordinator" + " : "
                                + task->CoordinatorID)
                          : QString());
    return task;
}

void TfrmCtrl::HideRenameEditor(bool focusTree) {
    if (edtTaskName->isVisible()) {
        edtTaskName->hide();
    }
    if (focusTree && tvCtrlTasks->isVisible()) {
        tvCtrlTasks->setFocus();
    }
}

// Mouse, drag and keys ------------------------------------------------------------------

bool TfrmCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && watched == tvCtrlTasks) {
        if (!SelectionProc->IsUnchanged(*tvCtrlTasks)) {
            SelectionChanged(nullptr);
        }
    }
    if (watched == tvCtrlTasks->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The right pane changed (the window, the splitter or a scroll bar): the
            // columns keep filling the header from the right.
            FitHeaderSections(true, true);
        }
        if (event->type() == QEvent::Wheel) {
            // The wheel scrolls first; the tabs follow the new position.
            QTimer::singleShot(0, this, [this] { treeScrolled(); });
        }
        if (treeMouseEvent(event)) {
            return true;
        }
    } else if (watched == tvMiniTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A Ctrl+click on the current node changes the selection without a change of the
        // current node, so it applies the filter itself.
        auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex at = tvMiniTree->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier)
            && at.isValid() && at == tvMiniTree->currentIndex() && !IsBusy()) {
            QTimer::singleShot(0, this, [this] { ApplyFilter(); });
        }
    } else if (watched == lblMiniTree) {
        if (event->type() == QEvent::MouseButtonRelease) {
            lblMiniTreeClick();
        } else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const bool in = event->type() == QEvent::Enter;
            lblMiniTree->setStyleSheet(
                in ? QStringLiteral("color: red; text-decoration: underline") : QString());
        }
    } else if ((watched == imgIconSelector || watched == lblIconSelector)
        && event->type() == QEvent::MouseButtonRelease) {
        btnIconSelectorClick();
    }
    return TMyModalParentForm::eventFilter(watched, event);
}

bool TfrmCtrl::treeMouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        tvCtrlTasks->setFocus();
        if (!DetailWindow) {
            return true;
        }
        HideRenameEditor(false);
        SelectionProc->MouseDown(*tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        SelectionProc->MouseMove(*tvCtrlTasks, m->buttons(), m->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!DetailWindow) {
            return true;
        }
        const QModelIndex node
            = SelectionProc->MouseUp(*tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        mouseUpDone(m->button() == Qt::RightButton ? node : QModelIndex());
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!DetailWindow) {
            return true;
        }
        // The form library's order: the double click, then the press it came with, which
        // the double click's guard keeps from selecting again.
        SelectionProc->DblClick(*tvCtrlTasks, m->position().toPoint());
        tvCtrlTasksDblClick();
        SelectionProc->MouseDown(*tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

void TfrmCtrl::mouseUpDone(const QModelIndex& rightClicked) {
    if (!SelectionProc->IsUnchanged(*tvCtrlTasks)) {
        SelectionChanged(nullptr);
    }
    if (rightClicked.isValid()) {
        UpdateTaskPopup(TTaskTreeModel::NodeOf(rightClicked));
        if (!popCtrlTasks->isEmpty()) {
            popCtrlTasks->popup(QCursor::pos());
        }
    }
}

void TfrmCtrl::startDrag() {
    HideRenameEditor(false);
    // The drag carries the view; its window is the source window.
    QTimer::singleShot(0, this, [view = QPointer<TTaskTreeView>(tvCtrlTasks)] {
        if (view) {
            plat::ViewDrag::Of(view)->BeginDrag();
        }
    });
}

void TfrmCtrl::tvCtrlTasksDblClick() { }

void TfrmCtrl::tvCtrlTasksExpanded(TTaskViewNode* node) {
    SyncGanttExpand(node, true);
    SyncFormulaExpand(node);
}

void TfrmCtrl::tvCtrlTasksCollapsed(TTaskViewNode* node) {
    SyncGanttExpand(node, false);
    SyncFormulaExpand(node);
}

void TfrmCtrl::tvCtrlTasksEndDrag() {
    SelectionProc->EndDrag();
    if (DetailWindow) {
        DetailWindow->HideDropTargetCtrl();
    }
}

bool TfrmCtrl::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!DetailWindow) {
        return false;
    }
    const int entry = CtrlShortCutEntry(ShortCutOfKey(key, modifiers));
    if (entry < 0) {
        return false;
    }
    if (entry == 18 && !(tvCtrlTasks->isVisible() && tvCtrlTasks->hasFocus())) {
        return false;
    }
    switch (entry) {
    case 0:
        if (QWidget* detail = DetailWindow->Window()) {
            detail->activateWindow();
            detail->setFocus();
        }
        break;
    case 11:
        ModifyTask();
        break;
    case 16:
        Reload();
        break;
    case 17:
        NewSubTask();
        break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
        if (OnTaskCommand) {
            OnTaskCommand(entry);
        }
        break;
    default:
        ActivateProjectTab(ProjectTabOfEntry(entry));
        break;
    }
    return true;
}

void TfrmCtrl::ActivateProjectTab(int index) {
    if (!DetailWindow || index < 0 || index >= DetailWindow->ProjectTabCount()) {
        return;
    }
    TCtrlMainParts* parts = CtrlMainParts();
    TDetailWindowParts* detail = parts ? parts->GetDetailView(index) : nullptr;
    if (!detail) {
        return;
    }
    if (detail != DetailWindow) {
        parts->ShowDetailView(detail);
    }
    if (TfrmCtrl* ctrl = detail->GetCtrlForm()) {
        ctrl->SetFocus();
    }
}

// Mini-tree ------------------------------------------------------------------------------

void TfrmCtrl::selectAllMiniRoots() {
    TTaskTreeModel* model = tvMiniTree->TaskModel();
    if (!model) {
        return;
    }
    QItemSelection roots;
    for (TTaskViewNode* n = model->FirstRoot(); n; n = n->NextSibling()) {
        const QModelIndex index = model->IndexOf(n);
        roots.select(index, index);
    }
    tvMiniTree->selectionModel()->select(
        roots, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmCtrl::lblMiniTreeClick() {
    if (IsBusy()) {
        return;
    }
    BeginBusy();
    selectAllMiniRoots();
    EndBusy();
    ApplyFilter();
}

void TfrmCtrl::miClearSelectionClick() {
    const QModelIndex current = tvMiniTree->currentIndex();
    tvMiniTree->selectionModel()->clearSelection();
    if (current.isValid()) {
        tvMiniTree->selectionModel()->select(
            current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ApplyFilter();
}

void TfrmCtrl::miCollapseClick() {
    for (const QModelIndex& index : tvMiniTree->selectionModel()->selectedRows()) {
        tvMiniTree->collapse(index);
        // The whole subtree closes, not only its top row.
        std::vector<QModelIndex> stack { index };
        while (!stack.empty()) {
            const QModelIndex i = stack.back();
            stack.pop_back();
            tvMiniTree->collapse(i);
            for (int r = 0; r < tvMiniTree->model()->rowCount(i); ++r) {
                stack.push_back(tvMiniTree->model()->index(r, 0, i));
            }
        }
    }
}

void TfrmCtrl::miExpandClick() {
    for (const QModelIndex& index : tvMiniTree->selectionModel()->selectedRows()) {
        tvMiniTree->expandRecursively(index);
    }
}

// Address bar -----------------------------------------------------------------------------

void TfrmCtrl::btnGoClick() {
    plat::BusyCursor busy;
    HideRenameEditor(false);
    if (TCtrlMainParts* parts = CtrlMainParts()) {
        if (const auto address = plat::AnsiCodec::FromUnicode(cbAddress->currentText())) {
            parts->GoToAddress(*address);
        }
    }
}

void TfrmCtrl::btnShowMainClick() {
    if (TCtrlMainParts* parts = CtrlMainParts()) {
        parts->RestoreFromTray();
    }
}

// Scrolling and expanding in step with the detail window ----------------------------------

TTaskViewNode* TfrmCtrl::topVisibleNode() const {
    return TTaskTreeModel::NodeOf(tvCtrlTasks->indexAt(QPoint(1, 1)));
}

void TfrmCtrl::treeScrolled() {
    HideRenameEditor(false);
    SyncGanttScroll();
    SyncFormulaScroll();
}

void TfrmCtrl::SyncGanttScroll() {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    if (!DetailWindow || !model || !model->FirstRoot()
        || !DetailWindow->IsActiveTab(TDetailWindowParts::tabGantt)
        || DetailWindow->GanttRowCount() == 0) {
        return;
    }
    const TTaskViewNode* top = topVisibleNode();
    if (!top || !top->Record()) {
        return;
    }
    const int row = DetailWindow->GanttRowOf(*top->Record());
    if (row < 0 || row == DetailWindow->GanttTopRow()) {
        return;
    }
    DetailWindow->SetGanttScrollFeedback(false);
    DetailWindow->GanttScrollToRow(row);
    DetailWindow->SetGanttScrollFeedback(true);
}

void TfrmCtrl::SyncFormulaScroll() {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    if (!DetailWindow || !model || !DetailWindow->IsActiveTab(TDetailWindowParts::tabFormula)
        || !DetailWindow->FormulaBuilt() || DetailWindow->FormulaIsUpdating()) {
        return;
    }
    const TTaskViewNode* top = topVisibleNode();
    const int row = top ? absoluteIndex(top, *model) : -1;
    if (row < 0 || row == DetailWindow->FormulaTopRow()) {
        return;
    }
    DetailWindow->FormulaHideCellEditor();
    DetailWindow->FormulaBeginUpdate();
    DetailWindow->FormulaSetTopRow(row);
    DetailWindow->FormulaEndUpdate();
}

void TfrmCtrl::SyncGanttExpand(TTaskViewNode* node, bool expanded) {
    if (!DetailWindow || !node || !node->Record()
        || !DetailWindow->IsActiveTab(TDetailWindowParts::tabGantt)
        || DetailWindow->GanttRowCount() == 0) {
        return;
    }
    DetailWindow->GanttExpandRow(*node->Record(), expanded);
}

void TfrmCtrl::SyncFormulaExpand(TTaskViewNode* node) {
    TTaskTreeModel* model = tvCtrlTasks->TaskModel();
    if (!DetailWindow || !node || !model
        || !DetailWindow->IsActiveTab(TDetailWindowParts::tabFormula)
        || !DetailWindow->FormulaBuilt()) {
        return;
    }
    int row = absoluteIndex(node, *model);
    if (row < 0) {
        return;
    }
    const int height = DetailWindow->FormulaDefaultRowHeight();
    // The node's descendants in document order, one grid row each.
    std::vector<TTaskViewNode*> stack;
    for (TTaskViewNode* c = node->LastChild(); c; c = c->PrevSibling()) {
        stack.push_back(c);
    }
    while (!stack.empty()) {
        TTaskViewNode* d = stack.back();
        stack.pop_back();
        ++row;
        bool shown = true;
        for (TTaskViewNode* p = d->Parent(); p && shown; p = p == node ? nullptr : p->Parent()) {
            shown = p->Expanded;
        }
        DetailWindow->FormulaSetRowHeight(row, shown ? height : 0);
        for (TTaskViewNode* c = d->LastChild(); c; c = c->PrevSibling()) {
            stack.push_back(c);
        }
    }
}

// Header -----------------------------------------------------------------------------------

bool TfrmCtrl::SetHeaderSectionWidth(int index, int width) {
    if (!hcTask->model() || hcTask->count() < 2) {
        return false;
    }
    TNameColumnLimits limits;
    limits.Indent = tvCtrlTasks->indentation();
    limits.DeepestLevel = DeepestLevel;
    limits.IconWidth = TaskImages().Width();
    limits.HeaderClientWidth = tvCtrlTasks->viewport()->width();
    const int fitted = index == 1 ? OwnerColumnWidth(width) : NameColumnWidth(width, limits);
    if (hcTask->sectionSize(index) == fitted) {
        return false;
    }
    hcTask->resizeSection(index, fitted);
    return true;
}

void TfrmCtrl::FitHeaderSections(bool fromRight, bool repaint) {
    HideRenameEditor(false);
    if (headerGuard_ || !hcTask->model() || hcTask->count() < 2) {
        return;
    }
    headerGuard_ = true;
    const int client = tvCtrlTasks->viewport()->width();
    bool changed = SetHeaderSectionWidth(
        0, fromRight ? client - hcTask->sectionSize(1) : hcTask->sectionSize(0));
    changed = SetHeaderSectionWidth(1, client - hcTask->sectionSize(0)) || changed;
    if (repaint && changed) {
        tvCtrlTasks->viewport()->update();
    }
    headerGuard_ = false;
}

void TfrmCtrl::sectionResized() { FitHeaderSections(false, true); }

// Geometry and docking ---------------------------------------------------------------------

void TfrmCtrl::setSplitterCollapsed(bool collapsed) {
    if (collapsed && !spBody->Collapsed()) {
        spBody->Collapse();
    } else if (!collapsed && spBody->Collapsed()) {
        spBody->Expand();
    }
}

void TfrmCtrl::LoadGeometry() {
    if (!PositionConfig) {
        return;
    }
    TPositionConfig& positions = *PositionConfig;
    if (!positions.PrjToolRect.IsSaved()) {
        positions.DetailDocked = false;
    }
    const TSavedRect rect = CtrlWindowRect(positions.PrjToolRect);
    setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
    if (positions.TaskCateWidth > 1) {
        pnlLeftBody->resize(positions.TaskCateWidth, pnlLeftBody->height());
        pnlBody->layout()->invalidate();
    }
    setSplitterCollapsed(ClientConfig && !ClientConfig->TaskCateVisible);
    SetHeaderSectionWidth(0, tvCtrlTasks->viewport()->width() - positions.TreeColumnWidth);
    SetHeaderSectionWidth(1, positions.TreeColumnWidth);
}

void TfrmCtrl::SaveGeometry() {
    if (!PositionConfig) {
        return;
    }
    TPositionConfig& positions = *PositionConfig;
    const QRect g = geometry();
    positions.PrjToolRect = { g.left(), g.top(), g.width(), g.height() };
    if (ClientConfig) {
        ClientConfig->TaskCateVisible = !spBody->Collapsed();
    }
    positions.TaskCateWidth = spBody->Collapsed() ? spBody->RestoreSize() : pnlLeftBody->width();
    if (hcTask->model() && hcTask->count() > 1) {
        positions.TreeColumnWidth = hcTask->sectionSize(1);
    }
}

void TfrmCtrl::moveEvent(QMoveEvent* event) {
    TMyModalParentForm::moveEvent(event);
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmCtrl::resizeEvent(QResizeEvent* event) {
    TMyModalParentForm::resizeEvent(event);
    if (isVisible() && !userMoving_) {
        sizeMoveTimer_.start();
    }
}

void TfrmCtrl::changeEvent(QEvent* event) {
    TMyModalParentForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        HideRenameEditor(false);
    }
}

void TfrmCtrl::ExitSizeMove() {
    if (!DetailWindow) {
        return;
    }
    QWidget* detail = DetailWindow->Window();
    if (!detail) {
        return;
    }
    const QRect d = detail->frameGeometry();
    const QRect c = frameGeometry();
    const bool docked = DocksToDetail(d.left(), c.left(), c.width());
    if (PositionConfig) {
        PositionConfig->DetailDocked = docked;
    }
    if (docked) {
        SetBoundsAboveTaskbar(d.left() - c.width(), d.top(), d.height());
    }
}

void TfrmCtrl::SetBoundsAboveTaskbar(int left, int top, int height) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect whole = screen->geometry();
    const QRect work = screen->availableGeometry();
    TTaskbarPlace bar;
    bar.AtBottom = work.bottom() < whole.bottom();
    bar.Left = whole.left();
    bar.Right = whole.right() + 1;
    bar.Top = work.bottom() + 1;
    // The window moves by its frame; the guard keeps its own move from docking again.
    userMoving_ = true;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const int frameHeight = frame.height() - inner.height();
    const int fitted = HeightAboveTaskbar(bar, left, top, height);
    move(left, top);
    resize(inner.width(), fitted - frameHeight);
    userMoving_ = false;
}

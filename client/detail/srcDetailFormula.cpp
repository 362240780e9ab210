/*
 * Builds the formula tab of a detail window and connects its controls to the formula process it
 * inherits from. A host object answers the process's questions about the task tree by asking the
 * window for its current task-tree window each time. A roles struct makes the widgets and menus
 * first, so that host and controls exist when the process receives them. Grid callbacks, signals
 * and event filters then carry keys, clicks, scrolling and tips to the process. Show, move and
 * resize events queue one pass that levels the value rows with the tree rows.
 */
#include "client/detail/srcDetailFormula.h"

#include "client/detail/srcDetailForm.h"
#include "client/detail/srcDetailRules.h"
#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcFormulaGrid.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskFilterProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/StringGrid.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The formula interfaces carry tree nodes as untyped pointers, and this cast checks nothing. A
// pointer passed in must have been a TTaskViewNode pointer when it lost its type, and most callers
// below dereference the result at once, so it must not be null either.
TTaskViewNode* ViewNode(void* node) {
    return static_cast<TTaskViewNode*>(node);
}

// The window's task-tree window as the tab reads it.
class TDetailFormulaHost : public TFormulaHost, public TFormulaTree {
public:
    explicit TDetailFormulaHost(TfrmDetail& window)
        : window_(window) { }

    // One object plays both host and tree. The tree is null while the window has no task-tree
    // window, and since each method looks that window up again, a held pointer follows a change of
    // tree window.
    TFormulaTree* FormulaTree() override { return window_.GetCtrlForm() ? this : nullptr; }
    bool IsFormulaTabActive() const override { return window_.IsActiveTab(TfrmDetail::tabFormula); }
    void DisablePanels() override { window_.DisablePanels(); }
    void EnablePanels() override { window_.EnablePanels(); }

    std::vector<void*> Nodes() const override { return TreeRowNodes(window_.GetCtrlForm()); }
    TTaskBase* Task(void* node) const override { return ViewNode(node)->Record(); }
    // A project window shows its whole tree unless its filter is on; the other windows'
    // trees are what a search found, and only the rows it counted take part.
    bool RowFilterOn() const override {
        if (window_.Kind() != TDetailWindowRoles::dkProject) {
            return true;
        }
        const auto* ctrl = dynamic_cast<const TfrmTaskControl*>(window_.GetCtrlForm());
        // Each link of the chain may be missing, and any missing one counts as no filter, so the
        // whole tree takes part.
        return ctrl && ctrl->FilterProc && ctrl->FilterProc->SearchOption
            && ctrl->FilterProc->SearchOption->IsActive();
    }
    bool IsCounted(void* node) const override {
        TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl && ctrl->IsCounted(ViewNode(node));
    }
    // Looks only at the ancestors, so a collapsed node is not hidden itself, but everything below
    // it is. With A above B above C, A collapsed and B expanded, the walk for C passes B and stops
    // at A with true.
    bool IsHidden(void* node) const override {
        const TTaskTreeModel* model = treeModel();
        if (!model) {
            return false;
        }
        const TTaskTreeView& view = *window_.GetCtrlForm()->tvCtrlTasks;
        for (TTaskViewNode* p = ViewNode(node)->Parent(); p; p = p->Parent()) {
            // An ancestor without a valid index has no row that could be collapsed, so it is
            // passed over.
            const QModelIndex index = model->IndexOf(p);
            if (index.isValid() && !view.isExpanded(index)) {
                return true;
            }
        }
        return false;
    }
    bool IsSelected(void* node) const override { return ViewNode(node)->Selected; }
    void* TopNode() const override {
        const TTaskTreeModel* model = treeModel();
        if (!model) {
            return nullptr;
        }
        const TTaskTreeView& view = *window_.GetCtrlForm()->tvCtrlTasks;
        // The point lies just inside the viewport's corner, so it hits the topmost row in view
        // even when that row is partly scrolled away.
        return TTaskTreeModel::NodeOf(view.indexAt(QPoint(1, 1)));
    }
    // A null node leaves the scroll position as it is.
    void SetTopNode(void* node) override {
        const TTaskTreeModel* model = treeModel();
        if (model && node) {
            window_.GetCtrlForm()->tvCtrlTasks->scrollTo(
                model->IndexOf(ViewNode(node)), QAbstractItemView::PositionAtTop);
        }
    }
    void SelectTaskNodes(const std::vector<void*>& nodes) override {
        if (TfrmCtrl* ctrl = window_.GetCtrlForm()) {
            std::vector<TTaskViewNode*> list;
            for (void* n : nodes) {
                list.push_back(ViewNode(n));
            }
            ctrl->SelectTaskNodes(list);
        }
    }
    // A node may have no task record; its name is then empty.
    std::string RowName(void* node) const override {
        const TTaskInfo* task = ViewNode(node)->Record();
        return task ? task->GetDisplayText() : std::string();
    }
    // The address points into the task-tree window, so it must not be kept beyond that window's
    // life.
    const TTaskClassIDFileBase* ClassCache() const override {
        const TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl ? &ctrl->ClassFile : nullptr;
    }
    int RowHeight() const override { return TreeRowHeight(window_.GetCtrlForm()); }

private:
    // A non-null model also proves that the task-tree window exists, which is why the callers
    // above use GetCtrlForm() afterwards without testing it again.
    const TTaskTreeModel* treeModel() const {
        const TfrmCtrl* ctrl = window_.GetCtrlForm();
        return ctrl ? ctrl->tvCtrlTasks->TaskModel() : nullptr;
    }

    TfrmDetail& window_;
};

// The keys that move the value grid's selection.
bool isSelectKey(int key) {
    // Key down starts a selection and key up ends it, and both ask this function. Keep one shared
    // set, or a selection would be begun and not ended.
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

// The first call gives the page its layout and later calls return the same one. The cast is
// unchecked, so a page that already has a layout must have a vertical box.
QVBoxLayout* pageLayout(QWidget* page) {
    if (!page->layout()) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return static_cast<QVBoxLayout*>(page->layout());
}

QToolButton* textToolButton(QWidget* parent, const QString& caption) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The controls of the tab's pages, made before the controller that works on them.
struct TDetailFormulaRoles {
    explicit TDetailFormulaRoles(TfrmDetail& window);

    // Host and Ui are handed to the formula process by the derived class, so they have to be
    // complete when this struct's constructor returns.
    TDetailFormulaHost Host;
    TFormulaControls Ui;
    QToolButton* btnReloadFormulaGrid;
    QToolButton* imgFormulaMsgClose;
    QMenu* popFormulaData;
    QMenu* popFormulaSummary;
    QMenu* popFormulaGlobal;
};

// Every widget gets a parent under the window's pages and the menus get the window itself, so Qt
// deletes them with the window. The struct keeps plain pointers and frees nothing.
TDetailFormulaRoles::TDetailFormulaRoles(TfrmDetail& window)
    : Host(window) {
    auto* tools = new QWidget(window.pgFormulaTool);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(2, 2, 2, 2);
    btnReloadFormulaGrid = textToolButton(tools, QStringLiteral("Reload Grid"));
    Ui.btnSaveFormulaGrid = textToolButton(tools, QStringLiteral("Save"));
    Ui.btnSaveFormulaGrid->setObjectName(QStringLiteral("btnSaveFormulaGrid"));
    Ui.etFormulaValue = new QLineEdit(tools);
    Ui.etFormulaValue->setObjectName(QStringLiteral("etFormulaValue"));
    toolRow->addWidget(btnReloadFormulaGrid);
    toolRow->addWidget(Ui.btnSaveFormulaGrid);
    toolRow->addWidget(Ui.etFormulaValue, 1);
    pageLayout(window.pgFormulaTool)->addWidget(tools);

    auto* tab = new QWidget(window.pgFormulaGrid);
    tab->setObjectName(QStringLiteral("pnlFormulaTab"));
    Ui.pnlFormulaTab = tab;
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, tab);
    auto* grids = new QSplitter(Qt::Vertical, split);
    Ui.gdSummary = new plat::StringGrid(grids);
    Ui.gdSummary->setObjectName(QStringLiteral("gdSummary"));
    // Without bars of its own the summary relies on the shared left column: both grids report
    // theirs to SetLeftColumn when they scroll.
    Ui.gdSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ui.gdSummary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Ui.gdSummary->SetRowCount(7);
    // LevelWithTree adds up the heights of rows 0 and 1 as the fixed part, so this count and that
    // sum must change together.
    Ui.gdSummary->SetFixedRows(2);
    Ui.gdData = new plat::StringGrid(grids);
    Ui.gdData->setObjectName(QStringLiteral("gdData"));
    // As a child of the viewport the editor is placed in the cells' own coordinates and is clipped
    // with them. It also counts as a child of the grid for the shortcuts set in bindMenus.
    Ui.etFormulaCell = new QLineEdit(Ui.gdData->viewport());
    Ui.etFormulaCell->setObjectName(QStringLiteral("etFormulaCell"));
    Ui.etFormulaCell->hide();
    Ui.lvGlobal = new QTreeWidget(split);
    Ui.lvGlobal->setObjectName(QStringLiteral("lvGlobal"));
    Ui.lvGlobal->setRootIsDecorated(false);
    Ui.lvGlobal->setColumnCount(2);
    Ui.lvGlobal->setHeaderLabels({ QStringLiteral("Global Formula"), QStringLiteral("Total") });
    Ui.lvGlobal->setMouseTracking(true);
    // Spare width is shared 4 to 1 between the grids and the global list: 100 extra pixels give
    // about 80 and 20.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    tabLayout->addWidget(split, 1);

    auto* msg = new QWidget(tab);
    msg->setObjectName(QStringLiteral("pnlFormulaMsg"));
    Ui.pnlFormulaMsg = msg;
    auto* msgRow = new QHBoxLayout(msg);
    msgRow->setContentsMargins(0, 0, 0, 0);
    Ui.memoFormulaMsg = new QPlainTextEdit(msg);
    Ui.memoFormulaMsg->setReadOnly(true);
    Ui.memoFormulaMsg->setMaximumHeight(80);
    imgFormulaMsgClose = textToolButton(msg, QStringLiteral("x"));
    msgRow->addWidget(Ui.memoFormulaMsg, 1);
    msgRow->addWidget(imgFormulaMsgClose, 0, Qt::AlignTop);
    tabLayout->addWidget(msg);
    pageLayout(window.pgFormulaGrid)->addWidget(tab);

    popFormulaData = new QMenu(&window);
    popFormulaSummary = new QMenu(&window);
    popFormulaGlobal = new QMenu(&window);
}

class TControlEvents;

// The order of the bases matters: the roles come first, so the host and controls are built before
// the process that uses them and are destroyed after it.
class TDetailFormula : private TDetailFormulaRoles, public TFormulaProcess {
public:
    explicit TDetailFormula(TfrmDetail& window);
    ~TDetailFormula() override;

private:
    void gdDataDblClick();
    // The value rows stand level with their tree rows while the pair stands side by side.
    void LevelWithTree();
    void levelSoon();
    void gdDataKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void etFormulaValueKeyDown(QLineEdit* box, QKeyEvent* event);
    void piFormulaDeleteClick();
    void bindMenus();

    TfrmDetail& window_;
    // True from the moment a leveling pass is queued until it starts, so a burst of events queues
    // a single pass.
    bool levelPending_ = false;
    // The task-tree window whose moves and resizes realign the rows.
    QPointer<TfrmCtrl> watchedTree_;
    // Owned by context_. It is kept so that LevelWithTree can install the same filter on a
    // task-tree window that appears later.
    TControlEvents* placed_ = nullptr;
    // Every connection and event filter of the controller ends with it; the controls
    // belong to the window and may outlive it.
    QObject context_;
};

// The events of the tab's controls that Qt gives no signal for: keys of the value boxes,
// the in-place editor's exit and the global list's tips.
class TControlEvents : public QObject {
public:
    explicit TControlEvents(QObject* parent)
        : QObject(parent) { }

    // The handlers are optional, and each filter object sets only those it needs. A true result
    // from onKey or onTip keeps the event from the control; onPlaced only watches.
    std::function<bool(QLineEdit*, QKeyEvent*)> onKey;
    std::function<bool(QHelpEvent*)> onTip;
    std::function<void()> onPlaced;
    QWidget* hideOnExit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && onKey) {
            // The cast is unchecked, so a filter with onKey set may be installed on line edits
            // only.
            return onKey(static_cast<QLineEdit*>(watched), static_cast<QKeyEvent*>(event));
        }
        // One filter serves both value boxes. The comparison makes the in-place editor vanish on
        // losing the focus while the box in the tool row stays.
        if (event->type() == QEvent::FocusOut && watched == hideOnExit) {
            hideOnExit->hide();
        }
        if (event->type() == QEvent::ToolTip && onTip) {
            return onTip(static_cast<QHelpEvent*>(event));
        }
        const QEvent::Type type = event->type();
        if (onPlaced && (type == QEvent::Show || type == QEvent::Resize || type == QEvent::Move)) {
            onPlaced();
        }
        return false;
    }
};

// Host and Ui are the members inherited from the roles base, already filled in by the time the
// process base takes them.
TDetailFormula::TDetailFormula(TfrmDetail& window)
    : TDetailFormulaRoles(window)
    , TFormulaProcess(Host, Ui)
    , window_(window) {
    plat::StringGrid& data = *Ui.gdData;
    plat::StringGrid& summary = *Ui.gdSummary;
    data.OnDrawCell = [this](plat::StringGrid*, int col, int row, const QRect& rect, bool selected,
                          QPainter& canvas) { DrawDataCell(col, row, rect, selected, canvas); };
    summary.OnDrawCell
        = [this](plat::StringGrid*, int col, int row, const QRect& rect, bool selected,
              QPainter& canvas) { DrawSummaryCell(col, row, rect, selected, canvas); };
    data.OnSelectCell = [this](plat::StringGrid*, int col, int row) {
        // The editor goes first, so it does not stay open over a cell that is no longer the
        // selected one.
        HideCellEditor();
        ShowCellValue(col, row);
    };
    summary.OnSelectCell
        = [this](plat::StringGrid*, int col, int row) { UpdateSummaryHint(col, row); };
    // Scrolling the values also moves the tree, since their rows stand for its tasks. The
    // summary's callback below passes on the column alone.
    data.OnTopLeftChanged = [this](plat::StringGrid* grid) {
        SyncTreeScroll();
        SetLeftColumn(grid->LeftCol());
    };
    summary.OnTopLeftChanged = [this](plat::StringGrid* grid) { SetLeftColumn(grid->LeftCol()); };
    summary.OnColumnResize = [this](plat::StringGrid*) { CopyColumnWidths(); };
    data.OnMouseDown = [this](plat::StringGrid*, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers, QPoint) {
        if (button == Qt::LeftButton) {
            HideCellEditor();
            // The first argument is false only while Ctrl is held. The second is always true for a
            // mouse press, whereas the movement keys pass true there only with Shift.
            Selection().BeginSelect(!modifiers.testFlag(Qt::ControlModifier), true);
        }
    };
    data.OnMouseUp
        = [this](plat::StringGrid*, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
              if (button == Qt::LeftButton) {
                  Selection().EndSelect();
              }
          };
    data.OnKeyDown = [this](plat::StringGrid*, int key, Qt::KeyboardModifiers modifiers,
                         const QString& text) { gdDataKeyDown(key, modifiers, text); };
    data.OnKeyUp = [this](plat::StringGrid*, int key, Qt::KeyboardModifiers, const QString&) {
        if (isSelectKey(key)) {
            Selection().EndSelect();
        }
    };
    data.OnDblClick = [this](plat::StringGrid*) { gdDataDblClick(); };

    // Keeps Enter and Escape from the line edit once they are handled. A typed letter is ignored
    // by the handler, so the result is false and the box receives the letter as usual.
    const auto valueKeys = [this](QLineEdit* box, QKeyEvent* event) {
        etFormulaValueKeyDown(box, event);
        return event->isAccepted()
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                || event->key() == Qt::Key_Escape);
    };
    auto* keys = new TControlEvents(&context_);
    keys->onKey = valueKeys;
    keys->hideOnExit = Ui.etFormulaCell;
    Ui.etFormulaCell->installEventFilter(keys);
    Ui.etFormulaValue->installEventFilter(keys);

    auto* tips = new TControlEvents(&context_);
    tips->onTip = [this](QHelpEvent* help) {
        QTreeWidgetItem* item = Ui.lvGlobal->itemAt(help->pos());
        const QString tip = GetGlobalInfoTip(item);
        // An empty tip hides one left from another item. Returning true ends the event here, so
        // the list shows no tip of its own.
        tip.isEmpty() ? QToolTip::hideText()
                      : QToolTip::showText(help->globalPos(), tip, Ui.lvGlobal);
        return true;
    };
    // Tip events of a scrolling view arrive at its viewport, and their position is then already in
    // the coordinates itemAt expects.
    Ui.lvGlobal->viewport()->installEventFilter(tips);
    QObject::connect(Ui.lvGlobal, &QTreeWidget::currentItemChanged, &context_,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // The old item is switched off before the new one is switched on, so a reference both
            // share ends up highlighted. Either item can be null, as when the list is cleared.
            HighlightGlobalRefs(previous, false);
            HighlightGlobalRefs(current, true);
        });

    placed_ = new TControlEvents(&context_);
    placed_->onPlaced = [this] { levelSoon(); };
    Ui.gdData->installEventFilter(placed_);
    Ui.gdSummary->installEventFilter(placed_);
    // A grid gets no move event when only the window around it moves, so the window itself is
    // watched too.
    window.installEventFilter(placed_);

    QObject::connect(btnReloadFormulaGrid, &QToolButton::clicked, &context_, [this] { Rebuild(); });
    QObject::connect(Ui.btnSaveFormulaGrid, &QToolButton::clicked, &context_, [this] { Save(); });
    QObject::connect(
        imgFormulaMsgClose, &QToolButton::clicked, &context_, [this] { Ui.pnlFormulaMsg->hide(); });
    bindMenus();
}

// The grids' callbacks are not Qt connections and do not end with context_. They capture this
// controller, so a grid that outlives it would call into a destroyed object unless they are
// emptied. The grids must still exist here, which means the controller has to go before the
// window's widgets do.
TDetailFormula::~TDetailFormula() {
    for (plat::StringGrid* grid : { Ui.gdData, Ui.gdSummary }) {
        grid->OnDrawCell = nullptr;
        grid->OnSelectCell = nullptr;
        grid->OnTopLeftChanged = nullptr;
        grid->OnColumnResize = nullptr;
        grid->OnMouseDown = nullptr;
        grid->OnMouseUp = nullptr;
        grid->OnKeyDown = nullptr;
        grid->OnKeyUp = nullptr;
        grid->OnDblClick = nullptr;
    }
}

void TDetailFormula::bindMenus() {
    const auto item = [this](QMenu* menu, const QString& caption, std::function<void()> onClick) {
        QAction* action = menu->addAction(caption);
        // With context_ as receiver the click handlers end with the controller, although the menus
        // belong to the window.
        QObject::connect(action, &QAction::triggered, &context_, std::move(onClick));
        return action;
    };
    // The grid's own keys for the clipboard, while it (or its cell editor) has the focus.
    const auto key = [this](QAction* action, QKeySequence::StandardKey sequence) {
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // An action that sits only in a popup menu would not answer its keys while the grid has
        // the focus; adding it to the grid makes it do so.
        Ui.gdData->addAction(action);
    };
    item(popFormulaData, QStringLiteral("Edit Cell"), [this] { gdDataDblClick(); });
    popFormulaData->addSeparator();
    item(popFormulaData, QStringLiteral("Cut"), [this] { CutSelected(); });
    key(item(popFormulaData, QStringLiteral("Copy"), [this] { CopySelected(false); }),
        QKeySequence::Copy);
    item(
        popFormulaData, QStringLiteral("Copy with Container name"), [this] { CopySelected(true); });
    key(item(popFormulaData, QStringLiteral("Paste"), [this] { Paste(); }), QKeySequence::Paste);
    item(popFormulaData, QStringLiteral("Delete"), [this] { piFormulaDeleteClick(); });
    popFormulaData->addSeparator();
    item(popFormulaData, QStringLiteral("Select All"), [this] { SelectAll(); });
    item(
        popFormulaData, QStringLiteral("Fit Column to Text"), [this] { FitSelectedDataColumns(); });

    item(popFormulaSummary, QStringLiteral("Select All"), [this] { Ui.gdSummary->SelectAll(); });
    // The number picks what is copied: 0 for the whole, 1 for the selected value, 2 for the total.
    // CopyGlobal below takes the same three.
    item(popFormulaSummary, QStringLiteral("Copy"), [this] { CopySummary(0); });
    item(popFormulaSummary, QStringLiteral("Copy Selected Value Only"), [this] { CopySummary(1); });
    item(popFormulaSummary, QStringLiteral("Copy Total Value Only"), [this] { CopySummary(2); });
    item(popFormulaSummary, QStringLiteral("Fit Column to Text"),
        [this] { FitSelectedSummaryColumns(); });

    item(popFormulaGlobal, QStringLiteral("Copy"), [this] { CopyGlobal(0); });
    item(popFormulaGlobal, QStringLiteral("Copy Selected Value Only"), [this] { CopyGlobal(1); });
    item(popFormulaGlobal, QStringLiteral("Copy Total Value Only"), [this] { CopyGlobal(2); });

    const auto menuOn = [](QWidget* source, QWidget* area, QMenu* menu) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        // The handler uses only widgets and not the controller, so the connection is tied to the
        // source widget.
        QObject::connect(source, &QWidget::customContextMenuRequested, source,
            [area, menu](const QPoint& pos) { menu->popup(area->mapToGlobal(pos)); });
    };
    menuOn(Ui.gdData, Ui.gdData, popFormulaData);
    menuOn(Ui.gdSummary, Ui.gdSummary, popFormulaSummary);
    menuOn(Ui.lvGlobal, Ui.lvGlobal, popFormulaGlobal);
}

// Resizing the window can send events for the window and both grids; the first queues a pass and
// the others find it pending.
void TDetailFormula::levelSoon() {
    // After the layout has placed the grids: leveling while it is pending would count the
    // same offset twice.
    if (!levelPending_) {
        levelPending_ = true;
        // The timer is bound to context_, so a pass still queued when the controller ends does not
        // run.
        QTimer::singleShot(0, &context_, [this] {
            // Cleared before the work, so a move or resize caused by the leveling itself can queue
            // another pass.
            levelPending_ = false;
            LevelWithTree();
        });
    }
}

void TDetailFormula::LevelWithTree() {
    TfrmCtrl* ctrl = window_.GetCtrlForm();
    if (!ctrl) {
        return;
    }
    // The window can get another task-tree window, so the watch is renewed when the pointer
    // differs. The guarded pointer turns null when the old window is destroyed, so a new one at
    // the same address is still noticed.
    if (watchedTree_ != ctrl) {
        // The tree window moved or resized, or its rows moved inside it, is as the grid moved.
        watchedTree_ = ctrl;
        ctrl->installEventFilter(placed_);
        ctrl->tvCtrlTasks->installEventFilter(placed_);
    }
    // When the two windows do not stand side by side there is nothing to line up with, and the
    // grids keep their places.
    if (!StandsBesideTree(window_.frameGeometry(), ctrl->frameGeometry(), window_.IsDocked())) {
        return;
    }
    // The summaries stand above the values; their fixed rows always show.
    plat::StringGrid& summary = *Ui.gdSummary;
    // The frame takes its width above and below the rows, hence twice. Rows of 20 pixels with a
    // frame of 1 give 20 + 20 + 2 = 42.
    const int fixedRows = summary.RowHeight(0) + summary.RowHeight(1) + 2 * summary.frameWidth();
    // The viewports are passed for the values and the tree, because their rows begin there, below
    // any frame and header.
    LevelWithTreeRows(summary, *Ui.gdData->viewport(), *ctrl->tvCtrlTasks->viewport(), fixedRows);
}

// Opens the editor on the stored value, converted to Unicode. Without a selected value cell
// nothing happens, and the menu's Edit Cell takes the same path.
void TDetailFormula::gdDataDblClick() {
    if (TDataCell* cell = SelectedValueCell()) {
        ShowCellEditor(plat::AnsiCodec::ToUnicode(cell->GetValue()));
    }
}

void TDetailFormula::gdDataKeyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (isSelectKey(key)) {
        Selection().BeginSelect(true, modifiers.testFlag(Qt::ShiftModifier));
        return;
    }
    if (key == Qt::Key_Escape) {
        return;
    }
    // Typing starts a fresh value: pressing 7 opens the editor holding 7, not the old value as a
    // double click does. Keys without printable text, such as the function keys, open nothing.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        ShowCellEditor(text);
    }
}

// Serves both the tool row's box and the in-place editor. Enter applies the text to the selected
// values; Escape applies nothing.
void TDetailFormula::etFormulaValueKeyDown(QLineEdit* box, QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Moving the focus to the grid is also what closes the in-place editor, through the
        // filter's focus-out step.
        Ui.gdData->setFocus();
        event->accept();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString text = box->text().trimmed();
        // The trimmed text goes back into the box so that it shows what is applied: " 12 " becomes
        // "12".
        box->setText(text);
        // Text the codec cannot convert is passed on as an empty string.
        SetSelectedValues(plat::AnsiCodec::FromUnicode(text).value_or(std::string()));
        event->accept();
    } else {
        // Marks the key as not handled, so valueKeys returns false and the box edits its text
        // normally.
        event->ignore();
    }
}

// Only an explicit Yes deletes; any other way out of the question leaves the cells as they were.
void TDetailFormula::piFormulaDeleteClick() {
    if (ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        == IDYES) {
        DeleteSelected();
    }
}

} // namespace

// The controller class is local to these definitions, so callers hold it through the TFormulaTab
// interface. The caller owns the result and must release it while the window and its grids still
// exist, because the destructor reaches into them.
std::unique_ptr<TFormulaTab> MakeDetailFormula(TfrmDetail& window) {
    return std::make_unique<TDetailFormula>(window);
}

/*
 * Turns mouse, keyboard, drag and address bar input of the task-tree window into calls on its
 * selection, filter and commands. The event filter sees events before the widgets do and takes the
 * main tree's mouse events completely, so SelectionProc decides the selection there instead of
 * Qt's item view. Changes are acted on late: after a mouse or key release the selection is
 * compared with the remembered one, and SelectionChanged runs only if they differ. The mini tree
 * keeps Qt's own selection, and its handlers finish by applying the filter. Most tree and shortcut
 * input is ignored while there is no DetailWindow.
 */
#include "client/tasks/srcCtrl.h"

#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/WindowFront.h"

#include <QComboBox>
#include <QCursor>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

// Mouse, drag and keys ------------------------------------------------------------------

bool TfrmCtrl::eventFilter(QObject* watched, QEvent* event) {
    // Keys move the selection through the view itself, so the result is checked when the key is
    // released. The event is not consumed here.
    if (event->type() == QEvent::KeyRelease && watched == tvCtrlTasks) {
        if (!SelectionProc->IsUnchanged(*tvCtrlTasks)) {
            SelectionChanged(nullptr);
        }
    }
    if (watched == tvCtrlTasks->viewport()) {
        if (event->type() == QEvent::ToolTip) {
            // The node hint the mouse rules set, not the item view's own tooltips.
            const QString hint = tvCtrlTasks->viewport()->toolTip();
            if (hint.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(
                    static_cast<QHelpEvent*>(event)->globalPos(), hint, tvCtrlTasks->viewport());
            }
            // Consumed even without a hint, so the view cannot put up a tooltip of its own.
            return true;
        }
        // An owner column width still waiting to be applied takes precedence over the normal
        // fitting.
        if (event->type() == QEvent::Resize && pendingOwnerWidth_ > 0) {
            applyColumnWidths();
        } else if (event->type() == QEvent::Resize) {
            // The right pane changed (the window, the splitter or a scroll bar): the
            // columns keep filling the header from the right.
            FitHeaderSections(true, true);
        }
        // Returning true keeps the event from the item view, which would otherwise run its own
        // selection and drag handling as well.
        if (treeMouseEvent(event)) {
            return true;
        }
    } else if (watched == pnlBody && event->type() == QEvent::Resize) {
        fitLeftPane();
    } else if (watched == tvMiniTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click on the current node changes the selection without a change of the current
        // node (a Ctrl+click, or a plain click after opening an address selected another
        // node alone), so it applies the filter itself.
        auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex at = tvMiniTree->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && at.isValid() && at == tvMiniTree->currentIndex()
            && !IsBusy()) {
            // The filter sees the release before the tree does. Waiting for the event loop lets
            // the tree finish its selection first, so ApplyFilter works with the new one.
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

// Returns true for the four mouse events it handles, even when it does nothing because there is no
// DetailWindow, and false for everything else.
bool TfrmCtrl::treeMouseEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        tvCtrlTasks->setFocus();
        if (!DetailWindow) {
            return true;
        }
        HideRenameEditor(false);
        SelectionProc->MouseDown(
            *tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        // Only the left button works the box; the selection rules have seen the press by then.
        if (m->button() == Qt::LeftButton) {
            TTreeSelectionProc::ToggleAtBox(*tvCtrlTasks, m->position().toPoint());
        }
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
        const QModelIndex node = SelectionProc->MouseUp(
            *tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        // Only a right click passes its node on. Other buttons pass an invalid index, which means
        // no menu.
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
        // Qt sends a double click in place of the second press, so the box has to be toggled here
        // too. Two quick clicks on a box toggle it twice and leave it as it was.
        TTreeSelectionProc::ToggleAtBox(*tvCtrlTasks, m->position().toPoint());
        tvCtrlTasksDblClick();
        SelectionProc->MouseDown(
            *tvCtrlTasks, m->button(), m->modifiers(), m->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

// Handles a changed selection before preparing the menu, so the menu is built for the selection
// the user now sees.
void TfrmCtrl::mouseUpDone(const QModelIndex& rightClicked) {
    if (!SelectionProc->IsUnchanged(*tvCtrlTasks)) {
        SelectionChanged(nullptr);
    }
    if (rightClicked.isValid()) {
        PrepareTaskPopup(TTaskTreeModel::NodeOf(rightClicked));
        popCtrlTasks->popup(QCursor::pos());
    }
}

// Started from the event loop, so the mouse event that led here is finished before the drag
// begins. The QPointer covers a view destroyed in the meantime.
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
    FollowExpand(node, true);
}

void TfrmCtrl::tvCtrlTasksCollapsed(TTaskViewNode* node) {
    FollowExpand(node, false);
}

void TfrmCtrl::tvCtrlTasksDragOver(QObject* source, QPoint, bool& accept) {
    // Logs from a log list only; the views take containers themselves.
    accept = qobject_cast<QListView*>(source) || TTaskLogDragProc::DetailOfLogList(source);
}

void TfrmCtrl::tvCtrlTasksDragDrop(QObject* source, QPoint pos) {
    // A QListView is also a QAbstractItemView, so a log list accepted while dragging passes this
    // cast. Other sources are ignored.
    if (auto* list = qobject_cast<QAbstractItemView*>(source)) {
        LogDragProc->DropLogsOnTree(tvCtrlTasks, list, pos);
    }
}

void TfrmCtrl::tvCtrlTasksEndDrag() {
    // Ends the drag state even when there is no detail window left to clear the drop mark from.
    SelectionProc->EndDrag();
    if (DetailWindow) {
        DetailWindow->HideDropTargetCtrl();
    }
}

// Returns true when the key belongs to a shortcut entry and was handled, false to let it go on to
// its usual receiver.
bool TfrmCtrl::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (!DetailWindow) {
        return false;
    }
    const int entry = CtrlShortCutEntry(ShortCutOfKey(key, modifiers));
    if (entry < 0) {
        return false;
    }
    // Entry 18 works only while the tree has the focus; elsewhere, as in the address box, its key
    // keeps its usual meaning.
    if (entry == 18 && !(tvCtrlTasks->isVisible() && tvCtrlTasks->hasFocus())) {
        return false;
    }
    switch (entry) {
    case 0:
        if (QWidget* detail = DetailWindow->Window()) {
            plat::ActivateWindow(*detail);
            detail->setFocus();
        }
        break;
    case 11:
        RunKeepingActivation([this] { ModifyTask(); });
        break;
    case 16:
        RunKeepingActivation([this] { ReloadClick(); });
        break;
    case 17:
        RunKeepingActivation([this] { NewSubTask(); });
        break;
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
        RunKeepingActivation([this, entry] { RunTaskCommand(entry); });
        break;
    default:
        // The remaining entries stand for project tabs. The key counts as handled even if that tab
        // does not exist.
        ActivateProjectTab(ProjectTabOfEntry(entry));
        break;
    }
    return true;
}

void TfrmCtrl::ActivateProjectTab(int index) {
    // With three tabs, 0 to 2 are valid; 3 or a negative index does nothing.
    if (!DetailWindow || index < 0 || index >= DetailWindow->ProjectTabCount()) {
        return;
    }
    if (TCtrlMainServices* services = CtrlMainServices()) {
        services->ActivateDetailView(index, DetailWindow->Window());
    }
}

// Mini-tree ------------------------------------------------------------------------------

void TfrmCtrl::selectAllMiniRoots() {
    TTaskTreeModel* model = tvMiniTree->TaskModel();
    if (!model) {
        return;
    }
    // The roots are gathered first and selected in one call, so the selection changes once and not
    // once per root.
    QItemSelection roots;
    for (TTaskViewNode* n = model->FirstRoot(); n; n = n->NextSibling()) {
        const QModelIndex index = model->IndexOf(n);
        roots.select(index, index);
    }
    tvMiniTree->selectionModel()->select(
        roots, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmCtrl::ReloadClick() {
    // Row followers may hold on to their row, and then nothing is reloaded.
    if (RowFollowersLetGo(DetailWindow)) {
        Reload();
    }
}

// Selects all roots while marked busy, then applies the filter once for the finished selection.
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
    // Clearing the selection leaves the current index alone, so the current row can be selected
    // again and becomes the only one. Without a current row nothing stays selected.
    const QModelIndex current = tvMiniTree->currentIndex();
    tvMiniTree->selectionModel()->clearSelection();
    if (current.isValid()) {
        tvMiniTree->selectionModel()->select(
            current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ApplyFilter();
}

void TfrmCtrl::miCollapseClick() {
    tvMiniTree->ExpandSelectedSubtrees(false);
}

void TfrmCtrl::miExpandClick() {
    tvMiniTree->ExpandSelectedSubtrees(true);
}

// Address bar -----------------------------------------------------------------------------

namespace {

// An event filter that runs an action on Return or on the keypad's Enter and swallows that key
// press. It is a child of the object it watches and is destroyed with it.
class TEnterKey : public QObject {
public:
    TEnterKey(QObject* parent, std::function<void()> action)
        : QObject(parent)
        , action_(std::move(action)) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            // Other events, including the release of the same key, pass through untouched.
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            return false;
        }
        action_();
        return true;
    }

private:
    std::function<void()> action_;
};

} // namespace

// Does nothing for a box that is not editable, as it has no line edit. A line edit given to the
// box later is not covered.
void TfrmCtrl::OnEnterIn(QComboBox* box, std::function<void()> action) {
    QLineEdit* edit = box->lineEdit();
    if (edit == nullptr) {
        return;
    }
    // The key of a person typing reaches the box, which has the focus and passes it to its
    // line edit's own handler past any filter; a key sent to the line edit itself never
    // reaches the box once taken.
    box->installEventFilter(new TEnterKey(box, action));
    // Moves the action, so this has to follow the copy given to the box's filter.
    edit->installEventFilter(new TEnterKey(edit, std::move(action)));
}

void TfrmCtrl::btnGoClick() {
    plat::BusyCursor busy;
    HideRenameEditor(false);
    if (TCtrlMainServices* services = CtrlMainServices()) {
        // Text that cannot be converted to the ANSI code page yields no value, and no address is
        // opened.
        if (const auto address = plat::AnsiCodec::FromUnicode(cbAddress->currentText())) {
            services->GoToAddress(*address);
        }
    }
}

void TfrmCtrl::btnShowMainClick() {
    if (TCtrlMainServices* services = CtrlMainServices()) {
        services->RestoreFromTray();
    }
}

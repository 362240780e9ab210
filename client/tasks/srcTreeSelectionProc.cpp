/*
 * Turns mouse events on a tree view into selection, dragging, expanding and hints. Each event is
 * first placed in a zone of its row; a press then arms the tracker, a move can turn the armed
 * press into a drag, and a release settles the selection. The position and modifier keys stored at
 * the press decide what later moves and releases do. Apart from this, the class can remember the
 * current row and the size of the selection, to tell later whether they changed.
 */
#include "client/tasks/srcTreeSelectionProc.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QToolTip>
#include <QTreeView>

#include <cstdlib>

namespace {

int levelOf(const QModelIndex& index) {
    int level = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
        ++level;
    }
    return level;
}

int selectedRowCount(const QTreeView& tree) {
    return tree.selectionModel() ? static_cast<int>(tree.selectionModel()->selectedRows().size())
                                 : 0;
}

} // namespace

TRowZone RowZoneAt(int x, int indent, int level, int iconWidth) {
    // With indent 20, level 2 and icon width 16 the node starts at 40: x up to 40 is Indent, 41 to
    // 61 is Icon, and from 62 on it is Text. The 5 extra pixels count as icon.
    const int origin = indent * level;
    if (x <= origin) {
        return TRowZone::Indent;
    }
    return x > origin + iconWidth + 5 ? TRowZone::Text : TRowZone::Icon;
}

bool InExpandBox(int x, int indent, int level) {
    // With indent 20 and level 2 the box covers x from 21 to 40, which RowZoneAt calls Indent, so
    // box and icon never overlap. Top-level rows have no cell to their left and thus no box.
    return level > 0 && x > indent * (level - 1) && x <= indent * level;
}

bool TTreeSelectionProc::ToggleAtBox(QTreeView& tree, QPoint pos) {
    const QModelIndex index = tree.indexAt(pos).siblingAtColumn(0);
    if (!index.isValid() || !tree.model()->hasChildren(index)) {
        return false;
    }
    const int x = pos.x() - tree.header()->sectionViewportPosition(0);
    if (!InExpandBox(x, tree.indentation(), levelOf(index))) {
        return false;
    }
    tree.setExpanded(index, !tree.isExpanded(index));
    return true;
}

TTreeSelectionProc::TTreeSelectionProc(int iconWidth)
    : iconWidth_(iconWidth) {
    Reset();
}

void TTreeSelectionProc::Reset() {
    rememberedNode_ = QPersistentModelIndex();
    rememberedCount_ = 0;
}

void TTreeSelectionProc::Remember(const QTreeView& tree) {
    // A persistent index follows its row when rows are inserted or moved, and becomes invalid when
    // the row is removed.
    rememberedNode_ = tree.currentIndex().siblingAtColumn(0);
    rememberedCount_ = selectedRowCount(tree);
}

bool TTreeSelectionProc::IsUnchanged(const QTreeView& tree) const {
    // Compares the current row and the number of selected rows, not which rows are selected.
    return rememberedNode_ == tree.currentIndex().siblingAtColumn(0)
        && rememberedCount_ == selectedRowCount(tree);
}

TRowZone TTreeSelectionProc::zoneAt(const QTreeView& tree, QPoint pos, QModelIndex* index) const {
    // The index is set in every zone and is invalid when the point lies on no row.
    const QModelIndex at = tree.indexAt(pos);
    *index = at.siblingAtColumn(0);
    if (!at.isValid()) {
        return TRowZone::None;
    }
    // The rows start at the first column's left edge, scrolled with it.
    const int x = pos.x() - tree.header()->sectionViewportPosition(0);
    return RowZoneAt(x, tree.indentation(), levelOf(*index), iconWidth_);
}

void TTreeSelectionProc::selectWithShift(
    QTreeView& tree, const QModelIndex& index, Qt::KeyboardModifiers shift) {
    QItemSelectionModel* model = tree.selectionModel();
    const auto rows = QItemSelectionModel::Rows;
    if (shift & Qt::ShiftModifier) {
        // The range starts at the current node, and the clicked node becomes current below. From
        // row 2, Shift on row 5 selects 2 to 5, and Shift on row 8 then selects 5 to 8.
        const QModelIndex anchor = tree.currentIndex().isValid() ? tree.currentIndex() : index;
        QItemSelection range;
        // The rows between the current node and the node, in the view's order.
        QModelIndex from = anchor.siblingAtColumn(0);
        QModelIndex to = index;
        // The walk below only goes downwards, so the upper row must come first.
        if (tree.visualRect(to).top() < tree.visualRect(from).top()) {
            std::swap(from, to);
        }
        for (QModelIndex i = from; i.isValid(); i = tree.indexBelow(i)) {
            range.select(i, i);
            if (i == to) {
                break;
            }
        }
        model->select(range,
            ((shift & Qt::ControlModifier) ? QItemSelectionModel::Select
                                           : QItemSelectionModel::ClearAndSelect)
                | rows);
        // NoUpdate moves the current node without disturbing the range just selected.
        model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    } else if (shift & Qt::ControlModifier) {
        model->setCurrentIndex(index, QItemSelectionModel::Toggle | rows);
    } else {
        model->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rows);
    }
    // Toggled twice with Ctrl: selected rows become current and stay selected.
    if (model->isRowSelected(index.row(), index.parent())
        && tree.currentIndex().siblingAtColumn(0) != index) {
        model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
}

void TTreeSelectionProc::setHint(QTreeView& tree, const QString& text) {
    hint_ = text;
    // Names are shown as typed, never read as markup.
    tree.viewport()->setToolTip(
        text.isEmpty() ? QString() : "<qt>" + text.toHtmlEscaped() + "</qt>");
}

void TTreeSelectionProc::MouseDown(
    QTreeView& tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
    Armed = false;
    // Guard is still set after a double click. The next press then neither selects nor arms; it
    // only clears the flag at the end.
    if (button == Qt::LeftButton && !Guard) {
        Guard = true;
        QModelIndex index;
        const TRowZone zone = zoneAt(tree, pos, &index);
        if (zone == TRowZone::Icon || zone == TRowZone::Text) {
            // A press on the icon arms a drag but leaves the selection as it is.
            if (zone == TRowZone::Text) {
                selectWithShift(tree, index, shift);
            }
            Armed = true;
            Shift = shift;
            X = pos.x();
            Y = pos.y();
        }
    }
    Dragging = false;
    Guard = false;
    setHint(tree, {});
    QToolTip::hideText();
}

void TTreeSelectionProc::MouseMove(QTreeView& tree, Qt::MouseButtons buttons, QPoint pos) {
    if (!(buttons & Qt::LeftButton)) {
        QModelIndex index;
        const TRowZone zone = zoneAt(tree, pos, &index);
        if (zone == TRowZone::None || zone == TRowZone::Indent) {
            setHint(tree, {});
            QToolTip::hideText();
        } else if (HintText) {
            const QString name = HintText(index);
            // The hint is reset only when the name differs, so moving within one row does not make
            // it flicker.
            if (!name.isEmpty() && name != hint_) {
                QToolTip::hideText();
                setHint(tree, name);
            }
        }
    } else if (!Dragging && Armed && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // Each axis is measured by itself: from a press at 100, 110 does not start a drag but 111
        // does, and 10 pixels on both axes do not either.
        if (std::abs(pos.x() - X) > DragDistance || std::abs(pos.y() - Y) > DragDistance) {
            QToolTip::hideText();
            // Set before the callback, so a move arriving while it runs cannot start a second
            // drag.
            Dragging = true;
            if (OnStartDrag) {
                OnStartDrag();
            }
        }
    }
    endDragIfDisarmed();
}

QModelIndex TTreeSelectionProc::MouseUp(
    QTreeView& tree, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
    // A press that never became a drag reduces a multiple selection to the current row only now,
    // on release; doing it on the press would lose the rows to be dragged. The modifiers are those
    // of the press, not of the release.
    if (!Dragging && Armed && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier))) {
        const QModelIndex current = tree.currentIndex().siblingAtColumn(0);
        if (current.isValid()) {
            tree.selectionModel()->setCurrentIndex(
                current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    // During a drag the tracker stays armed, because the next move ends any drag it finds
    // disarmed.
    if (!Dragging) {
        Armed = false;
    }
    if (button != Qt::RightButton) {
        return {};
    }
    if (Dragging) {
        // The flags are cleared before the callback, which therefore sees the drag as over.
        EndDrag();
        if (OnEndDrag) {
            OnEndDrag();
        }
    }
    QModelIndex index;
    const TRowZone zone = zoneAt(tree, pos, &index);
    if (zone == TRowZone::None || zone == TRowZone::Indent) {
        return index;
    }
    selectWithShift(tree, index, shift);
    return index;
}

void TTreeSelectionProc::DblClick(QTreeView& tree, QPoint pos) {
    QModelIndex index;
    const TRowZone zone = zoneAt(tree, pos, &index);
    if (zone == TRowZone::None || zone == TRowZone::Indent) {
        return;
    }
    QToolTip::hideText();
    if (Dragging) {
        EndDrag();
        if (OnEndDrag) {
            OnEndDrag();
        }
    }
    Guard = true;
    if (zone == TRowZone::Text) {
        tree.setExpanded(index, !tree.isExpanded(index));
    }
}

void TTreeSelectionProc::EndDrag() {
    Dragging = false;
    Armed = false;
}

void TTreeSelectionProc::endDragIfDisarmed() {
    // Armed is public, so code outside can clear it during a drag; the next move then ends the
    // drag here.
    if (Dragging && !Armed) {
        EndDrag();
        if (OnEndDrag) {
            OnEndDrag();
        }
    }
}

/*
 * Gives the generic tree walks their sibling step on widget items, and wraps those walks with the
 * repaint, selection and scroll handling a view needs.
 */
#include "platform/ui/TreeWidgetNodes.h"

namespace plat {

// A step before the first or past the last index yields nullptr, which ends the walks.
QTreeWidgetItem* TreeTraits<QTreeWidgetItem>::Sibling(QTreeWidgetItem* n, int step) {
    if (QTreeWidgetItem* parent = n->parent()) {
        return parent->child(parent->indexOfChild(n) + step);
    }
    QTreeWidget* tree = n->treeWidget();
    return tree ? tree->topLevelItem(tree->indexOfTopLevelItem(n) + step) : nullptr;
}

} // namespace plat

void ExpandSelectedSubtrees(QTreeWidget* tree, bool expand) {
    // The earlier state is put back, so a caller that had already turned updates off keeps them
    // off.
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    ExpandSelectedSubtrees(tree->topLevelItem(0), expand);
    tree->setUpdatesEnabled(updates);
}

void FocusTreeNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    if (!node) {
        return;
    }
    if (tree->selectedItems().size() > 1 && node->isSelected()) {
        tree->setCurrentItem(node, 0, QItemSelectionModel::NoUpdate);
    } else {
        tree->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
    }
}

void ScrollNodeToThird(QTreeWidget* tree, QTreeWidgetItem* node) {
    QTreeWidgetItem* first = tree->topLevelItem(0);
    const int rowHeight = first ? tree->visualItemRect(first).height() : 0;
    if (!node || rowHeight <= 0) {
        return;
    }
    // A 300 pixel viewport with 20 pixel rows holds 15, so the fifth shown row above the node goes
    // to the top.
    const int rows = tree->viewport()->height() / rowHeight;
    if (QTreeWidgetItem* top = ThirdTopNode(node, rows)) {
        tree->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
}

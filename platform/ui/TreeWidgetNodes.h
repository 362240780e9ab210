#pragma once

#include "platform/ui/TreeNodes.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace plat {

template <> struct TreeTraits<QTreeWidgetItem> {
    static QTreeWidgetItem* Parent(QTreeWidgetItem* n) { return n->parent(); }
    static QTreeWidgetItem* FirstChild(QTreeWidgetItem* n) { return n->child(0); }
    static QTreeWidgetItem* LastChild(QTreeWidgetItem* n) { return n->child(n->childCount() - 1); }
    static QTreeWidgetItem* NextSibling(QTreeWidgetItem* n) { return Sibling(n, 1); }
    static QTreeWidgetItem* PrevSibling(QTreeWidgetItem* n) { return Sibling(n, -1); }
    static QString Text(QTreeWidgetItem* n) { return n->text(0); }
    static bool IsSelected(QTreeWidgetItem* n) { return n->isSelected(); }
    static void SetSelected(QTreeWidgetItem* n, bool on) { n->setSelected(on); }
    static bool IsExpanded(QTreeWidgetItem* n) { return n->isExpanded(); }
    static void SetExpanded(QTreeWidgetItem* n, bool on) { n->setExpanded(on); }
    static QTreeWidgetItem* FirstRoot(QTreeWidget* tree) { return tree->topLevelItem(0); }

private:
    static QTreeWidgetItem* Sibling(QTreeWidgetItem* n, int step);
};

} // namespace plat

// The widget forms of the helpers that act on a view, not only on its nodes.
void ExpandSelectedSubtrees(QTreeWidget* tree, bool expand);
// With a multi-selection that holds the node it only becomes the current node; otherwise
// it becomes the only selected node.
void FocusTreeNode(QTreeWidget* tree, QTreeWidgetItem* node);
void ScrollNodeToThird(QTreeWidget* tree, QTreeWidgetItem* node);

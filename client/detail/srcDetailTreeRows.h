#pragma once

#include <vector>

class QWidget;
class TfrmCtrl;

// The task-tree window's rows as the detail tabs stand their own rows beside them.
// Every node of the shown tree in pre-order; none without a window or a tree.
std::vector<void*> TreeRowNodes(const TfrmCtrl* ctrl);
// The height of the tree's rows; 0 unknown.
int TreeRowHeight(const TfrmCtrl* ctrl);
// Makes the widget above a view's rows taller or shorter, so that the rows start level
// with the tree's rows beside them: the tree's header and tool bars take room above its
// first row. The widget above keeps at least minAbove pixels.
void LevelWithTreeRows(QWidget& above, const QWidget& rows, const QWidget& treeRows, int minAbove);

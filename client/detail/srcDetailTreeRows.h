#pragma once

#include <vector>

class TfrmCtrl;

// The task-tree window's rows as the detail tabs stand their own rows beside them.
// Every node of the shown tree in pre-order; none without a window or a tree.
std::vector<void*> TreeRowNodes(const TfrmCtrl* ctrl);
// The height of the tree's rows; 0 unknown.
int TreeRowHeight(const TfrmCtrl* ctrl);

#pragma once

#include "client/repository/srcRepoTree.h"

#include <functional>
#include <string>
#include <vector>

class QString;

// What CollectDirectoriesToDelete found: the nodes to delete in tree order, the lines of
// the hidden sub-directories to confirm, and the red lines of what was refused.
struct TDirDeleteCollection {
    std::vector<TRepoDirNode*> Nodes;
    std::vector<std::string> HiddenLines;
    std::vector<std::string> SkipLines;
};

// Walks the selected nodes (Selected) of a side's full tree in order; a node without a
// visible node is hidden by the filter. mayManage is empty for the local side, which
// skips every rights test.
TDirDeleteCollection CollectDirectoriesToDelete(
    TRepoDirTree& tree, const std::function<bool(const TRepoDirInfo&)>& mayManage);

// The first refusal of moving the selected nodes (selection order) below target, empty
// when the move may go on. mayManage as above.
std::string CheckDirectoryMove(const std::vector<TRepoDirNode*>& selected, TRepoDirNode* target,
    const std::function<bool(const TRepoDirInfo&)>& mayManage);

// A typed directory or file name in the code page: nothing when it is not one file-name
// component the code page can hold (a "\" would change every path built from it).
std::optional<std::string> TypedRepoName(const QString& text);

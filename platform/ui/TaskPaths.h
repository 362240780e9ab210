#pragma once

#include "platform/ui/TreeNodes.h"

#include <string>
#include <vector>

// A container record keeps its node of the full tree as an untyped pointer: Node names the
// node's type, and TreeTraits<Node>::Record(node) gives a node's container record (with
// Name and No). The paths run from the root down to the container.

namespace plat {

template <class Node, class Record, class Part>
std::string JoinTaskPath(const Record& task, const char* separator, Part part) {
    std::vector<Node*> path;
    GetNodePath(static_cast<Node*>(task.FullTreeNode), path);
    std::string joined;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += part(*TreeTraits<Node>::Record(path[i]));
    }
    return joined;
}

} // namespace plat

// Names joined with "\".
template <class Node, class Record> std::string GetTaskNamePath(const Record& task) {
    return plat::JoinTaskPath<Node>(task, "\\", [](const auto& r) { return std::string(r.Name); });
}

// Container numbers in decimal joined with "|".
template <class Node, class Record> std::string GetTaskNumberPath(const Record& task) {
    return plat::JoinTaskPath<Node>(task, "|", [](const auto& r) { return std::to_string(r.No); });
}

#pragma once

#include <QString>

#include <algorithm>
#include <string_view>
#include <vector>

class QTreeWidgetItem;

namespace plat {

// The tree helpers walk any tree through a traits specialisation, so they serve the
// widget trees and the plain data trees that workers build alike. A specialisation
// provides, as static functions on `Node*`:
//   Parent, FirstChild, LastChild, NextSibling, PrevSibling (nullptr when none),
//   Text (QString or std::string),
// and, for the helpers that use them, IsSelected/SetSelected and IsExpanded/SetExpanded;
// `FirstRoot(Tree*)` serves TSelNodes::LoadSelected.
template <class Node> struct TreeTraits;

template <class Node> int NodeLevel(Node* node) {
    int level = 0;
    for (Node* p = TreeTraits<Node>::Parent(node); p; p = TreeTraits<Node>::Parent(p)) {
        ++level;
    }
    return level;
}

// True when the two texts are equal after ASCII upper-casing (other characters exactly).
bool SameTextAscii(std::string_view a, std::string_view b);
bool SameTextAscii(const QString& a, const QString& b);

} // namespace plat

// The first node after the node in tree order whose level is not deeper than the node's.
template <class Node> Node* NextNodeAfterSubtree(Node* node) {
    using T = plat::TreeTraits<Node>;
    for (Node* n = node; n; n = T::Parent(n)) {
        if (Node* next = T::NextSibling(n)) {
            return next;
        }
    }
    return nullptr;
}

template <class Node> Node* NextNodeInTreeOrder(Node* node) {
    Node* child = plat::TreeTraits<Node>::FirstChild(node);
    return child ? child : NextNodeAfterSubtree(node);
}

template <class Node> Node* PrevNodeInTreeOrder(Node* node) {
    using T = plat::TreeTraits<Node>;
    Node* prev = T::PrevSibling(node);
    if (!prev) {
        return T::Parent(node);
    }
    while (Node* last = T::LastChild(prev)) {
        prev = last;
    }
    return prev;
}

// The next node a view shows: children of collapsed nodes are skipped.
template <class Node> Node* NextVisibleNode(Node* node) {
    using T = plat::TreeTraits<Node>;
    Node* child = T::IsExpanded(node) ? T::FirstChild(node) : nullptr;
    return child ? child : NextNodeAfterSubtree(node);
}

template <class Node> bool AncestorsExpanded(Node* node) {
    using T = plat::TreeTraits<Node>;
    for (Node* p = T::Parent(node); p; p = T::Parent(p)) {
        if (!T::IsExpanded(p)) {
            return false;
        }
    }
    return true;
}

template <class Node> bool IsNodeInSubtree(Node* node, Node* candidate) {
    if (!node || !candidate) {
        return false;
    }
    const int level = plat::NodeLevel(node);
    int candidateLevel = plat::NodeLevel(candidate);
    if (candidateLevel < level) {
        return false;
    }
    for (; candidateLevel > level; --candidateLevel) {
        candidate = plat::TreeTraits<Node>::Parent(candidate);
    }
    return candidate == node;
}

template <class Node> bool HasChildWithText(Node* node, Node* parent) {
    using T = plat::TreeTraits<Node>;
    const auto text = T::Text(node);
    for (Node* c = T::FirstChild(parent); c; c = T::NextSibling(c)) {
        if (plat::SameTextAscii(T::Text(c), text)) {
            return true;
        }
    }
    return false;
}

template <class Node> void ExpandToNode(Node* node) {
    for (Node* n = node; n; n = plat::TreeTraits<Node>::Parent(n)) {
        plat::TreeTraits<Node>::SetExpanded(n, true);
    }
}

// Inserts the node and its ancestors at the front of the list, the root first.
template <class Node, class List> void GetNodePath(Node* node, List& list) {
    std::vector<Node*> path;
    for (Node* n = node; n; n = plat::TreeTraits<Node>::Parent(n)) {
        path.push_back(n);
    }
    list.insert(list.begin(), path.rbegin(), path.rend());
}

namespace plat {

// Sets the selection of every descendant that differs from `selected`.
template <class Node> Node* SetDescendantsSelected(Node* node, bool selected) {
    using T = TreeTraits<Node>;
    Node* end = NextNodeAfterSubtree(node);
    for (Node* n = T::FirstChild(node); n && n != end; n = NextNodeInTreeOrder(n)) {
        if (T::IsSelected(n) != selected) {
            T::SetSelected(n, selected);
        }
    }
    return end;
}

} // namespace plat

template <class Node> Node* SelectDescendants(Node* node) {
    return plat::SetDescendantsSelected(node, true);
}

template <class Node> Node* DeselectDescendants(Node* node) {
    return plat::SetDescendantsSelected(node, false);
}

// Every selected node is expanded or collapsed with its whole subtree; the walk goes on
// after that subtree. `first` is the first root of the tree.
template <class Node> void ExpandSelectedSubtrees(Node* first, bool expand) {
    using T = plat::TreeTraits<Node>;
    Node* n = first;
    while (n) {
        if (!T::IsSelected(n)) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        Node* end = NextNodeAfterSubtree(n);
        for (Node* d = n; d && d != end; d = NextNodeInTreeOrder(d)) {
            T::SetExpanded(d, expand);
        }
        n = end;
    }
}

// The node that becomes the top row so that `node` shows a third down a view of `rows`
// rows: counting back from the node over the rows a view shows, `rows / 3` of them; the
// first root when fewer are found; nullptr (scroll nothing) when fewer than 3 rows fit.
template <class Node> Node* ThirdTopNode(Node* node, int rows) {
    const int wanted = rows / 3;
    if (!node || wanted < 1) {
        return nullptr;
    }
    int count = 0;
    Node* n = node;
    while (Node* prev = PrevNodeInTreeOrder(n)) {
        n = prev;
        if (AncestorsExpanded(n) && ++count == wanted) {
            return n;
        }
    }
    return n;
}

// A list of tree nodes it does not own.
template <class Node = QTreeWidgetItem> class TSelNodes {
public:
    void Add(Node* node) { nodes_.push_back(node); }
    int Count() const { return static_cast<int>(nodes_.size()); }
    Node* GetNode(int index) const {
        return index >= 0 && index < Count() ? nodes_[index] : nullptr;
    }
    void Clear() { nodes_.clear(); }

    // Every selected node in tree order (parents before children).
    template <class Tree> void LoadSelected(Tree* tree) {
        Clear();
        for (Node* n = TreeTraits_::FirstRoot(tree); n; n = NextNodeInTreeOrder(n)) {
            if (TreeTraits_::IsSelected(n)) {
                Add(n);
            }
        }
    }

    // Shallowest first; nodes of one level keep their order.
    void SortByLevel() {
        std::stable_sort(nodes_.begin(), nodes_.end(),
            [](Node* a, Node* b) { return plat::NodeLevel(a) < plat::NodeLevel(b); });
    }

private:
    using TreeTraits_ = plat::TreeTraits<Node>;
    std::vector<Node*> nodes_;
};

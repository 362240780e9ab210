#pragma once

#include "foundation/srcPrjDataTask.h"
#include "platform/ui/TreeNodes.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The three trees of a project are plain node trees: the worker builds the full tree with
// no widget in sight, and the views show the mini and displayed trees through a model.
// Every tree hangs its top-level nodes below a hidden holder node, which has no record.
// Nodes are created, moved and deleted only through their tree, so the row of a node in its
// parent is always known; a subtree of any depth is freed without recursion.

template <class Node> class TTaskNodeTree;

template <class Node> class TTaskTreeNodeBase {
public:
    TTaskTreeNodeBase() = default;
    ~TTaskTreeNodeBase() { DestroyChildren(); }
    TTaskTreeNodeBase(const TTaskTreeNodeBase&) = delete;
    TTaskTreeNodeBase& operator=(const TTaskTreeNodeBase&) = delete;

    // nullptr for top-level nodes and the holder.
    Node* Parent() const { return parent_ && parent_->parent_ ? parent_ : nullptr; }
    Node* FirstChild() const { return Child(0); }
    Node* LastChild() const { return Child(ChildCount() - 1); }
    Node* NextSibling() const { return parent_ ? parent_->Child(row_ + 1) : nullptr; }
    Node* PrevSibling() const { return parent_ ? parent_->Child(row_ - 1) : nullptr; }
    Node* Child(int row) const {
        return row >= 0 && row < ChildCount() ? children_[static_cast<std::size_t>(row)].get()
                                              : nullptr;
    }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    bool HasChildren() const { return !children_.empty(); }
    // The row among its siblings (the top level counts as the holder's children).
    int Row() const { return row_; }
    // 0 for top-level nodes.
    int Level() const {
        int level = 0;
        for (const Node* p = Parent(); p; p = p->Parent()) {
            ++level;
        }
        return level;
    }
    bool IsHolder() const { return parent_ == nullptr; }

    bool Expanded = false;
    bool Selected = false;

private:
    friend class TTaskNodeTree<Node>;

    void Renumber(int from) {
        for (int i = std::max(from, 0); i < ChildCount(); ++i) {
            children_[static_cast<std::size_t>(i)]->row_ = i;
        }
    }
    // Children are emptied before their own destructor runs, so no destructor nests.
    void DestroyChildren() {
        std::vector<std::unique_ptr<Node>> doomed = std::move(children_);
        children_.clear();
        while (!doomed.empty()) {
            std::unique_ptr<Node> n = std::move(doomed.back());
            doomed.pop_back();
            for (auto& c : n->children_) {
                doomed.push_back(std::move(c));
            }
            n->children_.clear();
        }
    }

    Node* parent_ = nullptr;
    int row_ = 0;
    std::vector<std::unique_ptr<Node>> children_;
};

// A node of the full tree: it owns its container record.
class TTaskFullNode : public TTaskTreeNodeBase<TTaskFullNode> {
public:
    TTaskFullNode() = default;
    explicit TTaskFullNode(std::unique_ptr<TTaskInfo> record)
        : record_(std::move(record)) { }

    TTaskInfo* Record() const { return record_.get(); }

    // The search view's mark: 4 a match, 2 inside a matching subtree, -1 neither.
    int StateIndex = -1;

private:
    std::unique_ptr<TTaskInfo> record_;
};

// A node of the mini-tree or the displayed tree: it shows a record the full tree owns.
// The state index carries the marks of the mini-tree build and the filter.
class TTaskViewNode : public TTaskTreeNodeBase<TTaskViewNode> {
public:
    TTaskViewNode() = default;
    TTaskViewNode(TTaskInfo* record, int stateIndex)
        : StateIndex(stateIndex)
        , record_(record) { }

    TTaskInfo* Record() const { return record_; }
    // The container the row stands for: its record, or the team task of a coordination
    // row; none for the rows of teams and members.
    TTaskBase* Task() const { return record_ ? record_ : dynamic_cast<TTaskBase*>(Item); }

    int StateIndex = -1;
    // A coordination row shows no record but a team, a member or a team task.
    TGantData* Item = nullptr;

private:
    TTaskInfo* record_ = nullptr;
};

using TMiniTreeNode = TTaskViewNode;
using TDisplayedNode = TTaskViewNode;

// State index marks of the view nodes.
enum TTaskNodeState : int {
    tnsPlain = -1, // a path (mini-tree) or a plain copy (displayed tree)
    tnsBelowCategory = 1,
    tnsInsideMatch = 2,
    tnsMarked = 3, // mini-tree root flag, or a category member
    tnsMatch = 4,
};

// A tree of nodes below a hidden holder. The tree owns its nodes.
template <class Node> class TTaskNodeTree {
public:
    TTaskNodeTree() = default;
    TTaskNodeTree(const TTaskNodeTree&) = delete;
    TTaskNodeTree& operator=(const TTaskNodeTree&) = delete;

    Node* Holder() { return &holder_; }
    const Node* Holder() const { return &holder_; }
    Node* FirstRoot() const { return holder_.FirstChild(); }
    bool IsEmpty() const { return !holder_.HasChildren(); }
    void Clear() { holder_.DestroyChildren(); }

    // A new node as the first or last child of parent (nullptr: the top level).
    template <class... Args> Node* Add(Node* parent, bool first, Args&&... args) {
        Node* p = parent ? parent : &holder_;
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* raw = node.get();
        raw->parent_ = p;
        if (first) {
            p->children_.insert(p->children_.begin(), std::move(node));
            p->Renumber(0);
        } else {
            raw->row_ = p->ChildCount();
            p->children_.push_back(std::move(node));
        }
        return raw;
    }

    // Deletes the node with its subtree.
    void Delete(Node* node) {
        Node* p = node->parent_;
        assert(p);
        const int row = node->row_;
        std::unique_ptr<Node> doomed = std::move(p->children_[static_cast<std::size_t>(row)]);
        p->children_.erase(p->children_.begin() + row);
        p->Renumber(row);
    }

    // Deletes, in one pass, every child of parent that the test picks (with its subtree).
    void DeleteChildrenIf(Node* parent, const std::function<bool(Node*)>& test) {
        Node* p = parent ? parent : &holder_;
        auto& list = p->children_;
        const auto picked = [&](const std::unique_ptr<Node>& c) { return test(c.get()); };
        if (std::none_of(list.begin(), list.end(), picked)) {
            return;
        }
        std::vector<std::unique_ptr<Node>> doomed;
        auto keepEnd = std::stable_partition(list.begin(), list.end(),
            [&](const std::unique_ptr<Node>& c) { return !test(c.get()); });
        std::move(keepEnd, list.end(), std::back_inserter(doomed));
        list.erase(keepEnd, list.end());
        p->Renumber(0);
    }

    // Orders the children of parent (nullptr: the top level) by a stable merge sort: the
    // compare need not be a strict order, and equal nodes keep their places.
    void SortChildren(Node* parent, const std::function<int(Node*, Node*)>& compare) {
        Node* p = parent ? parent : &holder_;
        std::stable_sort(p->children_.begin(), p->children_.end(),
            [&](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                return compare(a.get(), b.get()) < 0;
            });
        p->Renumber(0);
    }

    // Nodes in document order, without recursion; the walk stops when visit returns false.
    template <class Visit> void ForEach(Visit visit) const {
        for (Node* n = FirstRoot(); n; n = NextNodeInTreeOrder(n)) {
            if (!visit(n)) {
                return;
            }
        }
    }
    int Count() const {
        int count = 0;
        ForEach([&](Node*) { return ++count, true; });
        return count;
    }
    Node* LastNode() const {
        Node* n = holder_.LastChild();
        while (n && n->HasChildren()) {
            n = n->LastChild();
        }
        return n;
    }

private:
    Node holder_;
};

// The full tree: built by a worker, then handed to the GUI thread whole.
using TTaskFullTree = TTaskNodeTree<TTaskFullNode>;
// The mini-tree and the displayed tree.
using TTaskViewTree = TTaskNodeTree<TTaskViewNode>;

namespace plat {

template <class Node> struct TaskNodeTraits {
    static Node* Parent(Node* n) { return n->Parent(); }
    static Node* FirstChild(Node* n) { return n->FirstChild(); }
    static Node* LastChild(Node* n) { return n->LastChild(); }
    static Node* NextSibling(Node* n) { return n->NextSibling(); }
    static Node* PrevSibling(Node* n) { return n->PrevSibling(); }
    static std::string Text(Node* n) { return n->Record() ? n->Record()->Name : std::string(); }
    static bool IsSelected(Node* n) { return n->Selected; }
    static void SetSelected(Node* n, bool on) { n->Selected = on; }
    static bool IsExpanded(Node* n) { return n->Expanded; }
    static void SetExpanded(Node* n, bool on) { n->Expanded = on; }
    static Node* FirstRoot(const TTaskNodeTree<Node>* tree) { return tree->FirstRoot(); }
    static TTaskInfo* Record(Node* n) { return n->Record(); }
};

template <> struct TreeTraits<TTaskFullNode> : TaskNodeTraits<TTaskFullNode> { };
template <> struct TreeTraits<TTaskViewNode> : TaskNodeTraits<TTaskViewNode> { };

} // namespace plat

// The record's node in the full tree, in the mini-tree (only while its stamp matches the
// builder's generation).
inline TTaskFullNode* FullNodeOf(const TTaskInfo& task) {
    return static_cast<TTaskFullNode*>(task.FullTreeNode);
}
inline TTaskViewNode* MiniNodeOf(const TTaskInfo& task, int32_t generation) {
    return task.MiniTreeGeneration == generation ? static_cast<TTaskViewNode*>(task.MiniTreeNode)
                                                 : nullptr;
}

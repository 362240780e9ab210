#pragma once

#include "client/repository/srcRepoClientData.h"
#include "platform/ui/TreeNodes.h"

#include <memory>
#include <string>
#include <vector>

// A node of a side's full directory tree: a plain tree that a worker may build while the
// views wait. The node owns its record and its children; the record's FullNode is the node.
class TRepoDirNode {
public:
    using Children = std::vector<std::unique_ptr<TRepoDirNode>>;

    explicit TRepoDirNode(std::unique_ptr<TRepoDirInfo> record);
    // Without recursion: the server decides how deep a tree goes.
    ~TRepoDirNode();
    TRepoDirNode(const TRepoDirNode&) = delete;
    TRepoDirNode& operator=(const TRepoDirNode&) = delete;

    TRepoDirInfo* Record() const { return record_.get(); }
    const std::string& Text() const { return record_->Name; }

    TRepoDirNode* Parent() const { return parent_; }
    TRepoDirNode* FirstChild() const {
        return children_.empty() ? nullptr : children_.front().get();
    }
    TRepoDirNode* LastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    TRepoDirNode* NextSibling() const;
    TRepoDirNode* PrevSibling() const;
    bool HasChildren() const { return !children_.empty(); }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    int Level() const;

    // The new last child.
    TRepoDirNode* AddChild(std::unique_ptr<TRepoDirInfo> record);
    // Frees the child with its subtree and records.
    void DeleteChild(TRepoDirNode* child);
    void DeleteChildren() { children_.clear(); }
    // Becomes the last child of the new parent, with its subtree and record.
    void MoveTo(TRepoDirNode* newParent);
    // Every level of the subtree by the order (a negative result puts a first).
    template <class Less> void SortSubtree(Less less);

    bool Expanded = false;
    bool Selected = false;

private:
    friend class TRepoDirTree;
    void reindex();

    std::unique_ptr<TRepoDirInfo> record_;
    TRepoDirNode* parent_ = nullptr;
    Children* siblings_ = nullptr; // the list holding this node
    size_t index_ = 0;
    Children children_;
};

// One side's full tree: its roots in order.
class TRepoDirTree {
public:
    TRepoDirNode* AddRoot(std::unique_ptr<TRepoDirInfo> record);
    void DeleteRoot(TRepoDirNode* root);
    void Clear() { roots_.clear(); }
    TRepoDirNode* FirstRoot() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // The last node in tree order.
    TRepoDirNode* LastNode() const;
    int RootCount() const { return static_cast<int>(roots_.size()); }

private:
    TRepoDirNode::Children roots_;
};

inline TRepoDirNode* FullNodeOf(const TRepoDirInfo* dir) {
    return dir ? static_cast<TRepoDirNode*>(dir->FullNode) : nullptr;
}
inline TRepoDirNode* TwinNodeOf(const TRepoDirInfo* dir) {
    return dir ? static_cast<TRepoDirNode*>(dir->TwinNode) : nullptr;
}

template <class Less> void TRepoDirNode::SortSubtree(Less less) {
    std::vector<TRepoDirNode*> open { this };
    while (!open.empty()) {
        TRepoDirNode* n = open.back();
        open.pop_back();
        std::stable_sort(n->children_.begin(), n->children_.end(),
            [&](const auto& a, const auto& b) { return less(a.get(), b.get()); });
        n->reindex();
        for (auto& c : n->children_) {
            open.push_back(c.get());
        }
    }
}

template <> struct plat::TreeTraits<TRepoDirNode> {
    static TRepoDirNode* Parent(TRepoDirNode* n) { return n->Parent(); }
    static TRepoDirNode* FirstChild(TRepoDirNode* n) { return n->FirstChild(); }
    static TRepoDirNode* LastChild(TRepoDirNode* n) { return n->LastChild(); }
    static TRepoDirNode* NextSibling(TRepoDirNode* n) { return n->NextSibling(); }
    static TRepoDirNode* PrevSibling(TRepoDirNode* n) { return n->PrevSibling(); }
    static const std::string& Text(TRepoDirNode* n) { return n->Text(); }
    static TRepoDirInfo* Record(TRepoDirNode* n) { return n->Record(); }
    static bool IsExpanded(TRepoDirNode* n) { return n->Expanded; }
    static void SetExpanded(TRepoDirNode* n, bool on) { n->Expanded = on; }
    static bool IsSelected(TRepoDirNode* n) { return n->Selected; }
    static void SetSelected(TRepoDirNode* n, bool on) { n->Selected = on; }
};

// One root's subtree as the permission walk sees it: the root's siblings stay out.
struct TRepoSubtreeNode;
inline TRepoSubtreeNode* AsSubtree(TRepoDirNode* n) {
    return reinterpret_cast<TRepoSubtreeNode*>(n);
}
template <> struct plat::TreeTraits<TRepoSubtreeNode> {
    static TRepoDirNode* Node(TRepoSubtreeNode* n) { return reinterpret_cast<TRepoDirNode*>(n); }
    static TRepoSubtreeNode* FirstChild(TRepoSubtreeNode* n) {
        return AsSubtree(Node(n)->FirstChild());
    }
    static TRepoSubtreeNode* NextSibling(TRepoSubtreeNode* n) {
        return Node(n)->Parent() ? AsSubtree(Node(n)->NextSibling()) : nullptr;
    }
    static TRepoDirInfo* Record(TRepoSubtreeNode* n) { return Node(n)->Record(); }
};

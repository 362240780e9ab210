#pragma once

#include "foundation/RepoRights.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjData.h"
#include "foundation/srcPrjDataUser.h"
#include "platform/ui/TreeNodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTaskPermitNode;

// What the calculation knows of the signed-in user. It is fixed from sign-in to sign-out;
// a calculator keeps its own copy, so a worker never reads the session's values.
struct TLoginIdentity {
    int32_t UserNo = 0;
    bool IsAdmin = false;
    std::vector<int32_t> GroupNos;

    bool InGroup(int32_t groupNo) const;
};

// The priority of an entry type; lower wins. Unknown types come last and never apply.
int GetEntryPriority(int entryType);
int CompareEntryPriority(const TPrjUser& a, const TPrjUser& b);
// The owner modifier is always taken here; its owner test needs the container.
bool IsEntryForLoginUser(const TPrjUser& entry, const TLoginIdentity& login);

// Entries held as a stack; it never owns them.
class TPrjUserStack : public TPrjUserListBase {
public:
    void Clear() { items_.clear(); }
    void Push(TPrjUser* entry) { items_.push_back(entry); }
    void Assign(const TPrjUserStack& other) { items_ = other.items_; }
    // Drops the entries above the first count; a walk leaves a container this way, so
    // entries whose owner number is not their container's still stop counting with it.
    void Truncate(int count);
    // Best first; entries of equal priority keep their order.
    void SortByPriority();
};

// The effective rights of containers and repository folders for one signed-in user.
class TCalcPermission {
public:
    explicit TCalcPermission(TLoginIdentity login);

    const TLoginIdentity& Login() const { return login_; }

    // Every container from the first node on: it, its following siblings and their
    // subtrees. TreeTraits<Node> gives FirstChild, NextSibling and Record (the TTaskInfo).
    template <class Node> void CalcTree(Node* first);
    // The same for repository folders; Record gives the TRepoDirInfo.
    template <class Node> void CalcDirTree(Node* first);
    void CalcPermitTree(TTaskPermitNode* first);
    // One permit node from its own and its ancestors' entries, all of them loaded.
    void CalcNode(TTaskPermitNode& node);

    // The steps of the walks. The container's applicable entries join the candidates; the
    // inheritable ones also join the inherited stack.
    std::string CalcTaskRights(const TPrjUserListBase& entries, int32_t ownerNo, bool ownerIsGroup);
    std::string CalcDirRights(const TPrjUserListBase& entries, int32_t ownerNo);
    std::string SelectRights(int32_t ownerNo, bool ownerIsGroup, std::string_view def);
    void LoadAncestors(TTaskPermitNode* parent);

private:
    std::string CalcRights(const TPrjUserListBase& entries, int32_t ownerNo, bool ownerIsGroup,
        bool (*inheritable)(std::string_view), std::string_view def);
    bool OwnedByLogin(int32_t ownerNo, bool ownerIsGroup) const;
    template <class Node, class Calc> void Walk(Node* first, Calc calc);

    TLoginIdentity login_;
    TPrjUserStack inherited_;
    TPrjUserStack candidates_;
};

// The node of the plain in-memory trees: the permit trees and the clipboard's items. Links
// run both ways among siblings and along document order (parent before children) across
// the whole tree. A node frees its descendants only in ClearChildren.
class TMemTreeNode {
public:
    TMemTreeNode() = default;
    virtual ~TMemTreeNode() = default;
    TMemTreeNode(const TMemTreeNode&) = delete;
    TMemTreeNode& operator=(const TMemTreeNode&) = delete;

    // The node takes the child as its last child and owns it from then on.
    TMemTreeNode* AddChild(std::unique_ptr<TMemTreeNode> child);
    void ClearChildren();
    bool HasChildren() const { return childCount_ != 0; }
    int ChildCount() const { return childCount_; }

    TMemTreeNode* Parent() const { return parent_; }
    TMemTreeNode* FirstChild() const { return firstChild_; }
    TMemTreeNode* LastChild() const { return lastChild_; }
    TMemTreeNode* PrevSibling() const { return prevSibling_; }
    TMemTreeNode* NextSibling() const { return nextSibling_; }
    TMemTreeNode* PrevInOrder() const { return prevInOrder_; }
    TMemTreeNode* NextInOrder() const { return nextInOrder_; }

protected:
    // Told at the end of ClearChildren, so that what a node keeps about its children goes too.
    virtual void ChildrenCleared() { }

private:
    // The last node of this node's subtree in document order (this node without children).
    TMemTreeNode* LastInSubtree();

    int childCount_ = 0;
    TMemTreeNode* parent_ = nullptr;
    TMemTreeNode* prevInOrder_ = nullptr;
    TMemTreeNode* nextInOrder_ = nullptr;
    TMemTreeNode* firstChild_ = nullptr;
    TMemTreeNode* lastChild_ = nullptr;
    TMemTreeNode* prevSibling_ = nullptr;
    TMemTreeNode* nextSibling_ = nullptr;
};

// One container of a permit tree.
class TTaskPermitNode : public TMemTreeNode {
public:
    TTaskPermitNode(int32_t containerNo, int32_t ownerNo = -1, bool ownerIsGroup = false);

    // Empties the entry stack and marks the node loaded; then, unless the user is an
    // administrator, takes the node's entries of the project list that can apply to him.
    void LoadEntries(const TPrjUserAdvList& projectEntries, const TLoginIdentity& login);

    TTaskPermitNode* ParentNode() const { return static_cast<TTaskPermitNode*>(Parent()); }
    TTaskPermitNode* FirstChildNode() const { return static_cast<TTaskPermitNode*>(FirstChild()); }
    TTaskPermitNode* NextSiblingNode() const {
        return static_cast<TTaskPermitNode*>(NextSibling());
    }
    TTaskPermitNode* NextNodeInOrder() const {
        return static_cast<TTaskPermitNode*>(NextInOrder());
    }

    int32_t ContainerNo;
    int32_t OwnerNo;
    bool OwnerIsGroup;
    bool EntriesLoaded = false;
    std::string Rights { NoRights };
    TPrjUserStack Entries;

private:
    friend class TTaskPermitTree;
    void ChildrenCleared() override;

    // The children's container numbers side by side, in the children's order: a change check
    // puts thousands of containers below a few, and a walk along the scattered sibling nodes
    // to find one was most of its reading. Only the tree adds children.
    std::vector<int32_t> childNumbers_;
    std::vector<TTaskPermitNode*> childNodes_;
};

// The containers of one project that a view holds without the project's full tree.
class TTaskPermitTree : public TPrjSvc {
public:
    TTaskPermitTree();
    ~TTaskPermitTree() override;
    TTaskPermitTree(const TTaskPermitTree&) = delete;
    TTaskPermitTree& operator=(const TTaskPermitTree&) = delete;

    void Clear() { root_.ClearChildren(); }
    bool HasServer() const { return !SvrInfo.Host.empty(); }
    // The node of the path's last container, created with the missing ones on the way
    // (those without owner); it takes the owner. None for an empty path or a part that is
    // not a number.
    TTaskPermitNode* AddPath(const TStringList& parts, int32_t ownerNo, bool ownerIsGroup);
    void LoadAllEntries(const TLoginIdentity& login);
    bool CanRead(TTaskPermitNode& node, TCalcPermission& calculator);

    TTaskPermitNode& Root() { return root_; }
    TPrjUserAdvList& Entries() { return entries_; }

    std::string PrjName;

private:
    TTaskPermitNode root_ { 0 };
    TPrjUserAdvList entries_;
};

// The permit trees of many projects, one per project number.
class TPermitTreeList {
public:
    TTaskPermitTree* GetProjectTree(int32_t prjNo);
    // The parts between "|", empty ones removed; valid until the next call.
    const TStringList& SplitPath(std::string_view text);
    void Clear() { trees_.clear(); }
    int Count() const { return static_cast<int>(trees_.size()); }
    TTaskPermitTree* GetItem(int index) const;
    int IndexOf(int32_t prjNo) const;
    std::string JoinProjectNumbers() const;

private:
    std::vector<std::unique_ptr<TTaskPermitTree>> trees_;
    TStringList parts_;
};

// Depth first without recursion: server data decides how deep a tree goes. A walk starts
// from nothing inherited, whatever ran before it.
template <class Node, class Calc> void TCalcPermission::Walk(Node* first, Calc calc) {
    using T = plat::TreeTraits<Node>;
    struct Open {
        Node* node;
        int height;
    };
    std::vector<Open> open;
    inherited_.Clear();
    Node* node = first;
    while (node) {
        const int height = inherited_.Count();
        calc(node);
        if (Node* child = T::FirstChild(node)) {
            open.push_back({ node, height });
            node = child;
            continue;
        }
        inherited_.Truncate(height);
        while (node) {
            if (Node* next = T::NextSibling(node)) {
                node = next;
                break;
            }
            if (open.empty()) {
                node = nullptr;
                break;
            }
            node = open.back().node;
            inherited_.Truncate(open.back().height);
            open.pop_back();
        }
    }
}

template <class Node> void TCalcPermission::CalcTree(Node* first) {
    Walk(first, [this](Node* node) {
        auto* task = plat::TreeTraits<Node>::Record(node);
        task->SetRights(CalcTaskRights(task->Permissions, task->OwnerNo, task->OwnerIsGroup));
    });
}

template <class Node> void TCalcPermission::CalcDirTree(Node* first) {
    Walk(first, [this](Node* node) {
        auto& dir = *plat::TreeTraits<Node>::Record(node);
        dir.Permissions = CalcDirRights(dir.GetUsers(), dir.OwnerNo);
    });
}

namespace plat {

template <> struct TreeTraits<TTaskPermitNode> {
    static TTaskPermitNode* Parent(TTaskPermitNode* n) { return n->ParentNode(); }
    static TTaskPermitNode* FirstChild(TTaskPermitNode* n) { return n->FirstChildNode(); }
    static TTaskPermitNode* NextSibling(TTaskPermitNode* n) { return n->NextSiblingNode(); }
};

} // namespace plat

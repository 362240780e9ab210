#pragma once

#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "platform/ui/TreeAdapter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Images of the role-group tree.
enum TRoleGroupImage : int {
    rgiGroupClosed = 8,
    rgiGroupOpen = 9,
    rgiAliasClosed = 10,
    rgiAliasOpen = 11,
};

// One place in the role-group tree. Node 0 is the root, node 1 the group of all users; a
// node whose node number differs from its group number is an alias, a second place of an
// existing group, without members of its own.
class TRoleGroup {
public:
    // Untagged node, group and parent numbers, LongString name, member count and members.
    void LoadFromStream(TStreamData& record);
    void SaveToStream(TStreamData& record) const;

    int MemberCount() const { return static_cast<int>(Members.size()); }
    void AddMember(int32_t userNo) { Members.push_back(userNo); }
    int IndexOfMember(int32_t userNo) const;
    bool IsRoot() const { return NodeNo == 0; }
    bool IsAllUsers() const { return NodeNo == 1; }
    bool IsAlias() const { return NodeNo != GroupNo; }

    std::vector<int32_t> Members;
    int32_t NodeNo = 0;
    int32_t GroupNo = 0;
    int32_t ParentNo = 0; // 0: under the root
    std::string Name;
    bool Marked = false; // working flag of CollectUserGroups
};

// A node of the role-group tree; it owns its group.
struct TRoleGroupNode {
    std::unique_ptr<TRoleGroup> Group;
    TRoleGroupNode* Parent = nullptr;
    std::vector<TRoleGroupNode*> Children;
    QTreeWidgetItem* Item = nullptr; // in the view, when there is one
    int Depth = 0; // 0 at the top level
    size_t Index = 0; // among its siblings
    int Level() const { return Depth; }
};

// All users after their siblings, else by name in natural order.
int CompareRoleGroupNodes(const TRoleGroup& a, const TRoleGroup& b);

// The hierarchy of groups with their member users ("Groups.dat"). The tree is plain data,
// mirrored in the view when there is one, so the membership of a user can be computed on
// any thread (without caption marks).
class TRoleGroupTree {
public:
    explicit TRoleGroupTree(QTreeWidget* view);
    virtual ~TRoleGroupTree() = default;
    TRoleGroupTree(const TRoleGroupTree&) = delete;
    TRoleGroupTree& operator=(const TRoleGroupTree&) = delete;

    void LoadFromFile(const std::string& path);
    // Nothing without a view.
    void LoadFromStream(TStreamData& record);
    void SaveToStream(TStreamData& record) const;
    void Clear();

    TRoleGroupNode* FirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    // Depth first, parent before children.
    std::vector<TRoleGroupNode*> DocumentOrder() const;
    // The first node in document order with that node number.
    TRoleGroupNode* FindNode(int32_t nodeNo) const;
    // The node of the group's parent number, searched from the hint backwards, then
    // forwards; the first node when none (or when the parent number is 0).
    TRoleGroupNode* FindParentNode(TRoleGroupNode* hint, const TRoleGroup& group) const;
    TRoleGroupNode* AddGroup(
        TRoleGroupNode* hint, std::unique_ptr<TRoleGroup> group, bool asFirst = false);
    const std::vector<TRoleGroupNode*>& Aliases() const { return aliases_; }

    // Group 1, every group listing the user, every group above one of those and above any
    // alias place of one of those; never the root. Caption marks need the GUI thread.
    void CollectUserGroups(int32_t userNo, TIntArray& groups, bool markCaptions);
    void MarkGroup(TRoleGroupNode* node, TIntArray& groups);

    // The view's adapter, none without a view.
    plat::TreeAdapter* Tree() { return tree_.get(); }
    static TRoleGroupNode* NodeOfItem(const QTreeWidgetItem* item);

private:
    std::vector<TRoleGroupNode*>& SiblingsOf(const TRoleGroupNode& node);
    const std::vector<TRoleGroupNode*>& SiblingsOf(const TRoleGroupNode& node) const;
    static void Renumber(std::vector<TRoleGroupNode*>& siblings);
    TRoleGroupNode* Previous(const TRoleGroupNode& node) const;
    TRoleGroupNode* Next(const TRoleGroupNode& node) const;
    void TakeOrderFromView();

    std::unique_ptr<plat::TreeAdapter> tree_;
    std::vector<std::unique_ptr<TRoleGroupNode>> nodes_; // every node, in load order
    std::vector<TRoleGroupNode*> roots_;
    std::vector<TRoleGroupNode*> aliases_;
};

/*
 * Keeps the role groups as a tree of plain nodes and works out from it which groups a user belongs
 * to. Loading takes a hint from each entry's level, lets the entry's parent number decide the real
 * place, and links the node through AddGroup, which also makes its view item. The view then sorts
 * its items and that order is copied back, so child lists and indexes agree with what is shown.
 * CollectUserGroups walks the finished tree and MarkGroup spreads each match upwards and through
 * aliases, with the groups' Marked flags as their shared working state.
 */
#include "client/session/MessengerTreeRoleGroup.h"

#include "foundation/MessengerTree.h"
#include "foundation/StateFile.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

void SetRoleImage(QTreeWidgetItem& item, bool open) {
    const TRoleGroupNode* node = TRoleGroupTree::NodeOfItem(&item);
    if (!node) {
        return;
    }
    const bool alias = node->Group->IsAlias();
    const int image
        = open ? (alias ? rgiAliasOpen : rgiGroupOpen) : (alias ? rgiAliasClosed : rgiGroupClosed);
    plat::TreeAdapter::setImages(item, image, image);
}

} // namespace

void TRoleGroup::LoadFromStream(TStreamData& record) {
    NodeNo = record.ReadInteger();
    GroupNo = record.ReadInteger();
    ParentNo = record.ReadInteger();
    Name = record.ReadLongString();
    const int32_t count = record.ReadInteger();
    Members.clear();
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        const int64_t before = record.Position();
        const int32_t userNo = record.ReadInteger();
        // A read that leaves the position where it was has delivered nothing, so its result must
        // not become a member. With a count of 5 and just three numbers left in the record,
        // Members ends with three.
        if (record.Position() == before) {
            break;
        }
        Members.push_back(userNo);
    }
}

void TRoleGroup::SaveToStream(TStreamData& record) const {
    // The values carry no names and are told apart by order alone, so this sequence must stay the
    // same as in LoadFromStream.
    record.WriteInteger(NodeNo);
    record.WriteInteger(GroupNo);
    record.WriteInteger(ParentNo);
    record.WriteLongString(Name);
    record.WriteInteger(MemberCount());
    for (const int32_t userNo : Members) {
        record.WriteInteger(userNo);
    }
}

int TRoleGroup::IndexOfMember(int32_t userNo) const {
    const auto found = std::find(Members.begin(), Members.end(), userNo);
    return found != Members.end() ? static_cast<int>(found - Members.begin()) : -1;
}

int CompareRoleGroupNodes(const TRoleGroup& a, const TRoleGroup& b) {
    // Decided before the names are looked at: node 1 named "All" compares as 1 against "Sales",
    // although its name would come first.
    if (a.IsAllUsers() != b.IsAllUsers()) {
        return a.IsAllUsers() ? 1 : -1;
    }
    return CompareNatural(a.Name, b.Name);
}

TRoleGroupTree::TRoleGroupTree(QTreeWidget* view) {
    if (!view) {
        return;
    }
    tree_ = std::make_unique<plat::TreeAdapter>(*view);
    tree_->setCompare([](const QTreeWidgetItem& a, const QTreeWidgetItem& b) {
        const TRoleGroupNode* x = NodeOfItem(&a);
        const TRoleGroupNode* y = NodeOfItem(&b);
        return x && y ? CompareRoleGroupNodes(*x->Group, *y->Group) : 0;
    });
    tree_->setOnExpanded([](QTreeWidgetItem& item) { SetRoleImage(item, true); });
    tree_->setOnCollapsed([](QTreeWidgetItem& item) { SetRoleImage(item, false); });
}

void TRoleGroupTree::LoadFromFile(const std::string& path) {
    TStreamData record;
    const bool loaded = LoadStateFile(record, path);
    LoadFromStream(record);
    // A partly read tree is not kept: if the file was loaded but the record fails this check, the
    // tree is emptied again and the path logged.
    if (loaded && !ReadToTheEnd(record)) {
        Clear();
        LogUnusableStateFile(path, "fewer entries than it counts");
    }
}

void TRoleGroupTree::LoadFromStream(TStreamData& record) {
    if (!tree_) {
        return;
    }
    plat::TreeUpdateBracket bracket(*tree_);
    record.Rewind();
    Clear();
    record.ReadWordByName("VER");
    const int32_t count = record.ReadIntegerByName("CNT");
    TRoleGroupNode* previous = nullptr;
    const auto parentOf = [](TRoleGroupNode* node) { return node->Parent; };
    const auto levelOf = [](const TRoleGroupNode* node) { return node->Level(); };
    for (int32_t i = 0; i < count; ++i) {
        // Each entry is a stream of its own, so an entry that is skipped or not read to its end
        // does not shift the start of the next one.
        plat::MemoryStream bytes;
        if (!record.ReadStream(bytes)) {
            break;
        }
        TStreamData work(bytes);
        const int level = work.ReadInteger();
        const std::optional<TRoleGroupNode*> hint
            = PlaceByLevel(previous, level, parentOf, levelOf);
        if (!hint) {
            // previous stays as it is, so the next entry's level is judged against the last node
            // really added.
            continue;
        }
        auto group = std::make_unique<TRoleGroup>();
        group->LoadFromStream(work);
        // The hint is just where the search for the parent number starts; AddGroup may attach the
        // node elsewhere.
        previous = AddGroup(*hint, std::move(group));
    }
    // Sorting moves only the view's items. Without the second call, Previous, Next and
    // SaveToStream would still follow load order.
    tree_->sortAll();
    TakeOrderFromView();
}

void TRoleGroupTree::SaveToStream(TStreamData& record) const {
    record.Clear();
    record.WriteWordByName(1, "VER");
    record.WriteIntegerByName(NodeCount(), "CNT");
    // Parents must be written before their children, because loading can attach a group only to a
    // node that is already there.
    for (const TRoleGroupNode* node : DocumentOrder()) {
        plat::MemoryStream bytes;
        TStreamData entry(bytes);
        entry.WriteInteger(node->Level());
        node->Group->SaveToStream(entry);
        record.WriteStream(bytes);
    }
}

// aliases_, roots_ and the view's items merely point at nodes, so nodes_, which owns them, is
// emptied last.
void TRoleGroupTree::Clear() {
    aliases_.clear();
    if (tree_) {
        tree_->clear();
    }
    roots_.clear();
    nodes_.clear();
}

std::vector<TRoleGroupNode*> TRoleGroupTree::DocumentOrder() const {
    std::vector<TRoleGroupNode*> order;
    order.reserve(nodes_.size());
    // A stack filled in reverse, so that the first sibling is popped first. With roots A and B and
    // a child C of A, it holds B, A, then B, C, which gives the order A, C, B.
    std::vector<TRoleGroupNode*> pending(roots_.rbegin(), roots_.rend());
    while (!pending.empty()) {
        TRoleGroupNode* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        pending.insert(pending.end(), node->Children.rbegin(), node->Children.rend());
    }
    return order;
}

TRoleGroupNode* TRoleGroupTree::FindNode(int32_t nodeNo) const {
    for (TRoleGroupNode* node : DocumentOrder()) {
        if (node->Group->NodeNo == nodeNo) {
            return node;
        }
    }
    return nullptr;
}

TRoleGroupNode* TRoleGroupTree::FindParentNode(
    TRoleGroupNode* hint, const TRoleGroup& group) const {
    TRoleGroupNode* first = FirstNode();
    // Null is returned just for an empty tree. The first group added thus becomes the only
    // top-level node, and every later one gets a parent, if need be that first node.
    if (group.ParentNo == 0 || !first) {
        return first;
    }
    TRoleGroupNode* start = hint ? hint : first;
    // Backwards first, since in document order a parent stands before its children; the second
    // loop covers the nodes after the start.
    for (TRoleGroupNode* node = start; node; node = Previous(*node)) {
        if (node->Group->NodeNo == group.ParentNo) {
            return node;
        }
    }
    for (TRoleGroupNode* node = Next(*start); node; node = Next(*node)) {
        if (node->Group->NodeNo == group.ParentNo) {
            return node;
        }
    }
    return first;
}

TRoleGroupNode* TRoleGroupTree::AddGroup(
    TRoleGroupNode* hint, std::unique_ptr<TRoleGroup> group, bool asFirst) {
    auto owned = std::make_unique<TRoleGroupNode>();
    TRoleGroupNode* node = owned.get();
    // Must run before the group is moved into the node, and before SiblingsOf, which goes by
    // Parent.
    node->Parent = FindParentNode(hint, *group);
    node->Depth = node->Parent ? node->Parent->Depth + 1 : 0;
    node->Group = std::move(group);
    std::vector<TRoleGroupNode*>& siblings = SiblingsOf(*node);
    if (asFirst) {
        siblings.insert(siblings.begin(), node);
        // An insertion at the front shifts every sibling's index; an appended node needs only its
        // own, 3 after three siblings.
        Renumber(siblings);
    } else {
        node->Index = siblings.size();
        siblings.push_back(node);
    }
    nodes_.push_back(std::move(owned));
    const bool alias = node->Group->IsAlias();
    if (alias) {
        aliases_.push_back(node);
    }
    if (tree_) {
        node->Item = tree_->addItem(node->Parent ? node->Parent->Item : nullptr, node, asFirst);
        plat::TreeAdapter::setText(*node->Item, node->Group->Name);
        const int image = alias ? rgiAliasClosed : rgiGroupClosed;
        plat::TreeAdapter::setImages(*node->Item, image, image);
    }
    return node;
}

void TRoleGroupTree::CollectUserGroups(int32_t userNo, TIntArray& groups, bool markCaptions) {
    groups.Clear();
    groups.Add(1);
    const std::vector<TRoleGroupNode*> order = DocumentOrder();
    for (TRoleGroupNode* node : order) {
        // Marks outlive a call, so those left from the previous user are removed first.
        node->Group->Marked = false;
    }
    // Runs from the last node to the first, so that children are looked at before the groups above
    // them; the root ends the walk.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const TRoleGroup& group = *(*it)->Group;
        if (group.IsRoot()) {
            break;
        }
        // A marked group has been added already, an alias has no members of its own, and node 1 is
        // covered by the 1 added at the start.
        if (group.Marked || group.IsAlias() || group.IsAllUsers()) {
            continue;
        }
        if (group.IndexOfMember(userNo) >= 0) {
            MarkGroup(*it, groups);
        }
    }
    if (!markCaptions || !tree_) {
        return;
    }
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i]->Group->Marked && order[i]->Item) {
            // Built from the name and not from the shown caption, so repeated calls do not pile up
            // asterisks.
            plat::TreeAdapter::setText(*order[i]->Item, order[i]->Group->Name + "*");
        }
    }
}

void TRoleGroupTree::MarkGroup(TRoleGroupNode* node, TIntArray& groups) {
    if (!node) {
        return;
    }
    // Iterative: a deep tree must not exhaust the stack.
    std::vector<TRoleGroupNode*> pending;
    // Marks on entry to the list and not on removal, so a node reached by two routes is handled
    // once.
    const auto mark = [&pending](TRoleGroupNode* next) {
        next->Group->Marked = true;
        pending.push_back(next);
    };
    mark(node);
    while (!pending.empty()) {
        TRoleGroupNode* current = pending.back();
        pending.pop_back();
        const TRoleGroup& group = *current->Group;
        // An alias adds no number itself and only leads on to the groups above it. If group 7 lies
        // under 3 and has an alias under 5, marking 7 adds 7, 3 and 5.
        if (!group.IsAlias()) {
            groups.Add(group.GroupNo);
            for (TRoleGroupNode* alias : aliases_) {
                if (alias->Group->GroupNo == group.GroupNo && !alias->Group->Marked) {
                    mark(alias);
                }
            }
        }
        TRoleGroupNode* parent = current->Parent;
        if (parent && !parent->Group->Marked && !parent->Group->IsRoot()) {
            mark(parent);
        }
    }
}

TRoleGroupNode* TRoleGroupTree::NodeOfItem(const QTreeWidgetItem* item) {
    return plat::TreeAdapter::objectAs<TRoleGroupNode>(item);
}

std::vector<TRoleGroupNode*>& TRoleGroupTree::SiblingsOf(const TRoleGroupNode& node) {
    return node.Parent ? node.Parent->Children : roots_;
}

const std::vector<TRoleGroupNode*>& TRoleGroupTree::SiblingsOf(const TRoleGroupNode& node) const {
    return node.Parent ? node.Parent->Children : roots_;
}

void TRoleGroupTree::Renumber(std::vector<TRoleGroupNode*>& siblings) {
    for (size_t i = 0; i < siblings.size(); ++i) {
        siblings[i]->Index = i;
    }
}

TRoleGroupNode* TRoleGroupTree::Previous(const TRoleGroupNode& node) const {
    if (node.Index == 0) {
        return node.Parent;
    }
    TRoleGroupNode* previous = SiblingsOf(node)[node.Index - 1];
    // The node just before in document order is the deepest last descendant of the previous
    // sibling, not that sibling itself.
    while (!previous->Children.empty()) {
        previous = previous->Children.back();
    }
    return previous;
}

TRoleGroupNode* TRoleGroupTree::Next(const TRoleGroupNode& node) const {
    if (!node.Children.empty()) {
        return node.Children.front();
    }
    // Without children, the next node is the following sibling of the nearest ancestor that has
    // one, the node itself included.
    for (const TRoleGroupNode* current = &node; current; current = current->Parent) {
        const std::vector<TRoleGroupNode*>& siblings = SiblingsOf(*current);
        if (current->Index + 1 < siblings.size()) {
            return siblings[current->Index + 1];
        }
    }
    return nullptr;
}

// Needs a view, and an item for every node, as a null item would stand for the top level. Parent
// and Depth stay valid because sorting reorders siblings only.
void TRoleGroupTree::TakeOrderFromView() {
    QTreeWidget& view = tree_->view();
    const auto nodesOf = [&view](QTreeWidgetItem* parent) {
        std::vector<TRoleGroupNode*> nodes;
        for (QTreeWidgetItem* item : plat::TreeAdapter::children(view, parent)) {
            nodes.push_back(NodeOfItem(item));
        }
        return nodes;
    };
    roots_ = nodesOf(nullptr);
    Renumber(roots_);
    for (const auto& node : nodes_) {
        node->Children = nodesOf(node->Item);
        Renumber(node->Children);
    }
}

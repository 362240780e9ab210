/*
 * Works out which rights the login user has on a container or directory. Entries that concern the
 * user are gathered from the item itself and, if they may be inherited, from the items above it;
 * the best-ranked kind wins and ties are combined. Containers form a tree per project whose nodes
 * are also chained in depth-first order, parents before children. TTaskPermitTree fills nodes with
 * entries from the project's list, and CanRead does so on demand before it asks TCalcPermission.
 * The calculator keeps its inherited and candidate stacks between calls, so call order matters.
 */
#include "client/tasks/srcCalcPermission.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

bool GrantsTaskInherit(std::string_view rights) {
    return HasRight(rights, trIP);
}

bool GrantsRepoInherit(std::string_view rights) {
    return HasRepoPermission(rights, rpIP);
}

// The whole text has to be a number in the 32-bit range: "12" and "-3" pass, while "", "12a", "+5"
// and " 7" fail.
bool ParseNumber(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

} // namespace

bool TLoginIdentity::InGroup(int32_t groupNo) const {
    return std::find(GroupNos.begin(), GroupNos.end(), groupNo) != GroupNos.end();
}

// A lower number wins. Unknown types rank last with 6, though IsEntryForLoginUser already turns
// them away.
int GetEntryPriority(int entryType) {
    switch (entryType) {
    case etUserModifier:
        return 0;
    case etUser:
        return 1;
    case etOwnerModifier:
        return 2;
    case etGroupModifier:
        return 3;
    case etOverrule:
        return 4;
    case etGroup:
        return 5;
    default:
        return 6;
    }
}

int CompareEntryPriority(const TPrjUser& a, const TPrjUser& b) {
    return GetEntryPriority(a.EntryType) - GetEntryPriority(b.EntryType);
}

// The three modifier types pass for every user, whatever their MemberNo. An owner modifier still
// depends on who owns the item, which isn't known here, so SelectRights tests that later.
bool IsEntryForLoginUser(const TPrjUser& entry, const TLoginIdentity& login) {
    switch (entry.EntryType) {
    case etUserModifier:
    case etGroupModifier:
    case etOwnerModifier:
        return true;
    case etUser:
        return entry.MemberNo == login.UserNo;
    case etOverrule:
    case etGroup:
        return login.InGroup(entry.MemberNo);
    default:
        return false;
    }
}

// Only shrinks the stack. A negative count, or one at or above the current size, changes nothing.
void TPrjUserStack::Truncate(int count) {
    if (count >= 0 && count < Count()) {
        items_.resize(static_cast<size_t>(count));
    }
}

void TPrjUserStack::SortByPriority() {
    // Most containers of a permission test have one candidate: no merge buffer for those.
    if (items_.size() < 2) {
        return;
    }
    std::stable_sort(items_.begin(), items_.end(),
        [](const TPrjUser* a, const TPrjUser* b) { return CompareEntryPriority(*a, *b) < 0; });
}

TCalcPermission::TCalcPermission(TLoginIdentity login)
    : login_(std::move(login)) { }

void TCalcPermission::CalcPermitTree(TTaskPermitNode* first) {
    Walk(first, [this](TTaskPermitNode* node) {
        node->Rights = CalcTaskRights(node->Entries, node->OwnerNo, node->OwnerIsGroup);
    });
}

// Rebuilds the inherited stack from the parents first, so earlier calculations leave no trace in
// the result. The entries of all ancestors must be loaded by then, because this method doesn't
// load them.
void TCalcPermission::CalcNode(TTaskPermitNode& node) {
    LoadAncestors(node.ParentNode());
    node.Rights = CalcTaskRights(node.Entries, node.OwnerNo, node.OwnerIsGroup);
}

// An admin gets full rights at once; no entries are examined and the inherited stack is left as it
// was.
std::string TCalcPermission::CalcTaskRights(
    const TPrjUserListBase& entries, int32_t ownerNo, bool ownerIsGroup) {
    if (login_.IsAdmin) {
        return std::string(AllRights);
    }
    return CalcRights(entries, ownerNo, ownerIsGroup, GrantsTaskInherit, NoRights);
}

std::string TCalcPermission::CalcDirRights(const TPrjUserListBase& entries, int32_t ownerNo) {
    if (login_.IsAdmin) {
        return std::string(AdminRepoPermissions);
    }
    return CalcRights(entries, ownerNo, false, GrantsRepoInherit, NoRepoPermissions);
}

std::string TCalcPermission::CalcRights(const TPrjUserListBase& entries, int32_t ownerNo,
    bool ownerIsGroup, bool (*inheritable)(std::string_view), std::string_view def) {
    // The candidates start as a copy of what was inherited before this item's own entries are
    // added. An own entry therefore counts once here, and it joins inherited_ only if it may be
    // passed on to items calculated later.
    candidates_.Assign(inherited_);
    for (int i = 0; i < entries.Count(); ++i) {
        TPrjUser* entry = entries.GetUser(i);
        if (!IsEntryForLoginUser(*entry, login_)) {
            continue;
        }
        candidates_.Push(entry);
        if (inheritable(entry->Rights)) {
            inherited_.Push(entry);
        }
    }
    return SelectRights(ownerNo, ownerIsGroup, def);
}

// Takes the best-ranked entries that apply and ANDs their rights; def is returned if there are
// none. With priorities 2, 3, 3, 5 and a user who isn't the owner, the 2 is skipped, both 3s are
// combined and the loop stops at 5. Rank beats distance: an inherited user entry (1) wins over a
// group entry (5) on the item itself.
std::string TCalcPermission::SelectRights(
    int32_t ownerNo, bool ownerIsGroup, std::string_view def) {
    std::string result(def);
    candidates_.SortByPriority();
    int best = -1;
    for (int i = 0; i < candidates_.Count(); ++i) {
        const TPrjUser& candidate = *candidates_.GetUser(i);
        if (candidate.EntryType == etOwnerModifier && !OwnedByLogin(ownerNo, ownerIsGroup)) {
            continue;
        }
        const int priority = GetEntryPriority(candidate.EntryType);
        // The first entry that applies replaces def instead of being combined with it.
        if (best < 0) {
            result = candidate.Rights;
            best = priority;
        } else if (priority == best) {
            result = AndRights(result, candidate.Rights);
        } else {
            break;
        }
    }
    return result;
}

// Doesn't check whether entries concern the login user, since LoadEntries has already filtered
// them. Nearer ancestors are pushed first.
void TCalcPermission::LoadAncestors(TTaskPermitNode* parent) {
    inherited_.Clear();
    for (TTaskPermitNode* node = parent; node; node = node->ParentNode()) {
        for (int i = 0; i < node->Entries.Count(); ++i) {
            TPrjUser* entry = node->Entries.GetUser(i);
            if (GrantsTaskInherit(entry->Rights)) {
                inherited_.Push(entry);
            }
        }
    }
}

bool TCalcPermission::OwnedByLogin(int32_t ownerNo, bool ownerIsGroup) const {
    return ownerIsGroup ? login_.InGroup(ownerNo) : ownerNo == login_.UserNo;
}

// Takes ownership and links the child both as last sibling and into the depth-first chain. If A
// has child B, and B has child C, then adding D to A places D after C: A, B, C, D. The child must
// come without children of its own, as its next link is overwritten.
TMemTreeNode* TMemTreeNode::AddChild(std::unique_ptr<TMemTreeNode> owned) {
    TMemTreeNode* child = owned.release();
    child->parent_ = this;
    TMemTreeNode* before = this;
    if (lastChild_) {
        before = lastChild_->LastInSubtree();
        lastChild_->nextSibling_ = child;
        child->prevSibling_ = lastChild_;
    } else {
        firstChild_ = child;
    }
    lastChild_ = child;
    child->nextInOrder_ = before->nextInOrder_;
    if (child->nextInOrder_) {
        child->nextInOrder_->prevInOrder_ = child;
    }
    before->nextInOrder_ = child;
    child->prevInOrder_ = before;
    ++childCount_;
    return child;
}

void TMemTreeNode::ClearChildren() {
    if (!firstChild_) {
        return;
    }
    // The chain is closed around the subtree before anything is deleted, while the last node can
    // still be found.
    TMemTreeNode* last = LastInSubtree();
    nextInOrder_ = last->nextInOrder_;
    if (nextInOrder_) {
        nextInOrder_->prevInOrder_ = this;
    }
    childCount_ = 0;
    firstChild_ = nullptr;
    lastChild_ = nullptr;
    // Walking the chain backwards reaches children before their parents. The previous node is read
    // before the delete, as the link is gone afterwards.
    for (TMemTreeNode* node = last; node != this;) {
        TMemTreeNode* previous = node->prevInOrder_;
        delete node;
        node = previous;
    }
    ChildrenCleared();
}

TMemTreeNode* TMemTreeNode::LastInSubtree() {
    TMemTreeNode* node = this;
    while (node->lastChild_) {
        node = node->lastChild_;
    }
    return node;
}

TTaskPermitNode::TTaskPermitNode(int32_t containerNo, int32_t ownerNo, bool ownerIsGroup)
    : ContainerNo(containerNo)
    , OwnerNo(ownerNo)
    , OwnerIsGroup(ownerIsGroup) { }

// The lookup vectors would otherwise keep pointers to deleted nodes.
void TTaskPermitNode::ChildrenCleared() {
    childNumbers_.clear();
    childNodes_.clear();
}

// Here an entry's OwnerNo holds the container number. The loop stops at the first different one,
// so entries of one container must lie next to each other in the list. A negative start index
// means no entries. For an admin the node counts as loaded but stays empty.
void TTaskPermitNode::LoadEntries(
    const TPrjUserAdvList& projectEntries, const TLoginIdentity& login) {
    EntriesLoaded = true;
    Entries.Clear();
    if (login.IsAdmin) {
        return;
    }
    for (int i = projectEntries.FindContainer(ContainerNo); i >= 0 && i < projectEntries.Count();
         ++i) {
        TPrjUser* entry = projectEntries.GetUser(i);
        if (entry->OwnerNo != ContainerNo) {
            break;
        }
        if (IsEntryForLoginUser(*entry, login)) {
            Entries.Push(entry);
        }
    }
}

TTaskPermitTree::TTaskPermitTree() = default;

TTaskPermitTree::~TTaskPermitTree() {
    Clear();
}

TTaskPermitNode* TTaskPermitTree::AddPath(
    const TStringList& parts, int32_t ownerNo, bool ownerIsGroup) {
    // All parts are parsed before the tree is touched, so a bad number returns null and leaves no
    // half-built path.
    std::vector<int32_t> numbers(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!ParseNumber(parts[i], numbers[i])) {
            return nullptr;
        }
    }
    if (numbers.empty()) {
        return nullptr;
    }
    // A path that does not start at the root's container hangs whole below the root.
    TTaskPermitNode* result = &root_;
    size_t wanted = root_.ContainerNo == numbers[0] ? 1 : 0;
    for (; wanted > 0 && wanted < numbers.size(); ++wanted) {
        const std::vector<int32_t>& known = result->childNumbers_;
        const auto found = std::find(known.begin(), known.end(), numbers[wanted]);
        if (found == known.end()) {
            break;
        }
        result = result->childNodes_[static_cast<size_t>(found - known.begin())];
    }
    // Adds whatever part of the path is still unknown. With root 10 and a known child 20, the path
    // 10, 20, 30 creates only 30. Both vectors grow together, because the index found in one is
    // used in the other.
    for (; wanted < numbers.size(); ++wanted) {
        auto* child = static_cast<TTaskPermitNode*>(
            result->AddChild(std::make_unique<TTaskPermitNode>(numbers[wanted])));
        result->childNumbers_.push_back(numbers[wanted]);
        result->childNodes_.push_back(child);
        result = child;
    }
    // Only the last node of the path gets the owner, even if it existed before; nodes created on
    // the way keep their defaults.
    result->OwnerNo = ownerNo;
    result->OwnerIsGroup = ownerIsGroup;
    return result;
}

void TTaskPermitTree::LoadAllEntries(const TLoginIdentity& login) {
    for (TTaskPermitNode* node = &root_; node; node = node->NextNodeInOrder()) {
        node->LoadEntries(entries_, login);
    }
}

// Loads missing entries from the node up to the root, as CalcNode relies on them. Loaded nodes
// aren't reloaded and hold entries chosen for one login, so keep to the same login for a tree.
bool TTaskPermitTree::CanRead(TTaskPermitNode& node, TCalcPermission& calculator) {
    if (calculator.Login().IsAdmin) {
        return true;
    }
    for (TTaskPermitNode* n = &node; n; n = n->ParentNode()) {
        if (!n->EntriesLoaded) {
            n->LoadEntries(entries_, calculator.Login());
        }
    }
    calculator.CalcNode(node);
    return HasLogReadRight(node.Rights);
}

// Creates the tree on first request, so the result is never null. The pointer stays valid when the
// list grows, as each tree is allocated separately.
TTaskPermitTree* TPermitTreeList::GetProjectTree(int32_t prjNo) {
    if (TTaskPermitTree* tree = GetItem(IndexOf(prjNo))) {
        return tree;
    }
    auto tree = std::make_unique<TTaskPermitTree>();
    tree->PrjNo = prjNo;
    trees_.push_back(std::move(tree));
    return trees_.back().get();
}

// Empty parts are dropped, so "|10||20|" gives 10 and 20. The result refers to a member that the
// next call overwrites.
const TStringList& TPermitTreeList::SplitPath(std::string_view text) {
    SplitString('|', text, parts_);
    std::erase_if(parts_, [](const std::string& part) { return part.empty(); });
    return parts_;
}

// Returns null for an index out of range, which lets GetProjectTree pass on the -1 from IndexOf
// unchecked.
TTaskPermitTree* TPermitTreeList::GetItem(int index) const {
    return index >= 0 && index < Count() ? trees_[size_t(index)].get() : nullptr;
}

int TPermitTreeList::IndexOf(int32_t prjNo) const {
    for (int i = Count() - 1; i >= 0; --i) {
        if (trees_[size_t(i)]->PrjNo == prjNo) {
            return i;
        }
    }
    return -1;
}

// Lists the numbers in the order the trees were added, such as "7,12"; without trees the text is
// empty.
std::string TPermitTreeList::JoinProjectNumbers() const {
    std::string joined;
    for (const auto& tree : trees_) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += std::to_string(tree->PrjNo);
    }
    return joined;
}

/*
 * Builds the organisation's user tree from a record and keeps captions, pictures and group counts
 * in step as presence or caption mode changes. The groups and users are owned by two lists, while
 * the view's items hold the hierarchy and point at those objects, whose Node leads back to the
 * item. Loading places each entry by its level and passes it through AddNode to AddGroup or
 * AddUser. AddUser also raises the group's counts and enters the user in the number index, through
 * which SetUserStatus later finds it.
 */
#include "client/session/MessengerTreeView.h"

#include "foundation/StateFile.h"
#include "foundation/Unit_Utils.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

int ItemDepth(const QTreeWidgetItem* item) {
    int depth = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
        ++depth;
    }
    return depth;
}

} // namespace

void InstallMessengerItemHooks() {
    SetMessengerItemHooks({ &plat::TreeAdapter::text, &plat::TreeAdapter::setText,
        &plat::TreeAdapter::image, &plat::TreeAdapter::setImages });
}

TMessengerNode* MessengerNodeOf(const QTreeWidgetItem* item) {
    return plat::TreeAdapter::objectAs<TMessengerNode>(item);
}

void SetGroupImage(QTreeWidgetItem& item, int image) {
    // The hooks for expanding and collapsing are called for whatever row changes, so rows that are
    // not groups are filtered out here.
    if (const TMessengerNode* node = MessengerNodeOf(&item); node && node->Kind() == mkGroup) {
        plat::TreeAdapter::setImages(item, image, image);
    }
}

QTreeWidgetItem* AddGroupNode(plat::TreeAdapter& tree, QTreeWidgetItem* parent,
    std::unique_ptr<TMessengerGroup> group, std::vector<std::unique_ptr<TMessengerGroup>>& groups) {
    // MessengerNodeOf reads the item's object back as a TMessengerNode, so the pointer is
    // converted to that base before it goes in.
    QTreeWidgetItem* item = tree.addItem(parent, static_cast<TMessengerNode*>(group.get()));
    plat::TreeAdapter::setText(*item, GroupCaption(*group));
    plat::TreeAdapter::setImages(*item, miGroupClosed, miGroupClosed);
    // Has to come before the move, after which group is empty.
    group->Node = item;
    groups.push_back(std::move(group));
    return item;
}

int CompareMessengerNodes(const QTreeWidgetItem& a, const QTreeWidgetItem& b) {
    const TMessengerNode* x = MessengerNodeOf(&a);
    const TMessengerNode* y = MessengerNodeOf(&b);
    if (!x || !y) {
        // An item without an object sorts before one that has it: with only x present this gives
        // 1, with only y present -1, with neither 0.
        return (x != nullptr) - (y != nullptr);
    }
    if (x->Kind() != y->Kind()) {
        return x->Kind() < y->Kind() ? -1 : 1;
    }
    if (x->Kind() == mkGroup) {
        return CompareNatural(static_cast<const TMessengerGroup*>(x)->Name,
            static_cast<const TMessengerGroup*>(y)->Name);
    }
    // The order hangs on the shown caption, which is why SetCaptionMode has to sort again.
    return CompareNatural(plat::TreeAdapter::text(a), plat::TreeAdapter::text(b));
}

TMessengerTree::TMessengerTree(QTreeWidget& view)
    : tree_(view) {
    InstallMessengerItemHooks();
    tree_.setCompare(CompareMessengerNodes);
    tree_.setOnExpanded([](QTreeWidgetItem& item) { SetGroupImage(item, miGroupOpen); });
    tree_.setOnCollapsed([](QTreeWidgetItem& item) { SetGroupImage(item, miGroupClosed); });
}

TMessengerTree::~TMessengerTree() {
    // Runs while users_ still exists; members are destroyed only after this body.
    UnlinkContacts();
}

void TMessengerTree::UnlinkContacts() {
    for (const auto& user : users_) {
        // A contact may point to another user by now, and such a link is left as it is.
        if (user->Contact && user->Contact->User == user.get()) {
            user->Contact->User = nullptr;
        }
    }
}

void TMessengerTree::LoadFromFile(const std::string& path) {
    TStreamData record;
    const bool loaded = LoadStateFile(record, path);
    LoadFromStream(record);
    // Entries read from a record that fails this check are thrown away, so that no partial
    // organisation is shown.
    if (loaded && !ReadToTheEnd(record)) {
        Clear();
        LogUnusableStateFile(path, "fewer entries than it counts");
    }
}

void TMessengerTree::LoadFromStream(TStreamData& record) {
    plat::TreeUpdateBracket bracket(tree_);
    record.Rewind();
    Clear();
    record.ReadWordByName("VER");
    const int32_t count = record.ReadIntegerByName("CNT");
    QTreeWidgetItem* previous = nullptr;
    const auto parentOf = [](QTreeWidgetItem* item) { return item->parent(); };
    for (int32_t i = 0; i < count; ++i) {
        plat::MemoryStream bytes;
        if (!record.ReadStream(bytes)) {
            break;
        }
        TStreamData work(bytes);
        // Level and kind are read ahead to find the parent and choose the class; the rewind below
        // lets the object read its entry from the beginning.
        const int level = work.ReadInteger(0);
        const uint8_t kind = work.ReadByte(1);
        const std::optional<QTreeWidgetItem*> parent
            = PlaceByLevel(previous, level, parentOf, ItemDepth);
        if (!parent) {
            continue;
        }
        std::unique_ptr<TMessengerNode> item;
        if (kind == mkGroup) {
            item = std::make_unique<TMessengerGroup>();
        } else {
            // Every kind other than a group is read as a user.
            item = std::make_unique<TMessengerUser>();
        }
        work.Rewind();
        item->LoadFromStream(work);
        // A user whose parent is not a group is dropped. previous then stays at the last item
        // added, and the next entry is placed from there.
        if (QTreeWidgetItem* added = AddNode(*parent, std::move(item))) {
            previous = added;
        }
    }
    tree_.sortAll();
}

void TMessengerTree::Clear() {
    // Needs the users, so it comes before they are freed. The items go before the objects they
    // point at.
    UnlinkContacts();
    tree_.clear();
    groups_.clear();
    users_.clear();
    firstIndex_.clear();
}

QTreeWidgetItem* TMessengerTree::AddNode(
    QTreeWidgetItem* parent, std::unique_ptr<TMessengerNode> item) {
    if (auto* group = dynamic_cast<TMessengerGroup*>(item.get())) {
        // Ownership passes to a pointer of the derived type. An object that is neither group nor
        // user stays in item and is freed on return.
        item.release();
        return AddGroup(parent, std::unique_ptr<TMessengerGroup>(group));
    }
    if (auto* user = dynamic_cast<TMessengerUser*>(item.get())) {
        item.release();
        return AddUser(parent, std::unique_ptr<TMessengerUser>(user));
    }
    return nullptr;
}

QTreeWidgetItem* TMessengerTree::AddGroup(
    QTreeWidgetItem* parent, std::unique_ptr<TMessengerGroup> group) {
    return AddGroupNode(tree_, parent, std::move(group), groups_);
}

QTreeWidgetItem* TMessengerTree::AddUser(
    QTreeWidgetItem* parent, std::unique_ptr<TMessengerUser> user) {
    TMessengerGroup* group = GroupOfItem(parent);
    if (!group) {
        return nullptr;
    }
    QTreeWidgetItem* item = tree_.addItem(parent, static_cast<TMessengerNode*>(user.get()));
    plat::TreeAdapter::setText(*item, UserCaption(captionMode_, *user));
    const int image = StatusImageIndex(user->Presence);
    plat::TreeAdapter::setImages(*item, image, image);
    user->Node = item;
    // Only the group directly above counts the user; groups further up are not touched.
    ++group->MemberCount;
    if (user->IsOnline()) {
        ++group->OnlineCount;
    }
    plat::TreeAdapter::setText(*parent, GroupCaption(*group));
    // Must precede push_back, while UserCount() is still the index this user is about to get. A
    // number that is already known keeps its first index.
    firstIndex_.tryEmplace(user->Number, UserCount());
    users_.push_back(std::move(user));
    return item;
}

TMessengerUser* TMessengerTree::GetUser(int index) const {
    return index >= 0 && index < UserCount() ? users_[static_cast<size_t>(index)].get() : nullptr;
}

TMessengerGroup* TMessengerTree::GetGroup(int index) const {
    return index >= 0 && index < GroupCount() ? groups_[static_cast<size_t>(index)].get() : nullptr;
}

int TMessengerTree::IndexOfUser(int32_t userNo, int start) const {
    if (start < 0) {
        return -1;
    }
    const int* first = firstIndex_.find(userNo);
    if (!first) {
        return -1;
    }
    // The index knows only the first place. For a user at 4 and 9, a start of 0 gives 4 at once,
    // while a start of 5 needs the scan below and gives 9.
    if (*first >= start) {
        return *first;
    }
    for (int i = start; i < UserCount(); ++i) {
        if (users_[static_cast<size_t>(i)]->Number == userNo) {
            return i;
        }
    }
    return -1;
}

TMessengerUser* TMessengerTree::FindUser(int32_t userNo, int start) const {
    // An index of -1 for an unknown number turns into null in GetUser.
    return GetUser(IndexOfUser(userNo, start));
}

int TMessengerTree::SetUserStatus(int32_t userNo, uint8_t state) {
    const int index = IndexOfUser(userNo);
    if (index < 0) {
        return -1;
    }
    TMessengerUser& user = *users_[static_cast<size_t>(index)];
    if (user.Presence == state) {
        return index;
    }
    QTreeWidgetItem* parent = user.Node ? user.Node->parent() : nullptr;
    TMessengerGroup* group = GroupOfItem(parent);
    // The count moves only when the user crosses between online and not online; a change from one
    // online state to another leaves it alone. The old presence is needed for this, so Presence is
    // set at the end.
    if (group && user.IsOnline() != IsOnlineStatus(state)) {
        group->OnlineCount += IsOnlineStatus(state) ? 1 : -1;
    }
    if (user.Node) {
        const int image = StatusImageIndex(state);
        plat::TreeAdapter::setImages(*user.Node, image, image);
    }
    if (group) {
        plat::TreeAdapter::setText(*parent, GroupCaption(*group));
    }
    user.Presence = state;
    return index;
}

void TMessengerTree::SetCaptionMode(uint8_t mode) {
    if (mode == captionMode_) {
        return;
    }
    plat::TreeUpdateBracket bracket(tree_);
    for (const auto& user : users_) {
        if (user->Node) {
            plat::TreeAdapter::setText(*user->Node, UserCaption(mode, *user));
        }
    }
    captionMode_ = mode;
    // Users sort by caption, so the new captions may call for a new order.
    tree_.sortAll();
}

void TMessengerTree::RecountGroups() {
    // Counts are built anew from where the items now stand, so they must start at zero. Captions
    // follow once all users are counted, as they are made from the group with its counts.
    for (const auto& group : groups_) {
        group->MemberCount = 0;
        group->OnlineCount = 0;
    }
    for (const auto& user : users_) {
        if (TMessengerGroup* group = GroupOfItem(user->Node ? user->Node->parent() : nullptr)) {
            ++group->MemberCount;
            if (user->IsOnline()) {
                ++group->OnlineCount;
            }
        }
    }
    plat::TreeUpdateBracket bracket(tree_);
    for (const auto& group : groups_) {
        if (group->Node) {
            plat::TreeAdapter::setText(*group->Node, GroupCaption(*group));
        }
    }
}

TMessengerGroup* TMessengerTree::GroupOfItem(const QTreeWidgetItem* item) {
    TMessengerNode* node = MessengerNodeOf(item);
    return node && node->Kind() == mkGroup ? static_cast<TMessengerGroup*>(node) : nullptr;
}

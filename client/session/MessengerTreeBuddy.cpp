/*
 * Keeps a contact tree in step with three things: the owning lists of groups and contacts, an
 * index by user number, and the user tree's objects. The widget's items only point at nodes that
 * the lists own, so items are deleted before the nodes behind them. A contact and its user point
 * at each other; AddBuddy makes that link, and removal, clearing and destruction undo it. Group
 * membership is read from an item's parent, and most changes end in a recount of the group
 * concerned, while a presence change adjusts the online count by one.
 */
#include "client/session/MessengerTreeBuddy.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Destroys the matching object along with its list entry, so the caller's pointer dangles
// afterwards. Anything still needed from the object has to be copied out first. An item not in the
// list changes nothing.
template <class T> void EraseOwned(std::vector<std::unique_ptr<T>>& list, const T* item) {
    list.erase(std::remove_if(list.begin(), list.end(),
                   [item](const std::unique_ptr<T>& owned) { return owned.get() == item; }),
        list.end());
}

} // namespace

TMyBuddyTree::TMyBuddyTree(QTreeWidget& view, TMessengerTree& userTree)
    : tree_(view)
    , userTree_(userTree)
    , captionMode_(userTree.CaptionMode()) {
    InstallMessengerItemHooks();
    tree_.setCompare(CompareMessengerNodes);
    tree_.setOnExpanded([](QTreeWidgetItem& item) { SetGroupImage(item, miGroupOpen); });
    tree_.setOnCollapsed([](QTreeWidgetItem& item) { SetGroupImage(item, miGroupClosed); });
    // One set of people images: the contacts paint with the user tree's, as it has them now.
    tree_.setImageSource([&userTree](int index) {
        // Looked up at each call, so a source set later on the user tree is picked up here too;
        // with none set the icon is empty. The captured reference means the user tree must outlive
        // this one.
        const plat::TreeAdapter::ImageSource& images = userTree.Tree().imageSource();
        return images ? images(index) : QIcon();
    });
}

TMyBuddyTree::~TMyBuddyTree() {
    for (const auto& contact : contacts_) {
        // The back pointer is cleared only if it names this very contact, so a link the user holds
        // to a different contact is left alone.
        if (contact->User && contact->User->Contact == contact.get()) {
            contact->User->Contact = nullptr;
        }
    }
}

void TMyBuddyTree::Clear() {
    // The items go first, while the nodes they point at still exist; the lists that own those
    // nodes are emptied last.
    tree_.clear();
    for (const auto& contact : contacts_) {
        if (contact->User && contact->User->Contact == contact.get()) {
            contact->User->Contact = nullptr;
        }
    }
    contacts_.clear();
    byUser_.clear();
    groups_.clear();
}

// Replaces the whole content. Groups are read before contacts because each contact looks up its
// group's node as it is added. A record that can't be read ends only its own loop, and what was
// loaded up to there stays.
void TMyBuddyTree::LoadFromStream(TStreamData& record) {
    record.Rewind();
    Clear();
    plat::TreeUpdateBracket bracket(tree_);
    record.ReadWordByName("VER");
    const int32_t groupCount = record.ReadIntegerByName("GRP_CNT");
    for (int32_t i = 0; i < groupCount; ++i) {
        plat::MemoryStream bytes;
        if (!record.ReadStream(bytes)) {
            break;
        }
        TStreamData work(bytes);
        auto group = std::make_unique<TMessengerGroup>();
        group->LoadFromStream(work);
        AddGroup(nullptr, std::move(group));
    }
    const int32_t contactCount = record.ReadIntegerByName("USR_CNT");
    // Parent of the contact added last. For contacts with group numbers 3, 3, 5 the second finds
    // its group through the hint, while the first and third search the list.
    QTreeWidgetItem* hint = nullptr;
    for (int32_t i = 0; i < contactCount; ++i) {
        plat::MemoryStream bytes;
        if (!record.ReadStream(bytes)) {
            break;
        }
        TStreamData work(bytes);
        auto contact = std::make_unique<TMyBuddy>();
        contact->LoadFromStream(work);
        // A group number of zero or less, or one that no group has, gives no node, and the contact
        // lands at the top level.
        QTreeWidgetItem* groupNode
            = contact->GroupNo > 0 ? FindGroupNode(hint, contact->GroupNo) : nullptr;
        QTreeWidgetItem* added = AddBuddy(groupNode, std::move(contact));
        hint = added->parent();
    }
}

QTreeWidgetItem* TMyBuddyTree::AddGroup(
    QTreeWidgetItem* parent, std::unique_ptr<TMessengerGroup> group) {
    return AddGroupNode(tree_, parent, std::move(group), groups_);
}

QTreeWidgetItem* TMyBuddyTree::AddBuddy(
    QTreeWidgetItem* groupNode, std::unique_ptr<TMyBuddy> contact) {
    // The reference stays good after the pointer is moved into the list, since the contact itself
    // doesn't move in memory.
    TMyBuddy& added = *contact;
    // The item stores an untyped pointer that is later cast back to TMessengerNode, so it must be
    // stored as exactly that base type.
    QTreeWidgetItem* item = tree_.addItem(groupNode, static_cast<TMessengerNode*>(&added));
    added.Node = item;
    // An earlier contact with the same user number keeps its entry; RemoveItem relies on this.
    byUser_.tryEmplace(added.UserNo, &added);
    contacts_.push_back(std::move(contact));
    if (!added.User) {
        TMessengerUser* user = userTree_.FindUser(added.UserNo);
        if (!user || user->UserID != added.UserID) {
            added.State = bsRetired;
        } else if (user->Contact != nullptr) {
            // A user has one contact: a second entry for it stays unlinked and shows its
            // own ID, so clearing either tree can never leave it at a freed user.
        } else {
            added.User = user;
            user->Contact = &added;
        }
    }
    // Done once link and state are settled, so the counts and the text are made from their final
    // values.
    recountGroupOf(added);
    added.Refresh();
    return item;
}

TMessengerGroup* TMyBuddyTree::GetGroup(int index) const {
    return index >= 0 && index < GroupCount() ? groups_[static_cast<size_t>(index)].get() : nullptr;
}

// An index out of range gives null, which lets RemoveItem pass on the -1 of a failed IndexOfBuddy
// directly.
TMyBuddy* TMyBuddyTree::GetBuddy(int index) const {
    return index >= 0 && index < BuddyCount() ? contacts_[static_cast<size_t>(index)].get()
                                              : nullptr;
}

int TMyBuddyTree::IndexOfBuddy(int32_t userNo) const {
    for (int i = 0; i < BuddyCount(); ++i) {
        if (contacts_[static_cast<size_t>(i)]->UserNo == userNo) {
            return i;
        }
    }
    return -1;
}

QTreeWidgetItem* TMyBuddyTree::FindGroupNode(QTreeWidgetItem* hint, int32_t groupNo) const {
    if (const TMessengerNode* node = MessengerNodeOf(hint);
        node && node->Kind() == mkGroup && node->Number == groupNo) {
        return hint;
    }
    for (const auto& group : groups_) {
        if (group->Number == groupNo) {
            return group->Node;
        }
    }
    return nullptr;
}

void TMyBuddyTree::ExpandAll() {
    for (const auto& group : groups_) {
        if (group->Node) {
            group->Node->setExpanded(true);
        }
    }
}

TMessengerGroup* TMyBuddyTree::FindGroup(int32_t groupNo) const {
    const auto it = std::find_if(
        groups_.begin(), groups_.end(), [groupNo](const std::unique_ptr<TMessengerGroup>& group) {
            return group->Number == groupNo;
        });
    return it != groups_.end() ? it->get() : nullptr;
}

TMyBuddy* TMyBuddyTree::FindBuddy(int32_t contactNo) const {
    const auto it = std::find_if(
        contacts_.begin(), contacts_.end(), [contactNo](const std::unique_ptr<TMyBuddy>& contact) {
            return contact->Number == contactNo;
        });
    return it != contacts_.end() ? it->get() : nullptr;
}

void TMyBuddyTree::MoveBuddy(TMyBuddy& contact, TMessengerGroup& group) {
    // A contact loses its node when its group is removed, and then there is nothing to move.
    if (!contact.Node || !group.Node) {
        return;
    }
    // Must be read before the item is detached, because the group is found through the item's
    // parent.
    TMessengerGroup* former = GroupOf(contact);
    QTreeWidgetItem* item = contact.Node;
    if (QTreeWidgetItem* parent = item->parent()) {
        // Qt's removeChild and takeTopLevelItem detach the item without deleting it, so the
        // contact's Node stays valid and addChild takes the item over.
        parent->removeChild(item);
    } else {
        tree_.view().takeTopLevelItem(tree_.view().indexOfTopLevelItem(item));
    }
    group.Node->addChild(item);
    contact.GroupNo = group.Number;
    if (former) {
        recount(*former, true);
    }
    recount(group, true);
}

void TMyBuddyTree::SetCaptionMode(uint8_t mode) {
    if (mode == captionMode_) {
        return;
    }
    captionMode_ = mode;
    plat::TreeUpdateBracket bracket(tree_);
    for (const auto& contact : contacts_) {
        if (contact->User) {
            contact->Refresh();
        }
    }
    tree_.sortAll();
}

void TMyBuddyTree::RefreshAll() {
    plat::TreeUpdateBracket bracket(tree_);
    for (const auto& contact : contacts_) {
        if (contact->User) {
            contact->Refresh();
        }
    }
    // Counted after the contacts have been refreshed, and for groups without contacts as well.
    for (const auto& group : groups_) {
        recount(*group, true);
    }
}

void TMyBuddyTree::RemoveItem(TMessengerNode* item, bool renewCaption) {
    if (!item) {
        return;
    }
    // Removing a group leaves its contacts in the list and in the index, only without a node.
    if (item->Kind() == mkGroup) {
        // Contacts still under it lose their node rather than keep a dangling one.
        tree_.deleteItem(
            item->Node, [](void* object) { static_cast<TMessengerNode*>(object)->Node = nullptr; });
        EraseOwned(groups_, static_cast<TMessengerGroup*>(item));
        return;
    }
    if (item->Kind() != mkBuddy) {
        return;
    }
    auto* contact = static_cast<TMyBuddy*>(item);
    // Found before the item is deleted, since afterwards there is no parent to ask.
    TMessengerGroup* group = GroupOf(*contact);
    if (contact->User && contact->User->Contact == contact) {
        contact->User->Contact = nullptr;
    }
    tree_.deleteItem(contact->Node);
    // Number and index check are taken now because EraseOwned destroys the contact. If contacts A
    // and B both have user number 7, removing A hands the index entry to B, while removing B
    // leaves the entry at A.
    const int32_t userNo = contact->UserNo;
    const bool first = FindBuddyOfUser(userNo) == contact;
    EraseOwned(contacts_, contact);
    if (first) {
        // The old entry must go first, as tryEmplace would keep it and leave a pointer to the
        // destroyed contact.
        byUser_.erase(userNo);
        if (TMyBuddy* next = GetBuddy(IndexOfBuddy(userNo))) {
            byUser_.tryEmplace(userNo, next);
        }
    }
    if (group) {
        recount(*group, renewCaption);
    }
}

TMyBuddy* TMyBuddyTree::FindBuddyOfUser(int32_t userNo) const {
    TMyBuddy* const* found = byUser_.find(userNo);
    return found ? *found : nullptr;
}

TMyBuddy* TMyBuddyTree::LinkedBuddyOfUser(int32_t userNo) const {
    const TMessengerUser* user = userTree_.FindUser(userNo);
    TMyBuddy* contact = user ? user->Contact : nullptr;
    // The link has to hold in both directions before the contact is returned.
    return contact && contact->User == user ? contact : nullptr;
}

TMyBuddy* TMyBuddyTree::SetBuddyState(int32_t userNo, uint8_t state) {
    TMyBuddy* contact = LinkedBuddyOfUser(userNo);
    if (!contact || contact->State == state) {
        return nullptr;
    }
    contact->State = state;
    contact->Refresh();
    recountGroupOf(*contact);
    return contact;
}

TMyBuddy* TMyBuddyTree::RefreshBuddy(int32_t userNo) {
    TMyBuddy* contact = LinkedBuddyOfUser(userNo);
    if (!contact) {
        return nullptr;
    }
    contact->Refresh();
    recountGroupOf(*contact);
    return contact;
}

// The caller passes the online state from before the change. With a count of 4, going from offline
// to online gives 5, and an unchanged state leaves 4. A wrong earlier state would skew the count
// until the next recount.
TMyBuddy* TMyBuddyTree::RefreshPresence(int32_t userNo, bool wasOnline) {
    TMyBuddy* contact = LinkedBuddyOfUser(userNo);
    if (!contact) {
        return nullptr;
    }
    contact->Refresh();
    const bool online = IsOnlineContact(*contact);
    TMessengerGroup* group = GroupOf(*contact);
    if (group && online != wasOnline) {
        group->OnlineCount += online ? 1 : -1;
        plat::TreeAdapter::setText(*group->Node, GroupCaption(*group));
    }
    return contact;
}

void TMyBuddyTree::RecountGroup(TMessengerGroup& group) {
    recount(group, true);
}

// Goes by the item's place in the tree, not by the contact's GroupNo; null at the top level or
// without a node.
TMessengerGroup* TMyBuddyTree::GroupOf(const TMyBuddy& contact) const {
    TMessengerNode* parent = MessengerNodeOf(contact.Node ? contact.Node->parent() : nullptr);
    return parent && parent->Kind() == mkGroup ? static_cast<TMessengerGroup*>(parent) : nullptr;
}

// Counts afresh from the group's items, so earlier drift is corrected. A group without a node is
// counted as having no children.
void TMyBuddyTree::recount(TMessengerGroup& group, bool renewCaption) {
    std::vector<const TMessengerNode*> children;
    if (group.Node) {
        for (QTreeWidgetItem* child : plat::TreeAdapter::children(tree_.view(), group.Node)) {
            children.push_back(MessengerNodeOf(child));
        }
    }
    const TGroupCounts counts = CountContactGroup(children);
    group.MemberCount = counts.Members;
    group.OnlineCount = counts.Online;
    // The caption is built from the group, so the new counts must already be stored in it.
    if (renewCaption && group.Node) {
        plat::TreeAdapter::setText(*group.Node, GroupCaption(group));
    }
}

void TMyBuddyTree::recountGroupOf(const TMyBuddy& contact) {
    if (TMessengerGroup* group = GroupOf(contact)) {
        recount(*group, true);
    }
}

#pragma once

#include "client/session/MessengerTreeView.h"
#include "foundation/NumberIndex.h"

#include <memory>
#include <vector>

// The signed-in user's contacts in contact groups (the (2,4) reply), each contact linked to
// its user in the organisation user tree. A group's "(online/members)" follows one rule,
// CountContactGroup's, after every change. Clearing or ending either tree unlinks the
// other's pointers to it.
class TMyBuddyTree {
public:
    TMyBuddyTree(QTreeWidget& view, TMessengerTree& userTree);
    virtual ~TMyBuddyTree();
    TMyBuddyTree(const TMyBuddyTree&) = delete;
    TMyBuddyTree& operator=(const TMyBuddyTree&) = delete;

    void Clear();
    // "VER", "GRP_CNT" contact groups, "USR_CNT" contacts.
    void LoadFromStream(TStreamData& record);
    QTreeWidgetItem* AddGroup(QTreeWidgetItem* parent, std::unique_ptr<TMessengerGroup> group);
    // Under the group node, or at the top without one. A contact whose user is missing from
    // the user tree, or has another ID, is retired.
    QTreeWidgetItem* AddBuddy(QTreeWidgetItem* groupNode, std::unique_ptr<TMyBuddy> contact);

    TMessengerGroup* GetGroup(int index) const;
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    TMyBuddy* GetBuddy(int index) const;
    int BuddyCount() const { return static_cast<int>(contacts_.size()); }
    int IndexOfBuddy(int32_t userNo) const;
    // The first contact of the user, found at once; none when there is none.
    TMyBuddy* FindBuddyOfUser(int32_t userNo) const;
    // The contact linked to the user, the one that shows his presence and state: a retired
    // entry of the same number before it (another ID) is never it. None when none is linked.
    TMyBuddy* LinkedBuddyOfUser(int32_t userNo) const;
    // The hint when it is that group's node, else that group's node, else none.
    QTreeWidgetItem* FindGroupNode(QTreeWidgetItem* hint, int32_t groupNo) const;
    void ExpandAll();
    // By their own numbers; none when there is none.
    TMessengerGroup* FindGroup(int32_t groupNo) const;
    TMyBuddy* FindBuddy(int32_t contactNo) const;
    // The contact's node becomes the last child of the group's node; the group it left and
    // the one it joined are recounted.
    void MoveBuddy(TMyBuddy& contact, TMessengerGroup& group);

    uint8_t CaptionMode() const { return captionMode_; }
    void SetCaptionMode(uint8_t mode);
    void RefreshAll();
    // A contact group (its contacts removed or moved before) or a contact. The group's
    // counts are always brought up to date; its caption only when asked.
    void RemoveItem(TMessengerNode* item, bool renewCaption);
    // The linked contact, or none when there is none or the state is unchanged.
    TMyBuddy* SetBuddyState(int32_t userNo, uint8_t state);
    TMyBuddy* RefreshBuddy(int32_t userNo);
    // After a presence change of the user: the contact's caption and picture, and its
    // group's online count moved by this contact alone, so that a push costs the same in a
    // group of any size.
    TMyBuddy* RefreshPresence(int32_t userNo, bool wasOnline);
    void RecountGroup(TMessengerGroup& group);

    plat::TreeAdapter& Tree() { return tree_; }

private:
    TMessengerGroup* GroupOf(const TMyBuddy& contact) const;
    void recount(TMessengerGroup& group, bool renewCaption);
    void recountGroupOf(const TMyBuddy& contact);

    plat::TreeAdapter tree_;
    TMessengerTree& userTree_;
    std::vector<std::unique_ptr<TMessengerGroup>> groups_;
    std::vector<std::unique_ptr<TMyBuddy>> contacts_;
    // The first contact of each user number, kept with the list.
    TNumberIndex<TMyBuddy*> byUser_;
    uint8_t captionMode_;
};

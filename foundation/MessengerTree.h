#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidgetItem;

// The items of the organisation user tree and the contact list.
enum TMessengerKind : uint8_t {
    mkGroup = 1,
    mkUser = 2,
    mkBuddy = 3,
};

// Presence states.
enum TPresence : uint8_t {
    psNotSignedIn = 1,
    psSigningIn = 2,
    psAvailable = 3,
    psAway = 4,
    psIdle = 5,
};

// Contact states; 0 and 1 are both not approved.
enum TBuddyState : uint8_t {
    bsNotApproved = 0,
    bsApproved = 2,
    bsRetired = 3,
    bsBlocked = 4,
};

// How user nodes are captioned.
enum TCaptionMode : uint8_t {
    cmUserID = 0,
    cmName = 1,
    cmNameAndUserID = 3,
};

// Images of the people trees.
enum TMessengerImage : int {
    miGroupClosed = 0,
    miGroupOpen = 1,
    miAway = 5,
    miRetired = 6,
};

class TMessengerGroup;
class TMyBuddy;

class TMessengerNode {
public:
    virtual ~TMessengerNode() = default;
    TMessengerNode(const TMessengerNode&) = delete;
    TMessengerNode& operator=(const TMessengerNode&) = delete;

    // The kind belongs to the class; the kind byte of a record only chose the class.
    uint8_t Kind() const { return kind_; }
    // Byte id 1 kind, Integer id 2 number.
    virtual void SaveToStream(TStreamData& record) const;
    virtual void LoadFromStream(TStreamData& record);

    int32_t Number = 0;
    QTreeWidgetItem* Node = nullptr; // the item showing it; not owned

protected:
    explicit TMessengerNode(uint8_t kind)
        : kind_(kind) { }

private:
    uint8_t kind_;
};

// A group of the user tree, or a contact group.
class TMessengerGroup : public TMessengerNode {
public:
    TMessengerGroup()
        : TMessengerNode(mkGroup) { }
    // ShortString id 3 name, Integer id 4 value.
    void SaveToStream(TStreamData& record) const override;
    void LoadFromStream(TStreamData& record) override;

    std::string Name;
    int32_t Value = 0; // carried as received
    int32_t MemberCount = 0;
    int32_t OnlineCount = 0;
};

// A user of the organisation; Number is the user number.
class TMessengerUser : public TMessengerNode {
public:
    TMessengerUser()
        : TMessengerNode(mkUser) { }
    // ShortString id 5 user ID, ShortString id 3 name, Integer id 6 value.
    void SaveToStream(TStreamData& record) const override;
    void LoadFromStream(TStreamData& record) override;
    bool IsOnline() const;

    std::string UserID;
    std::string Name;
    int32_t Value = 0; // carried as received
    uint8_t Presence = psNotSignedIn;
    TMyBuddy* Contact = nullptr; // the signed-in user's contact entry for this user
};

// One contact of the signed-in user; Number is the contact entry number.
class TMyBuddy : public TMessengerNode {
public:
    TMyBuddy()
        : TMessengerNode(mkBuddy) { }
    // Integer id 9 user number, ShortString id 5 user ID, Integer id 4 group, Byte id 10 state.
    void SaveToStream(TStreamData& record) const override;
    void LoadFromStream(TStreamData& record) override;

    // A negative count is taken as 0.
    void SetUnreadCount(int32_t count);
    int32_t OpenConversationCount() const { return UnreadCount; }
    // The node's image, -1 without a node.
    int ImageIndex() const;
    void SetImageIndex(int index);
    // The caption and image from the state and the linked user's node.
    void Refresh();

    int32_t UserNo = 0;
    std::string UserID;
    int32_t GroupNo = 0; // 0 or less: not in a group
    uint8_t State = bsNotApproved;
    TMessengerUser* User = nullptr; // the user-tree user; not owned
    int32_t UnreadCount = 0;
};

bool IsOnlineStatus(int state);
// The image of a presence (low 7 bits), -1 for none.
int StatusImageIndex(int state);
// Name + " (" + online + "/" + members + ")".
std::string GroupCaption(const TMessengerGroup& group);
std::string UserCaption(int mode, const TMessengerUser& user);

// The one counting rule of a contact group: every node under it is a member, and an
// approved contact whose user is online is online.
struct TGroupCounts {
    int32_t Members = 0;
    int32_t Online = 0;
};
bool IsOnlineContact(const TMyBuddy& contact);
TGroupCounts CountContactGroup(const std::vector<const TMessengerNode*>& children);

// Where a level-ordered record goes, given the node added before it (none for the first):
// the parent to add it under (nullptr: the top level), or nothing when the record lies more
// than one level below the previous node and is dropped.
template <class Node, class ParentOf, class LevelOf>
std::optional<Node*> PlaceByLevel(Node* previous, int level, ParentOf parentOf, LevelOf levelOf) {
    if (!previous) {
        return static_cast<Node*>(nullptr);
    }
    const int previousLevel = levelOf(previous);
    if (level > previousLevel + 1) {
        return std::nullopt;
    }
    if (level == previousLevel + 1) {
        return previous;
    }
    Node* node = parentOf(previous);
    if (level == previousLevel) {
        return node;
    }
    while (node && levelOf(node) > level) {
        node = parentOf(node);
    }
    return node ? parentOf(node) : static_cast<Node*>(nullptr);
}

// The caption and picture of the item that shows a node. The people trees, which make the
// items, install them: the records here link no widgets.
struct TMessengerItemHooks {
    std::string (*Text)(const QTreeWidgetItem& item) = nullptr;
    void (*SetText)(QTreeWidgetItem& item, std::string_view bytes) = nullptr;
    int (*Image)(const QTreeWidgetItem& item) = nullptr;
    void (*SetImages)(QTreeWidgetItem& item, int image, int selectedImage) = nullptr;
};
void SetMessengerItemHooks(const TMessengerItemHooks& hooks);

#include "foundation/MessengerTree.h"

#include <algorithm>

namespace {

constexpr int NotApprovedImage = 2;
constexpr int BlockedImage = 2;

// GUI thread, as the items are.
TMessengerItemHooks itemHooks;

} // namespace

void SetMessengerItemHooks(const TMessengerItemHooks& hooks) {
    itemHooks = hooks;
}

void TMessengerNode::SaveToStream(TStreamData& record) const {
    record.WriteByte(kind_, 1);
    record.WriteInteger(Number, 2);
}

void TMessengerNode::LoadFromStream(TStreamData& record) {
    record.ReadByte(1);
    Number = record.ReadInteger(2);
}

void TMessengerGroup::SaveToStream(TStreamData& record) const {
    TMessengerNode::SaveToStream(record);
    record.WriteString(Name, 3);
    record.WriteInteger(Value, 4);
}

void TMessengerGroup::LoadFromStream(TStreamData& record) {
    TMessengerNode::LoadFromStream(record);
    Name = record.ReadString(3);
    Value = record.ReadInteger(4);
}

void TMessengerUser::SaveToStream(TStreamData& record) const {
    TMessengerNode::SaveToStream(record);
    record.WriteString(UserID, 5);
    record.WriteString(Name, 3);
    record.WriteInteger(Value, 6);
}

void TMessengerUser::LoadFromStream(TStreamData& record) {
    TMessengerNode::LoadFromStream(record);
    UserID = record.ReadString(5);
    Name = record.ReadString(3);
    Value = record.ReadInteger(6);
}

bool TMessengerUser::IsOnline() const {
    return IsOnlineStatus(Presence);
}

void TMyBuddy::SaveToStream(TStreamData& record) const {
    TMessengerNode::SaveToStream(record);
    record.WriteInteger(UserNo, 9);
    record.WriteString(UserID, 5);
    record.WriteInteger(GroupNo, 4);
    record.WriteByte(State, 10);
}

void TMyBuddy::LoadFromStream(TStreamData& record) {
    TMessengerNode::LoadFromStream(record);
    UserNo = record.ReadInteger(9);
    UserID = record.ReadString(5);
    GroupNo = record.ReadInteger(4);
    State = record.ReadByte(10);
}

void TMyBuddy::SetUnreadCount(int32_t count) {
    UnreadCount = std::max(count, 0);
    Refresh();
}

int TMyBuddy::ImageIndex() const {
    return Node ? itemHooks.Image(*Node) : -1;
}

void TMyBuddy::SetImageIndex(int index) {
    if (Node) {
        itemHooks.SetImages(*Node, index, index);
    }
}

void TMyBuddy::Refresh() {
    if (!Node) {
        return;
    }
    // A contact without a shown user falls back to its own ID.
    const QTreeWidgetItem* userNode = User ? User->Node : nullptr;
    const std::string userCaption = userNode ? itemHooks.Text(*userNode) : UserID;
    const int userImage = userNode ? itemHooks.Image(*userNode) : -1;
    std::string caption;
    std::optional<int> image;
    switch (State) {
    case 0:
    case 1:
        caption = userCaption + " - Not Approved";
        image = NotApprovedImage;
        break;
    case bsApproved:
        caption = userImage == miAway ? userCaption + " - Away" : userCaption;
        image = userImage;
        break;
    case bsRetired:
        caption = UserID + " - Retired";
        image = miRetired;
        break;
    case bsBlocked:
        caption = userCaption + " - Blocked";
        image = BlockedImage;
        break;
    default:
        break;
    }
    if (UnreadCount > 0) {
        caption += " (" + std::to_string(UnreadCount) + ")";
    }
    itemHooks.SetText(*Node, caption);
    if (image) {
        SetImageIndex(*image);
    }
}

bool IsOnlineStatus(int state) {
    return state == psAvailable || state == psAway || state == psIdle;
}

int StatusImageIndex(int state) {
    static constexpr int images[] = { 2, 3, 3, 4, 5, 5, 6 };
    const int low = state & 0x7F;
    return low < static_cast<int>(std::size(images)) ? images[low] : -1;
}

std::string GroupCaption(const TMessengerGroup& group) {
    return group.Name + " (" + std::to_string(group.OnlineCount) + "/"
        + std::to_string(group.MemberCount) + ")";
}


std::string UserCaption(int mode, const TMessengerUser& user) {
    switch (mode) {
    case cmUserID:
        return user.UserID;
    case cmNameAndUserID:
        return user.Name + " (" + user.UserID + ")";
    default:
        return user.Name;
    }
}


bool IsOnlineContact(const TMyBuddy& contact) {
    return contact.State == bsApproved && contact.User && contact.User->IsOnline();
}

TGroupCounts CountContactGroup(const std::vector<const TMessengerNode*>& children) {
    TGroupCounts counts;
    for (const TMessengerNode* child : children) {
        ++counts.Members;
        if (child && child->Kind() == mkBuddy
            && IsOnlineContact(*static_cast<const TMyBuddy*>(child))) {
            ++counts.Online;
        }
    }
    return counts;
}

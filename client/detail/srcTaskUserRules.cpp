/*
 * Turns a permission entry into what the container users list shows and allows: type text, row
 * colour, name cell, hint, editable cells and order. The functions keep no state and touch no
 * widget. The entry type decides how MemberNo and Link are read, and the linked user or group
 * supplies the names. Without a link the name falls back to the member number, the hint to an
 * empty text.
 */
#include "client/detail/srcTaskUserRules.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/MessengerTree.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjDataTask.h"

namespace {

// Images of the user icon list.
constexpr int GroupImage = 8;
constexpr int UserModifierImage = 12;
constexpr int GroupModifierImage = 13;
constexpr int OwnerModifierImage = 14;

// Gives null both when Link holds another kind of object and when it holds a null user, so callers
// need a single check.
const TMessengerUser* LinkedUser(const TPrjUser& entry) {
    const auto* user = std::get_if<TMessengerUser*>(&entry.Link);
    return user ? *user : nullptr;
}

const TRoleGroup* LinkedGroup(const TPrjUser& entry) {
    const auto* group = std::get_if<TRoleGroup*>(&entry.Link);
    return group ? *group : nullptr;
}

std::string UserText(const TMessengerUser& user) {
    return user.UserID + " (" + user.Name + ")";
}

} // namespace

// Column 5 gives 5 - 2 = right 3. Column 1 gives -1 and column 0 gives -2, and both are returned
// as -1, like a column past the last right.
int RightOfColumn(int column) {
    const int right = column - ucFirstRight;
    return right >= 0 && right < TaskRightCount ? right : -1;
}

std::string EntryTypeText(int entryType) {
    switch (entryType) {
    case etUser:
        return "User";
    case etOverrule:
        return "Overrule";
    case etGroup:
        return "Group";
    // The three modifiers share one text; their rows differ in colour, name and image.
    case etOwnerModifier:
    case etUserModifier:
    case etGroupModifier:
        return "Modifier";
    default:
        return {};
    }
}

QColor EntryRowColor(int entryType) {
    switch (entryType) {
    case etUser:
        return { 0xFF, 0xDF, 0xC1 };
    case etOverrule:
        return { 0xF9, 0xD9, 0xFF };
    case etGroup:
        return { 0xFC, 0xEC, 0xFF };
    case etOwnerModifier:
        return { 0xFF, 0xEB, 0xD9 };
    case etUserModifier:
        return { 0xFF, 0xD2, 0xAA };
    case etGroupModifier:
        return { 0xF2, 0xB7, 0xFF };
    default:
        return Qt::white;
    }
}

// MemberNo is compared with the user's own number for a user entry and with the user's groups for
// a group entry. A match makes the name bold and adds a star: ID "ab" with name "Cd" shows "ab
// (Cd)*", and an unlinked entry 42 shows "42*".
TUserItemName UserItemName(const TPrjUser& entry, const TLoginIdentity& login) {
    switch (entry.EntryType) {
    case etUser: {
        const TMessengerUser* user = LinkedUser(entry);
        const bool self = entry.MemberNo == login.UserNo;
        TUserItemName name { user ? UserText(*user) : std::to_string(entry.MemberNo), self,
            user ? StatusImageIndex(user->Presence) : -1 };
        if (self) {
            name.Text += "*";
        }
        return name;
    }
    case etOverrule:
    case etGroup: {
        const TRoleGroup* group = LinkedGroup(entry);
        const bool member = login.InGroup(entry.MemberNo);
        TUserItemName name { group ? group->Name : std::to_string(entry.MemberNo), member,
            GroupImage };
        if (member) {
            name.Text += "*";
        }
        return name;
    }
    // Modifier rows have fixed names and are bold for everyone, as neither the login nor the
    // member number is looked at.
    case etOwnerModifier:
        return { "Owner Modifier", true, OwnerModifierImage };
    case etUserModifier:
        return { "User Modifier*", true, UserModifierImage };
    case etGroupModifier:
        return { "Group Modifier*", true, GroupModifierImage };
    default:
        return { std::to_string(entry.MemberNo), false, -1 };
    }
}

// Unlike the name cell, the hint carries no star and does not fall back to the member number: an
// entry without its link gives an empty text.
std::string UserItemInfoTip(const TPrjUser& entry, const TTaskBase* task) {
    switch (entry.EntryType) {
    case etUser: {
        const TMessengerUser* user = LinkedUser(entry);
        return user ? UserText(*user) : std::string();
    }
    case etOverrule:
    case etGroup: {
        const TRoleGroup* group = LinkedGroup(entry);
        return group ? group->Name + " (Group)" : std::string();
    }
    case etOwnerModifier:
        return task ? "Owner Modifier(" + task->OwnerID + ")" : std::string();
    case etUserModifier:
        return "User Modifier";
    case etGroupModifier:
        return "Group Modifier";
    default:
        return {};
    }
}

// GR alone does not open a cell: a user with GR but without right 3 cannot change column 5, even
// on an own row. For the GR column itself the last two conditions are the same.
bool CanEditRight(bool own, std::string_view containerRights, int right) {
    return own && HasRight(containerRights, trGR) && HasRight(containerRights, right);
}

// Names matter only between entries of equal priority. If either link is missing the names count
// as equal, and the own flags decide.
int CompareUserItems(const TPrjUser& a, bool aOwn, const TPrjUser& b, bool bOwn) {
    int result = CompareEntryPriority(a, b);
    if (result == 0) {
        if (IsUserEntryType(a.EntryType)) {
            const TMessengerUser* ua = LinkedUser(a);
            const TMessengerUser* ub = LinkedUser(b);
            if (ua && ub) {
                result = CompareNatural(ua->UserID, ub->UserID);
            }
        } else if (IsGroupEntryType(a.EntryType)) {
            const TRoleGroup* ga = LinkedGroup(a);
            const TRoleGroup* gb = LinkedGroup(b);
            if (ga && gb) {
                result = CompareRoleGroupNodes(*ga, *gb);
            }
        }
    }
    // An inherited row against an own one gives 0 - 1 = -1 and so comes first; two rows of the
    // same kind give 0.
    return result != 0 ? result : static_cast<int>(aOwn) - static_cast<int>(bOwn);
}

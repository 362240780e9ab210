#pragma once

#include <array>
#include <cstdint>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class TMessengerTree;
class TPrjUser;
class TPrjUserItem;
class TRoleGroupTree;
struct TLoginIdentity;

// The own-rights list: the 13 task right codes in their order, -1 for the empty rows that
// part TC..TD, MR..MC, IA..AD and IP..GR.
constexpr std::array<int, 16> MyPermissionRows() {
    return { 0, 1, 2, -1, 3, 4, -1, 5, 6, 7, 8, 9, 10, -1, 11, 12 };
}

// The brush of a granted right's row (0x00BBGGRR).
inline constexpr int32_t GrantedRowBrush = 0xFBE2FE;

// Permission-entry lists (container users, repository users): one row per entry, owning a
// copy of it.

// Links an entry without a linked object: a user entry to the user of its member number, a
// group entry to the role-group node of that number. False when it still has none (a
// modifier entry never gets one here).
bool LinkPermissionEntry(
    TPrjUser& entry, const TMessengerTree* users, const TRoleGroupTree* groups);
// A row with a linked copy of the entry and the check mark; none when it cannot be linked.
TPrjUserItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked,
    const TMessengerTree* users, const TRoleGroupTree* groups);

// An administrator changes any entry; another user no modifier, not his own user entry and
// no group he belongs to.
bool UserPermissionChangeAllowed(const TPrjUser& entry, const TLoginIdentity& login);
// The same, telling the user "Sorry, you Can not change your permissions" on a refusal.
bool CanChangeUserPermission(const TPrjUser& entry, const TLoginIdentity& login);
// The row's entry takes the rights when the user may change it; whether it did.
bool SetUserItemPermission(
    QTreeWidgetItem* item, const std::string& rights, const TLoginIdentity& login);

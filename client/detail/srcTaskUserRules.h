#pragma once

#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataUser.h"

#include <QColor>

#include <string>
#include <string_view>

class TTaskBase;
struct TLoginIdentity;

// The rules of the container users list, apart from any widget.

// Columns: the name, the entry type, then one column per right in right order (TC ... AD,
// IP, GR).
constexpr int ucName = 0;
constexpr int ucType = 1;
constexpr int ucFirstRight = 2;
constexpr int UserListColumnCount = ucFirstRight + TaskRightCount;

// The right a column shows; -1 for the name and type columns and anything outside.
int RightOfColumn(int column);

// "User", "Overrule", "Group" or "Modifier"; empty for an unknown type.
std::string EntryTypeText(int entryType);
// The background of a row; white for an unknown type.
QColor EntryRowColor(int entryType);

// The name cell: its text, whether it is bold, and its image in the user icon list.
struct TUserItemName {
    std::string Text;
    bool Bold = false;
    int Image = -1;
};
// A user or group entry without its linked object shows its member number.
TUserItemName UserItemName(const TPrjUser& entry, const TLoginIdentity& login);
// The hint of a row; the owner modifier names the container's owner (none: empty).
std::string UserItemInfoTip(const TPrjUser& entry, const TTaskBase* task);

// A cell can be ticked only on an own row, by a user who holds GR on the container and the
// right itself.
bool CanEditRight(bool own, std::string_view containerRights, int right);

// The order of the list: entry priority; then users by ID and groups by role-group order;
// then inherited rows before own rows. Negative, 0 or positive.
int CompareUserItems(const TPrjUser& a, bool aOwn, const TPrjUser& b, bool bOwn);

// The role templates of the popup menu, beside "Check All" and "Uncheck All".
inline constexpr std::string_view DefaultRoleRights = "000101010000001011101100";
inline constexpr std::string_view OwnerRoleRights = "000101010001111111111111";

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;
class QRect;
class QTreeWidget;
class QTreeWidgetItem;
class TUserItemOps;
namespace plat {
class ImageList;
}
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

// The rows of a permission-entry list, in the order given; the current row and the
// selection stay.
void SortUserRows(
    QTreeWidget* list, const std::function<bool(QTreeWidgetItem*, QTreeWidgetItem*)>& less);

// A right cell's picture: whether the user may change it and whether the right is set.
struct TUserCellState {
    bool Editable = false;
    bool Set = false;
};
// A whole row of a permission-entry list: the name cell, the type, then one picture per
// right column (columns from 2), each as cellOf tells; a dimmed row's text is silver.
void DrawUserRow(QPainter& painter, const QRect& rect, QTreeWidgetItem* row, bool dimmed, const TLoginIdentity& login, const plat::ImageList& icons, int columnCount,
    int typeAlignment, const std::function<TUserCellState(int column)>& cellOf);

// "Copy": the row's rights go to the clipboard; "Please Select User or Group" without a row.
void CopyUserItemRights(const QTreeWidgetItem* row, std::string* clipboard);
// "Paste": the clipboard's rights on each selected row that accepts lets through, by the row
// operations (which refuse what the user may not change); nothing with an empty clipboard,
// the box without a selection.
void PasteUserItemRights(QTreeWidget* list, const std::string* clipboard, TUserItemOps& items,
    const std::function<bool(QTreeWidgetItem*)>& accepts = {});

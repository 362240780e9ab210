#include "client/detail/srcPermissionList.h"

#include "client/shell/srcErrMsgBox.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcPermissionFrame.h"
#include "foundation/MessengerTree.h"
#include "foundation/MessengerTreeRoleGroup.h"

#include <QTreeWidget>

namespace {

// A link that names no object counts as none.
bool IsLinked(const TPrjUserLink& link) {
    if (const auto* user = std::get_if<TMessengerUser*>(&link)) {
        return *user != nullptr;
    }
    if (const auto* group = std::get_if<TRoleGroup*>(&link)) {
        return *group != nullptr;
    }
    return false;
}

} // namespace

bool LinkPermissionEntry(
    TPrjUser& entry, const TMessengerTree* users, const TRoleGroupTree* groups) {
    if (IsLinked(entry.Link)) {
        return true;
    }
    entry.Link = std::monostate {};
    if (IsUserEntryType(entry.EntryType) && users != nullptr) {
        if (TMessengerUser* user = users->FindUser(entry.MemberNo)) {
            entry.Link = user;
        }
    } else if (IsGroupEntryType(entry.EntryType) && groups != nullptr) {
        if (TRoleGroupNode* node = groups->FindNode(entry.MemberNo)) {
            entry.Link = node->Group.get();
        }
    }
    return IsLinked(entry.Link);
}

TPrjUserItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked,
    const TMessengerTree* users, const TRoleGroupTree* groups) {
    auto copy = std::make_unique<TPrjUser>(entry);
    if (!LinkPermissionEntry(*copy, users, groups)) {
        return nullptr;
    }
    auto* item = new TPrjUserItem(std::move(copy));
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    list->addTopLevelItem(item);
    return item;
}

bool UserPermissionChangeAllowed(const TPrjUser& entry, const TLoginIdentity& login) {
    if (login.IsAdmin) {
        return true;
    }
    if (IsModifierEntryType(entry.EntryType)) {
        return false;
    }
    if (IsUserEntryType(entry.EntryType)) {
        return entry.MemberNo != login.UserNo;
    }
    if (IsGroupEntryType(entry.EntryType)) {
        const auto* group = std::get_if<TRoleGroup*>(&entry.Link);
        const int32_t groupNo = group && *group ? (*group)->GroupNo : entry.MemberNo;
        return !login.InGroup(groupNo);
    }
    return true;
}

bool CanChangeUserPermission(const TPrjUser& entry, const TLoginIdentity& login) {
    if (UserPermissionChangeAllowed(entry, login)) {
        return true;
    }
    ShowMessageBox(QStringLiteral("Sorry, you Can not change your permissions"),
        QString::fromLatin1(CaptionError), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
}

bool SetUserItemPermission(
    QTreeWidgetItem* item, const std::string& rights, const TLoginIdentity& login) {
    TPrjUser* entry = EntryOfItem(item);
    if (entry == nullptr || !CanChangeUserPermission(*entry, login)) {
        return false;
    }
    entry->Rights = rights;
    if (QTreeWidget* list = item->treeWidget()) {
        list->viewport()->update(list->visualItemRect(item));
    }
    return true;
}

/*
 * Shows permission entries as rows of a list and lets the user add entries through a picker or
 * delete selected ones. Entries come in through LoadEntries or the picker, pass AddItem, which
 * links a private copy to its user or group and gives it to a row, and leave as copies through
 * SaveEntries. The rows themselves are the stored list; loaded entries that cannot be shown wait
 * in unshown_. The "any" box overrides the rows, which stay in place but are disabled and not
 * saved.
 */
#include "client/tasks/srcPermissionFrame.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcSelectUser.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/TreeAdapter.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

namespace {

constexpr int GroupImage = 8;

struct TItemLook {
    std::string caption;
    int image = -1;
};

// Needs an entry that Resolve has accepted: for a user the link must hold a valid pointer, because
// it is read without a check.
TItemLook LookOf(const TPrjUser& entry) {
    switch (entry.EntryType) {
    case etUser: {
        const auto* user = std::get<TMessengerUser*>(entry.Link);
        // The tree node's image is preferred; a user without a node gets the image for the
        // presence state.
        const int image
            = user->Node ? plat::TreeAdapter::image(*user->Node) : StatusImageIndex(user->Presence);
        return { user->UserID, image };
    }
    case etOverrule:
    case etGroup:
        if (const auto* group = std::get_if<TRoleGroup*>(&entry.Link)) {
            return { (*group)->Name, GroupImage };
        }
        // A group the tree does not know keeps its number.
        return { std::to_string(entry.MemberNo), GroupImage };
    case etOwnerModifier:
        return { "Owner Modifier", 14 };
    case etUserModifier:
        return { "User Modifier", 12 };
    default:
        return { "Group Modifier", 13 };
    }
}

// A user by number, a group by number whatever its kind, a modifier by type.
bool SameListEntry(const TPrjUser& a, const TPrjUser& b) {
    if (IsUserEntryType(a.EntryType)) {
        return IsUserEntryType(b.EntryType) && a.MemberNo == b.MemberNo;
    }
    if (IsGroupEntryType(a.EntryType)) {
        return IsGroupEntryType(b.EntryType) && a.MemberNo == b.MemberNo;
    }
    return a.EntryType == b.EntryType;
}

// Aliases are passed over, so the result is the group itself and not a second entry for it. The
// node keeps ownership of the group returned.
TRoleGroup* FindRoleGroup(TRoleGroupTree& tree, int32_t groupNo) {
    for (TRoleGroupNode* node : tree.DocumentOrder()) {
        if (node->Group->GroupNo == groupNo && !node->Group->IsAlias()) {
            return node->Group.get();
        }
    }
    return nullptr;
}

} // namespace

TPrjUser* EntryOfItem(const QTreeWidgetItem* item) {
    // The cast also yields null for a null item, so callers can pass the result of a lookup
    // directly.
    const auto* row = dynamic_cast<const TPrjUserItem*>(item);
    return row ? &row->Entry() : nullptr;
}

void FreeListViewItems(QTreeWidget* listView) {
    for (int i = listView->topLevelItemCount() - 1; i >= 0; --i) {
        // takeTopLevelItem only detaches the row and hands it to the caller, so it has to be
        // deleted here, which frees its entry too.
        delete listView->takeTopLevelItem(i);
    }
}

TfrPermission::TfrPermission(TfrmSelectUser& picker, const TMessengerTree& users, QWidget* parent)
    : QWidget(parent)
    , picker_(picker)
    , users_(users) {
    lblPermissions = new QLabel(QStringLiteral("Permissions"), this);
    btnAddPermission = new QPushButton(QStringLiteral("+"), this);
    btnDelPermissions = new QPushButton(QStringLiteral("-"), this);
    lvPermission = new QTreeWidget(this);
    lvPermission->setColumnCount(1);
    lvPermission->setHeaderLabels({ QStringLiteral("Name") });
    lvPermission->setHeaderHidden(true);
    lvPermission->setRootIsDecorated(false);
    lvPermission->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPermission->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chkAnyPermission = new QCheckBox(QStringLiteral("Has any user or group permissions"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(lblPermissions, 1);
    top->addWidget(btnAddPermission);
    top->addWidget(btnDelPermissions);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(lvPermission, 1);
    layout->addWidget(chkAnyPermission);

    connect(btnAddPermission, &QPushButton::clicked, this, &TfrPermission::btnAddPermissionClick);
    connect(btnDelPermissions, &QPushButton::clicked, this, &TfrPermission::btnDelPermissionsClick);
    connect(chkAnyPermission, &QCheckBox::toggled, this, &TfrPermission::chkAnyPermissionClick);
}

void TfrPermission::LoadEntries(const TPrjUsersList& entries, bool any) {
    chkAnyPermission->setChecked(any);
    FreeListViewItems(lvPermission);
    unshown_.Clear();
    for (int i = 0; i < entries.Count(); ++i) {
        if (!AddItem(*entries.GetUser(i))) {
            // Kept as a copy, so the caller can still get at it through UnshownEntries after its
            // own list is gone.
            unshown_.Add(std::make_unique<TPrjUser>(*entries.GetUser(i)));
        }
    }
    // The toggled signal comes only when the box really changes, so the list's state is set here
    // for the case where it was already right.
    chkAnyPermissionClick();
}

// The target list is emptied in either case, so with the box on the caller gets true and no
// entries. Entries in unshown_ are not written; a caller that wants to keep them has to add them
// itself.
bool TfrPermission::SaveEntries(TPrjUsersList& entries) const {
    entries.Clear();
    if (chkAnyPermission->isChecked()) {
        return true;
    }
    for (int i = 0; i < lvPermission->topLevelItemCount(); ++i) {
        if (const TPrjUser* entry = EntryOfItem(lvPermission->topLevelItem(i))) {
            entries.Add(std::make_unique<TPrjUser>(*entry));
        }
    }
    return false;
}

// Counts visible rows only; entries held in unshown_ do not make this true.
bool TfrPermission::HasEntries() const {
    return chkAnyPermission->isChecked() || lvPermission->topLevelItemCount() > 0;
}

void TfrPermission::SetFrameEnabled(bool enabled) {
    lblPermissions->setEnabled(enabled);
    chkAnyPermission->setEnabled(enabled);
    SetListEnabled(enabled);
}

void TfrPermission::Clear() {
    FreeListViewItems(lvPermission);
    unshown_.Clear();
    chkAnyPermission->setChecked(false);
    // Called directly because unchecking a box that was already off sends no signal.
    chkAnyPermissionClick();
}

void TfrPermission::btnAddPermissionClick() {
    picker_.Prepare(false, -1);
    if (picker_.ShowModal() == mrOk) {
        lvPermission->setUpdatesEnabled(false);
        // AddItem selects each row it adds, so clearing first leaves just the new rows selected.
        lvPermission->clearSelection();
        for (int i = 0; i < picker_.GetSelectedCount(); ++i) {
            const TPrjUser& entry = *picker_.GetSelected(i);
            // The check runs against the rows as they stand now, so an entry picked twice in one
            // go is also added once.
            if (!IsListed(entry)) {
                AddItem(entry);
            }
        }
        lvPermission->setUpdatesEnabled(true);
    }
    // Runs after a cancel too, so no choice is left over in the shared picker.
    picker_.ClearSelected();
}

void TfrPermission::btnDelPermissionsClick() {
    if (lvPermission->selectedItems().isEmpty()) {
        return;
    }
    lvPermission->setUpdatesEnabled(false);
    // Goes backwards because taking a row moves the later ones up. With rows 1 and 2 selected,
    // removing 1 first would shift the other to index 1 and a forward loop would miss it.
    for (int i = lvPermission->topLevelItemCount() - 1; i >= 0; --i) {
        if (lvPermission->topLevelItem(i)->isSelected()) {
            delete lvPermission->takeTopLevelItem(i);
        }
    }
    lvPermission->setUpdatesEnabled(true);
}

void TfrPermission::chkAnyPermissionClick() {
    SetListEnabled(!chkAnyPermission->isChecked());
}

// Looks up a user or group only when the entry has no usable link yet. An unknown user is refused,
// but an unknown group is accepted, since its number can serve as caption.
bool TfrPermission::Resolve(TPrjUser& entry) const {
    switch (entry.EntryType) {
    case etUser:
        if (!std::holds_alternative<TMessengerUser*>(entry.Link)
            || !std::get<TMessengerUser*>(entry.Link)) {
            TMessengerUser* user = users_.FindUser(entry.MemberNo);
            if (!user) {
                return false;
            }
            entry.Link = user;
        }
        return true;
    case etOverrule:
    case etGroup:
        if (!std::holds_alternative<TRoleGroup*>(entry.Link)
            || !std::get<TRoleGroup*>(entry.Link)) {
            if (TRoleGroup* group = FindRoleGroup(picker_.GetRoleGroupTree(), entry.MemberNo)) {
                entry.Link = group;
            } else {
                // Replaces a null pointer or a link of another kind, so that LookOf does not find
                // a group pointer and falls back to the number.
                entry.Link = std::monostate {};
            }
        }
        return true;
    default:
        return IsModifierEntryType(entry.EntryType);
    }
}

bool TfrPermission::AddItem(const TPrjUser& entry) {
    // Links are set on the copy, so the caller's entry stays as it was even when it is refused.
    auto copy = std::make_unique<TPrjUser>(entry);
    if (!Resolve(*copy)) {
        return false;
    }
    // Must come before the move below, which leaves copy empty.
    const TItemLook look = LookOf(*copy);
    auto* item = new TPrjUserItem(std::move(copy));
    item->setText(0, plat::AnsiCodec::ToUnicode(look.caption));
    item->setIcon(0, picker_.ilIcon.Icon(look.image));
    lvPermission->addTopLevelItem(item);
    // Selection belongs to the view, so this works only once the row has been added to the list.
    item->setSelected(true);
    return true;
}

bool TfrPermission::IsListed(const TPrjUser& entry) const {
    for (int i = 0; i < lvPermission->topLevelItemCount(); ++i) {
        const TPrjUser* listed = EntryOfItem(lvPermission->topLevelItem(i));
        if (listed && SameListEntry(*listed, entry)) {
            return true;
        }
    }
    return false;
}

void TfrPermission::SetListEnabled(bool enabled) {
    btnAddPermission->setEnabled(enabled);
    btnDelPermissions->setEnabled(enabled);
    lvPermission->setEnabled(enabled);
    // Both colours are taken from the application palette each time, so enabling brings back the
    // normal look whatever was set before.
    const QPalette& app = QApplication::palette();
    QPalette palette = lvPermission->palette();
    palette.setColor(QPalette::Base, app.color(enabled ? QPalette::Base : QPalette::Button));
    palette.setColor(QPalette::Text, enabled ? app.color(QPalette::Text) : QColor(Qt::gray));
    lvPermission->setPalette(palette);
}

/*
 * Runs a permission users list of either kind: it connects the list's callbacks, buttons and menu
 * items, paints the rows and flips their rights. What differs between the kinds comes from
 * TUserListRules and from the virtual methods. A click is turned into a code, passes the
 * permission checks and changes the entry held by the row; nothing is sent before SubmitUsers.
 * Painting and clicking ask SelectedOwner afresh and use the same CanEdit rule.
 */
#include "client/detail/srcUserListProcess.h"

#include "client/detail/srcPermissionList.h"
#include "client/detail/srcUserItemOps.h"
#include "client/detail/srcUserListView.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcUserIcons.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QMenu>

TUserListProcess::TUserListProcess(const TUserListControls& controls, const TUserListRules& rules,
    TUserItemOps* items, TfrmSelectUser* picker, std::string* copiedRights)
    : controls_(controls)
    , panelAlive_(controls.Panel)
    , rules_(rules)
    , items_(items)
    , picker_(picker)
    , copiedRights_(copiedRights)
    , icons_(MakeUserIconList())
    , rows_(*controls.List, items, rules.TickMarksOwn) {
    // This only stores lambdas. The virtual methods they reach must not run yet, because the
    // derived part of the object is not built.
    connectControls();
}

TUserListProcess::~TUserListProcess() {
    // A panel that went first took its list and the connections with it.
    if (panelAlive_) {
        // The connections have the panel as their context and would outlive this object, so a
        // later click would call into a destroyed controller.
        for (const QMetaObject::Connection& c : connections_) {
            QObject::disconnect(c);
        }
        // The callbacks go before the rows are cleared, so that no repaint or click can reach this
        // object any more. OnInfoTip is not set in this class, but is dropped with the others.
        controls_.List->OnDrawItem = nullptr;
        controls_.List->OnInfoTip = nullptr;
        controls_.List->OnClick = nullptr;
        rows_.Clear();
    }
}

void TUserListProcess::connectControls() {
    TUserListView* list = controls_.List;
    list->OnDrawItem = [this](QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
        DrawUserItem(painter, rect, row);
    };
    list->OnClick = [this](QPoint pos) { ToggleCellAt(pos); };

    // Button and menu item each get a copy of the slot. The slots take no argument, so Qt drops
    // the checked flag of the signals.
    const auto command = [this](const TUserListCommand& c, auto slot) {
        Connect(c.Button, &QAbstractButton::clicked, slot);
        Connect(c.Item, &QAction::triggered, slot);
    };
    command(controls_.Reload, [this] { ReloadRows(); });
    command(controls_.Add, [this] { AddUsers(); });
    command(controls_.Delete, [this] { rows_.DeleteSelectedOwn(); });
    command(controls_.Submit, [this] { SubmitUsers(); });
    // A checkable item reports the state it switched to: the opposite of its check.
    Connect(
        controls_.Overrule, &QAction::triggered, [this](bool checked) { SetOverrule(checked); });
    // Copy reads the focused row, whereas Paste is given the whole list.
    Connect(controls_.Copy, &QAction::triggered,
        [this] { CopyPermission(controls_.List->currentItem()); });
    Connect(controls_.Paste, &QAction::triggered, [this] { PastePermission(controls_.List); });
    Connect(controls_.Popup, &QMenu::aboutToShow, [this] { UpdatePopup(); });
}

// Does nothing while no object is selected or there is no picker.
void TUserListProcess::AddUsers() {
    const std::optional<TUserListOwner> owner = SelectedOwner();
    if (owner && picker_) {
        rows_.AddPicked(*picker_, owner->No, std::string(rules_.NoRights));
    }
}

void TUserListProcess::UpdatePopup() {
    rows_.UpdatePopup(*controls_.Overrule, *controls_.Paste, copiedRights_);
}

void TUserListProcess::CopyPermission(QTreeWidgetItem* row) {
    CopyUserItemRights(row, copiedRights_);
}

void TUserListProcess::PastePermission(QTreeWidget* list) {
    if (!items_) {
        return;
    }
    if (rules_.PasteOwnRowsOnly) {
        PasteUserItemRights(list, copiedRights_, *items_,
            [this](QTreeWidgetItem* row) { return rows_.IsOwn(row); });
    } else {
        PasteUserItemRights(list, copiedRights_, *items_);
    }
}

int TUserListProcess::codeAt(QPoint pos) const {
    const TUserListView* list = controls_.List;
    // columnAt counts the horizontal scroll position in.
    const int column = list->columnAt(pos.x());
    if (rules_.BordersHitNoCell) {
        // With BordersHitNoCell a column at 260 with a width of 26 ignores x = 260 and x = 285,
        // its first and last pixel; 261 to 284 hit the cell. Both positions are in viewport
        // coordinates, like pos.
        const int left = list->header()->sectionViewportPosition(column);
        if (pos.x() == left || pos.x() == left + list->header()->sectionSize(column) - 1) {
            return -1;
        }
    }
    return rules_.CodeOfColumn(column);
}

void TUserListProcess::ToggleCellAt(QPoint pos) {
    TUserListView* list = controls_.List;
    QTreeWidgetItem* row = list->itemAt(pos);
    TPrjUser* entry = EntryOfItem(row);
    const int code = codeAt(pos);
    // The order matters: CanChangeUserPermission shows a box when it refuses, so it comes last. A
    // click on the name or type column, which has no code, must select the row without a message.
    if (!entry || code < 0 || !items_ || !items_->CanChangeUserPermission(*entry)) {
        return;
    }
    const std::optional<TUserListOwner> owner = SelectedOwner();
    if (!owner || !rules_.CanEdit(rows_.IsOwn(row), owner->Rights, code)) {
        return;
    }
    // Only the row's own copy of the entry changes. The view does not know of it, so the row has
    // to be repainted explicitly.
    entry->Rights = rules_.Set(entry->Rights, code, !rules_.Has(entry->Rights, code));
    list->viewport()->update(list->visualItemRect(row));
}

void TUserListProcess::DrawUserItem(QPainter& painter, const QRect& rect, QTreeWidgetItem* row) {
    const TPrjUser* entry = EntryOfItem(row);
    if (!entry) {
        return;
    }
    const bool own = rows_.IsOwn(row);
    const std::optional<TUserListOwner> owner = SelectedOwner();
    // The view points into owner, which must therefore live until DrawUserRow has returned. With
    // nothing selected the cells are judged by NoRights.
    const std::string_view rights = owner ? std::string_view(owner->Rights) : rules_.NoRights;
    DrawUserRow(painter, rect, row, !own, Identity(), icons_, rules_.ColumnCount,
        rules_.TypeAlignment, [&](int column) {
            const int code = rules_.CodeOfColumn(column);
            return TUserCellState { rules_.CanEdit(own, rights, code),
                rules_.Has(entry->Rights, code) };
        });
}

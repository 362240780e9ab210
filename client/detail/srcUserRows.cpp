/*
 * Fills, edits and reads back a list that mixes inherited permission entries with the shown
 * owner's own ones. A row's check state is the only record of its kind: Add sets it and IsOwn
 * reads it, so sorting, deleting, the popup and the submit rest on the same test. Fill replaces
 * the rows and sets aside the own entries that got none; CopyOwnEntries later joins both for
 * sending.
 */
#include "client/detail/srcUserRows.h"

#include "client/detail/srcPermissionList.h"
#include "client/detail/srcTaskUserRules.h"
#include "client/detail/srcUserItemOps.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"

#include <QAction>
#include <QTreeWidget>

#include <memory>

TUserRows::TUserRows(QTreeWidget& list, TUserItemOps* items, bool tickMarksOwn)
    : list_(list)
    , items_(items)
    , tickMarksOwn_(tickMarksOwn) { }

// Compares the tick with the list's convention: with tickMarksOwn_ false, an unticked row is own
// and a ticked one inherited. A null row is never own, so UpdatePopup can pass the current item
// without a check.
bool TUserRows::IsOwn(const QTreeWidgetItem* row) const {
    return row && (row->checkState(ucName) == Qt::Checked) == tickMarksOwn_;
}

void TUserRows::Fill(const std::vector<const TPrjUser*>& inherited, const TPrjUsersList& own) {
    list_.setUpdatesEnabled(false);
    Clear();
    for (const TPrjUser* entry : inherited) {
        Add(*entry, false);
    }
    for (int i = 0; i < own.Count(); ++i) {
        const TPrjUser& entry = *own.GetUser(i);
        // Only own entries are set aside; an inherited one without a row is dropped, as a submit
        // does not send it. When items_ is null, every own entry ends up here.
        if (!Add(entry, true)) {
            unshownOwn_.Add(std::make_unique<TPrjUser>(entry));
        }
    }
    Sort();
    list_.setUpdatesEnabled(true);
}

QTreeWidgetItem* TUserRows::Add(const TPrjUser& entry, bool own) {
    if (!items_) {
        return nullptr;
    }
    // The reverse of IsOwn: an inherited entry in a list that ticks inherited rows gives false ==
    // false, so it is ticked.
    QTreeWidgetItem* row = items_->AddUserItem(&list_, entry, own == tickMarksOwn_);
    if (row) {
        // The tick tells own rows from inherited ones; a click must never flip it.
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
    }
    return row;
}

void TUserRows::Sort() {
    SortUserRows(&list_, [this](QTreeWidgetItem* row1, QTreeWidgetItem* row2) {
        const TPrjUser* a = EntryOfItem(row1);
        const TPrjUser* b = EntryOfItem(row2);
        // Two rows without an entry compare as equal, which sorting needs for a consistent order.
        if (!a || !b) {
            // Rows without an entry go last.
            return b == nullptr && a != nullptr;
        }
        return CompareUserItems(*a, IsOwn(row1), *b, IsOwn(row2)) < 0;
    });
}

void TUserRows::Clear() {
    FreeListViewItems(&list_);
    unshownOwn_.Clear();
}

void TUserRows::AddPicked(TfrmSelectUser& picker, int32_t ownerNo, const std::string& noRights) {
    picker.Prepare(false, -1);
    if (picker.ShowModal() == mrOk) {
        list_.setUpdatesEnabled(false);
        list_.clearSelection();
        for (int i = 0; i < picker.GetSelectedCount(); ++i) {
            // A copy, so the new owner and rights do not touch the picker's entry.
            TPrjUser entry = *picker.GetSelected(i);
            entry.OwnerNo = ownerNo;
            entry.Rights = noRights;
            if (QTreeWidgetItem* row = Add(entry, true)) {
                row->setSelected(true);
            }
        }
        Sort();
        list_.setUpdatesEnabled(true);
    }
    // Runs after Cancel as well as OK, so no picked entries stay behind in the picker.
    picker.ClearSelected();
}

void TUserRows::DeleteSelectedOwn() {
    for (QTreeWidgetItem* row : list_.selectedItems()) {
        if (IsOwn(row)) {
            delete row;
        }
    }
}

void TUserRows::SetOverrule(bool on) {
    for (QTreeWidgetItem* row : list_.selectedItems()) {
        if (TPrjUser* entry = EntryOfItem(row); entry && IsGroupEntryType(entry->EntryType)) {
            entry->EntryType = on ? etOverrule : etGroup;
        }
    }
    Sort();
    list_.viewport()->update();
}

void TUserRows::UpdatePopup(
    QAction& overrule, QAction& paste, const std::string* copiedRights) const {
    const QTreeWidgetItem* row = list_.currentItem();
    const TPrjUser* entry = EntryOfItem(row);
    const int type = entry ? entry->EntryType : 0;
    overrule.setEnabled(IsGroupEntryType(type) && IsOwn(row));
    overrule.setChecked(type == etOverrule);
    paste.setEnabled(copiedRights && !copiedRights->empty());
}

void TUserRows::CopyOwnEntries(TPrjUsersList& into) const {
    for (int i = 0; i < list_.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list_.topLevelItem(i);
        if (const TPrjUser* entry = EntryOfItem(row); entry && IsOwn(row)) {
            auto copy = std::make_unique<TPrjUser>(*entry);
            // The copy goes to a worker: it must not point into the shown trees.
            copy->Link = std::monostate {};
            into.Add(std::move(copy));
        }
    }
    for (int i = 0; i < unshownOwn_.Count(); ++i) {
        into.Add(std::make_unique<TPrjUser>(*unshownOwn_.GetUser(i)));
    }
}

#pragma once

#include "foundation/srcPrjDataUser.h"

#include <QTreeWidgetItem>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class TMessengerTree;
class TfrmSelectUser;

// A list row that owns the permission entry it shows: removing the row frees the entry.
class TPrjUserItem : public QTreeWidgetItem {
public:
    explicit TPrjUserItem(std::unique_ptr<TPrjUser> entry)
        : entry_(std::move(entry)) { }
    TPrjUser& Entry() const { return *entry_; }

private:
    std::unique_ptr<TPrjUser> entry_;
};

// The entry of a row, none for a row of another kind.
TPrjUser* EntryOfItem(const QTreeWidgetItem* item);

// Frees the rows of a list view with what they own, from the last to the first.
void FreeListViewItems(QTreeWidget* listView);

// A small list of permission entries used as a search criterion, with the box "Has any
// user or group permissions" that stands for every entry at once.
class TfrPermission : public QWidget {
    Q_OBJECT
public:
    // The picker and the user tree belong to the main window and outlive the frame.
    TfrPermission(TfrmSelectUser& picker, const TMessengerTree& users, QWidget* parent = nullptr);

    // Shows copies of the entries; a user entry whose user is unknown is left out of the
    // list and kept apart.
    void LoadEntries(const TPrjUsersList& entries, bool any);
    // The loaded entries the list could not show, until the next load or clear.
    const TPrjUsersList& UnshownEntries() const { return unshown_; }
    // The box's state; the list gets copies of the listed entries only when it is off.
    bool SaveEntries(TPrjUsersList& entries) const;
    bool HasEntries() const;
    void SetFrameEnabled(bool enabled);
    void Clear();

    QLabel* lblPermissions;
    QPushButton* btnAddPermission;
    QPushButton* btnDelPermissions;
    QTreeWidget* lvPermission;
    QCheckBox* chkAnyPermission;

    void btnAddPermissionClick();
    void btnDelPermissionsClick();
    void chkAnyPermissionClick();

private:
    // Links what the entry needs for its caption; false when it cannot be shown.
    bool Resolve(TPrjUser& entry) const;
    // False when the entry cannot be shown.
    bool AddItem(const TPrjUser& entry);
    bool IsListed(const TPrjUser& entry) const;
    void SetListEnabled(bool enabled);

    TfrmSelectUser& picker_;
    const TMessengerTree& users_;
    TPrjUsersList unshown_;
};

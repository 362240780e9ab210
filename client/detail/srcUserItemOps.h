#pragma once

#include "foundation/srcPrjDataUser.h"

#include <string>

class QTreeWidget;
class QTreeWidgetItem;

// The permission-entry row operations that the users lists of a project window share with
// the detail window's Permissions tab, which provides them. A row's entry is the one
// EntryOfItem gives (it owns a copy); its check state in the first column is the mark
// given when it was added. GUI thread.
class TUserItemOps {
public:
    virtual ~TUserItemOps() = default;

    // A new row with a copy of the entry, linked to its user or group; none when the entry
    // cannot be shown (its user or group is unknown).
    virtual QTreeWidgetItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked)
        = 0;
    // Whether the signed-in user may change the entry; a refusal has shown its box.
    virtual bool CanChangeUserPermission(const TPrjUser& entry) = 0;
    // The row's entry takes the rights when it may be changed, and the row is repainted.
    virtual void SetUserItemPermission(QTreeWidgetItem* item, const std::string& rights) = 0;
};

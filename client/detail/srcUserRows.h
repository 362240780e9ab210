#pragma once

#include "foundation/srcPrjDataUser.h"

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TUserItemOps;
class TfrmSelectUser;

// The rows of a permission users list, a container's or a repository directory's: the
// entries its ancestors pass on, then the shown one's own, which alone are edited and
// submitted. The two lists tick their rows the other way round: the container's list ticks
// its own rows, the repository's its inherited ones. GUI thread.
class TUserRows {
public:
    TUserRows(QTreeWidget& list, TUserItemOps* items, bool tickMarksOwn);
    TUserRows(const TUserRows&) = delete;
    TUserRows& operator=(const TUserRows&) = delete;

    bool IsOwn(const QTreeWidgetItem* row) const;
    // The rows anew: the inherited entries, then the own ones, sorted. An own entry that
    // cannot be shown (an unknown user or group) is kept for the submit.
    void Fill(const std::vector<const TPrjUser*>& inherited, const TPrjUsersList& own);
    QTreeWidgetItem* Add(const TPrjUser& entry, bool own);
    void Sort();
    void Clear();

    // "Add...": the picked users and groups as own rows of the owner without rights, selected.
    void AddPicked(TfrmSelectUser& picker, int32_t ownerNo, const std::string& noRights);
    void DeleteSelectedOwn();
    // "Overrule": every selected group row follows the command.
    void SetOverrule(bool on);
    // The menu for the focused row: "Overrule" for an own group row, "Paste" once rights
    // were copied.
    void UpdatePopup(QAction& overrule, QAction& paste, const std::string* copiedRights) const;
    // What a submit sends, added to the list: the own rows' entries, then those no row
    // could show.
    void CopyOwnEntries(TPrjUsersList& into) const;

private:
    QTreeWidget& list_;
    TUserItemOps* items_;
    bool tickMarksOwn_;
    // A submit must not delete what nobody saw.
    TPrjUsersList unshownOwn_;
};

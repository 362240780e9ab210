#pragma once

#include "client/detail/srcUserRows.h"
#include "platform/ui/ImageList.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QPainter;
class QRect;
class TUserListView;
struct TLoginIdentity;

// What one kind of list edits: its rights strings and the rules of their cells.
struct TUserListRules {
    // The rights of a new row, and the user's own where nothing is selected.
    std::string_view NoRights;
    int ColumnCount = 0;
    int TypeAlignment = 0;
    // The container's list ticks its own rows, the repository's its inherited ones.
    bool TickMarksOwn = true;
    // Paste reaches the own rows only, or every selected row.
    bool PasteOwnRowsOnly = false;
    // A click on the very border of a column hits no cell.
    bool BordersHitNoCell = false;
    // The code a column shows; -1 for the name and type columns and anything outside.
    int (*CodeOfColumn)(int column) = nullptr;
    bool (*Has)(std::string_view rights, int code) = nullptr;
    std::string (*Set)(std::string_view rights, int code, bool on) = nullptr;
    // Whether a user holding ownerRights in the shown object may change the code on a row.
    bool (*CanEdit)(bool own, std::string_view ownerRights, int code) = nullptr;
};

// A command's tool button and its menu item.
struct TUserListCommand {
    QAbstractButton* Button = nullptr;
    QAction* Item = nullptr;
};

// The controls of a permission users list: the panel holding them, the list and its popup,
// the commands, and the menu items of the focused row.
struct TUserListControls {
    QWidget* Panel = nullptr;
    TUserListView* List = nullptr;
    QMenu* Popup = nullptr;
    TUserListCommand Reload;
    TUserListCommand Add;
    TUserListCommand Delete;
    TUserListCommand Submit;
    QAction* Overrule = nullptr;
    QAction* Copy = nullptr;
    QAction* Paste = nullptr;
};

// The selected object whose entries a list shows: its number and the user's rights in it.
struct TUserListOwner {
    int32_t No = -1;
    std::string Rights;
};

// A permission users list, a container's or a repository directory's: it connects the
// list's controls, paints and edits the rows, and leaves the selection, the reload and the
// submit to the kind of list. GUI thread.
class TUserListProcess {
public:
    virtual ~TUserListProcess();
    TUserListProcess(const TUserListProcess&) = delete;
    TUserListProcess& operator=(const TUserListProcess&) = delete;

    // "Submit": 0 done, 1 failed, 2 cancelled.
    virtual uint8_t SubmitUsers() = 0;
    // "Add...": the picked users and groups as own rows of the selected object, no rights.
    void AddUsers();
    void SetOverrule(bool on) { rows_.SetOverrule(on); }
    void CopyPermission(QTreeWidgetItem* row);
    void PastePermission(QTreeWidget* list);
    void DrawUserItem(QPainter& painter, const QRect& rect, QTreeWidgetItem* row);

protected:
    TUserListProcess(const TUserListControls& controls, const TUserListRules& rules,
        TUserItemOps* items, TfrmSelectUser* picker, std::string* copiedRights);

    TUserRows& Rows() { return rows_; }
    TUserItemOps* Items() const { return items_; }
    // The popup for the focused row.
    void UpdatePopup();
    // A click at the point (viewport coordinates) flips the code under it where the row
    // and the user allow.
    void ToggleCellAt(QPoint pos);
    // A connection to the panel that this controller ends when it goes.
    template <typename Sender, typename Signal, typename Slot>
    void Connect(Sender* sender, Signal signal, Slot slot) {
        connections_.push_back(QObject::connect(sender, signal, controls_.Panel, std::move(slot)));
    }

private:
    virtual std::optional<TUserListOwner> SelectedOwner() const = 0;
    virtual const TLoginIdentity& Identity() const = 0;
    // "Reload": the rows anew; unsaved edits are dropped.
    virtual void ReloadRows() = 0;
    void connectControls();
    int codeAt(QPoint pos) const;

    TUserListControls controls_;
    QPointer<QObject> panelAlive_; // the panel may go first when its window closes
    TUserListRules rules_;
    TUserItemOps* items_;
    TfrmSelectUser* picker_;
    std::string* copiedRights_;
    plat::ImageList icons_;
    TUserRows rows_;
    std::vector<QMetaObject::Connection> connections_;
};

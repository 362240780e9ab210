#pragma once

#include "client/session/MessengerTreeRoleGroup.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjDataUser.h"
#include "platform/ui/ImageList.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TMessengerTree;

// "Select Group & User": the one picker of users, groups and modifiers for permission
// entries. It also holds the role-group tree and the signed-in user's group numbers.
class TfrmSelectUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectUser(QWidget* parent = nullptr);
    ~TfrmSelectUser() override;

    // Empties the picks. A single pick allows one user and nothing else; the user given
    // (-1: none) becomes the current node. Nothing while the picker is open.
    void Prepare(bool singleUser, int32_t userNo);
    // Modal over the window asked from alone; mrOk when something was picked, else
    // mrCancel, also at once while it is open for another window.
    int ShowModal();
    int GetSelectedCount() const { return static_cast<int>(picked_.size()); }
    // Still the picker's; none outside the list.
    TPrjUser* GetSelected(int index) const;
    void ClearSelected() { picked_.clear(); }

    // The user tree that the main window keeps on tvUser paints with the picker's images.
    void BindUserTree(TMessengerTree& users);
    TRoleGroupTree& GetRoleGroupTree() { return *roleGroups_; }
    // Filled at sign-in (CollectUserGroups of the signed-in user).
    TIntArray& GetOwnGroups() { return ownGroups_; }
    const TIntArray& GetOwnGroups() const { return ownGroups_; }

    QTabBar* tsSelect;
    QStackedWidget* nbcSelect;
    QWidget* pgUser;
    QWidget* pgGroup;
    QWidget* pgModifiers;
    QTreeWidget* tvUser;
    QTreeWidget* tvGroups;
    QCheckBox* chkUserModifier;
    QCheckBox* chkGroupModifier;
    QCheckBox* chkOwnerModifier;
    QLabel* lblSelected;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    plat::ImageList ilIcon;

    void btnOkClick();
    void btnCancelClick();
    void tsSelectChange(int index);
    void tvUserDblClick();
    void tvGroupsDblClick();
    void tvUserChange(QTreeWidgetItem* node);
    void tvGroupsChange(QTreeWidgetItem* node);

private:
    void CollectUsers();
    void CollectGroups();
    void CollectModifiers();
    void AddPick(uint8_t type, int32_t memberNo, TPrjUserLink link);

    std::vector<std::unique_ptr<TPrjUser>> picked_;
    std::unique_ptr<TRoleGroupTree> roleGroups_;
    TIntArray ownGroups_;
    bool running_ = false;
};

// The caption of the "Selected" label for a node of either tree; empty for none.
QString UserNodeCaption(const QTreeWidgetItem* node);
QString GroupNodeCaption(const QTreeWidgetItem* node, const TIntArray& ownGroups);

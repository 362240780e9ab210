#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class TUserListView;

// The container users list of a project window's Permissions tab (pnlPermissionList): its
// tool bar, the list lvUsers and its popup popUsers. The project window places it below its
// own-rights list; TTaskUserProcess drives it.
class TTaskUsersPanel : public QWidget {
    Q_OBJECT
public:
    explicit TTaskUsersPanel(QWidget* parent = nullptr);

    // The panel keeps this much less than its tab's height.
    static constexpr int TabHeightLeft = 297;
    // A visible panel takes its tab's height less TabHeightLeft.
    void FitToTab(int tabHeight);

    QPushButton* btnSaveUsers;
    QPushButton* btnAddUsers;
    QPushButton* btnDelUsers;
    QPushButton* btnReloadUsers;
    TUserListView* lvUsers;
    QMenu* popUsers;
    QAction* piAddUsers;
    QAction* piDelUsers;
    QAction* piSetOverRuleGroup;
    QAction* piDefaultRolePermission;
    QAction* piOwnerRolePermission;
    QAction* piCheckAllPermission;
    QAction* piUncheckAllPermission;
    QAction* piCopyPermission;
    QAction* piPastePermission;
    QAction* piSubmitUsers;
    QAction* piReloadUsers;
    QAction* piSelectAllUsers;
};

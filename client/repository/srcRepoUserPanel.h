#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class QTreeWidget;
class TUserListView;

// The permission page of the Repository tab: the own-rights list and, for a user holding
// GR, the panel with the directory's permission entries, its tool bar and its popup.
// TRepoUserProcess drives it.
class TRepoPermissionPanel : public QWidget {
    Q_OBJECT
public:
    explicit TRepoPermissionPanel(QWidget* parent = nullptr);

    QTreeWidget* lvMyRepoPermit;
    QWidget* pnlRepoPermitList;
    QToolButton* btnRepoUserReload;
    QToolButton* btnRepoUserAdd;
    QToolButton* btnRepoUserDelete;
    QToolButton* btnRepoUserSubmit;
    TUserListView* lvRepoUsers;
    QMenu* popRepoUser;
    QAction* piRepoUserReload;
    QAction* piRepoUserAdd;
    QAction* piRepoUserDel;
    QAction* piRepoOverruleGroup;
    QAction* piCopyRepoPermit;
    QAction* piPasteRepoPermit;
    QAction* piRepoUserSubmit;
};

// Columns of the entries list: name, type, then CD..CR, IP and GR.
constexpr int rucName = 0;
constexpr int rucType = 1;
constexpr int RepoUserColumnCount = 11;
// The permission code a column shows; -1 for the name and type columns and anything outside.
int RepoCodeOfColumn(int column);

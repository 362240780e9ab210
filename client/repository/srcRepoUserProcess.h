#pragma once

#include "client/detail/srcUserRows.h"
#include "client/repository/srcRepoClientData.h"
#include "foundation/srcPrjDataUser.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QPoint;
class QRect;
class TRepoDirNode;
class TRepoPermissionPanel;
class TRepoUIProc;
class TSockThread;
class TStreamData;

// A permission cell can be changed on an own row, by a user who holds GR in the directory
// and the code itself; for CR, MF stands for it.
bool CanEditRepoCell(bool own, std::string_view dirPermissions, int code);
// The (7,10) fields after the request's number fields: "CNT" written first as 0, one
// untagged sub-record per entry, then "CNT" set in place to the number written.
void WriteRepoUsers(TStreamData& params, const TPrjUsersList& entries);

// What the permission page needs besides its panel; the project window hands these on.
struct TRepoUserServices {
    TUserItemOps* Items = nullptr;
    TfrmSelectUser* Picker = nullptr;
    // The copied permission string shared by every project window.
    std::string* CopiedRepoRights = nullptr;
    std::function<TRepoDirNode*()> SelectedServerNode;
    // Runs a job on the repository server with the views and panels disabled.
    std::function<uint8_t(const std::string& caption, std::function<void(TSockThread*)>)> RunJob;
};

// The permission page of the Repository tab: the signed-in user's rights in the selected
// server directory and, for a holder of GR, the directory's entries with those its
// ancestors pass on (IP), edited in the rows and submitted with (7,10). GUI thread, except
// SaveUsersJob.
class TRepoUserProcess {
public:
    TRepoUserProcess(TRepoUIProc& ui, TRepoPermissionPanel& panel, TRepoUserServices services);
    ~TRepoUserProcess();
    TRepoUserProcess(const TRepoUserProcess&) = delete;
    TRepoUserProcess& operator=(const TRepoUserProcess&) = delete;

    // The own-rights list of the selected directory; its permission string.
    std::string RefreshOwnPermissions();
    // The page is shown: own rights, and the entries for a holder of GR.
    void ShowPage();
    void LoadUsers();
    void AddUsers();
    void DeleteUsers() { rows_.DeleteSelectedOwn(); }
    void SetOverrule(bool overrule) { rows_.SetOverrule(overrule); }
    void UserMenuPopup();
    // A click at the point (viewport coordinates) flips the code under it.
    void UsersListClick(QPoint pos);
    void DrawUserItem(QPainter& painter, const QRect& rect, QTreeWidgetItem* row);
    void CopyPermission(QTreeWidgetItem* row);
    void PastePermission(QTreeWidget* list);
    // "Submit": the own rows of the shown directory, with its entries no row could show;
    // 0 done, 1 failed, 2 cancelled. A failed save keeps the edited rows.
    uint8_t SubmitUsers();
    void SaveUsersJob(TSockThread* thread);
    void Clear();

private:
    struct TSaveJob;

    TRepoDirInfo* selectedDir() const;
    void connectPanel();

    TRepoUIProc& ui_;
    TRepoPermissionPanel& panel_;
    QPointer<QObject> panelAlive_; // the page may go first when its window closes
    TRepoUserServices services_;
    TUserRows rows_;
    std::unique_ptr<TSaveJob> saving_;
    // The directory whose entries the rows show: a submit must not give them to another.
    int32_t shownRootNo_ = -1;
    int32_t shownDirNo_ = -1;
    std::vector<QMetaObject::Connection> connections_;
};

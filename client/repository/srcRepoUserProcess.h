#pragma once

#include "client/detail/srcUserListProcess.h"
#include "client/repository/srcRepoClientData.h"
#include "foundation/srcPrjDataUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
class TRepoUserProcess : public TUserListProcess {
public:
    TRepoUserProcess(TRepoUIProc& ui, TRepoPermissionPanel& panel, TRepoUserServices services);
    ~TRepoUserProcess() override;

    // The own-rights list of the selected directory; its permission string.
    std::string RefreshOwnPermissions();
    // The page is shown: own rights, and the entries for a holder of GR.
    void ShowPage();
    void LoadUsers();
    // "Submit": the own rows of the shown directory, with its entries no row could show;
    // 0 done, 1 failed, 2 cancelled. A failed save keeps the edited rows.
    uint8_t SubmitUsers() override;
    void SaveUsersJob(TSockThread* thread);
    void Clear();

private:
    struct TSaveJob;

    TRepoDirInfo* selectedDir() const;
    std::optional<TUserListOwner> SelectedOwner() const override;
    const TLoginIdentity& Identity() const override;
    void ReloadRows() override { LoadUsers(); }

    TRepoUIProc& ui_;
    TRepoPermissionPanel& panel_;
    TRepoUserServices services_;
    std::unique_ptr<TSaveJob> saving_;
    // The directory whose entries the rows show: a submit must not give them to another.
    int32_t shownRootNo_ = -1;
    int32_t shownDirNo_ = -1;
};

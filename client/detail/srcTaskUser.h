#pragma once

#include "client/detail/srcUserListProcess.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/srcPrjDataUser.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TDetailWindowRoles;
class TSockThread;
class TStreamData;
class TTaskInfo;
class TTaskUsersPanel;
class TTaskViewNode;

// What the container users list needs beside its project window; the project window
// hands on the main window's parts.
struct TTaskUserServices {
    TUserItemOps* Items = nullptr;
    // "Add..."; without one, adding does nothing.
    TfrmSelectUser* Picker = nullptr;
    // The copied rights string, shared by every project window; without one, Copy and
    // Paste do nothing.
    std::string* CopiedTaskRights = nullptr;
    TLoginIdentity Login;
};

// Worker step on the caller's connected worker: (8,11) with the container's own entries;
// true on status 1, which makes the run's result done. Reports its own failures; neither
// connects nor disconnects.
bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
    TStreamData& scratch, TSockThread* thread);

// The container users list of a project window: the selected container's own entries and
// those its ancestors pass on (IP), edited in the rows and submitted with (8,11). It
// connects the panel's controls itself; the project window calls RefreshPermissionList when
// its Permissions tab is shown. GUI thread, except SaveWorker.
class TTaskUserProcess : public TUserListProcess {
public:
    TTaskUserProcess(
        TDetailWindowRoles& window, TTaskUsersPanel& panel, TTaskUserServices services);
    ~TTaskUserProcess() override;

    // The list only for a user holding GR on the selected container, else hidden and empty.
    void RefreshPermissionList();
    // Rebuilds the rows of the node's container; unsaved edits are dropped.
    void ShowContainerUsers(TTaskViewNode* node);
    // "Submit Users": the own rows go to the container's project server, with the own
    // entries the list could not show, unchanged. Only a save that succeeded refreshes the
    // list, so a failed one keeps the edits. 0 done, 1 failed, 2 cancelled.
    uint8_t SubmitUsers() override;
    // Worker routine of the submit run.
    void SaveWorker(TSockThread* thread);

    // The templates of the popup menu: the focused row takes the rights.
    void SetFocusedPermission(std::string_view rights);
    QString GetInfoTip(QTreeWidgetItem* row);

private:
    struct TSaveJob;

    TTaskInfo* SelectedTask() const;
    TTaskViewNode* SelectedNode() const;
    std::optional<TUserListOwner> SelectedOwner() const override;
    const TLoginIdentity& Identity() const override { return login_; }
    void ReloadRows() override { ShowContainerUsers(SelectedNode()); }
    void ClearRows();
    void SaveFinished(TSockThread* thread);

    TDetailWindowRoles& window_;
    TTaskUsersPanel& panel_;
    TLoginIdentity login_;
    std::unique_ptr<TSaveJob> saving_;
    int32_t shownTaskNo_ = -1;
};

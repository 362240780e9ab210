#pragma once

#include "client/detail/srcDetailForm.h"
#include "client/detail/srcTaskUser.h"
#include "client/detail/srcTaskUserPanel.h"
#include "client/detail/srcUserItemOps.h"
#include "client/tasks/srcTaskControl.h"

// The detail window of an opened project: the detail window's tabs, the editable
// permission entries of the selected container on the Permissions tab, and the project's
// repositories on a sixth tab.
class TfrmPrjDetail : public TfrmDetail, public TUserItemOps {
    Q_OBJECT
public:
    TfrmPrjDetail(TDetailEnvironment environment, std::unique_ptr<TfrmTaskControl> ctrl);
    ~TfrmPrjDetail() override;

    TfrmTaskControl* GetCtrlForm() const override;

    void ActivateTab(int tab, TfrmProgress* progress) override;
    void SaveGeometry() override;
    void LoadGeometry() override;
    void SecondTick() override;

    bool GotoRepositoryAddress(const std::vector<std::string>& parts) override;
    bool SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
        TStreamData& scratch, TSockThread* thread) override;

    // The users list's rows, checked against the signed-in user.
    QTreeWidgetItem* AddUserItem(QTreeWidget* list, const TPrjUser& entry, bool checked) override;
    bool CanChangeUserPermission(const TPrjUser& entry) override;
    void SetUserItemPermission(QTreeWidgetItem* item, const std::string& rights) override;
    void ApplyRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) override;

    // Ctrl held on the Repository tab: the transfer buttons offer "different files".
    void SetSmartTransferImages(bool ctrlHeld);
    // A server directory became current: its repository address in the address boxes.
    void ShowRepoAddress(const std::string& address, const std::string& name);

    bool FormCloseQuery() override;
    void FormDeactivate() override;
    void FormResize() override;
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyUp(Qt::KeyboardModifiers modifiers) override;

    // The Repository tab; none until its controller exists, and then tab 5 shows.
    void SetRepositoryTab(std::unique_ptr<TRepositoryTab> tab);
    std::unique_ptr<TRepositoryTab> RepoProc;
    std::unique_ptr<TTaskUserProcess> UserProc;

    // Permissions tab: the container's entries below the own-rights list.
    TTaskUsersPanel* pnlPermissionList;
    QWidget* pgRepository = nullptr;

private:
    void FormCreate();
    void FormDestroy();
    bool destroyed_ = false;
};

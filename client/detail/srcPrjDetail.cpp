/*
 * Extends the general detail window for projects with a permission list and a repository tab. Most
 * handlers run the inherited step and add work for one of these two parts. The repository part
 * arrives later through SetRepositoryTab, so code that uses it first checks that it exists.
 * Closing and teardown put the project's own steps first, because a running transfer must hold the
 * window open and the parts must go before what they use.
 */
#include "client/detail/srcPrjDetail.h"

#include "client/detail/srcPermissionList.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "foundation/Unit_Logs.h"

#include <QGuiApplication>
#include <QLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Has to match the place the Repository tab gets in SetRepositoryTab, since the tab tests and
// GotoRepositoryAddress go by this number.
constexpr int tabRepositoryPage = 5;

} // namespace

TfrmPrjDetail::TfrmPrjDetail(TDetailEnvironment environment, std::unique_ptr<TfrmTaskControl> ctrl)
    : TfrmDetail(std::move(environment), dkProject, std::move(ctrl)) {
    FormCreate();
}

// Ends the window's work while the members of this class still exist; the destroyed_ mark makes a
// second call do nothing.
TfrmPrjDetail::~TfrmPrjDetail() {
    FormDestroy();
}

void TfrmPrjDetail::FormCreate() {
    pnlPermissionList = new TTaskUsersPanel(pgPermissions);
    pgPermissions->layout()->addWidget(pnlPermissionList);
    pnlPermissionList->hide();
    // The process holds on to the panel and this window, so the panel is created first and
    // FormDestroy drops the process before the inherited teardown.
    UserProc = std::make_unique<TTaskUserProcess>(*this, *pnlPermissionList,
        TTaskUserServices { this, env_.Picker, env_.CopiedTaskRights, Login() });
}

void TfrmPrjDetail::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // The project's own parts go before the inherited step frees the task-tree window,
    // which their steps and callbacks reach into.
    try {
        // Its tick must not start work while the parts below wait for theirs to end.
        tmSecond->stop();
        // The repository part is shut down while both parts still exist, and only then are they
        // freed.
        if (RepoProc) {
            RepoProc->Shutdown();
        }
        UserProc.reset();
        RepoProc.reset();
    } catch (const std::exception&) {
        // An exception from a part is logged and goes no further, so the inherited teardown below
        // still runs.
        WriteLog("Destroy TfrmPrjDetail window #" + std::to_string(winId()), 3);
    }
    TfrmDetail::FormDestroy();
}

TfrmTaskControl* TfrmPrjDetail::GetCtrlForm() const {
    // The cast relies on the constructor, which accepts nothing but a TfrmTaskControl for this
    // window.
    return static_cast<TfrmTaskControl*>(TfrmDetail::GetCtrlForm());
}

void TfrmPrjDetail::SetRepositoryTab(std::unique_ptr<TRepositoryTab> tab) {
    RepoProc = std::move(tab);
    // A part without a page is kept but shows no tab, and the check on pgRepository keeps the tab
    // from being added twice.
    if (RepoProc && RepoProc->Page() && pgRepository == nullptr) {
        pgRepository = RepoProc->Page();
        addBodyTab(QStringLiteral("Repository"), new QWidget(nbcToolbar), pgRepository);
    }
}

void TfrmPrjDetail::ActivateTab(int tab, TfrmProgress* progress) {
    TfrmDetail::ActivateTab(tab, progress);
    if (tab == tabPermissions && UserProc) {
        UserProc->RefreshPermissionList();
    }
    if (tab == tabRepositoryPage && RepoProc) {
        RepoProc->RepositoryTabShown();
    }
}

void TfrmPrjDetail::SaveGeometry() {
    TfrmDetail::SaveGeometry();
    // Without the repository part its saved sizes stay as they were instead of being overwritten
    // with blanks.
    if (RepoProc && PositionConfig) {
        const TRepoTabGeometry geometry = RepoProc->SaveGeometry();
        PositionConfig->RepoSvrHeight = geometry.ServerTreeHeight;
        PositionConfig->QueueColumnWidths = geometry.QueueColumnWidths;
        PositionConfig->RepoFileColumnWidths = geometry.FileColumnWidths;
    }
}

void TfrmPrjDetail::LoadGeometry() {
    TfrmDetail::LoadGeometry();
    if (RepoProc && PositionConfig) {
        // The values go in by position: server tree height, queue columns, file columns. The part
        // must be set before this call, or its saved layout is not applied.
        RepoProc->LoadGeometry(
            { PositionConfig->RepoSvrHeight, PositionConfig->QueueColumnWidths,
                PositionConfig->RepoFileColumnWidths });
    }
}

void TfrmPrjDetail::SecondTick() {
    TfrmDetail::SecondTick();
    // The directory check runs only while the repository tab is in front, so a hidden tab causes
    // no work each second.
    if (RepoProc && IsActiveTab(tabRepositoryPage)) {
        RepoProc->DirChangeCheckTick();
    }
}

bool TfrmPrjDetail::GotoRepositoryAddress(const std::vector<std::string>& parts) {
    if (!RepoProc) {
        return false;
    }
    tsDetail->setCurrentIndex(tabRepositoryPage);
    return RepoProc->GotoAddress(parts);
}

void TfrmPrjDetail::ApplyRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) {
    // Passed on whichever tab is active, so the lock state is current when the repository tab is
    // next shown.
    if (RepoProc) {
        RepoProc->ApplyLockChange(mainPrjNo, rootNo, locked);
    }
}

void TfrmPrjDetail::SetSmartTransferImages(bool ctrlHeld) {
    if (RepoProc && IsActiveTab(tabRepositoryPage)) {
        RepoProc->SetSmartTransferImages(ctrlHeld);
    }
}

void TfrmPrjDetail::ShowRepoAddress(const std::string& address, const std::string& name) {
    SetAddress(address, name, 5);
}

bool TfrmPrjDetail::FormCloseQuery() {
    // Tested before the inherited query, so a running transfer refuses the close before that query
    // runs.
    if (RepoProc && RepoProc->IsTransferRunning()) {
        ShowMessageBox(QStringLiteral("Cannot Close Window\nStop Repository File Transfer first"),
            windowTitle(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        return false;
    }
    return TfrmDetail::FormCloseQuery();
}

void TfrmPrjDetail::FormDeactivate() {
    // Ctrl may be released while another window has the focus, and that key-up does not arrive
    // here, so the pictures are reset now.
    SetSmartTransferImages(false);
    TfrmDetail::FormDeactivate();
}

void TfrmPrjDetail::FormResize() {
    pnlPermissionList->FitToTab(pgPermissions->height());
    TfrmDetail::FormResize();
}

bool TfrmPrjDetail::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool taken = TfrmDetail::FormKeyDown(key, modifiers);
    // Runs even when the inherited handler took the key, because the pictures follow the state of
    // Ctrl and not the key's meaning.
    SetSmartTransferImages(modifiers.testFlag(Qt::ControlModifier));
    return taken;
}

void TfrmPrjDetail::FormKeyUp(Qt::KeyboardModifiers modifiers) {
    TfrmDetail::FormKeyUp(modifiers);
    SetSmartTransferImages(modifiers.testFlag(Qt::ControlModifier));
}

bool TfrmPrjDetail::SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
    TStreamData& scratch, TSockThread* thread) {
    // The leading :: picks the free function; without it this method would call itself without
    // end.
    return ::SaveTaskUsers(prjNo, taskNo, entries, scratch, thread);
}

QTreeWidgetItem* TfrmPrjDetail::AddUserItem(
    QTreeWidget* list, const TPrjUser& entry, bool checked) {
    // Without a picker there is no role-group tree, so a group entry that is not yet linked gets
    // no row and the result is null.
    return ::AddUserItem(
        list, entry, checked, env_.Users, env_.Picker ? &env_.Picker->GetRoleGroupTree() : nullptr);
}

bool TfrmPrjDetail::CanChangeUserPermission(const TPrjUser& entry) {
    return ::CanChangeUserPermission(entry, Login());
}

// The result of the free function is dropped; a refused change has already been told to the user
// by its message box.
void TfrmPrjDetail::SetUserItemPermission(QTreeWidgetItem* item, const std::string& rights) {
    ::SetUserItemPermission(item, rights, Login());
}

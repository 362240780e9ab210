/*
 * Builds the repository tab of a project detail window and wires it to that window. Sign-in data
 * and the folder are read once, from the environment and ClientConfig; after that the tab works
 * through callbacks that fetch the current project, show progress, switch the panels and reach the
 * host. Those callbacks hold the window by reference and its control form by raw pointer, so both
 * must outlive every call the tab makes.
 */
#include "client/repository/srcRepoTabFactory.h"

#include "client/detail/srcDetailForm.h"
#include "client/detail/srcPrjDetail.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcTaskControl.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjDataTask.h"

std::unique_ptr<TRepositoryTab> CreateRepositoryTab(
    TfrmPrjDetail& window, const TDetailEnvironment& env) {
    TRepoLogin login;
    if (env.Login) {
        login.Identity = env.Login();
    }
    if (ClientConfig && ClientConfig->LoginUser) {
        login.UserID = ClientConfig->LoginUser->UserID;
    }
    // With no ClientConfig this is false, the folder below is empty and UserID keeps its default.
    login.CanChangeOwners = ClientConfig && ClientConfig->CanChangeOwners;
    const std::string folder = ClientConfig ? ClientConfig->GetRepoInfoFolder() : std::string();
    TfrmTaskControl* ctrl = window.GetCtrlForm();
    auto tab = std::make_unique<TRepoProcess>(login, folder, ctrl->RepositoryServer, ctrl->GetPNo());
    // The initializers match by position, so their order matters. Project numbers and server go in
    // as getters, read anew at each call, while the constructor above took their values once.
    tab->CreatePage({ [ctrl] { return ctrl->GetPNo(); }, [ctrl] { return ctrl->GetPrjNo(); },
        [ctrl] { return ctrl->RepositoryServer; },
        [&window](const std::string& address, const std::string& name) {
            window.ShowRepoAddress(address, name);
        },
        [&window] { window.DisablePanels(); }, [&window] { window.EnablePanels(); },
        [host = env.Host, &window](int32_t mainPrjNo, int32_t rootNo, bool locked) {
            // With a host the lock change goes out through it; without one it is applied to this
            // window alone.
            if (host) {
                host->BroadcastRootLock(mainPrjNo, rootNo, locked);
            } else {
                window.ApplyRootLock(mainPrjNo, rootNo, locked);
            }
        },
        [&window] {
            window.ShowProgressBar();
            return window.pgbDetail;
        },
        [&window] { window.HideProgressBar(); }, [&window] { return window.isVisible(); },
        &window, env.Picker, env.CopiedRepoRights,
        [host = env.Host](const std::string& address) {
            if (host) {
                host->GoToAddress(address, false);
            }
        },
        env.Users });
    // The extensions a container's class allows, for the upload rule: the task-tree
    // window's classes, which it keeps current and which live as long as the window.
    tab->RepoUI->TaskClasses = &ctrl->ClassFile.Classes;
    // What the server file commands take from the client.
    if (ClientConfig && ClientConfig->ConfFiles) {
        tab->TempFolder = ClientConfig->ConfFiles->GetTempDir();
    }
    // The selection is read at each call, and the list is empty while CtrlProc is null.
    tab->SelectedContainers = [ctrl] {
        std::vector<TRepoContainerRef> out;
        if (ctrl->CtrlProc) {
            for (const TTaskInfo* task : ctrl->CtrlProc->SelectedTasks()) {
                out.push_back({ task->No, task->Name, task->StatusIconMode, task->ClassID });
            }
        }
        return out;
    };
    tab->OpenOptions = [show = env.ShowOptions, &window](int page) {
        if (show) {
            show(&window, page);
        }
    };
    return tab;
}

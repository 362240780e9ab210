#pragma once

// The main window as the favourites see it.
#include "client/detail/srcPrjDetail.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/favourites/srcFavouriteWindow.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTree.h"
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcAlert.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/AppAddress.h"
#include "foundation/Packet.h"
#include "platform/ui/TaskPaths.h"
#include "platform/ui/WindowFront.h"

#include <QStackedWidget>
#include <QTabBar>

class TMainFavouriteWindow : public TFavouriteWindow {
public:
    explicit TMainFavouriteWindow(TfrmMain& window)
        : window_(window) { }

    static TFavouriteControls ControlsOf(TfrmMain& window) {
        return { window.tvFavourite, window.lvChangesHistory, window.lvMyTasks,
            &window.TaskImages(), window.pgFavourite };
    }

    const TLoginIdentity& Login() const override { return window_.LoginIdentity(); }
    bool SendOnMain(TCmdPacket& packet) override {
        TSockClientMain* connection = window_.MainSock();
        return connection != nullptr && connection->IsConnected()
            && connection->SendPacket(packet) == trOk;
    }
    TAlertMsg* Alert(const void* owner, const QString& title, const QString& text,
        TAlertClickHandler handler) override {
        TAlerts* alerts = window_.Alerts();
        return alerts ? alerts->AddAlert(owner, title, text, std::move(handler)) : nullptr;
    }
    void RestoreFromTray() override { window_.RestoreFromTray(); }
    void ShowConsoleTab(int index) override { window_.tsConsole->setCurrentIndex(index); }
    void ShowCoordinateTab(int index) override { window_.tsCoordinate->setCurrentIndex(index); }
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        return window_.MessageBox(text, caption, flags);
    }
    int DetailViewCount() const override { return window_.DetailViewCount(); }
    TDetailView* GetDetailView(int index) const override { return window_.GetDetailView(index); }
    void ShowDetailView(TDetailView* view) override { window_.ShowDetailView(view, true); }
    TDetailView* OpenProjectDetail(int32_t prjNo, int32_t taskNo) override {
        return window_.OpenProjectDetail(prjNo, taskNo, true, -1);
    }
    bool LastOpenCancelled() const override { return window_.LastOpenCancelled(); }
    bool GoToAddress(const std::string& address, bool newWindow) override {
        return window_.GoToAddress(address, newWindow);
    }

    TMyModalParentForm* DialogParent() override { return &window_; }
    TFavouriteDropSource DropSource(const QObject* source) override {
        TFavouriteDropSource drop;
        auto* project = dynamic_cast<TfrmPrjDetail*>(window_.ActiveDetailView());
        TfrmTaskControl* ctrl = project ? project->GetCtrlForm() : nullptr;
        if (ctrl == nullptr || source == nullptr) {
            return drop;
        }
        drop.MainPrjNo = ctrl->Project.MainPrjNo;
        drop.PrjNo = ctrl->Project.PrjNo;
        auto* repo = dynamic_cast<TRepoProcess*>(project->RepoProc.get());
        const TRepoTabPage* page = repo ? repo->View() : nullptr;
        if (page != nullptr && source == page->tvFilteredSvrDir) {
            drop.Kind = TFavouriteDropSource::DirectoryTree;
            if (TRepoDirInfo* dir = DirOfIndex(page->tvFilteredSvrDir->currentIndex())) {
                drop.DirName = dir->Name;
                drop.DirAddress = repo->GetDirectoryAddress(FullNodeOf(dir));
                drop.RepoRootAddress = BuildRepoAddressRoot(drop.MainPrjNo, drop.PrjNo);
            }
            return drop;
        }
        if (source != ctrl->tvCtrlTasks) {
            return drop;
        }
        drop.Kind = TFavouriteDropSource::ContainerTree;
        const TTaskViewNode* node = ctrl->tvCtrlTasks->CurrentNode();
        if (const TTaskInfo* task = node ? node->Record() : nullptr) {
            drop.TaskNo = task->No;
            drop.TaskName = task->Name;
            drop.NamePath = GetTaskNamePath<TTaskFullNode>(*task);
            drop.NumberPath = GetTaskNumberPath<TTaskFullNode>(*task);
        }
        return drop;
    }
    void BringToFront() override { plat::RaiseAndActivate(window_); }

private:
    TfrmMain& window_;
};

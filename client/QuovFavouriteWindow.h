#pragma once

// The main window as the favourites see it.
#include "client/messaging/srcFavouriteWindow.h"
#include "client/shell/srcAlert.h"
#include "client/shell/srcClientMain.h"
#include "foundation/Packet.h"

#include <QStackedWidget>
#include <QTabBar>

class TMainFavouriteWindow : public TFavouriteWindow {
public:
    explicit TMainFavouriteWindow(TfrmMain& window)
        : window_(window) { }

    static TFavouriteControls ControlsOf(TfrmMain& window) {
        return { window.tvFavourite, window.lvChangesHistory, window.lvMyTasks,
            &window.TaskImages() };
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
    bool GoToAddress(const std::string& address, bool newWindow) override {
        return window_.GoToAddress(address, newWindow);
    }

private:
    TfrmMain& window_;
};

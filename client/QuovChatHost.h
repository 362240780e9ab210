#pragma once

// The main window as the conversations see it.
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcChatHost.h"
#include "client/session/srcAlert.h"
#include "client/session/srcErrMsgBox.h"

class TMainChatHost : public TChatHost {
public:
    explicit TMainChatHost(TfrmMain& window)
        : window_(window) { }

    TSockClient* MainConnection() const override { return window_.MainSock(); }
    TAlertMsg* Alert(const void* owner, const QString& title, const QString& text,
        TAlertClickHandler handler) override {
        TAlerts* alerts = window_.Alerts();
        return alerts ? alerts->AddAlert(owner, title, text, std::move(handler)) : nullptr;
    }
    void DetachAlerts(const void* owner) override {
        if (TAlerts* alerts = window_.Alerts()) {
            alerts->DetachOwner(owner);
        }
    }
    void GoToAddress(const std::string& address) override { window_.GoToAddress(address, false); }
    bool Confirm(const QString& text, const QString& caption) override {
        return window_.MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    void ErrorBox(const QString& text, const QString& caption) override {
        window_.MessageBox(text, caption, MB_OK | MB_ICONERROR);
    }

private:
    TfrmMain& window_;
};

#pragma once

// The main window as the contact list sees it.
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcContactHost.h"
#include "client/session/srcAlert.h"

class TMainContactHost : public TContactHost {
public:
    explicit TMainContactHost(TfrmMain& window)
        : window_(window) { }

    TMyModalParentForm* DialogParent() override { return &window_; }
    TfrmSelectUser* UserPicker() override { return window_.SelectUser(); }
    void AddBuddyRequest(QWidget* window) override { window_.AddBuddyRequest(window); }
    void RemoveBuddyRequest(QWidget* window) override { window_.RemoveBuddyRequest(window); }
    TAlertMsg* Alert(const QString& title, const QString& text) override {
        TAlerts* alerts = window_.Alerts();
        return alerts ? alerts->AddAlert(nullptr, title, text) : nullptr;
    }
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        return window_.MessageBox(text, caption, flags);
    }

private:
    TfrmMain& window_;
};

#pragma once

#include "client/session/srcAlert.h"

#include <QString>

#include <string>

class TSockClient;

// What the conversations need of the main window; the program's composition implements it.
// GUI thread.
class TChatHost {
public:
    virtual ~TChatHost() = default;
    // The main connection: its session values go into the message connection.
    virtual TSockClient* MainConnection() const = 0;
    virtual TAlertMsg* Alert(
        const void* owner, const QString& title, const QString& text, TAlertClickHandler handler)
        = 0;
    virtual void DetachAlerts(const void* owner) = 0;
    virtual void GoToAddress(const std::string& address) = 0;
    // Yes/No; true for Yes.
    virtual bool Confirm(const QString& text, const QString& caption) = 0;
    virtual void ErrorBox(const QString& text, const QString& caption) = 0;
};

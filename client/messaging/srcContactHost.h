#pragma once

#include <QString>

class QWidget;
class TAlertMsg;
class TfrmSelectUser;
class TMyModalParentForm;

// What the contact list needs of the main window; the program's composition implements it.
// GUI thread.
class TContactHost {
public:
    virtual ~TContactHost() = default;
    // The owner of the name prompts and of the request dialogs.
    virtual TMyModalParentForm* DialogParent() = 0;
    // The user picker; none while the window has none.
    virtual TfrmSelectUser* UserPicker() = 0;
    // The open request dialogs, which a sign-out frees.
    virtual void AddBuddyRequest(QWidget* window) = 0;
    virtual void RemoveBuddyRequest(QWidget* window) = 0;
    // A desktop alert without owner or click action.
    virtual TAlertMsg* Alert(const QString& title, const QString& text) = 0;
    // The button pressed.
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
};

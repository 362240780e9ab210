#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QMenu;
class QWidget;
class TAlerts;
class TMessengerTree;
class TRoleGroupTree;
class TfrmSelectUser;
class TSavedStrings;

namespace plat {
class ImageList;
}

// What the task-tree windows need of the main window. The main window implements it;
// a window without it (tests, or before sign-in) finds none of these services.
class TCtrlMainServices {
public:
    virtual ~TCtrlMainServices() = default;

    virtual void RestoreFromTray() = 0;
    // The container image list, lent to every task-tree window.
    virtual const plat::ImageList& TaskImages() const = 0;
    // The search keywords ("Filters.lst"), shared by every search box.
    virtual TSavedStrings& SearchKeywords() = 0;
    // The opened-windows strip: the detail window at the index is shown unless it is the
    // current one (the window of the caller's detail window), then its task-tree window
    // takes the focus. Nothing for an index without a window.
    virtual void ActivateDetailView(int index, const QWidget* current) = 0;
    // Opens an in-app address in the current window's place.
    virtual void GoToAddress(const std::string& address) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The drop-down menus of the address history; none while the main window has none.
    virtual QMenu* BackMenu() = 0;
    virtual QMenu* ForwardMenu() = 0;

    // The organisation's role groups and the signed-in user's own group numbers; none
    // before sign-in.
    virtual const TRoleGroupTree* RoleGroups() { return nullptr; }
    virtual std::vector<int32_t> OwnGroups() { return {}; }
    // The organisation's users and the one user and group picker; none before they exist.
    virtual const TMessengerTree* UserList() { return nullptr; }
    virtual TfrmSelectUser* UserPicker() { return nullptr; }
    // The projects the favourites link to, joined with ",".
    virtual std::string LinkedProjectNumbers() { return {}; }
    // The server time of the favourites' last change check, 0 before the first.
    virtual double ChangesCheckTime() { return 0; }
    // The favourites move the container's new changes to their history.
    virtual void MarkContainerChangesRead(int32_t /*prjNo*/, int32_t /*taskNo*/) { }
    // The main window's desktop alerts; none before they exist.
    virtual TAlerts* DesktopAlerts() { return nullptr; }
};

// Set by the main window once it exists; none before and in tests that set none.
void SetCtrlMainServices(TCtrlMainServices* services);
TCtrlMainServices* CtrlMainServices();

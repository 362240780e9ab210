#pragma once

#include <string>

class QMenu;
class TDetailWindowParts;
class TSavedStrings;

namespace plat {
class ImageList;
}

// What the task-tree windows need of the main window. The main window implements it;
// a window without it (tests, or before sign-in) finds none of these services.
class TCtrlMainParts {
public:
    virtual ~TCtrlMainParts() = default;

    virtual void RestoreFromTray() = 0;
    // The container image list, lent to every task-tree window.
    virtual const plat::ImageList& TaskImages() const = 0;
    // The search keywords ("Filters.lst"), shared by every search box.
    virtual TSavedStrings& SearchKeywords() = 0;
    // The opened-windows strip: the detail window at an index, none outside.
    virtual TDetailWindowParts* GetDetailView(int index) = 0;
    virtual void ShowDetailView(TDetailWindowParts* detail) = 0;
    // Opens an in-app address in the given window's place.
    virtual void GoToAddress(const std::string& address) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The drop-down menus of the address history; none while the main window has none.
    virtual QMenu* BackMenu() = 0;
    virtual QMenu* ForwardMenu() = 0;
};

// Set by the main window once it exists; none before and in tests that set none.
void SetCtrlMainParts(TCtrlMainParts* parts);
TCtrlMainParts* CtrlMainParts();

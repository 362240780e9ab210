#pragma once

#include "client/detail/srcDetailForm.h"

// Makes the main window's detail windows: a project window over a new task-control window,
// a search window over a new search view, a coordination window over a coordination view.
class TDetailFormFactory : public TDetailViewFactory {
public:
    // Project windows get their Repository tab from repositoryTab; without it they have none.
    explicit TDetailFormFactory(
        TDetailEnvironment environment, TRepositoryTabFactory repositoryTab = {});
    TDetailView* CreateDetailView(int kind) override;

private:
    TDetailEnvironment env_;
    TRepositoryTabFactory repositoryTab_;
};

#pragma once

#include "client/detail/srcDetailForm.h"

// Makes the main window's detail windows: a project window over a new task-control window,
// a search window over a new search view. The coordination view has no task-tree window of
// its own yet, so none of those opens.
class TDetailFormFactory : public TDetailViewFactory {
public:
    explicit TDetailFormFactory(TDetailEnvironment environment);
    TDetailView* CreateDetailView(int kind) override;

private:
    TDetailEnvironment env_;
};

#pragma once

#include "client/detail/srcDetailForm.h"

// Makes the main window's detail windows: a project window over a new task-control window,
// a search window over a new search view, a coordination window over a coordination view.
class TfrmPrjDetail;
class TRepositoryTab;

// The Repository tab of a project window, its controller made for the window.
std::unique_ptr<TRepositoryTab> CreateRepositoryTab(
    TfrmPrjDetail& window, const TDetailEnvironment& env);

class TDetailFormFactory : public TDetailViewFactory {
public:
    explicit TDetailFormFactory(TDetailEnvironment environment);
    TDetailView* CreateDetailView(int kind) override;

private:
    TDetailEnvironment env_;
};

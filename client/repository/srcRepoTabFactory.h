#pragma once

#include <memory>

class TfrmPrjDetail;
class TRepositoryTab;
struct TDetailEnvironment;

// The Repository tab of a project window, its controller made for the window. The
// composition root hands it to the detail windows' factory as their TRepositoryTabFactory.
std::unique_ptr<TRepositoryTab> CreateRepositoryTab(
    TfrmPrjDetail& window, const TDetailEnvironment& env);

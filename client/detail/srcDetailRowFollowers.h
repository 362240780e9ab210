#pragma once

#include "client/tasks/srcTreeRowFollower.h"

#include <memory>

class TfrmDetail;

// The Gantt and formula tabs of a detail window as followers of the task tree's rows: each
// follows while its tab is shown and its controller exists.
std::unique_ptr<TTreeRowFollower> MakeGanttRowFollower(TfrmDetail& window);
std::unique_ptr<TTreeRowFollower> MakeFormulaRowFollower(TfrmDetail& window);

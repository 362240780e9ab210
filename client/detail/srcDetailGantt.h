#pragma once

#include <memory>

class TGanttTab;
class TfrmDetail;

// The Gantt tab of a detail window: its body in the window's Gantt page, the window's tool
// buttons and pickers lent to it, its tree the window's task-tree window.
std::unique_ptr<TGanttTab> MakeDetailGantt(TfrmDetail& window);

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSockThread;
class TTaskDragProc;
class TTaskInfo;
class TfrmTaskControl;

// The project window's commands on its mini-tree roots and on the order of sub-containers.
// Each does nothing without a detail window.
class TTaskCtrlProc {
public:
    explicit TTaskCtrlProc(TfrmTaskControl* window);
    ~TTaskCtrlProc();

    // TC on the project's root container; every mini-tree change and public categories need it.
    bool HasRootCreateRight() const;
    void AddMiniTreeRoots();
    void RemoveMiniTreeRoots();
    void ClearMiniTree();
    // Order types: 0 by name, 2 by owner and name, 3 by Gantt dates and name.
    void ReorderSubTasks(uint8_t orderType);
    // "Remove from Category": the picked category loses the selected containers the filter
    // marked as its members.
    void RemoveFromCategory();
    void SendRemoveFromCategory(TSockThread* thread);

    // Worker steps. The list is composed on the GUI thread before the run.
    void SendMiniTreeRoots(const std::vector<TTaskInfo*>& list, bool value, TSockThread* thread);
    void SendClearMiniTree(TSockThread* thread);
    void SendReorderSubTasks(const std::vector<int32_t>& taskNos, TSockThread* thread);

    // The selected containers of the displayed tree, in selection order.
    std::vector<TTaskInfo*> SelectedTasks() const;

    // Container moves and the task clipboard.
    std::unique_ptr<TTaskDragProc> DragProc;

private:
    uint8_t run(const char* caption, const std::function<void(TSockThread*)>& work);

    TfrmTaskControl* window_;
};

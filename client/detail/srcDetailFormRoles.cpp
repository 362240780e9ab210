// What the task tree and the main window reach through the window: each tab's part goes to
// its controller, and does nothing while that controller does not exist.
#include "client/detail/srcDetailForm.h"
#include "client/tasks/srcCoordinateCtrl.h"
#include "client/tasks/srcSearchCtrl.h"
#include "client/detail/srcTaskUser.h"

#include "client/tasks/srcTaskControl.h"
#include "platform/ui/ImageIndex.h"

// No logs controller gives an empty list, which a caller cannot tell from a controller with
// nothing selected.
std::vector<TTaskLogHead*> TfrmDetail::SelectedLogs() const {
    return LogsProc ? LogsProc->SelectedLogs() : std::vector<TTaskLogHead*> {};
}

void TfrmDetail::ClearLogs() {
    if (LogsProc) {
        LogsProc->ClearLogs();
    }
}

QWidget* TfrmDetail::LogList() const {
    return LogsProc ? LogsProc->LogList() : nullptr;
}

// Without a logs controller the answer is 1 and the progress window is not touched; otherwise the
// controller's own code comes back unchanged.
uint8_t TfrmDetail::ReloadPage(TfrmProgress* progress) {
    return LogsProc ? LogsProc->ReloadPage(progress) : 1;
}

void TfrmDetail::SetLogJump(bool pending) {
    if (LogsProc) {
        LogsProc->SetLogTargetPending(pending);
    }
}

bool TfrmDetail::GotoLog(int32_t logNo) {
    return LogsProc && LogsProc->GotoLog(logNo);
}

void TfrmDetail::LoadHistory() {
    if (HistoryProc) {
        HistoryProc->LoadHistory();
    }
}

// The list has two entries, the Gantt follower first. The pointers are borrowed from the window's
// members, and an entry is null while its follower does not exist, so test each before use.
std::vector<TTreeRowFollower*> TfrmDetail::RowFollowers() {
    return { ganttFollower_.get(), formulaFollower_.get() };
}

void TfrmDetail::GanttActivate() {
    if (GanttProc) {
        GanttProc->Activate();
    }
}

void TfrmDetail::GanttClear() {
    if (GanttProc) {
        GanttProc->Clear();
    }
}

void TfrmDetail::FormulaActivate() {
    if (FormulaProc) {
        FormulaProc->Activate();
    }
}

bool TfrmDetail::FormulaBuilt() const {
    return FormulaProc && FormulaProc->IsBuilt();
}

void TfrmDetail::ApplyOptions(bool refresh) {
    if (GanttProc) {
        GanttProc->ApplyOptions(refresh);
    }
}

// The project window's calls: only a project's task-tree window has them.

int32_t TfrmDetail::ProjectNo() const {
    return ctrl_ ? ctrl_->GetPrjNo() : -1;
}

// A cast of a null pointer gives null, so a missing task-tree window, one of another class and one
// without a root task all end in the empty string.
std::string TfrmDetail::RootName() const {
    auto* control = qobject_cast<TfrmTaskControl*>(ctrl_.get());
    const TTaskInfo* root = control ? control->GetRootTask() : nullptr;
    return root ? root->Name : std::string();
}

int TfrmDetail::RootImageIndex() const {
    auto* control = qobject_cast<TfrmTaskControl*>(ctrl_.get());
    const TTaskInfo* root = control ? control->GetRootTask() : nullptr;
    return root ? TaskImageIndex(*root) : -1;
}

std::string TfrmDetail::CtrlCaption() const {
    return ctrl_ ? ctrl_->windowTitle().toStdString() : std::string();
}

bool TfrmDetail::OpenProject(int32_t prjNo, int32_t taskNo, bool gotoTask, int32_t logNo) {
    auto* control = qobject_cast<TfrmTaskControl*>(ctrl_.get());
    if (kind_ != dkProject || control == nullptr) {
        return false;
    }
    // The flag is written on every open, before the project loads: log 57 sets it, and -1 clears
    // what an earlier open may have left pending. The number itself goes no further here, so
    // reaching the log takes a separate GotoLog call.
    SetLogJump(logNo != -1);
    return control->OpenProject(prjNo, taskNo, gotoTask ? 1 : 0);
}

bool TfrmDetail::OpenCancelled() const {
    const auto* control = qobject_cast<const TfrmTaskControl*>(ctrl_.get());
    return control != nullptr && control->OpenCancelled();
}

// Both the window's kind and the class of its task-tree window must match before a view is opened.
// False means neither pair matched and nothing was started.
bool TfrmDetail::OpenView() {
    // The coordination and search views load through their own task-tree windows.
    if (auto* coordinate = qobject_cast<TfrmCoordinateCtrl*>(ctrl_.get());
        kind_ == dkCoordination && coordinate) {
        coordinate->OpenView();
        return true;
    }
    auto* search = qobject_cast<TfrmSearchCtrl*>(ctrl_.get());
    if (kind_ != dkSearch || search == nullptr) {
        return false;
    }
    search->OpenView();
    return true;
}

bool TfrmDetail::GotoTask(int32_t taskNo) {
    auto* control = qobject_cast<TfrmTaskControl*>(ctrl_.get());
    return control != nullptr && control->GotoTask(taskNo);
}

void TfrmDetail::ReloadTasks() {
    if (ctrl_) {
        ctrl_->Reload();
    }
}

// 0 stands for a task-tree window that is missing or is not a project's.
double TfrmDetail::TasksLoadedTime() const {
    const auto* control = qobject_cast<const TfrmTaskControl*>(ctrl_.get());
    return control != nullptr ? control->LastLoadTime : 0;
}

void TfrmDetail::ActivateLogsTab() {
    // Through the tab bar, so leaving another tab runs its usual steps (a pending Gantt save).
    tsDetail->setCurrentIndex(0);
}

bool TfrmDetail::GotoRepositoryAddress(const std::vector<std::string>&) {
    return false;
}

void TfrmDetail::ApplyRootLock(int32_t, int32_t, bool) { }

bool TfrmDetail::SaveTaskUsers(int32_t prjNo, int32_t taskNo, const TPrjUsersList& entries,
    TStreamData& scratch, TSockThread* thread) {
    // The leading colons pick the free function of the same name. Without them the call would find
    // this member again and recurse without end.
    return ::SaveTaskUsers(prjNo, taskNo, entries, scratch, thread);
}

/*
 * Declares the team-task tree window as a specialised TfrmCtrl: the overrides adapt the base
 * window's filtering, popup, drag and drop and reload to rows that can stand under several members
 * at once. The window owns two tree models, a status processor and a process object, and hands out
 * the first three by reference from its own fields. Its widgets and actions are public plain
 * pointers, so outside code can reach them directly. Lookups by project and container number go
 * through the members' ordered lists.
 */
#pragma once

#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTreeStatusProc.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class TCoordinateProcess;
class TTeamTask;

// The task-tree window of the coordination window: the containers of the members of the
// user's teams across projects, one ordered list per member.
class TfrmCoordinateCtrl : public TfrmCtrl {
    Q_OBJECT
public:
    explicit TfrmCoordinateCtrl(QWidget* parent = nullptr);
    // Must be defined where TCoordinateProcess is a complete type: this header only
    // forward-declares it, and destroying process_ needs the full definition.
    ~TfrmCoordinateCtrl() override;

    void OpenView();
    // 0 done, 1 failed, 2 cancelled.
    uint8_t LoadTeamTasks(TfrmProgress* progress, bool firstLoad);

    void ApplyFilter() override;
    void UpdateTaskPopup(TTaskViewNode* node) override;
    void NewSubTask() override;
    void UpdateIconSelector() override;
    void Reload() override;
    void ReleaseSharedRows() override;
    // Team tasks are no project records: the log update finds them itself.
    bool UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) override;
    TTaskBase* GetSelectedTask() override;
    // A group's container under each member of it.
    std::vector<TTaskBase*> CopiesOf(int32_t prjNo, int32_t taskNo) override;
    // Ignores the node, so no row is left out of the count.
    bool IsCounted(const TTaskViewNode*) override { return true; }
    void tvCtrlTasksDblClick() override;
    void tvCtrlTasksDragOver(QObject* source, QPoint pos, bool& accept) override;
    void tvCtrlTasksDragDrop(QObject* source, QPoint pos) override;
    const TSearchLogOption* AppliedLogOption() const override;

    // The team task of the project and container, teams, members and containers in order.
    TTeamTask* FindTeamTask(int32_t prjNo, int32_t taskNo) const;
    // Dereferences process_ without a check, so call it only while process_ holds an object.
    TCoordinateProcess& Process() { return *process_; }
    TTaskTreeModel& MiniModel() { return miniModel_; }
    TTaskTreeModel& TaskModel() { return taskModel_; }
    TTreeStatusProc& TreeStatus() { return treeStatus_; }

    // Event handlers.
    void chkState24Click(QCheckBox* box);
    void ImgState24Click(int tag);
    void chkVirtualClick();
    void speTeamTaskKeyDown();
    void btnChangeTeamTaskRowClick();
    void btnAdvTeamTaskFilterClick();
    void btnApplyTeamFilterClick();
    void btnClearTeamTaskFilterClick();
    void piGotoTeamTaskClick();

    // These pointers have no initial value here, so nothing may read them before they have been
    // assigned.
    QCheckBox* chkStateOnHold;
    QLabel* imgStateOnHold;
    QCheckBox* chkState24;
    QLabel* ImgState24;
    QCheckBox* chkState25;
    QLabel* imgState25;
    QCheckBox* chkState26;
    QLabel* imgState26;
    QCheckBox* chkState27;
    QLabel* imgState27;
    QCheckBox* chkVirtual;
    QToolButton* btnReloadCoordinate;
    QLabel* lblCoordinateRows;
    QSpinBox* speTeamTask;
    QToolButton* btnChangeTeamTaskRow;
    QToolButton* btnAdvTeamTaskFilter;
    QToolButton* btnApplyTeamFilter;
    QToolButton* btnClearTeamTaskFilter;
    QTreeWidget* tvTempGroup;

    QAction* piDragTeamTaskUp;
    QAction* piDragTeamTaskDown;
    QAction* piNewPrjTask;
    QMenu* mnNewPrjTask;
    QAction* piNewTaskUp;
    QAction* piNewTaskDown;
    QAction* piNewTaskSub;
    QAction* piMoveUpTeamTask;
    QAction* piMoveDownTeamTask;
    QAction* piMoveTopTeamTask;
    QAction* piMoveBottomTeamTask;
    QAction* piMoveVeryTopTeamTask;
    QAction* piMoveVeryBottomTeamTask;
    QAction* piCutTeamTask;
    QAction* piPasteTeamTask;
    QMenu* mnPasteTeamTask;
    QAction* piPasteTeamTaskUp;
    QAction* piPasteTeamTaskDown;
    QAction* piOrderTeamTaskName;
    QAction* piOrderTeamTaskIcon;
    QAction* piOrderTeamTaskDate;
    QAction* piGotoTeamTask;
    // Holds plain pointers: clearing the vector does not delete the actions.
    std::vector<QAction*> separators;

protected:
    // Qt calls this only for objects the filter was installed on; returning true keeps the event
    // from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void buildFilterBar();
    void buildTeamPopup();
    void enterQuickFilter();
    void enableByRights(const TTeamTask& task);
    // Each member's team task of the container, until visit returns false.
    void forEachTeamTask(
        int32_t prjNo, int32_t taskNo, const std::function<bool(TTeamTask*)>& visit) const;

    TTaskTreeModel miniModel_ { 1 };
    TTaskTreeModel taskModel_ { 2 };
    TTreeStatusProc treeStatus_;
    // Declared last and therefore destroyed first, while both models and treeStatus_ still exist;
    // moving it up would change that order.
    std::unique_ptr<TCoordinateProcess> process_;
};

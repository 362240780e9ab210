#pragma once

#include "client/tasks/srcCtrlCommandRules.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TfrmCtrl;
class TTaskBase;
class TTaskInfo;
class TTaskInfoData;
class TTaskPropertyForm;

// The new-container dialog as the task-tree windows see it. The container dialogs
// implement it; a window finds none until they are there.
class TNewTaskDialog {
public:
    virtual ~TNewTaskDialog() = default;
    // Add mode: new containers below the parent, seeded from the template (the parent's
    // first child, else the parent), with the proposed name (may be empty) and owner.
    virtual void PrepareAdd(TTaskInfo& parent, const TTaskBase& templateTask,
        const std::string& proposedName, const TDefaultOwner& owner)
        = 0;
    // mrOk once the server made at least one container.
    virtual int ShowPseudoModal() = 0;
    // The containers the server made, in the order they were made; the dialog keeps them.
    virtual std::vector<const TTaskInfoData*> CreatedTasks() const = 0;
};

// What the container dialogs give the task-tree windows: the add dialog, and the dialog
// that modifies the selected containers.
struct TNewTaskForms {
    std::function<std::unique_ptr<TNewTaskDialog>(TfrmCtrl& owner)> MakeNewTask;
    std::function<std::unique_ptr<TTaskPropertyForm>(TfrmCtrl& owner)> MakeModifyTask;
};
void SetNewTaskForms(TNewTaskForms forms);
const TNewTaskForms& NewTaskForms();

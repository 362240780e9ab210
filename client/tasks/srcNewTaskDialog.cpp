/*
 * Supplies the task-tree windows with the two container dialogs, both built on TfrmNewTask. Adding
 * goes through a wrapper that a window prepares, shows and then asks for the containers made.
 * Modifying hands out the form itself as a TTaskPropertyForm.
 */
#include "client/tasks/srcNewTaskDialog.h"

#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcCtrlCommandRules.h"
#include "client/tasks/srcNewTask.h"
#include "client/tasks/srcNewTaskForms.h"

namespace {

class TAddContainersDialog : public TNewTaskDialog {
public:
    explicit TAddContainersDialog(TfrmCtrl& owner)
        : form_(&owner) { }

    void PrepareAdd(TTaskInfo& parent, const TTaskBase& templateTask,
        const std::string& proposedName, const TDefaultOwner& owner) override {
        form_.PrepareNewContainer(
            parent, &templateTask, proposedName, owner.No, owner.ID, owner.IsGroup);
    }
    int ShowPseudoModal() override { return form_.ShowPseudoModal(); }
    // The pointers come from the form's own list, so use them while this dialog lives and before
    // another add run clears that list.
    std::vector<const TTaskInfoData*> CreatedTasks() const override {
        std::vector<const TTaskInfoData*> tasks;
        for (int i = 0; i < form_.CreatedCount(); ++i) {
            tasks.push_back(form_.CreatedItem(i));
        }
        return tasks;
    }

private:
    TfrmNewTask form_;
};

} // namespace

void InstallNewTaskForms() {
    TNewTaskForms forms;
    forms.MakeNewTask = [](TfrmCtrl& owner) -> std::unique_ptr<TNewTaskDialog> {
        return std::make_unique<TAddContainersDialog>(owner);
    };
    forms.MakeModifyTask = [](TfrmCtrl& owner) -> std::unique_ptr<TTaskPropertyForm> {
        return std::make_unique<TfrmNewTask>(&owner);
    };
    SetNewTaskForms(std::move(forms));
}

#include "client/tasks/srcTaskControlRules.h"

TTaskPopupState TaskPopupState(const TTaskPopupInput& in) {
    TTaskPopupState out;
    const bool single = in.SelectedCount <= 1;
    out.MoveVisible = single;
    out.RemoveFromCategory = in.OneCategoryPicked && in.HasNode;
    out.ReorderSubTasks = in.OrderSort;
    out.Paste = !in.ClipboardEmpty;
    out.PasteContainers = out.Paste && in.ClipboardHasContainers;
    out.PasteCreateTask = out.Paste && in.ClipboardHasLogs;
    if (in.HasNode) {
        // A node below 0 only leads to category members; new ones go there only unfiltered.
        out.NewTask = (in.ShowAllPicked || in.StateIndex >= 0) && in.CanCreateChild;
        out.Modify = in.CanModify;
    }
    if (!single) {
        // The delete command checks each container itself.
        out.Delete = in.HasNode;
        out.ChangeColors = in.HasNode;
        out.ChangeStatusIcon = in.HasNode;
    } else {
        out.Delete = in.HasNode && in.CanDelete;
        out.ChangeColors = out.Modify;
        out.ChangeStatusIcon = out.Modify || in.CanChangeOwners || (in.HasNode && in.OwnedByUser);
        out.MoveUp = in.HasNode && in.OrderSort && in.HasPrevSibling;
        out.MoveDown = in.HasNode && in.OrderSort && in.HasNextSibling;
    }
    out.Rename = out.Modify;
    out.ChangeOwner = in.CanChangeOwners;
    out.TopOfCoordinateVisible = in.IsTopCoordinator;
    return out;
}

TTaskButtonsState TaskButtonsState(bool hasNodes, int selectedCount, bool showAllPicked,
    int stateIndex, bool canCreateChild, bool canModify, bool canDelete) {
    TTaskButtonsState out;
    out.NewTask = hasNodes && (showAllPicked || stateIndex >= 0) && canCreateChild;
    out.ModifyTask = hasNodes && canModify;
    out.DelTask = selectedCount > 1 || canDelete;
    return out;
}

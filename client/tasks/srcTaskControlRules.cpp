/*
 * Decides from plain values which commands are offered, reading no widget, clipboard or global
 * state. TaskPopupState covers the context menu and TaskButtonsState the tool buttons; both apply
 * the same rule for new containers, so a change to one usually belongs in the other.
 * MayReorderSubTasks tests one rights string, and its combined result for the selection reaches
 * TaskPopupState as SelectionCanReorder.
 */
#include "client/tasks/srcTaskControlRules.h"

#include "foundation/TaskRights.h"

TTaskPopupState TaskPopupState(const TTaskPopupInput& in) {
    TTaskPopupState out;
    // Zero counts as single, so a node under the pointer with nothing selected gets the
    // single-container rules.
    const bool single = in.SelectedCount <= 1;
    out.MoveVisible = single;
    out.RemoveFromCategory = in.OneCategoryPicked && in.HasNode;
    out.ReorderSubTasks = in.OrderSort && in.HasNode && in.SelectionCanReorder;
    out.Paste = !in.ClipboardEmpty;
    const bool containers = out.Paste && in.ClipboardHasContainers && in.HasNode;
    out.PasteBeside = containers && in.ParentCanCreateChild;
    out.PasteSub = containers && in.CanCreateChild;
    out.PasteCreateTask = out.Paste && in.ClipboardHasLogs && in.HasNode && in.CanCreateChild;
    if (in.HasNode) {
        // A node below 0 only leads to category members; new ones go there only unfiltered.
        out.NewTask = (in.ShowAllPicked || in.StateIndex >= 0) && in.CanCreateChild;
        // Set before ChangeColors, ChangeStatusIcon and Rename, which reuse it; without a node it
        // stays false for them.
        out.Modify = in.CanModify;
        out.Cut = in.SelectionCanCut;
        out.Copy = in.SelectionCanCopy;
        out.ClearChanges = in.SelectionCanModify;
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
        // A move takes the container out of its parent and puts it back in.
        const bool movable = in.HasNode && in.OrderSort && in.ParentCanCreateChild && in.CanDelete;
        // The first of three siblings has none before it, so it gets MoveDown only.
        out.MoveUp = movable && in.HasPrevSibling;
        out.MoveDown = movable && in.HasNextSibling;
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
    // Two selected containers enable deletion even when canDelete is false for the current one.
    out.DelTask = selectedCount > 1 || canDelete;
    return out;
}

bool MayReorderSubTasks(std::string_view rights) {
    return HasRight(rights, trTM) && HasRight(rights, trIP);
}

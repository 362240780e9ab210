#pragma once

// The project window's enabling rules for its container menu and tool buttons, with no
// window: what the menu and the buttons look at, and what they then offer.

#include <string_view>

// The container under the pointer (or current), the window around it and the user.
struct TTaskPopupInput {
    // The category tree's one selected node is a category.
    bool OneCategoryPicked = false;
    bool OrderSort = false;
    int SelectedCount = 0;
    // A node is under the pointer and the displayed tree is not empty.
    bool HasNode = false;
    bool ClipboardEmpty = true;
    bool ClipboardHasContainers = false;
    bool ClipboardHasLogs = false;
    bool ShowAllPicked = false;
    // Of the node's container; only read with a node.
    int StateIndex = -1;
    bool CanCreateChild = false;
    bool CanModify = false;
    bool CanDelete = false;
    bool OwnedByUser = false;
    bool HasPrevSibling = false;
    bool HasNextSibling = false;
    // The node's parent takes new containers (TC and IP): moves and pastes beside the node.
    bool ParentCanCreateChild = false;
    // Of the selected containers: one may be copied, one cut, one may lose its changes (the
    // commands skip the others); all may have their sub-containers reordered (TM and IP).
    bool SelectionCanCopy = false;
    bool SelectionCanCut = false;
    bool SelectionCanModify = false;
    bool SelectionCanReorder = false;
    // Of the user.
    bool CanChangeOwners = false;
    bool IsTopCoordinator = false;
};

// Enabled unless named visible.
struct TTaskPopupState {
    bool RemoveFromCategory = false;
    bool ReorderSubTasks = false;
    bool MoveVisible = false;
    bool MoveUp = false;
    bool MoveDown = false;
    bool Paste = false;
    // "Up" and "Down" of "Paste", then its "Sub".
    bool PasteBeside = false;
    bool PasteSub = false;
    bool PasteCreateTask = false;
    bool Cut = false;
    bool Copy = false;
    bool ClearChanges = false;
    bool NewTask = false;
    bool Modify = false;
    bool Delete = false;
    bool ChangeColors = false;
    bool ChangeStatusIcon = false;
    bool Rename = false;
    bool ChangeOwner = false;
    bool TopOfCoordinateVisible = false;
    friend bool operator==(const TTaskPopupState&, const TTaskPopupState&) = default;
};

TTaskPopupState TaskPopupState(const TTaskPopupInput& in);

// A container's sub-containers may be reordered with TM and IP in its effective rights.
bool MayReorderSubTasks(std::string_view rights);

// The tool buttons for the current container of a displayed tree with or without nodes.
struct TTaskButtonsState {
    bool NewTask = false;
    bool ModifyTask = false;
    bool DelTask = false;
    friend bool operator==(const TTaskButtonsState&, const TTaskButtonsState&) = default;
};
TTaskButtonsState TaskButtonsState(bool hasNodes, int selectedCount, bool showAllPicked,
    int stateIndex, bool canCreateChild, bool canModify, bool canDelete);

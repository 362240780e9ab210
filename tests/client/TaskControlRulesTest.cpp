/*
 * Checks which container menu items and tool buttons are offered for a given selection, clipboard
 * and set of rights. The rules are plain functions from an input to a set of flags, so no window
 * or tree is needed. Menu cases start from the input made by Allowed, change the few fields they
 * are about and look at one resulting flag. The button cases pass their inputs directly and
 * compare the whole result.
 */
#include "client/tasks/srcTaskControlRules.h"

#include <gtest/gtest.h>

namespace {

// A node the user may do everything with, in a tree sorted by order, one node selected.
TTaskPopupInput Allowed() {
    // The clipboard fields, CanChangeOwners, OwnedByUser and IsTopCoordinator are not set here, so
    // cases that need them set them. The "empty clipboard" case uses this input unchanged and
    // expects no Paste, so it relies on the clipboard defaults.
    TTaskPopupInput in;
    in.OneCategoryPicked = true;
    in.OrderSort = true;
    in.SelectedCount = 1;
    in.HasNode = true;
    in.ShowAllPicked = true;
    // -1 marks a node that is not itself a member of the picked category. It blocks nothing here
    // because ShowAllPicked is true.
    in.StateIndex = -1;
    in.CanCreateChild = true;
    in.CanModify = true;
    in.CanDelete = true;
    in.HasPrevSibling = true;
    in.HasNextSibling = true;
    in.ParentCanCreateChild = true;
    in.SelectionCanCopy = true;
    in.SelectionCanCut = true;
    in.SelectionCanModify = true;
    in.SelectionCanReorder = true;
    return in;
}

struct PopupCase {
    const char* name;
    TTaskPopupInput in;
    // A pointer to member chooses the flag to read, so one table can cover different menu items. A
    // case says nothing about the flags it does not name.
    bool TTaskPopupState::*item;
    bool expected;
};

TEST(TaskControlRulesTest, ContainerMenuItems) {
    // Works on a fresh copy for each case, so changes do not leak into the next one. It is a
    // generic lambda because each change passed in has a type of its own.
    const auto with = [](auto change) {
        TTaskPopupInput in = Allowed();
        change(in);
        return in;
    };
    using S = TTaskPopupState;
    // Most entries turn off one condition and expect the item to disappear. Entries that expect
    // true guard the other side, for example that Copy remains without the cut rights, or that
    // MoveUp remains for the last sibling.
    const std::vector<PopupCase> cases {
        { "logs on the clipboard: Paste", with([](auto& in) {
             // ClipboardEmpty and the kind of content are separate inputs, so a case has to set
             // both to describe a filled clipboard.
             in.ClipboardEmpty = false;
             in.ClipboardHasLogs = true;
         }),
            &S::Paste, true },
        { "logs on the clipboard: no Up/Down", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasLogs = true;
         }),
            &S::PasteBeside, false },
        { "logs on the clipboard: no Sub", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasLogs = true;
         }),
            &S::PasteSub, false },
        { "logs on the clipboard: a container from them", with([](auto& in) {
             // Logs cannot go beside or below a node as containers do, but they can be turned into
             // a new container.
             in.ClipboardEmpty = false;
             in.ClipboardHasLogs = true;
         }),
            &S::PasteCreateTask, true },
        { "containers on the clipboard: Up/Down", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasContainers = true;
         }),
            &S::PasteBeside, true },
        { "containers on the clipboard: Sub", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasContainers = true;
         }),
            &S::PasteSub, true },
        // Each command's own rights: a user who may read a container but not create, delete
        // or manage around it gets none of them.
        { "paste beside needs TC and IP on the parent", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasContainers = true;
             // Pasting beside puts the container under the parent of the node, so the parent's
             // right decides. CanCreateChild stays true here and must not be enough.
             in.ParentCanCreateChild = false;
         }),
            &S::PasteBeside, false },
        { "paste below needs TC and IP on the container", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasContainers = true;
             // Pasting below makes the node itself the parent, so here its own right decides,
             // while ParentCanCreateChild stays true.
             in.CanCreateChild = false;
         }),
            &S::PasteSub, false },
        { "a container from logs needs TC and IP", with([](auto& in) {
             in.ClipboardEmpty = false;
             in.ClipboardHasLogs = true;
             in.CanCreateChild = false;
         }),
            &S::PasteCreateTask, false },
        { "move up needs TC and IP on the parent",
            with([](auto& in) { in.ParentCanCreateChild = false; }), &S::MoveUp, false },
        { "move down needs the delete right", with([](auto& in) { in.CanDelete = false; }),
            &S::MoveDown, false },
        { "reorder needs TM and IP on the selection",
            with([](auto& in) { in.SelectionCanReorder = false; }), &S::ReorderSubTasks, false },
        { "reorder", Allowed(), &S::ReorderSubTasks, true },
        { "cut needs the cut rights", with([](auto& in) { in.SelectionCanCut = false; }), &S::Cut,
            false },
        { "cut", Allowed(), &S::Cut, true },
        { "copy needs the read rights", with([](auto& in) { in.SelectionCanCopy = false; }),
            &S::Copy, false },
        { "copy without the cut rights", with([](auto& in) { in.SelectionCanCut = false; }),
            &S::Copy, true },
        { "clear changes needs a container to manage",
            with([](auto& in) { in.SelectionCanModify = false; }), &S::ClearChanges, false },
        { "no node: no Cut", with([](auto& in) { in.HasNode = false; }), &S::Cut, false },
        { "empty clipboard", Allowed(), &S::Paste, false },
        { "several selected: no moves", with([](auto& in) { in.SelectedCount = 3; }),
            &S::MoveVisible, false },
        { "several selected: delete whatever the rights", with([](auto& in) {
             in.SelectedCount = 3;
             // CanDelete and CanModify are ignored once more than one node is selected. With one
             // node, the case further down expects Delete to go when CanDelete is false.
             in.CanDelete = false;
             in.CanModify = false;
         }),
            &S::Delete, true },
        { "several selected: colours whatever the rights", with([](auto& in) {
             in.SelectedCount = 3;
             in.CanModify = false;
         }),
            &S::ChangeColors, true },
        { "one selected: delete needs the right", with([](auto& in) { in.CanDelete = false; }),
            &S::Delete, false },
        { "sorted by name: no reorder", with([](auto& in) { in.OrderSort = false; }),
            &S::ReorderSubTasks, false },
        { "sorted by name: no move up", with([](auto& in) { in.OrderSort = false; }), &S::MoveUp,
            false },
        { "first sibling: no move up", with([](auto& in) { in.HasPrevSibling = false; }),
            &S::MoveUp, false },
        { "last sibling: move up", with([](auto& in) { in.HasNextSibling = false; }), &S::MoveUp,
            true },
        { "last sibling: no move down", with([](auto& in) { in.HasNextSibling = false; }),
            &S::MoveDown, false },
        { "no node: no New", with([](auto& in) { in.HasNode = false; }), &S::NewTask, false },
        { "no node: no Modify", with([](auto& in) { in.HasNode = false; }), &S::Modify, false },
        { "no node: no Delete", with([](auto& in) { in.HasNode = false; }), &S::Delete, false },
        { "no node: no Remove from Category", with([](auto& in) { in.HasNode = false; }),
            &S::RemoveFromCategory, false },
        { "two categories picked", with([](auto& in) { in.OneCategoryPicked = false; }),
            &S::RemoveFromCategory, false },
        { "a path node under a category pick: no New",
            with([](auto& in) { in.ShowAllPicked = false; }), &S::NewTask, false },
        { "a member under a category pick: New", with([](auto& in) {
             in.ShowAllPicked = false;
             // An index of 0 or above would mark a member; 3 stands for one here. It brings New
             // back although ShowAllPicked is false.
             in.StateIndex = 3;
         }),
            &S::NewTask, true },
        { "New needs TC and IP", with([](auto& in) { in.CanCreateChild = false; }), &S::NewTask,
            false },
        { "owner without manage right: status", with([](auto& in) {
             in.CanModify = false;
             // Ownership replaces the missing manage right for the status. The next case drops
             // both and expects false.
             in.OwnedByUser = true;
         }),
            &S::ChangeStatusIcon, true },
        { "no manage right, not the owner: no status", with([](auto& in) { in.CanModify = false; }),
            &S::ChangeStatusIcon, false },
        { "owner changer: status", with([](auto& in) {
             in.CanModify = false;
             // The second substitute for the manage right: CanChangeOwners is enough for the
             // status, without being the owner.
             in.CanChangeOwners = true;
         }),
            &S::ChangeStatusIcon, true },
        { "rename follows modify", with([](auto& in) { in.CanModify = false; }), &S::Rename,
            false },
        { "owner changer: owner", with([](auto& in) { in.CanChangeOwners = true; }),
            &S::ChangeOwner, true },
        { "top coordinator", with([](auto& in) { in.IsTopCoordinator = true; }),
            &S::TopOfCoordinateVisible, true },
    };
    for (const PopupCase& c : cases) {
        // The call comes first, then .* picks the flag from the returned state, and the comparison
        // follows. EXPECT_EQ lets the remaining cases run after a failure.
        EXPECT_EQ(TaskPopupState(c.in).*c.item, c.expected) << c.name;
    }
}

// The expected flags stand in the order create, modify, delete. The path-node case shows the
// first: with state -1 under a category pick it alone turns false.
TEST(TaskControlRulesTest, ToolButtons) {
    struct Case {
        const char* name;
        // False for an empty tree, which turns the buttons off even though the create and modify
        // rights are passed as true.
        bool nodes;
        int selected;
        bool showAll;
        int state;
        bool create, modify, del;
        TTaskButtonsState expected;
    };
    // In the last case no right is given, yet delete stays on because two nodes are selected. This
    // matches the popup menu, so both rules should be changed together.
    const std::vector<Case> cases {
        { "all rights", true, 1, true, -1, true, true, true, { true, true, true } },
        { "empty tree", false, 0, true, -1, true, true, false, { false, false, false } },
        { "path node under a category", true, 1, false, -1, true, true, true,
            { false, true, true } },
        { "member under a category", true, 1, false, 3, true, true, true, { true, true, true } },
        { "several without delete right", true, 2, true, -1, false, false, false,
            { false, false, true } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            TaskButtonsState(c.nodes, c.selected, c.showAll, c.state, c.create, c.modify, c.del),
            c.expected)
            << c.name;
    }
}

} // namespace

/*
 * Exercises the task clipboard and the state of a log drag, mainly what is left of them when the
 * window they came from goes away. Most tests fill a clipboard with the same small tree through
 * FillCopied and compare its shape as text through ClipShape, which reads the task numbers back
 * out of the stored records. The items' references point to a plain marker instead of a real tree
 * node, as only the address is compared.
 */
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "foundation/srcPrjDataTask.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// The record holds the task first and an empty user list after it, so a reader that wants only the
// task can stop early, as NumberOf does.
std::unique_ptr<TStreamData> ContainerRecord(int32_t no) {
    TTaskInfoData task;
    task.No = no;
    task.Name = "C" + std::to_string(no);
    auto record = std::make_unique<TStreamData>();
    task.WriteToStream(*record);
    TPrjUsersList().WriteToStream(*record);
    return record;
}

int marker; // stands for a node of the source window

// The record is a temporary that is gone after this statement, so the helper relies on the item
// taking its own copy while it is constructed.
TTaskClipItem* AddItem(TTaskClipItem& parent, int32_t no) {
    auto item = std::make_unique<TTaskClipItem>(&marker, ContainerRecord(no).get());
    return static_cast<TTaskClipItem*>(parent.AddChild(std::move(item)));
}

int32_t NumberOf(const TTaskClipItem& item) {
    TTaskInfoData task;
    // Reading moves the stream's position. Without the rewind a second look at the same item would
    // start behind the task.
    item.Record->Rewind();
    task.ReadFromStream(*item.Record);
    return task.No;
}

// The clipboard's items in depth-first order as "number@level".
std::string ClipShape(const TTaskClipBoard& clip) {
    std::string text;
    for (TTaskClipItem* i = clip.First(); i; i = i->NextItemInOrder()) {
        int level = 0;
        // The root is not counted, so an item directly below it has level 0 and its child level 1:
        // task 4 below task 3 reads "4@1".
        for (TMemTreeNode* p = i->Parent(); p && p != clip.Root(); p = p->Parent()) {
            ++level;
        }
        text += std::to_string(NumberOf(*i)) + "@" + std::to_string(level) + " ";
    }
    return text;
}

// Copied 3 with its child 4, and 7, from project 12 of a window.
void FillCopied(TTaskClipBoard& clip, TfrmCtrl* source, uint8_t kind) {
    // Clear comes first because it also resets the project and the source window, which are set
    // below. It leaves the kind alone, so that is always set anew.
    clip.Clear();
    clip.Kind = kind;
    clip.SourceWindow = source;
    clip.Project.PrjNo = 12;
    clip.Project.MainPrjNo = 10;
    TTaskClipItem* three = AddItem(*clip.Root(), 3);
    AddItem(*three, 4);
    AddItem(*clip.Root(), 7);
}

} // namespace

TEST(GuiTaskClipBoard, ForgetSourceKeepsOnlyCopiedContainers) {
    TfrmCtrl window;
    TfrmCtrl other;
    struct Case {
        uint8_t kind;
        bool kept;
    };
    const Case cases[] = {
        { TTaskClipBoard::ckContainersCut, false },
        { TTaskClipBoard::ckContainersCopied, true },
        { TTaskClipBoard::ckLogsCut, false },
        { TTaskClipBoard::ckLogsCopied, false },
    };
    for (const Case& c : cases) {
        TTaskClipBoard clip;
        FillCopied(clip, &window, c.kind);
        // Forgetting a window that is not the source must change nothing, whatever the kind, so
        // this call comes before the one that counts.
        clip.ForgetSource(&other);
        EXPECT_EQ(clip.First()->Reference, &marker) << "another window leaves it alone";
        clip.ForgetSource(&window);
        EXPECT_EQ(clip.IsEmpty(), !c.kept) << int(c.kind);
        EXPECT_EQ(clip.Kind, c.kind) << "Clear keeps the kind";
        if (c.kept) {
            EXPECT_EQ(ClipShape(clip), "3@0 4@1 7@0 ");
            // The walk goes through the child item as well, since a reference left on any level
            // would point into a tree that is gone.
            for (TTaskClipItem* i = clip.First(); i; i = i->NextItemInOrder()) {
                EXPECT_EQ(i->Reference, nullptr) << "no pointer into the window's tree";
            }
            EXPECT_EQ(clip.Project.PrjNo, 12);
        } else {
            EXPECT_EQ(clip.SourceWindow, nullptr);
            EXPECT_EQ(clip.Project.PrjNo, 0);
        }
    }
}

// Nothing calls ForgetSource on this local clipboard here, so the SourceWindow field itself has to
// turn null with the window's end. The items are untouched by that.
TEST(GuiTaskClipBoard, SourceWindowThatGoesReadsAsNone) {
    TTaskClipBoard clip;
    auto window = std::make_unique<TfrmCtrl>();
    FillCopied(clip, window.get(), TTaskClipBoard::ckContainersCopied);
    window.reset();
    EXPECT_EQ(clip.SourceWindow, nullptr);
    EXPECT_EQ(ClipShape(clip), "3@0 4@1 7@0 ");
}

// The window can only reach the clipboard through the global TaskClipBoard, so the test puts its
// own there and removes it at the end to leave nothing for later tests.
TEST(GuiTaskClipBoard, WindowDestroyedForgetsWhatItCut) {
    TaskClipBoard = std::make_unique<TTaskClipBoard>();
    auto window = std::make_unique<TfrmCtrl>();
    FillCopied(*TaskClipBoard, window.get(), TTaskClipBoard::ckContainersCut);
    window.reset();
    EXPECT_TRUE(TaskClipBoard->IsEmpty());
    TaskClipBoard.reset();
}

// A match needs both the project number and the task number, and child items count as well. The
// source window plays no part, so it may be null.
TEST(GuiTaskClipBoard, Contains) {
    TTaskClipBoard clip;
    EXPECT_FALSE(clip.Contains(0, 0)) << "empty";
    FillCopied(clip, nullptr, TTaskClipBoard::ckContainersCopied);
    struct Case {
        int32_t prjNo, taskNo;
        bool found;
    };
    const Case cases[] = {
        { 12, 3, true }, { 12, 4, true }, // a child item
        { 12, 7, true }, { 12, 5, false },
        { 10, 3, false }, // the main project's number is not the project's
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip.Contains(c.prjNo, c.taskNo), c.found) << c.prjNo << ":" << c.taskNo;
        // The lookup must not leave the clipboard locked, neither after a hit nor after a miss.
        EXPECT_FALSE(clip.IsLocked());
    }
    clip.Kind = TTaskClipBoard::ckLogsCopied;
    EXPECT_FALSE(clip.Contains(12, 3)) << "logs are no containers";
}

TEST(GuiTaskClipBoard, AssignCopiesDeeply) {
    TfrmCtrl window;
    auto from = std::make_unique<TTaskClipBoard>();
    FillCopied(*from, &window, TTaskClipBoard::ckContainersCopied);
    TTaskClipBoard copy;
    // An item that is already there shows that Assign replaces the content: if it appended, 99
    // would turn up in the shape below.
    AddItem(*copy.Root(), 99);
    copy.Assign(*from);
    EXPECT_FALSE(copy.IsLocked());
    EXPECT_FALSE(from->IsLocked());
    EXPECT_EQ(copy.Kind, TTaskClipBoard::ckContainersCopied);
    EXPECT_EQ(copy.SourceWindow, &window);
    EXPECT_EQ(copy.Project.MainPrjNo, 10);
    EXPECT_EQ(ClipShape(copy), "3@0 4@1 7@0 ");
    // Each clipboard owns its records, so their addresses differ, while the reference is a
    // borrowed pointer and is copied as it is.
    EXPECT_NE(copy.First()->Record.get(), from->First()->Record.get());
    EXPECT_EQ(copy.First()->Reference, &marker);
    from.reset();
    EXPECT_EQ(ClipShape(copy), "3@0 4@1 7@0 ") << "the copy outlives the original";
}

TEST(GuiTaskClipBoard, KindsAndClear) {
    TTaskClipBoard clip;
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(clip.First(), nullptr);
    // The kinds 0 and 1 are containers and 2 and 3 are logs, so exactly one of the two queries is
    // true for each kind.
    for (uint8_t kind = 0; kind < 4; ++kind) {
        clip.Kind = kind;
        EXPECT_EQ(clip.HoldsContainers(), kind < 2) << int(kind);
        EXPECT_EQ(clip.HoldsLogs(), kind >= 2) << int(kind);
    }
    FillCopied(clip, nullptr, TTaskClipBoard::ckLogsCut);
    clip.Clear();
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(clip.Kind, TTaskClipBoard::ckLogsCut);
}

TEST(GuiTaskLogDragProc, ResetClearsTheStateButNotTheTargets) {
    TfrmCtrl window;
    ASSERT_TRUE(window.LogDragProc);
    TTaskLogDragProc& drag = *window.LogDragProc;
    EXPECT_EQ(drag.OwnerWindow, &window);
    EXPECT_EQ(drag.Direction, 'U');
    // Source window and target task are both given a value, so the checks after Reset can tell a
    // cleared field from one that was kept.
    TfrmCtrl source;
    TTaskInfo target;
    drag.SourceWindow = &source;
    drag.Project->PrjNo = 4;
    drag.Project->SvrInfo.Host = "h";
    drag.List = { &target };
    drag.TargetTask = &target;
    drag.Direction = 'R';
    drag.Reset();
    EXPECT_EQ(drag.SourceWindow, nullptr);
    EXPECT_EQ(drag.Project->PrjNo, 0);
    EXPECT_EQ(drag.Project->SvrInfo.Host, "");
    EXPECT_TRUE(drag.List.empty());
    EXPECT_EQ(drag.DropTargetLog, nullptr);
    EXPECT_EQ(drag.TargetTask, &target) << "the target is not part of what Reset clears";
}

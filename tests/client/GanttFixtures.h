/*
 * Runs the Gantt controller against a scripted tree and host. FakeTree answers the controller's
 * queries from a flat vector and hands out the address of a Node as the opaque handle, which its
 * other methods cast straight back. FakeHost lends that tree, its switches and its options, and
 * counts or stores the calls it receives. GanttSetup ties host, frame and controller together; a
 * test fills host.tree through Add, drives the controller, then reads the recorded fields.
 */
#pragma once

// A left-form tree and a detail window for the Gantt controller's tests: plain nodes in
// pre-order and a host that records what the controller asks of its window.

#include "client/detail/srcGantt.h"
#include "client/detail/srcGanttFrame.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/GanttDays.h"

#include <QAction>
#include <QDateEdit>
#include <QProgressBar>
#include <QToolButton>

#include <memory>
#include <set>
#include <vector>

namespace gantttest {

struct Node {
    std::unique_ptr<TTaskBase> task; // none: a team row
    int level = 0;
    bool expanded = true;
    bool selected = false;
    int kind = 0;
};

class FakeTree : public TGanttTree {
public:
    // A container of the type over the days, its working days counted.
    TTaskBase& Add(int level, int32_t no, uint8_t type, int from, int to, bool workDays = true) {
        // Nodes live on the heap, so a growing vector moves just the pointers, and handles and
        // task references given out earlier stay valid.
        auto node = std::make_unique<Node>();
        node->level = level;
        auto record = std::make_unique<TTeamTaskData>();
        record->PrjNo = 1;
        // Taken before the record is moved into the node. The move passes on ownership but leaves
        // the object where it is, so the reference can still be filled and returned.
        TTaskBase& t = *record;
        node->task = std::move(record);
        t.No = no;
        t.Name = "Task " + std::to_string(no);
        t.DateKind = type;
        t.StartDate = Day(from);
        t.EndDate = Day(to);
        t.UseWorkingDays = workDays;
        t.WorkingDays = StoreDays(CountWorkDays(t.StartDate, t.EndDate));
        t.FontColor = 0x000080;
        t.BgColor = 0xFFD0A0;
        nodes.push_back(std::move(node));
        return t;
    }
    Node* NodeOf(const TTaskBase& task) const {
        for (const auto& n : nodes) {
            if (n->task.get() == &task) {
                return n.get();
            }
        }
        return nullptr;
    }
    // The task must be one that Add returned on this tree, because the result of NodeOf is
    // dereferenced. Switching a selection off leaves current as it was.
    void Select(const TTaskBase& task, bool on = true) {
        NodeOf(task)->selected = on;
        if (on) {
            current = NodeOf(task)->task.get();
        }
    }

    std::vector<void*> Nodes() const override {
        std::vector<void*> all;
        all.reserve(nodes.size());
        for (const auto& n : nodes) {
            all.push_back(n.get());
        }
        return all;
    }
    int Level(void* node) const override { return static_cast<Node*>(node)->level; }
    bool Expanded(void* node) const override { return static_cast<Node*>(node)->expanded; }
    bool Selected(void* node) const override { return static_cast<Node*>(node)->selected; }
    bool Focused(void* node) const override {
        // Without the test of current, a team row would count as focused whenever nothing is
        // current, since its null task would equal the null pointer.
        return current && static_cast<Node*>(node)->task.get() == current;
    }
    TGantData* Record(void* node) const override { return static_cast<Node*>(node)->task.get(); }
    TTaskBase* Task(void* node) const override { return static_cast<Node*>(node)->task.get(); }
    int RowKind(void* node) const override { return static_cast<Node*>(node)->kind; }
    TTaskBase* GetSelectedTask() override { return current; }
    // Flips the node's own flag without touching current, so GetSelectedTask still returns what
    // Select set last.
    void SelectTaskNode(void* node) override {
        auto* n = static_cast<Node*>(node);
        n->selected = !n->selected;
        ++toggles;
    }
    void SyncGanttScroll() override { ++scrollSyncs; }
    void SetTopNode(void* node) override { top = node; }
    void Repaint() override { ++repaints; }

    std::vector<std::unique_ptr<Node>> nodes;
    TTaskBase* current = nullptr;
    int toggles = 0;
    int scrollSyncs = 0;
    int repaints = 0;
    void* top = nullptr;
};

class FakeHost : public TGanttHost {
public:
    TGanttTree* GanttTree() override { return hasTree ? &tree : nullptr; }
    bool IsGanttTabActive() const override { return active; }
    bool IsWindowShown() const override { return shown; }
    bool IsCoordination() const override { return coordination; }
    void DisablePanels() override { ++disables; }
    void EnablePanels() override { ++enables; }
    void ShowProgressBar(bool show) override { progressShown = show; }
    QProgressBar* ProgressBar() override { return &bar; }
    // Locks go by task number; with the set empty, every task may be changed.
    bool CanModify(const TTaskBase& task) const override { return !locked.count(task.No); }
    TGanttOptions Options() const override { return options; }

    FakeTree tree;
    bool hasTree = true;
    bool active = true;
    bool shown = true;
    bool coordination = false;
    int disables = 0;
    int enables = 0;
    bool progressShown = false;
    QProgressBar bar;
    std::set<int32_t> locked;
    TGanttOptions options;
};

// A frame with the window's controls it is lent, a host and the controller over them, the
// chart laid out at a fixed size.
struct GanttSetup {
    // The body runs once all members are built, so the controller already exists when the frame's
    // control pointers are set here.
    GanttSetup() {
        frame.resize(1000, 500);
        for (QToolButton* mode : { &editMode, &snapMode }) {
            mode->setCheckable(true);
        }
        frame.btnSaveGant = &save;
        frame.chkGantEditMode = &editMode;
        frame.chkGantSnapMode = &snapMode;
        frame.piGantEditMode = &editItem;
        frame.piGantSnapMode = &snapItem;
        frame.dtpGantStart = &start;
        frame.dtpGantStop = &stop;
    }
    // The order of the members matters: host and frame must exist before process, which takes
    // both, and process is destroyed before them. The controls stand before the frame, so they
    // outlive the pointers it holds.
    FakeHost host;
    QToolButton save;
    QToolButton editMode;
    QToolButton snapMode;
    QAction editItem;
    QAction snapItem;
    QDateEdit start;
    QDateEdit stop;
    TfrGantt frame;
    TGanttProcess process { host, frame };
};

} // namespace gantttest

#pragma once

#include "client/tasks/srcCoordinateData.h"
#include "client/tasks/srcTaskTreeNodes.h"

#include <cstdint>
#include <memory>
#include <vector>

class QTreeWidget;
class TRoleGroupTree;
class TSearchPrjOption;
class TSockThread;
class TfrmCoordinateCtrl;

// What decides which containers of the loaded teams the displayed tree shows.
struct TCoordinateFilter {
    uint32_t ShownStates = InitialShownStates;
    bool VirtualShown = false;
    const TSearchPrjOption* Option = nullptr; // none: no criteria
    int Rows = 5; // containers per member below a team
};
struct TCoordinateCounts {
    int Shown = 0; // nodes added
    int Total = 0; // containers that passed
    int Deepest = 1;
};
// The displayed tree for the mini-tree's selection: a selected team with its members (each
// limited to Rows), a selected member alone with all its containers. With criteria active,
// members without passing containers and teams without members go.
TCoordinateCounts BuildCoordinateTree(
    const TTaskViewTree& mini, TTaskViewTree& out, const TCoordinateFilter& filter);
bool PassesCoordinateFilter(const TTeamTask& task, const TCoordinateFilter& filter);

// The logic of the coordination view: the load of the teams' containers, the display, the
// filters and the member orders.
class TCoordinateProcess {
public:
    TCoordinateProcess(TfrmCoordinateCtrl& view, QTreeWidget* tempGroupView);
    ~TCoordinateProcess();

    // Filters.
    void AdvancedFilter();
    void ApplyQuickFilter();
    void SetStateShown(int tag, bool shown);
    void SetVirtualShown(bool shown);
    void RebuildDisplay();
    void BuildTeamTree();

    // The load. Inputs are taken on the GUI thread before the run; the result is taken in
    // by TakeLoad on the GUI thread after it.
    void PrepareLoad();
    void LoadWorker(TSockThread* thread);
    bool TakeLoad();

    // Ordering.
    void Reorder(bool below);
    void ReorderWorker(TSockThread* thread);
    void MoveUp(TTaskViewNode* current);
    void MoveDown(TTaskViewNode* current);
    void MoveToTop(TTaskViewNode* current);
    void MoveToBottom(TTaskViewNode* current);
    void MoveToVeryTop(TTaskViewNode* current);
    void MoveToVeryBottom(TTaskViewNode* current);
    bool CanDrop(TTaskViewNode* current, TTaskViewNode* target) const;
    // The node under the mouse becomes the anchor; false when it holds no container.
    bool DropTeamTasks(TTaskViewNode* target);
    int CutSelection();
    void Paste(TTaskViewNode* current, bool above);
    void ReorderSelectionBy(int key);
    void NewTaskInProject(uint8_t position);
    // The anchor and the moved list as the commands set them.
    void SetMove(TTeamTask* anchor, std::vector<TTeamTask*> moved);
    // The moved list := the selected containers of the anchor's member, not the anchor.
    bool Collect();

    TTeamTask* Anchor() const { return anchor_; }
    const std::vector<TTeamTask*>& Moved() const { return moved_; }
    // The reorder request the last Reorder built.
    const std::vector<TReorderEntry>& LastEntries() const { return lastEntries_; }

    TCoordinateFilter Filter() const;
    TPermitTreeList& PermitTrees() { return *permitTrees_; }
    TSearchPrjOption& SearchOption() { return *option_; }
    TRoleGroupTree& RoleGroups() { return *roleGroups_; }
    uint32_t ShownStates() const { return shownStates_; }
    bool VirtualShown() const { return virtualShown_; }
    int ShownCount() const { return shownCount_; }
    int TotalCount() const { return totalCount_; }
    // Forgets the cut list and the anchor: the containers they point at are about to go.
    void ForgetMove();

    static TTeamTask* TaskOf(const TTaskViewNode* node);

private:
    bool RequestTeamTasks(TSockThread* thread, TTeamTaskLoad& load);
    void RequestPermissions(TSockThread* thread, TPermitTreeList& trees);
    void moveTo(TTaskViewNode* current, bool up);
    void moveToEnd(TTaskViewNode* current, bool top);
    void moveToVeryEnd(TTaskViewNode* current, bool top);

    TfrmCoordinateCtrl& view_;
    int shownCount_ = 0;
    int totalCount_ = 0;
    TTeamTask* anchor_ = nullptr;
    std::vector<TTeamTask*> moved_;
    uint32_t shownStates_ = InitialShownStates;
    bool virtualShown_ = false;
    std::unique_ptr<TPermitTreeList> permitTrees_;
    std::unique_ptr<TRoleGroupTree> roleGroups_;
    std::unique_ptr<TSearchPrjOption> option_;
    std::vector<TReorderEntry> lastEntries_;

    // A load's inputs and result.
    std::vector<TTeamMember*> loadMembers_;
    std::vector<TCoordMember> loadQuery_;
    TLoginIdentity loadLogin_;
    std::unique_ptr<TTeamTaskLoad> loaded_;
};

#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "platform/ui/CategoryIcons.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TStreamData;
class TPrjSvc;
class TTaskTreeView;

// Header images of the displayed tree's sort: -1 none, else the sort mark.
constexpr int SortMarkImage = plat::SortMarkIndex;

// The sort that a click on a header section asks for: the new sort column (0 Name, 1 Owner,
// 2 order) and the image of each section. A click on the marked section returns to order.
struct TSortChoice {
    uint8_t SortColumn = 2;
    std::vector<int> SectionImages;
};
TSortChoice ChooseSortColumn(const std::vector<int>& sectionImages, int clickedSection);

// Negative when node 1 goes first; the project's rule for sibling order. Not a strict order
// when icon modes mix, so it is only used with a stable merge sort.
int CompareTaskNodes(const TTaskInfo& task1, bool topLevel1, const TTaskInfo& task2, bool topLevel2,
    uint8_t sortColumn);
// Node 2's order value minus node 1's: the higher order comes first.
int CompareByOrder(const TTaskInfo& task1, const TTaskInfo& task2);

// "Filtered: %d, Displayed: %d, Total: %d Container(s)".
std::string FormatStatusText(int filtered, int displayed, int total);

// Builds and keeps the three trees of one task-tree window: the hidden full tree that owns
// the container records, the mini-tree of picked roots and the displayed tree. A worker
// builds a full tree of its own with LoadProject; the GUI thread takes it over whole.
class TTaskTreeProc {
public:
    TTaskTreeProc();
    ~TTaskTreeProc();
    TTaskTreeProc(const TTaskTreeProc&) = delete;
    TTaskTreeProc& operator=(const TTaskTreeProc&) = delete;

    // Worker side: loads one project-information record into the tree (a new top-level
    // project node with its containers) and returns the project record, or none when the
    // user may see nothing of it. The identity is a copy taken before the run.
    using StatusSink = std::function<void(const std::string&)>;
    static TTaskInfo* LoadProject(TTaskFullTree& tree, TPrjSvc* prjSvc, TStreamData& info,
        const TLoginIdentity& login, const StatusSink& status = {});
    // Places the records below the project record (each at most once, without recursion),
    // computes the rights and, for anyone but an administrator, drops what the user may not
    // see. Records that find no place are freed with the load list.
    static TTaskInfo* BuildFullTree(TTaskFullTree& tree, std::unique_ptr<TTaskInfo> project,
        std::vector<std::unique_ptr<TTaskInfo>> loaded, const TLoginIdentity& login);
    // Deletes, from the subtree's last node back, every leaf that holds none of the rights;
    // false when the top node went too.
    static bool DropInvisibleLeaves(TTaskFullTree& tree, TTaskFullNode* top);
    // Copies the run of entries of the record's container from the project's entry list.
    static void AttachEntries(const TPrjUserAdvList& entries, TTaskInfo& task);

    // GUI thread: the full tree a worker built replaces the current one.
    void TakeFullTree(std::unique_ptr<TTaskFullTree> tree);
    // Frees the records of the full tree, then empties it and the mini-tree. The window
    // empties the displayed tree first.
    void Clear();

    TTaskFullNode* AddFullNode(TTaskFullNode* parent, std::unique_ptr<TTaskInfo> task, bool first);
    TTaskViewNode* AddDisplayedNode(
        TTaskViewNode* parent, TTaskInfo* task, int32_t& deepestLevel, bool first, int stateIndex);

    // Kept numbers: the previously picked containers; none picks the project root.
    void BuildMiniTree(const std::optional<std::vector<int32_t>>& keptNumbers = std::nullopt);
    void BuildDisplayedTree(int32_t& deepestLevel);

    void SortByColumn(int clickedSection);
    int Compare(TTaskViewNode* node1, TTaskViewNode* node2) const;
    std::string GetStatusText(int filteredCount) const;

    // The view of the mini-tree, scrolled after each build; none in tests without views.
    void SetMiniTreeView(TTaskTreeView* view) { miniView_ = view; }

    const TTaskFullTree& FullTree() const { return *fullTree_; }
    TTaskFullTree& FullTree() { return *fullTree_; }
    TTaskTreeModel& MiniTree() { return miniTree_; }
    TTaskTreeModel& DisplayedTree() { return displayedTree_; }

    int32_t MiniTreeGeneration = 0;
    uint8_t SortColumn = 2;

private:
    void InitMiniNode(TTaskViewNode* node, int stateIndex,
        const std::optional<std::vector<int32_t>>& keptNumbers);
    void CopySubtree(TTaskFullNode* from, TTaskViewNode* to, int32_t& deepestLevel);

    std::unique_ptr<TTaskFullTree> fullTree_;
    TTaskTreeModel miniTree_ { 1 };
    TTaskTreeModel displayedTree_ { 2 };
    TTaskTreeView* miniView_ = nullptr;
};

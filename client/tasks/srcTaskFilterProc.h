#pragma once

#include "client/tasks/srcTaskTreeNodes.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QTreeWidgetItem;
class TSearchPrjOption;
class TfrmTaskControl;

// Marks the members of the picked categories (3) and the rest of each member's subtree (1);
// nodes outside are left as they are.
void MarkCategoryMembers(TTaskViewTree& tree, const std::vector<int32_t>& members);
// Deletes, from the last node back, every leaf without a mark; returns the number of search
// matches kept and sets the deepest level of what stays.
int PruneUnmarked(TTaskViewTree& tree, int32_t& deepestLevel);

// Rebuilds the displayed tree of a project window from its picked mini-tree nodes, narrowed
// by the picked categories and the search criteria.
class TTaskFilterProc {
public:
    TTaskFilterProc(TfrmTaskControl* window, std::string_view userId);
    ~TTaskFilterProc();

    void Apply();
    // With a detail window that reacts to filter events: the row followers' pending edits saved,
    // then Apply.
    void Reapply();
    void ApplyQuickSearch();
    // "Apply": on when off; when on, the criteria are dropped.
    void ApplyToggle();
    // "Clear".
    void ClearSearch();
    // "Advanced...": the criteria edited for this project; with log criteria the server's
    // log search runs before the tree is rebuilt.
    void ShowAdvancedFilter();
    bool IsCategoryNode(const QTreeWidgetItem* node) const;
    bool IsOrderSort() const;

    // Category marking of the displayed tree, then pruning; nothing with "Show All" picked.
    void MarkCategories(TTaskViewTree& tree);
    int Prune(TTaskViewTree& tree);

    // 4 after a rebuild with active search criteria, else 3.
    int32_t MatchThreshold = 3;
    QTreeWidgetItem* ShowAllNode = nullptr;
    QTreeWidgetItem* PublicNode = nullptr;
    QTreeWidgetItem* PrivateNode = nullptr;
    std::unique_ptr<TSearchPrjOption> SearchOption;

private:
    void showApplyState();

    TfrmTaskControl* window_;
};

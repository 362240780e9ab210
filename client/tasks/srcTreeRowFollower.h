#pragma once

#include <vector>

class TTaskBase;

// A view beside the task tree that follows its rows: rebuilt with them, scrolled and
// expanded with them. The tree tells every follower; each follows only while its tab is
// shown. GUI thread.
class TTreeRowFollower {
public:
    virtual ~TTreeRowFollower() = default;

    // Shown and filled: only then does it follow the tree's scrolling and expanding.
    virtual bool Following() const = 0;
    // The tree's top row is its row-th, showing the task (none: a row without one).
    virtual void FollowTopRow(const TTaskBase* task, int row) = 0;
    // The task's row, the tree's row-th, was expanded or collapsed; shown says for each row
    // below it (the node's descendants, in the tree's order) whether it is visible now.
    virtual void FollowExpand(
        const TTaskBase* task, bool expanded, int row, const std::vector<bool>& shown)
        = 0;

    // The tree's rows were added, removed or reordered: a follower that has rows takes the
    // tree's, shown or not, so that its row n is always the tree's row n.
    virtual void FollowRows() = 0;

    // Before the tree's rows change: what was edited in the follower is saved.
    virtual void SavePending() = 0;
    // Before the tree is built anew or emptied, which drops what the follower holds unsaved:
    // it asks the person about it; false when the person keeps it, and the tree stays.
    virtual bool LetGoPending() { return true; }
    // The tree was built anew.
    virtual void Refill() = 0;
    // Containers were added to the tree or renamed.
    virtual void RowsChanged() = 0;
    // Containers' properties changed.
    virtual void RowValuesChanged() = 0;
    // The tree is about to be emptied, and was emptied.
    virtual void TreeClearing() = 0;
    virtual void TreeCleared() = 0;
};

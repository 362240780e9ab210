#pragma once

#include "client/tasks/srcTaskTreeNodes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TTaskTreeView;

// One remembered node of a coordination tree: 0 team (A = team number), 1 member (A = team
// number, B = user number), 2 container (A = container, B = its member's user, C = project).
class TSelectedData {
public:
    // Nothing for a node that holds no team, member or team task.
    static std::optional<TSelectedData> Of(const TTaskViewNode& node);
    bool Matches(const TTaskViewNode& node) const;

    uint8_t Kind = 0;
    int32_t A = -1;
    int32_t B = -1;
    int32_t C = -1;
    bool Selected = false;
    bool Expanded = false;
};

// Keeps a rebuilt tree where the user left it: selected nodes, collapsed nodes and the top
// node, wherever the same team, member or container is shown again; a selected container
// that now shows under another member is selected there.
class TTreeStatusProc {
public:
    void Save(TTaskTreeView& view);
    void Restore(TTaskTreeView& view);
    // The node marks alone, for a tree no view shows; returns the node to put at the top.
    TTaskViewNode* RestoreMarks(TTaskViewTree& tree);
    void Clear();

    const std::vector<TSelectedData>& Items() const { return items_; }
    void SaveMarks(const TTaskViewTree& tree, const TTaskViewNode* top);

private:
    std::vector<TSelectedData> items_;
    std::unique_ptr<TSelectedData> top_;
};

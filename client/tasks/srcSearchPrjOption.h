#pragma once

#include "client/tasks/srcSearchOption.h"
#include "client/tasks/srcTaskNoList.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeNodes.h"

#include <string>
#include <string_view>

class TSockThread;
class TStreamData;
class TTeamTask;

// The "TASK_CNT" pairs of a reply from its start, as many as the record holds of the
// count; the position ends after the last pair read.
TTaskNoList ReadTaskPairs(TStreamData& params);

// The criteria of one task-tree window: container criteria, log criteria and the
// containers that the server's log search returned.
class TSearchPrjOption {
public:
    // The signed-in user's ID.
    explicit TSearchPrjOption(std::string_view userId);
    TSearchPrjOption(const TSearchPrjOption&) = delete;
    TSearchPrjOption& operator=(const TSearchPrjOption&) = delete;

    void Reset();
    // Each part is enabled exactly when it holds criteria; returns the log part's flag.
    bool Evaluate();
    void SetEnabled(bool flag);
    bool IsActive() const { return TaskOption.Enabled || LogOption.Enabled; }

    // While log criteria are on, only containers whose logs the user may read and that the
    // log search returned pass; then the container criteria decide when they are on.
    bool MatchTaskInfo(const TTaskInfo& task) const;
    bool MatchTeamTask(const TTeamTask& task) const;

    // Marks the plain tree in tree order: a match gets state 4 with its ancestors expanded;
    // with "Sub" its subtree is marked 2 (matches inside it still 4) and skipped. A tree a
    // view shows is marked before the view's model is reset over it.
    template <class Node> void MarkTree(TTaskNodeTree<Node>& tree);
    // The tree a view shows: marked inside the model's update bracket, so the view hears
    // one reset and shows the new marks and expanded rows.
    void MarkTree(TTaskTreeModel& model);
    template <class Node> bool MarkNode(Node* node, int stateIndex);

    // The worker routine of the log search (8,47) on the window's project server. The
    // input record holds one untagged long string, the project numbers joined by ",".
    // The result list is emptied first; after any failure it stays empty.
    void SearchLogs(TSockThread* thread);
    // Its request step on a worker already connected (it neither connects nor disconnects):
    // sends (8,47), reads the pairs of a good reply into found, reports a failure. True on
    // status 1.
    static bool RequestLogSearch(
        TSockThread* thread, const std::string& prjNos, TStreamData& logOpt, TTaskNoList& found);

    // The containers the last log search returned; the search view empties it after use.
    TTaskNoList& Results() { return results_; }
    const TTaskNoList& Results() const { return results_; }

    TSearchTaskOption TaskOption;
    TSearchLogOption LogOption;

private:
    TTaskNoList results_; // GUI thread only; the worker hands its pairs over at the end
};

template <class Node> bool TSearchPrjOption::MarkNode(Node* node, int stateIndex) {
    const TTaskInfo* record = plat::TreeTraits<Node>::Record(node);
    const bool matched = record && MatchTaskInfo(*record);
    if (matched) {
        if (Node* parent = plat::TreeTraits<Node>::Parent(node)) {
            ExpandToNode(parent);
        }
        stateIndex = tnsMatch;
    }
    node->StateIndex = stateIndex;
    return matched;
}

template <class Node> void TSearchPrjOption::MarkTree(TTaskNodeTree<Node>& tree) {
    Node* node = tree.FirstRoot();
    while (node) {
        if (!MarkNode(node, tnsPlain) || !TaskOption.IncludeDescendants) {
            node = NextNodeInTreeOrder(node);
            continue;
        }
        Node* end = NextNodeAfterSubtree(node);
        for (Node* inner = plat::TreeTraits<Node>::FirstChild(node); inner && inner != end;
             inner = NextNodeInTreeOrder(inner)) {
            MarkNode(inner, tnsInsideMatch);
        }
        node = end;
    }
}

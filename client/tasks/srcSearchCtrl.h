#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcSearchPrjList.h"
#include "client/tasks/srcTaskNoList.h"
#include "client/tasks/srcTaskTreeNodes.h"

#include "platform/core/MemoryStream.h"

#include <memory>
#include <vector>

class QToolButton;
class TSearchPrjOption;
class TTaskTreeProc;

// Deletes, from the last node back, every leaf without a mark, freeing its record: unmarked
// branches go bottom-up, whole projects included, and each kept node keeps its path.
void PruneFullTree(TTaskFullTree& tree);
// Gives state 4 to every displayed node whose full-tree node matched; returns their number
// and the first of them in tree order (none without a match).
int CountMatches(TTaskViewTree& displayed, TTaskViewNode*& first);

// What a search reply holds: the log-search pairs and each project's record, in order.
struct TSearchReply {
    TTaskNoList Found;
    std::vector<std::pair<int32_t, std::unique_ptr<plat::MemoryStream>>> Projects;
};
// Reads as many pairs and projects as the record holds of the counts it gives.
TSearchReply ReadSearchReply(TStreamData& params);

// The task-tree window of a search window: finds containers across every project the user
// may search and shows the matches with their paths.
class TfrmSearchCtrl : public TfrmCtrl {
    Q_OBJECT
public:
    explicit TfrmSearchCtrl(QWidget* parent = nullptr);
    ~TfrmSearchCtrl() override;

    void SetLoginIdentity(const TLoginIdentity& login) { login_ = login; }
    int32_t LoginUserNo() const override { return login_.UserNo; }

    void OpenView();
    void RunSearch();
    void QuickSearch();
    void btnAdvSearchClick();
    void ClearResults();
    void DisplayResults();

    void ApplyFilter() override;
    void UpdateTaskPopup(TTaskViewNode* node) override;
    int32_t GetMiniTreeGeneration() override;
    void Reload() override { RunSearch(); }
    bool IsCounted(const TTaskViewNode* node) override;
    TTaskInfo* FindTask(int32_t prjNo, int32_t taskNo) override;

    TSearchPrjList& SearchProjects() { return projects_; }
    TSearchPrjOption& SearchOption() { return *option_; }
    TTaskTreeProc& TreeBuilder() { return *treeProc_; }

    QToolButton* btnAdvSearch;
    QToolButton* btnSearch;
    QAction* piGotoTask;

    void piGotoTaskClick();
    void tvCtrlTasksDblClick() override;

private:
    void SearchWorker(TSockThread* thread);
    void TakeSearchResult();
    void mirrorExpanded(TTaskViewNode* node, bool expanded);

    TLoginIdentity login_;
    TSearchPrjList projects_;
    std::unique_ptr<TSearchPrjOption> option_;
    std::unique_ptr<TTaskTreeProc> treeProc_;
    // Service records of reply projects that are not among the searchable ones.
    std::vector<std::unique_ptr<TPrjSvc>> strangers_;
    // Handed from the worker to the GUI thread at the end of a search.
    std::unique_ptr<TTaskFullTree> loadedTree_;
    std::vector<std::unique_ptr<TPrjSvc>> loadedStrangers_;
    TTaskNoList loadedFound_;
};

#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcExpandedTaskNos.h"
#include "client/tasks/srcTaskCategory.h"
#include "client/tasks/srcTaskControlRules.h"
#include "client/tasks/srcTaskCtrlProc.h"
#include "client/tasks/srcTaskFilterProc.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "foundation/srcPrjData.h"

#include <QList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TStreamData;
class TTaskTreeProc;

// The container cache folders that a "DELETED" list may remove: each number above 0 gives
// the folder of that number inside the main project's folder. The date is the list's own.
struct TDeletedContainers {
    double DelDate = 0;
    std::vector<std::string> Folders;
};
// Reads "DEL_DATE", "CNT" and the untagged numbers; the count stops at the record's end.
TDeletedContainers ReadDeletedContainers(TStreamData& deleted, const std::string& projectFolder);

// The project window: the task-tree window of one opened project. It finds the project's
// servers, loads its containers and keeps the deletion date of its cache.
class TfrmTaskControl : public TfrmCtrl {
    Q_OBJECT
public:
    explicit TfrmTaskControl(QWidget* parent = nullptr);
    ~TfrmTaskControl() override;

    // Modes: 0 plain, 1 and 2 go to the given container (2 also shows it exclusively).
    bool OpenProject(int32_t prjNo, int32_t taskNo, uint8_t mode);
    // The last OpenProject failed because the user cancelled one of its runs.
    bool OpenCancelled() const { return openCancelled_; }
    // 0 done, 1 failed, 2 cancelled.
    uint8_t LoadContainerList(TfrmProgress* progress, int32_t taskNo);
    uint8_t ReloadTasks(TfrmProgress* progress, int32_t taskNo);
    bool GotoTask(int32_t taskNo);
    void ShowTaskNode(TTaskFullNode* node, bool exclusive);
    void SelectMiniTreeRoot(TTaskFullNode* node, bool exclusive);
    void ShowDefaultView();
    TTaskInfo* GetRootTask();
    TTaskFullNode* FindFullNode(int32_t taskNo);

    // Worker steps.
    void LookupProjectServer(TSockThread* thread) override;
    void LoadProjectInfo(TSockThread* thread);

    // The deletion date offered with each load, kept in the main project's folder.
    std::string DeletedDateFile() const;
    double ReadDeletedDate() const;
    bool WriteDeletedDate(double date, TSockClient& client) const;
    // Worker side: removes the listed cache folders, then keeps the list's date.
    void PurgeDeletedContainers(TStreamData& deleted, TSockClient& client);

    int32_t GetPNo() override { return Project.MainPrjNo; }
    int32_t GetPrjNo() override { return Project.PrjNo; }
    void GetPrjSvrInfo(TSvrInfo& server) override { server = Project.SvrInfo; }
    void ApplyFilter() override;
    int32_t GetMiniTreeGeneration() override;
    void UpdateIconSelector() override;
    void LoadGeometry() override;
    void SaveGeometry() override;
    void Reload() override { ReloadTasks(nullptr, -1); }
    TTaskInfo* FindTask(int32_t prjNo, int32_t taskNo) override;
    bool UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head) override;
    bool IsCounted(const TTaskViewNode* node) override;
    const TSearchLogOption* AppliedLogOption() const override;
    void UpdateTaskPopup(TTaskViewNode* node) override;
    void tvCtrlTasksDragOver(QObject* source, QPoint pos, bool& accept) override;
    void tvCtrlTasksDragDrop(QObject* source, QPoint pos) override;
    void tvMiniTreeDragOver(QObject* source, bool& accept) override;
    void tvMiniTreeDragDrop(QObject* source) override;
    // "Up", "Down" and "Sub" of "Paste": containers only.
    void piTaskPasteSubClick(uint8_t position);
    // Ctrl with C, X or V: "Copy", "Cut", "Paste" > "Sub"; whether the key was taken.
    bool tvCtrlTasksKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void SelectionChanged(TfrmProgress* progress) override;
    int32_t LoginUserNo() const override { return login_.UserNo; }
    // What the container menu's rules look at for the node under the pointer.
    TTaskPopupInput PopupInput(const TTaskViewNode* node);

    // Category tree: "Show All", "Public" and "Private" with the categories below the last
    // two by kind. 0 done, 1 failed, 2 cancelled.
    uint8_t LoadCategoryTree(TfrmProgress* progress);
    void ResetCategoryTree();
    void ClearCategoryTree();
    QTreeWidgetItem* AddCategoryNode(
        QTreeWidgetItem* group, std::unique_ptr<TTaskCategory> category);
    // The members of the category; one already loaded is fetched again only when forced.
    uint8_t LoadCategoryContainers(
        TfrmProgress* progress, const std::string& caption, bool force, TTaskCategory* category);
    void LoadCategoryList(TSockThread* thread);
    void LoadCategoryTasks(TSockThread* thread);
    // The displayed tree's selected containers that are not yet members, sent with (8,26);
    // they become members only when the server took them.
    bool AddSelectedToCategory(TTaskCategory* category);
    void AddCategoryTasks(TSockThread* thread);
    // A drop of displayed containers on a node of the category tree.
    void tvCategoryDragDrop(QTreeWidgetItem* target);
    // The selected category, after "Would you like to delete?", goes on the server.
    void piDeleteCategoryClick();
    // "New..." and "Modify...": the "Category" dialog, then the node.
    void piNewCategoryClick();
    void piModifyCategoryClick();
    void DeleteCategory(TSockThread* thread);
    void piReloadCateTreeClick() { LoadCategoryTree(nullptr); }
    void popCateTreePopup();
    // The category of a category node; none for the fixed nodes.
    static TTaskCategory* CategoryOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* ShowAllNode() const;
    QTreeWidgetItem* PublicNode() const;
    QTreeWidgetItem* PrivateNode() const;

    // Category tree events.
    void tvCategoryChange(QTreeWidgetItem* node);
    // Ctrl held: a second click on the same node applies again (it may have been unpicked).
    void tvCategoryMouseDown(QTreeWidgetItem* node, bool ctrlHeld);
    // The displayed tree's current node: the full tree's selected container, else the first.
    void ShowFullTreeSelection();

    // The mini-tree rebuilt from the root flags, its picked numbers picked again.
    void RebuildMiniTree(bool applyFilter);
    // The containers of the selected mini-tree nodes, in tree order.
    std::vector<int32_t> PickedMiniTreeNumbers() const;

    std::unique_ptr<TTaskFilterProc> FilterProc;
    std::unique_ptr<TTaskCtrlProc> CtrlProc;
    QWidget* pnlCategory = nullptr;
    TZqSplitter* spCategory = nullptr;
    QTreeWidget* tvCategory = nullptr;
    QMenu* popCateTree = nullptr;
    QAction* piNewCategory = nullptr;
    QAction* piModifyCategory = nullptr;
    QAction* piDeleteCategory = nullptr;
    QAction* piReloadCateTree = nullptr;
    QAction* piRemoveMiniTreeNode = nullptr;
    QAction* piClearMiniTree = nullptr;
    QMenu* piReorderSubTasks = nullptr;
    QAction* piReorderByName = nullptr;
    QAction* piReorderByOwnerName = nullptr;
    QAction* piReorderByGantt = nullptr;
    QAction* piRemovefromCategory = nullptr;
    QAction* piMoveUp = nullptr;
    QAction* piMoveDown = nullptr;
    QAction* piTaskCut = nullptr;
    QAction* piTaskCopy = nullptr;
    QMenu* piTaskPaste = nullptr;
    QAction* piTaskPasteUp = nullptr;
    QAction* piTaskPasteDown = nullptr;
    QAction* piTaskPasteSub = nullptr;
    QAction* piPasteCreateTask = nullptr;
    QToolButton* btnNewTask = nullptr;
    QToolButton* btnDelTask = nullptr;
    QToolButton* btnModifyTask = nullptr;
    QToolButton* btnReload = nullptr;
    QToolButton* btnAdvFilter = nullptr;
    QToolButton* btnApplyFilter = nullptr;
    QToolButton* btnClearFilter = nullptr;

    // The signed-in user, copied for the workers; set by whoever creates the window.
    void SetLoginIdentity(const TLoginIdentity& login) { login_ = login; }

    TPrjSvc Project;
    TSvrInfo RepositoryServer;
    std::unique_ptr<TExpandedTaskNos> ExpandedState;
    uint8_t OpenMode = 0;
    bool CategoryEventsOn = false;
    // "NOW" of the last good load; written by the finish step only.
    double LastLoadTime = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ClearTrees();
    // Finish step of a load: the tree the worker built goes to the window.
    void TakeLoadedTree();
    // While the window is not busy, the user's expanding reaches the full tree.
    void mirrorExpanded(const QModelIndex& index, bool expanded);

    void buildCategoryPanel();
    void buildMenus();
    void buildButtons();
    void connectQuickSearch();
    // The category tree and the mini-tree take drags of this window's displayed tree.
    void connectDrops();
    // The category tree's selection becomes "Show All" alone.
    void selectShowAll();
    // Asks the tree's views to let go of what they hold unsaved before the category list
    // changes the tree; when one keeps it, the list goes back to the categories shown and
    // the result is true.
    bool keepShownCategories();
    QList<QTreeWidgetItem*> shownCategories_;
    bool categoryGuard_ = false;

    std::unique_ptr<TTaskTreeProc> treeProc_;
    std::unique_ptr<TDragScrollTreeViewProc> categoryScroll_;
    // The categories the nodes show; freed with the tree.
    std::vector<std::unique_ptr<TTaskCategory>> categories_;
    // Worker results, taken over in the finish steps.
    std::vector<std::unique_ptr<TTaskCategory>> loadedCategories_;
    std::vector<int32_t> loadedMembers_;
    bool membersLoaded_ = false;
    TTaskCategory* loadingCategory_ = nullptr;
    QTreeWidgetItem* ctrlClickedNode_ = nullptr;
    TLoginIdentity login_;
    bool openCancelled_ = false;
    // Built by the load worker; GUI thread only after the worker has ended.
    std::unique_ptr<TTaskFullTree> loadedTree_;
    double loadedTime_ = 0;
};

#pragma once

#include "client/session/srcMyModalForm.h"
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcCtrlRules.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTreeSelectionProc.h"
#include "foundation/srcConfFile.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QHeaderView;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QStatusBar;
class QToolButton;
class TDetailWindowRoles;
class TDragScrollTreeViewProc;
class TSearchLogOption;
class TSearchPrjOption;
class TSockThread;
class TStreamData;
class TTaskBase;
class TTaskFullNode;
class TTaskPropertyForm;
struct TTaskKey;
class TTaskInfo;
class TTaskLogHead;
class TTaskTreeProc;
class TTaskTreeView;
class TTaskViewNode;
class TZqSplitter;
class TfrTaskIcons;
class TfrmProgress;

namespace plat {
class ImageList;
}

// The task-tree window: the narrow tool window beside a detail window that lists
// containers. The project, coordination and search views fill in its virtual operations.
class TfrmCtrl : public TMyModalParentForm {
    Q_OBJECT
public:
    explicit TfrmCtrl(QWidget* parent = nullptr);
    ~TfrmCtrl() override;

    // The eighteen operations every view fills in or keeps.
    virtual int32_t GetPNo();
    virtual int32_t GetPrjNo();
    virtual void GetPrjSvrInfo(TSvrInfo& server);
    virtual void ApplyFilter() { }
    virtual void LookupProjectServer(TSockThread* thread);
    virtual void UpdateTaskPopup(TTaskViewNode*) { }
    // A new container below the current one, unless this is a coordination view.
    virtual void NewSubTask();
    // The containers' modify dialog, once the container dialogs give one.
    virtual void ModifyTask();
    virtual void UpdateIconSelector() { RedrawIconSelector(); }
    virtual int32_t GetMiniTreeGeneration() { return 0; }
    virtual void Reload() { }
    // The person's Reload (button, menu, Ctrl+R): the views beside the tree let go of what
    // they hold unsaved first. A reload after a change made on the server does not ask.
    void ReloadClick();
    // Released: rows that point into data the whole session shares go now; the window's own
    // data goes with the window.
    virtual void ReleaseSharedRows() { }
    virtual void SelectionChanged(TfrmProgress* progress);
    // Runs a command of this window and gives the activation back to it when it had it: the
    // command's dialogs and progress windows come and go, and the desktop then activates
    // another window, which would keep the tree's keys from the user.
    void RunKeepingActivation(const std::function<void()>& command);
    // The activation and the keys back to this window and its tree, unless it is hidden,
    // disabled or blocked by a dialog.
    void TakeActivationBack();
    // A drop on one of this window's views, keeping the activation of the window the drag
    // came from (this one for a drag from elsewhere).
    void RunDrop(QObject* source, const std::function<void()>& drop);
    virtual void LoadGeometry();
    virtual void SaveGeometry();
    virtual TTaskInfo* FindTask(int32_t, int32_t) { return nullptr; }
    // Every copy of the container this window holds: its tree builder's record, or the
    // coordination view's rows of it.
    virtual std::vector<TTaskBase*> CopiesOf(int32_t prjNo, int32_t taskNo);
    virtual TTaskBase* GetSelectedTask();
    virtual bool UpdateTaskLogInfo(int32_t prjNo, int32_t taskNo, const TTaskLogHead& head);
    virtual bool IsCounted(const TTaskViewNode*) { return false; }
    // The log criteria of the search this window applies; none without one.
    virtual const TSearchLogOption* AppliedLogOption() const { return nullptr; }

    // Another window changed the container on the server: this window's copies of it take
    // its values and show them. True when it holds one.
    bool ApplyContainerChange(const TTaskBase& changed);
    // The container's log count, last log date and read flag changed: this window's other
    // copies of it take them and show them.
    void ApplyLogCounts(const TTaskBase& changed);

    // Set by the detail window that created this window; none for a window without one.
    void SetDetailWindow(TDetailWindowRoles* detail) { DetailWindow = detail; }
    TDetailWindowRoles* Detail() const { return DetailWindow; }
    // The views with a tree builder show its mini-tree and displayed tree.
    void AttachTreeBuilder(TTaskTreeProc* builder);

    static std::string GetRoleCaption();
    // The signed-in user, as the rights tests of the commands see it.
    virtual int32_t LoginUserNo() const;
    std::string LoginUserID() const;
    void BeginBusy() { ++busy_; }
    void EndBusy() {
        if (busy_ > 0) {
            --busy_;
        }
    }
    bool IsBusy() const { return busy_ > 0; }

    void ClearDisplayedTree();
    // The status line under the tree: filter matches, shown and all containers.
    void ShowTreeCounts();
    void SelectTaskNode(TTaskViewNode* node);
    void SelectTaskNodes(const std::vector<TTaskViewNode*>& nodes);
    int32_t GetSelectedTaskNo();
    std::string GetSelectedTaskAddress();
    TTaskBase* ShowOwnerStatus();
    void HideRenameEditor(bool focusTree);

    // The views that follow the tree's rows take its top row, or the node's expansion.
    void FollowTopRow();
    // The shown rows were added, removed or reordered: the followers stand theirs anew.
    void FollowRowList();
    void FollowExpand(TTaskViewNode* node, bool expanded);
    // The available area of the window's screen decides where a bottom task bar starts;
    // none leaves the window where it is.
    void SetBoundsAboveTaskbar(int left, int top, int height);

    bool SetHeaderSectionWidth(int index, int width);
    void FitHeaderSections(bool fromRight, bool repaint);

    void InitQuickSearch();
    void RedrawIconSelector();
    void ClearQuickSearch();
    bool HasQuickSearchInput() const;
    bool ReadQuickSearch(TSearchPrjOption& option);
    void SaveQuickSearchHistory();

    // The request step of the lookup on a connected worker: (3,21) sent, a good reply's
    // server read, failures reported. Neither connects nor disconnects.
    static bool RequestProjectServer(TSockThread* thread, TSvrInfo& server);
    // What the main server names for one project.
    struct TProjectServers {
        bool Enabled = false;
        int32_t MainPrjNo = 0;
        TSvrInfo Project;
        TSvrInfo Repository;
    };
    // The same request for one project (the project window's lookup) on a connected
    // worker; failures logged and shown. The servers are read only for an enabled project.
    static TProjectServers RequestServersOfProject(TSockThread* thread, int32_t prjNo);
    // The servers of those projects, asked of the main server on the worker's client, which
    // goes back to its own server afterwards. Only enabled projects with a server are named.
    static std::vector<std::pair<int32_t, TProjectServers>> LookUpProjectServers(
        TSockThread* thread, const std::vector<int32_t>& prjNos);
    // The main server, as the session connection names it.
    static TSvrInfo MainServer();

    // Worker step inside the views' own workers: the class file from the main server, the
    // Type box refilled on the GUI thread when it changed.
    bool RefreshClassFile(TSockThread* thread);
    void ReloadClassList();

    void ActivateProjectTab(int index);
    // A key of the shortcut table (entries 0-18); whether it was taken.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    // Container commands of the pop-up menu and the keys. Each does nothing without a
    // detail window.
    // Every item hidden, then shown by what the node holds, then the view's own rules.
    void PrepareTaskPopup(TTaskViewNode* node);
    void DeleteSelectedTasks();
    void DeleteTasksWorker(TSockThread* thread);
    // The container goes from the mini-tree, the displayed tree and the full tree (with
    // its record), and from whatever the clipboard and the drag state held of it.
    void RemoveTaskNodes(TTaskViewNode* node);
    void StartRename();
    void FinishRename();
    void MarkRead(bool read);
    void ClearChanges();
    void MoveToTopOfCoordinate();
    // The containers made in the new-container dialog become the parent's first children;
    // the last one made, which it returns, stands first. None without the dialog.
    TTaskInfo* CreateSubTasks(TTaskFullNode* parent, const std::string& proposedName, bool showNow);
    // The nearest container at or above the node that hands its owner down.
    static TTaskBase* FindCopyOwnerTask(const TTaskFullNode* node);
    void RunPropertyDialog(
        TTaskPropertyForm& dialog, bool reloadInCoordination, bool reloadHistory);
    void SelectSubNodes(bool select);
    // "Copy Name" and "Copy Name with Link" at once with the dialog's other defaults;
    // "Copy Name with Option" through the dialog. "Hierarchy" except in coordination views.
    void CopyTaskNames(bool withLink);
    void ShowCopyNameOption();
    bool CopyHierarchyAllowed() const;
    // Entries 12-15 and 18 of the shortcut table: rename, status, owner, coordinator, delete.
    virtual void RunTaskCommand(int entry);

    // Event handlers that the views call after their own work.
    // The views add what a double click on a container does beyond selecting it.
    virtual void tvCtrlTasksDblClick();
    void tvCtrlTasksExpanded(TTaskViewNode* node);
    void tvCtrlTasksCollapsed(TTaskViewNode* node);
    void tvCtrlTasksEndDrag();
    // Drags over the displayed tree and the mini-tree; source is the view the drag came
    // from. The base takes logs from a log list on the tree and nothing on the mini-tree.
    virtual void tvCtrlTasksDragOver(QObject* source, QPoint pos, bool& accept);
    virtual void tvCtrlTasksDragDrop(QObject* source, QPoint pos);
    virtual void tvMiniTreeDragOver(QObject*, bool& accept) { accept = false; }
    virtual void tvMiniTreeDragDrop(QObject*) { }
    void btnMeOwnerClick();
    void btnMeCoordinatorClick();
    void btnGoClick();
    void btnShowMainClick();
    void lblMiniTreeClick();
    void miClearSelectionClick();
    void miCollapseClick();
    void miExpandClick();
    void btnIconSelectorClick();
    void btnClearIconsClick();

    // Enter in an editable box runs the action once, whether the key comes to the box that
    // has the focus or to its line edit (the line edit's own signal would come twice).
    static void OnEnterIn(QComboBox* box, std::function<void()> action);

    // The window was moved or sized by the user: docking follows once it rests.
    void ExitSizeMove();

    // Project server of the window's projects.
    TSvrInfo ProjectServer;
    TDetailWindowRoles* DetailWindow = nullptr;
    int32_t DeepestLevel = 1;
    int32_t FilteredCount = 0;
    TTaskClassIDFile ClassFile;
    std::unique_ptr<TTaskLogDragProc> LogDragProc;
    std::unique_ptr<TTreeSelectionProc> SelectionProc;
    TTaskTreeProc* TreeProc = nullptr;

    // Controls.
    QWidget* pnlMainToolBar;
    QToolButton* btnShowMain;
    QToolButton* btnGoBack;
    QToolButton* btnGoForward;
    QComboBox* cbAddress;
    QToolButton* btnGo;
    QWidget* pnlToolbar;
    QWidget* pnlBody;
    QWidget* pnlLeftBody;
    QLabel* lblMiniTree;
    TTaskTreeView* tvMiniTree;
    QMenu* popMiniTree;
    TZqSplitter* spBody;
    QWidget* pnlRightBody;
    QWidget* pnlQuickSearchTop;
    QLabel* imgIconSelector;
    QToolButton* btnIconSelector;
    QLabel* lblIconSelector;
    QComboBox* cmbTaskName;
    QComboBox* cmbOwnerID;
    QToolButton* btnMeOwner;
    QComboBox* cmbCoordinatorID;
    QToolButton* btnMeCoordinator;
    QComboBox* cbTaskClassID;
    QCheckBox* chkUnread;
    QCheckBox* chkShowSubTasks;
    QHeaderView* hcTask;
    TTaskTreeView* tvCtrlTasks;
    QLabel* pnlFilteredCaption;
    QWidget* pnlDropIcons;
    QToolButton* btnClearIcons;
    TfrTaskIcons* frIconsSelector;
    QLineEdit* edtTaskName;
    QMenu* popCtrlTasks;
    QAction* piNewTask;
    QAction* piModifyTask;
    QAction* piDeleteTask;
    QAction* piRenameTask;
    QAction* piChangeColors;
    QAction* piChangeStatus;
    QAction* piChangeOwner;
    QAction* piChangeCoordinator;
    QAction* piClearChanges;
    QAction* piTopOfCoordinate;
    QAction* piCopyName;
    QAction* piCopyNameWithLink;
    QAction* piCopyNameWithOption;
    QAction* piMarkAsRead;
    QAction* piMarkAsUnread;
    QAction* piSelectSubNodes;
    QAction* piUnselectSubNodes;
    QAction* piCollapse;
    QAction* piExpand;
    QAction* piReload;
    QStatusBar* sbControl;
    QLabel* sbRole;
    QLabel* sbOwner;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    const plat::ImageList& TaskImages() const;

private:
    void followCurrentTask(const TTaskBase* before);
    void FormCreate();
    void FormDestroy();
    void buildControls();
    void buildQuickSearch();
    void buildTaskPopup();
    // The targets, the new name and the read value of a run, taken on the GUI thread.
    void renameWorker(
        TSockThread* thread, TTaskBase* task, const TTaskKey& key, const std::string& name);
    void markReadWorker(TSockThread* thread, const std::vector<TTaskBase*>& targets,
        const std::vector<TTaskKey>& keys, bool read);
    void clearChangesWorker(TSockThread* thread, const std::vector<TTaskKey>& targets);
    void topOfCoordinateWorker(TSockThread* thread, const std::vector<TTaskKey>& targets);
    void applyRename(TTaskBase* task);
    void keepRenaming();
    void refreshTargets(const std::vector<TTaskBase*>& targets);
    // A run with the detail window's panels off meanwhile.
    uint8_t runOnServer(const TSvrInfo& server, const char* caption,
        const std::function<void(TSockThread*)>& work, const TStreamData* input = nullptr);
    std::vector<TTaskViewNode*> selectedNodesInOrder() const;
    void clearIconCells();
    void connectEvents();
    void previewKeys();
    void startDrag();
    bool treeMouseEvent(QEvent* event);
    // A narrow window takes the right pane's room from the left pane.
    void fitLeftPane();
    // The column widths LoadGeometry gives, once the tree has its width.
    void applyColumnWidths();
    void treeScrolled();
    void sectionResized();
    void mouseUpDone(const QModelIndex& rightClicked);
    TTaskViewNode* topVisibleNode() const;
    void selectAllMiniRoots();
    void setSplitterCollapsed(bool collapsed);

    class TKeyPreview;
    TKeyPreview* keyPreview_ = nullptr;
    int busy_ = 0;
    bool headerGuard_ = false;
    // The Owner column's width LoadGeometry gave a tree not laid out yet; 0 none.
    int pendingOwnerWidth_ = 0;
    bool userMoving_ = false;
    QTimer sizeMoveTimer_;
    std::unique_ptr<TDragScrollTreeViewProc> treeScroll_;
    std::unique_ptr<TDragScrollTreeViewProc> miniScroll_;
    std::unique_ptr<plat::ImageList> ownImages_;
};

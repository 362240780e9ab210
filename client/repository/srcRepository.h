#pragma once

#include "client/detail/srcDetailTabs.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoRootLock.h"
#include "client/repository/srcRepoUI.h"
#include "foundation/srcConfFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/repository/srcRepoTabPage.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <QPointer>

class TSockThread;
class TStreamData;
class QMouseEvent;
class QTreeView;
class QProgressBar;
class TRepoHistoryProc;
class TRepoUserProcess;
class TUserItemOps;
class TfrmSelectUser;
class TMessengerTree;
class TfrmRepoDirExpiration;
class TDropFiles;
class TRepoFileInfo;

class QWidget;
class QPoint;
class QObject;

// What the Repository tab needs of its project window, read when it is needed: the
// window opens its project after it made the tab.
struct TRepoWindowLink {
    std::function<int32_t()> MainPrjNo;
    std::function<int32_t()> PrjNo;
    std::function<TSvrInfo()> Server;
    std::function<void(const std::string& address, const std::string& name)> ShowAddress;
    std::function<void()> DisablePanels;
    std::function<void()> EnablePanels;
    // Every open project window takes a lock change, this one included.
    std::function<void(int32_t mainPrjNo, int32_t rootNo, bool locked)> BroadcastRootLock;
    // The window's progress bar for the background change check; none hides it.
    std::function<QProgressBar*()> ShowProgressBar;
    std::function<void()> HideProgressBar;
    std::function<bool()> WindowVisible;
    // The permission page's row operations, user picker and copied permission string.
    TUserItemOps* Items = nullptr;
    TfrmSelectUser* Picker = nullptr;
    std::string* CopiedRepoRights = nullptr;
    // The main window's navigation to an in-app address, in the same window.
    std::function<void(const std::string& address)> GoToAddress;
    // The organisation's users, named by the filter's permission entries with the picker.
    const TMessengerTree* Users = nullptr;
};

// A container of the task tree dropped on the server file list.
struct TRepoContainerRef {
    int32_t No = 0;
    std::string Name;
    bool StatusIconMode = false; // its class decides the extensions of its files
    std::string ClassName;
};

// The controller of a project window's Repository tab: it loads the roots and presets and
// activates roots. Entry points run on the GUI thread; their jobs run on the request
// runner's worker, which changes only the plain model while the busy counter is raised.
class TRepoProcess : public TRepositoryTab {
public:
    TRepoProcess(
        TRepoLogin login, const std::string& repoInfoFolder, TSvrInfo server, int32_t mainPrjNo);
    ~TRepoProcess() override;
    TRepoProcess(const TRepoProcess&) = delete;
    TRepoProcess& operator=(const TRepoProcess&) = delete;

    // Roots and public presets from the server, then the private presets: the job's
    // result (0 done, 1 failed, 2 cancelled).
    uint8_t LoadRepository();
    // Activates an inactive root (its trees, rights and pairing) or drops an active one's
    // trees. 1 when refused: not a root, busy, locked for a user who is not an
    // administrator, or no local home.
    uint8_t ToggleRootActive(TRepoDirNode* rootNode);
    bool EnsureLocalHome(TRepoRootInfo& root, TSockThread* thread);
    // An administrator, or an entry of the user, of one of his groups or a modifier that
    // grants any of CD..CR.
    bool HasAnyRootRight(const TPrjUserAdvList& entries) const;

    // The roots and public presets of a (7,15) reply.
    void ReadRootList(TStreamData& params);

    // The worker routines of the two jobs.
    void LoadRepositoryWork(TSockThread* thread);
    void LoadRootWork(TSockThread* thread);
    bool LoadServerTree(TSockThread* thread, TRepoDirNode* root);
    bool LoadLocalTree(TSockThread* thread, TRepoDirNode* localRoot);

    // The tab's controls for a project window; the window takes the page.
    void CreatePage(TRepoWindowLink link);
    TRepoTabPage* View() const { return view_; }

    // TRepositoryTab
    QWidget* Page() override;
    void RepositoryTabShown() override;
    void DirChangeCheckTick() override;
    bool IsTransferRunning() const override { return Queue && Queue->IsRunning(); }
    void SetSmartTransferImages(bool ctrlHeld) override;
    bool GotoAddress(const std::vector<std::string>& names) override;
    void ApplyLockChange(int32_t mainPrjNo, int32_t rootNo, bool locked) override;
    void Shutdown() override;
    void LoadGeometry(const TRepoTabGeometry& geometry) override;
    TRepoTabGeometry SaveGeometry() const override;

    // Selection changes of the two visible trees: the twin is selected and both file
    // lists show the pair. Ignored while busy.
    void ServerDirSelected(TRepoDirInfo* dir);
    void LocalDirSelected(TRepoDirInfo* dir);
    bool RepositoryTabChange(int page);
    void ReloadSelectedRoot();
    void ReloadLocalTree();
    void RefreshServerFiles();
    void RefreshLocalFiles();
    static TRepoDirNode* GetRootNode(TRepoDirNode* node) { return TRepoUIProc::GetRootNode(node); }
    std::string GetDirectoryAddress(TRepoDirNode* node) const;
    // The file list of a server directory, fetched when it is stale or forced.
    // afterListing runs on the listing job's worker once the list is in (or could not be
    // had); with no job, it does not run.
    TRepoDirInfo* LoadServerFilesIfNeeded(
        TRepoDirNode* node, bool force, const std::function<void()>& afterListing = {});

    // The mouse rules of both trees: a press (true when it is consumed) and a drag start.
    bool TreeMouseDown(QTreeView* tree, QMouseEvent* event);
    void TreeStartDrag(QTreeView* tree);
    // F2, Del and F4 of a tree or a file list (not while a name is edited): true when the
    // key was taken.
    bool TreeKeyDown(bool local, int key);
    bool FileListKeyDown(bool local, int key);
    // In-place editing only on request, never of a root or a container prefix row.
    void EditNodeName(TRepoDirInfo* dir, bool local);
    void EditFileName(bool local, int row);
    void ResetEditRequest() { MouseRules.EditRequest = false; }
    bool MayEditNode(const QModelIndex& index) const;
    bool MayEditFile(bool local, const QModelIndex& index) const;
    // The selected nodes' descendants join the selection (all, or the filter's matches),
    // or leave it.
    void SelectSubDirectories(bool local, bool all);
    void UnselectSubDirectories(bool local);
    // The twin's node and the full-tree node follow a node opened or closed.
    void SyncExpanded(bool local, const QModelIndex& index, bool expanded);
    // The container of the selected prefix row, in the main window.
    void GoToContainer(bool local);
    // The selected local row: a prefix row's container, or the file with the desktop's
    // opener.
    void OpenLocalFile();

    TTreeMouseRules MouseRules;
    // Administrators: roots and their locks. Each refusal has shown its box.
    bool CheckRootSelected();
    void CreateRoot();
    void ModifyRoot();
    void DeleteRoot();
    // Worker of "Delete": (7,18); the tree and list changes go through the GUI thread.
    void DeleteRootJob(TSockThread* thread, int32_t rootNo, const std::string& rootName);
    void ChangeLocalRootPath();
    void SetRootLocked(bool locked);
    void LogLockChange(const TRepoRootInfo& root, bool locked, bool showInPane);
    void DirChangeCheckDone(const std::vector<TDirChange>& changes);
    int TickCount = 0;
    bool ChangeCheckRunning = false;
    // Asks what to do with the folder of a deleted root: IDYES, IDNO or IDCANCEL.
    std::function<int(const TRepoRootInfo& root)> AskDeleteLocalHome;
    // The local home of a deleted root goes to the trash; false, with the reason, when it
    // may not or could not.
    std::function<bool(const std::string& folder, std::string& error)> TrashLocalHome;

    // Server directories; each refusal has shown its box. A rename returns the text the
    // node keeps.
    void CreateServerDirectory();
    std::string RenameServerDirectory(TRepoDirInfo* dir, const QString& newText);
    void MoveServerDirectories(TRepoDirInfo* target);
    void DeleteServerDirectories();
    // The selected directories of a side that may go, after their confirmation.
    bool CollectDirectoriesToDelete(bool local, std::vector<TRepoDirNode*>& nodes);
    bool DeleteServerDirectory(TSockThread* thread, TRepoDirNode* node, const std::string& namesPath);
    void ChangeDirectoryOwner();
    void ChangeDirectoryExpiration();
    // Deletes from the server what the selected directories' local twins lack.
    void CleanUpServer();
    // A drop on the server tree at pos (viewport coordinates).
    void ServerTreeDragDrop(QObject* source, const QPoint& pos);
    // The dialogs of these commands; unset, the tab's own forms ask.
    std::function<std::optional<QString>()> AskDirectoryName;
    std::function<bool(const std::vector<std::string>& hiddenLines)> ConfirmHiddenDirs;
    std::function<bool(const TRepoDirInfo& dir, int32_t& ownerNo, std::string& ownerId)> AskDirectoryOwner;
    std::function<bool(TfrmRepoDirExpiration& form)> ShowExpiration;

    // Local folders and files below the roots' local homes; the tree and records change
    // only when the disk did. Renames return the text the node or row keeps.
    void CreateLocalDirectory(TRepoDirInfo* dir, const QString& name);
    std::string RenameLocalDirectory(TRepoDirInfo* dir, const QString& newText);
    void DeleteLocalDirectories();
    bool DeleteLocalDirectory(TRepoDirNode* node);
    QString RenameLocalFile(int row, const QString& newText);
    void DeleteLocalFiles();
    bool DeleteLocalFile(TRepoDirInfo& dir, TRepoFileInfo& file, const std::string& folder);
    void MoveLocalDirectories(TRepoDirInfo* target);
    // Trashes what the server lacks in the selected local folders.
    void CleanUpLocal();
    void MoveLocalFiles(TRepoDirInfo* target);
    // A drop on the local tree at pos: its folders or the local list's files.
    void LocalTreeDragDrop(QObject* source, const QPoint& pos);
    // Desktop files dropped on the local list: kept, then copied or moved by the menu.
    void ShowDropMenu(const QStringList& paths);
    void CopyDroppedFiles(bool move);
    std::vector<QString> DroppedFiles;
    // Moves a local item to the trash; unset, the desktop's trash.
    std::function<bool(const std::string& path, std::string& error)> TrashLocalItem;

    // A FIXED root's path offered as its local home: true when the user takes it.
    std::function<bool(const TRepoRootInfo& root)> ConfirmFixedRoot;
    // The folder question for a root without a local home (the tab's dialog); true when
    // it set LocalHome.
    std::function<bool(TRepoRootInfo& root)> AskLocalRootPath;

    // The server file list's commands. The rows are read on the GUI thread before a job
    // starts: its worker never touches the list.
    void DeleteServerFiles();
    bool DeleteServerFilesRequest(TSockThread* thread, TRepoDirInfo& dir,
        std::vector<TRepoFilePrefix*> prefixes, std::vector<TRepoFileInfo*> files,
        const std::string& namesPath);
    void MoveServerFiles(TRepoDirInfo* target);
    void MoveServerFilesWork(TSockThread* thread, TRepoDirInfo& source, TRepoDirInfo& target,
        std::vector<TRepoFileInfo*> files, std::vector<TRepoFilePrefix*> prefixes,
        const std::string& from, const std::string& to);
    // The caption the row keeps: the new name only when the rename succeeded.
    std::string RenameServerFile(int row, const std::string& newName);
    void ChangeFileOwner();
    void DiffFiles();
    void DiffFilesWork(TSockThread* thread, TRepoTransQueueItem& row, const std::string& tempFolder,
        const std::string& localPath);
    void UploadFiles(const std::vector<std::string>& paths);
    void AddFilesFromDialog();
    void AddContainerPrefixes(const std::vector<TRepoContainerRef>& containers);
    // Empty files named after the selected containers, queued for upload.
    void CreateFilesFromContainers();
    // The filter: both visible trees rebuilt, the lists emptied and the selection shown
    // again; the apply button is down while the filter is applied.
    void ApplyFilter();
    void ShowFilterDialog();
    // Tests answer the dialog's questions through it before it shows.
    std::function<void(class TfrmRepoFilter&)> PrepareFilterDialog;
    void ClearFilter();
    // Nothing for an index outside the presets.
    void ApplyPreset(int index);
    void LinkModeChanged();
    void CollectLinkedNames();

    // A picker in place of the teams' owner picker, which gives the chosen number and ID.
    std::function<std::optional<std::pair<int32_t, std::string>>(int32_t ownerNo)> PickOwner;
    // The containers selected in the task tree, in its selection order.
    std::function<std::vector<TRepoContainerRef>()> SelectedContainers;
    // The options dialog on a page.
    std::function<void(int page)> OpenOptions;
    // The user-data "Temp" folder: temporary copies for comparisons.
    std::string TempFolder;

    std::unique_ptr<TRepoUIProc> RepoUI;
    std::unique_ptr<TRepoTransQueue> Queue;
    std::unique_ptr<TRepoUserProcess> UserProcess;
    std::unique_ptr<TRepoHistoryProc> HistoryProcess;
    TSvrInfo Server;
    TRepoDirNode* WorkNode = nullptr; // the root a load job works on
    bool Loaded = false;

private:
    // Runs a job with the views disabled and the panels of the window off.
    uint8_t runJob(const std::string& caption, std::function<void(TSockThread*)> work);
    void showPair(TRepoDirInfo* server, TRepoDirInfo* local, bool fromLocal);
    void rebuildRootViews(TRepoDirNode* serverRoot);
    void dropRootViews(TRepoDirNode* serverRoot);
    void selectVisible(bool local, TRepoDirInfo* dir);
    TRepoDirInfo* selectedDir(bool local) const;
    void connectPage();
    void connectInput();
    void connectTransferButtons();
    void updateServerTreeMenu(TRepoDirInfo* dir);
    void updateLocalTreeMenu(TRepoDirInfo* dir);
    void updateFileMenu(bool local);
    const TRepoFileRow* firstSelectedRow(bool local) const;
    // The queue page, the queue's links to the tab and the file commands.
    void connectQueue();
    void fillPresetBox();
    void deactivateRoot(TRepoDirNode* rootNode);
    void closeLockedRoot(int32_t rootNo);
    void launchChangeCheck();
    void addRootViews(TRepoRootInfo* root);
    void removeRootViews(TRepoDirInfo* serverRoot);
    void sortRootViews();
    void clearFilter();
    void connectAdministration();
    void connectServerFiles();
    // The server list's rename commit reaches the controller no more.
    void disconnectServerFiles();
    void connectFilterCommands();
    void updateServerFileCommands(bool isFile, bool isPrefix);
    void showStatusPage(int page, TSockThread* thread);
    void connectDirectoryCommands();
    // Each node of the side's full tree is Selected as its visible node is; the selected
    // ones in selection order.
    std::vector<TRepoDirNode*> markSelection(bool local);
    // A side's folders or list rows dropped on its tree; both lists then show the
    // dropped-on side's selection at the top rows they showed before.
    void dropOnTree(bool local, QObject* source, const QPoint& pos);
    bool refuseTypedName(const std::optional<std::string>& name);
    std::optional<QString> askName();
    bool trashLocal(const TRepoDirInfo& dir, const QString& path);
    void logLocal(const std::string& line);
    // The owner picker over the teams, opened at the current owner.
    std::optional<std::pair<int32_t, std::string>> askOwner(int32_t ownerNo);
    // The selected server directory of an owner change: none when the login may not change
    // owners, when none is selected (after its box) or while its root is off.
    TRepoDirInfo* ownerChangeDir();

    TRepoWindowLink link_;
    TDropFiles* localDrop_ = nullptr; // owned by the page
    QPointer<TRepoTabPage> view_;
    bool shutDown_ = false;
    // The context of the page's deferred steps and filters that reach into the controller:
    // freed at Shutdown, so none of them runs on a controller that is going.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    // The former multi-selection of a tree a plain click reduced, for a drag that follows.
    std::vector<QPersistentModelIndex> setAside_;
    QTreeView* setAsideTree_ = nullptr;
    // Cleared when the controller goes: a background check that ends later finds nothing.
    std::shared_ptr<TRepoProcess*> self_ = std::make_shared<TRepoProcess*>(this);
};

// Whether the folder of a deleted root may go to the trash: a full path, no link, not "/",
// not the home folder and not one that holds it.
bool IsTrashableRootHome(const std::string& folder, const std::string& homeFolder);

// Whether a FIXED root's path may serve as a local home: absolute, not "/" and not the
// home folder itself.
bool IsUsableFixedRoot(const std::string& path, const std::string& homeFolder);

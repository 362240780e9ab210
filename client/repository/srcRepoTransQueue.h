#pragma once

#include "client/repository/srcRepoTransQueueItem.h"
#include "client/repository/srcRepoUI.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcConfFile.h"

#include <QTimer>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TSockThread;
class TStreamData;
class TRepoTransQueueThread;
class TRepoQueueModel;
class QItemSelectionModel;
class QTreeView;
class TRepoTabPage;

// Where workers wait while the queue is held (Stop's question, a root lock): before they
// take a row, before they send its request and at each piece of a file.
class TRepoPauseGate {
public:
    // Holds nest: the workers go on after the last release.
    void Hold();
    void Release();
    // Returns at once unless held; while held, until released or the flag is set.
    void Pass(const std::atomic<bool>& aborted);
    // Wakes the waiters so that they see their aborted flag.
    void Wake();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<int> holds_ { 0 }; // a root lock may come while Stop's question holds them
};

// The prepare step's last prepared directory.
struct TTransDirInfo {
    int32_t RootNo = 0;
    int32_t DirNo = 0;
    std::string NamesPath;
    TRepoDirInfo* ServerDir = nullptr;
    TRepoDirInfo* LocalDir = nullptr;
};

// A local folder's files as a file list holds them, read off the GUI thread where it can
// be, and the lines for the names that can never go to the server, in the folder's order
// (UTF-8, for TRepoUIProc::AddRefusedLocalLine).
// Each entry comes with its shared count in one allocation, made on the listing thread.
struct TLocalFolderFiles {
    std::vector<std::shared_ptr<TRepoFileInfo>> Files;
    std::vector<std::string> Refused;
};

// The plain files of the folder (a path ending in '/'); state files and our temporary
// files are left out.
TLocalFolderFiles ReadLocalFolderFiles(const std::string& folder);

// The transfer queue of the Repository tab: rows of uploads, downloads and directory
// creations, run by up to ten workers on connections of their own. Its rows, list and
// totals belong to the GUI thread; a worker touches only the row it holds, and the byte
// counters by atomic adds.
class TRepoTransQueue {
public:
    static constexpr int MaxWorkers = 10;
    enum State : uint8_t { qsIdle = 0, qsPreparing = 1, qsTransferring = 2 };

    explicit TRepoTransQueue(TRepoUIProc& ui);
    // Aborts a run and waits, serving the GUI thread, until every worker has ended.
    ~TRepoTransQueue();
    TRepoTransQueue(const TRepoTransQueue&) = delete;
    TRepoTransQueue& operator=(const TRepoTransQueue&) = delete;

    // (7,4) on the thread's connection into the directory's file list. A directory without
    // any of CD..CR is not asked for: its files are dropped.
    bool LoadServerFiles(TSockThread* thread, TRepoDirInfo& dir, const std::string& namesPath);
    // Prefixes (own and longer first) and files of a (7,4) reply; no longer stale. The names
    // path names the directory in the lines of refused names.
    void ReadServerFiles(TRepoDirInfo& dir, TStreamData& reply, const std::string& namesPath);
    // The plain files of the directory's local folder, after linked copies of its server
    // twin's prefixes. State files and our temporary files are left out. A listing started
    // beforehand is taken instead of reading the folder again.
    bool ReadLocalFiles(TRepoDirInfo& dir, const std::string& namesPath,
        std::future<TLocalFolderFiles> listing = {});
    // Reads the folder's files on a thread of its own, for a ReadLocalFiles to come.
    static std::future<TLocalFolderFiles> StartLocalListing(
        const TRepoDirInfo& dir, const std::string& namesPath);

    bool IsRunning() const {
        const uint8_t state = state_.load();
        return state == qsPreparing || state == qsTransferring;
    }
    uint8_t GetState() const { return state_.load(); }
    // Also workers of an aborted run that have not ended yet.
    bool HasLiveWorkers() const { return liveWorkers_ > 0; }
    // Rows may be removed or moved: idle, and no aborted worker still holds one.
    bool CanEditList() const { return !IsRunning() && liveWorkers_ == 0; }

    // A new waiting row; a file gives name, time, size, twin and change-owner flag. A
    // row whose local path cannot be made (a refused name, outside the local home, a name
    // the code page cannot hold) or whose file is too big for the wire is refused with a
    // red line: nothing.
    TRepoTransQueueItem* AddItem(TRepoRootInfo& root, int32_t dirNo, const TRepoFileInfo* file,
        uint8_t kind, const std::string& localPath, const std::string& relPath);
    // A row per file in the local folder of relPath; a download over a paired local file
    // takes the local file's name, and localFolder, when given, stands for that folder.
    void AddFiles(TRepoRootInfo& root, int32_t dirNo, const std::vector<TRepoFileInfo*>& files,
        uint8_t kind, const std::string& relPath,
        const std::optional<std::string>& localFolder = std::nullopt);

    int Count() const { return static_cast<int>(rows_.size()); }
    TRepoTransQueueItem* Item(int row) const;
    int RowOf(const TRepoTransQueueItem* item) const;
    int64_t TotalBytes() const { return totalBytes_.load(); }
    int64_t DoneBytes() const { return doneBytes_.load(); }
    int32_t ItemCount() const { return itemCount_; }
    int32_t DoneCount() const { return doneCount_.load(); }
    TRepoQueueModel& Model() { return *model_; }
    // The list's selection; rows are the model's.
    void SetSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }

    // Every total zeroed, then the rows still queued counted in again.
    void RecountTotals();
    void Clear();
    void DeleteSelected();
    void MoveSelectedUp();
    void MoveSelectedDown();
    // The row dropped on another: remembered for the pop-up's choice.
    void QueueDragDrop(int dragRow, int dropRow);
    void MoveDraggedItem(bool before);
    void SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return sortAscending_; }

    // Holds the workers; each whose row belongs to the root gets "Locked", waiting rows of
    // the root go. Returns how many rows it touched.
    int ApplyRootLock(int32_t rootNo);
    int DropRootItems(int32_t rootNo);

    // The tab's file commands: the selected files of one side, or of both for a
    // synchronisation, become rows; with the start-at-once flag the run starts.
    void EnqueueUploadFiles(const TSvrInfo& server, bool smart);
    void EnqueueDownloadFiles(const TSvrInfo& server, bool smart);
    void EnqueueSyncFiles(const TSvrInfo& server);
    // The directory commands: the selected directories' files (and, for a directory
    // without any, the directory itself) become rows. Each step returns false when the job
    // must stop.
    void EnqueueUploadDirs(const TSvrInfo& server, bool smart);
    void EnqueueDownloadDirs(const TSvrInfo& server, bool smart);
    void EnqueueSyncDirs(const TSvrInfo& server);
    bool QueueUploadDirectory(TSockThread* thread, TRepoDirNode* local, bool smart);
    bool QueueDownloadDirectory(TSockThread* thread, TRepoDirNode* server, bool smart);
    bool QueueSyncDirectory(TSockThread* thread, TRepoDirNode* server);
    // The rights an upload from the local folder gets: its twin's, else those of the
    // closest paired ancestor when it lets one create below it, else none.
    static std::string UploadRights(const TRepoDirInfo& local);
    // Drops, with a red line each, the files the upload rule refuses; a replacing upload
    // allowed by the container rule gets the change-owner flag. True when one was dropped.
    bool DropForbiddenUploads(std::vector<TRepoFileInfo*>& files, const std::string& rights,
        const TRepoDirInfo* server, const std::string& rootName, const std::string& relPath);
    void GetSelectedFiles(QTreeView* list, std::vector<TRepoFileInfo*>& out) const;
    void GetSelectedPrefixes(QTreeView* list, std::vector<TRepoFilePrefix*>& out) const;
    // A directory's files that pass the filter; of them the newer or unpaired ones, or the
    // unpaired ones.
    void CollectFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out);
    void CollectNewerFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out);
    void CollectUnpairedFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out);
    static void RemoveFilesInStates(
        std::vector<TRepoFileInfo*>& files, std::initializer_list<uint8_t> states);
    // The file list shows exactly these files (or the twins of these) selected.
    void SelectRows(bool local, const std::vector<TRepoFileInfo*>& files);
    void SelectTwinRows(bool local, const std::vector<TRepoFileInfo*>& files);

    // The prepare job, then the workers; parallel is the "REPO_TRANS_COUNT" setting.
    void Start(const TSvrInfo& server, int parallel);
    void StartWorkers(const TSvrInfo& server, int parallel);
    void Stop();
    // Each worker is told to stop, its row cancelled and its connection shut; the queue is
    // idle at once, while the workers end in their own time.
    void AbortWorkers();
    // GUI thread: waits, serving hand-offs, until every worker has ended; false on time-out.
    bool WaitWorkersEnded(int timeoutMs = -1);
    void ShowProgress();

    // Upload, download and directory creation for one row, on a worker (or a job thread for
    // a download); 1 on success, else the failing code with a red line.
    TRepoDirInfo* MakeServerDirectory(TSockThread* thread, TRepoRootInfo& root,
        const std::string& parentNames, const std::string& parentNumbers,
        const std::string& name, TRepoDirInfo* parent);
    int UploadFile(TSockThread* thread, TRepoTransQueueItem& row);
    int DownloadFile(TSockThread* thread, TRepoTransQueueItem& row);

    // The "Preparing..." job: every row waits again and finds its directories; missing
    // server directories are made top-down and missing local folders created.
    void PrepareJob(TSockThread* thread);
    bool PrepareServerDirectory(TSockThread* thread, TRepoTransQueueItem& row);
    bool PrepareLocalDirectory(TSockThread* thread, TRepoTransQueueItem& row);
    TRepoDirInfo* AddServerTwinDirectories(TSockThread* thread, TRepoDirInfo* local);
    TRepoDirInfo* AddLocalTwinDirectories(TRepoDirInfo* server);

    // Worker side, under the queue's lock: the row the worker held is finished with its
    // result and the next waiting row, in list order, is handed out (none once the run is
    // over). What the list shows follows on the GUI thread.
    TRepoTransQueueItem* FinishAndTakeNext(
        TRepoTransQueueThread* worker, TRepoTransQueueItem* finished, int result);
    void WorkerFinished(int slot, uint64_t run);
    TRepoPauseGate& Gate() { return gate_; }
    // A row's bytes: its share of the run's done bytes, and a frame longer or shorter than
    // the listed size corrects the total.
    void AddDoneBytes(int64_t delta) { doneBytes_ += delta; }
    void AddTotalBytes(int64_t delta) { totalBytes_ += delta; }

    // What the tab gives the queue.
    std::function<void(bool on)> SetControlsEnabled;
    std::function<void(bool start, bool stop)> SetButtons;
    // Runs a job under the request runner; its result 0 done, 1 failed, 2 cancelled.
    std::function<uint8_t(const std::string& caption, std::function<void(TSockThread*)> work)>
        RunJob;
    std::function<void(int page)> ShowStatusPage; // 0 log, 1 queue
    std::function<void()> ReloadFileLists; // after a run
    // The rows in transfer repaint only while the queue page shows.
    std::function<bool()> QueueShown;
    // After the prepare step; rebuilt when it made directories.
    std::function<void(bool rebuilt)> RepaintTrees;
    // "Would you like to cancel?"; true for Yes.
    std::function<bool()> AskCancel;
    std::function<void(const std::string& files, const std::string& size, int percent)>
        OnProgress;
    // The old file of a download goes to the trash with "BACK_REPO_FILE".
    std::function<bool(const std::string& path)> MoveToTrash;
    bool BackRepoFile = true;
    bool StartAtOnce = false; // the Ctrl key over the tab
    std::function<void()> OnStartAtOnceCleared; // the transfer buttons' images go back
    std::function<int()> ParallelCount; // "REPO_TRANS_COUNT"
    TRepoTabPage* View = nullptr; // the tab's lists and trees
    int ReloadPauseMs = 1000;

private:
    friend class TRepoTransQueueThread;
    // A row as AddItem makes it, not yet in the list; none, with its red line, when refused.
    std::unique_ptr<TRepoTransQueueItem> makeItem(TRepoRootInfo& root, int32_t dirNo,
        const TRepoFileInfo* file, uint8_t kind, const std::string& localPath,
        const std::string& relPath);
    // The rows join the end of the list and its totals together; the last of them, none
    // when there were none.
    TRepoTransQueueItem* appendItems(std::vector<std::unique_ptr<TRepoTransQueueItem>>& items);
    void removeRow(int row);
    void sweepFinished();
    void scheduleSweep();
    int firstSelectedRow() const;
    void selectRow(int row);
    void moveRow(int from, int to);
    void setState(uint8_t state);
    // The run is over for the queue: finished rows swept, totals and labels counting what
    // is left, the controls back. The caller schedules the reload.
    void endRun();
    // The lists read again after the pause, once no other job of the tab is running.
    void scheduleReload();
    void reloadWhenIdle(const std::weak_ptr<bool>& alive);
    TRepoTransQueueItem* findNextWaiting();
    void finishItem(TRepoTransQueueThread* worker, TRepoTransQueueItem* row, int result);
    // Any thread: the list repaints and sweeps its finished rows soon, once for many rows.
    void postRefresh();
    // GUI thread: tells the list, then holds the next hand-off back for a moment.
    void refresh();
    bool takeStartAtOnce();
    void queueUploads(TRepoDirInfo& local, std::vector<TRepoFileInfo*> files,
        const std::string& rights, bool& skipped);
    void queueDownloads(TRepoDirInfo& server, const std::vector<TRepoFileInfo*>& files);
    void afterEnqueue(const TSvrInfo& server, bool logPage, bool start);
    void runDirectoryJob(const TSvrInfo& server, std::function<void(TSockThread*)> work);
    // Both lists of a pair as they are now (the shown pair's are current already).
    bool listPair(TSockThread* thread, TRepoDirInfo* server, TRepoDirInfo* local);
    // The root node of a row being prepared; none, with its red line, when the root is gone.
    TRepoDirNode* prepareRoot(TSockThread* thread, const TRepoTransQueueItem& row);
    // The row's result: its line in the colour of success, else red unless the row was
    // cancelled or locked; a connection used for a failed request closes.
    // A failure's cause (a system error number) goes to the line and to the row.
    int endTransfer(TSockThread* thread, TRepoTransQueueItem& row, int result, bool sent,
        const std::string& text, TRepoLogColour done, int cause = 0);
    // The file frame of a download into a temporary file of the folder, then in place; a
    // failure of the disk leaves its error number in cause.
    int receiveDownload(TSockThread* thread, TRepoTransQueueItem& row, const std::string& folder,
        std::string& text, int& cause);
    std::string localPathOf(const TRepoRootInfo& root, const std::string& relPath,
        const std::string& name, const std::optional<std::string>& folder) const;

    TRepoUIProc& ui_;
    std::vector<std::unique_ptr<TRepoTransQueueItem>> rows_;
    std::unique_ptr<TRepoQueueModel> model_;
    QItemSelectionModel* selection_ = nullptr;
    uint8_t sortColumn_ = 4;
    bool sortAscending_ = true;
    std::atomic<uint8_t> state_ { qsIdle };
    std::array<TRepoTransQueueThread*, MaxWorkers> slots_ {};
    int workerCount_ = 0;
    int liveWorkers_ = 0;
    std::atomic<uint64_t> run_ { 0 };
    std::atomic<int64_t> totalBytes_ { 0 };
    std::atomic<int64_t> doneBytes_ { 0 };
    int32_t itemCount_ = 0;
    std::atomic<int32_t> doneCount_ { 0 };
    // Workers take and finish rows under it; the GUI thread holds it while it removes rows
    // or looks at what a worker holds during a run.
    mutable std::mutex takeMutex_;
    std::atomic<bool> refreshPosted_ { false };
    std::atomic<bool> refreshDirty_ { false }; // a row changed since the list was last told
    size_t nextWaiting_ = 0; // no waiting row before it
    std::atomic<bool> treesChanged_ { false }; // the prepare step made directories
    int dragRow_ = -1;
    int dropRow_ = -1;
    QTimer progressTimer_;
    QTimer sweepTimer_;
    QTimer refreshTimer_;
    TRepoPauseGate gate_;
    TSvrInfo server_;
    std::vector<int32_t> pendingLocks_; // roots locked while the prepare step ran
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "REPO_TRANS_COUNT" as a worker count: outside 1..10 the nearest bound.
int ClampWorkerCount(int setting);

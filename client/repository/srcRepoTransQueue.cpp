#include "client/repository/srcRepoTransQueue.h"

#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoQueueModel.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/repository/srcRepoTransQueueThread.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"

#include <QFile>
#include <QItemSelectionModel>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

std::string RootName(const TRepoDirInfo& dir) {
    return dir.RootInfo ? dir.RootInfo->Name : std::string();
}

// GetFileSize64(path) >= FrameFileLimit, for rows a folder of many files queues on the GUI
// thread. A file its folder's listing measured is taken at that size; any other takes one
// status call below the limit, and only a file the status finds that big is opened to see
// whether it can be read. The upload measures the file again before it sends.
bool TooBigToSend(const std::string& path, std::optional<int64_t> listedSize) {
    if (listedSize) {
        return *listedSize >= FrameFileLimit;
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < FrameFileLimit) {
        return false;
    }
    return GetFileSize64(path) >= FrameFileLimit;
}

} // namespace

void TRepoPauseGate::Hold() {
    std::lock_guard lock(mutex_);
    ++holds_;
}

void TRepoPauseGate::Release() {
    {
        std::lock_guard lock(mutex_);
        holds_ = std::max(0, holds_ - 1);
    }
    changed_.notify_all();
}

void TRepoPauseGate::Pass(const std::atomic<bool>& aborted) {
    // Every piece of every file passes here: an open gate costs no lock.
    if (holds_.load() == 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return holds_.load() == 0 || aborted.load(); });
}

void TRepoPauseGate::Wake() {
    // Under the lock, so a waiter between its check and its sleep cannot miss it.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

int ClampWorkerCount(int setting) {
    return std::clamp(setting, 1, TRepoTransQueue::MaxWorkers);
}

TRepoTransQueue::TRepoTransQueue(TRepoUIProc& ui)
    : MoveToTrash(DeleteToRecycleBin)
    , ui_(ui)
    , model_(std::make_unique<TRepoQueueModel>(rows_)) {
    // Finished rows leave the list in batches: one removal per row would make a run of many
    // small files quadratic in the list's length.
    sweepTimer_.setInterval(100);
    sweepTimer_.setSingleShot(true);
    QObject::connect(&sweepTimer_, &QTimer::timeout, [this] { sweepFinished(); });
    // Ten workers change a row every few microseconds: the list hears of them at most every
    // 20 ms, so that the GUI thread is not woken for nearly every file.
    refreshTimer_.setInterval(20);
    refreshTimer_.setSingleShot(true);
    QObject::connect(&refreshTimer_, &QTimer::timeout, [this] {
        if (refreshDirty_.load()) {
            refresh();
            return;
        }
        refreshPosted_.store(false);
        // A change made just before the flag fell found it still up and posted nothing.
        if (refreshDirty_.load() && !refreshPosted_.exchange(true)) {
            refresh();
        }
    });
    progressTimer_.setInterval(500);
    QObject::connect(&progressTimer_, &QTimer::timeout, [this] {
        if (!IsRunning()) {
            return;
        }
        if (QueueShown && !QueueShown()) {
            return;
        }
        std::vector<int> moving;
        {
            std::lock_guard lock(takeMutex_);
            for (TRepoTransQueueThread* w : slots_) {
                if (w != nullptr && w->CurrentItem() != nullptr
                    && w->CurrentItem()->Status() == rtsTransferring) {
                    moving.push_back(RowOf(w->CurrentItem()));
                }
            }
        }
        for (int row : moving) {
            model_->RowChanged(row);
        }
        ShowProgress();
    });
}

TRepoTransQueue::~TRepoTransQueue() {
    *alive_ = false;
    AbortWorkers();
    WaitWorkersEnded();
}

TRepoTransQueueItem* TRepoTransQueue::Item(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<size_t>(row)].get() : nullptr;
}

int TRepoTransQueue::RowOf(const TRepoTransQueueItem* item) const {
    const auto it = std::find_if(
        rows_.begin(), rows_.end(), [item](const auto& r) { return r.get() == item; });
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

std::string TRepoTransQueue::localPathOf(const TRepoRootInfo& root, const std::string& relPath,
    const std::string& name, const std::optional<std::string>& folder) const {
    if (folder) {
        const auto local = RepoNameToLocal(name);
        return local && IsAcceptedRepoName(name) ? *folder + *local : std::string();
    }
    return RepoLocalFile(root.LocalHome, relPath, name).value_or(std::string());
}

TRepoTransQueueItem* TRepoTransQueue::AddItem(TRepoRootInfo& root, int32_t dirNo,
    const TRepoFileInfo* file, uint8_t kind, const std::string& localPath,
    const std::string& relPath) {
    std::vector<std::unique_ptr<TRepoTransQueueItem>> one;
    if (auto item = makeItem(root, dirNo, file, kind, localPath, relPath)) {
        one.push_back(std::move(item));
    }
    return appendItems(one);
}

std::unique_ptr<TRepoTransQueueItem> TRepoTransQueue::makeItem(TRepoRootInfo& root, int32_t dirNo,
    const TRepoFileInfo* file, uint8_t kind, const std::string& localPath,
    const std::string& relPath) {
    auto item = std::make_unique<TRepoTransQueueItem>();
    item->Kind = kind;
    item->RootNo = root.No;
    item->RootName = root.Name;
    item->DirNo = dirNo;
    item->RelPath = relPath;
    item->LocalPath = localPath;
    if (file != nullptr) {
        item->FileName = file->Name;
        item->FileTime = TFileTime { file->FileTimeLow, file->FileTimeHigh };
        item->Size.store(file->Size);
        item->Overwrite = file->Twin() != nullptr;
        item->ChangeOwner = file->ChangeOwner;
    }
    if (localPath.empty()) {
        ui_.AddLogLine("Cannot queue (name not allowed here) : [" + root.Name + "] "
                + PrintableRepoName(relPath + item->FileName),
            TRepoLogColour::Red);
        return nullptr;
    }
    if (kind == rtkUpload
        && TooBigToSend(localPath, file ? file->ListedSize : std::nullopt)) {
        // Sizes travel in 32 bits.
        ui_.AddLogLine("Cannot queue (file of 2 GB or more) : [" + root.Name + "] "
                + item->DisplayPath().substr(root.Name.size() + 2),
            TRepoLogColour::Red);
        return nullptr;
    }
    return item;
}

TRepoTransQueueItem* TRepoTransQueue::appendItems(
    std::vector<std::unique_ptr<TRepoTransQueueItem>>& items) {
    if (items.empty()) {
        return nullptr;
    }
    for (const auto& item : items) {
        totalBytes_ += item->Size.load();
    }
    itemCount_ += static_cast<int32_t>(items.size());
    // Rows may join while a run goes on; its workers look for rows under the lock. The list
    // hears of them once, however many there are.
    std::lock_guard lock(takeMutex_);
    const int first = Count();
    model_->BeginInsert(first, first + static_cast<int>(items.size()) - 1);
    rows_.insert(
        rows_.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    model_->EndInsert();
    items.clear();
    return rows_.back().get();
}

void TRepoTransQueue::AddFiles(TRepoRootInfo& root, int32_t dirNo,
    const std::vector<TRepoFileInfo*>& files, uint8_t kind, const std::string& relPath,
    const std::optional<std::string>& localFolder) {
    std::vector<std::unique_ptr<TRepoTransQueueItem>> items;
    items.reserve(files.size());
    for (TRepoFileInfo* file : files) {
        // A paired local file in other letter case is the one a download replaces.
        const std::string& name
            = kind == rtkDownload && file->Twin() ? file->Twin()->Name : file->Name;
        if (auto item = makeItem(
                root, dirNo, file, kind, localPathOf(root, relPath, name, localFolder), relPath)) {
            items.push_back(std::move(item));
        }
    }
    appendItems(items);
}

void TRepoTransQueue::RecountTotals() {
    totalBytes_ = 0;
    doneBytes_ = 0;
    itemCount_ = 0;
    doneCount_ = 0;
    for (const auto& row : rows_) {
        totalBytes_ += row->Size.load();
        ++itemCount_;
    }
}

void TRepoTransQueue::removeRow(int row) {
    TRepoTransQueueItem* item = Item(row);
    if (item == nullptr) {
        return;
    }
    model_->BeginRemove(row, row);
    rows_.erase(rows_.begin() + row);
    model_->EndRemove();
    nextWaiting_ = std::min(nextWaiting_, static_cast<size_t>(row));
}

void TRepoTransQueue::Clear() {
    if (!CanEditList()) {
        return;
    }
    model_->BeginReset();
    rows_.clear();
    model_->EndReset();
    nextWaiting_ = 0;
    RecountTotals();
    ShowProgress();
}

void TRepoTransQueue::DeleteSelected() {
    if (!CanEditList() || selection_ == nullptr) {
        return;
    }
    std::vector<int> selected;
    for (const QModelIndex& index : selection_->selectedRows()) {
        selected.push_back(index.row());
    }
    std::sort(selected.rbegin(), selected.rend());
    for (int row : selected) {
        if (TRepoTransQueueItem* item = Item(row)) {
            totalBytes_ -= item->Size.load();
            --itemCount_;
            removeRow(row);
        }
    }
    ShowProgress();
}

int TRepoTransQueue::firstSelectedRow() const {
    if (selection_ == nullptr) {
        return -1;
    }
    int first = -1;
    for (const QModelIndex& index : selection_->selectedRows()) {
        first = first < 0 ? index.row() : std::min(first, index.row());
    }
    return first;
}

void TRepoTransQueue::selectRow(int row) {
    if (selection_ != nullptr && row >= 0 && row < Count()) {
        const QModelIndex index = model_->index(row, 0);
        selection_->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void TRepoTransQueue::moveRow(int from, int to) {
    auto item = std::move(rows_[static_cast<size_t>(from)]);
    model_->BeginRemove(from, from);
    rows_.erase(rows_.begin() + from);
    model_->EndRemove();
    to = std::clamp(to, 0, Count());
    model_->BeginInsert(to, to);
    rows_.insert(rows_.begin() + to, std::move(item));
    model_->EndInsert();
    nextWaiting_ = 0;
    sortColumn_ = 4;
    model_->SetSortMark(sortColumn_, sortAscending_);
    selectRow(to);
}

void TRepoTransQueue::MoveSelectedUp() {
    const int row = firstSelectedRow();
    if (!CanEditList() || row < 0) {
        return;
    }
    if (row == 0) {
        ShowMessageBox(QStringLiteral("Cannot Move"), QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    moveRow(row, row - 1);
}

void TRepoTransQueue::MoveSelectedDown() {
    const int row = firstSelectedRow();
    if (!CanEditList() || row < 0) {
        return;
    }
    if (row == Count() - 1) {
        ShowMessageBox(QStringLiteral("Cannot Move"), QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    moveRow(row, row + 1);
}

void TRepoTransQueue::QueueDragDrop(int dragRow, int dropRow) {
    dragRow_ = dragRow;
    dropRow_ = dropRow;
}

void TRepoTransQueue::MoveDraggedItem(bool before) {
    if (!CanEditList() || !Item(dragRow_) || !Item(dropRow_) || dragRow_ == dropRow_) {
        return;
    }
    // The target index as it was before the dragged row left the list.
    int to = before ? dropRow_ : dropRow_ + 1;
    if (dragRow_ < to) {
        --to;
    }
    moveRow(dragRow_, to);
    dragRow_ = dropRow_ = -1;
}

void TRepoTransQueue::SortByColumn(int column) {
    if (column == sortColumn_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortColumn_ = static_cast<uint8_t>(column);
        sortAscending_ = true;
    }
    model_->SetSortMark(sortColumn_, sortAscending_);
    if (sortColumn_ >= 4 || IsRunning()) {
        return;
    }
    model_->BeginReset();
    std::stable_sort(rows_.begin(), rows_.end(), [this](const auto& a, const auto& b) {
        const int c = CompareQueueItems(*a, *b, sortColumn_);
        return sortAscending_ ? c < 0 : c > 0;
    });
    model_->EndReset();
    nextWaiting_ = 0;
}

int TRepoTransQueue::DropRootItems(int32_t rootNo) {
    std::unique_lock lock(takeMutex_);
    int affected = 0;
    for (int row = Count() - 1; row >= 0; --row) {
        TRepoTransQueueItem* item = Item(row);
        if (item->RootNo != rootNo) {
            continue;
        }
        ++affected;
        if (item->Done) {
            continue; // leaving anyway
        }
        if (item->Status() == rtsWaiting) {
            ui_.AddLogLine("Locked Repository (remove from the Queue) : [" + item->RootName + "] "
                    + item->DisplayPath(),
                TRepoLogColour::Red);
            removeRow(row);
        } else {
            item->SetStatus(rtsLocked);
            // The root's directories are about to go with its tree.
            item->ServerDir = nullptr;
            item->LocalDir = nullptr;
            model_->RowChanged(row);
        }
    }
    lock.unlock();
    if (affected > 0) {
        RecountTotals();
        ShowProgress();
    }
    return affected;
}

int TRepoTransQueue::ApplyRootLock(int32_t rootNo) {
    TSockClient* main = MainConnection();
    if (main != nullptr) {
        main->Lock();
    }
    int affected = 0;
    if (state_.load() == qsPreparing) {
        // The prepare job walks the rows: they go once it is done.
        pendingLocks_.push_back(rootNo);
    } else if (IsRunning()) {
        progressTimer_.stop();
        gate_.Hold();
        {
            std::lock_guard lock(takeMutex_);
            for (TRepoTransQueueThread* w : slots_) {
                if (w != nullptr && w->CurrentItem() != nullptr
                    && w->CurrentItem()->RootNo == rootNo) {
                    w->LockCurrentItem();
                }
            }
        }
        affected = DropRootItems(rootNo);
        gate_.Release();
        progressTimer_.start();
    } else {
        affected = DropRootItems(rootNo);
    }
    if (main != nullptr) {
        main->Unlock();
    }
    return affected;
}

void TRepoTransQueue::setState(uint8_t state) {
    state_ = state;
    if (SetButtons) {
        SetButtons(state == qsIdle, state == qsTransferring);
    }
}

void TRepoTransQueue::Start(const TSvrInfo& server, int parallel) {
    if (IsRunning()) {
        return;
    }
    // Workers of an aborted run end first: none may touch this run's rows or counters.
    setState(qsPreparing);
    WaitWorkersEnded();
    server_ = server;
    try {
        if (SetControlsEnabled) {
            SetControlsEnabled(false);
        }
        const uint8_t result = RunJob
            ? RunJob("Preparing...", [this](TSockThread* t) { PrepareJob(t); })
            : uint8_t(1);
        if (SetControlsEnabled) {
            SetControlsEnabled(true);
        }
        if (RepaintTrees) {
            RepaintTrees(treesChanged_.exchange(false));
        }
        for (const int32_t rootNo : std::exchange(pendingLocks_, {})) {
            DropRootItems(rootNo);
        }
        if (result != 0) {
            setState(qsIdle);
            if (result == 1 && ShowStatusPage) {
                ShowStatusPage(0);
            }
            return;
        }
        setState(qsTransferring);
        StartWorkers(server, parallel);
    } catch (const std::exception& e) {
        WriteLog(std::string("Transfer queue start : ") + e.what(), 3);
        setState(qsIdle);
    }
}

void TRepoTransQueue::StartWorkers(const TSvrInfo& server, int parallel) {
    if (SetControlsEnabled) {
        SetControlsEnabled(false);
    }
    slots_.fill(nullptr);
    ++run_;
    nextWaiting_ = 0;
    doneBytes_ = 0;
    doneCount_ = 0;
    workerCount_ = ClampWorkerCount(parallel);
    for (int i = 0; i < workerCount_; ++i) {
        auto* worker = new TRepoTransQueueThread(server, i, run_, *this);
        slots_[static_cast<size_t>(i)] = worker;
        ++liveWorkers_;
        worker->Resume();
    }
    progressTimer_.start();
    ShowProgress();
}

TRepoTransQueueItem* TRepoTransQueue::findNextWaiting() {
    for (size_t i = nextWaiting_; i < rows_.size(); ++i) {
        if (rows_[i]->Status() == rtsWaiting && !rows_[i]->Done && rows_[i]->Prepared) {
            nextWaiting_ = i + 1;
            return rows_[i].get();
        }
    }
    nextWaiting_ = rows_.size();
    return nullptr;
}

void TRepoTransQueue::finishItem(TRepoTransQueueThread* worker, TRepoTransQueueItem* row, int result) {
    worker->SetCurrentItem(nullptr);
    // The run's progress counts what arrived: a failed row takes its bytes back.
    if (worker->Run() == run_.load()) {
        if (result == 1) {
            ++doneCount_;
        } else {
            doneBytes_ -= row->Transferred.exchange(0);
        }
    }
    const uint8_t status = row->Status();
    if (status == rtsLocked) {
        ui_.AddLogLine("Locked Repository (remove from the Queue) : [" + row->RootName + "] "
                + row->DisplayPath(),
            TRepoLogColour::Red);
    } else if (result != 1 && row->SetStatus(rtsError)) {
        // Failures of the requests have their own line; this one failed some other way.
        ui_.AddLogLine("Transfer failed : [" + row->RootName + "] " + row->DisplayPath(),
            TRepoLogColour::Red);
    }
    // A file that went through whole is done even when a cancel came after its last byte:
    // queued again it would move twice.
    const uint8_t now = row->Status();
    if (now == rtsLocked || (result == 1 && now != rtsError)) {
        row->Succeeded = result == 1;
        row->Done = true;
    }
    postRefresh();
}

void TRepoTransQueue::postRefresh() {
    refreshDirty_.store(true);
    if (refreshPosted_.exchange(true)) {
        return;
    }
    const std::weak_ptr<bool> alive = alive_;
    plat::Queue([this, alive] {
        if (const auto a = alive.lock(); a && *a) {
            refresh();
        }
    });
}

void TRepoTransQueue::refresh() {
    refreshDirty_.store(false);
    model_->RowsChanged();
    scheduleSweep();
    refreshTimer_.start();
}

void TRepoTransQueue::scheduleSweep() {
    if (!sweepTimer_.isActive()) {
        sweepTimer_.start();
    }
}

void TRepoTransQueue::sweepFinished() {
    sweepTimer_.stop();
    // Directories that took an upload, found again by number: a locked root's tree may be
    // gone by now.
    std::set<std::pair<int32_t, int32_t>> uploadedTo;
    std::unique_lock lock(takeMutex_);
    // From the end, a run of finished rows at a time.
    int row = Count() - 1;
    while (row >= 0) {
        if (!rows_[static_cast<size_t>(row)]->Done) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && rows_[static_cast<size_t>(first - 1)]->Done) {
            --first;
        }
        for (int r = first; r <= row; ++r) {
            const TRepoTransQueueItem& done = *rows_[static_cast<size_t>(r)];
            if (done.Succeeded && done.Kind == rtkUpload && done.Status() != rtsLocked) {
                uploadedTo.emplace(done.RootNo, done.DirNo);
            }
        }
        model_->BeginRemove(first, row);
        rows_.erase(rows_.begin() + first, rows_.begin() + row + 1);
        model_->EndRemove();
        nextWaiting_ = std::min(nextWaiting_, static_cast<size_t>(first));
        row = first - 1;
    }
    lock.unlock();
    for (const auto& [rootNo, dirNo] : uploadedTo) {
        TRepoDirNode* root = ui_.FindRootNode(rootNo);
        if (TRepoDirNode* dir = root ? ui_.FindServerDirNode(root, rootNo, dirNo) : nullptr) {
            // Its list is fetched again before it shows.
            dir->Record()->Stale = true;
        }
    }
}

TRepoTransQueueItem* TRepoTransQueue::FinishAndTakeNext(
    TRepoTransQueueThread* worker, TRepoTransQueueItem* finished, int result) {
    std::lock_guard lock(takeMutex_);
    if (finished != nullptr) {
        finishItem(worker, finished, result);
    }
    if (worker->Aborted() || worker->Run() != run_.load() || state_.load() != qsTransferring) {
        return nullptr;
    }
    TRepoTransQueueItem* next = findNextWaiting();
    if (next != nullptr) {
        next->SetStatus(rtsPreparing);
        worker->SetCurrentItem(next);
        postRefresh();
    }
    return next;
}

void TRepoTransQueue::WorkerFinished(int slot, uint64_t run) {
    --liveWorkers_;
    if (run != run_ || slot < 0 || slot >= MaxWorkers) {
        // An aborted run's folders may have changed too: read once its last worker is gone.
        if (liveWorkers_ == 0 && !IsRunning()) {
            scheduleReload();
        }
        return;
    }
    slots_[static_cast<size_t>(slot)] = nullptr;
    if (--workerCount_ == 0 && state_ == qsTransferring) {
        endRun();
        scheduleReload();
    }
}

void TRepoTransQueue::endRun() {
    sweepFinished();
    // The labels count what is left for the next run, as the totals do.
    RecountTotals();
    ShowProgress();
    setState(qsIdle);
    if (SetControlsEnabled) {
        SetControlsEnabled(true);
    }
    progressTimer_.stop();
}

void TRepoTransQueue::scheduleReload() {
    const std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(ReloadPauseMs, [this, alive] { reloadWhenIdle(alive); });
}

void TRepoTransQueue::reloadWhenIdle(const std::weak_ptr<bool>& alive) {
    const auto a = alive.lock();
    if (!a || !*a || IsRunning() || !ReloadFileLists) {
        return;
    }
    // A job that waits for its worker runs this loop too, and may drop the directories the
    // lists would be read into: the reload waits for its end.
    if (ui_.IsBusy()) {
        ui_.WhenIdle([this, alive] { reloadWhenIdle(alive); });
        return;
    }
    ReloadFileLists();
}

void TRepoTransQueue::Stop() {
    if (state_ != qsTransferring) {
        return;
    }
    TSockClient* main = MainConnection();
    if (main != nullptr) {
        main->Lock();
    }
    progressTimer_.stop();
    // No bytes move while the question is open.
    gate_.Hold();
    const bool cancel = AskCancel ? AskCancel()
                                  : ShowMessageBox(QStringLiteral("Would you like to cancel?"),
                                        QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION)
            == IDYES;
    if (cancel) {
        AbortWorkers();
    }
    gate_.Release();
    if (IsRunning()) {
        progressTimer_.start();
    }
    if (main != nullptr) {
        main->Unlock();
    }
}

void TRepoTransQueue::AbortWorkers() {
    bool any = false;
    {
        std::lock_guard lock(takeMutex_);
        for (TRepoTransQueueThread* w : slots_) {
            if (w != nullptr && !w->Aborted()) {
                w->Abort();
                any = true;
            }
        }
    }
    model_->RowsChanged();
    if (any) {
        ui_.AddLogLine("Transfer aborted by user", TRepoLogColour::Red);
    }
    if (state_ == qsTransferring) {
        // The run is over for the queue; its workers end on their own and change nothing.
        ++run_;
        slots_.fill(nullptr);
        workerCount_ = 0;
        endRun();
        if (liveWorkers_ == 0) {
            scheduleReload();
        }
    }
}

bool TRepoTransQueue::WaitWorkersEnded(int timeoutMs) {
    // The count drops in the workers' end steps, on this thread.
    return plat::WaitPumping([this] { return liveWorkers_ == 0; }, timeoutMs, plat::NoPoll);
}

void TRepoTransQueue::ShowProgress() {
    if (!OnProgress) {
        return;
    }
    const int64_t done = doneBytes_.load();
    const int64_t total = totalBytes_.load();
    OnProgress("File : " + std::to_string(doneCount_.load()) + "/" + std::to_string(itemCount_),
        "Size : " + FormatByteSize(done) + "/" + FormatByteSize(total),
        done > 0 ? TransferPercent(done, total) : 0);
}

bool TRepoTransQueue::LoadServerFiles(
    TSockThread* thread, TRepoDirInfo& dir, const std::string& namesPath) {
    TSockClient* client = thread->GetSockClient();
    if (!client || !client->IsConnected()) {
        return false;
    }
    if (!HasAnyRepoPermission(dir.Permissions)) {
        dir.SetStale(false);
        return true;
    }
    const int32_t prjNo = ui_.GetMainPrjNo();
    TStreamData& params = NewRepoRequest(thread, 4, prjNo);
    params.WriteIntegerByName(dir.RootInfo ? dir.RootInfo->No : 0, "ROOTNO");
    params.WriteIntegerByName(dir.No, "DIRNO");
    params.WriteStringByName(namesPath, "PATH");
    if (!WorkerExchange(thread,
            { .Command = "SUB_REPO_GET_REPO_FILES",
                .Operation = "Receive Repository Files : " + namesPath,
                .FailText = "Get Repository Files Fail",
                .LoginOperation = "Receive Repository Files Prj#" + std::to_string(prjNo) })) {
        return false;
    }
    ReadServerFiles(dir, thread->GetReplyPacket()->GetParams(), namesPath);
    ui_.AddLogLine("Load Directory File List : [" + RootName(dir) + "] " + namesPath,
        TRepoLogColour::Black, thread);
    return true;
}

void TRepoTransQueue::ReadServerFiles(
    TRepoDirInfo& dir, TStreamData& reply, const std::string& namesPath) {
    TRepoFileList& list = dir.GetFileList();
    list.Clear();
    reply.Rewind();
    dir.LoadTime = reply.ReadDateTimeByName("DATE");
    ReadRepoSubRecords<TRepoFilePrefix>(reply, reply.ReadIntegerByName("PREFIX_CNT"),
        [&](std::unique_ptr<TRepoFilePrefix> p) { list.AddPrefix(std::move(p)); });
    list.SortPrefixes(ui_.Login().Identity.UserNo);
    // Each entry in one allocation with its shared count, as a local listing makes them: the
    // rows that outlive it free it, off the GUI thread.
    ReadRepoSubRecordsMadeBy(
        reply, reply.ReadIntegerByName("FILE_CNT"),
        [] { return std::make_shared<TRepoFileInfo>(); },
        [&](std::shared_ptr<TRepoFileInfo> f) {
            f->Refused = !IsAcceptedRepoName(f->Name);
            if (f->Refused) {
                // Kept to show the server's list; it never meets a local file.
                const std::string line
                    = RefusedServerNameLine("[" + RootName(dir) + "] " + namesPath, f->Name);
                WriteLog(line, 3);
                ui_.AddLogLine(line, TRepoLogColour::Red);
            }
            list.AddFile(std::move(f));
        });
    dir.Stale = false;
}

TLocalFolderFiles ReadLocalFolderFiles(const std::string& folder) {
    TLocalFolderFiles read;
    const std::vector<TFolderFile> entries = ListFolderFiles(folder);
    read.Files.reserve(entries.size());
    for (const TFolderFile& entry : entries) {
        auto name = FileSystemNameToRepo(entry.Name);
        // Leftovers of an interrupted download stay out: an upload would send them.
        if (name && (IsRepoStateFileName(*name) || IsRepoTempFileName(*name))) {
            continue;
        }
        if (!name || !IsAcceptedRepoName(*name)) {
            // It can never go to the server: the person is told which file stays behind.
            read.Refused.push_back(
                "Skip Local File (Invalid Name) : " + PrintableLocalName(folder + entry.Name));
            continue;
        }
        auto file = std::make_shared<TRepoFileInfo>();
        file->Name = std::move(*name);
        if (entry.HasTime) {
            file->FileTimeLow = entry.WriteTime.low;
            file->FileTimeHigh = entry.WriteTime.high;
        }
        file->Size = static_cast<int32_t>(static_cast<uint32_t>(std::max<int64_t>(entry.Size, 0)));
        file->ListedSize = entry.Size;
        read.Files.push_back(std::move(file));
    }
    return read;
}

std::future<TLocalFolderFiles> TRepoTransQueue::StartLocalListing(
    const TRepoDirInfo& dir, const std::string& namesPath) {
    const auto folder
        = RepoLocalFolder(dir.RootInfo ? dir.RootInfo->LocalHome : std::string(), namesPath);
    if (!folder) {
        return {};
    }
    return std::async(
        std::launch::async, [folder = *folder] { return ReadLocalFolderFiles(folder); });
}

bool TRepoTransQueue::ReadLocalFiles(
    TRepoDirInfo& dir, const std::string& namesPath, std::future<TLocalFolderFiles> listing) {
    TRepoFileList& list = dir.GetFileList();
    list.ClearFiles();
    list.ClearPrefixes();
    const std::string home = dir.RootInfo ? dir.RootInfo->LocalHome : std::string();
    const auto folder = RepoLocalFolder(home, namesPath);
    if (!folder || !FolderExists(*folder)) {
        return false;
    }
    dir.CopyPrefixesFromTwin();
    // The listing thread never waits on this one, so taking its result cannot hang.
    TLocalFolderFiles read = listing.valid() ? listing.get() : ReadLocalFolderFiles(*folder);
    for (const std::string& line : read.Refused) {
        ui_.AddRefusedLocalLine(line);
    }
    for (auto& file : read.Files) {
        list.AddFile(std::move(file));
    }
    return true;
}

/*
 * Runs one worker's loop: pass the gate, connect if needed, hand back the finished row and take
 * the next in one call, then transfer it. The held row is known twice: current_, guarded by the
 * queue's lock, serves Abort and LockCurrentItem, while working_ serves the connection's work
 * callbacks. Those two calls end a row by setting its status first and then dropping the socket,
 * so a blocked transfer returns.
 */
#include "client/repository/srcRepoTransQueueThread.h"

#include "client/repository/srcRepoTransQueue.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <cstdint>
#include <cstdio>
#include <exception>

TRepoTransQueueThread::TRepoTransQueueThread(
    const TSvrInfo& server, int slot, uint64_t run, TRepoTransQueue& queue)
    : queue_(queue)
    , slot_(slot)
    , run_(run)
    , client_(std::make_unique<TSockClient>(server.Host, server.Port))
    , request_(std::make_unique<TCmdPacket>())
    , reply_(std::make_unique<TCmdPacket>()) {
    FreeOnTerminate = true;
    if (TSockClient* main = MainConnection()) {
        // The session of the sign-in; no second sign-in.
        client_->CopyConnection(*main);
        // Set after the copy, so the run's own server address holds whatever CopyConnection does
        // to it.
        client_->SetHost(server.Host);
        client_->SetPort(server.Port);
    }
    client_->SetOnWorkBegin([this](void*, int64_t total) { DoWorkBegin(total); });
    client_->SetOnWork([this](void*, int64_t position) { DoWork(position); });
}

TRepoTransQueueThread::~TRepoTransQueueThread() {
    // Cleared before the wait, so the ending thread doesn't free an object already being
    // destroyed.
    FreeOnTerminate = false;
    WaitFor();
    char line[128];
    std::snprintf(line, sizeof line, "TRepoTransQueueThread.Destroy Handle: %llu, FIndex:%d, FStatus:%d",
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)), slot_,
        aborted_.load() ? 1 : 0);
    WriteLog(line, 0);
}

void TRepoTransQueueThread::Abort() {
    // Set before the wake and the disconnect, so a worker released by either finds the flag and
    // doesn't reconnect.
    aborted_.store(true);
    if (current_ != nullptr) {
        current_->SetStatus(rtsCancel);
    }
    queue_.Gate().Wake();
    client_->Disconnect();
}

void TRepoTransQueueThread::LockCurrentItem() {
    if (current_ == nullptr) {
        return;
    }
    // A row already cancelled or failed keeps its status, and its connection is then left alone.
    current_->SetStatus(rtsLocked);
    // The row ends now, not when a held-up server sends its next byte.
    if (current_->Status() == rtsLocked) {
        client_->Disconnect();
    }
}

void TRepoTransQueueThread::DoWorkBegin(int64_t total) {
    TRepoTransQueueItem* row = working_.load();
    if (row == nullptr) {
        return;
    }
    const uint8_t status = row->Status();
    if (status == rtsTransferring) {
        const int32_t size = row->Size.load();
        if (total != size) {
            // A row listed with 1000 bytes whose frame holds 1200 adds 200 to the queue's total.
            queue_.AddTotalBytes(total - size);
            row->Size.store(static_cast<int32_t>(total));
        }
        row->Transferred.store(0);
    } else if (status == rtsCancel || status == rtsLocked) {
        client_->Disconnect();
    }
}

void TRepoTransQueueThread::DoWork(int64_t position) {
    // Passing the gate here too lets a wait take effect in mid-file, not just between rows.
    queue_.Gate().Pass(aborted_);
    TRepoTransQueueItem* row = working_.load();
    if (row == nullptr) {
        return;
    }
    const uint8_t status = row->Status();
    if (status == rtsTransferring) {
        // The exchange returns the previous position, so only the growth counts: positions 400 and
        // 1000 add 400, then 600.
        queue_.AddDoneBytes(position - row->Transferred.exchange(static_cast<int32_t>(position)));
    } else if (status == rtsCancel || status == rtsLocked) {
        client_->Disconnect();
    }
}

int TRepoTransQueueThread::TransferItem(TRepoTransQueueItem& row) {
    if (aborted_.load()) {
        return 0;
    }
    switch (row.Kind) {
    case rtkUpload:
        return queue_.UploadFile(this, row);
    case rtkDownload:
        return queue_.DownloadFile(this, row);
    default:
        // Made by the prepare step.
        return 1;
    }
}

void TRepoTransQueueThread::Execute() {
    // With no row yet, the first FinishAndTakeNext has nothing to finish.
    TRepoTransQueueItem* row = nullptr;
    int result = 1;
    for (;;) {
        queue_.Gate().Pass(aborted_);
        if (!client_->IsConnected() && !aborted_.load()) {
            // A failed connect shows in the row's result.
            client_->Connect();
        }
        // One step per file under the queue's lock: no wait for the GUI thread.
        row = queue_.FinishAndTakeNext(this, row, result);
        // An aborted worker also comes through that call, so its last row is handed back before
        // the loop ends.
        if (row == nullptr) {
            break;
        }
        queue_.Gate().Pass(aborted_);
        working_.store(row);
        try {
            result = TransferItem(*row);
        } catch (const std::exception& e) {
            WriteLog(std::string("Transfer queue worker : ") + e.what(), 3);
            result = 0;
        } catch (...) {
            result = 0;
        }
        // Cleared on success and failure alike, so work events between rows find no row and change
        // no totals.
        working_.store(nullptr);
        if (result != 1) {
            // A half-read reply must never be taken for the next row's.
            client_->Disconnect();
        }
    }
    client_->Disconnect();
}

void TRepoTransQueueThread::DoTerminate() {
    queue_.WorkerFinished(slot_, run_);
}

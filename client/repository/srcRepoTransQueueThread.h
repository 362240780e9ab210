#pragma once

#include "client/session/srcSyncProcs.h"
#include "foundation/srcConfFile.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TCmdPacket;
class TRepoTransQueue;
class TRepoTransQueueItem;

// One worker of a queue run, on its own connection with the main connection's session.
// It frees itself once its end has been handed to the queue on the GUI thread.
class TRepoTransQueueThread : public TSockThread {
public:
    TRepoTransQueueThread(const TSvrInfo& server, int slot, uint64_t run, TRepoTransQueue& queue);
    ~TRepoTransQueueThread() override;

    TCmdPacket* GetReplyPacket() override { return reply_.get(); }
    TCmdPacket* GetRequestPacket() override { return request_.get(); }
    TSockClient* GetSockClient() override { return client_.get(); }

    int Slot() const { return slot_; }
    uint64_t Run() const { return run_; }
    bool Aborted() const { return aborted_.load(); }
    const std::atomic<bool>& AbortedFlag() const { return aborted_; }
    // GUI thread: stop after the current row; the row is cancelled and the socket shut,
    // so a read from a server that has gone quiet returns.
    void Abort();
    // GUI thread: the held row's root was locked.
    void LockCurrentItem();
    // The row between take and finish; under the queue's lock.
    TRepoTransQueueItem* CurrentItem() const { return current_; }
    void SetCurrentItem(TRepoTransQueueItem* item) { current_ = item; }

    // The connection's work notifications: a frame of another length than listed corrects
    // the totals; a cancelled or locked row drops the connection.
    void DoWorkBegin(int64_t total);
    void DoWork(int64_t position);

protected:
    void Execute() override;
    void DoTerminate() override;

private:
    // The row's request on this thread; its result code (1 done).
    int TransferItem(TRepoTransQueueItem& row);

    TRepoTransQueue& queue_;
    const int slot_;
    const uint64_t run_;
    std::unique_ptr<TSockClient> client_;
    std::unique_ptr<TCmdPacket> request_;
    std::unique_ptr<TCmdPacket> reply_;
    std::atomic<bool> aborted_ { false };
    TRepoTransQueueItem* current_ = nullptr;
    // The worker's own copy of its row while it transfers.
    std::atomic<TRepoTransQueueItem*> working_ { nullptr };
};

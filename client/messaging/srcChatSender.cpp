/*
 * Carries packet sends on one worker thread, in the order they were posted. Post queues a pointer
 * to the caller's job and wakes run, which sends the front job, stores its result and signals the
 * waiters in WaitDone. One mutex guards the queue, the stop flag and the jobs' result fields.
 */
#include "client/messaging/srcChatSender.h"

#include "foundation/srcClientSock.h"

#include <chrono>

TChatSender::~TChatSender() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TChatSender::Post(Job& job) {
    {
        std::lock_guard lock(mutex_);
        job.done = false;
        jobs_.push_back(&job);
        // Started on first use: a controller that never chats keeps no thread.
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_one();
}

bool TChatSender::WaitDone(const Job& job, int ms) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return job.done; });
}

bool TChatSender::Done(const Job& job) {
    std::lock_guard lock(mutex_);
    return job.done;
}

void TChatSender::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Posters wait for their jobs, so none is left behind at a stop.
        if (jobs_.empty()) {
            return;
        }
        Job* job = jobs_.front();
        jobs_.pop_front();
        // The lock is released during the send, so a blocked connection does not hold up Post,
        // Done or the timeout of WaitDone.
        lock.unlock();
        const int result = job->connection->SendPacket(*job->packet);
        lock.lock();
        job->result = result;
        job->done = true;
        finished_.notify_all();
    }
}

#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TCmdPacket;
class TSockClientListener;

// The one thread that carries the chat sends of a controller, in the order they were posted:
// a send costs a hand-over instead of a thread start, and a server that stops reading blocks
// this thread, never the GUI thread.
class TChatSender {
public:
    struct Job {
        TSockClientListener* connection = nullptr;
        TCmdPacket* packet = nullptr;
        int result = 0;
        bool done = false;
    };

    TChatSender() = default;
    ~TChatSender();
    TChatSender(const TChatSender&) = delete;
    TChatSender& operator=(const TChatSender&) = delete;

    // The job must outlive its send: wait until Done() before letting it go.
    void Post(Job& job);
    // Waits at most ms for the job; true when it is done.
    bool WaitDone(const Job& job, int ms);
    bool Done(const Job& job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Job*> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

#pragma once

#include "tests/peer/PeerCodec.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peer {

// The message server of the tests: learns each connection's user from its hello (3,23),
// answers (3,23) and (3,22), relays group 5 to the connections of the recipients with the
// sender's identity in the header and answers a text to an offline user with (5,5).
class MessageServer {
public:
    // What the server does from now on, on every connection.
    enum class Mode {
        Relay,
        Silent, // accepts and never answers nor relays
        StopReading, // accepts and never reads
    };

    explicit MessageServer(int port = 0);
    ~MessageServer();
    MessageServer(const MessageServer&) = delete;
    MessageServer& operator=(const MessageServer&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }
    void SetMode(Mode mode);

    // A packet the server received, with the connection it came on, the user of that and
    // the frame as it came off the wire (header, then the body before inflating).
    struct Entry {
        int connection = 0;
        int32_t user = 0;
        Packet packet;
        std::string frame;
    };
    std::vector<Entry> Journal() const;
    // Waits until the journal holds an entry that pred accepts.
    bool WaitFor(const std::function<bool(const Entry&)>& pred, int timeoutMs = WaitLimitMs) const;
    int Connections() const;
    // The users signed in by hello, each once.
    std::vector<int32_t> Users() const;
    bool WaitUser(int32_t user, int timeoutMs = WaitLimitMs) const;
    // Sends half of a frame to every connection of the user, then closes them.
    void DropMidFrame(int32_t user);
    // Told on the server's thread when a user's first connection says hello and when its
    // last one goes; set before the first connection.
    std::function<void(int32_t user, bool online)> OnPresence;

private:
    struct Conn {
        int fd = -1;
        int index = 0;
        int32_t user = 0;
        std::string userId;
        Mode mode = Mode::Relay;
        std::string in;
        std::string out;
    };

    void run();
    void handle(Conn& from, const Packet& packet, std::string frame);
    void queue(Conn& to, const Packet& packet);
    void closeConn(Conn& conn);
    bool online(int32_t user) const;

    int port_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = { -1, -1 };
    std::atomic<bool> stop_ { false };
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Mode mode_ = Mode::Relay;
    std::vector<Conn> conns_;
    std::vector<Entry> journal_;
    std::vector<int32_t> drops_;
    int accepted_ = 0;
    std::thread thread_;
};

} // namespace peer

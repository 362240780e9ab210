#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

// How a transfer failed, in the kinds the frame layer tells apart.
enum class TcpFailure {
    None,
    Reset, // the peer reset the connection
    Closed, // no socket, or it was closed on our side
    PeerClosed, // orderly close by the peer, or our own shutdown
    TimedOut, // a read waited longer than the read time-out
    SocketError, // anything else
};

// A blocking TCP client on POSIX sockets: connect with a time-out, Nagle off, exact reads,
// sends that never raise SIGPIPE. One thread may read while another writes; Abort and
// Disconnect may be called from any thread and make a blocked read or write return.
class TcpClient {
public:
    using WorkEvent = std::function<void(int64_t count)>;
    static constexpr int DefaultConnectTimeoutMs = 10000;
    // Bodies move through pieces of this size; each piece raises one progress notification.
    static constexpr size_t PieceSize = 65535;

    TcpClient(std::string host = {}, int port = 0);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    std::string Host() const;
    void SetHost(std::string host);
    int Port() const;
    void SetPort(int port);

    // Drops a current connection first (with its notification), then connects within
    // timeoutMs (negative: the default). Never raises.
    bool Connect(int timeoutMs = -1);
    // Closes the connection; the notification runs when there was one.
    void Disconnect();
    // Shuts the socket down without dropping it: a blocked read or write on another
    // thread returns at once, and finds the connection gone.
    void Abort();
    // False once the connection is dropped. A close or reset by the peer with no unread bytes
    // left is found here too, and drops the connection (with its notification).
    bool Connected();
    // Counts connections made; a reader can tell that the socket it started on was replaced.
    uint64_t Generation() const { return generation_.load(); }

    // Time-out of each wait for incoming bytes; 0 or negative waits without limit.
    void SetReadTimeout(int ms) { readTimeoutMs_.store(ms); }

    // Stands in for the anti-freeze: while the GUI thread waits on a socket, the wait is cut
    // into short slices and the hook (typically processing events) runs between them.
    static void SetGuiWaitHook(std::function<void()> hook);

    // Runs on the thread that found the connection gone or called Disconnect.
    void SetOnDisconnected(std::function<void()> handler);
    void SetOnWorkBegin(WorkEvent handler);
    void SetOnWork(WorkEvent handler);
    void SetOnWorkEnd(WorkEvent handler);

    class Link;
    // The current socket for one exchange; empty when not connected.
    Link Pin();

private:
    struct Socket;
    friend class Link;

    // Forgets the socket when it is still the current one; true when it was.
    bool drop(const std::shared_ptr<Socket>& socket);
    void notifyDisconnected();
    bool connectTo(
        const void* address, unsigned length, int family, int64_t deadlineMs, uint64_t aborts);

    mutable std::mutex mutex_;
    std::string host_;
    int port_;
    std::shared_ptr<Socket> socket_; // the connected socket
    std::shared_ptr<Socket> connecting_; // the socket of a Connect in progress
    std::atomic<uint64_t> generation_ { 0 };
    std::atomic<uint64_t> aborts_ { 0 };
    std::atomic<int> readTimeoutMs_ { 0 };
    std::function<void()> onDisconnected_;
    WorkEvent onWorkBegin_;
    WorkEvent onWork_;
    WorkEvent onWorkEnd_;
};

// Reads and writes of one exchange go to the socket that was current when it was pinned, so
// a reconnect in between fails them instead of mixing two connections. A reset or a close
// by the peer drops the connection (with its notification).
class TcpClient::Link {
public:
    explicit operator bool() const { return socket_ != nullptr; }

    TcpFailure Read(void* data, size_t size);
    TcpFailure Write(const void* data, size_t size);

    // A frame body, with the work notifications: begin with the byte count, progress after
    // every piece, end (also after a failure). The prefix (the frame header) leaves together
    // with the first piece.
    TcpFailure ReadBody(int64_t size, const std::function<void(const char*, size_t)>& sink);
    TcpFailure WriteBody(std::string_view prefix, const char* data, size_t size);
    // source fills up to the given count and returns how many it gave; fewer than asked is
    // an error (the body then cannot be completed).
    TcpFailure WriteBody(
        std::string_view prefix, int64_t size, const std::function<size_t(char*, size_t)>& source);

private:
    friend class TcpClient;
    Link(TcpClient* owner, std::shared_ptr<Socket> socket)
        : owner_(owner)
        , socket_(std::move(socket)) { }

    TcpFailure wait(short events, int timeoutMs, const std::function<void()>& hook);
    // One recv into `into`: all of it when whole, else what is there (at least one byte).
    TcpFailure receive(char* into, size_t size, bool whole, const std::function<void()>& hook,
        int timeout, size_t& got);
    TcpFailure send(std::string_view first, std::string_view second);
    TcpFailure writeBody(std::string_view prefix, int64_t size,
        const std::function<size_t(char*, size_t)>* source, const char* inPlace);
    TcpFailure fail(TcpFailure failure);
    void raise(const WorkEvent& event, int64_t count) const;

    TcpClient* owner_;
    std::shared_ptr<Socket> socket_;
};

} // namespace plat

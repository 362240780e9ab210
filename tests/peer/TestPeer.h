#pragma once

#include "tests/peer/PeerCodec.h"
#include "tests/peer/PeerFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace peer {

// Ways to spoil one frame the peer sends.
enum class Fault {
    None,
    CloseInHeader, // the first 10 header bytes, then the connection closes
    CloseInBody, // the header and half the body, then the connection closes
    BadMagic,
    BadCheck,
    ShortBody, // the header claims 10 bytes more than follow; the stream goes on
    CorruptZlib, // a compressed body whose zlib header is damaged
    TruncatedZlib, // a compressed body cut in half, the header matching the cut
    SlowBytes, // the frame goes out one byte every 2 ms
};

// One thing the peer sends: a packet (content 1, compressed), a file frame (content 0,
// plain), bytes exactly as given, or the close of the connection.
struct Step;
using Script = std::vector<Step>;
// What the peer answers once the file frames it waits for have come (their contents in order).
using AfterFilesEvent
    = std::function<Script(const std::vector<std::shared_ptr<const PeerFile>>& files)>;

struct Step {
    enum class Kind { Packet, File, Raw, Close, AwaitFiles };
    Kind kind = Kind::Packet;
    Packet packet;
    std::string bytes;
    Fault fault = Fault::None;
    size_t files = 0;
    AfterFilesEvent then {};
    // Above 0: a packet that goes, instead, on the signed-in sessions of that user (the
    // connections that asked for the presence list (2,7) or the pending contact requests
    // (3,18) as that user), as the server tells one user of another's doing.
    int32_t toUser = 0;
    // A file frame whose content goes out from this file, piece by piece.
    std::shared_ptr<const PeerFile> file {};

    static Step Reply(Packet p, Fault f = Fault::None) {
        return { Kind::Packet, std::move(p), {}, f };
    }
    static Step File(std::string content, Fault f = Fault::None) {
        return { Kind::File, {}, std::move(content), f };
    }
    static Step Raw(std::string bytes) { return { Kind::Raw, {}, std::move(bytes), Fault::None }; }
    static Step Close() { return { Kind::Close, {}, {}, Fault::None }; }
    // The last step of a script: the rest of the exchange waits for count file frames.
    static Step AfterFiles(size_t count, AfterFilesEvent then) {
        return { Kind::AwaitFiles, {}, {}, Fault::None, count, std::move(then) };
    }
    static Step ToUser(int32_t userNo, Packet p) {
        return { Kind::Packet, std::move(p), {}, Fault::None, 0, nullptr, userNo };
    }
    static Step File(std::shared_ptr<const PeerFile> content) {
        return { Kind::File, {}, {}, Fault::None, 0, nullptr, 0, std::move(content) };
    }
};

// A frame the peer received; packet is set when a content-1 body decodes as one. A file frame
// (content 0) is kept in file, not in body.
struct Received {
    uint8_t content = 0;
    uint8_t compressed = 0;
    std::string body; // inflated
    std::optional<Packet> packet;
    std::shared_ptr<const PeerFile> file;

    // The body, or the file frame's content.
    std::string Content() const { return file ? file->Bytes() : body; }
};

// The loopback server of the tests: listens on 127.0.0.1 (an ephemeral port unless one is
// given) and serves every connection from one thread of its own. A request whose (main, sub)
// has a script is answered with it; any other request gets no answer. Connections are
// numbered from 0 in the order they were accepted.
class TestPeer {
public:
    // Builds the answer to one request; runs on the peer's thread and must not call the peer.
    using Responder = std::function<Script(const Packet& request)>;

    explicit TestPeer(int port = 0);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    int Port() const { return port_; }

    // Each later request (main, sub) on any connection is answered with the script.
    void SetReply(uint16_t mainCmd, uint16_t subCmd, Script script);
    // Each later request (main, sub) is answered with what the responder makes of it.
    void SetResponder(uint16_t mainCmd, uint16_t subCmd, Responder responder);
    // Sends on a connection at once (pushes), after what is already queued there.
    void Send(int connection, const Script& script);
    void Close(int connection);
    // Sends on every connection still open; how many there were.
    int Broadcast(const Script& script);
    // Each step for a user (Step::ToUser) goes on that user's signed-in sessions only, as the
    // server tells one user of another's doing; other steps are left out.
    void PushToUsers(const Script& script);

    int Connections() const;
    bool WaitConnections(int count, int timeoutMs = WaitLimitMs) const;
    std::vector<Received> Journal(int connection) const;
    // The first connection that sent a request (main, sub), and that request; -1 and none
    // before one came.
    std::pair<int, std::optional<Packet>> FirstRequest(uint16_t mainCmd, uint16_t subCmd) const;
    bool WaitJournal(int connection, size_t count, int timeoutMs = WaitLimitMs) const;
    // The client closed the connection (or the peer did).
    bool WaitClosed(int connection, int timeoutMs = WaitLimitMs) const;

private:
    struct Chunk {
        std::string bytes;
        bool slow = false;
        bool closeAfter = false;
        std::shared_ptr<const PeerFile> file; // instead of bytes
        int64_t Size() const { return file ? file->Size() : static_cast<int64_t>(bytes.size()); }
    };
    struct Conn {
        int fd = -1;
        std::string in;
        std::deque<Chunk> out;
        int64_t sent = 0; // of out.front()
        int64_t nextSlowMs = 0;
        std::vector<Received> journal;
        // The file frames a script waits for, and what follows them.
        size_t awaitedFiles = 0;
        std::vector<std::shared_ptr<const PeerFile>> files;
        AfterFilesEvent afterFiles;
        // The file frame coming in, and how much of it is still to come.
        std::shared_ptr<PeerFile> spool;
        int64_t spoolLeft = 0;
    };

    static std::vector<Chunk> render(const Step& step);
    void run();
    void enqueue(Conn& conn, const Script& script);
    // The answer to a request on conn: its steps there, those for a user on that user's
    // sessions.
    void route(Conn& conn, const Script& script);
    void toSessions(const Step& step);
    void readFrom(Conn& conn);
    // Takes the whole frames held in conn.in; false when the connection was closed.
    bool takeFrames(Conn& conn);
    void received(Conn& conn, Received r);
    void writeTo(Conn& conn, int64_t now);
    void closeConn(Conn& conn);
    void wake();
    template <class Pred> bool waitFor(int timeoutMs, Pred pred) const;

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    bool stop_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::unique_ptr<Conn>> conns_;
    std::map<std::pair<uint16_t, uint16_t>, Responder> replies_;
    std::thread thread_;
};

// A local port with nothing listening on it: a connection to it is refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace peer

/*
 * Runs a scripted server on a local port: one thread polls the sockets, cuts incoming bytes into
 * frames, notes them in a journal per connection and sends what the responders return. Steps are
 * rendered into chunks and queued on a connection, and the thread sends them in order. Callers on
 * other threads queue under the same mutex and then wake the thread through a pipe. Responders run
 * on the peer's thread with that mutex held, so they should return their script rather than call
 * the peer. A closed connection keeps its place in the list, so connection numbers and journals
 * stay valid.
 */
#include "tests/peer/TestPeer.h"

#include <algorithm>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace peer {

namespace {

// The pause after each byte of a slow chunk: 500 bytes take about a second.
constexpr int SlowByteMs = 2;
// Packets are held whole; a file frame goes to a file as it comes, up to the client's own
// limit of a log (1 GiB).
constexpr int64_t MaxPacketBody = int64_t(256) << 20;
constexpr int64_t MaxFileBody = int64_t(1) << 30;
// What one turn reads or sends on a connection before the others get theirs.
constexpr size_t Piece = 65536;
constexpr size_t TurnBytes = 64 * Piece;

// A steady clock, so setting the system time does not upset the pauses; only differences between
// two values mean anything.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A socket bound to 127.0.0.1 on the given port (0: an ephemeral one); the port it got
// through `port`.
int boundSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t size = sizeof a;
    const int reuse = 1;
    // A fixed port must be free again at once after a restart of the stand-alone peer.
    if (fd >= 0 && port != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    // The range is tested on the int because the cast above would turn 65537 into port 1. For port
    // 0, getsockname tells which port the system chose.
    if (fd < 0 || port < 0 || port > 65535
        || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        throw std::runtime_error("test peer: no local socket");
    }
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

TestPeer::TestPeer(int port)
    : port_(port) {
    listenFd_ = boundSocket(port_);
    int fds[2];
    // Both pipe ends are non-blocking: the thread reads until the pipe is empty, and a caller must
    // not hang when it is full.
    if (::listen(listenFd_, 64) != 0 || ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("test peer: cannot listen");
    }
    ::fcntl(listenFd_, F_SETFL, O_NONBLOCK);
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Started last, since run() uses the listening socket and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

TestPeer::~TestPeer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
    // The descriptors are closed only after the thread has ended, as it may still be polling them.
    // From here on nothing else touches the connections, so no lock is taken.
    thread_.join();
    for (auto& c : conns_) {
        closeConn(*c);
    }
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void TestPeer::wake() {
    const char b = 1;
    // The result may be ignored: a full pipe already holds a wake-up the thread has yet to read.
    [[maybe_unused]] auto n = ::write(wakeWrite_, &b, 1);
}

std::vector<TestPeer::Chunk> TestPeer::render(const Step& step) {
    if (step.kind == Step::Kind::Raw) {
        return { { step.bytes } };
    }
    if (step.kind == Step::Kind::Close) {
        // An empty chunk that closes after itself, so everything queued before it is still sent.
        return { { {}, false, true } };
    }
    if (step.kind == Step::Kind::File && step.file) {
        FrameHeader h;
        h.length = step.file->Size();
        h.check = CheckOf(Magic, h.length);
        h.content = 0;
        h.compressed = 0;
        // Only the header is built in memory; the content is read from the file while it is being
        // sent.
        return { { EncodeHeader(h) }, { {}, false, false, step.file } };
    }
    const bool packet = step.kind == Step::Kind::Packet;
    const bool compress
        = packet || step.fault == Fault::CorruptZlib || step.fault == Fault::TruncatedZlib;
    const std::string plain = packet ? EncodePacket(step.packet) : step.bytes;
    std::string wire = compress ? Deflate(plain) : plain;
    if (step.fault == Fault::CorruptZlib) {
        // Spoils the first byte of the compressed data. The length and check are computed
        // afterwards and stay right, so the frame is accepted and only unpacking it fails.
        wire[0] = static_cast<char>(wire[0] ^ 0xFF);
    } else if (step.fault == Fault::TruncatedZlib) {
        wire.resize(wire.size() / 2);
    }
    FrameHeader h;
    // Promises 10 bytes more than follow, with a check that fits the longer length, so the
    // receiver is left waiting for the rest.
    h.length = static_cast<int64_t>(wire.size()) + (step.fault == Fault::ShortBody ? 10 : 0);
    h.check = CheckOf(Magic, h.length);
    h.content = packet ? 1 : 0;
    h.compressed = compress ? 1 : 0;
    if (step.fault == Fault::BadMagic) {
        h.magic = Magic + 1;
    } else if (step.fault == Fault::BadCheck) {
        // The remainder keeps the wrong check within 0 to 1023: 1023 becomes 0.
        h.check = (h.check + 1) % 1024;
    }
    const std::string frame = EncodeHeader(h) + wire;
    switch (step.fault) {
    case Fault::CloseInHeader:
        return { { frame.substr(0, 10), false, true } };
    case Fault::CloseInBody:
        return { { frame.substr(0, HeaderSize + wire.size() / 2), false, true } };
    case Fault::SlowBytes:
        return { { frame, true } };
    default:
        return { { frame } };
    }
}

// Needs the mutex held. A step that awaits files ends the script: steps after it are dropped, and
// what should follow belongs in its `then`.
void TestPeer::enqueue(Conn& conn, const Script& script) {
    for (const Step& step : script) {
        if (step.kind == Step::Kind::AwaitFiles) {
            conn.files.clear();
            conn.awaitedFiles = step.files;
            conn.afterFiles = step.then;
            if (step.files == 0 && conn.afterFiles) {
                // The follow-up is taken out of the connection before it runs, because the script
                // it returns may set a new one. With zero files to await it runs right away, with
                // an empty list.
                enqueue(conn, std::exchange(conn.afterFiles, nullptr)({}));
            }
            return;
        }
        for (Chunk& c : render(step)) {
            conn.out.push_back(std::move(c));
        }
    }
}

// A connection counts as a user's session when it is open and its journal holds a (2,7) or (3,18)
// packet with his number. A request is journalled only after it is answered, so a push made while
// answering a connection's first such packet does not reach that connection.
void TestPeer::toSessions(const Step& step) {
    for (auto& c : conns_) {
        const bool session = c->fd >= 0
            && std::any_of(c->journal.begin(), c->journal.end(), [&](const Received& r) {
                   return r.packet && r.packet->userNo == step.toUser
                       && ((r.packet->mainCmd == 2 && r.packet->subCmd == 7)
                           || (r.packet->mainCmd == 3 && r.packet->subCmd == 18));
               });
        if (session) {
            enqueue(*c, { step });
        }
    }
}

// Steps with a user go out first and the requester's own steps last, whatever their order in the
// script. A requester that is also a session of that user therefore gets the push before its
// reply.
void TestPeer::route(Conn& conn, const Script& script) {
    Script here;
    for (const Step& step : script) {
        if (step.toUser <= 0) {
            here.push_back(step);
        } else {
            toSessions(step);
        }
    }
    enqueue(conn, here);
}

// Steps without a user are skipped, as there is no requester to send them to.
void TestPeer::PushToUsers(const Script& script) {
    {
        std::lock_guard lock(mutex_);
        for (const Step& step : script) {
            if (step.toUser > 0) {
                toSessions(step);
            }
        }
    }
    // The thread may be in a poll that does not watch for writing, so without this the new chunks
    // would wait for some other event.
    wake();
}

void TestPeer::SetReply(uint16_t mainCmd, uint16_t subCmd, Script script) {
    // Each request gets its own copy of the script, so one reply serves any number of requests.
    SetResponder(mainCmd, subCmd, [script = std::move(script)](const Packet&) { return script; });
}

void TestPeer::SetResponder(uint16_t mainCmd, uint16_t subCmd, Responder responder) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier responder for the same pair. Packets without a responder are journalled
    // and get no answer.
    replies_[{ mainCmd, subCmd }] = std::move(responder);
}

void TestPeer::Send(int connection, const Script& script) {
    {
        std::lock_guard lock(mutex_);
        if (connection < 0 || connection >= static_cast<int>(conns_.size())) {
            return;
        }
        enqueue(*conns_[connection], script);
    }
    wake();
}

void TestPeer::Close(int connection) {
    Send(connection, { Step::Close() });
}

// Returns how many connections were open when the script was queued, not how many received it.
int TestPeer::Broadcast(const Script& script) {
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto& c : conns_) {
            if (c->fd >= 0) {
                enqueue(*c, script);
                ++count;
            }
        }
    }
    wake();
    return count;
}

// The condition is tested with the mutex held, at the start, after each notification and at the
// timeout. It is noticed in time only because each change to connections or journals notifies
// changed_.
template <class Pred> bool TestPeer::waitFor(int timeoutMs, Pred pred) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

int TestPeer::Connections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(conns_.size());
}

bool TestPeer::WaitConnections(int count, int timeoutMs) const {
    // Counts connections accepted so far, closed ones included.
    return waitFor(timeoutMs, [&] { return static_cast<int>(conns_.size()) >= count; });
}

std::vector<Received> TestPeer::Journal(int connection) const {
    std::lock_guard lock(mutex_);
    if (connection < 0 || connection >= static_cast<int>(conns_.size())) {
        return {};
    }
    return conns_[connection]->journal;
}

// Searches by connection number first, so an earlier request on a later connection is not the one
// returned.
std::pair<int, std::optional<Packet>> TestPeer::FirstRequest(
    uint16_t mainCmd, uint16_t subCmd) const {
    std::lock_guard lock(mutex_);
    for (size_t c = 0; c < conns_.size(); ++c) {
        for (const Received& r : conns_[c]->journal) {
            if (r.packet && r.packet->mainCmd == mainCmd && r.packet->subCmd == subCmd) {
                return { static_cast<int>(c), r.packet };
            }
        }
    }
    return { -1, std::nullopt };
}

bool TestPeer::WaitJournal(int connection, size_t count, int timeoutMs) const {
    return waitFor(timeoutMs, [&] {
        return connection < static_cast<int>(conns_.size())
            && conns_[connection]->journal.size() >= count;
    });
}

bool TestPeer::WaitClosed(int connection, int timeoutMs) const {
    return waitFor(timeoutMs,
        [&] { return connection < static_cast<int>(conns_.size()) && conns_[connection]->fd < 0; });
}

// Drops unsent output and destroys its chunks, so a reference to one must not be used afterwards.
// The journal stays readable.
void TestPeer::closeConn(Conn& conn) {
    if (conn.fd >= 0) {
        ::close(conn.fd);
        conn.fd = -1;
        conn.out.clear();
        changed_.notify_all();
    }
}

// Reads up to 4 MiB a turn; the next poll reports whatever is left. Once takeFrames has closed the
// connection the loop must stop, as there is no descriptor to read from.
void TestPeer::readFrom(Conn& conn) {
    char buf[Piece];
    bool ended = false;
    for (size_t taken = 0; taken < TurnBytes;) {
        const ssize_t n = ::recv(conn.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            conn.in.append(buf, static_cast<size_t>(n));
            taken += static_cast<size_t>(n);
            // Frame by frame as the bytes come: a file frame's content never piles up here.
            if (!takeFrames(conn)) {
                return;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            break;
        }
        // The end of the stream: what came before it is still read, as a server would.
        ended = true;
        break;
    }
    if (ended) {
        closeConn(conn);
    }
}

// Takes as many whole frames as the buffer holds. True means more bytes are needed, false that the
// connection was closed.
bool TestPeer::takeFrames(Conn& conn) {
    for (;;) {
        if (conn.spool) {
            const auto n = static_cast<size_t>(
                std::min<int64_t>(conn.spoolLeft, static_cast<int64_t>(conn.in.size())));
            if (!conn.spool->Append(conn.in.data(), n)) {
                closeConn(conn);
                return false;
            }
            conn.in.erase(0, n);
            conn.spoolLeft -= static_cast<int64_t>(n);
            // Something left to come means the buffer is used up. An empty file has nothing left
            // from the start and is passed on at once.
            if (conn.spoolLeft > 0) {
                return true;
            }
            Received r;
            r.file = std::move(conn.spool);
            received(conn, std::move(r));
            continue;
        }
        if (conn.in.size() < HeaderSize) {
            return true;
        }
        // The size test above guarantees a whole header. The header stays in the buffer until its
        // body has arrived, so it may be decoded several times.
        const FrameHeader h = *DecodeHeader(conn.in);
        const bool file = h.content == 0 && h.compressed == 0;
        // The length is tested before it is converted to an unsigned size or used to cut the
        // buffer.
        if (h.magic != Magic || h.check != CheckOf(h.magic, h.length) || h.length < 0
            || h.length > (file ? MaxFileBody : MaxPacketBody)) {
            closeConn(conn); // a client that sends a broken frame is not worth talking to
            return false;
        }
        if (file) {
            // From here on the frame's bytes go to the spool at the top of the loop, including
            // those already in the buffer.
            conn.spool = PeerFile::Create();
            conn.spoolLeft = h.length;
            conn.in.erase(0, HeaderSize);
            if (!conn.spool) {
                closeConn(conn);
                return false;
            }
            continue;
        }
        if (conn.in.size() - HeaderSize < static_cast<size_t>(h.length)) {
            return true;
        }
        Received r;
        r.content = h.content;
        r.compressed = h.compressed;
        r.body = conn.in.substr(HeaderSize, static_cast<size_t>(h.length));
        conn.in.erase(0, HeaderSize + static_cast<size_t>(h.length));
        if (h.compressed == 1) {
            // The limit applies to the unpacked size too, as a small body can unpack to a very
            // large one.
            auto plain = Inflate(r.body, static_cast<size_t>(MaxPacketBody));
            if (!plain) {
                closeConn(conn);
                return false;
            }
            r.body = std::move(*plain);
        }
        if (h.content == 1) {
            r.packet = DecodePacket(r.body);
        } else {
            r.file = PeerFile::FromBytes(r.body);
            r.body.clear();
        }
        received(conn, std::move(r));
    }
}

// Answers first, then journals and notifies, so a test that sees a request in the journal knows
// its reply is already queued.
void TestPeer::received(Conn& conn, Received r) {
    if (r.packet) {
        if (auto it = replies_.find({ r.packet->mainCmd, r.packet->subCmd });
            it != replies_.end()) {
            route(conn, it->second(*r.packet));
        }
    }
    const bool awaited = r.content == 0 && conn.awaitedFiles > 0;
    if (awaited) {
        conn.files.push_back(r.file);
    }
    conn.journal.push_back(std::move(r));
    if (awaited && conn.files.size() == conn.awaitedFiles) {
        // Reset before the follow-up runs, since its script may await files again. With two
        // awaited, the first file is only stored and the second starts the follow-up with both.
        conn.awaitedFiles = 0;
        if (AfterFilesEvent then = std::exchange(conn.afterFiles, nullptr)) {
            enqueue(conn, then(std::exchange(conn.files, {})));
        }
    }
    changed_.notify_all();
}

// Sends from the front chunk, with conn.sent as the offset reached in it, until the queue is
// empty, the socket is full or the turn is used up.
void TestPeer::writeTo(Conn& conn, int64_t now) {
    char piece[Piece];
    for (size_t given = 0; conn.fd >= 0 && !conn.out.empty() && given < TurnBytes;) {
        Chunk& c = conn.out.front();
        const int64_t left = c.Size() - conn.sent;
        if (left > 0) {
            if (c.slow && now < conn.nextSlowMs) {
                return;
            }
            const char* data = c.bytes.data() + (c.file ? 0 : conn.sent);
            size_t n = c.slow ? 1 : static_cast<size_t>(std::min<int64_t>(left, Piece));
            if (c.file) {
                // A file goes out in pieces read as they are sent.
                const int64_t got = c.file->ReadAt(conn.sent, piece, n);
                // The header has already promised the full length, so a file that yields no more
                // bytes can only end the connection.
                if (got <= 0) {
                    closeConn(conn);
                    return;
                }
                n = static_cast<size_t>(got);
                data = piece;
            }
            // Without MSG_NOSIGNAL a client that has gone away would end the whole process with
            // SIGPIPE.
            const ssize_t w = ::send(conn.fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    closeConn(conn);
                }
                return;
            }
            conn.sent += w;
            given += static_cast<size_t>(w);
            if (c.slow) {
                conn.nextSlowMs = now + SlowByteMs;
            }
            if (conn.sent < c.Size()) {
                continue;
            }
        }
        // Copied first, because c refers to the chunk that pop_front destroys.
        const bool close = c.closeAfter;
        conn.out.pop_front();
        conn.sent = 0;
        if (close) {
            closeConn(conn);
        }
    }
}

// Each round builds the poll list under the mutex, waits without it so that callers can queue,
// then takes it again to accept, read and write.
void TestPeer::run() {
    std::vector<pollfd> fds;
    for (;;) {
        int timeout = -1;
        fds.clear();
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return;
            }
            fds.push_back({ wakeRead_, POLLIN, 0 });
            fds.push_back({ listenFd_, POLLIN, 0 });
            const int64_t now = nowMs();
            for (auto& c : conns_) {
                short events = POLLIN;
                if (!c->out.empty()) {
                    const Chunk& front = c->out.front();
                    // A slow chunk that is not yet due must not ask for POLLOUT, or poll would
                    // return at once and spin. The nearest due time becomes the timeout: with 2 ms
                    // and 1 ms to wait, poll gets 1.
                    if (front.slow && c->sent < front.Size() && now < c->nextSlowMs) {
                        const int wait = static_cast<int>(c->nextSlowMs - now);
                        timeout = timeout < 0 ? wait : std::min(timeout, wait);
                    } else {
                        events |= POLLOUT;
                    }
                }
                // Closed connections have descriptor -1, which poll ignores.
                fds.push_back({ c->fd, events, 0 });
            }
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        std::lock_guard lock(mutex_);
        char drain[64];
        // Empties the pipe, so several wake-ups cost one round.
        while (::read(wakeRead_, drain, sizeof drain) > 0) { }
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                break;
            }
            conns_.push_back(std::make_unique<Conn>());
            conns_.back()->fd = fd;
            changed_.notify_all();
        }
        const int64_t now = nowMs();
        // Every open connection is tried, whatever poll reported, which works because no call here
        // blocks. Writing after reading lets a reply leave in the same round.
        for (auto& c : conns_) {
            if (c->fd >= 0) {
                readFrom(*c);
            }
            writeTo(*c, now);
        }
    }
}

// Bound but never listening, so connections to the port are refused, and the port stays taken
// while the object lives.
RefusingPort::RefusingPort() {
    fd_ = boundSocket(port_);
}
RefusingPort::~RefusingPort() {
    ::close(fd_);
}

} // namespace peer

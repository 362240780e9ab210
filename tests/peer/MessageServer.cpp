/*
 * Runs a loopback TCP server on a thread of its own. Its poll loop accepts connections, collects
 * their bytes, cuts these into frames and hands each decoded packet to handle, which journals it
 * and appends answers or relayed copies to output buffers. The loop sends those buffers when the
 * sockets can take them. Test threads share the connections, journal and drop requests with it
 * under mutex_. A byte in the pipe ends a poll early, and changed_ wakes the waiting callers after
 * each pass.
 */
#include "tests/peer/MessageServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace peer {

namespace {

// A body larger than this is a broken client, not a chat.
constexpr int64_t MaxBody = 16 << 20;

// The untagged item of a chat packet: recipients, participants, payload record.
struct ChatItem {
    std::vector<int32_t> recipients;
    std::vector<int32_t> participants;
    std::string payload;
};

// Reads a count and that many numbers, twice, then the payload: 2, 10, 11, 1, 12, payload gives
// recipients 10 and 11 and participant 12. On false the item may be partly filled.
bool ParseChatItem(const std::string& params, ChatItem& item) {
    const auto fields = ParseRecord(params);
    if (!fields) {
        return false;
    }
    size_t i = 0;
    // The index i is shared between calls, so the second list starts where the first ended. A
    // count larger than the fields left returns false instead of reading past them.
    auto list = [&](std::vector<int32_t>& numbers) {
        if (i >= fields->size()) {
            return false;
        }
        const int64_t count = (*fields)[i++].AsInt();
        for (int64_t k = 0; k < count; ++k) {
            if (i >= fields->size()) {
                return false;
            }
            numbers.push_back(static_cast<int32_t>((*fields)[i++].AsInt()));
        }
        return true;
    };
    if (!list(item.recipients) || !list(item.participants) || i >= fields->size()) {
        return false;
    }
    item.payload = (*fields)[i].AsRecord();
    return true;
}

// Must write the fields in the order ParseChatItem reads them.
std::string WriteChatItem(const ChatItem& item) {
    RecordWriter w;
    w.Integer(static_cast<int32_t>(item.recipients.size()));
    for (const int32_t no : item.recipients) {
        w.Integer(no);
    }
    w.Integer(static_cast<int32_t>(item.participants.size()));
    for (const int32_t no : item.participants) {
        w.Integer(no);
    }
    w.Record(item.payload);
    return w.Bytes();
}

} // namespace

MessageServer::MessageServer(int port) {
    // Non-blocking, so that the accept loop in run ends once no connection is pending.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // getsockname reads back the bound port, which the system picks when port is 0.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listenFd_, 64) != 0
        || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0
        || ::pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("message server: cannot listen");
    }
    port_ = ntohs(a.sin_port);
    // Started last, since run uses the listening socket and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

MessageServer::~MessageServer() {
    // The flag is set before the wake byte, so the loop sees it when poll returns. The join comes
    // before the closing because the thread uses these descriptors until it ends; after it no lock
    // is needed.
    stop_.store(true);
    const char c = 0;
    (void)!::write(wakeFds_[1], &c, 1);
    thread_.join();
    for (Conn& conn : conns_) {
        closeConn(conn);
    }
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void MessageServer::SetMode(Mode mode) {
    {
        // The member mode_ serves connections accepted later, the loop those already open. The
        // wake byte below makes run rebuild its poll set without waiting for the timeout.
        std::lock_guard lock(mutex_);
        mode_ = mode;
        for (Conn& conn : conns_) {
            conn.mode = mode;
        }
    }
    const char c = 0;
    (void)!::write(wakeFds_[1], &c, 1);
}

std::vector<MessageServer::Entry> MessageServer::Journal() const {
    // The copy is made under the lock, so the caller can walk it while the server goes on adding
    // entries.
    std::lock_guard lock(mutex_);
    return journal_;
}

bool MessageServer::WaitFor(const std::function<bool(const Entry&)>& pred, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // An entry already in the journal satisfies the wait at once. The predicate runs with mutex_
    // held, so it must not call a method that locks it.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [&] { return std::any_of(journal_.begin(), journal_.end(), pred); });
}

int MessageServer::Connections() const {
    std::lock_guard lock(mutex_);
    // Counts every connection accepted so far; closing one doesn't lower it.
    return accepted_;
}

std::vector<int32_t> MessageServer::Users() const {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> users;
    for (const Conn& conn : conns_) {
        // Closed connections stay in the vector with fd -1 and have to be skipped.
        if (conn.fd >= 0 && conn.user != 0
            && std::find(users.begin(), users.end(), conn.user) == users.end()) {
            users.push_back(conn.user);
        }
    }
    return users;
}

bool MessageServer::WaitUser(int32_t user, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(conns_.begin(), conns_.end(),
            [user](const Conn& c) { return c.fd >= 0 && c.user == user; });
    });
}

void MessageServer::DropMidFrame(int32_t user) {
    {
        std::lock_guard lock(mutex_);
        // Only a request: the server thread does the sending and closing in its next pass,
        // possibly after this method has returned.
        drops_.push_back(user);
    }
    const char c = 0;
    (void)!::write(wakeFds_[1], &c, 1);
}

// Takes no lock itself: its callers hold mutex_ or run after the thread has ended.
bool MessageServer::online(int32_t user) const {
    return std::any_of(conns_.begin(), conns_.end(),
        [user](const Conn& c) { return c.fd >= 0 && c.user == user; });
}

void MessageServer::closeConn(Conn& conn) {
    if (conn.fd >= 0) {
        ::close(conn.fd);
        // Cleared before online is asked, so that this connection doesn't count itself. If user 7
        // has two connections, only closing the second reports 7 as gone. OnPresence can run with
        // mutex_ held, so it must not call back into methods that lock it.
        conn.fd = -1;
        if (conn.user != 0 && !online(conn.user) && OnPresence && !stop_.load()) {
            OnPresence(conn.user, false);
        }
    }
}

void MessageServer::queue(Conn& to, const Packet& packet) {
    // Nothing is sent here; run asks for POLLOUT as long as out isn't empty.
    to.out += EncodeFrame(EncodePacket(packet), 1, true);
}

void MessageServer::handle(Conn& from, const Packet& packet, std::string frame) {
    // Journaled before the mode is checked, so a silent server still shows what it received. The
    // user is the one known before this packet: 0 for a connection's first hello.
    journal_.push_back({ from.index, from.user, packet, std::move(frame) });
    if (from.mode == Mode::Silent) {
        return;
    }
    if (packet.mainCmd == 3 && packet.subCmd == 23) {
        // Has to be worked out before from.user is set, or online would find this very connection.
        const bool first = packet.userNo != 0 && !online(packet.userNo);
        from.user = packet.userNo;
        from.userId = packet.userId;
        if (first && OnPresence) {
            OnPresence(from.user, true);
        }
        queue(from, ReplyTo(packet, 1, std::nullopt));
        return;
    }
    if (packet.mainCmd == 3 && packet.subCmd == 22) {
        queue(from, ReplyTo(packet, 1, std::nullopt));
        return;
    }
    ChatItem item;
    // The test of params must come before the parse that dereferences it. Chat from a connection
    // that hasn't said hello is dropped.
    if (packet.mainCmd != 5 || !packet.params || !ParseChatItem(*packet.params, item)
        || from.user == 0) {
        return;
    }
    Packet relayed = packet;
    // The identity comes from the hello, whatever the chat packet's own header says.
    relayed.userNo = from.user;
    relayed.userId = from.userId;
    std::vector<int32_t> offline;
    for (const int32_t recipient : item.recipients) {
        bool reached = false;
        for (Conn& to : conns_) {
            // Every other connection of the recipient gets a copy. The sending one is skipped, so
            // a user who writes to himself from his only connection counts as offline.
            if (to.fd >= 0 && to.user == recipient && &to != &from) {
                queue(to, relayed);
                reached = true;
            }
        }
        if (!reached) {
            offline.push_back(recipient);
        }
    }
    if (packet.subCmd == 1 && !offline.empty()) {
        // Names just the unreached: with recipients 10 and 11 and only 10 online, the sender gets
        // a notice listing 11.
        ChatItem notice { offline, item.participants, item.payload };
        Packet back = relayed;
        back.subCmd = 5;
        back.params = WriteChatItem(notice);
        queue(from, back);
    }
}

void MessageServer::run() {
    while (!stop_.load()) {
        // Slots 0 and 1 are the listener and the pipe, so conns_[i] sits at slot i + 2. Closed
        // connections keep their slot, as poll ignores a negative descriptor.
        std::vector<pollfd> fds { { listenFd_, POLLIN, 0 }, { wakeFds_[0], POLLIN, 0 } };
        {
            std::lock_guard lock(mutex_);
            for (const Conn& conn : conns_) {
                short events = conn.mode == Mode::StopReading ? 0 : POLLIN;
                if (!conn.out.empty()) {
                    events |= POLLOUT;
                }
                fds.push_back({ conn.fd, events, 0 });
            }
        }
        ::poll(fds.data(), fds.size(), 200);
        // Locked only after poll returns, so callers aren't held up while the server is idle.
        std::lock_guard lock(mutex_);
        char sink[64];
        // Empties the pipe; a byte left in it would make every later poll return at once.
        while (::read(wakeFds_[0], sink, sizeof sink) > 0) { }
        for (const int32_t user : drops_) {
            for (Conn& conn : conns_) {
                if (conn.fd >= 0 && conn.user == user) {
                    const std::string frame = EncodeFrame(EncodePacket(ReplyPacket(5, 1, 1, "")), 1, true);
                    (void)!::send(conn.fd, frame.data(), frame.size() / 2, MSG_NOSIGNAL);
                    closeConn(conn);
                }
            }
        }
        drops_.clear();
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    break;
                }
                // Added after fds was built, so a new connection is first polled in the next pass.
                conns_.push_back({ fd, accepted_++, 0, {}, mode_, {}, {} });
            }
        }
        for (size_t k = 2; k < fds.size() && k - 2 < conns_.size(); ++k) {
            Conn& conn = conns_[k - 2];
            if (conn.fd < 0 || conn.fd != fds[k].fd) {
                continue;
            }
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[65536];
                const ssize_t got = ::recv(conn.fd, buffer, sizeof buffer, 0);
                // A result of 0 means the peer has closed; EAGAIN and EINTR leave the connection
                // open.
                if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
                    closeConn(conn);
                    continue;
                }
                if (got > 0) {
                    conn.in.append(buffer, static_cast<size_t>(got));
                }
                // One read can bring several frames or part of one. Complete frames are handled in
                // turn and the rest stays in the buffer for the next read.
                while (conn.in.size() >= HeaderSize) {
                    const auto header = DecodeHeader(conn.in);
                    if (!header || header->length < 0 || header->length > MaxBody) {
                        closeConn(conn);
                        break;
                    }
                    const size_t total = HeaderSize + static_cast<size_t>(header->length);
                    if (conn.in.size() < total) {
                        break;
                    }
                    std::string frame = conn.in.substr(0, total);
                    conn.in.erase(0, total);
                    std::string body = frame.substr(HeaderSize);
                    if (header->compressed) {
                        auto inflated = Inflate(body);
                        // A body that fails to inflate becomes empty, and a packet that doesn't
                        // decode is left out of the journal.
                        body = inflated.value_or(std::string());
                    }
                    if (auto packet = DecodePacket(body)) {
                        handle(conn, *packet, std::move(frame));
                    }
                }
            }
            // The descriptor is checked again because the reading above may have closed it.
            if (conn.fd >= 0 && (fds[k].revents & POLLOUT) && !conn.out.empty()) {
                const ssize_t sent = ::send(conn.fd, conn.out.data(), conn.out.size(), MSG_NOSIGNAL);
                if (sent > 0) {
                    // A send may take only part: of 5000 bytes with 3000 sent, 2000 stay for a
                    // later pass.
                    conn.out.erase(0, static_cast<size_t>(sent));
                } else if (errno != EAGAIN && errno != EINTR) {
                    closeConn(conn);
                }
            }
        }
        changed_.notify_all();
    }
}

} // namespace peer

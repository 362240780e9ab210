#include "platform/core/TcpClient.h"

#include "platform/core/Synchronize.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace plat {

struct TcpClient::Socket {
    explicit Socket(int f)
        : fd(f) { }
    ~Socket() { ::close(fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    static constexpr size_t AheadSize = 16384;
    const int fd;
    std::atomic<int> receiveTimeoutMs { 0 }; // as last set on the descriptor
    // Bytes received but not yet read: a small frame arrives in one system call. Only the
    // one reader of the socket touches them; `buffered` lets others see how many there are.
    std::unique_ptr<char[]> ahead { new char[AheadSize] };
    size_t aheadBegin = 0;
    size_t aheadEnd = 0;
    std::atomic<size_t> buffered { 0 };
};

namespace {

constexpr int GuiSliceMs = 20;

std::mutex hookMutex;
std::function<void()> guiWaitHook;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

enum class Wait { Ready, TimedOut, Error };

// The hook that applies to a wait on this thread, if any.
std::function<void()> currentHook() {
    if (!IsGuiThread()) {
        return {};
    }
    std::lock_guard lock(hookMutex);
    return guiWaitHook;
}

// poll(2) for one descriptor; timeoutMs < 0 waits without limit. With a hook the wait is
// sliced and the hook runs between slices.
Wait waitFor(int fd, short events, int timeoutMs, const std::function<void()>& hook) {
    const int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    for (;;) {
        int slice = deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - nowMs()));
        if (hook && (slice < 0 || slice > GuiSliceMs)) {
            slice = GuiSliceMs;
        }
        pollfd p { fd, events, 0 };
        const int r = ::poll(&p, 1, slice);
        if (r > 0) {
            return (p.revents & POLLNVAL) ? Wait::Error : Wait::Ready;
        }
        if (r < 0 && errno != EINTR) {
            return Wait::Error;
        }
        if (deadline >= 0 && nowMs() >= deadline) {
            return Wait::TimedOut;
        }
        if (hook) {
            hook();
        }
    }
}

TcpFailure failureOf(int error) {
    switch (error) {
    case ECONNRESET:
    case ECONNABORTED:
        return TcpFailure::Reset;
    case EPIPE:
        return TcpFailure::PeerClosed;
    case EBADF:
    case ENOTCONN:
    case ENOTSOCK:
        return TcpFailure::Closed;
    default:
        return TcpFailure::SocketError;
    }
}

} // namespace

TcpClient::TcpClient(std::string host, int port)
    : host_(std::move(host))
    , port_(port) { }

TcpClient::~TcpClient() {
    {
        std::lock_guard lock(mutex_);
        onDisconnected_ = nullptr;
    }
    Disconnect();
}

std::string TcpClient::Host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

void TcpClient::SetHost(std::string host) {
    std::lock_guard lock(mutex_);
    host_ = std::move(host);
}

int TcpClient::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

void TcpClient::SetPort(int port) {
    std::lock_guard lock(mutex_);
    port_ = port;
}

void TcpClient::SetGuiWaitHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex);
    guiWaitHook = std::move(hook);
}

void TcpClient::SetOnDisconnected(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    onDisconnected_ = std::move(handler);
}

void TcpClient::SetOnWorkBegin(WorkEvent handler) {
    onWorkBegin_ = std::move(handler);
}
void TcpClient::SetOnWork(WorkEvent handler) {
    onWork_ = std::move(handler);
}
void TcpClient::SetOnWorkEnd(WorkEvent handler) {
    onWorkEnd_ = std::move(handler);
}

bool TcpClient::Connect(int timeoutMs) {
    Disconnect();
    const uint64_t aborts = aborts_.load();
    const int64_t deadline = nowMs() + (timeoutMs < 0 ? DefaultConnectTimeoutMs : timeoutMs);
    std::string host;
    int port = 0;
    {
        std::lock_guard lock(mutex_);
        host = host_;
        port = port_;
    }
    if (host.empty() || port <= 0 || port > 65535) {
        return false;
    }
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool connected = false;
    for (addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
        if (aborts_.load() != aborts || nowMs() >= deadline) {
            break;
        }
        connected = connectTo(a->ai_addr, a->ai_addrlen, a->ai_family, deadline, aborts);
    }
    ::freeaddrinfo(found);
    return connected;
}

bool TcpClient::connectTo(
    const void* address, unsigned length, int family, int64_t deadlineMs, uint64_t aborts) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    auto socket = std::make_shared<Socket>(fd);
    {
        std::lock_guard lock(mutex_);
        connecting_ = socket;
    }
    auto finish = [&](bool ok) {
        std::lock_guard lock(mutex_);
        connecting_.reset();
        if (ok && aborts_.load() == aborts) {
            socket_ = socket;
            ++generation_;
            return true;
        }
        return false;
    };
    if (aborts_.load() != aborts) {
        return finish(false);
    }
    if (::connect(fd, static_cast<const sockaddr*>(address), length) != 0) {
        if (errno != EINPROGRESS) {
            return finish(false);
        }
        const int left = static_cast<int>(std::max<int64_t>(0, deadlineMs - nowMs()));
        if (waitFor(fd, POLLOUT, left, currentHook()) != Wait::Ready) {
            return finish(false);
        }
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return finish(false);
        }
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Blocking from here on: one system call per read or write in the common case. Waits that
    // must run a hook use poll and non-blocking calls instead.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return finish(true);
}

void TcpClient::Disconnect() {
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard lock(mutex_);
        socket = std::move(socket_);
        ++aborts_;
        if (connecting_) {
            ::shutdown(connecting_->fd, SHUT_RDWR);
        }
    }
    if (socket) {
        // The descriptor closes when the last exchange pinned to it lets go.
        ::shutdown(socket->fd, SHUT_RDWR);
        notifyDisconnected();
    }
}

void TcpClient::Abort() {
    std::lock_guard lock(mutex_);
    ++aborts_;
    for (const auto& socket : { socket_, connecting_ }) {
        if (socket) {
            ::shutdown(socket->fd, SHUT_RDWR);
        }
    }
}

bool TcpClient::Connected() {
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard lock(mutex_);
        socket = socket_;
    }
    if (!socket) {
        return false;
    }
    pollfd p { socket->fd, POLLIN | POLLRDHUP, 0 };
    if (::poll(&p, 1, 0) <= 0) {
        return true;
    }
    if (!(p.revents & (POLLERR | POLLHUP | POLLNVAL | POLLRDHUP))) {
        return true;
    }
    // What the peer sent before it closed still counts as a live connection.
    int unread = 0;
    if (socket->buffered.load() > 0
        || (!(p.revents & (POLLERR | POLLNVAL)) && ::ioctl(socket->fd, FIONREAD, &unread) == 0
            && unread > 0)) {
        return true;
    }
    if (drop(socket)) {
        notifyDisconnected();
    }
    return false;
}

TcpClient::Link TcpClient::Pin() {
    std::lock_guard lock(mutex_);
    return Link(this, socket_);
}

bool TcpClient::drop(const std::shared_ptr<Socket>& socket) {
    std::lock_guard lock(mutex_);
    if (socket_ != socket) {
        return false;
    }
    socket_.reset();
    return true;
}

void TcpClient::notifyDisconnected() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = onDisconnected_;
    }
    if (handler) {
        handler();
    }
}

TcpFailure TcpClient::Link::fail(TcpFailure failure) {
    if ((failure == TcpFailure::Reset || failure == TcpFailure::PeerClosed)
        && owner_->drop(socket_)) {
        owner_->notifyDisconnected();
    }
    return failure;
}

TcpFailure TcpClient::Link::wait(short events, int timeoutMs, const std::function<void()>& hook) {
    switch (waitFor(socket_->fd, events, timeoutMs > 0 ? timeoutMs : -1, hook)) {
    case Wait::Ready:
        return TcpFailure::None;
    case Wait::TimedOut:
        return TcpFailure::TimedOut;
    case Wait::Error:
        break;
    }
    return TcpFailure::SocketError;
}

TcpFailure TcpClient::Link::receive(char* into, size_t size, bool whole,
    const std::function<void()>& hook, int timeout, size_t& got) {
    for (;;) {
        const ssize_t n
            = ::recv(socket_->fd, into, size, hook ? MSG_DONTWAIT : (whole ? MSG_WAITALL : 0));
        if (n > 0) {
            got = static_cast<size_t>(n);
            return TcpFailure::None;
        }
        if (n == 0) {
            return fail(TcpFailure::PeerClosed);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return fail(failureOf(errno));
        }
        // Without a hook EAGAIN is the receive time-out running out.
        const TcpFailure f = hook ? wait(POLLIN, timeout, hook) : TcpFailure::TimedOut;
        if (f != TcpFailure::None) {
            return fail(f);
        }
    }
}

TcpFailure TcpClient::Link::Read(void* data, size_t size) {
    if (!socket_) {
        return TcpFailure::Closed;
    }
    Socket& s = *socket_;
    const int timeout = std::max(0, owner_->readTimeoutMs_.load());
    const std::function<void()> hook = currentHook();
    if (!hook && s.receiveTimeoutMs.exchange(timeout) != timeout) {
        const timeval tv { timeout / 1000, (timeout % 1000) * 1000 };
        ::setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    char* at = static_cast<char*>(data);
    TcpFailure failure = TcpFailure::None;
    while (size > 0 && failure == TcpFailure::None) {
        if (s.aheadBegin < s.aheadEnd) {
            const size_t n = std::min(size, s.aheadEnd - s.aheadBegin);
            std::memcpy(at, s.ahead.get() + s.aheadBegin, n);
            s.aheadBegin += n;
            at += n;
            size -= n;
            continue;
        }
        size_t got = 0;
        if (size >= Socket::AheadSize) {
            // Large reads go straight to their target.
            failure = receive(at, size, true, hook, timeout, got);
            at += got;
            size -= got;
        } else {
            failure = receive(s.ahead.get(), Socket::AheadSize, false, hook, timeout, got);
            s.aheadBegin = 0;
            s.aheadEnd = got;
        }
    }
    s.buffered.store(s.aheadEnd - s.aheadBegin);
    return failure;
}

TcpFailure TcpClient::Link::send(std::string_view first, std::string_view second) {
    if (!socket_) {
        return TcpFailure::Closed;
    }
    const std::function<void()> hook = currentHook();
    const int flags = MSG_NOSIGNAL | (hook ? MSG_DONTWAIT : 0);
    iovec parts[2] = { { const_cast<char*>(first.data()), first.size() },
        { const_cast<char*>(second.data()), second.size() } };
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    while (parts[0].iov_len + parts[1].iov_len > 0) {
        const ssize_t n = ::sendmsg(socket_->fd, &message, flags);
        if (n >= 0) {
            size_t sent = static_cast<size_t>(n);
            for (iovec& part : parts) {
                const size_t used = std::min(sent, part.iov_len);
                part.iov_base = static_cast<char*>(part.iov_base) + used;
                part.iov_len -= used;
                sent -= used;
            }
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return fail(failureOf(errno));
        }
        if (const TcpFailure f = wait(POLLOUT, 0, hook); f != TcpFailure::None) {
            return fail(f);
        }
    }
    return TcpFailure::None;
}

TcpFailure TcpClient::Link::Write(const void* data, size_t size) {
    return send({ static_cast<const char*>(data), size }, {});
}

void TcpClient::Link::raise(const WorkEvent& event, int64_t count) const {
    if (event) {
        event(count);
    }
}

TcpFailure TcpClient::Link::ReadBody(
    int64_t size, const std::function<void(const char*, size_t)>& sink) {
    raise(owner_->onWorkBegin_, size);
    char piece[PieceSize];
    int64_t done = 0;
    TcpFailure failure = TcpFailure::None;
    while (done < size && failure == TcpFailure::None) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(PieceSize, size - done));
        failure = Read(piece, n);
        if (failure == TcpFailure::None) {
            sink(piece, n);
            done += static_cast<int64_t>(n);
            raise(owner_->onWork_, done);
        }
    }
    raise(owner_->onWorkEnd_, done);
    return failure;
}

TcpFailure TcpClient::Link::WriteBody(std::string_view prefix, const char* data, size_t size) {
    return writeBody(prefix, static_cast<int64_t>(size), nullptr, data);
}

TcpFailure TcpClient::Link::WriteBody(
    std::string_view prefix, int64_t size, const std::function<size_t(char*, size_t)>& source) {
    return writeBody(prefix, size, &source, nullptr);
}

TcpFailure TcpClient::Link::writeBody(std::string_view prefix, int64_t size,
    const std::function<size_t(char*, size_t)>* source, const char* inPlace) {
    raise(owner_->onWorkBegin_, size);
    char buffer[PieceSize];
    int64_t done = 0;
    TcpFailure failure = TcpFailure::None;
    do {
        const size_t n = static_cast<size_t>(std::min<int64_t>(PieceSize, size - done));
        const char* piece = source == nullptr ? inPlace + done : buffer;
        if (source != nullptr && (*source)(buffer, n) != n) {
            failure = TcpFailure::SocketError;
            break;
        }
        // The prefix (a frame header) leaves with the first piece, in one segment.
        failure = send(done == 0 ? prefix : std::string_view(), { piece, n });
        if (failure == TcpFailure::None) {
            done += static_cast<int64_t>(n);
            if (n > 0) {
                raise(owner_->onWork_, done);
            }
        }
    } while (done < size && failure == TcpFailure::None);
    raise(owner_->onWorkEnd_, done);
    return failure;
}

} // namespace plat

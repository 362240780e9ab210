/*
 * Serves a folder as a repository service on the loopback address and keeps a journal of what each
 * connection sent, so that tests can inspect it. The constructor numbers the directories and
 * starts acceptLoop, which gives each connection a thread running serve; that reads a frame,
 * journals it, looks up a fault to play and replies through answer or transfer. mutex_ guards
 * connections, journals and faults, stateMutex_ the tree, its metadata and the lock callback, and
 * indexMutex_ the kept file listings. Waiting callers are woken through changed_.
 */
#include "tests/peer/RepoServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace peer {

// recv may deliver less than asked, so it is repeated until n bytes are there. On false the buffer
// may hold a part of them.
bool ReadExact(int fd, char* buf, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, buf, n, 0);
        if (r <= 0) {
            return false;
        }
        buf += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Small reads are served from a block read ahead, which saves system calls: reading a frame header
// usually brings a short body along. Bytes left in ahead belong to the next call, so the socket
// must not be read past this method.
bool RepoServer::Conn::Read(char* buf, size_t n) {
    constexpr size_t AheadSize = 16384;
    while (n > 0) {
        if (aheadAt < ahead.size()) {
            const size_t m = std::min(n, ahead.size() - aheadAt);
            std::memcpy(buf, ahead.data() + aheadAt, m);
            aheadAt += m;
            buf += m;
            n -= m;
            continue;
        }
        // Only reached with the read-ahead used up, so reading the socket directly cannot skip
        // bytes.
        if (n >= AheadSize) {
            return ReadExact(fd, buf, n); // large pieces go straight to their target
        }
        ahead.resize(AheadSize);
        const ssize_t r = ::recv(fd, ahead.data(), AheadSize, 0);
        // Cut to what arrived, or to nothing at the end or on an error, so that no stale bytes are
        // handed out later.
        ahead.resize(r > 0 ? static_cast<size_t>(r) : 0);
        aheadAt = 0;
        if (r <= 0) {
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE
        // and end the whole test process.
        const ssize_t w = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (w <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

namespace {

// 64 MiB, the limit for a packet as sent and again after inflating. File bodies are streamed and
// not held to it.
constexpr int64_t MaxPacketBody = int64_t(64) << 20;
constexpr size_t Piece = 65536;

// A file body goes to disk piece by piece, never whole into memory; the journal keeps its
// length and CRC-32.
template <class Read>
bool streamFileBody(Read&& read, int64_t length, RepoReceived& received) {
    std::string spool
        = (std::filesystem::temp_directory_path() / "quov-peer-upload-XXXXXX").string();
    // mkstemp writes the chosen name into the string. The name is unlinked right after, so the
    // file vanishes by itself when the descriptor is closed, on failure as well.
    const int out = ::mkstemp(spool.data());
    if (out < 0) {
        return false;
    }
    ::unlink(spool.c_str());
    uLong crc = crc32(0, nullptr, 0);
    std::string buf(Piece, '\0');
    int64_t left = length;
    bool ok = true;
    while (ok && left > 0) {
        // A body of 150000 bytes goes in pieces of 65536, 65536 and 18928.
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, Piece));
        ok = read(buf.data(), n) && ::write(out, buf.data(), n) == static_cast<ssize_t>(n);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
        left -= static_cast<int64_t>(n);
    }
    ::close(out);
    received.fileLength = length;
    received.fileCrc = static_cast<uint32_t>(crc);
    return ok;
}

// The last-write time of a file as a FILETIME (100 ns steps since 1601, UTC).
struct FileStat {
    uint64_t time = 0;
    // Stays -1 for what is not a regular file or cannot be read.
    int64_t size = -1;
};

// Both from one status read: listings of big folders do this per file.
FileStat fileStatOf(const fs::path& path) {
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    // 11644473600 is the number of seconds from 1601 to 1970, so the Unix time 0 becomes
    // 116444736000000000.
    return { (uint64_t(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL
            + uint64_t(st.st_mtim.tv_nsec) / 100,
        S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1 };
}

// The folder's own last change in nanoseconds, -1 when it cannot be read.
int64_t folderTimeOf(const fs::path& path) {
    // This time moves when an entry is added, removed or renamed in the folder itself, not when
    // that happens deeper down.
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        return -1;
    }
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::vector<fs::path> sortedChildren(const fs::path& folder, bool folders) {
    std::vector<fs::path> out;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        // A link is never served: it could lead out of the folder.
        if (e.is_symlink(ec)) {
            continue;
        }
        const bool isDir = e.is_directory(ec);
        // When files are asked for, only regular ones count, so pipes and sockets are left out.
        if (isDir == folders && (folders || e.is_regular_file(ec))) {
            out.push_back(e.path());
        }
    }
    // Siblings: their names decide, and comparing whole paths is slow for big folders.
    std::vector<std::pair<std::string, size_t>> byName;
    byName.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        byName.emplace_back(out[i].filename().native(), i);
    }
    // Names compare byte by byte, so "B" comes before "a". The index beside each name then tells
    // which path to move into that place.
    std::sort(byName.begin(), byName.end());
    std::vector<fs::path> sorted;
    sorted.reserve(out.size());
    for (const auto& entry : byName) {
        sorted.push_back(std::move(out[entry.second]));
    }
    return sorted;
}

// The repository server's answers also carry the request's session back.
Packet repoReply(const Packet& request, int8_t status, std::optional<std::string> params) {
    Packet p = ReplyTo(request, status, std::move(params));
    p.sessionA = request.sessionA;
    p.sessionB = request.sessionB;
    return p;
}

// A name too long for a short string goes as a long one, as a broken server might send it.
RecordWriter& nameField(RecordWriter& w, const std::string& name) {
    return name.size() > 255 ? w.Long(name, "NAME") : w.Short(name, "NAME");
}

void fileRecord(RecordWriter& list, const std::string& name, uint64_t time, int64_t size,
    int32_t ownerNo, const std::string& ownerId) {
    // The 64-bit time travels as two integers, low half first: 0x01D0000000000000 gives UTCL 0 and
    // UTCH 0x01D00000.
    RecordWriter file;
    list.Record(nameField(file, name)
                    .Integer(static_cast<int32_t>(time & 0xFFFFFFFF), "UTCL")
                    .Integer(static_cast<int32_t>(time >> 32), "UTCH")
                    .Integer(static_cast<int32_t>(size), "SIZE")
                    .Integer(ownerNo, "UNO")
                    .Short(ownerId, "UID")
                    .Bytes());
}

int32_t intParam(const std::vector<Field>& fields, const char* name) {
    const Field* f = FindNamed(fields, name);
    // A missing or differently typed field gives -1, which matches no number that scan hands out.
    return f && f->type == 4 ? static_cast<int32_t>(f->AsInt()) : -1;
}

} // namespace

RepoServer::RepoServer(std::string folder, RepoMeta meta, int port)
    : folder_(std::move(folder))
    , meta_(std::move(meta)) {
    std::error_code ec;
    // Left empty when the folder cannot be resolved, as the error code keeps canonical from
    // throwing.
    realFolder_ = fs::canonical(folder_, ec).string();
    // No lock is needed yet, since no other thread exists before the end of the constructor.
    scan();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const int reuse = 1;
    // Lets a server start again on a fixed port while old connections still linger there. With
    // port 0 the system picks a free one.
    if (listenFd_ >= 0 && port != 0) {
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    socklen_t size = sizeof a;
    // The range is tested before bind because the cast to 16 bits turns 65536 into 0, which would
    // pass as a free choice.
    if (listenFd_ < 0 || port < 0 || port > 65535
        || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size) != 0
        || ::listen(listenFd_, 64) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (listenFd_ >= 0) {
            ::close(listenFd_);
        }
        throw std::runtime_error("repository service: cannot listen");
    }
    // getsockname has filled in the real port, which matters when 0 was asked for.
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: stop_ is set and the open connections are shut down, which ends their blocked
// reads; then the listening socket is shut down to wake acceptLoop. Descriptors are closed only
// after the thread using them has been dealt with.
RepoServer::~RepoServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
        for (auto& c : conns_) {
            // serve sets fd to -1 once it has closed it, so a number the system has since given to
            // something else is not shut down.
            if (c->fd >= 0) {
                ::shutdown(c->fd, SHUT_RDWR);
            }
        }
    }
    ::shutdown(listenFd_, SHUT_RDWR);
    acceptThread_.join();
    ::close(listenFd_);
    // The accept thread has ended, so the list no longer grows and needs no lock. Holding mutex_
    // here would deadlock, because serve takes it on its way out.
    for (auto& c : conns_) {
        c->thread.join();
    }
}

// Each folder directly below the served one becomes a root, numbered from 1. Directory numbers
// start at 101 and run on across the roots, so one number is not used in two roots.
void RepoServer::scan() {
    int32_t rootNo = 1;
    int32_t dirNo = 101;
    for (const fs::path& rootPath : sortedChildren(folder_, true)) {
        Root root { rootNo++, rootPath.filename().string(), {} };
        if (const auto m = meta_.roots.find(root.name); m != meta_.roots.end()) {
            root.fixed = m->second.fixed;
            root.locked = m->second.locked;
        }
        struct Open {
            fs::path path;
            int32_t parent;
            std::string rel;
            int32_t self;
        };
        // Depth first, each directory right after its parent, siblings in name order.
        std::vector<Open> open { { rootPath, 0, root.name, 0 } };
        while (!open.empty()) {
            Open o = std::move(open.back());
            open.pop_back();
            // Number 0 marks the root itself, which is not an entry of its own directory list.
            if (o.self != 0) {
                root.dirs.push_back({ o.self, o.parent, o.path.filename().string(), o.rel });
            }
            // Lists the files in advance, so that the first request for a folder can often be
            // answered from the kept index.
            indexFolder(o.rel, folderTimeOf(o.path));
            std::vector<Open> subs;
            for (const fs::path& sub : sortedChildren(o.path, true)) {
                // Numbers are given when the parent is opened, not when the directory is listed.
                // With a, b and a/x, a gets 101, b 102 and x 103, while the list runs a, x, b.
                subs.push_back({ sub, o.self, o.rel + "/" + sub.filename().string(), dirNo++ });
            }
            // The stack is taken from the back, so the subdirectories go on in reverse and the
            // first one comes off first.
            open.insert(open.end(), subs.rbegin(), subs.rend());
        }
        roots_.push_back(std::move(root));
    }
    nextDirNo_ = dirNo;
}

void RepoServer::acceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        // stop_ is read under the lock it was set under. A connection accepted during shutdown is
        // therefore closed here and not added after the destructor has gone through the list.
        if (fd < 0 || stop_) {
            if (fd >= 0) {
                ::close(fd);
            }
            // An interrupted call or a client that gave up early is no reason to stop listening;
            // another error is.
            if (stop_ || (errno != EINTR && errno != ECONNABORTED)) {
                return;
            }
            continue;
        }
        // A reply, a frame header and a small file body leave at once, as from a server
        // that writes them together, not held back until the client acknowledges.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Held by pointer, so the reference given to the thread stays valid when the vector grows.
        conns_.push_back(std::make_unique<Conn>());
        Conn& conn = *conns_.back();
        conn.fd = fd;
        conn.thread = std::thread([this, &conn] { serve(conn); });
        changed_.notify_all();
    }
}

// Runs one connection to its end: break leaves the loop and closes it, continue waits for the next
// frame.
void RepoServer::serve(Conn& conn) {
    for (;;) {
        std::string head(HeaderSize, '\0');
        if (!conn.Read(head.data(), HeaderSize)) {
            break;
        }
        const FrameHeader h = *DecodeHeader(head);
        // After a bad header nothing tells where the next frame starts, so the connection ends.
        if (h.magic != Magic || h.check != CheckOf(h.magic, h.length) || h.length < 0) {
            break;
        }
        RepoReceived received;
        if (h.content == 0) {
            if (!streamFileBody([&conn](char* buf, size_t n) { return conn.Read(buf, n); }, h.length,
                    received)) {
                break;
            }
        } else {
            // Tested before the body is allocated, so the length in a header cannot ask for more
            // memory than the limit.
            if (h.length > MaxPacketBody) {
                break;
            }
            std::string body(static_cast<size_t>(h.length), '\0');
            if (!conn.Read(body.data(), body.size())) {
                break;
            }
            if (h.compressed == 1) {
                auto plain = Inflate(body, static_cast<size_t>(MaxPacketBody));
                if (!plain) {
                    break;
                }
                body = std::move(*plain);
            }
            // Stays empty for a body that does not decode. The frame is journaled all the same but
            // gets no reply.
            received.packet = DecodePacket(body);
        }
        RepoFault fault;
        {
            // Journaled before the reply goes out, so a client that has its answer will find the
            // request in the journal. The fault is copied to let the lock go before any slow work.
            std::lock_guard lock(mutex_);
            conn.journal.push_back(received);
            if (received.packet && received.packet->mainCmd == 7) {
                if (auto it = faults_.find(received.packet->subCmd); it != faults_.end()) {
                    fault = it->second;
                }
            }
            changed_.notify_all();
        }
        // File bodies end here as well, since they carry no packet to answer.
        if (!received.packet || fault.kind == RepoFault::Kind::Silence) {
            continue;
        }
        // These subcommands write to the connection themselves, and false from transfer means that
        // it cannot go on.
        if (const uint16_t sub = received.packet->subCmd; received.packet->mainCmd == 7
            && (sub == 2 || sub == 5 || sub == 6)) {
            if (!transfer(conn, *received.packet, fault)) {
                break;
            }
            continue;
        }
        std::optional<LockChange> lock;
        std::optional<Packet> reply;
        {
            std::lock_guard state(stateMutex_);
            reply = answer(*received.packet, fault, lock);
        }
        // answer has released stateMutex_ by now, and the callback is copied out under it and
        // called without it. A callback may therefore call DirNumber or DirMeta, which take the
        // same lock. It runs before the reply is sent.
        if (lock) {
            std::function<void(int32_t, int32_t, bool)> onLock;
            {
                std::lock_guard state(stateMutex_);
                onLock = onLock_;
            }
            if (onLock) {
                onLock(lock->mainPrjNo, lock->rootNo, lock->locked);
            }
        }
        if (!reply) {
            continue;
        }
        const std::string frame = EncodeFrame(EncodePacket(*reply), 1, true);
        // The client gets the first half of the frame, then the end of the stream.
        if (fault.kind == RepoFault::Kind::DropMidFrame) {
            WriteAll(conn.fd, frame.substr(0, frame.size() / 2));
            break;
        }
        if (!WriteAll(conn.fd, frame)) {
            break;
        }
    }
    // Closing and setting fd to -1 happen under one lock, so the destructor sees either an open
    // descriptor or none. The Conn stays in the list, and its journal can still be read.
    std::lock_guard lock(mutex_);
    ::shutdown(conn.fd, SHUT_RDWR);
    ::close(conn.fd);
    conn.fd = -1;
    conn.closed = true;
    changed_.notify_all();
}

// Must be called with stateMutex_ held. Nothing returned means that no reply is sent; a lock
// change is handed back through lock for serve to report later.
std::optional<Packet> RepoServer::answer(
    const Packet& request, const RepoFault& fault, std::optional<LockChange>& lock) {
    if (request.mainCmd != 7) {
        return std::nullopt;
    }
    // Comes before the parameters are parsed, so the forced status is sent even for a record that
    // cannot be read.
    if (fault.kind == RepoFault::Kind::Status) {
        return repoReply(request, fault.status, std::nullopt);
    }
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return repoReply(request, -41, std::nullopt);
    }
    // May be null; the cases that need a root answer -41 then, while the root list does without
    // one.
    const Root* root = findRoot(intParam(*fields, "ROOTNO"));
    switch (request.subCmd) {
    case 15: {
        return repoReply(
            request, 1, rootList(fault.kind == RepoFault::Kind::CountBeyond ? 1000 : 0));
    }
    case 11:
        return root ? repoReply(request, 1, rootEntries(*root, fault))
                    : repoReply(request, -41, std::nullopt);
    case 1:
        return root ? repoReply(request, 1, tree(*root, fault))
                    : repoReply(request, -41, std::nullopt);
    case 4: {
        auto list = root ? files(*root, intParam(*fields, "DIRNO"), fault) : std::nullopt;
        return list ? repoReply(request, 1, *list) : repoReply(request, -41, std::nullopt);
    }
    default:
        return administer(request, *fields, lock);
    }
}

// The pointer leads into roots_, so it is good only while the lock is held and the list does not
// change.
const RepoServer::Root* RepoServer::findRoot(int32_t no) const {
    for (const Root& r : roots_) {
        if (r.no == no) {
            return &r;
        }
    }
    return nullptr;
}

const RepoDirMeta& RepoServer::dirMeta(const std::string& path) const {
    // One shared empty record stands in for paths without metadata, so callers need no null test.
    static const RepoDirMeta none;
    const auto it = meta_.dirs.find(path);
    return it == meta_.dirs.end() ? none : it->second;
}

// Takes a path such as "root/a/b". A root gives 0, an unknown path -1.
int32_t RepoServer::DirNumber(const std::string& path) const {
    std::lock_guard state(stateMutex_);
    for (const Root& r : roots_) {
        if (r.name == path) {
            return 0;
        }
        for (const Dir& d : r.dirs) {
            if (d.path == path) {
                return d.no;
            }
        }
    }
    return -1;
}

std::string RepoServer::rootList(int32_t extra) const {
    RecordWriter w;
    // extra makes the count promise more roots than follow, to try out how a client takes it.
    w.Integer(static_cast<int32_t>(roots_.size()) + extra, "CNT");
    for (const Root& r : roots_) {
        const RepoDirMeta& dm = dirMeta(r.name);
        w.Record(RecordWriter()
                     .Integer(r.no, "NO")
                     .Short(r.display.empty() ? r.name : r.display, "NAME")
                     .Short(r.home.empty() ? folder_ + "/" + r.name + "/" : r.home, "ROOT")
                     .Bool(r.fixed, "FIXED")
                     .Bool(r.locked, "LOCKED")
                     .Integer(dm.ownerNo, "UNO")
                     .Short(dm.ownerId, "UID")
                     .Bytes());
    }
    w.Record(meta_.publicPresets.empty() ? RecordWriter().Integer(0).Bytes() : meta_.publicPresets,
        "PRESET");
    return w.Bytes();
}

std::string RepoServer::rootEntries(const Root& root, const RepoFault& fault) const {
    // The count is known only after all directories are visited, so the entries go to a writer of
    // their own and are appended behind it.
    RecordWriter entries;
    int32_t count = 0;
    const auto add = [&](int32_t dirNo, const std::string& path) {
        for (const RepoPermit& p : dirMeta(path).permits) {
            entries.Integer(dirNo).Integer(p.memberNo).Byte(p.type).Short(p.rights);
            ++count;
        }
    };
    add(0, root.name);
    for (const Dir& d : root.dirs) {
        add(d.no, d.path);
    }
    const int32_t said = count + (fault.kind == RepoFault::Kind::CountBeyond ? 1000 : 0);
    return RecordWriter().Integer(said).Bytes() + entries.Bytes();
}

std::string RepoServer::tree(const Root& root, const RepoFault& fault) const {
    RecordWriter entries;
    int32_t count = 0;
    const auto add
        = [&](int32_t parent, int32_t no, const std::string& name, const RepoDirMeta& m) {
              // Each entry is the parent's number, untagged, then the directory's own record.
              // Parents come before their children because scan lists them so.
              RecordWriter dir;
              dir.Integer(no, "No");
              entries.Integer(parent).Record(nameField(dir, name)
                                                 .Integer(m.ownerNo, "UNO")
                                                 .Short(m.ownerId, "UID")
                                                 .Integer(m.exp, "EXP")
                                                 .Bytes());
              ++count;
          };
    for (const Dir& d : root.dirs) {
        add(d.parent, d.no, d.name, dirMeta(d.path));
    }
    // No directory bears the number 999999, so this entry has a parent the client cannot find.
    if (fault.kind == RepoFault::Kind::UnknownParent) {
        add(999999, 99999, "lost", {});
    }
    if (fault.kind == RepoFault::Kind::Names) {
        int32_t no = 90000;
        for (const std::string& name : fault.names) {
            // The names under test appear as directories right below the root, numbered from
            // 90000.
            add(0, no++, name, {});
        }
    }
    const int32_t said = count + (fault.kind == RepoFault::Kind::CountBeyond ? 1000 : 0);
    return RecordWriter().Integer(said, "CNT").Bytes() + entries.Bytes();
}

std::optional<std::string> RepoServer::files(
    const Root& root, int32_t dirNo, const RepoFault& fault) const {
    std::string path = root.name;
    // 0 means the root's own folder. An unknown number, also the -1 of a missing DIRNO, gives
    // nothing, which answer turns into -41.
    if (dirNo != 0) {
        const auto d = std::find_if(
            root.dirs.begin(), root.dirs.end(), [dirNo](const Dir& x) { return x.no == dirNo; });
        if (d == root.dirs.end()) {
            return std::nullopt;
        }
        path = d->path;
    }
    RecordWriter w;
    w.DateTime(NowDigits(), "DATE");
    const RepoDirMeta& m = dirMeta(path);
    w.Integer(static_cast<int32_t>(m.prefixes.size()), "PREFIX_CNT");
    for (const RepoPrefixMeta& p : m.prefixes) {
        w.Record(RecordWriter()
                     .Short(p.text)
                     .Integer(0)
                     .Integer(0)
                     .Integer(p.ownerNo)
                     .Short(p.ownerId)
                     .Integer(p.projectNo)
                     .Integer(p.containerNo)
                     .Bool(p.stateFlag)
                     .Short(p.className)
                     .Byte(p.state)
                     .Byte(0)
                     .Bool(false)
                     .Bool(false)
                     .Bytes());
    }
    // The shared pointer keeps this listing alive even if another one takes its place in index_
    // meanwhile.
    const std::shared_ptr<const FolderIndex> index = folderIndex(path);
    RecordWriter extra;
    int32_t count = index->count;
    if (fault.kind == RepoFault::Kind::Names) {
        for (const std::string& name : fault.names) {
            fileRecord(extra, name, 0x01D00000ULL << 32, 5, 8, "bob");
            ++count;
        }
    }
    const int32_t said = count + (fault.kind == RepoFault::Kind::CountBeyond ? 1000 : 0);
    // The kept records are already encoded and are joined as they are. Names from a fault are
    // added to the reply only and never enter the index.
    return w.Integer(said, "FILE_CNT").Bytes() + index->records + extra.Bytes();
}

std::shared_ptr<const RepoServer::FolderIndex> RepoServer::folderIndex(const std::string& path) const {
    // Read before the files are listed. If the folder changes during the listing, the older time
    // is stored with it, and the next request sees a difference and lists again.
    const int64_t time = folderTimeOf(fs::path(folder_) / path);
    {
        std::lock_guard lock(indexMutex_);
        const auto it = index_.find(path);
        if (it != index_.end() && it->second->settled && it->second->folderTime == time) {
            return it->second;
        }
    }
    return indexFolder(path, time);
}

std::shared_ptr<const RepoServer::FolderIndex> RepoServer::indexFolder(
    const std::string& path, int64_t folderTime) const {
    auto index = std::make_shared<FolderIndex>();
    index->folderTime = folderTime;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // File times can be coarse, so two changes close together may show the same time. A folder
    // changed 30 ms ago is therefore listed again next time, one changed 250 ms ago is reused
    // while its time stays the same. An unreadable time of -1 never settles.
    index->settled = folderTime >= 0 && now - folderTime > int64_t(100) * 1000000;
    RecordWriter records;
    for (const fs::path& file : sortedChildren(fs::path(folder_) / path, false)) {
        const std::string name = file.filename().string();
        if (name.starts_with(".peer-upload-")) {
            continue; // an upload still on its way
        }
        // Owners are kept under the file's path from the root's name on; files without an entry
        // belong to number 7, "alice".
        const auto owner = meta_.fileOwners.find(path + "/" + name);
        const FileStat st = fileStatOf(file);
        fileRecord(records, name, st.time, st.size,
            owner == meta_.fileOwners.end() ? 7 : owner->second.first,
            owner == meta_.fileOwners.end() ? "alice" : owner->second.second);
        ++index->count;
    }
    index->records = records.Bytes();
    // Only the exchange is guarded, not the slow listing. Whoever still holds the former index
    // keeps it unchanged.
    std::lock_guard lock(indexMutex_);
    index_[path] = index;
    return index;
}

// serve does not use a fault up: it applies to each request with this subcommand until it is
// replaced or cleared with Kind::None.
void RepoServer::SetFault(uint16_t sub, RepoFault fault) {
    std::lock_guard lock(mutex_);
    if (fault.kind == RepoFault::Kind::None) {
        faults_.erase(sub);
    } else {
        faults_[sub] = std::move(fault);
    }
}

int RepoServer::Connections() const {
    std::lock_guard lock(mutex_);
    // Counts each connection accepted so far, as serve leaves closed ones in the list.
    return static_cast<int>(conns_.size());
}

std::vector<RepoReceived> RepoServer::Journal(int connection) const {
    std::lock_guard lock(mutex_);
    // Connections are numbered from 0 in the order they were accepted. One that does not exist
    // gives an empty journal, the rest a copy that later frames do not change.
    if (connection < 0 || connection >= static_cast<int>(conns_.size())) {
        return {};
    }
    return conns_[static_cast<size_t>(connection)]->journal;
}

bool RepoServer::WaitJournal(int connection, size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // The connection need not exist yet: acceptLoop also notifies, and the condition is tested
    // again each time. After the timeout the result is whether it holds by then.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return connection < static_cast<int>(conns_.size())
            && conns_[static_cast<size_t>(connection)]->journal.size() >= count;
    });
}

bool RepoServer::WaitClosed(int connection, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // closed is set after the descriptor was closed, so true means that the server's end is
        // really gone.
        return connection < static_cast<int>(conns_.size())
            && conns_[static_cast<size_t>(connection)]->closed;
    });
}

} // namespace peer

// The repository service's directory creation and file transfers.
#include "tests/peer/RepoServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace peer {

namespace {

constexpr size_t Piece = 65536;

int32_t intField(const std::vector<Field>& fields, const char* name) {
    const Field* f = FindNamed(fields, name);
    return f ? static_cast<int32_t>(f->AsInt()) : -1;
}

std::string textField(const std::vector<Field>& fields, const char* name) {
    const Field* f = FindNamed(fields, name);
    return f ? f->AsText() : std::string();
}

// One name of one folder: a server keeps its own disk safe from what clients send.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The fault cuts this file's frame: every file, or only those it names.
bool drops(const RepoFault& fault, const std::string& name) {
    return fault.kind == RepoFault::Kind::DropMidFile
        && (fault.names.empty()
            || std::find(fault.names.begin(), fault.names.end(), name) != fault.names.end());
}

uint64_t fileTimeOf(const struct stat& st) {
    return (uint64_t(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL
        + uint64_t(st.st_mtim.tv_nsec) / 100;
}

void setFileTime(int fd, uint64_t fileTime) {
    const uint64_t since1970 = fileTime - 116444736000000000ULL;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(since1970 / 10000000ULL);
    times[1].tv_nsec = static_cast<long>(since1970 % 10000000ULL) * 100;
    ::futimens(fd, times);
}

// A free name in the folder for a file of ours, or for a second name of one.
std::string spareName(const std::string& folder) {
    thread_local std::minstd_rand random(std::random_device {}());
    return folder + ".peer-upload-" + std::to_string(random());
}

// An uploaded file takes its name only once whole. It is written as an unnamed file of the
// folder and linked in: one change to the folder, where a temporary name and a rename are two,
// and every upload into the folder waits for each.
class IncomingFile {
public:
    explicit IncomingFile(std::string folder)
        : folder_(std::move(folder)) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            // A file system without unnamed files.
            temp_ = folder_ + ".peer-upload-XXXXXX";
            fd_ = ::mkstemp(temp_.data());
            if (fd_ < 0) {
                temp_.clear();
            }
        }
        if (fd_ >= 0) {
            ::fchmod(fd_, 0644);
        }
    }
    ~IncomingFile() {
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;
    int fd() const { return fd_; }

    // Gives the whole file its name, replacing a file of that name in one rename.
    bool Commit(const std::string& name, uint64_t fileTime) {
        setFileTime(fd_, fileTime);
        const std::string target = folder_ + name;
        if (temp_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW)
                == 0) {
                return true;
            }
            if (errno != EEXIST) {
                return false;
            }
            temp_ = spareName(folder_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                temp_.clear();
                return false;
            }
        }
        // A rename over a file starts writing the new one back while it holds the folder's
        // lock; started here, that happens beside the other uploads, not in their way. The
        // old file stays open until the rename is done, so that its blocks, too, are freed
        // after the folder is unlocked, at the close.
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        const int held = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool renamed = ::rename(temp_.c_str(), target.c_str()) == 0;
        if (held >= 0) {
            ::close(held);
        }
        if (renamed) {
            temp_.clear();
        }
        return renamed;
    }

private:
    std::string folder_;
    std::string temp_; // the file's name while it has one of ours
    int fd_ = -1;
};

Packet reply(const Packet& request, int8_t status, std::optional<std::string> params = std::nullopt) {
    Packet p = ReplyTo(request, status, std::move(params));
    p.sessionA = request.sessionA;
    p.sessionB = request.sessionB;
    return p;
}

bool sendPacket(int fd, const Packet& p) {
    return WriteAll(fd, EncodeFrame(EncodePacket(p), 1, true));
}

} // namespace

std::optional<std::string> RepoServer::dirPath(int32_t rootNo, int32_t dirNo) const {
    const Root* root = findRoot(rootNo);
    if (!root) {
        return std::nullopt;
    }
    if (dirNo == 0) {
        return liesInFolder(root->name) ? std::optional(root->name) : std::nullopt;
    }
    for (const Dir& d : root->dirs) {
        if (d.no == dirNo) {
            return liesInFolder(d.path) ? std::optional(d.path) : std::nullopt;
        }
    }
    return std::nullopt;
}

bool RepoServer::liesInFolder(const std::string& relative) const {
    std::error_code ec;
    const std::string real = fs::canonical(fs::path(folder_) / relative, ec).string();
    const std::string below = realFolder_ + "/";
    return !ec && !realFolder_.empty() && real.compare(0, below.size(), below) == 0;
}

bool RepoServer::transfer(Conn& conn, const Packet& request, const RepoFault& fault) {
    if (fault.kind == RepoFault::Kind::Status) {
        return sendPacket(conn.fd, reply(request, fault.status));
    }
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields) {
        return sendPacket(conn.fd, reply(request, -41));
    }
    switch (request.subCmd) {
    case 2:
        return sendPacket(conn.fd, *makeDirectory(request, *fields));
    case 5:
        return upload(conn, request, *fields, fault);
    default:
        return download(conn, request, *fields, fault);
    }
}

std::optional<Packet> RepoServer::makeDirectory(
    const Packet& request, const std::vector<Field>& fields) {
    std::lock_guard state(stateMutex_);
    const int32_t rootNo = intField(fields, "ROOTNO");
    Root* root = const_cast<Root*>(findRoot(rootNo));
    // The parent is the last number of the numbers path.
    std::string numbers = textField(fields, "PATH");
    while (!numbers.empty() && numbers.back() == '\\') {
        numbers.pop_back();
    }
    const size_t cut = numbers.rfind('\\');
    const int32_t parentNo = numbers.empty()
        ? 0
        : std::atoi(numbers.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
    const auto parent = dirPath(rootNo, parentNo);
    const std::string name = textField(fields, "NAME");
    if (!root || !parent || !plainName(name)) {
        return reply(request, -41);
    }
    const std::string path = *parent + "/" + name;
    std::error_code ec;
    if (fs::exists(fs::path(folder_) / path, ec)) {
        return reply(request, -42);
    }
    if (!fs::create_directory(fs::path(folder_) / path, ec)) {
        return reply(request, -41);
    }
    const int32_t no = nextDirNo_++;
    root->dirs.push_back({ no, parentNo, name, path });
    record(request, path, 0);
    const RepoDirMeta& m = dirMeta(*parent);
    return reply(request, 1,
        RecordWriter().Integer(no, "NO").Integer(m.ownerNo, "UNO").Short(m.ownerId, "UID").Bytes());
}

bool RepoServer::upload(
    Conn& conn, const Packet& request, const std::vector<Field>& fields, const RepoFault& fault) {
    std::optional<std::string> path;
    {
        std::lock_guard state(stateMutex_);
        path = dirPath(intField(fields, "ROOTNO"), intField(fields, "DIRNO"));
    }
    const std::string name = textField(fields, "NAME");
    if (!path || !plainName(name)) {
        return sendPacket(conn.fd, reply(request, -41));
    }
    if (!sendPacket(conn.fd, reply(request, 1))) {
        return false;
    }
    std::string head(HeaderSize, '\0');
    if (!conn.Read(head.data(), HeaderSize)) {
        return false;
    }
    const auto h = DecodeHeader(head);
    if (!h || h->magic != Magic || h->check != CheckOf(h->magic, h->length) || h->length < 0
        || h->content != 0 || h->compressed != 0) {
        return false;
    }
    IncomingFile file(folder_ + "/" + *path + "/");
    if (file.fd() < 0) {
        return false;
    }
    transferBegins();
    RepoReceived received;
    uLong crc = crc32(0, nullptr, 0);
    std::string buf(static_cast<size_t>(std::min<int64_t>(h->length, Piece)), '\0');
    int64_t done = 0;
    bool ok = true;
    while (ok && done < h->length) {
        if (!passGate(5, done) || (drops(fault, name) && done >= h->length / 2)) {
            ok = false;
            break;
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(h->length - done, Piece));
        ok = conn.Read(buf.data(), n) && ::write(file.fd(), buf.data(), n) == ssize_t(n);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
        done += static_cast<int64_t>(n);
    }
    transferEnds();
    received.fileLength = done;
    received.fileCrc = static_cast<uint32_t>(crc);
    {
        std::lock_guard lock(mutex_);
        conn.journal.push_back(received);
        changed_.notify_all();
    }
    // A short frame is never kept: the old file stays as it was.
    std::error_code ec;
    const bool existed = fs::exists(fs::path(folder_) / *path / name, ec);
    if (!ok
        || !file.Commit(name,
            (uint64_t(uint32_t(intField(fields, "UTCH"))) << 32)
                | uint32_t(intField(fields, "UTCL")))) {
        return false;
    }
    std::lock_guard state(stateMutex_);
    record(request, *path + "/" + name, existed ? 5 : 4);
    return true;
}

bool RepoServer::download(
    Conn& conn, const Packet& request, const std::vector<Field>& fields, const RepoFault& fault) {
    std::optional<std::string> path;
    {
        std::lock_guard state(stateMutex_);
        path = dirPath(intField(fields, "ROOTNO"), intField(fields, "DIRNO"));
    }
    const std::string name = textField(fields, "File");
    const std::string file = path ? folder_ + "/" + *path + "/" + name : std::string();
    struct stat st { };
    const int in
        = path && plainName(name) ? ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0) {
            ::close(in);
        }
        return sendPacket(conn.fd, reply(request, -41));
    }
    const uint64_t time = fileTimeOf(st);
    FrameHeader h;
    h.length = st.st_size;
    h.check = CheckOf(h.magic, h.length);
    h.content = 0;
    h.compressed = 0;
    // The reply, the file's header and its first piece go in one write: a small file then
    // costs one send and one wake of the client, not three.
    std::string out = EncodeFrame(EncodePacket(reply(request, 1,
                                      RecordWriter()
                                          .Integer(static_cast<int32_t>(time & 0xFFFFFFFF), "UTCL")
                                          .Integer(static_cast<int32_t>(time >> 32), "UTCH")
                                          .Bytes())),
                          1, true)
        + EncodeHeader(h);
    const size_t head = out.size();
    transferBegins();
    bool ok = true;
    int64_t done = 0;
    while (ok && done < h.length) {
        // A held or cut transfer has had its reply and header, as a server's would.
        const bool held = gateSet_.load() || drops(fault, name);
        if (held && out.size() == head) {
            ok = WriteAll(conn.fd, out);
            out.clear();
        }
        if (!ok || !passGate(6, done) || (drops(fault, name) && done >= h.length / 2)) {
            ok = false;
            break;
        }
        const size_t start = out.size();
        out.resize(start + static_cast<size_t>(std::min<int64_t>(h.length - done, Piece)));
        const ssize_t n = ::read(in, out.data() + start, out.size() - start);
        out.resize(start + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        ok = n > 0 && WriteAll(conn.fd, out);
        out.clear();
        done += n > 0 ? n : 0;
    }
    if (ok && !out.empty()) {
        ok = WriteAll(conn.fd, out); // an empty file: its reply and header alone
    }
    transferEnds();
    ::close(in);
    return ok;
}

bool RepoServer::passGate(uint16_t sub, int64_t position) {
    // Every piece passes here: without a gate no lock is taken.
    if (!gateSet_.load()) {
        return true;
    }
    std::unique_lock lock(mutex_);
    if (gate_.sub != sub || gate_.after < 0 || position < gate_.after || gate_.released) {
        return !stop_;
    }
    ++gate_.held;
    changed_.notify_all();
    changed_.wait(lock, [&] { return gate_.released || stop_ || gate_.after < 0; });
    --gate_.held;
    return !stop_;
}

void RepoServer::SetGate(uint16_t sub, int64_t afterBytes) {
    std::lock_guard lock(mutex_);
    gate_.sub = sub;
    gate_.after = afterBytes;
    gate_.released = false;
    gateSet_ = afterBytes >= 0;
    changed_.notify_all();
}

void RepoServer::ReleaseGate() {
    std::lock_guard lock(mutex_);
    gate_.released = true;
    changed_.notify_all();
}

bool RepoServer::WaitGateHeld(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return gate_.held >= count; });
}

void RepoServer::transferBegins() {
    const int now = ++transfers_;
    for (int seen = maxTransfers_.load();
         now > seen && !maxTransfers_.compare_exchange_weak(seen, now);) { }
}

void RepoServer::transferEnds() {
    --transfers_;
}

int RepoServer::MaxTransfers() const {
    return maxTransfers_.load();
}

} // namespace peer

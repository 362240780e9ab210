// The transfer queue on loopback with ten workers against the peer's repository service.
// Large: 1 GiB of 64 MiB files uploaded and downloaded again, beside a plain socket copy of
// the same files between the same folders on ten connections. Small: 10,000 files of 4 KB
// both ways, beside the same bytes as one file through the queue, and beside a protocol
// copy: ten connections to the same peer service sending its requests and file frames and
// nothing else, so that the peer's own cost (its store, lookups and checks) is the same on
// both sides and the ratio measures the client. Meanwhile a 10 ms timer of the GUI thread
// records its longest gap.
// BENCH_REPO_MIB sets the size of the large set (default 1024).
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"
#include "platform/core/FileTime.h"
#include "platform/core/Synchronize.h"
#include "platform/core/TransferFile.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Repetitions so far: which of a pair of runs goes first.
int repetitionsRun = 0;

constexpr int Workers = 10;

struct FileSet {
    std::string folder; // "Large", "Small", "One"
    std::vector<std::string> names;
    int64_t size = 0;
};

void WriteSet(const std::string& base, FileSet& set, int count, int64_t size) {
    fs::create_directories(base + "/" + set.folder);
    std::string bytes(static_cast<size_t>(std::min<int64_t>(size, int64_t(1) << 20)), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 131 + 7);
    }
    for (int i = 0; i < count; ++i) {
        set.names.push_back("f" + std::to_string(i) + ".bin");
        std::ofstream out(base + "/" + set.folder + "/" + set.names.back(), std::ios::binary);
        for (int64_t left = size; left > 0; left -= int64_t(bytes.size())) {
            out.write(bytes.data(), std::min<int64_t>(left, int64_t(bytes.size())));
        }
    }
    set.size = size;
}

// The longest time the GUI thread went without its 10 ms timer.
class Heartbeat {
public:
    Heartbeat() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            maxGap_ = std::max(maxGap_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    qint64 MaxGapMs() const { return maxGap_; }
    // The time before (the disk written back on this thread) does not count.
    void Restart() { last_ = clock_.elapsed(); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 maxGap_ = 0;
};

// Name length, name and length of the bytes: one segment, as a request is.
std::string Head(const std::string& name, int64_t size) {
    const uint32_t nameLen = uint32_t(name.size());
    std::string head(reinterpret_cast<const char*>(&nameLen), 4);
    head += name;
    head.append(reinterpret_cast<const char*>(&size), 8);
    return head;
}

std::optional<std::string> ReadName(int fd) {
    uint32_t nameLen = 0;
    if (!peer::ReadExact(fd, reinterpret_cast<char*>(&nameLen), 4)) {
        return std::nullopt;
    }
    std::string name(nameLen, '\0');
    if (!peer::ReadExact(fd, name.data(), nameLen)) {
        return std::nullopt;
    }
    return name;
}

// Sends a file's bytes, after the given head.
void SendBytes(int fd, const std::string& path, std::string head, std::vector<char>& buf) {
    const int in = ::open(path.c_str(), O_RDONLY);
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
        head.append(buf.data(), size_t(n));
        peer::WriteAll(fd, head);
        head.clear();
    }
    if (!head.empty()) {
        peer::WriteAll(fd, head);
    }
    ::close(in);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A connection without delayed small writes, as every end here has; -1 when it failed.
int Connect(const sockaddr_in& a) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A plain copy of the large files from one folder to another over loopback sockets: ten
// connections, each a share of the files, streamed name, length and bytes, file after file,
// written over the target and flushed. The floor of moving the bytes: with 64 MiB a file,
// what a protocol adds per file (its request, reply and store) weighs next to nothing.
double PlainSocketCopy(const std::string& from, const std::string& to, const FileSet& set) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(listener, Workers);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.emplace_back([&, w] {
            const int fd = Connect(a);
            std::vector<char> buf(65536);
            for (size_t i = w; i < set.names.size(); i += Workers) {
                SendBytes(fd, from + "/" + set.names[i], Head(set.names[i], set.size), buf);
            }
            ::shutdown(fd, SHUT_WR);
            char c;
            ::recv(fd, &c, 1, 0);
            ::close(fd);
        });
        threads.emplace_back([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<char> buf(65536);
            while (const auto name = ReadName(fd)) {
                int64_t size = 0;
                peer::ReadExact(fd, reinterpret_cast<char*>(&size), 8);
                const int out
                    = ::open((to + "/" + *name).c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
                for (int64_t left = size; left > 0;) {
                    const size_t n = size_t(std::min<int64_t>(left, int64_t(buf.size())));
                    peer::ReadExact(fd, buf.data(), n);
                    ::write(out, buf.data(), n);
                    left -= int64_t(n);
                }
                ::fsync(out);
                ::close(out);
            }
            ::close(fd);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    ::close(listener);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where the protocol copy's files lie on the peer.
struct ServedDir {
    TSvrInfo server;
    int32_t rootNo = 0;
    int32_t dirNo = 0;
};

// The reading end of a protocol copy's connection: whatever arrived is read at once, so
// that a reply, a file's header and its bytes sent together cost one read.
class FrameReader {
public:
    explicit FrameReader(int fd)
        : fd_(fd) { }
    bool Read(char* out, size_t n) {
        while (n > 0) {
            if (at_ == size_) {
                const ssize_t r = ::recv(fd_, buf_.data(), buf_.size(), 0);
                if (r <= 0) {
                    return false;
                }
                at_ = 0;
                size_ = size_t(r);
            }
            const size_t m = std::min(n, size_ - at_);
            std::memcpy(out, buf_.data() + at_, m);
            at_ += m;
            out += m;
            n -= m;
        }
        return true;
    }
    std::optional<peer::FrameHeader> Header() {
        char head[peer::HeaderSize];
        return Read(head, sizeof head) ? peer::DecodeHeader({ head, sizeof head }) : std::nullopt;
    }
    // A reply packet with status 1, its parameters; nothing for any other.
    std::optional<std::vector<peer::Field>> Reply() {
        const auto h = Header();
        if (!h || h->content != 1 || h->length < 0 || h->length > (1 << 20)) {
            return std::nullopt;
        }
        std::string body(size_t(h->length), '\0');
        if (!Read(body.data(), body.size())) {
            return std::nullopt;
        }
        const auto plain = h->compressed ? peer::Inflate(body) : std::optional(body);
        const auto packet = plain ? peer::DecodePacket(*plain) : std::nullopt;
        if (!packet || packet->status != 1) {
            return std::nullopt;
        }
        return peer::ParseRecord(packet->params.value_or(std::string()));
    }

private:
    int fd_;
    std::vector<char> buf_ = std::vector<char>(65536);
    size_t at_ = 0;
    size_t size_ = 0;
};

void SendRequest(int fd, uint16_t sub, const peer::RecordWriter& params) {
    peer::Packet p;
    p.mainCmd = 7;
    p.subCmd = sub;
    p.userNo = peer::sample::AliceNo;
    p.params = params.Bytes();
    peer::WriteAll(fd, peer::EncodeFrame(peer::EncodePacket(p), 1, true));
}

// A request's first fields: the project, under the name the command gives it, and the
// directory.
peer::RecordWriter Target(std::string_view project, const ServedDir& at) {
    peer::RecordWriter w;
    w.Integer(peer::sample::ApolloPrjNo, project)
        .Integer(at.rootNo, "ROOTNO")
        .Integer(at.dirNo, "DIRNO");
    return w;
}

// One small file up: its state read, the upload request with the fields the queue sends,
// the reply, then the file's frame in one write.
bool UploadOne(int fd, FrameReader& in, const ServedDir& at, const std::string& folder,
    const std::string& relPath, const std::string& name, std::string& frame) {
    const std::string path = folder + "/" + name;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    const std::optional<plat::FileTime> stamp = plat::FileTimeFromTimespec(st.st_mtim);
    if (!stamp) {
        return false;
    }
    const uint64_t time = stamp->Value();
    SendRequest(fd, 5,
        Target("MAINPRJNO", at)
            .Bool(false, "CHGOWNER")
            .Short(relPath, "PATH")
            .Short(name, "NAME")
            .Integer(int32_t(time & 0xFFFFFFFF), "UTCL")
            .Integer(int32_t(time >> 32), "UTCH")
            .Integer(int32_t(st.st_size), "SIZE"));
    if (!in.Reply()) {
        return false;
    }
    peer::FrameHeader h;
    h.length = st.st_size;
    h.check = peer::CheckOf(h.magic, h.length);
    h.content = 0;
    h.compressed = 0;
    frame = peer::EncodeHeader(h);
    frame.resize(peer::HeaderSize + size_t(st.st_size));
    const int file = ::open(path.c_str(), O_RDONLY);
    const bool read
        = ::read(file, frame.data() + peer::HeaderSize, size_t(st.st_size)) == st.st_size;
    ::close(file);
    return read && peer::WriteAll(fd, frame);
}

// One small file down, stored as the queue stores a download that replaces the user's file:
// into a temporary file of the folder with the server's time, flushed, then renamed over
// the old file, which is held open over the rename.
bool DownloadOne(int fd, FrameReader& in, const ServedDir& at, const std::string& folder,
    const std::string& relPath, const std::string& name, std::vector<char>& buf) {
    SendRequest(fd, 6, Target("PRJNO", at).Short(relPath, "PATH").Short(name, "File"));
    const auto fields = in.Reply();
    const auto h = fields ? in.Header() : std::nullopt;
    if (!h || h->content != 0 || h->length < 0) {
        return false;
    }
    const std::string target = folder + "/" + name;
    auto temp = plat::BeginTransferIn(folder, ".~");
    if (!temp) {
        return false;
    }
    const int out = temp->Fd();
    ::fchmod(out, 0644);
    for (int64_t left = h->length; left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(buf.size())));
        if (!in.Read(buf.data(), n) || ::write(out, buf.data(), n) != ssize_t(n)) {
            return false;
        }
        left -= int64_t(n);
    }
    const auto times = plat::FileTimeToTimespec(plat::FileTime {
        uint32_t(peer::NamedValue(*fields, "UTCL")), uint32_t(peer::NamedValue(*fields, "UTCH")) });
    if (times) {
        const timespec both[2] = { { 0, UTIME_OMIT }, *times };
        ::futimens(out, both);
    }
    ::fsync(out);
    const int held = ::open(target.c_str(), O_RDONLY);
    const bool placed = temp->Place(target);
    ::close(held);
    return temp->Close() && placed;
}

// The least any client could take for the small files against this peer: ten connections
// to the same repository service, each a share of the files, with the protocol's own
// requests, replies and file frames, so that the peer stores and checks exactly as it does
// for the queue. What only a client does is left out: no rows, log lines, progress,
// pause gate or second look at the file after it went. Seconds, or a negative number when
// a file did not go through.
double ProtocolCopy(const ServedDir& at, const std::string& local, const std::string& relPath,
    const FileSet& set, uint8_t kind) {
    std::atomic<bool> failed { false };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        threads.emplace_back([&, w] {
            const int fd = Connect(Loopback(uint16_t(at.server.Port)));
            bool ok = fd >= 0;
            FrameReader in(fd);
            std::string frame;
            std::vector<char> buf(65536);
            for (size_t i = w; ok && i < set.names.size(); i += Workers) {
                ok = kind == rtkUpload ? UploadOne(fd, in, at, local, relPath, set.names[i], frame)
                                       : DownloadOne(fd, in, at, local, relPath, set.names[i], buf);
            }
            failed = failed || !ok;
            ::close(fd);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? -seconds : seconds;
}

class Bench {
public:
    Bench()
        : served_(dirs_[0].path().toStdString())
        , home_(dirs_[1].path().toStdString()) {
        peer::SeedSampleRepository(served_);
        const int64_t mib = std::getenv("BENCH_REPO_MIB") ? std::atoll(std::getenv("BENCH_REPO_MIB")) : 1024;
        large_.folder = "Large";
        small_.folder = "Small";
        one_.folder = "One";
        WriteSet(home_, large_, int(mib / 64), int64_t(64) << 20);
        WriteSet(home_, small_, 10000, 4096);
        WriteSet(home_, one_, 1, int64_t(10000) * 4096);
        for (const FileSet* set : { &large_, &small_, &one_ }) {
            fs::create_directories(served_ + "/Docs/" + set->folder);
        }
        // The protocol copy's uploads go to a directory of their own, made new as the
        // queue's are.
        fs::create_directories(Remote(small_) + "-plain");
        // Every large copy, plain or queued, then writes over files that are there, as the
        // downloads do: freeing the old blocks costs this disk more than writing new ones.
        for (const std::string& name : large_.names) {
            fs::copy_file(home_ + "/Large/" + name, served_ + "/Docs/Large/" + name);
        }
        repo_ = std::make_unique<peer::RepoServer>(served_, peer::SampleRepositoryMeta());
        main_ = std::make_unique<TSockClient>(mainPeer_.Host(), mainPeer_.Port());
        main_->Connect();
        SetMainConnection(main_.get());
        TRepoLogin alice;
        alice.Identity.UserNo = peer::sample::AliceNo;
        alice.Identity.IsAdmin = true;
        alice.UserID = "alice";
        const TSvrInfo server = Server();
        p_ = std::make_unique<TRepoProcess>(
            alice, dirs_[2].path().toStdString() + "/", server, peer::sample::ApolloPrjNo);
        p_->CreatePage({ [] { return peer::sample::ApolloPrjNo; },
            [] { return peer::sample::ApolloPrjNo; }, [server] { return server; }, {}, {}, {} });
        p_->AskLocalRootPath = [this](TRepoRootInfo& root) {
            root.LocalHome = home_ + "/";
            return true;
        };
        p_->Queue->BackRepoFile = false;
        p_->Queue->ReloadPauseMs = 0;
        p_->Queue->ReloadFileLists = {};
        p_->LoadRepository();
        docs_ = p_->RepoUI->FullTree(false).FirstRoot();
        while (docs_ && docs_->Text() != "Docs") {
            docs_ = docs_->NextSibling();
        }
        ok_ = docs_ && p_->ToggleRootActive(docs_) == 0;
    }
    ~Bench() {
        p_.reset();
        SetMainConnection(nullptr);
    }
    bool Ok() const { return ok_; }
    TSvrInfo Server() const { return { repo_->Host(), repo_->Port() }; }

    // Seconds from Start to the last worker's end.
    double Run(const FileSet& set, uint8_t kind) {
        TRepoTransQueue& q = *p_->Queue;
        TRepoDirNode* dir = TRepoUIProc::FindNodeByPath(docs_, set.folder);
        std::vector<std::unique_ptr<TRepoFileInfo>> owned;
        std::vector<TRepoFileInfo*> files;
        for (const std::string& name : set.names) {
            owned.push_back(std::make_unique<TRepoFileInfo>());
            owned.back()->Name = name;
            owned.back()->Size = static_cast<int32_t>(set.size);
            if (kind == rtkUpload) {
                owned.back()->ListedSize = set.size; // as the local list's listing measured it
            }
            files.push_back(owned.back().get());
        }
        q.AddFiles(*docs_->Record()->RootInfo, dir->Record()->No, files, kind, set.folder + "\\",
            home_ + "/" + set.folder + "/");
        QElapsedTimer clock;
        clock.start();
        q.Start(Server(), Workers);
        plat::WaitPumping([&q] { return !q.IsRunning() && !q.HasLiveWorkers(); });
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        rows_left_ += q.Count();
        q.Clear();
        return seconds;
    }
    // The protocol copy of a set, into (up) or out of (down) the set's directory on the
    // peer, or the one named after it with the suffix.
    double Copy(const FileSet& set, uint8_t kind, const std::string& suffix = {}) {
        const ServedDir at { Server(), docs_->Record()->RootInfo->No,
            repo_->DirNumber("Docs/" + set.folder + suffix) };
        return ProtocolCopy(at, Local(set), set.folder + suffix + "\\", set, kind);
    }
    int Connections() const { return repo_->Connections(); }
    std::string Local(const FileSet& set) const { return home_ + "/" + set.folder; }
    std::string Remote(const FileSet& set) const { return served_ + "/Docs/" + set.folder; }

    FileSet large_, small_, one_;
    int rows_left_ = 0;

private:
    QTemporaryDir dirs_[3];
    std::string served_;
    std::string home_;
    std::unique_ptr<peer::RepoServer> repo_;
    peer::TestPeer mainPeer_;
    std::unique_ptr<TSockClient> main_;
    std::unique_ptr<TRepoProcess> p_;
    TRepoDirNode* docs_ = nullptr;
    bool ok_ = false;
};

void BM_RepoTransfer(benchmark::State& state) {
    Bench b;
    if (!b.Ok()) {
        state.SkipWithError("Docs did not activate");
        return;
    }
    for (auto _ : state) {
        // Each copy starts with the disk written back, so that one does not pay for the one
        // before. The plain copies block the GUI thread; the heartbeat watches the queue only.
        // A large set of 0 MiB measures the small files alone.
        const bool large = !b.large_.names.empty();
        const auto settled = [](auto copy) {
            ::sync();
            return copy();
        };
        const double plainUp = large
            ? settled([&] { return PlainSocketCopy(b.Local(b.large_), b.Remote(b.large_), b.large_); })
            : 0;
        const double plainDown = large
            ? settled([&] { return PlainSocketCopy(b.Remote(b.large_), b.Local(b.large_), b.large_); })
            : 0;
        Heartbeat beat;
        const auto watched = [&](auto run) {
            ::sync();
            beat.Restart();
            return run();
        };
        const double up = large ? watched([&] { return b.Run(b.large_, rtkUpload); }) : 1;
        const double down = large ? watched([&] { return b.Run(b.large_, rtkDownload); }) : 1;
        // The fair floor of the small files: the protocol copy to the same peer (see
        // ProtocolCopy). As with the queued ones, the upload makes new files and the download
        // replaces the user's. Each copy runs next to its queued twin, so that a drift of the
        // machine weighs on both: first up and second down, the other way round in the next
        // repetition.
        bool copyFirst = repetitionsRun++ % 2 == 0;
        const auto paired = [&](auto queued, auto copy, double& queuedSeconds, double& copySeconds) {
            if (copyFirst) {
                copySeconds = settled(copy);
            }
            queuedSeconds = watched(queued);
            if (!copyFirst) {
                copySeconds = settled(copy);
            }
        };
        const int connectionsBefore = b.Connections();
        double smallUp = 0;
        double plainSmallUp = 0;
        paired([&] { return b.Run(b.small_, rtkUpload); },
            [&] { return b.Copy(b.small_, rtkUpload, "-plain"); }, smallUp, plainSmallUp);
        const int connections = b.Connections() - connectionsBefore - Workers;
        const double oneUp = watched([&] { return b.Run(b.one_, rtkUpload); });
        // The downloads read what the queue uploaded.
        copyFirst = !copyFirst;
        double smallDown = 0;
        double plainSmallDown = 0;
        paired([&] { return b.Run(b.small_, rtkDownload); },
            [&] { return b.Copy(b.small_, rtkDownload); }, smallDown, plainSmallDown);
        const double oneDown = watched([&] { return b.Run(b.one_, rtkDownload); });
        if (plainSmallUp <= 0 || plainSmallDown <= 0) {
            state.SkipWithError("the protocol copy failed");
            return;
        }
        const double mib = double(b.large_.size) * double(b.large_.names.size()) / (1 << 20);
        state.counters["large MiB"] = mib;
        state.counters["up MiB/s"] = mib / up;
        state.counters["plain up MiB/s"] = mib / plainUp;
        state.counters["up vs plain"] = plainUp / up;
        state.counters["down MiB/s"] = mib / down;
        state.counters["plain down MiB/s"] = mib / plainDown;
        state.counters["down vs plain"] = plainDown / down;
        state.counters["small up s"] = smallUp;
        state.counters["small up vs one file"] = oneUp / smallUp;
        state.counters["small down s"] = smallDown;
        state.counters["small down vs one file"] = oneDown / smallDown;
        state.counters["plain small up s"] = plainSmallUp;
        state.counters["plain small down s"] = plainSmallDown;
        // The queue's speed as a share of the protocol copy's: the goal is 0.8 or more.
        state.counters["small up vs plain"] = plainSmallUp / smallUp;
        state.counters["small down vs plain"] = plainSmallDown / smallDown;
        state.counters["small up connections"] = connections;
        state.counters["GUI max gap ms"] = double(beat.MaxGapMs());
        state.counters["rows left"] = b.rows_left_;
    }
}

} // namespace

BENCHMARK(BM_RepoTransfer)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The transfer queue on loopback with ten workers against the peer's repository service.
// Large: 1 GiB of 64 MiB files uploaded and downloaded again, beside a plain socket copy of
// the same files between the same folders on ten connections. Small: 10,000 files of 4 KB
// both ways, beside the same bytes as one file through the queue, and beside a plain copy of
// them that has only the protocol's round trip per file. Meanwhile a 10 ms timer of the GUI
// thread records its longest gap.
// BENCH_REPO_MIB sets the size of the large set (default 1024).
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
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
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

// How a plain copy runs.
struct PlainMode {
    // Stream: the sender sends name, length and bytes, file after file. Upload: as the
    // protocol's upload, each name and length is answered before its bytes go. Download: as
    // the protocol's download, the receiver asks for each file and is answered with its length
    // and bytes at once, and asks for the next once the file is stored.
    enum class Pattern { Stream, Upload, Download } pattern = Pattern::Stream;
    // Direct: written over the target. LikeThePeer: as the peer stores an upload, written
    // unnamed and linked in once whole, or when the name is taken, linked to a temporary name
    // that takes the target's place with one rename. LikeTheQueue: as a download is stored,
    // written to a temporary name that takes the target's place with one rename. A replaced
    // file is held open over the rename either way.
    enum class Store { Direct, LikeThePeer, LikeTheQueue } store = Store::Direct;
    bool flush = true;
};

// Name length, name and, unless asked for, the length of the bytes: one segment, as a
// request is.
std::string Head(const std::string& name, const int64_t* size) {
    const uint32_t nameLen = uint32_t(name.size());
    std::string head(reinterpret_cast<const char*>(&nameLen), 4);
    head += name;
    if (size) {
        head.append(reinterpret_cast<const char*>(size), 8);
    }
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

void StoreBytes(int fd, const std::string& to, const std::string& name, int64_t size,
    PlainMode mode, std::vector<char>& buf) {
    using Store = PlainMode::Store;
    const std::string target = to + "/" + name;
    const std::string temp = to + "/.~" + name;
    const int out = mode.store == Store::LikeThePeer
        ? ::open(to.c_str(), O_TMPFILE | O_WRONLY, 0644)
        : mode.store == Store::LikeTheQueue
        ? ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644)
        : ::open(target.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    for (int64_t left = size; left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(buf.size())));
        peer::ReadExact(fd, buf.data(), n);
        ::write(out, buf.data(), n);
        left -= int64_t(n);
    }
    if (mode.flush) {
        ::fsync(out);
    }
    bool linked = false;
    if (mode.store == Store::LikeThePeer) {
        const std::string self = "/proc/self/fd/" + std::to_string(out);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked) {
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
        }
    }
    if (mode.store != Store::Direct && !linked) {
        const int held = ::open(target.c_str(), O_RDONLY);
        ::rename(temp.c_str(), target.c_str());
        ::close(held);
    }
    ::close(out);
}

// A plain copy of the files from one folder to another over loopback sockets: ten
// connections, each a share of the files.
double PlainSocketCopy(
    const std::string& from, const std::string& to, const FileSet& set, PlainMode mode = {}) {
    using Pattern = PlainMode::Pattern;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    ::listen(listener, Workers);
    const bool pull = mode.pattern == Pattern::Download;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < Workers; ++w) {
        // The connecting end: the sender, or the receiver that asks for each file.
        threads.emplace_back([&, w] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            std::vector<char> buf(65536);
            for (size_t i = w; i < set.names.size(); i += Workers) {
                const std::string& name = set.names[i];
                if (pull) {
                    const std::string head = Head(name, nullptr);
                    peer::WriteAll(fd, head);
                    int64_t size = 0;
                    peer::ReadExact(fd, reinterpret_cast<char*>(&size), 8);
                    StoreBytes(fd, to, name, size, mode, buf);
                    continue;
                }
                const std::string head = Head(name, &set.size);
                char answer;
                if (mode.pattern == Pattern::Upload) {
                    peer::WriteAll(fd, head);
                    if (::recv(fd, &answer, 1, 0) != 1) {
                        break;
                    }
                    SendBytes(fd, from + "/" + name, {}, buf);
                } else {
                    SendBytes(fd, from + "/" + name, head, buf);
                }
            }
            ::shutdown(fd, SHUT_WR);
            char c;
            ::recv(fd, &c, 1, 0);
            ::close(fd);
        });
        // The accepting end: the receiver, or the sender that answers each request.
        threads.emplace_back([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::vector<char> buf(65536);
            while (const auto name = ReadName(fd)) {
                if (pull) {
                    SendBytes(fd, from + "/" + *name,
                        std::string(reinterpret_cast<const char*>(&set.size), 8), buf);
                    continue;
                }
                int64_t size = 0;
                peer::ReadExact(fd, reinterpret_cast<char*>(&size), 8);
                if (mode.pattern == Pattern::Upload) {
                    ::send(fd, "", 1, 0);
                }
                StoreBytes(fd, to, *name, size, mode, buf);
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
        const double smallUp = watched([&] { return b.Run(b.small_, rtkUpload); });
        const double oneUp = watched([&] { return b.Run(b.one_, rtkUpload); });
        const double smallDown = watched([&] { return b.Run(b.small_, rtkDownload); });
        const double oneDown = watched([&] { return b.Run(b.one_, rtkDownload); });
        // The least any client could take for the small files here: the protocol's round
        // trip per file, files stored as the peer and the queue store them (a download that
        // replaces a file is flushed first), and no packets, compression or rows. As with the
        // queued ones, the upload makes new files and the download replaces the user's.
        const std::string fresh = b.Remote(b.small_) + "-plain";
        fs::create_directories(fresh);
        const double plainSmallUp = settled([&] {
            return PlainSocketCopy(b.Local(b.small_), fresh, b.small_,
                { .pattern = PlainMode::Pattern::Upload,
                    .store = PlainMode::Store::LikeThePeer,
                    .flush = false });
        });
        const double plainSmallDown = settled([&] {
            return PlainSocketCopy(b.Remote(b.small_), b.Local(b.small_), b.small_,
                { .pattern = PlainMode::Pattern::Download,
                    .store = PlainMode::Store::LikeTheQueue,
                    .flush = true });
        });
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
        state.counters["plain small up vs one file"] = oneUp / plainSmallUp;
        state.counters["plain small down vs one file"] = oneDown / plainSmallDown;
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

// A server directory of 100,000 files beside a local folder holding the same files: from
// the selection of the server directory to both file lists filled, paired, sorted by name
// and painted on the shown page, which is what a person waits for. The peer answers the
// (7,4) listing from its index of the served folder.
// The peer runs inside this process, on the cores it runs on, unless BENCH_PEER_CPUS names
// cores for it (a list for taskset, for example 5): then it is a process of its own there,
// as a server would be, and the client's time is the client's alone. Beside the whole each
// selection reports the client's processor time (every thread of this process) and the GUI
// thread's.
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTreeView>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int Files = 100000;
constexpr char kPeerCpus[] = "BENCH_PEER_CPUS";
// Set in the peer's own process: the folder it serves.
constexpr char kServeFolder[] = "BENCH_PEER_SERVE";

double CpuMillis(clockid_t clock) {
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The cores of a list such as "5" or "4-5,7"; none when it is not one.
std::optional<cpu_set_t> CpuList(const char* list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int from = -1;
    int number = -1;
    for (const char* c = list;; ++c) {
        if (*c >= '0' && *c <= '9') {
            number = (number < 0 ? 0 : number * 10) + (*c - '0');
            if (number >= CPU_SETSIZE) {
                return std::nullopt;
            }
        } else if (*c == '-' && number >= 0 && from < 0) {
            from = number;
            number = -1;
        } else if ((*c == ',' || *c == '\0') && number >= 0) {
            for (int cpu = from < 0 ? number : from; cpu <= number; ++cpu) {
                CPU_SET(cpu, &set);
            }
            if (*c == '\0') {
                return CPU_COUNT(&set) > 0 ? std::optional(set) : std::nullopt;
            }
            from = number = -1;
        } else {
            return std::nullopt;
        }
    }
}

// The peer's own process: serves the folder, writes its two ports, and ends when the
// benchmark closes its standard input.
int ServePeer(const char* folder) {
    if (const char* cpus = std::getenv(kPeerCpus)) {
        const std::optional<cpu_set_t> set = CpuList(cpus);
        if (!set || sched_setaffinity(0, sizeof *set, &*set) != 0) {
            std::fprintf(stderr, "bench_repo_list: cannot run the peer on cores %s\n", cpus);
            return 1;
        }
    }
    peer::RepoServer repo(folder, peer::SampleRepositoryMeta());
    peer::TestPeer main;
    std::printf("%d %d\n", repo.Port(), main.Port());
    std::fflush(stdout);
    char rest[64];
    while (::read(STDIN_FILENO, rest, sizeof rest) > 0) { }
    return 0;
}

// Where the benchmark finds the peer: in this process or in one of its own.
class Peer {
public:
    Peer(const std::string& folder, const char* cpus) {
        if (!cpus) {
            repo_ = std::make_unique<peer::RepoServer>(folder, peer::SampleRepositoryMeta());
            main_ = std::make_unique<peer::TestPeer>();
            repoPort_ = repo_->Port();
            mainPort_ = main_->Port();
            return;
        }
        int toPeer[2];
        int fromPeer[2];
        if (::pipe(toPeer) != 0 || ::pipe(fromPeer) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, toPeer[1]);
        posix_spawn_file_actions_addclose(&actions, fromPeer[0]);
        setenv(kServeFolder, folder.c_str(), 1);
        char name[] = "bench_repo_list";
        char* argv[] = { name, nullptr };
        if (posix_spawn(&child_, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) {
            child_ = -1;
        }
        unsetenv(kServeFolder);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        toChild_ = toPeer[1];
        FILE* ports = ::fdopen(fromPeer[0], "r");
        if (!ports || child_ < 0 || std::fscanf(ports, "%d %d", &repoPort_, &mainPort_) != 2) {
            repoPort_ = mainPort_ = 0;
        }
        if (ports) {
            std::fclose(ports);
        }
    }
    ~Peer() {
        if (toChild_ >= 0) {
            ::close(toChild_);
        }
        if (child_ > 0) {
            int status = 0;
            waitpid(child_, &status, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Ready() const { return repoPort_ > 0 && mainPort_ > 0; }
    std::string Host() const { return "127.0.0.1"; }
    int RepoPort() const { return repoPort_; }
    int MainPort() const { return mainPort_; }

private:
    std::unique_ptr<peer::RepoServer> repo_;
    std::unique_ptr<peer::TestPeer> main_;
    pid_t child_ = -1;
    int toChild_ = -1;
    int repoPort_ = 0;
    int mainPort_ = 0;
};

void WriteFiles(const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (int i = 0; i < Files; ++i) {
        std::ofstream(folder + "/file-" + std::to_string(i) + ".txt") << i;
    }
}

// Whether both file lists have painted since the last Reset and since their model's last
// reset: their layout of the new rows runs at the latest in that paint. A paint of a list
// emptied while the selection waits for its answer does not count.
class ListsPainted : public QObject {
public:
    ListsPainted(QTreeView* server, QTreeView* local)
        : server_(server->viewport()), local_(local->viewport()) {
        server_->installEventFilter(this);
        local_->installEventFilter(this);
        connect(server->model(), &QAbstractItemModel::modelReset, this,
            [this] { serverPainted_ = false; });
        connect(local->model(), &QAbstractItemModel::modelReset, this,
            [this] { localPainted_ = false; });
    }
    void Reset() { serverPainted_ = localPainted_ = false; }
    bool Done() const { return serverPainted_ && localPainted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            (watched == server_ ? serverPainted_ : localPainted_) = true;
        }
        return false;
    }

private:
    QObject* server_;
    QObject* local_;
    bool serverPainted_ = false;
    bool localPainted_ = false;
};

void BM_SelectLargeDirectory(benchmark::State& state) {
    QTemporaryDir served, home, info;
    peer::SeedSampleRepository(served.path().toStdString());
    WriteFiles(served.path().toStdString() + "/Docs/Big");
    WriteFiles(home.path().toStdString() + "/Big");
    const char* peerCpus = std::getenv(kPeerCpus);
    Peer peer(served.path().toStdString(), peerCpus);
    if (!peer.Ready()) {
        state.SkipWithError("no peer");
        return;
    }
    // Repository connections sign in with the session of the main connection.
    TSockClient main(peer.Host(), peer.MainPort());
    if (!main.Connect()) {
        state.SkipWithError("no main connection");
        return;
    }
    SetMainConnection(&main);

    TRepoLogin alice;
    alice.Identity.UserNo = peer::sample::AliceNo;
    alice.Identity.IsAdmin = true;
    alice.UserID = "alice";
    const TSvrInfo server { peer.Host(), peer.RepoPort() };
    TRepoProcess p(alice, info.path().toStdString() + "/", server, peer::sample::ApolloPrjNo);
    p.CreatePage({ [] { return peer::sample::ApolloPrjNo; }, [] { return peer::sample::ApolloPrjNo; },
        [server] { return server; }, {}, {}, {} });
    p.AskLocalRootPath = [&home](TRepoRootInfo& root) {
        root.LocalHome = home.path().toStdString() + "/";
        return true;
    };
    p.LoadRepository();
    TRepoDirNode* docs = p.RepoUI->FullTree(false).FirstRoot();
    while (docs && docs->Text() != "Docs") {
        docs = docs->NextSibling();
    }
    if (!docs || p.ToggleRootActive(docs) != 0) {
        state.SkipWithError("Docs did not activate");
        return;
    }
    TRepoDirNode* big = TRepoUIProc::FindNodeByPath(docs, "Big");
    if (!big) {
        state.SkipWithError("no Big directory");
        return;
    }
    TRepoTabPage& v = *p.View();
    v.resize(1200, 800);
    v.show();
    ListsPainted painted(v.lvSvrRepo, v.lvLocRepo);
    plat::WaitPumping([&painted] { return painted.Done(); }, 5000, plat::NoPoll);
    const double clientStart = CpuMillis(CLOCK_PROCESS_CPUTIME_ID);
    const double guiStart = CpuMillis(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        big->Record()->SetStale(true);
        painted.Reset();
        p.ServerDirSelected(big->Record());
        if (!plat::WaitPumping([&painted] { return painted.Done(); }, 5000, plat::NoPoll)) {
            state.SkipWithError("the lists did not paint");
            break;
        }
    }
    const auto perSelection = [&state](double ms) {
        return ms / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    state.counters["client_cpu_ms"]
        = perSelection(CpuMillis(CLOCK_PROCESS_CPUTIME_ID) - clientStart);
    state.counters["gui_cpu_ms"] = perSelection(CpuMillis(CLOCK_THREAD_CPUTIME_ID) - guiStart);
    state.counters["peer_own_process"] = peerCpus ? 1 : 0;
    state.counters["server rows"] = v.SvrFiles.rowCount();
    state.counters["local rows"] = v.LocFiles.rowCount();
    SetMainConnection(nullptr);
}

} // namespace

BENCHMARK(BM_SelectLargeDirectory)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (const char* folder = std::getenv(kServeFolder)) {
        return ServePeer(folder);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// A server directory of 100,000 files beside a local folder holding the same files: from
// the selection of the server directory to both file lists filled, paired, sorted by name
// and painted on the shown page, which is what a person waits for. The peer answers the
// (7,4) listing from its index of the served folder.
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

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int Files = 100000;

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
    peer::RepoServer repo(served.path().toStdString(), peer::SampleRepositoryMeta());
    // Repository connections sign in with the session of the main connection.
    peer::TestPeer mainPeer;
    TSockClient main(mainPeer.Host(), mainPeer.Port());
    if (!main.Connect()) {
        state.SkipWithError("no main connection");
        return;
    }
    SetMainConnection(&main);

    TRepoLogin alice;
    alice.Identity.UserNo = peer::sample::AliceNo;
    alice.Identity.IsAdmin = true;
    alice.UserID = "alice";
    const TSvrInfo server { repo.Host(), repo.Port() };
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
    for (auto _ : state) {
        big->Record()->SetStale(true);
        painted.Reset();
        p.ServerDirSelected(big->Record());
        if (!plat::WaitPumping([&painted] { return painted.Done(); }, 5000, plat::NoPoll)) {
            state.SkipWithError("the lists did not paint");
            break;
        }
    }
    state.counters["server rows"] = v.SvrFiles.rowCount();
    state.counters["local rows"] = v.LocFiles.rowCount();
    SetMainConnection(nullptr);
}

} // namespace

BENCHMARK(BM_SelectLargeDirectory)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

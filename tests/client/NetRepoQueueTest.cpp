// The transfer queue against the peer's repository service: order and parallelism,
// progress, failures in the middle of a file, cancel, lock and abort while a transfer is
// held at the peer's gate, the prepare step, and replacing local files without loss.
#include "client/detail/srcPrjDetail.h"
#include "client/repository/srcRepoQueueModel.h"
#include "client/repository/srcRepoQueuePage.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcTransProgress.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "platform/core/TransferFile.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <system_error>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using repotest::LoginOf;

namespace {

// CD RF AF WF IP: the user may also make folders below.
constexpr char RightsWithCD[] = "0000000101110010";

std::string Content(const std::string& name, size_t size) {
    std::string text = name + ":";
    const size_t head = text.size();
    text.resize(std::max(size, head));
    for (size_t i = head; i < size; ++i) {
        text[i] = char('a' + i % 26);
    }
    text.resize(size);
    return text;
}

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Names of the entries of a folder that a download left behind half-way.
std::vector<std::string> TempLeftovers(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".~") || name.starts_with(".peer-upload-")) {
            out.push_back(name);
        }
    }
    return out;
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class NetRepoQueue : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(log_.path(), "");
        ASSERT_TRUE(peer::SeedSampleRepository(served_.path()));
        scans_ = served_.path() + "/Docs/Scans/";
        home_ = outer_.path() + "/home";
        ASSERT_TRUE(ForceFolders(home_ + "/Scans/Drafts"));
    }
    // The service starts once the test has put its files in place. In a project window the
    // tab is the window's, whose panels the runs of the tab may disable.
    void Open(int parallel = 1, bool inWindow = false) {
        auto meta = peer::SampleRepositoryMeta();
        meta.dirs["Docs/Scans"].permits = { { 2, 3, RightsWithCD } };
        repo_ = std::make_unique<peer::RepoServer>(served_.path(), meta);
        ASSERT_TRUE(nettest::ConnectMain(main_, mainPeer_));
        own_ = std::make_unique<TRepoProcess>(LoginOf(peer::sample::BobNo, "bob", false, { 2 }),
            state_.path(), Server(), peer::sample::ApolloPrjNo);
        p_ = own_.get();
        std::function<void()> disablePanels;
        std::function<void()> enablePanels;
        if (inWindow) {
            window_ = std::make_unique<TfrmPrjDetail>(
                TDetailEnvironment {}, std::make_unique<TfrmTaskControl>());
            // As the window's factory links them: to the window for its whole life.
            TfrmPrjDetail* window = window_.get();
            disablePanels = [window] { window->DisablePanels(); };
            enablePanels = [window] { window->EnablePanels(); };
        }
        p_->CreatePage({ [] { return peer::sample::ApolloPrjNo; },
            [] { return peer::sample::ApolloPrjNo; }, [this] { return Server(); }, {},
            disablePanels, enablePanels });
        p_->AskLocalRootPath = [this](TRepoRootInfo& root) {
            root.LocalHome = home_ + "/";
            return true;
        };
        v_ = p_->View();
        if (window_) {
            window_->SetRepositoryTab(std::move(own_));
            window_->tsDetail->setCurrentIndex(5);
            window_->resize(1000, 800);
            window_->show();
        } else {
            v_->resize(1000, 800);
            v_->show();
        }
        q_ = p_->Queue.get();
        q_->ParallelCount = [parallel] { return parallel; };
        q_->ReloadPauseMs = 0;
        const auto reload = q_->ReloadFileLists;
        q_->ReloadFileLists = [this, reload] {
            reload();
            ++reloads_;
        };
        // Finished rows leave before the run's end recounts what is left: the run's figures.
        QObject::connect(&q_->Model(), &QAbstractItemModel::rowsRemoved, [this] {
            leftWith_ = { q_->DoneBytes(), q_->TotalBytes() };
        });
        q_->MoveToTrash = [this](const std::string& path) {
            trashed_.push_back(path);
            return trashWorks_ && ::unlink(path.c_str()) == 0;
        };
        p_->RepositoryTabShown();
        QStandardItem* docs = Child(v_->SvrTree.Model().invisibleRootItem(), "Docs");
        ASSERT_NE(docs, nullptr);
        ASSERT_EQ(p_->ToggleRootActive(FullNodeOf(DirOfItem(docs))), 0);
        SelectServer("Scans");
        ASSERT_EQ(v_->tvFilteredSvrDir->currentIndex().data().toString(), "Scans");
    }
    void TearDown() override {
        window_.reset();
        own_.reset();
        SetMainConnection(nullptr);
    }

    TSvrInfo Server() const { return { repo_->Host(), repo_->Port() }; }
    static QStandardItem* Child(QStandardItem* parent, const QString& name) {
        for (int r = 0; parent && r < parent->rowCount(); ++r) {
            if (parent->child(r)->text() == name) {
                return parent->child(r);
            }
        }
        return nullptr;
    }
    // A directory of Docs by its path ("Scans/Drafts").
    void SelectServer(const QString& path) {
        QStandardItem* item = Child(v_->SvrTree.Model().invisibleRootItem(), "Docs");
        for (const QString& name : path.split('/')) {
            item = Child(item, name);
        }
        v_->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
            v_->SvrTree.Model().indexFromItem(item), QItemSelectionModel::ClearAndSelect);
    }
    // Selects the named rows of a file list (all when none are named).
    void SelectFiles(bool local, const std::vector<std::string>& names = {}) {
        QTreeView* list = local ? v_->lvLocRepo : v_->lvSvrRepo;
        TRepoFileListModel& model = local ? v_->LocFiles : v_->SvrFiles;
        list->selectionModel()->clearSelection();
        for (int r = 0; r < model.rowCount(); ++r) {
            const std::string name = FileCellText(*model.RowAt(r), 1);
            if (names.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
                list->selectionModel()->select(model.index(r, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
    // A run that ends by itself, up to its reloaded file lists.
    void StartAndWait(int timeoutMs = 20000) {
        const int reloads = reloads_ + 1;
        q_->Start(Server(), q_->ParallelCount());
        ASSERT_TRUE(WaitIdle(timeoutMs));
        ASSERT_TRUE(plat::WaitPumping([&] { return reloads_ >= reloads; }, timeoutMs));
    }
    bool WaitIdle(int timeoutMs = 20000) {
        return plat::WaitPumping(
            [this] { return !q_->IsRunning() && !q_->HasLiveWorkers(); }, timeoutMs);
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (int r = 0; r < q_->Count(); ++r) {
            out.push_back(q_->Item(r)->FileName + "="
                + q_->Model().index(r, 4).data().toString().toStdString());
        }
        return out;
    }
    // The (7, sub) requests of every connection, with the named text field, in the order of
    // the connections.
    std::vector<std::string> Requested(uint16_t sub, const char* field) const {
        std::vector<std::string> out;
        for (int c = 0; c < repo_->Connections(); ++c) {
            for (const peer::RepoReceived& r : repo_->Journal(c)) {
                if (r.packet && r.packet->mainCmd == 7 && r.packet->subCmd == sub) {
                    const auto fields = peer::ParseRecord(r.packet->params.value_or(""));
                    const peer::Field* f = fields ? peer::FindNamed(*fields, field) : nullptr;
                    out.push_back(f ? (f->type == 4 ? std::to_string(f->AsInt()) : f->AsText()) : "");
                }
            }
        }
        return out;
    }
    // Until this many transfers wait at the peer's gate, serving the GUI thread meanwhile:
    // the workers take their rows through it.
    bool GateHeld(int count = 1) {
        return plat::WaitPumping([&] { return repo_->WaitGateHeld(count, 1); }, 10000);
    }
    std::string LogText() const { return v_->reRepoLog->toPlainText().toStdString(); }
    // A worker's line may wait out the pause after the last.
    bool LogShows(const std::string& text) const {
        return nettest::PaneShows(*v_->reRepoLog, QString::fromStdString(text));
    }

    nettest::Watchdog watchdog_ { 90 };
    testsupport::TempDir log_;
    testsupport::TempDir served_;
    testsupport::TempDir state_;
    testsupport::TempDir outer_;
    std::string scans_;
    std::string home_;
    peer::TestPeer mainPeer_;
    std::unique_ptr<peer::RepoServer> repo_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    std::unique_ptr<TRepoProcess> own_; // the window's, once it has one
    std::unique_ptr<TfrmPrjDetail> window_;
    TRepoProcess* p_ = nullptr;
    TRepoTabPage* v_ = nullptr;
    TRepoTransQueue* q_ = nullptr;
    std::vector<std::string> trashed_;
    bool trashWorks_ = true;
    int reloads_ = 0;
    // Done and total bytes when rows last left the queue.
    std::pair<int64_t, int64_t> leftWith_ { -1, -1 };
};

// What the labels read once a run has ended: the rows left for the next.
void ExpectLabelsCountWhatIsLeft(const TRepoQueuePage& page, int rows, int64_t bytes) {
    EXPECT_EQ(page.lblRepoQueueFiles->text().toStdString(), "File : 0/" + std::to_string(rows));
    EXPECT_EQ(page.lblRepoQueueSize->text().toStdString(),
        "Size : " + FormatByteSize(0) + "/" + FormatByteSize(bytes));
    EXPECT_EQ(page.pbRepoQueue->value(), 0);
}

TEST_F(NetRepoQueue, OneWorkerDownloadsInListOrderWithTheServersTimes) {
    for (int i = 0; i < 5; ++i) {
        Write(scans_ + "f" + std::to_string(i) + ".bin", Content("f" + std::to_string(i), 1000 + i * 7000));
    }
    Open(1);
    SelectFiles(false, { "f0.bin", "f1.bin", "f2.bin", "f3.bin", "f4.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 5);
    q_->SortByColumn(2);
    q_->SortByColumn(2); // largest first
    StartAndWait();
    EXPECT_EQ(Requested(6, "File"),
        (std::vector<std::string> { "f4.bin", "f3.bin", "f2.bin", "f1.bin", "f0.bin" }));
    EXPECT_EQ(q_->Count(), 0) << "done rows leave the queue";
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bin";
        EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/" + name),
            testsupport::ReadFileBytes(scans_ + name));
        struct stat local { }, server { };
        ASSERT_EQ(::stat((home_ + "/Scans/" + name).c_str(), &local), 0);
        ASSERT_EQ(::stat((scans_ + name).c_str(), &server), 0);
        EXPECT_EQ(local.st_mtim.tv_sec, server.st_mtim.tv_sec) << name;
        EXPECT_EQ(local.st_mtim.tv_nsec / 100, server.st_mtim.tv_nsec / 100) << name;
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(local.st_mode & 0777, 0666 & ~mask) << "not the temporary file's own mode";
    }
    EXPECT_TRUE(LogShows("Download : [Docs] "));
    EXPECT_TRUE(TempLeftovers(home_).empty());
}

TEST_F(NetRepoQueue, TenWorkersAtMostAndEveryByteCounted) {
    int64_t sum = 0;
    for (int i = 0; i < 40; ++i) {
        const size_t size = 20000 + size_t(i) * 3001;
        Write(home_ + "/Scans/up" + std::to_string(i) + ".dat", Content("up" + std::to_string(i), size));
        sum += int64_t(size);
    }
    Open(12); // more than the options offer: ten
    QStandardItem* scans = Child(Child(v_->LocTree.Model().invisibleRootItem(), "Docs"), "Scans");
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(scans), QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("up" + std::to_string(i) + ".dat");
    }
    SelectFiles(true, names);
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 40);
    EXPECT_EQ(q_->TotalBytes(), sum);
    repo_->SetGate(5, 0); // all workers meet at the gate before any byte moves
    q_->Start(Server(), q_->ParallelCount());
    ASSERT_TRUE(plat::WaitPumping([this] { return repo_->MaxTransfers() >= 10; }, 10000));
    repo_->ReleaseGate();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(repo_->MaxTransfers(), 10);
    EXPECT_EQ(q_->Count(), 0);
    EXPECT_EQ(leftWith_, std::make_pair(sum, sum));
    ExpectLabelsCountWhatIsLeft(*v_->pgRepoQueue, 0, 0);
    for (const std::string& name : names) {
        EXPECT_EQ(testsupport::ReadFileBytes(scans_ + name),
            testsupport::ReadFileBytes(home_ + "/Scans/" + name)) << name;
    }
    EXPECT_TRUE(TempLeftovers(served_.path()).empty());
}

TEST_F(NetRepoQueue, LocalNamesThatCannotGoToTheServerEachHaveALineAndAreNotCounted) {
    // The file system's bytes, each refused for its own reason, and how a line prints them.
    const struct {
        const char* why;
        std::string name;
        std::string printed;
    } refused[] = {
        { "a backslash", "back\\slash.txt", "back\\slash.txt" },
        { "a tab", "tab\there.txt", "tab%09here.txt" },
        { "a newline", "new\nline.txt", "new%0Aline.txt" },
        { "outside the code page", "\xE6\x97\xA5.txt", "\xE6\x97\xA5.txt" },
        { "partly outside the code page", "\xC5\x82\xC3\xB3\x64\xC5\xBA.txt",
            "\xC5\x82\xC3\xB3\x64\xC5\xBA.txt" },
        { "not UTF-8", "\xFF\xFE.txt", "%FF%FE.txt" },
    };
    std::vector<std::string> sent;
    for (int i = 0; i < 7; ++i) {
        sent.push_back("ok" + std::to_string(i) + ".txt");
        Write(home_ + "/Scans/" + sent.back(), "fine");
    }
    for (const auto& r : refused) {
        Write(home_ + "/Scans/" + r.name, r.why);
    }
    Open(1);
    QStandardItem* scans = Child(Child(v_->LocTree.Model().invisibleRootItem(), "Docs"), "Scans");
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(scans), QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    SelectFiles(true);
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 7);
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0);
    for (const std::string& name : sent) {
        EXPECT_EQ(testsupport::ReadFileBytes(scans_ + name), "fine") << name;
    }
    // The run's end read the folder again, and so does a refresh: each line is there once.
    p_->RefreshLocalFiles();
    const std::vector<std::string> errors = nettest::ErrorLines(log_.path());
    for (const auto& r : refused) {
        SCOPED_TRACE(r.why);
        const std::string line
            = "Skip Local File (Invalid Name) : " + home_ + "/Scans/" + r.printed;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 1);
        // The pane shows the name as the file system spells it.
        ASSERT_TRUE(LogShows(line)) << LogText();
        EXPECT_EQ(v_->reRepoLog->toPlainText().count(QString::fromStdString(line)), 1) << LogText();
    }
}

TEST_F(NetRepoQueue, AFrameOfAnotherLengthThanListedFixesTheTotal) {
    Write(scans_ + "grows.txt", Content("grows", 1000));
    Open(1);
    SelectFiles(false, { "grows.txt" });
    q_->EnqueueDownloadFiles(Server(), false);
    EXPECT_EQ(q_->TotalBytes(), 1000);
    Write(scans_ + "grows.txt", Content("grows", 250000)); // after the listing
    StartAndWait();
    EXPECT_EQ(leftWith_, std::make_pair(int64_t(250000), int64_t(250000)));
    EXPECT_EQ(fs::file_size(home_ + "/Scans/grows.txt"), 250000u);
}

TEST_F(NetRepoQueue, ADropMidFileFailsThatRowOnlyAndTheNextRunRetriesIt) {
    for (const char* name : { "a.bin", "b.bin", "c.bin" }) {
        Write(scans_ + name, Content(name, 300000));
    }
    Write(home_ + "/Scans/b.bin", "the old local b");
    Open(2);
    SelectFiles(false, { "a.bin", "b.bin", "c.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    repo_->SetFault(6, { peer::RepoFault::Kind::DropMidFile, 1, { "b.bin" } });
    StartAndWait();
    EXPECT_EQ(Statuses(), std::vector<std::string> { "b.bin=Error" });
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/b.bin"), "the old local b");
    EXPECT_TRUE(TempLeftovers(home_).empty());
    EXPECT_TRUE(LogShows("Can not download file : [Docs] \\Docs\\Scans\\b.bin"));
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/c.bin"), Content("c.bin", 300000));

    repo_->SetFault(6, {});
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/b.bin"), Content("b.bin", 300000));
    EXPECT_EQ(trashed_, std::vector<std::string> { home_ + "/Scans/b.bin" })
        << "the old file goes to the trash only once the new one is whole";
}

TEST_F(NetRepoQueue, CancelAndLockAtTheGate) {
    Write(scans_ + "held.bin", Content("held", 400000));
    Write(scans_ + "later.bin", Content("later", 1000));
    Open(1);
    SelectFiles(false, { "held.bin", "later.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    repo_->SetGate(6, 100000);
    q_->Start(Server(), 1);
    ASSERT_TRUE(GateHeld());
    // The peer waits once its bytes are written; the client may still be reading the reply.
    ASSERT_TRUE(plat::WaitPumping(
        [this] { return q_->Item(0)->Status() == rtsTransferring; }, testsupport::kHangGuardMs));
    int asked = 0;
    bool cancel = false;
    q_->AskCancel = [&] {
        ++asked;
        return cancel;
    };
    q_->Stop(); // No: the run goes on
    EXPECT_TRUE(q_->IsRunning());
    EXPECT_EQ(Statuses(), (std::vector<std::string> { "held.bin=", "later.bin=" }))
        << "the held row still moves";
    cancel = true;
    q_->Stop();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(q_->IsRunning()) << "aborted";
    ASSERT_TRUE(WaitIdle()) << "the shut socket ends the held worker";
    EXPECT_EQ(Statuses(), (std::vector<std::string> { "held.bin=Cancel", "later.bin=" }));
    EXPECT_TRUE(LogShows("Transfer aborted by user"));
    EXPECT_TRUE(TempLeftovers(home_).empty());

    // Started again the cancelled row goes first; this time its root is locked meanwhile.
    q_->Start(Server(), 1);
    ASSERT_TRUE(GateHeld(2)) << "the cut transfer of the first run still waits there";
    EXPECT_EQ(q_->ApplyRootLock(q_->Item(0)->RootNo), 2);
    EXPECT_EQ(Statuses(), std::vector<std::string> { "held.bin=Locked" });
    repo_->ReleaseGate();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(q_->Count(), 0) << "the locked row leaves when its worker lets go of it";
    EXPECT_TRUE(
        LogShows("Locked Repository (remove from the Queue) : [Docs] \\Docs\\Scans\\later.bin"));
    EXPECT_TRUE(
        LogShows("Locked Repository (remove from the Queue) : [Docs] \\Docs\\Scans\\held.bin"));
    EXPECT_FALSE(fs::exists(home_ + "/Scans/held.bin"));
}

// A download's file has no name until it is whole: while its bytes still come the folder
// holds nothing of it, so a client killed there leaves nothing behind, and one cut off
// leaves nothing either.
TEST_F(NetRepoQueue, ADownloadInTheMiddleOfItsFileLeavesNothingInTheFolder) {
    const std::string folder = home_ + "/Scans";
    if (!testsupport::TakesUnnamedFiles(folder)) {
        GTEST_SKIP() << "the file system of the temporary folder has no unnamed files";
    }
    Write(scans_ + "held.bin", Content("held", 400000));
    Open(1);
    SelectFiles(false, { "held.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    repo_->SetGate(6, 100000); // part of the file, then the server holds
    q_->Start(Server(), 1);
    ASSERT_TRUE(GateHeld());
    // Transferring: its file is open and takes what the server sent.
    ASSERT_TRUE(plat::WaitPumping(
        [this] { return q_->Item(0)->Status() == rtsTransferring; }, testsupport::kHangGuardMs));
    EXPECT_EQ(Entries(folder), std::vector<std::string> { "Drafts" });
    q_->AskCancel = [] { return true; };
    q_->Stop();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Entries(folder), std::vector<std::string> { "Drafts" });
}

// What a killed client left where files cannot be unnamed, a named transfer file that no
// process holds, goes when the next download into its folder begins; the file of a
// transfer still under way stays.
TEST_F(NetRepoQueue, ADownloadSweepsWhatAKilledTransferLeftAndKeepsALiveOnesFile) {
    const std::string folder = home_ + "/Scans";
    auto live = plat::TransferFile::OpenNamedIn(folder, ".~");
    ASSERT_TRUE(live);
    std::vector<std::string> kept = Entries(folder); // the live file beside Drafts
    kept.push_back("got.bin");
    std::sort(kept.begin(), kept.end());
    ASSERT_TRUE(testsupport::WriteFileBytes(folder + "/.~Killed.tmp", "part of a file"));
    Write(scans_ + "got.bin", Content("got", 1000));
    Open(1);
    SelectFiles(false, { "got.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0);
    EXPECT_EQ(Entries(folder), kept);
}

// The user's way in a project window: the buttons of the queue page, with the window's
// own panels around the tab.
TEST_F(NetRepoQueue, StopInTheProjectWindowCancelsTheMovingRowAndStartRetriesIt) {
    Write(scans_ + "held.bin", Content("held", 400000));
    Write(scans_ + "later.bin", Content("later", 1000));
    Open(1, true);
    SelectFiles(false, { "held.bin", "later.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    repo_->SetGate(6, 100000);
    QTest::mouseClick(v_->btnStartRepoTrans, Qt::LeftButton);
    ASSERT_TRUE(GateHeld());
    ASSERT_TRUE(plat::WaitPumping([this] { return q_->Item(0)->Status() == rtsTransferring; }, 5000));
    EXPECT_TRUE(v_->btnStopRepoTrans->isEnabled()) << "nothing around Stop is disabled";
    EXPECT_FALSE(v_->btnStartRepoTrans->isEnabled());
    EXPECT_FALSE(v_->tvFilteredSvrDir->isEnabled()) << "the tab's own controls wait for the run";
    EXPECT_FALSE(v_->pgRepositoryTool->isEnabled());

    QTest::mouseClick(v_->btnStopRepoTrans, Qt::LeftButton); // "Would you like to cancel?": Yes
    ASSERT_TRUE(WaitIdle(5000));
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(Statuses(), (std::vector<std::string> { "held.bin=Cancel", "later.bin=" }));
    EXPECT_TRUE(v_->tvFilteredSvrDir->isEnabled());
    EXPECT_TRUE(v_->btnStartRepoTrans->isEnabled());
    EXPECT_FALSE(v_->btnStopRepoTrans->isEnabled());

    repo_->SetGate(6, -1);
    const int reloads = reloads_ + 1;
    QTest::mouseClick(v_->btnStartRepoTrans, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(plat::WaitPumping([&] { return reloads_ >= reloads; }, 20000));
    EXPECT_EQ(q_->Count(), 0) << "the cancelled row went again";
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/held.bin"), Content("held", 400000));
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/later.bin"), Content("later", 1000));
}

TEST_F(NetRepoQueue, AbortThenStartAtOnceMovesNoFileTwice) {
    std::vector<std::string> names;
    // Larger than the socket buffers (a few MB while the peer holds): the first file of
    // each worker is still on its way when the abort comes. The sanitizer build, whose
    // copies and checks are several times slower, moves a third as much.
    constexpr size_t Size = testsupport::kSanitizedBuild ? 8 << 20 : 24 << 20;
    for (int i = 0; i < 6; ++i) {
        names.push_back("n" + std::to_string(i) + ".dat");
        Write(home_ + "/Scans/" + names.back(), Content(names.back(), Size));
    }
    Open(3);
    QStandardItem* scans = Child(Child(v_->LocTree.Model().invisibleRootItem(), "Docs"), "Scans");
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(scans), QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    SelectFiles(true, names);
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 6);
    repo_->SetGate(5, 1);
    q_->Start(Server(), 3);
    ASSERT_TRUE(plat::WaitPumping([this] { return repo_->MaxTransfers() >= 3; }, 10000));
    q_->AskCancel = [] { return true; };
    q_->Stop();
    repo_->SetGate(5, -1);
    q_->Start(Server(), 3); // waits for the aborted workers first
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(q_->Count(), 0);
    // Whole frames per name: exactly one each. The protocol has no acknowledgement, so the
    // last bytes may still be on their way to the peer when the queue is done.
    std::map<std::string, int> whole;
    const auto count = [&] {
        whole.clear();
        int frames = 0;
        for (int c = 0; c < repo_->Connections(); ++c) {
            std::string name;
            for (const peer::RepoReceived& r : repo_->Journal(c)) {
                if (r.packet && r.packet->subCmd == 5) {
                    const auto fields = peer::ParseRecord(r.packet->params.value_or(""));
                    name = peer::FindNamed(*fields, "NAME")->AsText();
                } else if (!r.packet && r.fileLength == int64_t(Size)) {
                    ++whole[name];
                    ++frames;
                }
            }
        }
        return frames >= 6;
    };
    EXPECT_TRUE(plat::WaitPumping(count, 10000));
    count();
    for (const std::string& name : names) {
        EXPECT_EQ(whole[name], 1) << name;
        EXPECT_TRUE(
            plat::WaitPumping([&] { return fs::exists(scans_ + name); }, testsupport::kHangGuardMs))
            << name;
    }
}

TEST_F(NetRepoQueue, SmartAndSynchronisingCommandsLeaveIdenticalFilesAlone) {
    Write(home_ + "/Scans/same.txt", "the same on both sides");
    Write(home_ + "/readme-local.txt", "in the root, where bob may only read");
    Open(1);
    QStandardItem* docs = Child(v_->LocTree.Model().invisibleRootItem(), "Docs");
    const auto selectLocal = [this](QStandardItem* item) {
        v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
            v_->LocTree.Model().indexFromItem(item), QItemSelectionModel::ClearAndSelect);
        p_->RefreshLocalFiles();
    };
    selectLocal(Child(docs, "Scans"));
    SelectFiles(true, { "same.txt" });
    q_->EnqueueUploadFiles(Server(), false);
    StartAndWait();
    // Nothing acknowledges the last bytes, so the queue's own reload may have come before
    // the peer wrote them: wait for the file, then list the folder again.
    ASSERT_TRUE(plat::WaitPumping(
        [this] {
            return testsupport::ReadFileBytes(scans_ + "same.txt") == "the same on both sides";
        },
        testsupport::kHangGuardMs));
    p_->RefreshServerFiles();

    // The reloaded lists pair the two as equal: the server took the file's time.
    SelectFiles(true, { "same.txt" });
    q_->EnqueueUploadFiles(Server(), true);
    EXPECT_EQ(q_->Count(), 0);
    SelectFiles(true, { "same.txt" });
    SelectServer("Scans");
    SelectFiles(false, { "same.txt", "scan-a.txt" });
    SelectFiles(true, { "same.txt" });
    q_->EnqueueSyncFiles(Server());
    // Only the server file that is not here yet moves.
    std::vector<std::string> queued;
    for (int r = 0; r < q_->Count(); ++r) {
        queued.push_back(q_->Item(r)->FileName + (q_->Item(r)->Kind == rtkDownload ? " down" : " up"));
    }
    EXPECT_EQ(queued, std::vector<std::string> { "scan-a.txt down" });

    // The root grants bob only RF.
    selectLocal(docs);
    SelectFiles(true, { "readme-local.txt" });
    const size_t boxes = boxes_.Boxes().size();
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(boxes_.Boxes().size(), boxes + 1);
    EXPECT_EQ(boxes_.Boxes().back().text, "Sorry, You don't have a Permission");
    EXPECT_EQ(q_->Count(), 1);
}

TEST_F(NetRepoQueue, AnEmptyQueueRunsAndEndsAtOnce) {
    Open(3);
    StartAndWait();
    EXPECT_FALSE(q_->IsRunning());
    EXPECT_TRUE(v_->pgRepoQueue->btnStartRepoTrans->isEnabled());
    EXPECT_FALSE(v_->pgRepoQueue->btnStopRepoTrans->isEnabled());
    EXPECT_EQ(v_->pgRepoQueue->lblRepoQueueFiles->text(), QStringLiteral("File : 0/0"));
    EXPECT_EQ(v_->pgRepoQueue->pbRepoQueue->value(), 0) << "nothing done of nothing is 0";
}

// A cancelled download run made the local folder before its first byte: the lists are
// read and paired again once its worker is gone, and the labels count the rows left.
TEST_F(NetRepoQueue, ACancelledDownloadRunPairsTheListsAgain) {
    Write(scans_ + "Fresh/held.bin", Content("held", 400000));
    Write(scans_ + "Fresh/later.bin", Content("later", 1000));
    Open(1);
    SelectServer("Scans/Fresh");
    ASSERT_EQ(v_->lblLocDirName->text(), "Unknown (Unknown)") << "no local folder yet";
    SelectFiles(false, { "held.bin", "later.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 2);
    repo_->SetGate(6, 100000);
    const int reloads = reloads_;
    q_->Start(Server(), 1);
    ASSERT_TRUE(GateHeld());
    ASSERT_TRUE(plat::WaitPumping(
        [this] { return q_->Item(0)->Status() == rtsTransferring; }, testsupport::kHangGuardMs));
    ASSERT_TRUE(fs::is_directory(home_ + "/Scans/Fresh"));
    q_->AskCancel = [] { return true; };
    q_->Stop();
    ASSERT_TRUE(WaitIdle());
    repo_->ReleaseGate();
    EXPECT_TRUE(plat::WaitPumping([&] { return reloads_ > reloads; }, testsupport::kHangGuardMs));
    EXPECT_EQ(v_->lblLocDirName->text(), "Fresh (alice)");
    EXPECT_EQ(v_->tvFilteredLocDir->currentIndex().data().toString(), "Fresh");
    EXPECT_EQ(Statuses(), (std::vector<std::string> { "held.bin=Cancel", "later.bin=" }));
    ExpectLabelsCountWhatIsLeft(*v_->pgRepoQueue, 2, 401000);
}

// A run can end while another job of the tab waits for its worker and pumps the events: that
// job may drop the directory the lists show, so the lists are read again only after it.
TEST_F(NetRepoQueue, TheReloadAfterARunWaitsForTheTabsRunningJob) {
    Open(1);
    p_->RepoUI->BeginBusy();
    q_->Start(Server(), 1);
    ASSERT_TRUE(WaitIdle());
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(reloads_, 0);
    p_->RepoUI->EndBusy();
    EXPECT_TRUE(plat::WaitPumping([this] { return reloads_ == 1; }, testsupport::kHangGuardMs));
}

TEST_F(NetRepoQueue, ClosingWithAStalledServerReturnsAtOnce) {
    Write(scans_ + "stall.bin", Content("stall", 5000));
    Open(2);
    SelectFiles(false, { "stall.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    repo_->SetFault(6, { peer::RepoFault::Kind::Silence, 1, {} });
    q_->Start(Server(), 2);
    ASSERT_TRUE(plat::WaitPumping(
        [this] { return Requested(6, "File").size() == 1; }, testsupport::kHangGuardMs));
    EXPECT_TRUE(p_->IsTransferRunning());
    QElapsedTimer closing;
    closing.start();
    own_.reset();
    EXPECT_LT(closing.elapsed(), testsupport::kHangGuardMs); // the silence lasts for ever
}

TEST_F(NetRepoQueue, PrepareMakesThreeMissingServerFoldersTopDownFirst) {
    Write(home_ + "/Scans/A/B/C/deep.txt", "deep file");
    Open(1);
    TRepoDirNode* localDocs
        = FullNodeOf(DirOfItem(Child(v_->LocTree.Model().invisibleRootItem(), "Docs")));
    TRepoDirNode* local = TRepoUIProc::FindNodeByPath(localDocs, "Scans\\A\\B\\C\\");
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(local->Record()->GetTwinDir(), nullptr);
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(static_cast<QStandardItem*>(local->Record()->ViewNode)),
        QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    SelectFiles(true, { "deep.txt" });
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 1);
    EXPECT_EQ(q_->Item(0)->DirNo, 0);
    StartAndWait();
    EXPECT_EQ(Requested(2, "NAME"), (std::vector<std::string> { "A", "B", "C" }));
    const std::string scansNo = std::to_string(repo_->DirNumber("Docs/Scans"));
    const std::string aNo = std::to_string(repo_->DirNumber("Docs/Scans/A"));
    const std::string bNo = std::to_string(repo_->DirNumber("Docs/Scans/A/B"));
    EXPECT_EQ(Requested(2, "PATH"),
        (std::vector<std::string> { scansNo + "\\", scansNo + "\\" + aNo + "\\",
            scansNo + "\\" + aNo + "\\" + bNo + "\\" }));
    EXPECT_EQ(Requested(5, "DIRNO"),
        std::vector<std::string> { std::to_string(repo_->DirNumber("Docs/Scans/A/B/C")) });
    EXPECT_EQ(testsupport::ReadFileBytes(scans_ + "A/B/C/deep.txt"), "deep file");
    EXPECT_NE(local->Record()->GetTwinDir(), nullptr);
    EXPECT_EQ(local->Record()->GetTwinDir()->Permissions, RightsWithCD)
        << "a new directory takes its parent's rights";
}

// The prepare step makes the folder a download goes into; when the disk refuses, the run
// stops before any file moves, naming the folder and the system's reason.
TEST_F(NetRepoQueue, ALocalFolderThatCannotBeMadeStopsTheRunWithTheReason) {
    Write(scans_ + "Fresh/one.txt", "one");
    Write(home_ + "/Scans/Fresh", "a file where the folder would go");
    Open(1);
    SelectServer("Scans/Fresh");
    SelectFiles(false, { "one.txt" });
    q_->EnqueueDownloadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 1);
    q_->Start(Server(), 1);
    ASSERT_TRUE(WaitIdle());
    const std::string line = "Cannot create directory : [Docs] " + home_ + "/Scans/Fresh/ ("
        + std::generic_category().message(ENOTDIR) + ")";
    EXPECT_TRUE(LogShows(line)) << LogText();
    EXPECT_EQ(LogText().find("Directory does not exist"), std::string::npos) << LogText();
    EXPECT_EQ(Statuses(), std::vector<std::string> { "one.txt=" }) << "waiting for the next run";
    EXPECT_TRUE(Requested(6, "File").empty());
    EXPECT_EQ(v_->tsRepoStatus->currentIndex(), 0) << "the log page tells why";
}

TEST_F(NetRepoQueue, DownloadFailuresKeepTheOldFile) {
    Write(scans_ + "keep.txt", "new server bytes");
    Write(home_ + "/Scans/keep.txt", "old local bytes");
    Open(1);
    SelectFiles(false, { "keep.txt" });
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* line;
    };
    const Case cases[] = {
        { "missing on the server", [this] { repo_->SetFault(6, { peer::RepoFault::Kind::Status, -41, {} }); },
            "File does not exist (Docs:\\Docs\\Scans\\keep.txt)" },
        { "trash refuses", [this] {
              repo_->SetFault(6, {});
              trashWorks_ = false;
          },
            "Can not download file : [Docs] \\Docs\\Scans\\keep.txt" },
        // The frame says 3 bytes where the listing gave 16: half a file, never the file.
        { "a frame shorter than listed",
            [this] {
                trashWorks_ = true;
                Write(scans_ + "keep.txt", "new");
            },
            "Can not download file : [Docs] \\Docs\\Scans\\keep.txt (3 of 16 bytes "
            "received)" },
    };
    for (const Case& c : cases) {
        v_->reRepoLog->clear();
        q_->Clear();
        SelectFiles(false, { "keep.txt" });
        q_->EnqueueDownloadFiles(Server(), false);
        ASSERT_EQ(q_->Count(), 1) << c.what;
        c.arrange();
        StartAndWait();
        EXPECT_EQ(Statuses(), std::vector<std::string> { "keep.txt=Error" }) << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/keep.txt"), "old local bytes") << c.what;
        EXPECT_TRUE(TempLeftovers(home_).empty()) << c.what;
        EXPECT_TRUE(LogShows(c.line)) << c.what << "\n" << LogText();
    }
    Write(scans_ + "keep.txt", "new server bytes");
    // Without the trash one rename replaces it, keeping its mode.
    ::chmod((home_ + "/Scans/keep.txt").c_str(), 0640);
    q_->Clear();
    SelectFiles(false, { "keep.txt" });
    q_->EnqueueDownloadFiles(Server(), false);
    q_->BackRepoFile = false;
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/keep.txt"), "new server bytes");
    EXPECT_TRUE(TempLeftovers(home_).empty());
    struct stat st { };
    ASSERT_EQ(::stat((home_ + "/Scans/keep.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Files of this process may grow to a size and no further: the disk fills up under a
// download, with the system's own refusal, and no disk has to be filled.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_ { };
    struct sigaction oldAction_ { };
};

TEST_F(NetRepoQueue, ADownloadTheDiskRefusesNamesTheCauseAndCountsOnlyWhatArrived) {
    Write(scans_ + "big.bin", Content("big", 600000));
    Write(scans_ + "small.bin", Content("small", 200000));
    Write(home_ + "/Scans/big.bin", "the old big");
    Open(1);
    SelectFiles(false, { "big.bin", "small.bin" });
    q_->EnqueueDownloadFiles(Server(), false);
    {
        const FileSizeLimit limit(250000);
        StartAndWait();
    }
    const std::string cause = std::generic_category().message(EFBIG);
    EXPECT_EQ(Statuses(), std::vector<std::string> { "big.bin=Error (" + cause + ")" });
    EXPECT_TRUE(LogShows("Can not download file : [Docs] \\Docs\\Scans\\big.bin (" + cause + ")"))
        << LogText();
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/big.bin"), "the old big");
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/small.bin"), Content("small", 200000));
    EXPECT_TRUE(TempLeftovers(home_).empty());
    EXPECT_EQ(leftWith_, std::make_pair(int64_t(200000), int64_t(800000)));
    ExpectLabelsCountWhatIsLeft(*v_->pgRepoQueue, 1, 600000);
}

// The server's "Sub" and "sub" both come down, each into a folder of its own name, and
// two files whose names differ in case pair each with its own copy.
TEST_F(NetRepoQueue, DirectoriesAndFilesNamedAlikeButForCaseComeDownApart) {
    Write(scans_ + "Sub/x.txt", "in Sub");
    Write(scans_ + "Sub/Case.txt", "upper");
    Write(scans_ + "Sub/case.txt", "lower");
    Write(scans_ + "sub/x.txt", "in sub");
    Open(1);
    QStandardItem* scans = Child(Child(v_->SvrTree.Model().invisibleRootItem(), "Docs"), "Scans");
    QItemSelectionModel* selection = v_->tvFilteredSvrDir->selectionModel();
    selection->clearSelection();
    for (const char* name : { "Sub", "sub" }) {
        QStandardItem* dir = Child(scans, QString::fromLatin1(name));
        ASSERT_NE(dir, nullptr) << name;
        selection->select(v_->SvrTree.Model().indexFromItem(dir),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    q_->EnqueueDownloadDirs(Server(), false);
    ASSERT_EQ(q_->Count(), 4);
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0) << LogText();
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/Sub/x.txt"), "in Sub");
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/sub/x.txt"), "in sub");
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/Sub/Case.txt"), "upper");
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/Sub/case.txt"), "lower");

    // Shown again, every file stands beside its own copy as the same. The run made local
    // folders: the views are new.
    scans = Child(Child(v_->SvrTree.Model().invisibleRootItem(), "Docs"), "Scans");
    selection->setCurrentIndex(v_->SvrTree.Model().indexFromItem(Child(scans, "Sub")),
        QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(v_->SvrFiles.rowCount(), 3);
    for (int r = 0; r < v_->SvrFiles.rowCount(); ++r) {
        const TRepoFileInfo* file = v_->SvrFiles.RowAt(r)->File.lock().get();
        ASSERT_NE(file, nullptr);
        ASSERT_NE(file->Twin(), nullptr) << file->Name;
        EXPECT_EQ(file->Twin()->Name, file->Name);
        EXPECT_EQ(file->SyncStatus, 2) << file->Name;
    }
}

// A directory not here yet, below a folder paired in other letter case, is queued into the
// folder its prepare step makes: below the paired one, so that its rows can succeed.
TEST_F(NetRepoQueue, ADirectoryBelowAFolderPairedInOtherCaseComesDownBelowIt) {
    Write(scans_ + "Reports/Q1/a.txt", "first quarter");
    ASSERT_TRUE(ForceFolders(home_ + "/Scans/REPORTS"));
    Open(1);
    QStandardItem* reports = Child(
        Child(Child(v_->SvrTree.Model().invisibleRootItem(), "Docs"), "Scans"), "Reports");
    ASSERT_NE(reports, nullptr);
    ASSERT_NE(DirOfItem(reports)->GetTwinDir(), nullptr);
    QStandardItem* q1 = Child(reports, "Q1");
    ASSERT_NE(q1, nullptr);
    ASSERT_EQ(DirOfItem(q1)->GetTwinDir(), nullptr);
    v_->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
        v_->SvrTree.Model().indexFromItem(q1), QItemSelectionModel::ClearAndSelect);
    q_->EnqueueDownloadDirs(Server(), false);
    ASSERT_EQ(q_->Count(), 1);
    EXPECT_EQ(q_->Item(0)->LocalPath, home_ + "/Scans/REPORTS/Q1/a.txt");
    StartAndWait();
    EXPECT_EQ(q_->Count(), 0) << LogText();
    EXPECT_EQ(testsupport::ReadFileBytes(home_ + "/Scans/REPORTS/Q1/a.txt"), "first quarter");
    EXPECT_FALSE(fs::exists(home_ + "/Scans/Reports"));
}

TEST_F(NetRepoQueue, AnUploadOverAServerFileReplacesItOnlyWhenWhole) {
    Write(scans_ + "report.bin", "the server's older report");
    Write(home_ + "/Scans/report.bin", Content("report", 300000));
    Open(1);
    TRepoDirNode* docs
        = FullNodeOf(DirOfItem(Child(v_->SvrTree.Model().invisibleRootItem(), "Docs")));
    TRepoDirNode* scans = TRepoUIProc::FindNodeByPath(docs, "Scans\\");
    ASSERT_NE(scans, nullptr);
    TRepoFileInfo file;
    file.Name = "report.bin";
    file.Size = 300000;
    // The wire has no acknowledgement of an upload: what the server keeps is what counts.
    struct Case {
        const char* what;
        peer::RepoFault fault;
        std::string serverBytes;
    };
    const Case cases[] = {
        { "cut mid-file", { peer::RepoFault::Kind::DropMidFile, 1, {} },
            "the server's older report" },
        { "whole", {}, Content("report", 300000) },
    };
    for (const Case& c : cases) {
        q_->Clear();
        q_->AddFiles(
            *docs->Record()->RootInfo, scans->Record()->No, { &file }, rtkUpload, "Scans\\");
        ASSERT_EQ(q_->Count(), 1) << c.what;
        repo_->SetFault(5, c.fault);
        StartAndWait();
        // The client is done with the last byte sent; the peer names the file a moment later.
        plat::WaitPumping(
            [&] { return testsupport::ReadFileBytes(scans_ + "report.bin") == c.serverBytes; },
            testsupport::kHangGuardMs);
        EXPECT_EQ(testsupport::ReadFileBytes(scans_ + "report.bin"), c.serverBytes) << c.what;
        EXPECT_TRUE(TempLeftovers(served_.path()).empty()) << c.what;
    }
}

// A file that reached 2 GB after its folder was listed joins the queue by its listed size;
// the upload measures it again and sends nothing.
TEST_F(NetRepoQueue, AFileThatGrewPast2GBSinceItsListingIsNotSent) {
    const std::string path = home_ + "/Scans/grew.bin";
    Write(path, "small when listed");
    Open(1);
    QStandardItem* scans = Child(Child(v_->LocTree.Model().invisibleRootItem(), "Docs"), "Scans");
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(scans), QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    SelectFiles(true, { "grew.bin" });
    fs::resize_file(path, uintmax_t(1) << 31);
    q_->EnqueueUploadFiles(Server(), false);
    ASSERT_EQ(q_->Count(), 1) << "the listing said it was small";
    StartAndWait();
    EXPECT_EQ(Statuses(), std::vector<std::string> { "grew.bin=Error" });
    EXPECT_TRUE(Requested(5, "NAME").empty());
    EXPECT_TRUE(LogShows("File too big to upload (" + path + ")")) << LogText();
}

TEST_F(NetRepoQueue, AnUploadWhoseFileChangesOrGoesIsCutBeforeItsLastByte) {
    // Larger than the socket buffers, so the client is still sending when the file changes.
    const std::string big = Content("big", 32 << 20);
    Write(home_ + "/Scans/changes.bin", big);
    Write(home_ + "/Scans/goes.bin", big);
    Open(1);
    QStandardItem* scans = Child(Child(v_->LocTree.Model().invisibleRootItem(), "Docs"), "Scans");
    v_->tvFilteredLocDir->selectionModel()->setCurrentIndex(
        v_->LocTree.Model().indexFromItem(scans), QItemSelectionModel::ClearAndSelect);
    p_->RefreshLocalFiles();
    int held = 0;
    for (const std::string name : { "changes.bin", "goes.bin" }) {
        q_->Clear();
        SelectFiles(true, { name });
        q_->EnqueueUploadFiles(Server(), false);
        ASSERT_EQ(q_->Count(), 1);
        repo_->SetGate(5, 0);
        q_->Start(Server(), 1);
        ASSERT_TRUE(GateHeld(++held)) << name;
        const std::string path = home_ + "/Scans/" + name;
        if (name == "changes.bin") {
            std::ofstream(path, std::ios::app) << "more";
        } else {
            fs::remove(path);
        }
        repo_->ReleaseGate();
        ASSERT_TRUE(WaitIdle()) << name;
        EXPECT_EQ(Statuses(), std::vector<std::string> { name + "=Error" });
        EXPECT_FALSE(fs::exists(scans_ + name)) << "the server never keeps a torn file";
        held = 0;
    }
    EXPECT_TRUE(TempLeftovers(served_.path()).empty());
    EXPECT_TRUE(LogShows("File was changed while it was uploaded")) << LogText();
}

} // namespace

// The server file list's commands against the peer's repository service: what each sends,
// what it refuses before sending, and what a refusal or silence leaves.
#include "client/repository/srcRepoAddNewFiles.h"
#include "client/repository/srcRepoFilterDialog.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoTransQueueItem.h"
#include "client/repository/srcRepository.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcSyncProcs.h"
#include "client/tasks/srcPermissionFrame.h"
#include "client/tasks/srcSelectUser.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/Synchronize.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/SampleRepoLogins.h"
#include "tests/client/UserTreeFixture.h"
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItem>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using repotest::LoginOf;

namespace {

constexpr char RightsCR[] = "0000000001000110"; // RF CR IP
constexpr char RightsWFOnly[] = "0000000001010010"; // RF WF IP
constexpr uint8_t UserEntry = 1;

using repotest::BobLogin;

// Every request (7, sub) the service received, in order, as fields.
std::vector<std::vector<peer::Field>> RepoRequestFields(
    const peer::RepoServer& repo, uint16_t sub) {
    std::vector<std::vector<peer::Field>> out;
    for (int c = 0; c < repo.Connections(); ++c) {
        for (const auto& r : repo.Journal(c)) {
            if (r.packet && r.packet->mainCmd == 7 && r.packet->subCmd == sub) {
                out.push_back(peer::ParseRecord(r.packet->params.value_or(""))
                                  .value_or(std::vector<peer::Field> {}));
            }
        }
    }
    return out;
}

class NetRepoServerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        OpenLog(log_.path(), "");
        ASSERT_TRUE(peer::SeedSampleRepository(served_.path()));
        ASSERT_TRUE(nettest::ConnectMain(main_, mainPeer_));
        home_ = user_.path() + "/repo-docs";
        ASSERT_TRUE(ForceFolders(home_ + "/Scans"));
        meta_ = peer::SampleRepositoryMeta();
        // Scans: one file of each user; Shared: a prefix but no AF; Designs: CR for bob.
        Put("Docs/Scans/bob-1.txt", peer::sample::BobNo, "bob");
        Put("Docs/Scans/alice-1.txt", peer::sample::AliceNo, "alice");
        meta_.dirs["Docs/Private/Shared"].permits
            = { { peer::sample::BobNo, UserEntry, RightsWFOnly } };
        meta_.dirs["Docs/Private/Shared"].prefixes = { { "Apollo", peer::sample::BobNo, "bob",
            peer::sample::ApolloPrjNo, 1, false, "", 0 } };
        meta_.dirs["Docs/Designs"].permits = { { peer::sample::BobNo, UserEntry, RightsCR } };
        picker_.BindUserTree(users_);
        AddUserGroup(users_, "Staff",
            { { peer::sample::AliceNo, "alice" }, { peer::sample::BobNo, "bob" } });
    }
    void TearDown() override {
        repo_.reset();
        process_.reset();
        SetMainConnection(nullptr);
    }
    void Put(const std::string& path, int32_t ownerNo, const char* ownerId) {
        std::ofstream(served_.path() + "/" + path) << path;
        meta_.fileOwners[path] = { ownerNo, ownerId };
    }
    void Open(TRepoLogin login) {
        repo_ = std::make_unique<peer::RepoServer>(served_.path(), meta_);
        process_ = std::make_unique<TRepoProcess>(login, state_.path() + "/",
            TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
        TRepoWindowLink link;
        link.MainPrjNo = [] { return peer::sample::ApolloPrjNo; };
        link.PrjNo = [] { return peer::sample::ApolloPrjNo + 40; };
        link.Server = [this] { return TSvrInfo { repo_->Host(), repo_->Port() }; };
        link.Picker = &picker_;
        link.Users = &users_;
        process_->CreatePage(std::move(link));
        process_->AskLocalRootPath = [this](TRepoRootInfo& root) {
            root.LocalHome = home_ + "/";
            process_->RepoUI->SaveRootState(root);
            return true;
        };
        process_->RepoUI->SetOnLogLine([this](const QString& text, TRepoLogColour colour) {
            lines_.push_back({ repotest::LineBytes(text), colour });
        });
        process_->TempFolder = user_.path() + "/Temp";
        form_.resize(1000, 800);
        view()->setParent(&form_);
        form_.show();
        process_->RepositoryTabShown();
        QStandardItem* docs = Child(view()->SvrTree.Model().invisibleRootItem(), "Docs");
        ASSERT_NE(docs, nullptr);
        ASSERT_EQ(process_->ToggleRootActive(FullNodeOf(DirOfItem(docs))), 0);
    }
    TRepoTabPage* view() const { return process_->View(); }
    static QStandardItem* Child(QStandardItem* parent, const QString& name) {
        for (int r = 0; parent && r < parent->rowCount(); ++r) {
            if (parent->child(r)->text() == name) {
                return parent->child(r);
            }
        }
        return nullptr;
    }
    QStandardItem* ItemAt(std::initializer_list<const char*> path) const {
        QStandardItem* item = Child(view()->SvrTree.Model().invisibleRootItem(), "Docs");
        for (const char* name : path) {
            item = Child(item, QString::fromLatin1(name));
        }
        return item;
    }
    TRepoDirInfo* SelectServer(std::initializer_list<const char*> path) {
        QStandardItem* item = ItemAt(path);
        EXPECT_NE(item, nullptr);
        if (!item) {
            return nullptr;
        }
        view()->tvFilteredSvrDir->selectionModel()->setCurrentIndex(
            view()->SvrTree.Model().indexFromItem(item), QItemSelectionModel::ClearAndSelect);
        return DirOfItem(item);
    }
    // The named rows of the server list (all with none), by file or prefix text.
    void SelectRows(const std::vector<std::string>& names = {}) {
        QTreeView* list = view()->lvSvrRepo;
        TRepoFileListModel& model = view()->SvrFiles;
        list->selectionModel()->clearSelection();
        for (int r = 0; r < model.rowCount(); ++r) {
            const std::string name = FileCellText(*model.RowAt(r), 1);
            if (names.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
                list->selectionModel()->select(
                    model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }
    int RowOf(const std::string& name) const {
        for (int r = 0; r < view()->SvrFiles.rowCount(); ++r) {
            if (FileCellText(*view()->SvrFiles.RowAt(r), 1) == name) {
                return r;
            }
        }
        return -1;
    }
    bool HasLine(const std::string& text, TRepoLogColour colour) const {
        return std::any_of(lines_.begin(), lines_.end(),
            [&](const auto& l) { return l.first == text && l.second == colour; });
    }
    bool BoxSaid(const std::string& text) const {
        return std::any_of(boxes_.Boxes().begin(), boxes_.Boxes().end(),
            [&](const auto& b) { return b.text == text; });
    }

    nettest::Watchdog watchdog_ { 90 };
    testsupport::TempDir log_;
    testsupport::TempDir served_;
    testsupport::TempDir state_;
    testsupport::TempDir user_;
    testsupport::ScopedEnv home_env_ { "HOME", user_.path() };
    std::string home_;
    peer::RepoMeta meta_;
    TfrmSelectUser picker_;
    TMessengerTree users_ { *picker_.tvUser };
    peer::TestPeer mainPeer_;
    std::unique_ptr<TSockClient> main_;
    std::unique_ptr<peer::RepoServer> repo_;
    std::unique_ptr<TRepoProcess> process_;
    TMyModalParentForm form_;
    nettest::BoxAnswerer boxes_;
    std::vector<std::pair<std::string, TRepoLogColour>> lines_;
};

} // namespace

TEST_F(NetRepoServerFiles, DeleteWithWriteOnlySendsTheOwnFileAndLogsTheOther) {
    Open(BobLogin());
    SelectServer({ "Scans" });
    SelectRows({ "bob-1.txt", "alice-1.txt" });
    process_->DeleteServerFiles();
    const auto sent = RepoRequestFields(*repo_, 7);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("MAINPRJNO"), peer::sample::ApolloPrjNo);
    r.integer("ROOTNO");
    EXPECT_EQ(r.integer("DIRNO"), repo_->DirNumber("Docs/Scans"));
    EXPECT_EQ(r.shortText("PATH"), "Scans\\");
    EXPECT_EQ(r.integer("FILE_CNT"), 1);
    EXPECT_EQ(r.shortText(), "bob-1.txt");
    EXPECT_EQ(r.integer("PREFIX_CNT"), 0);
    EXPECT_TRUE(r.ok() && r.atEnd());
    EXPECT_TRUE(HasLine(
        "Skip Delete File (No permission) : [Docs] Scans\\alice-1.txt", TRepoLogColour::Red));
    EXPECT_TRUE(HasLine("Delete File : [Docs] Scans\\bob-1.txt", TRepoLogColour::Green));
    EXPECT_FALSE(fs::exists(served_.path() + "/Docs/Scans/bob-1.txt"));
    EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Scans/alice-1.txt"));
    EXPECT_EQ(RowOf("bob-1.txt"), -1); // the list was fetched again
}

TEST_F(NetRepoServerFiles, PrefixRowsAloneWithoutAddRightSendNothing) {
    Open(BobLogin());
    SelectServer({ "Private", "Shared" });
    ASSERT_GE(RowOf("Apollo"), 0);
    SelectRows({ "Apollo" });
    process_->DeleteServerFiles();
    EXPECT_TRUE(RepoRequestFields(*repo_, 7).empty());
    EXPECT_TRUE(HasLine("Skip Delete Prefix (No permission) : [Docs] Private\\Shared\\Apollo",
        TRepoLogColour::Red));
    EXPECT_GE(RowOf("Apollo"), 0);
}

TEST_F(NetRepoServerFiles, DeleteRefusalsLeaveTheListAsItWas) {
    struct Case {
        peer::RepoFault fault;
        const char* box;
    };
    // A reply cut off last: the service has deleted, the client cannot know.
    const Case cases[] = {
        { { peer::RepoFault::Kind::Status, -34, {} }, "Login Error" },
        { { peer::RepoFault::Kind::Status, -41, {} }, "Cannot delete" },
        { { peer::RepoFault::Kind::Status, -42, {} }, "Cannot delete" },
        { { peer::RepoFault::Kind::Status, -1, {} }, "Cannot delete" },
        { { peer::RepoFault::Kind::DropMidFrame, 1, {} }, "Cannot delete" },
    };
    const Case& dropped = cases[4];
    Open(BobLogin());
    TRepoDirInfo* scans = SelectServer({ "Scans" });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box + std::string(" ") + std::to_string(int(c.fault.kind)) + " "
            + std::to_string(c.fault.status));
        repo_->SetFault(7, c.fault);
        SelectRows({ "bob-1.txt" });
        const size_t boxes = boxes_.Boxes().size();
        process_->DeleteServerFiles();
        if (&c != &dropped) {
            EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Scans/bob-1.txt"));
            EXPECT_GE(RowOf("bob-1.txt"), 0);
            EXPECT_FALSE(scans->Stale);
        }
        ASSERT_GT(boxes_.Boxes().size(), boxes + 1); // the question, then the failure
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
    }
}

TEST_F(NetRepoServerFiles, RenameUnderContainerRuleChangesTheOwner) {
    Put("Docs/Designs/Apollo-old.txt", peer::sample::AliceNo, "alice");
    Open(BobLogin());
    TRepoDirInfo* designs = SelectServer({ "Designs" });
    const int row = RowOf("Apollo-old.txt");
    ASSERT_GE(row, 0);
    EXPECT_EQ(process_->RenameServerFile(row, "Apollo-new.txt"), "Apollo-new.txt");
    const auto sent = RepoRequestFields(*repo_, 14);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo);
    r.integer("ROOTNO");
    EXPECT_EQ(r.integer("DIRNO"), repo_->DirNumber("Docs/Designs"));
    EXPECT_TRUE(r.boolean("CHGOWNER"));
    EXPECT_EQ(r.shortText("PATH"), "Designs\\");
    EXPECT_EQ(r.shortText("OLD_NAME"), "Apollo-old.txt");
    EXPECT_EQ(r.shortText("NEW_NAME"), "Apollo-new.txt");
    EXPECT_TRUE(r.ok() && r.atEnd());
    const TRepoFileInfo* file = TRepoUIProc::FindFileByName(designs, "Apollo-new.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->OwnerNo, peer::sample::BobNo);
    EXPECT_EQ(file->OwnerID, "bob");
    EXPECT_TRUE(HasLine("Rename File : [Docs] Designs\\ (Apollo-old.txt -> Apollo-new.txt)",
        TRepoLogColour::Green));
    EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Designs/Apollo-new.txt"));
}

TEST_F(NetRepoServerFiles, RenamesThatSendNothingOrFailKeepTheOldName) {
    Open(BobLogin());
    TRepoDirInfo* scans = SelectServer({ "Scans" });
    const int row = RowOf("bob-1.txt");
    ASSERT_GE(row, 0);
    // Same name under the natural comparison, an empty one, and a foreign file.
    EXPECT_EQ(process_->RenameServerFile(row, "BOB-1.TXT"), "bob-1.txt");
    EXPECT_EQ(process_->RenameServerFile(row, ""), "bob-1.txt");
    EXPECT_EQ(process_->RenameServerFile(RowOf("alice-1.txt"), "mine.txt"), "alice-1.txt");
    EXPECT_TRUE(BoxSaid("Sorry, You do not have Delete Permission : (Scans)"));
    EXPECT_TRUE(RepoRequestFields(*repo_, 14).empty());

    struct Case {
        int8_t status;
        const char* box;
    };
    const Case cases[] = {
        { -34, "Login Error" },
        { -41, "File does not exist (bob-1.txt)" },
        { -42, "Same file(bob-2.txt) exists already" },
        { -5, "Cannot modify" },
    };
    for (const Case& c : cases) {
        repo_->SetFault(14, { peer::RepoFault::Kind::Status, c.status, {} });
        EXPECT_EQ(process_->RenameServerFile(RowOf("bob-1.txt"), "bob-2.txt"), "bob-1.txt");
        EXPECT_EQ(boxes_.Boxes().back().text, c.box);
        EXPECT_NE(TRepoUIProc::FindFileByName(scans, "bob-1.txt"), nullptr);
    }
}

TEST_F(NetRepoServerFiles, ContainersWithAPrefixOrNumberZeroAreNotSent) {
    Open(BobLogin());
    SelectServer({ "Scans" });
    process_->AddContainerPrefixes({ { 0, "Nothing" } });
    EXPECT_TRUE(RepoRequestFields(*repo_, 23).empty());
    process_->AddContainerPrefixes({ { 5, "Mars" }, { 0, "Nothing" } });
    const auto sent = RepoRequestFields(*repo_, 23);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("MAINPRJNO"), peer::sample::ApolloPrjNo);
    r.integer("ROOTNO");
    r.integer("DIRNO");
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo + 40);
    EXPECT_EQ(r.shortText("PATH"), "Scans\\");
    EXPECT_EQ(r.integer("CNT"), 1);
    EXPECT_EQ(r.integer(), 5);
    EXPECT_EQ(r.shortText(), "Mars");
    EXPECT_TRUE(r.ok() && r.atEnd());
    EXPECT_TRUE(HasLine("New prefix : [Docs] Scans\\Mars", TRepoLogColour::Green));
    // Reloaded: the directory now has Mars, so the same drop sends nothing more.
    SelectServer({ "Scans" });
    ASSERT_GE(RowOf("Mars"), 0);
    process_->AddContainerPrefixes({ { 5, "Mars" } });
    EXPECT_EQ(RepoRequestFields(*repo_, 23).size(), 1u);
}

TEST_F(NetRepoServerFiles, UploadOfAForeignFileWithWriteOnlyIsRefused) {
    Open(BobLogin());
    SelectServer({ "Scans" });
    const std::string mine = user_.path() + "/bob-1.txt";
    const std::string theirs = user_.path() + "/alice-1.txt";
    const std::string fresh = user_.path() + "/fresh.txt";
    for (const std::string& p : { mine, theirs, fresh }) {
        std::ofstream(p) << "data";
    }
    process_->UploadFiles({ mine, theirs, fresh });
    EXPECT_TRUE(
        HasLine("Skip Uploade File (No permission) : [Docs] " + theirs, TRepoLogColour::Red));
    TRepoTransQueue& q = *process_->Queue;
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Item(0)->FileName, "bob-1.txt");
    EXPECT_TRUE(q.Item(0)->Overwrite);
    EXPECT_EQ(q.Item(1)->FileName, "fresh.txt");
    EXPECT_FALSE(q.Item(1)->Overwrite);
    EXPECT_EQ(q.Item(1)->Size.load(), 4);
}

TEST_F(NetRepoServerFiles, MoveSkipsAForeignFileOfTheSameNameInATargetWithoutManage) {
    Put("Docs/Scans/bob-2.txt", peer::sample::BobNo, "bob");
    Put("Docs/Private/Shared/bob-1.txt", peer::sample::AliceNo, "alice");
    Open(BobLogin());
    TRepoDirInfo* shared = DirOfItem(ItemAt({ "Private", "Shared" }));
    ASSERT_NE(shared, nullptr);
    SelectServer({ "Scans" });
    SelectRows({ "bob-1.txt", "bob-2.txt", "alice-1.txt" });
    process_->MoveServerFiles(shared);
    const auto sent = RepoRequestFields(*repo_, 8);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("MAINPRJNO"), peer::sample::ApolloPrjNo);
    r.integer("CUR_ROOTNO");
    EXPECT_EQ(r.integer("CUR_DIRNO"), repo_->DirNumber("Docs/Scans"));
    EXPECT_EQ(r.shortText("CUR_PATH"), "Scans\\");
    r.integer("TAR_ROOTNO");
    EXPECT_EQ(r.integer("TAR_DIRNO"), repo_->DirNumber("Docs/Private/Shared"));
    EXPECT_EQ(r.shortText("TAR_PATH"), "Private\\Shared\\");
    EXPECT_EQ(r.integer("FILE_CNT"), 1);
    EXPECT_EQ(r.shortText(), "bob-2.txt");
    EXPECT_EQ(r.integer("PREFIX_CNT"), 0);
    EXPECT_TRUE(r.ok() && r.atEnd());
    EXPECT_TRUE(
        HasLine("Skip Move File (No permission) : [Docs] Scans\\bob-1.txt", TRepoLogColour::Red));
    EXPECT_TRUE(
        HasLine("Skip Move File (No permission) : [Docs] Scans\\alice-1.txt", TRepoLogColour::Red));
    EXPECT_TRUE(HasLine(
        "Move File : [Docs] \"bob-2.txt\" to \"Private\\Shared\\\"", TRepoLogColour::Green));
    EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Private/Shared/bob-2.txt"));
    EXPECT_NE(TRepoUIProc::FindFileByName(shared, "bob-2.txt"), nullptr); // listed again
}

TEST_F(NetRepoServerFiles, AMoveCancelledOnTheWaySaysNothingAndARefusedOneSaysItOnce) {
    using Kind = peer::RepoFault::Kind;
    struct Case {
        const char* name;
        peer::RepoFault fault;
        std::vector<std::string> boxes; // after the question before the move
        std::vector<std::string> errorLines;
    };
    const Case cases[] = {
        // The only box is the question of the cancel.
        { "cancelled", { Kind::Silence, 1, {} }, { "Would you like to cancel?" }, {} },
        { "not signed in", { Kind::Status, -34, {} }, { "Login Error" },
            { "Not Login Error : Send Move Server File Comand :Scans\\" } },
        { "refused", { Kind::Status, -41, {} }, { "Cannot Move" },
            { "Error : Send Move Server File Comand :Scans\\" } },
        { "a broken reply", { Kind::DropMidFrame, 1, {} }, { "Cannot Move" },
            { "Error : Send Move Server File Comand :Scans\\" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from a fresh window: a cancelled one leaves its lists stale.
        process_.reset();
        repo_.reset();
        Open(BobLogin());
        TRepoDirInfo* shared = DirOfItem(ItemAt({ "Private", "Shared" }));
        ASSERT_NE(shared, nullptr);
        testsupport::TempDir caseLog;
        OpenLog(caseLog.path(), "");
        repo_->SetFault(8, c.fault);
        TRepoDirInfo* scans = SelectServer({ "Scans" });
        SelectRows({ "bob-1.txt" });
        const size_t sent = RepoRequestFields(*repo_, 8).size();
        const size_t boxes = boxes_.Boxes().size();
        // Cancel once the service has the request, as a person would on a silent server.
        QTimer cancel;
        cancel.setInterval(5);
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (c.fault.kind == Kind::Silence && RepoRequestFields(*repo_, 8).size() > sent) {
                cancel.stop();
                if (!nettest::CancelShownProgress()) {
                    cancel.start();
                }
            }
        });
        cancel.start();
        process_->MoveServerFiles(shared);
        cancel.stop();
        ASSERT_EQ(RepoRequestFields(*repo_, 8).size(), sent + 1);
        std::vector<std::string> shown;
        for (size_t i = boxes + 1; i < boxes_.Boxes().size(); ++i) {
            shown.push_back(boxes_.Boxes()[i].text);
        }
        ASSERT_GT(boxes_.Boxes().size(), boxes);
        EXPECT_EQ(boxes_.Boxes()[boxes].text,
            "Would you like to move files?\nIf the same file exists, It will be overwritten");
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(nettest::ErrorLines(caseLog.path()), c.errorLines);
        EXPECT_FALSE(HasLine(
            "Move File : [Docs] \"bob-1.txt\" to \"Private\\Shared\\\"", TRepoLogColour::Green));
        // Sent, so both lists are to be fetched again.
        EXPECT_TRUE(scans->Stale);
    }
    OpenLog(log_.path(), "");
}

TEST_F(NetRepoServerFiles, FileRowsDroppedOnTheServerTreeMoveAndTheSourceListIsShownAgain) {
    Open(BobLogin());
    QStandardItem* shared = ItemAt({ "Private", "Shared" });
    ASSERT_NE(shared, nullptr);
    QTreeView* tree = view()->tvFilteredSvrDir;
    tree->expandAll();
    const QPoint at = tree->visualRect(view()->SvrTree.Model().indexFromItem(shared)).center();
    SelectServer({ "Scans" });
    SelectRows({ "bob-1.txt" });
    process_->ServerTreeDragDrop(view()->lvLocRepo, at); // not a server list: nothing moves
    EXPECT_TRUE(RepoRequestFields(*repo_, 8).empty());
    process_->ServerTreeDragDrop(view()->lvSvrRepo, at);
    ASSERT_EQ(RepoRequestFields(*repo_, 8).size(), 1u);
    EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Private/Shared/bob-1.txt"));
    EXPECT_EQ(RowOf("bob-1.txt"), -1);
    EXPECT_NE(RowOf("alice-1.txt"), -1);
}

TEST_F(NetRepoServerFiles, DiffRunsTheProgramOnTheCopyAndTheLocalFileAsTwoArguments) {
    testsupport::TempDir conf;
    ClientConfig
        = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(conf.path()), nullptr);
    const std::string out = user_.path() + "/argv.txt";
    const std::string stub = user_.path() + "/diff-stub.sh";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" > '" << out
                        << ".part'\nmv '" << out << ".part' '" << out << "'\n";
    fs::permissions(stub, fs::perms::owner_all);
    ClientConfig->DiffApp = stub;
    std::ofstream(home_ + "/Scans/bob-1.txt") << "local copy";
    Open(BobLogin());
    SelectServer({ "Scans" });
    SelectRows({ "bob-1.txt" });
    TRepoFileListModel& local = view()->LocFiles;
    for (int r = 0; r < local.rowCount(); ++r) {
        if (FileCellText(*local.RowAt(r), 1) == "bob-1.txt") {
            view()->lvLocRepo->selectionModel()->select(
                local.index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    for (int n = 0; n < 2; ++n) {
        fs::remove(out);
        process_->DiffFiles();
        ASSERT_TRUE(plat::WaitPumping([&] { return fs::exists(out); }, 10000));
        std::ifstream in(out);
        std::string count, copy, file;
        std::getline(in, count);
        std::getline(in, copy);
        std::getline(in, file);
        EXPECT_EQ(count, "2");
        EXPECT_EQ(copy, user_.path() + "/Temp/bob-1.txt." + std::to_string(n) + ".tmp");
        EXPECT_EQ(file, home_ + "/Scans/bob-1.txt");
        EXPECT_EQ(testsupport::ReadFileBytes(copy), "Docs/Scans/bob-1.txt");
        ASSERT_TRUE(
            plat::WaitPumping([&] { return nettest::LiveProgressWindows().empty(); }, 10000));
    }
    ClientConfig.reset();
}

TEST_F(NetRepoServerFiles, LinkButtonsAndPresetsNarrowTheFileList) {
    Open(BobLogin());
    SelectServer({ "Scans" });
    const int all = view()->SvrFiles.rowCount();
    ASSERT_GT(all, 0);
    // No container selected: the link shows nothing, the inverse link everything.
    view()->btnLinkTask->click();
    EXPECT_EQ(view()->SvrFiles.rowCount(), 0);
    view()->btnInverseLinkTask->click();
    EXPECT_FALSE(view()->btnLinkTask->isChecked());
    EXPECT_EQ(view()->SvrFiles.rowCount(), all);
    process_->SelectedContainers = [] { return std::vector<TRepoContainerRef> { { 3, "BOB" } }; };
    view()->btnLinkTask->click();
    EXPECT_EQ(view()->SvrFiles.rowCount(), 1); // bob-1.txt, the name compared in lower case
    view()->btnLinkTask->click();
    EXPECT_EQ(view()->SvrFiles.rowCount(), all);

    process_->ApplyPreset(99);
    EXPECT_FALSE(process_->RepoUI->Filter.Applied);
    process_->ApplyPreset(0); // the public "Scans only": a directory keyword
    EXPECT_TRUE(process_->RepoUI->Filter.Applied);
    EXPECT_TRUE(view()->btnRepoFilterApply->isChecked());
    EXPECT_EQ(process_->RepoUI->Filter.DirFilter.IncludeNames, (TStringList { "scan" }));
    process_->ClearFilter();
    EXPECT_FALSE(view()->btnRepoFilterApply->isChecked());
    EXPECT_TRUE(process_->RepoUI->Filter.DirFilter.IncludeNames.empty());
}

// The dialog's permission entry, picked as a user would, keeps the directories that carry
// an entry of that user and the branches leading to them.
TEST_F(NetRepoServerFiles, AUserPickedInTheFilterDialogNarrowsTheServerTree) {
    Open(LoginOf(peer::sample::AliceNo, "alice", true, { 2 }));
    ASSERT_TRUE(view()->btnRepoFilterApply->isEnabled());
    nettest::WhenModalShows([this](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmRepoFilter*>(modal);
        ASSERT_NE(dialog, nullptr);
        nettest::WhenModalShows([this](QWidget*) {
            picker_.tsSelect->setCurrentIndex(0);
            picker_.tvUser->clearSelection();
            users_.FindUser(peer::sample::BobNo)->Node->setSelected(true);
            picker_.btnOk->click();
        });
        dialog->frDirPermission->btnAddPermission->click();
        dialog->btnOK->click();
    });
    view()->btnRepoFilterApply->click();
    EXPECT_TRUE(view()->btnRepoFilterApply->isChecked());
    const TPrjUsersList& wanted = process_->RepoUI->Filter.DirFilter.Users;
    ASSERT_EQ(wanted.Count(), 1);
    EXPECT_EQ(wanted.GetUser(0)->MemberNo, peer::sample::BobNo);
    const std::function<std::string(QStandardItem*)> dump = [&](QStandardItem* item) {
        std::string out;
        for (int r = 0; r < item->rowCount(); ++r) {
            QStandardItem* c = item->child(r);
            out += (r ? "," : "") + c->text().toStdString();
            if (c->rowCount() > 0) {
                out += "(" + dump(c) + ")";
            }
        }
        return out;
    };
    EXPECT_EQ(dump(ItemAt({})), "Designs,Private(Shared)");
}

TEST_F(NetRepoServerFiles, PresetsGoToTheServerOrThePresetsFile) {
    Open(LoginOf(peer::sample::AliceNo, "alice", true, { 2 }));
    TRepoFilterPresets presets;
    const std::string file = state_.path() + "/presets.dat";
    TfrmRepoFilter dialog(view(), true, picker_, users_);
    dialog.Init(process_->RepoUI->Filter, TSvrInfo { repo_->Host(), repo_->Port() }, file, -1,
        peer::sample::ApolloPrjNo, &presets);
    bool makePublic = true;
    dialog.RunPresetDialog = [&](TfrmRepoFilterPreset& d) {
        d.edtName->setText(makePublic ? QStringLiteral("Everyone") : QStringLiteral("Mine"));
        (makePublic ? d.rbPublic : d.rbPrivate)->setChecked(true);
        return true;
    };
    dialog.memFileName->setPlainText(QStringLiteral("plan"));
    dialog.btnNewPresetClick();
    const auto sent = RepoRequestFields(*repo_, 12);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo);
    EXPECT_FALSE(r.record("PRESET").empty());
    EXPECT_TRUE(r.ok() && r.atEnd());
    EXPECT_EQ(presets.Public.GetCount(), 1);

    makePublic = false;
    dialog.btnNewPresetClick();
    TRepoFilters again;
    again.LoadFromFile(file); // as at the next start
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again.GetItem(0)->Name, "Mine");
    EXPECT_EQ(again.GetItem(0)->FileFilter.IncludeNames, (TStringList { "plan" }));
    EXPECT_TRUE(dialog.PresetsChanged());

    // A presets file that cannot be written says so and keeps the preset in memory.
    TfrmRepoFilter blocked(view(), true, picker_, users_);
    blocked.Init(process_->RepoUI->Filter, TSvrInfo { repo_->Host(), repo_->Port() },
        state_.path() + "/missing/dir/presets.dat", -1, peer::sample::ApolloPrjNo, &presets);
    blocked.RunPresetDialog = dialog.RunPresetDialog;
    blocked.btnNewPresetClick();
    EXPECT_EQ(boxes_.Boxes().back().text, "Fail saving");
    EXPECT_EQ(presets.Private.GetCount(), 2);

    // The service refuses: the box, and the list keeps the change.
    makePublic = true;
    repo_->SetFault(12, { peer::RepoFault::Kind::Status, -34, {} });
    dialog.btnNewPresetClick();
    EXPECT_EQ(boxes_.Boxes().back().text, "Login Error");
    EXPECT_EQ(presets.Public.GetCount(), 2);
}

TEST_F(NetRepoServerFiles, OwnerChangeSendsEverySelectedFileToThePickedUser) {
    Open(LoginOf(peer::sample::AliceNo, "alice", true, { 2 }));
    int32_t shown = 0;
    process_->PickOwner = [&](int32_t ownerNo) {
        shown = ownerNo;
        return std::optional(std::pair<int32_t, std::string> { peer::sample::BobNo, "bob" });
    };
    SelectServer({ "Scans" });
    SelectRows({ "alice-1.txt", "scan-a.txt" });
    process_->ChangeFileOwner();
    EXPECT_EQ(shown, peer::sample::AliceNo);
    const auto sent = RepoRequestFields(*repo_, 21);
    ASSERT_EQ(sent.size(), 1u);
    peer::FieldReader r(sent[0]);
    EXPECT_EQ(r.integer("PRJNO"), peer::sample::ApolloPrjNo);
    r.integer("ROOTNO");
    EXPECT_EQ(r.integer("DIRNO"), repo_->DirNumber("Docs/Scans"));
    EXPECT_EQ(r.shortText("PATH"), "Scans\\");
    EXPECT_EQ(r.integer("NEW_USER_NO"), peer::sample::BobNo);
    EXPECT_EQ(r.shortText("NEW_USER_ID"), "bob");
    EXPECT_EQ(r.integer("CNT"), 2);
    EXPECT_EQ(r.shortText(), "alice-1.txt");
    EXPECT_EQ(r.shortText(), "scan-a.txt");
    EXPECT_TRUE(r.ok() && r.atEnd());
    EXPECT_TRUE(HasLine(
        "Change File Owner : [Docs] Scans\\alice-1.txt (alice -> bob)", TRepoLogColour::Green));
    // Neither an administrator nor a holder of "CT": nothing is asked or sent.
    Open(LoginOf(peer::sample::AliceNo, "alice", false, { 2 }));
    shown = 0;
    SelectServer({ "Scans" });
    SelectRows({ "alice-1.txt" });
    process_->ChangeFileOwner();
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(RepoRequestFields(*repo_, 21).empty());
}

TEST_F(NetRepoServerFiles, ContainerFilesDialogStaysOpenWithoutATickAndCreatesTheTickedOnes) {
    Open(BobLogin());
    TfrmAddNewRepoFiles dialog(&form_, user_.path() + "/Temp");
    dialog.Prepare({ { 1, "Plan" }, { 2, "Note" } }, nullptr);
    ASSERT_EQ(dialog.lvNewFiles->count(), 2);
    dialog.show();
    dialog.btnOKClick();
    EXPECT_EQ(boxes_.Boxes().back().text, "Please Select File");
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    dialog.lvNewFiles->item(1)->setText(QStringLiteral("Note-edited.txt"));
    dialog.chkAllFiles->setChecked(true);
    dialog.chkAllFilesClick();
    dialog.btnOKClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(dialog.CreatedFiles(),
        (std::vector<std::string> {
            user_.path() + "/Temp/Plan", user_.path() + "/Temp/Note-edited.txt" }));
}

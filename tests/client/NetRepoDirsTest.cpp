// The server tree's directory commands against the peer's repository service: what each
// request carries, what a refusal leaves, and the trees after a success.
#include "client/repository/srcRepoDirExpiration.h"
#include "client/repository/srcRepoFileList.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoTransQueueItem.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcMyModalForm.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/RepoPeerFixture.h"
#include "tests/peer/PeerFieldReader.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTimer>
#include <QTabBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using repotest::ChildNamed;

// Collects the copies of main command 7 requests with this sub command, connection by connection
// and in journal order within one. Requests from different connections are therefore not in time
// order. Journal entries without a packet are passed over. The tests pass the sub command of the
// operation they watch, such as 2 for creating, 13 for renaming, 3 for deleting and 9 for moving
// directories.
std::vector<peer::Packet> RepoRequests(const peer::RepoServer& repo, uint16_t sub) {
    std::vector<peer::Packet> out;
    for (int c = 0; c < repo.Connections(); ++c) {
        for (const auto& r : repo.Journal(c)) {
            if (r.packet && r.packet->mainCmd == 7 && r.packet->subCmd == sub) {
                out.push_back(*r.packet);
            }
        }
    }
    return out;
}

// A packet without parameters is parsed as an empty string, and a record that does not parse
// becomes an empty vector, so a malformed request shows up as missing fields and not as a parse
// error.
std::vector<peer::Field> FieldsOf(const peer::Packet& p) {
    return peer::ParseRecord(p.params.value_or("")).value_or(std::vector<peer::Field> {});
}

// The untagged fields after "CNT", as text.
std::vector<std::string> AfterCount(const std::vector<peer::Field>& fields) {
    // Takes whatever follows "CNT", without looking at tags. For CNT=2 followed by the texts "4\"
    // and "7\" the result is { "4\", "7\" }; a record without "CNT" gives an empty vector.
    std::vector<std::string> out;
    bool after = false;
    for (const peer::Field& f : fields) {
        if (after) {
            // Integers become decimal text so that one vector comparison can cover a list holding
            // both numbers and paths.
            out.push_back(f.type == peer::tInteger ? std::to_string(f.AsInt()) : f.AsText());
        }
        // Set after the push above, so "CNT" itself is left out and collecting starts with the
        // next field.
        after = after || (f.tagKind == 1 && f.name == "CNT");
    }
    return out;
}

// Runs a complete TRepoProcess against the peer's service, with a temporary home and with hooks in
// place of the dialogs. When a test starts, the root "Docs" is active on both sides, and the log
// lines and message boxes are being recorded. A test selects nodes, calls one command, then
// compares three independent things: the request in the peer's journal, the client's trees, and
// the files on disk.
class NetRepoDirs : public RepoPeerTest {
protected:
    void SetUp() override {
        // A fatal assertion inside StartPeers() only leaves that function; the wrapper ends SetUp
        // as well, since everything below needs the running peers.
        ASSERT_NO_FATAL_FAILURE(StartPeers());
        home_ = user_.path() + "/repo-docs";
        // "Scans" is the only local folder at the start, so it is the only server directory with a
        // local twin. Designs, Hidden and Private count as missing locally, which the clean-up
        // cases build on.
        ASSERT_TRUE(ForceFolders(home_ + "/Scans"));

        const TRepoLogin login = Login();
        repo = std::make_unique<TRepoProcess>(login, state_.path() + "/" + login.UserID + "/",
            TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
        TRepoWindowLink link;
        link.MainPrjNo = [] { return peer::sample::ApolloPrjNo; };
        link.PrjNo = [] { return peer::sample::ApolloPrjNo; };
        link.Server = [this] { return TSvrInfo { repo_->Host(), repo_->Port() }; };
        repo->CreatePage(std::move(link));
        // Answers the question for the root's local folder. The path ends in a slash, the state is
        // saved before returning, and true means the choice was accepted. It is set before the
        // root is activated below, so that no dialog has to be answered by hand.
        repo->AskLocalRootPath = [this](TRepoRootInfo& root) {
            root.LocalHome = home_ + "/";
            repo->RepoUI->SaveRootState(root);
            return true;
        };
        // The line is stored first and onLine is called second, still inside the client's log
        // call. A test can thus change the peer's behaviour between two requests of the same
        // command.
        repo->RepoUI->SetOnLogLine([this](const QString& shown, TRepoLogColour colour) {
            const std::string text = repotest::LineBytes(shown);
            lines.push_back({ text, colour });
            if (onLine) {
                onLine(text);
            }
        });
        form_.resize(1000, 800);
        // The page gets its parent before form_.show(), because Qt shows existing children along
        // with their parent, while a child added to a visible parent stays hidden until it is
        // shown itself.
        repo->View()->setParent(&form_);
        repo->View()->resize(1000, 800);
        form_.show();
        // The root nodes are looked up only after this call; docs() has to find "Docs" before its
        // root can be toggled.
        repo->RepositoryTabShown();
        ASSERT_NE(docs(), nullptr);
        ASSERT_EQ(repo->ToggleRootActive(FullNodeOf(DirOfItem(docs()))), 0);
    }
    void TearDown() override {
        // The process must go before the members are destroyed: its log callback writes to lines
        // and calls onLine, both declared after repo and so destroyed ahead of it.
        repo.reset();
        SetMainConnection(nullptr);
    }
    // SetUp() calls this after construction, so an override in a derived fixture takes effect and
    // can choose another user for the whole session.
    virtual TRepoLogin Login() const {
        return repotest::LoginOf(peer::sample::AliceNo, "alice", true, { 2 });
    }

    QStandardItem* docs() {
        return ChildNamed(repo->View()->SvrTree.Model().invisibleRootItem(), "Docs");
    }
    // Walks down from "Docs" by name, so {} is the root and { "Scans", "Drafts" } is Docs, then
    // Scans, then Drafts. The lookup is made anew at each call, because commands move, add and
    // remove nodes; a pointer from before a command may no longer be good after it.
    QStandardItem* item(std::initializer_list<const char*> path) {
        QStandardItem* at = docs();
        for (const char* name : path) {
            at = ChildNamed(at, QString::fromLatin1(name));
        }
        return at;
    }
    // Selects whole rows in the given order. The first item replaces the selection and the others
    // add to it, and the last one ends up as the current index. A null item fails the test but
    // only returns from this helper.
    void select(std::initializer_list<QStandardItem*> items) {
        QTreeView* tree = repo->View()->tvFilteredSvrDir;
        tree->selectionModel()->clearSelection();
        bool first = true;
        for (QStandardItem* i : items) {
            ASSERT_NE(i, nullptr);
            const QModelIndex index = repo->View()->SvrTree.Model().indexFromItem(i);
            tree->selectionModel()->setCurrentIndex(index,
                (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                    | QItemSelectionModel::Rows);
            first = false;
        }
    }
    QStandardItem* localItem(std::initializer_list<const char*> path) {
        QStandardItem* at = ChildNamed(repo->View()->LocTree.Model().invisibleRootItem(), "Docs");
        for (const char* name : path) {
            at = ChildNamed(at, QString::fromLatin1(name));
        }
        return at;
    }
    // Replaces the local selection with this one row. A test that needs two local rows adds the
    // second one itself with a plain Select.
    void selectLocal(QStandardItem* i) {
        ASSERT_NE(i, nullptr);
        repo->View()->tvFilteredLocDir->selectionModel()->setCurrentIndex(
            repo->View()->LocTree.Model().indexFromItem(i), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Lists what lies below the root, without the root's own name: children are separated by
    // commas and nested in parentheses, as in "Designs(Scans)". A root without sub directories
    // gives an empty string.
    std::string localDump() { return repotest::Dump(FullNodeOf(DirOfItem(localItem({})))); }
    // Finds the row by its exact name, case included, and gives -1 when there is none, which tests
    // also use to show that a file has left the list. The number holds only until the list is read
    // again, so callers ask for it right before use.
    int localRow(const char* name) {
        const TRepoFileListModel& files = repo->View()->LocFiles;
        for (int r = 0; r < files.rowCount(); ++r) {
            const TRepoFileRow* row = files.RowAt(r);
            if (row && row->Entry() && row->Entry()->Name == name) {
                return r;
            }
        }
        return -1;
    }
    // Counts over the whole test, since the recorded boxes are not cleared between commands. To
    // check a single command, take the count before it and compare afterwards.
    int boxesSaying(const std::string& text) const {
        int n = 0;
        for (const auto& b : boxes_.Boxes()) {
            n += b.text == text ? 1 : 0;
        }
        return n;
    }
    std::string local(const std::string& rel) const { return home_ + "/" + rel; }
    // The trash of these tests: a folder beside the home, or a refusal.
    void injectTrash(bool works) {
        // The flag is captured by value, so a later injectTrash() call replaces the behaviour
        // completely. On a refusal nothing is recorded in trashed, and the error text is what the
        // client puts in parentheses in its log line.
        repo->TrashLocalItem = [this, works](const std::string& path, std::string& error) {
            if (!works) {
                error = "no trash";
                return false;
            }
            // Recorded ahead of the rename, so trashed holds the paths in the order in which the
            // client handed them over.
            trashed.push_back(path);
            std::error_code ec;
            // Only the last path component is kept: "Scans/extra.txt" becomes "extra.txt" in the
            // trash folder. The path must come without a trailing slash, because filename() would
            // then be empty.
            fs::rename(path, fs::path(trash_.path()) / fs::path(path).filename(), ec);
            return !ec;
        };
    }

    // The server side in the same notation as localDump(). The untouched sample gives
    // "Designs,Hidden,Private(Shared),Scans(Drafts)", the string that tests of refused commands
    // compare with.
    std::string dump() { return repotest::Dump(FullNodeOf(DirOfItem(docs()))); }
    bool saidBox(const std::string& text) const {
        for (const auto& b : boxes_.Boxes()) {
            if (b.text == text) {
                return true;
            }
        }
        return false;
    }
    // Compares the whole text and ignores the colour; the clean-up test reads lines itself because
    // it needs the red ones.
    bool hasLine(const std::string& text) const {
        for (const auto& [line, colour] : lines) {
            if (line == text) {
                return true;
            }
        }
        return false;
    }
    void runQueue() {
        repo->Queue->Start(TSvrInfo { repo_->Host(), repo_->Port() }, 1);
        // Events have to be processed while waiting, as the client's work goes on in the event
        // loop. Both conditions count: a queue that has stopped may still hold items, and an empty
        // one may still be finishing its last.
        plat::WaitPumping([this] { return !repo->Queue->IsRunning() && repo->Queue->Count() == 0; },
            testsupport::kHangGuardMs);
        // Also catches the case where the wait ended by its time limit. The assertion leaves only
        // this helper, so a caller that must not go on wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(repo->Queue->Count(), 0) << "the queue did not run out";
    }
    // Looks at the peer's files on disk, not at the client's tree, so it tells what the service
    // did whatever the client believes.
    bool served(const std::string& path) const { return fs::exists(fs::path(served_.path()) / path); }

    // Declared ahead of this class's other members, so it is built before them and still alive
    // while they are destroyed.
    nettest::Watchdog watchdog_ { 90 };
    testsupport::TempDir state_, user_;
    // Must stay below user_, whose path it reads during construction. Members are destroyed in
    // reverse order, so the variable is also released before the folder is.
    testsupport::ScopedEnv homeEnv_ { "HOME", user_.path() };
    testsupport::ScopedEnv data_ { "XDG_DATA_HOME", user_.path() + "/.local/share" };
    std::string home_;
    nettest::BoxAnswerer boxes_;
    TMyModalParentForm form_;
    std::unique_ptr<TRepoProcess> repo;
    std::vector<std::pair<std::string, TRepoLogColour>> lines;
    // Empty unless a test sets it, which is why the log callback checks it before calling.
    std::function<void(const std::string&)> onLine;
    testsupport::TempDir trash_, desktop_;
    std::vector<std::string> trashed;
};

TEST_F(NetRepoDirs, CreateSendsTheParentAndAddsTheNode) {
    select({ item({ "Scans" }) });
    // Stands in for the prompt for the new name. The parent is not passed to the command; it comes
    // from the selection made just before.
    repo->AskDirectoryName = [] { return QStringLiteral("Reports"); };
    repo->CreateServerDirectory();
    const auto sent = RepoRequests(*repo_, 2);
    ASSERT_EQ(sent.size(), 1u);
    const auto f = FieldsOf(sent[0]);
    EXPECT_EQ(peer::FindNamed(f, "NAME")->AsText(), "Reports");
    // The parent is sent as a path of directory numbers, each closed by a backslash, and not by
    // name. With number 5 for Docs/Scans the field is "5\".
    EXPECT_EQ(peer::FindNamed(f, "PATH")->AsText(), std::to_string(repo_->DirNumber("Docs/Scans")) + "\\");
    EXPECT_TRUE(served("Docs/Scans/Reports"));
    EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Drafts,Reports)");
    EXPECT_NE(item({ "Scans", "Reports" }), nullptr);
}

TEST_F(NetRepoDirs, TypedNamesThatLeaveTheirFolderAreRefusedUnsent) {
    select({ item({ "Scans" }) });
    for (const char* typed : { "a\\b", "../x", "x/y" }) {
        repo->AskDirectoryName = [typed] { return QString::fromLatin1(typed); };
        repo->CreateServerDirectory();
        // The rename returns the name the directory has after the call, so a refusal gives back
        // the old name.
        EXPECT_EQ(repo->RenameServerDirectory(DirOfItem(item({ "Scans" })), QString::fromLatin1(typed)), "Scans");
    }
    // Three names were tried through both commands; empty journals for 2 and 13 show that the
    // client refused them itself without asking the service.
    EXPECT_TRUE(RepoRequests(*repo_, 2).empty());
    EXPECT_TRUE(RepoRequests(*repo_, 13).empty());
    EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Drafts)");
}

TEST_F(NetRepoDirs, RenameSendsOldAndNewNameUnlessOnlyTheCaseDiffers) {
    TRepoDirInfo* drafts = DirOfItem(item({ "Scans", "Drafts" }));
    select({ item({ "Scans", "Drafts" }) });
    // A change of case alone counts as no change for a server directory: the old spelling comes
    // back and nothing is sent. Local directories behave differently and do take the new spelling.
    EXPECT_EQ(repo->RenameServerDirectory(drafts, QStringLiteral("DRAFTS")), "Drafts");
    EXPECT_TRUE(RepoRequests(*repo_, 13).empty());
    // Giving a directory the name of its parent is allowed, because a name only clashes with
    // siblings.
    EXPECT_EQ(repo->RenameServerDirectory(drafts, QStringLiteral("Scans")), "Scans");
    EXPECT_EQ(RepoRequests(*repo_, 13).size(), 1u);
    // "hidden" clashes with the sibling "Hidden" although the case differs. The client finds this
    // itself, so the number of requests stays at 1.
    EXPECT_EQ(repo->RenameServerDirectory(DirOfItem(item({ "Designs" })), QStringLiteral("hidden")), "Designs");
    EXPECT_TRUE(saidBox("Same Directory exists already"));
    EXPECT_EQ(RepoRequests(*repo_, 13).size(), 1u);

    const auto f = FieldsOf(RepoRequests(*repo_, 13)[0]);
    // Looked up under the new name because the rename has already happened on the peer. The
    // directory kept its number, so this is the one that was sent while it was still called
    // "Drafts".
    EXPECT_EQ(peer::FindNamed(f, "DIRNO")->AsInt(), repo_->DirNumber("Docs/Scans/Scans"));
    EXPECT_EQ(peer::FindNamed(f, "PARENT_PATH")->AsText(), std::to_string(repo_->DirNumber("Docs/Scans")) + "\\");
    EXPECT_EQ(peer::FindNamed(f, "OLD_NAME")->AsText(), "Drafts");
    EXPECT_EQ(peer::FindNamed(f, "NEW_NAME")->AsText(), "Scans");
    EXPECT_TRUE(served("Docs/Scans/Scans"));
    EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Scans)");
    EXPECT_TRUE(hasLine("Rename Directory : [Docs] Scans\\ (Drafts -> Scans)"));
}

TEST_F(NetRepoDirs, RefusalsGiveTheirTextsAndChangeNoTree) {
    // One way for the rename to fail, with the text the user must see for it.
    struct Case {
        peer::RepoFault fault;
        std::string box;
        bool serverRenamed; // the reply was lost after the service did it
    };
    // Two statuses have texts of their own, and -41 also names the directory; -7 falls back to the
    // general text. The dropped connection has to stay last, because the service does rename
    // Docs/Designs in that case and the earlier rows expect it to be there still.
    const std::vector<Case> cases {
        { { peer::RepoFault::Kind::Status, -34, {} }, "Login Error", false },
        { { peer::RepoFault::Kind::Status, -41, {} }, "Directory does not exist (Designs)", false },
        { { peer::RepoFault::Kind::Status, -7, {} }, "Cannot modify", false },
        { { peer::RepoFault::Kind::DropMidFrame, 1, {} }, "Cannot modify", true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.box);
        repo_->SetFault(13, k.fault);
        select({ item({ "Designs" }) });
        EXPECT_EQ(repo->RenameServerDirectory(DirOfItem(item({ "Designs" })), QStringLiteral("Plans")), "Designs");
        EXPECT_TRUE(saidBox(k.box));
        // Holds for the lost reply too: without an answer the client keeps the old name, even
        // though the peer's folder is already called "Plans".
        EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Drafts)");
        EXPECT_EQ(served("Docs/Designs"), !k.serverRenamed);
    }
}

TEST_F(NetRepoDirs, CancellingASilentRenameChangesNoTreeAndFreesTheViews) {
    // The service takes the request and never answers, so only the user's cancel can end the wait.
    repo_->SetFault(13, { peer::RepoFault::Kind::Silence, 1, {} });
    QElapsedTimer sinceCancel;
    QTimer clicker;
    clicker.setInterval(5);
    // RenameServerDirectory() does not return while it waits, so the cancel has to come from a
    // timer that fires inside that wait. A tick does nothing until the request has reached the
    // peer, which makes sure that a rename under way is cancelled and not one that was never sent.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (RepoRequests(*repo_, 13).empty()) {
            return;
        }
        // Stopped before cancelling, so that no further tick can come in while the cancel is being
        // handled.
        clicker.stop();
        sinceCancel.start();
        if (!nettest::CancelShownProgress()) {
            // No progress window was up yet: the measurement is thrown away and the next tick
            // tries again. A valid timer afterwards therefore proves that a cancel was really
            // delivered.
            sinceCancel.invalidate();
            clicker.start();
        }
    });
    clicker.start();
    select({ item({ "Designs" }) });
    EXPECT_EQ(repo->RenameServerDirectory(DirOfItem(item({ "Designs" })), QStringLiteral("Plans")), "Designs");
    ASSERT_TRUE(sinceCancel.isValid()) << "the rename never waited on the server";
    EXPECT_LT(sinceCancel.elapsed(), testsupport::kHangGuardMs); // the silence lasts for ever
    EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Drafts)");
    // The log reports completed renames, so a cancelled one must leave no line.
    for (const auto& [line, colour] : lines) {
        EXPECT_EQ(line.find("Rename Directory"), std::string::npos) << line;
    }
    EXPECT_TRUE(repo->View()->tvFilteredSvrDir->isEnabled());
}

TEST_F(NetRepoDirs, DeleteGoesLastToFirstAndStopsAtTheFirstFailure) {
    // The numbers are read before the command, since Docs/Private has no directory left to look up
    // once it is deleted.
    const std::string privateNo = std::to_string(repo_->DirNumber("Docs/Private")) + "\\";
    const std::string hiddenNo = std::to_string(repo_->DirNumber("Docs/Hidden")) + "\\";
    select({ item({ "Designs" }), item({ "Hidden" }), item({ "Private" }) });
    // The first delete succeeds; the service then refuses the next one.
    onLine = [this](const std::string& line) {
        if (line == "Delete Directory : [Docs] Private\\") {
            // Set from the log line of the first success, while the command is still running, so
            // the fault meets the second request and not the first.
            repo_->SetFault(3, { peer::RepoFault::Kind::Status, -41, {} });
        }
    };
    repo->DeleteServerDirectories();
    const auto sent = RepoRequests(*repo_, 3);
    // Three directories were selected as Designs, Hidden, Private. Private is deleted first,
    // Hidden is refused, and Designs is never asked for, which makes two requests.
    ASSERT_EQ(sent.size(), 2u);
    const auto first = FieldsOf(sent[0]);
    EXPECT_EQ(peer::FindNamed(first, "PATH_NO")->AsText(), privateNo);
    EXPECT_EQ(peer::FindNamed(first, "ROOTNAME")->AsText(), "Docs");
    EXPECT_EQ(peer::FindNamed(first, "MAINPRJNO")->AsInt(), peer::sample::ApolloPrjNo);
    EXPECT_EQ(peer::FindNamed(FieldsOf(sent[1]), "PATH_NO")->AsText(), hiddenNo);
    EXPECT_TRUE(saidBox("Directory does not exist (Hidden)"));
    EXPECT_FALSE(served("Docs/Private"));
    EXPECT_TRUE(served("Docs/Designs"));
    EXPECT_EQ(dump(), "Designs,Hidden,Scans(Drafts)");
    EXPECT_EQ(item({ "Private" }), nullptr);
}

TEST_F(NetRepoDirs, HiddenSubDirectoriesAreConfirmedAndCancelSendsNothing) {
    // The filter's way of hiding a directory: no visible node.
    QStandardItem* shared = item({ "Private", "Shared" });
    ASSERT_NE(shared, nullptr);
    // Cleared before the row is removed, because removeRow() deletes the item and the pointer
    // would be left dangling. The directory itself stays in the full tree, which is how the
    // command can still find it.
    DirOfItem(shared)->ViewNode = nullptr;
    shared->parent()->removeRow(shared->row());
    std::vector<std::string> asked;
    // Keeps the list it was asked about and answers false, the user's cancel.
    repo->ConfirmHiddenDirs = [&](const std::vector<std::string>& hidden) {
        asked = hidden;
        return false;
    };
    select({ item({ "Private" }) });
    repo->DeleteServerDirectories();
    // Only the hidden sub directory is listed, with the root in brackets and the path below it
    // closed by a backslash; the selected parent is not part of the question.
    EXPECT_EQ(asked, std::vector<std::string> { "[Docs] Private\\Shared\\" });
    EXPECT_TRUE(RepoRequests(*repo_, 3).empty());
    EXPECT_TRUE(served("Docs/Private/Shared"));
}

TEST_F(NetRepoDirs, MoveSendsTheTargetAndEveryPathThenMovesTheNodes) {
    // All numbers are read before the move, while the directories can still be found under their
    // old paths.
    const std::string designsNo = std::to_string(repo_->DirNumber("Docs/Designs")) + "\\";
    const std::string hiddenNo = std::to_string(repo_->DirNumber("Docs/Hidden")) + "\\";
    // A nested directory is sent as the chain of numbers from below the root. With 5 for Scans and
    // 8 for Drafts the path is "5\8\".
    const std::string draftsNo = std::to_string(repo_->DirNumber("Docs/Scans")) + "\\"
        + std::to_string(repo_->DirNumber("Docs/Scans/Drafts")) + "\\";
    select({ item({ "Hidden" }), item({ "Scans", "Drafts" }) });
    repo->MoveServerDirectories(DirOfItem(item({ "Designs" })));
    const auto sent = RepoRequests(*repo_, 9);
    ASSERT_EQ(sent.size(), 1u);
    const auto f = FieldsOf(sent[0]);
    EXPECT_EQ(peer::FindNamed(f, "PRJPNO")->AsInt(), peer::sample::ApolloPrjNo);
    EXPECT_EQ(peer::FindNamed(f, "TAR_PATH")->AsText(), designsNo);
    EXPECT_EQ(peer::FindNamed(f, "CNT")->AsInt(), 2);
    // Shallowest first, sent from the last to the first.
    EXPECT_EQ(AfterCount(f), (std::vector<std::string> { draftsNo, hiddenNo }));
    // Both nodes now lie under Designs in name order, and Scans is printed without parentheses
    // because its only child has left.
    EXPECT_EQ(dump(), "Designs(Drafts,Hidden),Private(Shared),Scans");
    EXPECT_NE(item({ "Designs", "Drafts" }), nullptr);
    // Checks a file inside the moved directory, so the contents must have gone along and not just
    // the folder.
    EXPECT_TRUE(served("Docs/Designs/Drafts/draft.txt"));
    EXPECT_TRUE(hasLine("Move Directory : [Docs] \"Hidden\" to \"Designs\\\""));
}

TEST_F(NetRepoDirs, AMoveTheServerRefusesNamesItsDirectoryAndMovesNothing) {
    repo_->SetFault(9, { peer::RepoFault::Kind::Status, -41, {} });
    select({ item({ "Hidden" }) });
    repo->MoveServerDirectories(DirOfItem(item({ "Designs" })));
    // No "IDX" in the reply: the target is named.
    EXPECT_TRUE(saidBox("Directory does not exist (Designs\\)"));
    EXPECT_EQ(dump(), "Designs,Hidden,Private(Shared),Scans(Drafts)");
}

TEST_F(NetRepoDirs, OwnerChangeSkipsTheRoot) {
    // Stands in for the dialog that asks for the new owner; true accepts the number and id filled
    // in here.
    repo->AskDirectoryOwner = [](const TRepoDirInfo&, int32_t& no, std::string& id) {
        no = peer::sample::BobNo;
        id = "bob";
        return true;
    };
    select({ docs(), item({ "Scans" }) });
    repo->ChangeDirectoryOwner();
    const auto sent = RepoRequests(*repo_, 20);
    ASSERT_EQ(sent.size(), 1u);
    const auto f = FieldsOf(sent[0]);
    EXPECT_EQ(peer::FindNamed(f, "NEW_USER_NO")->AsInt(), peer::sample::BobNo);
    EXPECT_EQ(peer::FindNamed(f, "NEW_USER_ID")->AsText(), "bob");
    // The root's number comes first in the list, followed by the single directory whose owner
    // changes. The root was selected too, but it is skipped with a log line and gets no path of
    // its own.
    EXPECT_EQ(AfterCount(f), (std::vector<std::string> { std::to_string(DirOfItem(docs())->RootInfo->No),
                                 std::to_string(repo_->DirNumber("Docs/Scans")) + "\\" }));
    EXPECT_TRUE(hasLine("Skip Change Directory Owner (Repository Root) : [Docs]"));
    EXPECT_EQ(DirOfItem(item({ "Scans" }))->OwnerID, "bob");
    // The local twin carries the owner as well, so a change that reached only the server node
    // would leave the two sides different.
    EXPECT_EQ(DirOfItem(item({ "Scans" }))->GetTwinDir()->OwnerID, "bob");
    EXPECT_EQ(repo_->DirMeta("Docs/Scans").ownerId, "bob");
}

TEST_F(NetRepoDirs, ExpirationGoesToTheUpperOfANestedPair) {
    repo->ShowExpiration = [](TfrmRepoDirExpiration& form) {
        // Entry 12 is the custom choice, the one that takes its days from the spin box. The change
        // handler runs before the value is set, because it also adjusts the spin box: for entry 0
        // it resets the value to 0 and disables the box.
        form.cbLogExpiration->setCurrentIndex(12);
        form.cbLogExpirationChange();
        form.seLogExpiration->setValue(10);
        return true;
    };
    select({ item({ "Scans" }), item({ "Scans", "Drafts" }) });
    // Remembered beforehand, because the client must leave the lower directory's own days as they
    // were.
    const int32_t draftsDays = DirOfItem(item({ "Scans", "Drafts" }))->ExpDays;
    repo->ChangeDirectoryExpiration();
    const auto sent = RepoRequests(*repo_, 25);
    ASSERT_EQ(sent.size(), 1u);
    const auto f = FieldsOf(sent[0]);
    EXPECT_EQ(peer::FindNamed(f, "EXPIRE")->AsInt(), 10);
    // Both directories were selected, but Drafts lies below Scans, so only Scans is sent.
    EXPECT_EQ(peer::FindNamed(f, "CNT")->AsInt(), 1);
    EXPECT_EQ(repo_->DirMeta("Docs/Scans").exp, 10);
    EXPECT_EQ(DirOfItem(item({ "Scans" }))->ExpDays, 10);
    EXPECT_EQ(DirOfItem(item({ "Scans", "Drafts" }))->ExpDays, draftsDays);
    EXPECT_TRUE(hasLine("Change Directory Expiration : [Docs] Scans\\ - Custom(10 days)"));
}

TEST_F(NetRepoDirs, ExpirationDialogOpensOnTheFirstDirectorysDays) {
    // Set directly on the client's node, so the dialog's opening values can only come from there.
    // 45 days is shown as the custom entry with the spin box enabled.
    DirOfItem(item({ "Scans" }))->ExpDays = 45;
    // Neither -1 is a value the test expects, so the checks below fail if the dialog is never
    // shown.
    int shownChoice = -1;
    bool spinEnabled = false;
    int shownDays = -1;
    repo->ShowExpiration = [&](TfrmRepoDirExpiration& form) {
        shownChoice = form.cbLogExpiration->currentIndex();
        spinEnabled = form.seLogExpiration->isEnabled();
        shownDays = form.seLogExpiration->value();
        form.cbLogExpiration->setCurrentIndex(0);
        form.cbLogExpirationChange();
        EXPECT_EQ(form.seLogExpiration->value(), 0);
        EXPECT_FALSE(form.seLogExpiration->isEnabled());
        // Cancels the dialog after changing its choice, so the changed choice must not be sent.
        return false;
    };
    select({ item({ "Scans" }) });
    repo->ChangeDirectoryExpiration();
    EXPECT_EQ(shownChoice, 12);
    EXPECT_TRUE(spinEnabled);
    EXPECT_EQ(shownDays, 45);
    EXPECT_TRUE(RepoRequests(*repo_, 25).empty());
}

// --- the local side ---------------------------------------------------------------------

TEST_F(NetRepoDirs, LocalFoldersAreMadeOnlyWhereNothingOfThatNameIs) {
    TRepoDirInfo* root = DirOfItem(localItem({}));
    repo->CreateLocalDirectory(root, QStringLiteral("Scans"));
    EXPECT_TRUE(saidBox("Same Directory exists already"));
    repo->CreateLocalDirectory(root, QStringLiteral("..\\x"));
    // On a POSIX file system a backslash is an ordinary character, so a name let through by
    // mistake would exist as exactly this entry.
    EXPECT_FALSE(fs::exists(local("..\\x")));
    repo->CreateLocalDirectory(root, QStringLiteral("Designs"));
    EXPECT_TRUE(fs::is_directory(local("Designs")));
    EXPECT_EQ(localDump(), "Designs,Scans");
    // Named as the server's directory, the new folder is its twin.
    EXPECT_EQ(DirOfItem(localItem({ "Designs" }))->GetTwinDir(), DirOfItem(item({ "Designs" })));
}

TEST_F(NetRepoDirs, LocalRenamesRefuseANameOfAnotherEntry) {
    ASSERT_TRUE(ForceFolders(local("Designs")));
    // The folder was made behind the client's back. The tree has to be read again before the
    // client has a node for it and can notice the clash.
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    ASSERT_NE(localItem({ "Designs" }), nullptr);
    TRepoDirInfo* scans = DirOfItem(localItem({ "Scans" }));
    ASSERT_NE(scans, nullptr);
    EXPECT_EQ(repo->RenameLocalDirectory(scans, QStringLiteral("Designs")), "Scans");
    EXPECT_TRUE(saidBox("Same Directory exists already"));
    // Unlike on the server side, a change of case alone is carried out on disk. This and the two
    // files below need a file system that tells "Scans" from "scans".
    EXPECT_EQ(repo->RenameLocalDirectory(scans, QStringLiteral("scans")), "scans");
    EXPECT_TRUE(fs::is_directory(local("scans")));
    EXPECT_FALSE(fs::exists(local("Scans")));
    EXPECT_EQ(scans->GetTwinDir(), DirOfItem(item({ "Scans" }))); // paired by name, any case

    ASSERT_TRUE(testsupport::WriteFileBytes(local("scans/A.txt"), "upper"));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("scans/a.txt"), "lower"));
    selectLocal(localItem({ "scans" }));
    repo->RefreshLocalFiles();
    ASSERT_GE(localRow("A.txt"), 0);
    // The names differ only in case, yet they are two files here. Treating this as a mere change
    // of case would overwrite the other one, so its bytes are checked as well.
    EXPECT_EQ(repo->RenameLocalFile(localRow("A.txt"), QStringLiteral("a.txt")), "A.txt");
    EXPECT_TRUE(saidBox("Same files exist"));
    EXPECT_EQ(testsupport::ReadFileBytes(local("scans/a.txt")), "lower");
    EXPECT_EQ(repo->RenameLocalFile(localRow("A.txt"), QStringLiteral("B.txt")), "B.txt");
    EXPECT_EQ(testsupport::ReadFileBytes(local("scans/B.txt")), "upper");
    EXPECT_GE(localRow("B.txt"), 0);
}

TEST_F(NetRepoDirs, LocalDeletesGoToTheTrashOrStay) {
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/keep.txt"), "k"));
    selectLocal(localItem({ "Scans" }));
    // First round: the trash refuses. The folder has to stay on disk and in the tree, as nothing
    // is deleted for good in its place.
    injectTrash(false);
    repo->DeleteLocalDirectories();
    EXPECT_TRUE(fs::exists(local("Scans/keep.txt")));
    EXPECT_EQ(localDump(), "Scans");
    EXPECT_TRUE(hasLine("Cannot move to the trash : " + local("Scans") + " (no trash)"));

    injectTrash(true);
    selectLocal(localItem({ "Scans" }));
    repo->DeleteLocalDirectories();
    EXPECT_EQ(trashed, std::vector<std::string> { local("Scans") });
    EXPECT_FALSE(fs::exists(local("Scans")));
    EXPECT_EQ(localDump(), "");
    // The server's directory stays and merely loses its pair; a stale pointer here would lead to a
    // node that is gone.
    EXPECT_EQ(DirOfItem(item({ "Scans" }))->GetTwinDir(), nullptr);
}

TEST_F(NetRepoDirs, TheLocalListsMenuKeyAndButtonDeleteItsSelectedFiles) {
    for (const char* name : { "menu.txt", "key.txt", "button.txt", "stays.txt" }) {
        ASSERT_TRUE(testsupport::WriteFileBytes(local(std::string("Scans/") + name), name));
    }
    injectTrash(true);
    selectLocal(localItem({ "Scans" }));
    repo->RefreshLocalFiles();
    TRepoTabPage& v = *repo->View();
    // Looks the row up at each call, because every deletion makes the list be read again and
    // shifts the rows.
    const auto selectRow = [&](const char* name) {
        const int row = localRow(name);
        ASSERT_GE(row, 0) << name;
        v.lvLocRepo->selectionModel()->select(v.LocFiles.index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // One way for the user to give the delete command, with the file it is tried on.
    struct Case {
        const char* name;
        std::function<void()> command;
    };
    const Case cases[] = {
        { "menu.txt", [&] {
             // Raises the list's context menu request at a point inside the file's row, as a right
             // click would. The pop-up is then hidden and its action triggered directly, so no
             // mouse has to be moved over an open menu.
             const QRect cell = v.lvLocRepo->visualRect(v.LocFiles.index(localRow("menu.txt"), 1));
             emit v.lvLocRepo->customContextMenuRequested(cell.center());
             EXPECT_TRUE(v.popLocFile->actions().contains(v.piDeleteLocFile));
             EXPECT_EQ(v.piDeleteLocFile->text(), "Delete");
             EXPECT_TRUE(v.piDeleteLocFile->isEnabled());
             v.popLocFile->hide();
             v.piDeleteLocFile->trigger();
         } },
        { "key.txt", [&] { QTest::keyClick(v.lvLocRepo, Qt::Key_Delete); } },
        { "button.txt", [&] {
             EXPECT_EQ(v.btnDeleteLocFile->toolTip(), "Delete Local Files");
             v.btnDeleteLocFile->click();
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the command, since boxes from the earlier cases are still recorded; the
        // command must add exactly one question.
        const int asked = boxesSaying("Would you like to delete?");
        selectRow(c.name);
        c.command();
        EXPECT_EQ(boxesSaying("Would you like to delete?"), asked + 1);
        EXPECT_EQ(trashed.back(), local(std::string("Scans/") + c.name));
        EXPECT_FALSE(fs::exists(local(std::string("Scans/") + c.name)));
        EXPECT_LT(localRow(c.name), 0) << "the list is read again";
        EXPECT_TRUE(hasLine("Delete File : [Docs] " + local("Scans/") + c.name));
    }
    // Was in the list during all three deletions but never selected.
    EXPECT_TRUE(fs::exists(local("Scans/stays.txt")));
}

TEST_F(NetRepoDirs, ADropAsksOnceAndKeepsWhatItDoesNotReplace) {
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/one.txt"), "old one"));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/two.txt"), "old two"));
    for (const char* name : { "one.txt", "two.txt", "three.txt" }) {
        ASSERT_TRUE(testsupport::WriteFileBytes(desktop_.file(name), std::string("new ") + name));
    }
    selectLocal(localItem({ "Scans" }));
    // Declines the question about overwriting. That must save the two existing files without
    // stopping three.txt, which clashes with nothing.
    boxes_.AnswerNo(true);
    // The fourth entry already lies in the target folder, so it is dropped onto itself.
    repo->DroppedFiles = { QString::fromStdString(desktop_.file("one.txt")),
        QString::fromStdString(desktop_.file("two.txt")), QString::fromStdString(desktop_.file("three.txt")),
        QString::fromStdString(local("Scans/one.txt")) };
    repo->CopyDroppedFiles(false);
    // One question covers both clashes, one.txt and two.txt.
    EXPECT_EQ(boxesSaying("Same files exist\nWould you like to overwrite files?"), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(local("Scans/one.txt")), "old one");
    EXPECT_EQ(testsupport::ReadFileBytes(local("Scans/two.txt")), "old two");
    EXPECT_EQ(testsupport::ReadFileBytes(local("Scans/three.txt")), "new three.txt");

    boxes_.AnswerNo(false);
    repo->DroppedFiles = { QString::fromStdString(desktop_.file("one.txt")),
        QString::fromStdString(local("Scans/two.txt")) };
    // True moves the files where false copied them: the source on the desktop is gone afterwards.
    repo->CopyDroppedFiles(true);
    EXPECT_EQ(testsupport::ReadFileBytes(local("Scans/one.txt")), "new one.txt");
    EXPECT_FALSE(fs::exists(desktop_.file("one.txt")));
    // Dropped onto its own folder: kept as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(local("Scans/two.txt")), "old two");
}

TEST_F(NetRepoDirs, LocalMovesReplaceOnlyOnceTheMovedFileIsInPlace) {
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/x.txt"), "moved"));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("x.txt"), "old"));
    // Prepared for the second half, where this folder blocks the move of Scans into Designs.
    ASSERT_TRUE(ForceFolders(local("Designs/Scans")));
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    selectLocal(localItem({ "Scans" }));
    repo->RefreshLocalFiles();
    ASSERT_GE(localRow("x.txt"), 0);
    repo->View()->lvLocRepo->selectionModel()->select(repo->View()->LocFiles.index(localRow("x.txt"), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The target is the root folder, which already has an x.txt; the question is accepted, so
    // "old" is replaced by "moved".
    repo->MoveLocalFiles(DirOfItem(localItem({})));
    EXPECT_EQ(testsupport::ReadFileBytes(local("x.txt")), "moved");
    EXPECT_FALSE(fs::exists(local("Scans/x.txt")));
    EXPECT_TRUE(hasLine("Move File (overwrite) : [Docs] \"" + local("Scans/x.txt") + "\" to \"" + local("x.txt") + "\""));

    // A folder of that name in the target: nothing moves.
    selectLocal(localItem({ "Scans" }));
    repo->MoveLocalDirectories(DirOfItem(localItem({ "Designs" })));
    EXPECT_TRUE(fs::is_directory(local("Scans")));
    EXPECT_TRUE(saidBox("Cannot Move : Scans\nSame Directory exists already"));
    // fs::remove() takes only an empty directory, which this one still is because the refused move
    // put nothing in it. The reload after it lets the client see that the name is free.
    fs::remove(local("Designs/Scans"));
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    selectLocal(localItem({ "Scans" }));
    repo->MoveLocalDirectories(DirOfItem(localItem({ "Designs" })));
    EXPECT_TRUE(fs::is_directory(local("Designs/Scans")));
    EXPECT_FALSE(fs::exists(local("Scans")));
    EXPECT_EQ(localDump(), "Designs(Scans)");
    // Twins must lie at the same place on both sides. The folder is now Designs/Scans locally,
    // while the server still has Scans right below the root.
    EXPECT_EQ(DirOfItem(item({ "Scans" }))->GetTwinDir(), nullptr);
}

// "Change Root Path" on the selected local root reloads the local tree from the new folder:
// both lists stayed empty, "Unknown (Unknown)", until another folder was clicked and back.
TEST_F(NetRepoDirs, ChangingTheRootPathFillsBothListsAgain) {
    const std::string moved = user_.path() + "/elsewhere";
    ASSERT_TRUE(ForceFolders(moved + "/Scans"));
    ASSERT_TRUE(testsupport::WriteFileBytes(moved + "/root-note.txt", "x"));
    selectLocal(localItem({}));
    const QString serverCaption = repo->View()->lblSvrDirName->text();
    // Makes sure the caption was filled before the change, as the later comparison with it would
    // otherwise prove nothing.
    ASSERT_NE(serverCaption, "Unknown (Unknown)");
    // Replaces the hook from SetUp(), so the question for the root's folder now leads to the new
    // place.
    repo->AskLocalRootPath = [&](TRepoRootInfo& root) {
        root.LocalHome = moved + "/";
        repo->RepoUI->SaveRootState(root);
        return true;
    };
    repo->ChangeLocalRootPath();
    EXPECT_EQ(repo->View()->lblSvrDirName->text(), serverCaption);
    EXPECT_NE(repo->View()->lblLocDirName->text(), "Unknown (Unknown)");
    EXPECT_GE(localRow("root-note.txt"), 0) << "the local list shows the new folder's files";
    // The new folder holds a single file, so a sum above 1 needs at least one more row than the
    // one just found.
    EXPECT_GT(repo->View()->SvrFiles.rowCount() + repo->View()->LocFiles.rowCount(), 1);
}

TEST_F(NetRepoDirs, LocalCleanUpTrashesWhatTheServerLacks) {
    // Its bytes are the test's own, so it is kept because the server has a file of that name;
    // extra.txt has no such counterpart.
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/scan-a.txt"), "mine"));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/extra.txt"), "x"));
    ASSERT_TRUE(ForceFolders(local("Stray/inner")));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Stray/inner/file.txt"), "y"));
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    injectTrash(true);
    QTreeView* tree = repo->View()->tvFilteredLocDir;
    selectLocal(localItem({ "Scans" }));
    // Added by hand because selectLocal() would drop Scans from the selection.
    tree->selectionModel()->select(repo->View()->LocTree.Model().indexFromItem(localItem({ "Stray" })),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Leaves the log page first, so that the check for page 0 after the command shows a real
    // switch.
    repo->View()->tsRepoStatus->setCurrentIndex(1);
    repo->CleanUpLocal();
    EXPECT_EQ(repo->View()->tsRepoStatus->currentIndex(), 0) << "the log page shows what went";
    // Stray goes as a whole, so neither inner nor its file is listed on its own, and it goes
    // before the single file out of Scans.
    EXPECT_EQ(trashed, (std::vector<std::string> { local("Stray"), local("Scans/extra.txt") }));
    EXPECT_TRUE(fs::exists(local("Scans/scan-a.txt")));
    EXPECT_EQ(localDump(), "Scans");
    EXPECT_TRUE(fs::exists(served_.path() + "/Docs/Scans/scan-a.txt")); // the server keeps its own
}

// One clean-up of the server tree: who is logged in, what exists locally, what is selected, and
// the exact result in requests, served files and red log lines.
struct CleanUpCase {
    const char* name;
    TRepoLogin login;
    std::vector<std::string> localFolders;
    std::vector<std::vector<std::string>> selected; // name paths below the root; {} the root
    std::vector<std::string> sentFiles; // the names of the one (7,7), none when empty
    std::vector<std::string> gone; // served paths the clean-up removed
    std::vector<std::string> kept;
    std::vector<std::string> redLines; // in any order
    std::vector<std::string> hiddenDirs; // names the directory filter excludes
};

// Bob (group 2) holds RF AF WF IP in Scans, which Drafts (his) inherits, CD and the
// ownership of Designs, RF WF in Private/Shared and RF in the root.
const CleanUpCase CleanUpCases[] = {
    { "AdministratorDeletesUnpairedFilesAndDirectoriesButNotAParent",
        repotest::LoginOf(peer::sample::AliceNo, "alice", true, { 2 }), { "Scans" },
        { { "Scans" }, { "Designs" }, { "Private" } }, { "scan-a.txt" },
        { "Docs/Scans/scan-a.txt", "Docs/Designs" },
        { "Docs/Scans/kept.txt", "Docs/Scans/Drafts", "Docs/Private/Shared" },
        { "Can not Delete (it has a sub directory) : [Docs] Private\\" } },
    { "UserSkipsWhatHeMayNotWriteOrManage",
        repotest::LoginOf(peer::sample::BobNo, "bob", false, { 2 }), { "Scans" },
        { {}, { "Scans" }, { "Scans", "Drafts" }, { "Designs" }, { "Private", "Shared" } }, {},
        { "Docs/Designs" },
        { "Docs/readme.txt", "Docs/Scans/scan-a.txt", "Docs/Scans/Drafts", "Docs/Private/Shared" },
        { "Skip Delete Directory (No permission) : [Docs] ",
            "Skip Delete File (No permission) : [Docs] Scans\\scan-a.txt",
            "Skip Delete Directory (No permission) : [Docs] Scans\\Drafts\\",
            "Skip Delete Directory (No permission) : [Docs] Private\\Shared\\" } },
    { "UserDeletesHisOwnUnpairedFile", repotest::LoginOf(peer::sample::BobNo, "bob", false, { 2 }),
        { "Scans/Drafts" }, { { "Scans", "Drafts" } }, { "draft.txt" },
        { "Docs/Scans/Drafts/draft.txt" }, { "Docs/Scans/Drafts" }, {} },
    // What the filter hides still counts: the clean-up never takes it along unseen.
    { "ASubDirectoryTheFilterHidesKeepsItsParent",
        repotest::LoginOf(peer::sample::AliceNo, "alice", true, { 2 }), {}, { { "Private" } }, {},
        {}, { "Docs/Private/Shared" },
        { "Can not Delete (it has a sub directory) : [Docs] Private\\" }, { "shared" } },
};

// The login belongs to the case, because SetUp() builds the whole process from it; changing the
// user inside the test body would be too late.
class NetRepoCleanUp : public NetRepoDirs, public ::testing::WithParamInterface<CleanUpCase> {
protected:
    TRepoLogin Login() const override { return GetParam().login; }
};

TEST_P(NetRepoCleanUp, DeletesFromTheServerWhatTheLocalSideLacksAndTheUserMay) {
    const CleanUpCase& c = GetParam();
    // Present on both sides, so it counts as paired and must outlive the clean-up of Scans.
    ASSERT_TRUE(testsupport::WriteFileBytes(served_.path() + "/Docs/Scans/kept.txt", "k"));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/kept.txt"), "k"));
    for (const std::string& folder : c.localFolders) {
        ASSERT_TRUE(ForceFolders(local(folder)));
    }
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    if (!c.hiddenDirs.empty()) {
        repo->RepoUI->Filter.DirFilter.ExcludeNames = c.hiddenDirs;
        repo->RepoUI->Filter.Applied = true;
        // The rebuild applies the filter to the visible tree. It has to come before the selection
        // below, which refers to the items of that tree.
        repo->View()->SvrTree.RebuildVisibleTree();
    }
    QTreeView* tree = repo->View()->tvFilteredSvrDir;
    tree->selectionModel()->clearSelection();
    for (const std::vector<std::string>& path : c.selected) {
        QStandardItem* at = docs();
        for (const std::string& name : path) {
            at = ChildNamed(at, QString::fromStdString(name));
        }
        // A name path that does not lead to a node would quietly shrink the selection and make the
        // case meaningless, so it ends the test.
        ASSERT_NE(at, nullptr) << (path.empty() ? "" : path.back());
        tree->selectionModel()->select(repo->View()->SvrTree.Model().indexFromItem(at),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // First run, declined: neither a file deletion (7) nor a directory deletion (3) may be sent.
    // The second run uses the same selection and accepts.
    boxes_.AnswerNo(true);
    repo->CleanUpServer();
    EXPECT_TRUE(RepoRequests(*repo_, 7).empty() && RepoRequests(*repo_, 3).empty());

    boxes_.AnswerNo(false);
    repo->CleanUpServer();
    const auto files = RepoRequests(*repo_, 7);
    // The files go out together in a single request, and none is sent if no file may be deleted.
    // For the case where bob may delete only Designs, sentFiles is empty and the journal must be
    // too.
    ASSERT_EQ(files.size(), c.sentFiles.empty() ? 0u : 1u);
    if (!files.empty()) {
        std::vector<std::string> names;
        for (const peer::Field& f : FieldsOf(files[0])) {
            // The file names are the untagged short texts of the record; tagged fields and other
            // types are not names.
            if (f.tagKind == 0 && f.type == peer::tShort) {
                names.push_back(f.AsText());
            }
        }
        EXPECT_EQ(names, c.sentFiles);
    }
    for (const std::string& path : c.gone) {
        EXPECT_FALSE(served(path)) << path;
    }
    for (const std::string& path : c.kept) {
        EXPECT_TRUE(served(path)) << path;
    }
    // All red lines are compared, not just looked up, so an unexpected refusal fails the case as
    // well. Both lists are sorted first because the order is not part of the check.
    std::vector<std::string> red;
    for (const auto& [line, colour] : lines) {
        if (colour == TRepoLogColour::Red) {
            red.push_back(line);
        }
    }
    std::vector<std::string> expected = c.redLines;
    std::sort(red.begin(), red.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(red, expected);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(NetRows, NetRepoCleanUp, ::testing::ValuesIn(CleanUpCases),
    [](const ::testing::TestParamInfo<CleanUpCase>& info) { return std::string(info.param.name); });

// --- history ----------------------------------------------------------------------------

// What the user did shows on the History page of the directory that holds it, the latest
// last, by him.
TEST_F(NetRepoDirs, TheHistoryPageShowsEachCommandOfTheUser) {
    // The same user that Login() gives, so the peers agree on who "alice" is when the entries
    // below are compared.
    main_->UserNo = peer::sample::AliceNo;
    main_->UserID = "alice";
    TRepoTabPage& v = *repo->View();
    // The last entry of the directory's history page, opened afresh.
    const auto latest = [&](QStandardItem* dir) -> std::string {
        select({ dir });
        // Going to page 0 and back to 2 enters the history page anew. Setting 2 while it is
        // already current would be no change, and the old entries would stay.
        v.tsRepoStatus->setCurrentIndex(0);
        v.tsRepoStatus->setCurrentIndex(2);
        const int n = v.lvRepoHistory->topLevelItemCount();
        if (n == 0) {
            return {};
        }
        // The newest entry is at the bottom. Its first three columns are joined with "|" so that a
        // step can state them as one string; an empty page gives an empty string.
        const QTreeWidgetItem* row = v.lvRepoHistory->topLevelItem(n - 1);
        return (row->text(0) + "|" + row->text(1) + "|" + row->text(2)).toStdString();
    };
    // Writes the file, selects it and runs the queue to its end. Called twice with different
    // bytes, it gives one added and one overwritten file, and waiting for exactly these bytes
    // tells the second upload from the first.
    const auto upload = [&](const std::string& bytes) {
        ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/up.txt"), bytes));
        selectLocal(localItem({ "Scans" }));
        repo->RefreshLocalFiles();
        v.lvLocRepo->selectionModel()->select(v.LocFiles.index(localRow("up.txt"), 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        repo->Queue->EnqueueUploadFiles(TSvrInfo { repo_->Host(), repo_->Port() }, false);
        ASSERT_NO_FATAL_FAILURE(runQueue());
        // The peer takes the file a moment after its last byte.
        ASSERT_TRUE(plat::WaitPumping(
            [&] { return testsupport::ReadFileBytes(served_.path() + "/Docs/Scans/up.txt") == bytes; },
            5000));
    };
    // One command and the entry it must leave behind.
    struct Step {
        const char* what;
        std::function<void()> command;
        std::string entry; // the latest of Scans
    };
    // The order matters, as the steps build on one another: the rename needs Reports, the second
    // upload needs the first one's file, and the delete needs Minutes.
    const Step steps[] = {
        { "a new folder", [&] {
             select({ item({ "Scans" }) });
             repo->AskDirectoryName = [] { return QStringLiteral("Reports"); };
             repo->CreateServerDirectory();
         },
            "Added Directory|Reports|alice" },
        { "a rename", [&] {
             select({ item({ "Scans", "Reports" }) });
             repo->RenameServerDirectory(DirOfItem(item({ "Scans", "Reports" })), QStringLiteral("Minutes"));
         },
            "Renamed Directory|Reports -> Minutes|alice" },
        { "an upload", [&] { upload("first"); }, "Added File|up.txt|alice" },
        { "an upload over it", [&] { upload("second"); }, "Overwrote File|up.txt|alice" },
        { "a delete", [&] {
             select({ item({ "Scans", "Minutes" }) });
             repo->DeleteServerDirectories();
         },
            "Deleted Directory|Minutes|alice" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.command();
        // The page of Scans is read even when the command was given on one of its children, since
        // the entry belongs to the directory holding the changed item.
        EXPECT_EQ(latest(item({ "Scans" })), step.entry);
    }
}

// --- directory jobs ---------------------------------------------------------------------

TEST_F(NetRepoDirs, ADirectoryDownloadQueuesItsFilesOnly) {
    select({ docs() });
    repo->Queue->EnqueueDownloadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, false);
    // Only the file directly in the root is queued; the ones in Scans and Scans/Drafts are not,
    // although their directories lie below the selected one.
    ASSERT_EQ(repo->Queue->Count(), 1);
    EXPECT_EQ(repo->Queue->Item(0)->Kind, rtkDownload);
    EXPECT_EQ(repo->Queue->Item(0)->FileName, "readme.txt");
    // Adding to the queue does not start it; that takes a separate Start(), as in runQueue().
    EXPECT_FALSE(repo->Queue->IsRunning());
}

TEST_F(NetRepoDirs, APairSelectedOnBothSidesIsSynchronisedOnce) {
    select({ item({ "Scans" }) });
    selectLocal(localItem({ "Scans" }));
    // Added once more after the local selection, so that Scans is surely selected in both trees
    // when the queue is filled.
    repo->View()->tvFilteredSvrDir->selectionModel()->select(
        repo->View()->SvrTree.Model().indexFromItem(item({ "Scans" })), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    repo->Queue->EnqueueSyncDirs(TSvrInfo { repo_->Host(), repo_->Port() });
    // The server node and its local twin stand for one pair, so scan-a.txt is queued once and not
    // once per side.
    ASSERT_EQ(repo->Queue->Count(), 1);
    EXPECT_EQ(repo->Queue->Item(0)->FileName, "scan-a.txt");
}

TEST_F(NetRepoDirs, AnEmptyFolderWithoutATwinQueuesItsDirectory) {
    ASSERT_TRUE(ForceFolders(local("Scans/New/Deeper")));
    selectLocal(localItem({}));
    // Makes the nodes for the new folders; without it there would be no Deeper to select.
    repo->ReloadLocalTree();
    selectLocal(localItem({ "Scans", "New", "Deeper" }));
    repo->Queue->EnqueueUploadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, false);
    // Two levels are missing on the server, New and Deeper, but the queue gets a single item for
    // the selected one.
    ASSERT_EQ(repo->Queue->Count(), 1);
    EXPECT_EQ(repo->Queue->Item(0)->Kind, rtkMakeServerDir);
    // The run makes every missing level, top-down.
    runQueue();
    EXPECT_TRUE(served("Docs/Scans/New/Deeper"));
    // A lower number is taken to mean that the directory was made earlier, so this shows the
    // parent came first.
    EXPECT_LT(repo_->DirNumber("Docs/Scans/New"), repo_->DirNumber("Docs/Scans/New/Deeper"));
}

TEST_F(NetRepoDirs, AFileThreeLevelsBelowThePairedFolderGetsItsServerFoldersMadeFirst) {
    ASSERT_TRUE(ForceFolders(local("Scans/A/B/C")));
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/A/B/C/deep.txt"), "deep"));
    selectLocal(localItem({}));
    repo->ReloadLocalTree();
    selectLocal(localItem({ "Scans", "A", "B", "C" }));
    repo->Queue->EnqueueUploadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, false);
    // The three missing folders get no items of their own; they are made while the one upload
    // runs.
    ASSERT_EQ(repo->Queue->Count(), 1);
    EXPECT_EQ(repo->Queue->Item(0)->Kind, rtkUpload);
    EXPECT_EQ(repo->Queue->Item(0)->FileName, "deep.txt");
    runQueue();
    EXPECT_EQ(testsupport::ReadFileBytes(served_.path() + "/Docs/Scans/A/B/C/deep.txt"), "deep");
    // Again by number: A before B and B before C, as a directory can only be made inside an
    // existing parent.
    EXPECT_LT(repo_->DirNumber("Docs/Scans/A"), repo_->DirNumber("Docs/Scans/A/B"));
    EXPECT_LT(repo_->DirNumber("Docs/Scans/A/B"), repo_->DirNumber("Docs/Scans/A/B/C"));
}

TEST_F(NetRepoDirs, ASmartDirectoryUploadOfIdenticalFilesAddsNoRow) {
    ASSERT_TRUE(testsupport::WriteFileBytes(local("Scans/same.txt"), "the same on both sides"));
    selectLocal(localItem({ "Scans" }));
    repo->RefreshLocalFiles();
    repo->Queue->EnqueueUploadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, false);
    ASSERT_EQ(repo->Queue->Count(), 1);
    runQueue();
    // The client is done with the last byte sent; the peer names the file a moment later.
    ASSERT_TRUE(plat::WaitPumping(
        [this] { return served("Docs/Scans/same.txt"); }, testsupport::kHangGuardMs));
    // The lists are fetched again a moment after the run.
    TRepoDirInfo* serverScans = DirOfItem(item({ "Scans" }));
    EXPECT_TRUE(plat::WaitPumping(
        [serverScans] { return !serverScans->NeedsReload(); }, testsupport::kHangGuardMs));

    // The server took the file's time, so the two now pair as equal.
    selectLocal(localItem({ "Scans" }));
    repo->RefreshLocalFiles();
    // With true, files that are equal on both sides are left out, so nothing is queued. With false
    // the same selection is queued regardless.
    repo->Queue->EnqueueUploadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, true);
    EXPECT_EQ(repo->Queue->Count(), 0);
    repo->Queue->EnqueueUploadDirs(TSvrInfo { repo_->Host(), repo_->Port() }, false);
    EXPECT_EQ(repo->Queue->Count(), 1) << "a plain upload sends it again";
}

} // namespace

// The repository model against the peer's repository service: roots and presets, a root's
// activation with rights and pairing, failures, cancel and hostile names.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/client/RepoPeerFixture.h"
#include "tests/client/SampleRepoLogins.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using repotest::Dump;
using repotest::LoginOf;
using testsupport::Hex;

namespace {

// Rights are sixteen characters read by position, counted from 1; the table above the rights test
// further down names 8 to 16. Here 10, 11, 12 and 15 are set, which are RF, AF, WF and IP.
constexpr const char* RightsScans = "0000000001110010";
// Positions 10 and 12 are set, RF and WF. Without IP at 15 these rights are not the inheriting
// kind, unlike those of Scans.
constexpr const char* RightsShared = "0000000001010000";

using repotest::AliceLogin;
using repotest::BobLogin;
using repotest::CarolLogin;

// The "Load Files..." job for one server directory: its result.
uint8_t ListServerFiles(TRepoProcess& p, TRepoDirInfo& dir, const std::string& namesPath) {
    // The job runs on a worker thread's own connection and the call hands back the result that
    // thread stored. Callers compare it with 0, which stands for a finished listing.
    return RunTransferOnServer(
        nullptr, p.Server, "Load Files...",
        [&](TSockThread* t) {
            // Failure is stored first, so a connection that can't be made and a load that goes
            // wrong both leave it in place. It takes both steps succeeding to overwrite it.
            TTransThread::SetResult(t, TTransThread::resFailed);
            if (ConnectWorker(t) && p.Queue->LoadServerFiles(t, dir, namesPath)) {
                TTransThread::SetResult(t, TTransThread::resDone);
            }
            // Reached on success and on failure alike, so the worker's connection is closed in
            // either case.
            t->Disconnect();
        },
        {}, {}, nullptr);
}

// Every path below the folder with its kind, size and change time: what a walk would see
// change.
std::vector<std::string> Walk(const std::string& folder) {
    std::vector<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // lstat describes a symbolic link itself and not its target, so a link put in place of a
        // file changes the entry. The zeroed struct gives fixed values should the call fail.
        struct stat st { };
        ::lstat(e.path().c_str(), &st);
        // The nanoseconds are part of the entry, so a rewrite with the same size within the same
        // second still tells two walks apart.
        seen.push_back(e.path().string() + " " + std::to_string(st.st_mode) + " "
            + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "."
            + std::to_string(st.st_mtim.tv_nsec));
    }
    // Directory iteration has no defined order; sorting lets two walks of an unchanged folder
    // compare equal.
    std::sort(seen.begin(), seen.end());
    return seen;
}

// Gives each test running peers, a local home folder, recorded log lines and recorded message
// boxes. The home lies one level inside outer_, so a write that escapes it upwards by one step
// still lands where Walk can see it.
class NetRepoLoad : public RepoPeerTest {
protected:
    void SetUp() override {
        // The peers come first because Make needs the address and port of repo_; a fatal failure
        // there ends the setup at once.
        ASSERT_NO_FATAL_FAILURE(StartPeers());
        home_ = outer_.path() + "/home";
        // The local folders are in lower case while the served ones are "Scans" and "Drafts", so
        // the pairing tests also cover names that differ in case.
        ASSERT_TRUE(ForceFolders(home_ + "/scans/drafts"));
        ASSERT_TRUE(ForceFolders(home_ + "/Other"));
    }
    void TearDown() override {
        SetMainConnection(nullptr);
        // Each test must leave no progress window behind, including those that end a transfer by
        // failure or cancel.
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }

    // Builds a process for one login on the sample project. The caller owns it, and its callbacks
    // capture the fixture, so it must be destroyed before the fixture is.
    std::unique_ptr<TRepoProcess> Make(TRepoLogin login) {
        auto p = std::make_unique<TRepoProcess>(std::move(login), state_.path(),
            TSvrInfo { repo_->Host(), repo_->Port() }, peer::sample::ApolloPrjNo);
        // Answers the question for a root's local folder without a dialog. The trailing slash
        // belongs to the value; local paths are built by appending to it.
        p->AskLocalRootPath = [this](TRepoRootInfo& root) {
            root.LocalHome = home_ + "/";
            return true;
        };
        // Log lines are kept as bytes with their colour, in order of arrival. The lock allows a
        // line to come from another thread than the one reading the list.
        p->RepoUI->SetOnLogLine([this](const QString& text, TRepoLogColour colour) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back({ repotest::LineBytes(text), colour });
        });
        return p;
    }
    // Searches the roots of the server-side tree by their text and returns null when none matches.
    // The local counterpart is reached from the found node through TwinNodeOf.
    static TRepoDirNode* Root(TRepoProcess& p, const std::string& name) {
        for (TRepoDirNode* n = p.RepoUI->FullTree(false).FirstRoot(); n; n = n->NextSibling()) {
            if (n->Text() == name) {
                return n;
            }
        }
        return nullptr;
    }
    // Copies the texts under the lock, so the caller can go through them while further lines
    // arrive.
    std::vector<std::string> LineTexts() {
        std::lock_guard lock(linesMutex_);
        std::vector<std::string> texts;
        for (const auto& l : lines_) {
            texts.push_back(l.first);
        }
        return texts;
    }
    // Loads the roots, then activates Docs: the activation's result.
    uint8_t Activate(TRepoProcess& p) {
        // The checks here are the non-fatal kind because a fatal one can't be used in a function
        // that returns a value. A missing Docs root therefore returns 1, the same value as a
        // failed activation.
        EXPECT_EQ(p.LoadRepository(), 0);
        TRepoDirNode* docs = Root(p, "Docs");
        EXPECT_NE(docs, nullptr);
        return docs ? p.ToggleRootActive(docs) : 1;
    }

    // Declared first among these members, so it exists before them and is destroyed after them,
    // and covers their destruction too.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir state_;
    testsupport::TempDir outer_;
    std::string home_;
    nettest::BoxAnswerer boxes_;
    std::mutex linesMutex_;
    std::vector<std::pair<std::string, TRepoLogColour>> lines_;
};

TEST_F(NetRepoLoad, RootsAndBothPresetListsLoad) {
    auto p = Make(BobLogin());
    TRepoFilters own;
    auto preset = std::make_unique<TRepoFilterData>();
    preset->Name = "mine";
    own.Add(std::move(preset));
    // The private presets must be on disk before LoadRepository runs, since the load is what
    // merges them with the public list from the server.
    ASSERT_TRUE(own.SaveToFile(p->RepoUI->GetPresetFilePath()));

    ASSERT_EQ(p->LoadRepository(), 0);
    EXPECT_TRUE(p->Loaded);
    TRepoUIProc& ui = *p->RepoUI;
    ASSERT_EQ(ui.RootCount(), 2);
    EXPECT_EQ(ui.GetRoot(0)->Name, "Archive");
    EXPECT_TRUE(ui.GetRoot(0)->Locked);
    EXPECT_EQ(ui.GetRoot(1)->Name, "Docs");
    EXPECT_FALSE(ui.GetRoot(1)->Fixed);
    EXPECT_FALSE(ui.GetRoot(1)->Active);
    EXPECT_EQ(ui.FullTree(true).RootCount(), 2);
    // Goes from the server record to its twin node in the local tree and back to a record, which
    // shows that both trees were linked while loading.
    EXPECT_EQ(TwinNodeOf(Root(*p, "Docs")->Record())->Record()->Name, "Docs");
    ASSERT_EQ(ui.Filter.Presets.GetCount(), 2);
    // Public presets come before private ones, and the captions carry the origin: index 0 is the
    // server's, index 1 the file saved above.
    EXPECT_EQ(ui.Filter.Presets.GetCaption(0), "[Public] Scans only");
    EXPECT_EQ(ui.Filter.Presets.GetPreset(0)->DirFilter.IncludeNames, TStringList { "scan" });
    EXPECT_EQ(ui.Filter.Presets.GetCaption(1), "[Private] mine");
    EXPECT_EQ(LineTexts(), std::vector<std::string> { "Load Repository Roots" });

    // Connections are numbered from 0 in the order they are made. Loading the roots takes one
    // connection with one request, which carries the project number alone.
    const auto journal = repo_->Journal(0);
    ASSERT_EQ(journal.size(), 1u);
    ASSERT_TRUE(journal[0].packet);
    EXPECT_EQ(journal[0].packet->subCmd, 15);
    EXPECT_EQ(Hex(journal[0].packet->params.value_or("")),
        Hex(recbytes::Int(peer::sample::ApolloPrjNo, "PRJNO")));
}

TEST_F(NetRepoLoad, ActivationGivesAUserThePrunedTreeWithHisRightsAndPairs) {
    auto p = Make(BobLogin());
    ASSERT_EQ(Activate(*p), 0);
    TRepoDirNode* docs = Root(*p, "Docs");
    TRepoDirNode* local = TwinNodeOf(docs->Record());
    // "Hidden" has no entry for him; "Private" has none either but stays for "Shared".
    EXPECT_EQ(Dump(docs), "Designs,Private(Shared),Scans(Drafts)");
    EXPECT_TRUE(docs->Record()->RootInfo->Active);
    // Looks a path up below Docs, with backslashes between the names. The node must exist, because
    // the result is dereferenced at once.
    const auto rights = [&](const char* path) {
        return TRepoUIProc::FindNodeByPath(docs, path)->Record()->Permissions;
    };
    EXPECT_EQ(rights("Scans"), RightsScans);
    EXPECT_EQ(rights("Scans\\Drafts"), RightsScans) << "inherited through IP";
    // A folder kept just as the way to a permitted one below it appears in the tree but carries no
    // rights of its own.
    EXPECT_EQ(rights("Private"), NoRepoPermissions);
    EXPECT_EQ(rights("Private\\Shared"), RightsShared);
    EXPECT_EQ(docs->Record()->Permissions, "0000000001000000");

    EXPECT_EQ(Dump(local), "Other,scans(drafts)");
    TRepoDirNode* scans = TRepoUIProc::FindNodeByPath(local, "scans");
    // "scans" and "Scans" are linked although their case differs, and the local node keeps its own
    // spelling. "Other" has no served counterpart and stays in the tree without a twin.
    EXPECT_EQ(TwinNodeOf(scans->Record()), TRepoUIProc::FindNodeByPath(docs, "Scans"));
    EXPECT_NE(TwinNodeOf(TRepoUIProc::FindNodeByPath(local, "scans\\drafts")->Record()), nullptr);
    EXPECT_EQ(TwinNodeOf(TRepoUIProc::FindNodeByPath(local, "Other")->Record()), nullptr);
    EXPECT_EQ(scans->Record()->OwnerID, "alice");

    // Connection 0 loaded the roots, so the activation is connection 1. Both requests share it:
    // first the permission entries, then the tree, as the rights decide whether a tree is wanted.
    const auto journal = repo_->Journal(1);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].packet->subCmd, 11);
    EXPECT_EQ(journal[1].packet->subCmd, 1);
    using namespace recbytes;
    EXPECT_EQ(Hex(journal[0].packet->params.value_or("")), Hex(Int(1, "PRJNO") + Int(2, "ROOTNO")));
    EXPECT_EQ(Hex(journal[1].packet->params.value_or("")),
        Hex(Int(1, "PRJNO") + Int(2, "ROOTNO") + Bool(false, "A")));

    // A second toggle drops both sides' trees.
    EXPECT_EQ(p->ToggleRootActive(docs), 0);
    EXPECT_FALSE(docs->HasChildren());
    EXPECT_FALSE(local->HasChildren());
    EXPECT_FALSE(docs->Record()->RootInfo->Active);
}

// Each sample user with the groups his sign-in collects: the entries' groups are theirs.
TEST_F(NetRepoLoad, EachSampleUserSeesTheFoldersOfHisGroups) {
    // Carol's empty tree is a success: a right on the root itself is enough to activate it, even
    // with no folder below that she may see.
    const struct {
        const char* name;
        TRepoLogin login;
        const char* tree;
    } cases[] = {
        { "bob (Dev)", BobLogin(), "Designs,Private(Shared),Scans(Drafts)" },
        { "carol (Sales): the root's own files only", CarolLogin(), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Make(c.login);
        ASSERT_EQ(Activate(*p), 0);
        TRepoDirNode* docs = Root(*p, "Docs");
        EXPECT_TRUE(docs->Record()->RootInfo->Active);
        EXPECT_EQ(Dump(docs), c.tree);
        EXPECT_EQ(docs->Record()->Permissions, "0000000001000000");
    }
}

TEST_F(NetRepoLoad, WithoutAnyRightTheRootStaysInactive) {
    // In none of the groups the entries name: only the group of all users.
    auto p = Make(LoginOf(42, "dave", false, { 1 }));
    // The permission entries are fetched, nothing in them applies to him, and the activation ends
    // with the box. That leaves a single request on connection 1.
    EXPECT_EQ(Activate(*p), 1);
    ASSERT_FALSE(boxes_.Boxes().empty());
    EXPECT_EQ(boxes_.Boxes().back().text, "Sorry, You don't have a Permission");
    TRepoDirNode* docs = Root(*p, "Docs");
    EXPECT_FALSE(docs->HasChildren());
    EXPECT_FALSE(docs->Record()->RootInfo->Active);
    EXPECT_EQ(docs->Record()->Permissions, NoRepoPermissions);
    EXPECT_EQ(repo_->Journal(1).size(), 1u) << "no tree is asked for";
}

TEST_F(NetRepoLoad, ALockedRootIsRefusedToAUserOnly) {
    for (const bool admin : { false, true }) {
        SCOPED_TRACE(admin);
        auto p = Make(admin ? AliceLogin() : BobLogin());
        ASSERT_EQ(p->LoadRepository(), 0);
        // Counted after the roots are loaded, so the difference belongs to the toggle alone. The
        // user is refused without a connection being made; the administrator's toggle opens one.
        const int connections = repo_->Connections();
        EXPECT_EQ(p->ToggleRootActive(Root(*p, "Archive")), admin ? 0 : 1);
        EXPECT_EQ(repo_->Connections(), connections + (admin ? 1 : 0));
    }
}

TEST_F(NetRepoLoad, EachFailureGivesItsLineAndBoxAndLoadsNothing) {
    using Kind = peer::RepoFault::Kind;
    // One row sets a fault on one request number and lists the exact log lines and boxes it must
    // cause, in order.
    struct Case {
        const char* name;
        uint16_t sub;
        peer::RepoFault fault;
        std::vector<std::string> errorLines;
        std::vector<std::string> boxes;
    };
    const std::string sorry = "Sorry, You don't have a Permission";
    // Status -34 has its own wording, "Not Login Error" with the box "Login Error"; other statuses
    // and a broken frame share the general one. Failed entries leave the user without rights, so
    // the permission box follows as a second one. A failed tree comes after the rights are known
    // and shows one box.
    const Case cases[] = {
        { "roots: not signed in", 15, { Kind::Status, -34, {} },
            { "Not Login Error : Receive Default Home Repository Path - Prj#1" },
            { "Login Error" } },
        { "roots: refused", 15, { Kind::Status, -41, {} },
            { "Error : Receive Repository Root Informations - Prj#1" },
            { "Get Repository Tree Fail" } },
        { "roots: dropped mid-frame", 15, { Kind::DropMidFrame, 1, {} },
            { "Error : Receive Repository Root Informations - Prj#1" },
            { "Get Repository Tree Fail" } },
        { "entries: not signed in", 11, { Kind::Status, -34, {} },
            { "Not Login Error : Receive Repository Permissions - Prj#1" },
            { "Login Error", sorry } },
        { "entries: refused", 11, { Kind::Status, -42, {} },
            { "Error : Receive Repository Permissions - Prj#1" },
            { "Get Repository Tree Fail", sorry } },
        { "entries: dropped mid-frame", 11, { Kind::DropMidFrame, 1, {} },
            { "Error : Receive Repository Permissions - Prj#1" },
            { "Get Repository Tree Fail", sorry } },
        { "tree: not signed in", 1, { Kind::Status, -34, {} },
            { "Not Login Error : Receive Repository Tree Prj#1" }, { "Login Error" } },
        { "tree: another status", 1, { Kind::Status, -5, {} },
            { "Error : Receive Repository Tree Prj#1" }, { "Get Repository Tree Fail" } },
        { "tree: dropped mid-frame", 1, { Kind::DropMidFrame, 1, {} },
            { "Error : Receive Repository Tree Prj#1" }, { "Get Repository Tree Fail" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir caseLog;
        // A new log folder for each case keeps the error lines of earlier cases out of the
        // comparison below.
        OpenLog(caseLog.path(), "");
        auto p = Make(BobLogin());
        repo_->SetFault(c.sub, c.fault);
        // The recorded boxes pile up over the whole test, so each case remembers where its own
        // begin.
        const size_t before = boxes_.Boxes().size();
        // A fault on the roots already fails LoadRepository, which Activate expects to succeed, so
        // these cases call the load directly.
        if (c.sub == 15) {
            EXPECT_EQ(p->LoadRepository(), 1);
            EXPECT_EQ(p->RepoUI->RootCount(), 0);
            EXPECT_EQ(p->RepoUI->FullTree(false).RootCount(), 0);
        } else {
            EXPECT_EQ(Activate(*p), 1);
            TRepoDirNode* docs = Root(*p, "Docs");
            EXPECT_FALSE(docs->HasChildren());
            EXPECT_FALSE(TwinNodeOf(docs->Record())->HasChildren());
            EXPECT_FALSE(docs->Record()->RootInfo->Active);
        }
        // An empty fault restores normal answers, so that the next case meets its own fault alone.
        // A tree case, for example, needs the roots and the entries to arrive intact.
        repo_->SetFault(c.sub, {});
        EXPECT_EQ(nettest::ErrorLines(caseLog.path()), c.errorLines);
        std::vector<std::string> boxes;
        for (size_t i = before; i < boxes_.Boxes().size(); ++i) {
            boxes.push_back(boxes_.Boxes()[i].text);
            EXPECT_EQ(boxes_.Boxes()[i].caption, "Error");
        }
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(NetRepoLoad, ForgedCountsAndAnOrphanKeepWhatIsThere) {
    using Kind = peer::RepoFault::Kind;
    // The request number says which answer is forged: 15 the roots, 11 the entries, 1 the tree.
    // The orphan is tried on the tree, where rows refer to a parent.
    for (const auto& [sub, kind] :
        { std::pair { 15, Kind::CountBeyond }, std::pair { 11, Kind::CountBeyond },
            std::pair { 1, Kind::CountBeyond }, std::pair { 1, Kind::UnknownParent } }) {
        SCOPED_TRACE(std::to_string(sub) + (kind == Kind::CountBeyond ? " count" : " orphan"));
        // The administrator's tree includes "Hidden", so the dump shows the full set of folders
        // and a genuine row lost along with the forged data would be noticed.
        auto p = Make(AliceLogin());
        repo_->SetFault(static_cast<uint16_t>(sub), { kind, 1, {} });
        // The forged part is passed over and the load still counts as a success, in contrast to a
        // frame that breaks off.
        EXPECT_EQ(Activate(*p), 0);
        repo_->SetFault(static_cast<uint16_t>(sub), {});
        EXPECT_EQ(p->RepoUI->RootCount(), 2);
        EXPECT_EQ(Dump(Root(*p, "Docs")), "Designs,Hidden,Private(Shared),Scans(Drafts)");
    }
}

TEST_F(NetRepoLoad, CancelOnASilentServerEndsTheLoad) {
    auto p = Make(BobLogin());
    ASSERT_EQ(p->LoadRepository(), 0);
    repo_->SetFault(1, { peer::RepoFault::Kind::Silence, 1, {} });
    // Numbering from 0 makes the present count the index of the next connection, the one the
    // activation will open.
    const int connection = repo_->Connections();
    QElapsedTimer sinceCancel;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (repo_->Journal(connection).size() < 2) {
            return; // (7,11), then the (7,1) that is never answered
        }
        // Stopped before the click, because the nested event loop would otherwise let the timer
        // fire again and click a second time.
        clicker.stop();
        // The click opens the question in a nested loop: no widget list may be walked then.
        QPointer<TfrmProgress> window;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<TfrmProgress*>(widget);
                progress && progress->isVisible()) {
                window = progress;
            }
        }
        if (window) {
            // Started before the click, since click may not return until the question is answered.
            // A valid timer afterwards also proves that the window was found and clicked.
            sinceCancel.start();
            window->btnCancel->click();
        }
    });
    clicker.start();
    TRepoDirNode* docs = Root(*p, "Docs");
    // The timer fires while this call waits, which works because the transfer keeps the event loop
    // running. Result 2 sets a cancel apart from a failure, which gives 1.
    EXPECT_EQ(p->ToggleRootActive(docs), 2);
    EXPECT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), testsupport::kHangGuardMs); // the silence lasts for ever
    // Ending the wait on screen is not enough: the connection to the silent server has to be
    // closed as well.
    EXPECT_TRUE(repo_->WaitClosed(connection));
    EXPECT_FALSE(docs->HasChildren());
    EXPECT_FALSE(docs->Record()->RootInfo->Active);
    EXPECT_FALSE(p->RepoUI->IsBusy());
}

TEST_F(NetRepoLoad, HostileNamesStayOnTheServerSideWithTheirLines) {
    // Covers parent steps, both separators, absolute and drive paths, the client's own state file
    // name, a control byte and a name of 300 characters.
    const std::vector<std::string> names = { "..", "../x", "a/b", "a\\b", "/etc/x", "C:\\x",
        "__root__.rpo", std::string("ctl\x01x"), std::string(300, 'n') };
    // Local folders and files that a refused name would have met.
    ASSERT_TRUE(ForceFolders(home_ + "/a"));
    ASSERT_TRUE(testsupport::WriteFileBytes(home_ + "/__root__.rpo", "state"));
    // This is where "../x" leads when it is appended to the home folder.
    ASSERT_TRUE(testsupport::WriteFileBytes(outer_.path() + "/x", "outside"));
    // Taken once the local bait is in place and before the server is asked, so a later difference
    // comes from handling the names.
    const auto before = Walk(outer_.path());

    auto p = Make(AliceLogin());
    // The same names are served twice, as directories in the tree and as files in listings. Both
    // faults stay set until the end of the test.
    repo_->SetFault(1, { peer::RepoFault::Kind::Names, 1, names });
    repo_->SetFault(4, { peer::RepoFault::Kind::Names, 1, names });
    ASSERT_EQ(Activate(*p), 0);
    TRepoDirNode* docs = Root(*p, "Docs");
    TRepoDirNode* local = TwinNodeOf(docs->Record());
    // No refused directory is offered as a place to work in.
    for (TRepoDirNode* n = docs->FirstChild(); n; n = n->NextSibling()) {
        EXPECT_LT(n->Record()->No, 90000) << n->Text();
    }
    EXPECT_NE(TRepoUIProc::FindNodeByPath(docs, "Scans"), nullptr);

    // The same names as files of the root directory.
    TRepoDirInfo& server = *docs->Record();
    const uint8_t listed = ListServerFiles(*p, server, "");
    ASSERT_EQ(listed, 0);
    // Both lists must be filled before they are paired. The local one holds a real "__root__.rpo",
    // so the equal name from the server would find a partner if it were not refused.
    ASSERT_TRUE(p->Queue->ReadLocalFiles(*local->Record(), ""));
    TRepoUIProc::PairFileLists(&server, local->Record());
    const TRepoFileList& files = server.GetFileList();
    // Refused names stay in the server's list, 1 + 9 = 10 entries, so the user can see them. What
    // they lack is a twin and a local path.
    ASSERT_EQ(files.FileCount(), 1 + static_cast<int>(names.size())) << "readme.txt and the names";
    for (int i = 0; i < files.FileCount(); ++i) {
        const TRepoFileInfo& f = *files.GetFile(i);
        if (f.Name != "readme.txt") {
            EXPECT_EQ(f.Twin(), nullptr) << f.Name;
            EXPECT_FALSE(RepoLocalFile(home_ + "/", "", f.Name)) << f.Name;
        }
    }

    std::vector<std::string> refusedLines;
    for (const std::string& line : LineTexts()) {
        if (line.rfind("Refused name from server : [Docs] ", 0) == 0) {
            refusedLines.push_back(line);
        }
    }
    // Each of the nine names is reported once as a directory and once as a file, 18 lines in all.
    EXPECT_EQ(refusedLines.size(), 2 * names.size());
    // The control byte 1 is written as %01, so the log line holds printable characters only.
    EXPECT_NE(std::find(refusedLines.begin(), refusedLines.end(),
                  "Refused name from server : [Docs] ctl%01x"),
        refusedLines.end());
    // A name no short string holds is shown by its start, as the directory and as the file.
    EXPECT_EQ(std::count(refusedLines.begin(), refusedLines.end(),
                  "Refused name from server : [Docs] " + std::string(61, 'n') + "..."),
        2);
    // Below the root the lines name the directory the files are in.
    TRepoDirNode* scans = TRepoUIProc::FindNodeByPath(docs, "Scans");
    ASSERT_NE(scans, nullptr);
    // The files fault is still set, so this listing brings the same names again, now under the
    // prefix "Scans\".
    ASSERT_EQ(ListServerFiles(*p, *scans->Record(), "Scans\\"), 0);
    const std::vector<std::string> lines = LineTexts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Refused name from server : [Docs] Scans\\.."),
        lines.end());
    // Compares kind, size and time of everything below outer_, so a refused name has neither
    // created nor touched a file inside or beside the home folder.
    EXPECT_EQ(Walk(outer_.path()), before);
}

} // namespace

namespace {

TEST_F(NetRepoLoad, DirectoryListingsAndTheirFailures) {
    using Kind = peer::RepoFault::Kind;
    // The permissions are set on the directory before the call, and files tells whether the old
    // list was replaced, emptied or kept.
    struct Case {
        const char* name;
        peer::RepoFault fault;
        const char* permissions;
        bool listed;
        int files; // -1: the list stays as it was
        std::vector<std::string> errorLines;
        std::vector<std::string> boxes;
    };
    // Position 10, RF, decides whether the files are asked for. "0000000000000011" has IP and GR
    // but not RF: the call succeeds with an empty list. The failing rows do have RF and keep the
    // former list.
    const Case cases[] = {
        { "listed", {}, "0000000001000000", true, 1, {}, {} },
        { "no right: not asked, files dropped", {}, "0000000000000011", true, 0, {}, {} },
        { "not signed in", { Kind::Status, -34, {} }, "0000000001000000", false, -1,
            { "Not Login Error : Receive Repository Files Prj#1" }, { "Login Error" } },
        { "refused", { Kind::Status, -41, {} }, "0000000001000000", false, -1,
            { "Error : Receive Repository Files : Scans\\" }, { "Get Repository Files Fail" } },
        { "dropped mid-frame", { Kind::DropMidFrame, 1, {} }, "0000000001000000", false, -1,
            { "Error : Receive Repository Files : Scans\\" }, { "Get Repository Files Fail" } },
    };
    auto p = Make(AliceLogin());
    ASSERT_EQ(Activate(*p), 0);
    TRepoDirNode* scans = TRepoUIProc::FindNodeByPath(Root(*p, "Docs"), "Scans");
    TRepoDirInfo& dir = *scans->Record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir caseLog;
        OpenLog(caseLog.path(), "");
        dir.GetFileList().Clear();
        // A marker entry that the server doesn't have. It tells a list that was emptied from one
        // that a failure left alone, which would look the same had it started empty.
        auto stale = std::make_unique<TRepoFileInfo>();
        stale->Name = "before.txt";
        dir.GetFileList().AddFile(std::move(stale));
        dir.Permissions = c.permissions;
        repo_->SetFault(4, c.fault);
        const size_t before = boxes_.Boxes().size();
        const int connection = repo_->Connections();
        const uint8_t result = ListServerFiles(*p, dir, "Scans\\");
        repo_->SetFault(4, {});
        EXPECT_EQ(result == 0, c.listed);
        // For -1 the expected count is 1, the marker itself.
        EXPECT_EQ(dir.GetFileList().FileCount(), c.files < 0 ? 1 : c.files);
        if (c.files > 0) {
            EXPECT_EQ(dir.GetFileList().GetFile(0)->Name, "scan-a.txt");
            EXPECT_EQ(dir.GetFileList().GetFile(0)->Size, 2048);
            EXPECT_FALSE(dir.Stale);
            // Read by the index noted before the call. The request names the directory twice, by
            // number and by path, and the path ends with a backslash.
            const auto journal = repo_->Journal(connection);
            ASSERT_EQ(journal.size(), 1u);
            using namespace recbytes;
            EXPECT_EQ(Hex(journal[0].packet->params.value_or("")),
                Hex(Int(1, "PRJNO") + Int(2, "ROOTNO")
                    + Int(repo_->DirNumber("Docs/Scans"), "DIRNO") + Str("Scans\\", "PATH")));
        }
        // ListServerFiles connects before it starts the load, so a connection may well exist here;
        // what must be missing is a request on it.
        if (c.files == 0) {
            EXPECT_TRUE(repo_->Journal(connection).empty());
        }
        EXPECT_EQ(nettest::ErrorLines(caseLog.path()), c.errorLines);
        std::vector<std::string> boxes;
        for (size_t i = before; i < boxes_.Boxes().size(); ++i) {
            boxes.push_back(boxes_.Boxes()[i].text);
        }
        EXPECT_EQ(boxes, c.boxes);
    }
}

// The service answers from its index of the folder; a file added or removed since shows.
TEST_F(NetRepoLoad, AListingFollowsTheServedFolder) {
    auto p = Make(AliceLogin());
    ASSERT_EQ(Activate(*p), 0);
    TRepoDirInfo& dir = *TRepoUIProc::FindNodeByPath(Root(*p, "Docs"), "Scans")->Record();
    // Sets RF alone, without which the listing would come back empty without asking the server.
    dir.Permissions = "0000000001000000";
    const fs::path scans = fs::path(served_.path()) / "Docs" / "Scans";
    // Reads the list through a reference at each call, so it shows the latest listing.
    const auto names = [&dir] {
        std::vector<std::string> out;
        for (int i = 0; i < dir.GetFileList().FileCount(); ++i) {
            out.push_back(dir.GetFileList().GetFile(i)->Name);
        }
        return out;
    };
    // A folder time long past: the index made at the first listing is trusted afterwards.
    fs::last_write_time(scans, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(ListServerFiles(*p, dir, "Scans\\"), 0);
    EXPECT_EQ(names(), std::vector<std::string> { "scan-a.txt" });
    // Adding and removing entries moves the folder's modification time from an hour ago to now,
    // while the second listing must show exactly the new contents.
    ASSERT_TRUE(testsupport::WriteFileBytes((scans / "scan-b.txt").string(), "b"));
    fs::remove(scans / "scan-a.txt");
    ASSERT_EQ(ListServerFiles(*p, dir, "Scans\\"), 0);
    EXPECT_EQ(names(), std::vector<std::string> { "scan-b.txt" });
}

// Links in the served folder lead nowhere: neither a file that is one nor a directory a link
// replaced after the start is listed or handed out.
TEST_F(NetRepoLoad, TheServerKeepsToItsFolder) {
    const fs::path outside = fs::path(outer_.path()) / "secret";
    ASSERT_TRUE(ForceFolders(outside.string()));
    // The outside file has the same name as the served one, so that the later directory swap
    // offers a file that would be found if the link were followed.
    ASSERT_TRUE(testsupport::WriteFileBytes((outside / "scan-a.txt").string(), "secret"));
    const fs::path scans = fs::path(served_.path()) / "Docs" / "Scans";
    fs::create_symlink(outside / "scan-a.txt", scans / "leak.txt");
    const auto roots = repo_->RootNames();
    // Root numbers start at 1, so the number is the position in the list plus one.
    const int32_t docs
        = static_cast<int32_t>(std::find(roots.begin(), roots.end(), "Docs") - roots.begin() + 1);
    const int32_t scansNo = repo_->DirNumber("Docs/Scans");
    ASSERT_GT(scansNo, 0);
    // Sends the request over a bare connection, past the client's own checks, and returns the
    // status of the reply. Each call makes a new connection.
    const auto download = [&](const std::string& name) {
        TSockClient client(repo_->Host(), repo_->Port());
        EXPECT_TRUE(client.Connect(2000));
        TCmdPacket request(7, 6);
        request.GetParams().WriteIntegerByName(docs, "ROOTNO");
        request.GetParams().WriteIntegerByName(scansNo, "DIRNO");
        request.GetParams().WriteStringByName(name, "File");
        EXPECT_EQ(client.SendPacket(request), 1);
        TCmdPacket reply;
        EXPECT_EQ(client.ReceivePacket(reply), 1);
        return static_cast<int>(reply.Status);
    };
    // The plain file is the control: it shows that the numbers and the request are right, so the
    // -41 for the link is a refusal and not a malformed request.
    EXPECT_EQ(download("scan-a.txt"), 1) << "the folder's own file";
    EXPECT_EQ(download("leak.txt"), -41);

    auto p = Make(AliceLogin());
    ASSERT_EQ(Activate(*p), 0);
    TRepoDirInfo& dir = *TRepoUIProc::FindNodeByPath(Root(*p, "Docs"), "Scans")->Record();
    dir.Permissions = "0000000001000000";
    ASSERT_EQ(ListServerFiles(*p, dir, "Scans\\"), 0);
    for (int i = 0; i < dir.GetFileList().FileCount(); ++i) {
        EXPECT_NE(dir.GetFileList().GetFile(i)->Name, "leak.txt");
    }

    // The directory itself turned into a link out of the folder.
    fs::rename(scans, scans.string() + ".moved");
    // The server's directory number stays valid while the path now leads outside. The same request
    // that gave 1 before must give -41.
    fs::create_directory_symlink(outside, scans);
    EXPECT_EQ(download("scan-a.txt"), -41);
}

TEST_F(NetRepoLoad, AFileFrameIsJournalledByLengthAndChecksumOnly) {
    // At 300000 bytes the content is far too bulky for a journal entry, which is why the length
    // and a checksum stand for it.
    const std::string body(300000, 'r');
    const std::string file = log_.file("upload.bin");
    ASSERT_TRUE(testsupport::WriteFileBytes(file, body));
    TSockClient client(repo_->Host(), repo_->Port());
    ASSERT_TRUE(client.Connect(2000));
    ASSERT_EQ(client.SendFile(file), 1);
    // Sending returns once the client is done, so the test waits for the peer to have recorded the
    // frame before it reads the journal.
    ASSERT_TRUE(repo_->WaitJournal(0, 1));
    const auto journal = repo_->Journal(0);
    // The absent packet is what marks an entry as a file frame; request entries carry one.
    EXPECT_FALSE(journal[0].packet);
    EXPECT_EQ(journal[0].fileLength, 300000);
    EXPECT_EQ(journal[0].fileCrc,
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

TEST(RepoRights, Shortcuts) {
    struct Case {
        const char* rights;
        int32_t owner;
        bool createBelow;
        bool manage;
    };
    // CD MD RF AF WF MF CR IP GR at 8..16.
    const Case cases[] = {
        { "0000000100000010", 8, true, true }, // CD IP, own
        { "0000000100000000", 9, false, false }, // CD without IP, another's
        { "0000000010000000", 9, false, true }, // MD
        { "0000000000000010", 8, false, false }, // IP only
    };
    // The user has number 8, which is compared with OwnerNo; a row with owner 9 is another's
    // directory.
    TRepoUIProc ui(LoginOf(8, "bob", false, {}), "/tmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        TRepoDirInfo dir;
        dir.Permissions = c.rights;
        dir.OwnerNo = c.owner;
        // Takes no user at all, being static: creating below depends on the rights alone, while
        // managing also asks who owns the directory.
        EXPECT_EQ(TRepoUIProc::CanCreateBelow(dir), c.createBelow);
        EXPECT_EQ(ui.CanManageDirectory(dir), c.manage);
    }
}

} // namespace

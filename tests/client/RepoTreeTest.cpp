/*
 * Checks how the client keeps a server directory tree beside a local one and links directories and
 * files of the two sides as twins by name. The RepoTree fixture builds a TRepoUIProc with one root
 * over temporary folders, and the tests feed it raw reply bytes, real files or nodes added by
 * hand. They then run the pairing and read the result from either side through the twins. Two
 * directories have to be paired before the local listing can take prefixes from the server's, and
 * file lists are paired once both are filled. Refused names are gathered as log lines in lines_.
 * The last test covers steps that wait until no job is busy.
 */
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoUI.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/Synchronize.h"
#include "tests/client/RepoFixtures.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <string>
#include <unistd.h>
#include <vector>

using namespace repobytes;
using repotest::Dump;
using repotest::LoginOf;

namespace {

using peer::sample::BobNo;
constexpr const char* RF = "0000000001000000";
// Holds the right that RF grants and one more. In RightsAndPruning the directory B1 has no entry
// of its own and still ends with exactly this string, taken from B.
constexpr const char* RFIP = "0000000001000010";

// Local nodes are added with number and owner -1. The owner ID is then "alice", so a test that
// later finds "bob" on a local record knows that pairing put it there.
TRepoDirNode* Add(TRepoDirNode* parent, int32_t no, const char* name, int32_t owner = 7) {
    auto dir = std::make_unique<TRepoDirInfo>();
    dir->No = no;
    dir->Name = name;
    dir->OwnerNo = owner;
    dir->OwnerID = owner == BobNo ? "bob" : "alice";
    dir->RootInfo = parent->Record()->RootInfo;
    return parent->AddChild(std::move(dir));
}

class RepoTree : public ::testing::Test {
protected:
    void SetUp() override { Make(LoginOf(BobNo, "bob", false, { 2 })); }

    // Can be called again within a test for a new sign-in. The old TRepoUIProc goes away with its
    // nodes, so pointers taken earlier, root_ among them until it is set again, must not be used.
    // The temporary folders and the lines already gathered stay.
    void Make(TRepoLogin login) {
        ui_ = std::make_unique<TRepoUIProc>(std::move(login), state_.path());
        // The project number becomes part of the state paths, as in "PRJ_5".
        ui_->SetProjectFolder(5);
        ui_->SetOnLogLine([this](const QString& text, TRepoLogColour) {
            lines_.push_back(repotest::LineBytes(text));
        });
        auto root = std::make_unique<TRepoRootInfo>();
        root->No = 1;
        root->Name = "Docs";
        root->LocalHome = home_.path() + "/";
        // The root info now belongs to ui_, and root_ only borrows it.
        root_ = ui_->AddRoot(std::move(root));
    }
    TRepoDirNode* Server() { return ui_->FindRootNode(1); }
    // The local root is reached through its twin, so this works only because AddRoot creates both
    // root nodes already paired and unpairing a subtree leaves the root pair alone.
    TRepoDirNode* Local() { return TwinNodeOf(Server()->Record()); }

    // Reads a reply into the server tree and requires that nothing of it is left, whether its
    // entries were good, refused or cut short. Nodes already in the tree are not cleared first.
    void ReadTree(const std::string& params) {
        TStreamData reply;
        reply.Stream().SetBytes(params);
        ui_->ReadDirectoryTree(reply, Server(), nullptr);
        EXPECT_EQ(reply.Size(), 0);
    }

    testsupport::TempDir state_;
    testsupport::TempDir home_;
    std::unique_ptr<TRepoUIProc> ui_;
    TRepoRootInfo* root_ = nullptr;
    std::vector<std::string> lines_;
};

// An entry gives the parent's number, its own number and its name, with parent 0 meaning the root.
// Siblings are sorted without regard to their order of arrival, so Alpha comes before Zeta. Digits
// compare as numbers: b2 stands before b10, which a comparison by characters would turn round.
TEST_F(RepoTree, TreeReplyBuildsTheServerHierarchySorted) {
    ReadTree(Int(7, "CNT") + TreeEntry(0, 10, "Zeta") + TreeEntry(10, 11, "b2")
        + TreeEntry(11, 12, "deep") + TreeEntry(10, 13, "b10")
        + TreeEntry(0, 14, "Alpha")
        // Not on the walk up from the last one: found by its number.
        + TreeEntry(11, 15, "late")
        // Nobody's child: dropped.
        + TreeEntry(99, 16, "orphan"));
    EXPECT_EQ(Dump(Server()), "Alpha,Zeta(b2(deep,late),b10)");

    // The path has other letter case and a doubled separator, and both must still lead to the
    // node. The empty path below gives the start node itself, and a path with an unknown last part
    // gives null instead of the nearest parent.
    TRepoDirNode* deep = TRepoUIProc::FindNodeByPath(Server(), "zeta\\\\B2\\deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->Record()->No, 12);
    EXPECT_EQ(deep->Record()->RootInfo, root_);
    EXPECT_EQ(TRepoUIProc::GetNamesPath(deep), "Zeta\\b2\\deep\\");
    EXPECT_EQ(TRepoUIProc::GetNumbersPath(deep), "10\\11\\12\\");
    EXPECT_EQ(TRepoUIProc::GetNamesPath(Server()), "");
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), ""), Server());
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "Zeta\\none"), nullptr);
    // The root number has to match as well as the directory number, since directories are looked
    // up within one root. Number 16 was the orphan that never entered the tree.
    EXPECT_EQ(ui_->FindServerDirNode(Server(), 1, 12), deep);
    EXPECT_EQ(ui_->FindServerDirNode(Server(), 2, 12), nullptr);
    EXPECT_EQ(ui_->FindServerDirNode(Server(), 1, 16), nullptr);
}

// A name that cannot stand for a local folder is refused with its line and is no node to
// select, nor is anything below it; its well-named siblings and their children stay.
TEST_F(RepoTree, RefusedDirectoryNamesLeaveTheTreeWithWhatLiesBelow) {
    // Entry 12 hangs below the refused ".." and 13 below 12. Both have acceptable names and vanish
    // only because of where they lie, so they get no log line: four names are refused and four
    // lines are expected.
    ReadTree(Int(8, "CNT") + TreeEntry(0, 10, "Docs2") + TreeEntry(10, 11, "..")
        + TreeEntry(11, 12, "below-dots") + TreeEntry(12, 13, "deeper")
        + TreeEntry(10, 14, "../../escape-dir") + TreeEntry(10, 15, "kept")
        + TreeEntry(15, 16, std::string("new\nline")) + TreeEntry(0, 17, "/abs"));
    EXPECT_EQ(Dump(Server()), "Docs2(kept)");
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "Docs2\\..\\below-dots"), nullptr);
    EXPECT_EQ(ui_->FindServerDirNode(Server(), 1, 13), nullptr);
    // Each line carries the path down to the refused name. The line break inside a name is written
    // as %0A, so a name from the server cannot start a log line of its own.
    EXPECT_EQ(lines_,
        (std::vector<std::string> { "Refused name from server : [Docs] Docs2\\..",
            "Refused name from server : [Docs] Docs2\\../../escape-dir",
            "Refused name from server : [Docs] Docs2\\kept\\new%0Aline",
            "Refused name from server : [Docs] /abs" }));
}

// The count is no limit to rely on: with -1 the single entry is still read, and with 3 the reading
// ends where the data does. The broken second reply adds no node and leaves the one from the first
// reply in place.
TEST_F(RepoTree, ACountBeyondTheEntriesStopsAtTheEnd) {
    ReadTree(Int(-1, "CNT") + TreeEntry(0, 10, "only"));
    EXPECT_EQ(Dump(Server()), "only");
    ReadTree(Int(3, "CNT") + Int(0) + Str("not a record"));
    EXPECT_EQ(Dump(Server()), "only");
}

// Bob is user BobNo and a member of group 2. A has no entry for him but stays, as the way to A1
// which he may read. The entries of C name user 9 and group 3, so C is pruned for him. An
// administrator needs no entry, keeps C and has the full rights everywhere.
TEST_F(RepoTree, RightsAndPruning) {
    // A: none, its child A1 bob's; B: the group's, inherited by B1; C: carol's only.
    const std::string entries = Int(4) + Entry(11, BobNo, etUser, RF) + Entry(20, 2, etGroup, RFIP)
        + Entry(30, 9, etUser, RF) + Entry(30, 3, etGroup, RF);
    struct Case {
        const char* name;
        bool admin;
        const char* tree;
        const char* a1;
        const char* b1;
    };
    const Case cases[] = {
        { "user", false, "A(A1),B(B1)", RF, RFIP },
        { "administrator", true, "A(A1),B(B1),C", AdminRepoPermissions.data(),
            AdminRepoPermissions.data() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pruning removes nodes and assigning writes rights into the records, so each case starts
        // with a new tree.
        Make(LoginOf(BobNo, "bob", c.admin, { 2 }));
        TRepoDirNode* a = Add(Server(), 10, "A");
        Add(a, 11, "A1");
        Add(Add(Server(), 20, "B"), 21, "B1");
        Add(Server(), 30, "C");
        TStreamData record;
        record.Stream().SetBytes(entries);
        TPrjUserAdvList list;
        list.ReadFromStream(record);

        // Rights must be assigned before pruning, which decides by them what stays. The other way
        // round it would judge directories that have no rights yet.
        ui_->AssignUsers(Server(), list);
        ui_->PruneServerTree();

        EXPECT_EQ(Dump(Server()), c.tree);
        EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "A\\A1")->Record()->Permissions, c.a1);
        EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "B\\B1")->Record()->Permissions, c.b1);
        // A1 keeps just the one entry that names it. Rights may come down from a parent, but here
        // nothing is added to its user list.
        EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "A\\A1")->Record()->GetUsers().Count(), 1);
    }
}

// Pairing links both records to each other and copies the server's owner to the local one. Each
// side of a pair is used once, so of "scans" and "SCANS" the second stays alone, and Beta stays
// free for the renaming further down.
TEST_F(RepoTree, PairingByNameWithoutCase) {
    TRepoDirNode* scans = Add(Server(), 10, "Scans", BobNo);
    TRepoDirNode* beta = Add(Server(), 11, "Beta", BobNo);
    TRepoDirNode* state = Add(Server(), 12, "__root__.rpo");
    Add(scans, 13, "Old");
    TRepoDirNode* localScans = Add(Local(), -1, "scans", -1);
    TRepoDirNode* localOld = Add(localScans, -1, "OLD", -1);
    TRepoDirNode* second = Add(Local(), -1, "SCANS", -1);
    TRepoDirNode* other = Add(Local(), -1, "Other", -1);
    // The same state file name stands on both sides, so its lack of a twin can only come from the
    // name being excluded.
    TRepoDirNode* localState = Add(Local(), -1, "__root__.rpo", -1);

    // The flag tells which side the given node is on, false for the server. One call covers the
    // levels below too, which is why "OLD" under "scans" gets its twin.
    ui_->PairSubtree(Server(), false);

    EXPECT_EQ(TwinNodeOf(scans->Record()), localScans);
    EXPECT_EQ(TwinNodeOf(localScans->Record()), scans);
    EXPECT_EQ(localScans->Record()->OwnerNo, BobNo);
    EXPECT_EQ(localScans->Record()->OwnerID, "bob");
    EXPECT_NE(TwinNodeOf(localOld->Record()), nullptr);
    EXPECT_EQ(TwinNodeOf(second->Record()), nullptr) << "the first of two case twins wins";
    EXPECT_EQ(TwinNodeOf(beta->Record()), nullptr);
    EXPECT_EQ(TwinNodeOf(state->Record()), nullptr) << "a state file name is never a folder";
    EXPECT_EQ(TwinNodeOf(localState->Record()), nullptr);

    // A new name pairs anew and takes the server owner.
    ui_->SetDirectoryName(*other->Record(), true, "beta");
    EXPECT_EQ(TwinNodeOf(other->Record()), beta);
    EXPECT_EQ(TwinNodeOf(beta->Record()), other);
    EXPECT_EQ(other->Record()->OwnerID, "bob");
    // No server directory is called gamma, so the rename has to undo the link at both ends. A
    // leftover pointer in beta would make it look paired with a folder of another name. The copied
    // owner goes back to -1.
    ui_->SetDirectoryName(*other->Record(), true, "gamma");
    EXPECT_EQ(TwinNodeOf(other->Record()), nullptr);
    EXPECT_EQ(TwinNodeOf(beta->Record()), nullptr);
    EXPECT_EQ(other->Record()->OwnerNo, -1);

    // Unpairing turns the local owner ID into "Unknown" instead of leaving the name of the former
    // server owner.
    ui_->UnpairSubtree(Server(), false, false);
    EXPECT_EQ(TwinNodeOf(localScans->Record()), nullptr);
    EXPECT_EQ(localScans->Record()->OwnerID, "Unknown");
    EXPECT_EQ(TwinNodeOf(Server()->Record()), Local()) << "the root stays paired";
}

// On a file system where "Sub" and "sub" both stand, the exact name pairs first; other
// letter case pairs only what no exact name claims. Either side may start.
TEST_F(RepoTree, PairingByExactNameFirstThenWithoutCase) {
    struct Case {
        const char* name;
        std::vector<const char*> server;
        std::vector<const char*> local;
        std::string pairs; // local name=server name, in local order; "-" unpaired
    };
    // In the first case Sub comes first on the server, yet the local "sub" must get the server's
    // "sub". A single pass that ignored case would take Sub. In the second case the exact pair is
    // made and nothing is left for the local "sub", hence the "-".
    const Case cases[] = {
        { "two on the server, one here", { "Sub", "sub" }, { "sub" }, "sub=sub" },
        { "one there, two here", { "Sub" }, { "sub", "Sub" }, "sub=-,Sub=Sub" },
        { "only the case differs", { "sub" }, { "SUB" }, "SUB=sub" },
        { "two of each", { "sub", "Sub" }, { "Sub", "sub" }, "Sub=Sub,sub=sub" },
    };
    // The same expectations hold for both starting sides, so the exact pass cannot depend on which
    // list is walked and which is searched.
    for (const bool fromLocal : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromLocal ? ", from the local side" : ""));
            Make(LoginOf(BobNo, "bob", false, { 2 }));
            int32_t no = 10;
            for (const char* name : c.server) {
                Add(Server(), no++, name);
            }
            // The pointers are kept in the order of adding, so the text built from them does not
            // depend on how the tree orders its children.
            std::vector<TRepoDirNode*> locals;
            for (const char* name : c.local) {
                locals.push_back(Add(Local(), -1, name, -1));
            }
            ui_->PairSubtree(fromLocal ? Local() : Server(), fromLocal);
            std::string pairs;
            for (TRepoDirNode* n : locals) {
                const TRepoDirNode* twin = TwinNodeOf(n->Record());
                pairs += (pairs.empty() ? "" : ",") + n->Text() + "=" + (twin ? twin->Text() : "-");
            }
            EXPECT_EQ(pairs, c.pairs);
        }
    }
}

TEST_F(RepoTree, APathFindsTheExactNameBeforeOneInOtherCase) {
    TRepoDirNode* upper = Add(Server(), 10, "Sub");
    TRepoDirNode* lower = Add(Server(), 11, "sub");
    Add(upper, 12, "x");
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "sub\\"), lower);
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "Sub\\"), upper);
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "SUB\\"), upper) << "the first in other case";
    // Once "sub" has matched exactly, the search goes on below that node alone. It does not go
    // back to try "Sub", although x exists there.
    EXPECT_EQ(TRepoUIProc::FindNodeByPath(Server(), "sub\\x"), nullptr);
}

// Files pair the same way: two names that differ in case are two files on both sides.
TEST_F(RepoTree, FilesPairByExactNameFirst) {
    TRepoDirNode* server = Add(Server(), 10, "Docs");
    TRepoDirNode* local = Add(Local(), -1, "Docs", -1);
    // Links just this one directory with the server's of the same name and does not go into any
    // below it.
    ui_->PairDirectory(local, true);
    const auto fill = [](TRepoDirNode* dir, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto file = std::make_unique<TRepoFileInfo>();
            file->Name = name;
            dir->Record()->GetFileList().AddFile(std::move(file));
        }
    };
    fill(server, { "Case.txt", "case.txt", "Report.TXT", "A.txt", "alone.txt" });
    fill(local, { "case.txt", "Case.txt", "report.txt", "a.txt", "A.TXT" });
    TRepoUIProc::PairFileLists(server->Record(), local->Record());
    const TRepoFileList& files = server->Record()->GetFileList();
    std::string pairs;
    for (int i = 0; i < files.FileCount(); ++i) {
        const TRepoFileInfo* twin = files.GetFile(i)->Twin();
        pairs += files.GetFile(i)->Name + "=" + (twin ? twin->Name : "-") + " ";
    }
    // "A.txt" has no exact partner, so it takes the first local name that differs only in case:
    // "a.txt" comes before "A.TXT" in the list. "Report.TXT" finds its partner in the same way,
    // and "alone.txt" has none.
    EXPECT_EQ(pairs, "Case.txt=Case.txt case.txt=case.txt Report.TXT=report.txt A.txt=a.txt alone.txt=- ");
    EXPECT_EQ(TRepoUIProc::FindFileByName(local->Record(), "Case.txt")->Name, "Case.txt");
    // No file is called exactly "CASE.TXT", so the first match in other case is returned, and
    // "case.txt" was added before "Case.txt".
    EXPECT_EQ(TRepoUIProc::FindFileByName(local->Record(), "CASE.TXT")->Name, "case.txt");
}

// A big folder pairs each file once: a name the server sends twice pairs the first only.
TEST_F(RepoTree, EveryFileOfABigFolderPairsWithItsOwnName) {
    // Large enough that comparing each name with every other would take millions of steps.
    constexpr int Count = 3000;
    TRepoDirNode* server = Add(Server(), 10, "Big");
    TRepoDirNode* local = Add(Local(), -1, "Big", -1);
    ui_->PairDirectory(local, true);
    const auto add = [](TRepoDirNode* dir, const std::string& name) {
        auto file = std::make_unique<TRepoFileInfo>();
        file->Name = name;
        dir->Record()->GetFileList().AddFile(std::move(file));
    };
    // The local names are added in reverse, so files cannot pair by position. When i is 7 the name
    // f2992 is left out, when i is 17 it is f2982, and so on, one in ten. That makes 300 missing
    // names and 2700 pairs. The name f0 is added in the last round, where i is 2999.
    for (int i = 0; i < Count; ++i) {
        add(server, "f" + std::to_string(i));
        if (i % 10 != 7) {
            add(local, "f" + std::to_string(Count - 1 - i));
        }
    }
    // The repeated name goes to index Count, just past the range the loop below walks, so it does
    // not disturb the number of pairs.
    add(server, "f0");
    TRepoUIProc::PairFileLists(server->Record(), local->Record());
    const TRepoFileList& files = server->Record()->GetFileList();
    int paired = 0;
    for (int i = 0; i < Count; ++i) {
        const TRepoFileInfo* twin = files.GetFile(i)->Twin();
        if (twin) {
            ++paired;
            EXPECT_EQ(twin->Name, files.GetFile(i)->Name);
            EXPECT_EQ(twin->Twin(), files.GetFile(i));
        }
    }
    EXPECT_EQ(paired, Count - Count / 10);
    EXPECT_EQ(files.GetFile(Count)->Twin(), nullptr) << "the second f0";
    // Following the twin there and back must end at the first f0. If the second one had taken over
    // the local file, the way back would lead to index Count.
    EXPECT_EQ(files.GetFile(0)->Twin()->Twin(), files.GetFile(0));
}

// The saved path belongs to one user on this computer, so the file starts with the user's number
// and ID and loading compares both. A file where only one of them matches is refused like an empty
// one.
TEST_F(RepoTree, RootStateIsTheSignedInUsersOnly) {
    root_->LocalHome = "/data/repo/";
    ASSERT_TRUE(ui_->SaveRootState(*root_));
    // The folder holds the project number and then the root number, so roots of one project do not
    // share a state file.
    const std::string file = state_.path() + "/PRJ_5/1/__root__.rpo";
    EXPECT_EQ(testsupport::ReadFileBytes(file),
        Int(BobNo, "USER_NO") + Str("bob", "USER_ID") + Str("/data/repo/", "PATH"));
    // Cleared so that the path found afterwards must have come from the file.
    root_->LocalHome.clear();
    ASSERT_TRUE(ui_->LoadRootState(*root_));
    EXPECT_EQ(root_->LocalHome, "/data/repo/");

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        { "no trailing separator",
            Int(BobNo, "USER_NO") + Str("bob", "USER_ID") + Str("/x", "PATH"), true },
        { "another user's number", Int(9, "USER_NO") + Str("bob", "USER_ID") + Str("/x", "PATH"),
            false },
        { "another user's ID", Int(BobNo, "USER_NO") + Str("carol", "USER_ID") + Str("/x", "PATH"),
            false },
        { "empty file", "", false },
        { "cut after the ID", Int(BobNo, "USER_NO") + Str("bob", "USER_ID"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(file, c.bytes));
        root_->LocalHome.clear();
        EXPECT_EQ(ui_->LoadRootState(*root_), c.loads);
        // A path stored without a closing separator gets one on loading, "/x" becoming "/x/". When
        // loading fails LocalHome stays as it was, here empty, so no path of another user slips
        // in.
        EXPECT_EQ(root_->LocalHome, c.loads ? "/x/" : "");
    }
    // The presets lie directly in the project's folder, so they are shared by all of its roots.
    EXPECT_EQ(ui_->GetPresetFilePath(), state_.path() + "/PRJ_5/__filter_preset__.dat");
}

TEST_F(RepoTree, LocalScanFollowsNoLinkAndRefusesForeignNames) {
    const std::string home = home_.path();
    ASSERT_TRUE(ForceFolders(home + "/a/b"));
    ASSERT_TRUE(ForceFolders(home + "/c"));
    ASSERT_TRUE(ForceFolders(home + "/bad\x01name"));
    // The letter d is written as \x64 because a plain d after \xB3 would be read as one more digit
    // of that escape.
    const std::string lodz = "\xC5\x82\xC3\xB3\x64\xC5\xBA"; // the code page lacks the first
    ASSERT_TRUE(ForceFolders(home + "/" + lodz));
    // The link leads from a folder inside the home back to the home. A scan that followed it would
    // go round without end, and "loop" would appear below a.
    ASSERT_EQ(::symlink(home.c_str(), (home + "/a/loop").c_str()), 0);
    ui_->ScanLocalTree("", 0, Local());
    EXPECT_EQ(Dump(Local()), "a(b),c");
    // The file system gives its entries in no fixed order, so the lines are sorted before they are
    // compared.
    std::sort(lines_.begin(), lines_.end());
    EXPECT_EQ(lines_,
        (std::vector<std::string> { "Skip Local Directory (Invalid Name) : " + home + "/bad%01name",
            "Skip Local Directory (Invalid Name) : " + home + "/" + lodz }));
    // Every scan finds them again; the pane has heard of them.
    ui_->DeleteSubtree(Local(), false);
    ui_->ScanLocalTree("", 0, Local());
    EXPECT_EQ(Dump(Local()), "a(b),c");
    // The second scan rebuilds the same tree from the disk, but the two refused names are not
    // logged again.
    EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(RepoTree, ListingsOfBothSides) {
    // The load time is formatted as local time further down, so the zone is fixed. Otherwise the
    // text would match the one in the reply only on some machines.
    testsupport::ScopedEnv tz("TZ", "UTC");
    TRepoTransQueue queue(*ui_);
    TRepoDirNode* server = Add(Server(), 10, "Scans");
    TStreamData reply;
    // FILE_CNT promises 1000 files but two follow, and the listing must end with the data. The
    // prefixes arrive as AB, X, ABC and are sorted longest first, which puts ABC before AB.
    reply.Stream().SetBytes(DateTime("20240315102030", "DATE") + Int(3, "PREFIX_CNT")
        + PrefixEntry("AB", BobNo, 1) + PrefixEntry("X", 9, 2) + PrefixEntry("ABC", BobNo, 3)
        + Int(1000, "FILE_CNT") + FileEntry("Report.PDF", 0x11111111, 0x01D00000, 10, 9, "carol")
        + FileEntry("b.txt", 0, 0x01D00000, 2, BobNo, "bob"));
    queue.ReadServerFiles(*server->Record(), reply, "Scans\\");
    const TRepoFileList& files = server->Record()->GetFileList();
    ASSERT_EQ(files.PrefixCount(), 3);
    EXPECT_EQ(files.GetPrefix(0)->Name, "ABC");
    EXPECT_EQ(files.GetPrefix(1)->Name, "AB");
    EXPECT_EQ(files.GetPrefix(2)->Name, "X");
    ASSERT_EQ(files.FileCount(), 2);
    EXPECT_EQ(plat::FormatDateTimeText(server->Record()->LoadTime), "20240315102030");
    EXPECT_FALSE(server->Record()->Stale);

    const std::string folder = home_.path() + "/scans/";
    ASSERT_TRUE(ForceFolders(folder + "sub"));
    // A file starting with a dot is an ordinary file and is listed. The two state files are left
    // out whatever their letter case, and so are the temporary file and the folder "sub".
    for (const char* name :
        { "report.pdf", ".hidden", "__root__.rpo", "__DIR__.rpo", ".~ab12cd.tmp", "c.txt" }) {
        ASSERT_TRUE(testsupport::WriteFileBytes(folder + name, "12345"));
    }
    TRepoDirNode* local = Add(Local(), -1, "scans", -1);
    // Has to come before the local listing, which reaches the server's prefixes through this twin.
    ui_->PairDirectory(local, true);
    ASSERT_TRUE(queue.ReadLocalFiles(*local->Record(), "scans\\"));
    const TRepoFileList& own = local->Record()->GetFileList();
    std::string names;
    for (int i = 0; i < own.FileCount(); ++i) {
        names += own.GetFile(i)->Name + " ";
    }
    EXPECT_EQ(names, ".hidden c.txt report.pdf ");
    ASSERT_EQ(own.PrefixCount(), 3) << "linked copies of the server's prefixes";
    EXPECT_EQ(own.GetPrefix(0)->Twin(), files.GetPrefix(0));

    TRepoUIProc::PairFileLists(server->Record(), local->Record());
    TRepoFileInfo* report = TRepoUIProc::FindFileByName(local->Record(), "REPORT.pdf");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Twin(), files.GetFile(0));
    // The local file has no owner of its own to show. It takes the one of its server twin when the
    // lists are paired.
    EXPECT_EQ(report->OwnerID, "carol");
    EXPECT_EQ(files.GetFile(1)->Twin(), nullptr);
    EXPECT_EQ(files.GetFile(0)->SyncStatus, 1) << "the server's copy is the older one";

    // A folder that cannot be found is reported as a failure, so it is not mistaken for an empty
    // one.
    EXPECT_FALSE(queue.ReadLocalFiles(*local->Record(), "missing\\"));
}

// The listing is where a server name is judged: one it refused stays unpaired even beside a
// local entry of that very name, and a good one beside it pairs.
TEST_F(RepoTree, ANameTheServersListingRefusedNeverPairs) {
    TRepoTransQueue queue(*ui_);
    TRepoDirNode* server = Add(Server(), 10, "Scans");
    TStreamData reply;
    reply.Stream().SetBytes(DateTime("20240315102030", "DATE") + Int(0, "PREFIX_CNT")
        + Int(2, "FILE_CNT") + FileEntry("__dir__.rpo", 0, 0x01D00000, 2, BobNo, "bob")
        + FileEntry("fine.txt", 0, 0x01D00000, 2, BobNo, "bob"));
    queue.ReadServerFiles(*server->Record(), reply, "Scans\\");
    TRepoDirNode* local = Add(Local(), -1, "Scans", -1);
    ui_->PairDirectory(local, true);
    // The local entries are put in by hand because ReadLocalFiles would leave the state file name
    // out, and then nothing would be there for the refused server name to pair with.
    for (const char* name : { "__dir__.rpo", "fine.txt" }) {
        auto file = std::make_shared<TRepoFileInfo>();
        file->Name = name;
        local->Record()->GetFileList().AddFile(std::move(file));
    }
    TRepoUIProc::PairFileLists(server->Record(), local->Record());
    const TRepoFileList& files = server->Record()->GetFileList();
    // The refused file stays in the list and only carries a mark, so code that walks the list has
    // to look at Refused itself.
    ASSERT_EQ(files.FileCount(), 2);
    EXPECT_TRUE(files.GetFile(0)->Refused);
    EXPECT_EQ(files.GetFile(0)->Twin(), nullptr);
    EXPECT_FALSE(files.GetFile(1)->Refused);
    ASSERT_NE(files.GetFile(1)->Twin(), nullptr);
    EXPECT_EQ(files.GetFile(1)->Twin()->Name, "fine.txt");
}

} // namespace

// The reload after a queue run waits this way for a job of the tab that pumps events: the
// step runs once, after the end of the last job and not from inside it, where the job goes
// on.
TEST_F(RepoTree, AStepWaitingForTheTabsJobsRunsOnceAfterTheLastEnds) {
    int runs = 0;
    // A fixed number of turns, for showing that something does not happen. Where the step is
    // expected, WaitPumping is used instead, which ends as soon as the step has run.
    const auto turns = [] {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    };
    ui_->BeginBusy();
    // Two jobs overlap. BeginBusy counts, so the first EndBusy does not make the tab idle.
    ui_->BeginBusy();
    ui_->WhenIdle([&runs] { ++runs; });
    ui_->EndBusy();
    turns();
    EXPECT_EQ(runs, 0) << "one job still runs";
    ui_->EndBusy();
    // EndBusy may only schedule the step. If it called the step directly, runs would already be 1
    // here.
    EXPECT_EQ(runs, 0) << "the ending job goes on after EndBusy";
    EXPECT_TRUE(plat::WaitPumping([&runs] { return runs == 1; }, testsupport::kHangGuardMs));
    // Going busy and idle once more shows that the step was dropped after its run and is not
    // started at each end of a job.
    ui_->BeginBusy();
    ui_->EndBusy();
    turns();
    EXPECT_EQ(runs, 1) << "a step runs once";

    // No EndBusy will follow to start this step, so WhenIdle has to schedule it by itself when
    // nothing is busy.
    ui_->WhenIdle([&runs] { ++runs; });
    EXPECT_TRUE(plat::WaitPumping([&runs] { return runs == 2; }, testsupport::kHangGuardMs))
        << "with no job running, in the next turn";
}

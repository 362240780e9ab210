// The rules of repository administration apart from any window: the change check's counter
// and request, lock changes, root records, permission cells, the save and history requests.
#include "client/repository/srcRepoHistory.h"
#include "client/repository/srcRepoProperty.h"
#include "client/repository/srcRepoRootLock.h"
#include "client/repository/srcRepoUI.h"
#include "client/repository/srcRepoUserProcess.h"
#include "client/repository/srcRepository.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/DateTime.h"
#include "tests/client/RepoFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace repobytes;
using testsupport::Hex;

namespace {

// The result is dereferenced unchecked, so the arguments must make a real date in December 2026.
plat::TDateTime DecemberAt(int day, int hour, int minute = 0) {
    return *plat::TryEncodeDateTime({ 2026, 12, day, hour, minute, 0, 0 });
}

// --- the change check's counter -------------------------------------------------------

struct TickCase {
    // One step of the counter: its value before, the state of the window, and the expected new
    // value with the launch flag.
    const char* name;
    TDirCheckTickState state;
    int before;
    TDirCheckTick after;
};

TEST(RepoChangeCheckTick, EachSecondCountsOrLaunches) {
    // Starts from the default state, in which a launch is possible, so a case names only the one
    // thing that differs from it.
    const auto with = [](auto change) {
        TDirCheckTickState s;
        change(s);
        return s;
    };
    const TickCase cases[] = {
        { "off: the counter never rises", with([](auto& s) { s.Enabled = false; }), 299, { 0, false } },
        { "idle below the interval", {}, 10, { 11, false } },
        { "the 300th tick only counts", {}, 299, { 300, false } },
        { "launched on the 301st tick", {}, 300, { 0, true } },
        { "busy keeps counting", with([](auto& s) { s.Busy = true; }), 400, { 401, false } },
        { "queue running keeps counting", with([](auto& s) { s.QueueRunning = true; }), 300, { 301, false } },
        { "hidden window keeps counting", with([](auto& s) { s.WindowVisible = false; }), 300, { 301, false } },
        { "first idle tick after the queue", {}, 450, { 0, true } },
        { "a check still running: reset, no second launch",
            with([](auto& s) { s.CheckRunning = true; }), 300, { 0, false } },
        { "another interval", with([](auto& s) { s.Interval = 120; }), 120, { 0, true } },
    };
    // The step launches once the count before it has reached the interval: 299 becomes 300 without
    // a launch, 300 launches and returns to 0. A busy, queued or hidden window lets the count rise
    // past the interval, so the next free tick launches at once, as 450 does. A check still
    // running resets the count instead, which puts the next try off by a whole interval.
    for (const TickCase& c : cases) {
        const TDirCheckTick got = DirChangeCheckStep(c.before, c.state);
        EXPECT_EQ(got.TickCount, c.after.TickCount) << c.name;
        EXPECT_EQ(got.Launch, c.after.Launch) << c.name;
    }
}

TEST(RepoChangeCheckTick, RunOfSecondsLaunchesOnceAnInterval) {
    TDirCheckTickState state;
    int count = 0;
    std::vector<int> launches;
    for (int second = 1; second <= 700; ++second) {
        // The queue runs from second 251 to 319 and so covers second 301, where the first launch
        // would otherwise fall.
        state.QueueRunning = second > 250 && second < 320;
        const TDirCheckTick step = DirChangeCheckStep(count, state);
        // The count must be carried into the next step, as the step function is handed it each
        // time. At second 319 it stands at 319, second 320 launches and sets it to 0, second 620
        // brings it back to 300 and second 621 launches again.
        count = step.TickCount;
        if (step.Launch) {
            launches.push_back(second);
        }
    }
    // The queue held the first one back to its first idle second; the next follows 301 later.
    EXPECT_EQ(launches, (std::vector<int> { 320, 621 }));
}

// --- lock changes ---------------------------------------------------------------------

TEST(RepoLockChange, WhatAWindowDoes) {
    // Three roots cover the states: active, inactive by default, and both locked and active. The
    // last serves for a repeated lock as well as for an unlock.
    TRepoRootInfo open;
    open.Active = true;
    TRepoRootInfo closed;
    TRepoRootInfo locked;
    locked.Locked = true;
    locked.Active = true;
    struct Case {
        const char* name;
        bool sameProject;
        // Null stands for a root that the tree does not hold.
        const TRepoRootInfo* root;
        bool lock;
        bool admin;
        TLockChange want;
    } const cases[] = {
        { "another main project", false, &open, true, false, TLockChange::Ignore },
        { "a root not in the tree", true, nullptr, true, false, TLockChange::Ignore },
        { "a repeat of the state", true, &locked, true, false, TLockChange::Ignore },
        { "open root, ordinary user", true, &open, true, false, TLockChange::CloseRoot },
        { "open root, administrator", true, &open, true, true, TLockChange::Repaint },
        { "inactive root", true, &closed, true, false, TLockChange::Repaint },
        { "unlock", true, &locked, false, false, TLockChange::Repaint },
    };
    // Only a new lock on an active root closes it, and only for an ordinary user; an administrator
    // keeps it open and just sees it repainted. Another project, an unknown root or an unchanged
    // state is ignored, since there is nothing to show.
    for (const Case& c : cases) {
        EXPECT_EQ(LockChangeKind(c.sameProject, c.root, c.lock, c.admin), c.want) << c.name;
    }
    EXPECT_EQ(LockChangeLine("Docs", true), "Locked Repository : [Docs]");
    EXPECT_EQ(LockChangeLine("Docs", false), "Unlocked Repository : [Docs]");
}

// --- the change check's request and its answer ----------------------------------------

class RepoCheckTree : public ::testing::Test {
protected:
    // Builds two active roots: Docs (1) holds "a" (101), which holds "b" (102), and Art (2) holds
    // "c" (201).
    void SetUp() override {
        for (int32_t no : { 1, 2 }) {
            auto root = std::make_unique<TRepoRootInfo>();
            root->No = no;
            root->Name = no == 1 ? "Docs" : "Art";
            root->Active = true;
            ui_.AddRoot(std::move(root));
        }
        // The root records were moved into ui_, so their nodes are looked up again by number.
        docs_ = ui_.FindRootNode(1);
        art_ = ui_.FindRootNode(2);
        a_ = add(docs_, 101, "a");
        b_ = add(a_, 102, "b");
        c_ = add(art_, 201, "c");
    }
    TRepoDirNode* add(TRepoDirNode* parent, int32_t no, const char* name) {
        auto dir = std::make_unique<TRepoDirInfo>();
        dir->No = no;
        dir->Name = name;
        // Taken from the parent's record, so a directory at any depth refers to the root it stands
        // under; "b" gets the Docs record by way of "a".
        dir->RootInfo = parent->Record()->RootInfo;
        return ui_.AddFullNode(false, parent, std::move(dir));
    }
    static void Loaded(TRepoDirNode* node, plat::TDateTime when) {
        // The call is made for its effect: it gives the record a file list. A directory counts as
        // loaded here only with that list and with Stale off.
        node->Record()->GetFileList();
        node->Record()->Stale = false;
        node->Record()->LoadTime = when;
    }

    TRepoUIProc ui_ { repotest::LoginOf(7, "alice", true), "/nonexistent/" };
    TRepoDirNode* docs_ = nullptr;
    TRepoDirNode* art_ = nullptr;
    TRepoDirNode* a_ = nullptr;
    TRepoDirNode* b_ = nullptr;
    TRepoDirNode* c_ = nullptr;
};

// "a" has a list and a load time but is stale, and the others were never loaded, so no directory
// is left to ask about.
TEST_F(RepoCheckTree, NothingLoadedAsksNothing) {
    Loaded(a_, DecemberAt(1, 9));
    a_->Record()->Stale = true;
    EXPECT_TRUE(CollectCheckDirectories(ui_.FullTree(false)).Empty());
}

TEST_F(RepoCheckTree, LoadedDirectoriesInTreeOrder) {
    Loaded(docs_, DecemberAt(3, 9));
    Loaded(b_, DecemberAt(2, 8));
    Loaded(c_, DecemberAt(3, 10));
    const TDirCheckRequest r = CollectCheckDirectories(ui_.FullTree(false));
    // Each root is named once although Docs has two loaded directories. Directory 0 stands for the
    // root's own folder, and "a", which is not loaded, is passed over.
    EXPECT_EQ(r.Roots, "1,2");
    EXPECT_EQ(r.Dirs, "0,102,201");
    // Last is the earliest of the three load times, that of "b", not the latest. A later value
    // would miss changes to "b" made between the two.
    EXPECT_EQ(r.Last, DecemberAt(2, 8));
    ASSERT_EQ(r.Entries.size(), 3u);
    EXPECT_EQ(r.Entries[1].RootNo, 1);
    EXPECT_EQ(r.Entries[2].RootNo, 2);
}

TEST_F(RepoCheckTree, AnswerMarksWhatChangedAfterItsLoad) {
    Loaded(a_, DecemberAt(2, 9));
    Loaded(b_, DecemberAt(2, 9));
    Loaded(c_, DecemberAt(2, 9));
    // Written field by field: CNT, then (root, directory, change time) untagged.
    TStreamData reply;
    // CNT announces four groups, but the fourth ends after its directory number and has no time.
    // Only the three whole groups may come back.
    reply.Stream().SetBytes(Int(4, "CNT") + Int(1) + Int(101) + DateTime("20261202100000")
        + Int(1) + Int(102) + DateTime("20261202080000") + Int(2) + Int(999)
        + DateTime("20261203000000") + Int(2) + Int(201));
    const std::vector<TDirChange> changes = ReadDirChanges(reply);
    ASSERT_EQ(changes.size(), 3u) << "a group cut short ends the run";
    EXPECT_EQ(changes[0].ChangeTime, DecemberAt(2, 10));
    // A field of another type where a number belongs is not read, so it ends the run too,
    // whatever the count says.
    TStreamData odd;
    // The count is the largest a signed 32-bit number holds, so the reader must stop at the first
    // field that does not fit and not rely on the count.
    odd.Stream().SetBytes(Int(0x7FFFFFFF, "CNT") + Str("x") + Int(1));
    EXPECT_TRUE(ReadDirChanges(odd).empty());

    // The tree changed while the check ran: "b" went.
    a_->DeleteChild(b_);
    // Of the three changes one counts: 101 changed at 10:00 after its load at 9:00. 102 is no
    // longer in the tree and 999 never was, so both must be passed over without harm.
    EXPECT_EQ(FlagChangedDirectories(ui_, changes), 1);
    EXPECT_TRUE(a_->Record()->Stale) << "changed after its load";
    EXPECT_FALSE(c_->Record()->Stale) << "only another number of its root changed";
}

// --- the root record ------------------------------------------------------------------

TEST(RepoRootRecord, FromTheDialog) {
    // Without a current record the root is new: its number stays 0 and the given user becomes the
    // owner. "%20" in the name turns into a space, and the path gets its closing slash.
    const TRepoRootInfo made = RootRecordFromForm(nullptr, "My%20Docs", "/srv/docs", true, 7, "alice");
    EXPECT_EQ(made.No, 0);
    EXPECT_EQ(made.Name, "My Docs");
    EXPECT_EQ(made.Root, "/srv/docs/");
    EXPECT_EQ(made.LocalHome, "/srv/docs/");
    EXPECT_TRUE(made.Fixed);
    EXPECT_FALSE(made.Locked);
    EXPECT_EQ(made.OwnerNo, 7);

    // A locked root owned by another user, so that the result shows which fields come from here
    // and which from the dialog.
    TRepoRootInfo current;
    current.No = 4;
    current.Name = "Docs";
    current.Root = "/srv/docs/";
    current.Locked = true;
    current.OwnerNo = 8;
    current.OwnerID = "bob";
    // Only the fixed box changed: name and path go as they were, the editor as owner.
    const TRepoRootInfo changed = RootRecordFromForm(&current, "Docs", "/srv/docs/", true, 7, "alice");
    TStreamData sent;
    changed.WriteToStream(sent);
    // Comparing bytes also fixes the order and the names of the fields. NO and LOCKED come from
    // the current record, because the dialog hands over neither; UNO and UID are the editor's, not
    // those of "bob".
    EXPECT_EQ(Hex(BytesOf(sent)),
        Hex(Int(4, "NO") + Str("Docs", "NAME") + Str("/srv/docs/", "ROOT") + Bool(true, "FIXED")
            + Bool(true, "LOCKED") + Int(7, "UNO") + Str("alice", "UID")));
}

TEST(RepoRootRecord, TrashOnlyAChosenPlainFolder) {
    testsupport::TempDir dir;
    const std::string home = dir.path() + "/home";
    fs::create_directories(home + "/work");
    fs::create_directories(dir.path() + "/docs");
    // The link leads to "docs", which is itself accepted, so a refusal can only come from the link
    // in the path.
    fs::create_symlink(dir.path() + "/docs", dir.path() + "/link");
    struct Case {
        std::string folder;
        bool ok;
    } const cases[] = {
        { dir.path() + "/docs/", true },
        { home + "/work", true },
        { "/", false },
        { home, false },
        { home + "/", false },
        { dir.path(), false }, // holds the home folder
        { dir.path() + "/link/", false },
        { dir.path() + "/link/../docs", false },
        { "docs/", false },
        { dir.path() + "/missing/", false },
    };
    // A closing slash makes no difference to the home folder, which is refused with and without
    // it. The path through "link/.." is refused as well, although "docs" exists beside the link.
    for (const Case& c : cases) {
        EXPECT_EQ(IsTrashableRootHome(c.folder, home), c.ok) << c.folder;
    }
}

// --- permission cells and the save request --------------------------------------------

TEST(RepoPermissionCells, WhoMayChangeWhat) {
    // Positions 1-7 hold no code; then CD MD RF AF WF MF CR IP GR.
    const std::string grNoAf = "0000000101011001";
    // Every code is held here. The string above holds CD, RF, WF, MF and GR, but not MD, AF, CR or
    // IP.
    const std::string grAll = "0000000111111111";
    struct Case {
        const char* name;
        bool own;
        // A reference, yet one case binds it to a temporary string. Brace initialisation of the
        // aggregate keeps that string alive as long as the array; giving Case a constructor would
        // end that.
        const std::string& rights;
        int code;
        bool want;
    } const cases[] = {
        { "GR without AF cannot grant AF", true, grNoAf, rpAF, false },
        { "GR with WF grants WF", true, grNoAf, rpWF, true },
        { "CR follows MF", true, grNoAf, rpCR, true },
        { "no GR: nothing", true, std::string(NoRepoPermissions), rpRF, false },
        { "inherited rows never", false, grAll, rpRF, false },
        { "GR grants GR", true, grAll, rpGR, true },
    };
    // Holding GR is not enough: a user passes on only what he holds himself. CR goes by MF, which
    // is why it may be granted from a string that lacks CR. Rows that are not the directory's own
    // stay fixed even with every right held.
    for (const Case& c : cases) {
        EXPECT_EQ(CanEditRepoCell(c.own, c.rights, c.code), c.want) << c.name;
    }
    // Position 8, that of CD, is set, but the string ends before GR at position 16, so there is no
    // right to grant anything.
    EXPECT_FALSE(CanEditRepoCell(true, "00000001", rpCD)) << "a string too short holds nothing";
}

TEST(RepoSaveUsers, CountWrittenInPlace) {
    TPrjUsersList entries;
    // Member 8 comes before member 2 on purpose: the bytes expected below keep the order of the
    // list, not that of the numbers.
    for (const auto& [member, type] : { std::pair { 8, 1 }, std::pair { 2, 3 } }) {
        auto e = std::make_unique<TPrjUser>();
        e->OwnerNo = 101;
        e->MemberNo = member;
        e->EntryType = static_cast<uint8_t>(type);
        e->Rights = member == 8 ? "0000000011100000" : std::string(NoRepoPermissions);
        entries.Add(std::move(e));
    }
    TStreamData params;
    params.WriteIntegerByName(1, "PrjNO");
    params.WriteIntegerByName(2, "ROOTNO");
    params.WriteIntegerByName(101, "DirNO");
    WriteRepoUsers(params, entries);
    // A field written after the users shows that the count and the entries stand where
    // WriteRepoUsers was called and that the stream can be continued behind them.
    params.WriteBoolByName(true, "AFTER");
    EXPECT_EQ(Hex(BytesOf(params)),
        Hex(Int(1, "PrjNO") + Int(2, "ROOTNO") + Int(101, "DirNO") + Int(2, "CNT")
            + Sub(Entry(101, 8, 1, "0000000011100000")) + Sub(Entry(101, 2, 3, NoRepoPermissions))
            + Bool(true, "AFTER")));
}

// --- history --------------------------------------------------------------------------

TEST(RepoHistoryRequest, FieldsFollowTheBoxes) {
    TRepoHistoryQuery q;
    q.Page = 2;
    q.MainPrjNo = 1;
    q.RootNo = 3;
    q.DirNo = 101;
    q.Start = DecemberAt(1, 0);
    q.End = DecemberAt(8, 0);
    q.Keyword = "plan";
    // These four fields open every request, whatever boxes are ticked; the cases differ only in
    // what follows.
    const std::string head = Int(2, "PAGE") + Int(1, "PRJNO") + Int(3, "ROOTNO") + Int(101, "DIRNO");
    struct Case {
        const char* name;
        bool range;
        bool keyOn;
        std::string keyword;
        std::string tail;
    } const cases[] = {
        { "dates off: no START or END", false, false, "plan", Bool(false, "RANGE") + Bool(false, "SEARCHKEY") },
        { "an empty keyword searches nothing", false, true, "",
            Bool(false, "RANGE") + Bool(false, "SEARCHKEY") },
        { "both on", true, true, "plan",
            Bool(true, "RANGE") + Header(13, "START") + char(8) + "20261201" + Header(13, "END")
                + char(8) + "20261208" + Bool(true, "SEARCHKEY") + Word(1, "KEYTYPE")
                + Long("plan", "KEYWORD") },
    };
    // The query is reused, so each pass sets all the fields that vary. START and END are filled in
    // throughout but are sent only with the range on. In the same way the key type and keyword go
    // out only when the box is on and the keyword is not empty.
    for (const Case& c : cases) {
        q.Range = c.range;
        q.KeyOn = c.keyOn;
        q.KeyType = 1;
        q.Keyword = c.keyword;
        TStreamData params;
        WriteHistoryRequest(params, q);
        // The dates are expected as eight digits, year, month and day, with no time of day: 1
        // December goes as "20261201".
        EXPECT_EQ(Hex(BytesOf(params)), Hex(head + c.tail)) << c.name;
    }
}

TEST(RepoHistoryReply, RowsAndCaptions) {
    TStreamData reply;
    // ROWS promises three, but the third row has only its action number. The two whole rows must
    // survive the cut.
    reply.Stream().SetBytes(Int(250, "TOTAL") + Int(3, "ROWS") + Word(4) + Long("a.txt") + Long("bob")
        + DateTime("20261205143009") + Word(12) + Long("x") + Long("carol")
        + DateTime("20261206000000") + Word(1));
    std::vector<TRepoHistoryRow> rows;
    // The return value is the TOTAL field as sent, 250, and not the number of rows read.
    EXPECT_EQ(ReadHistoryReply(reply, rows), 250);
    ASSERT_EQ(rows.size(), 2u) << "the third row is cut short";
    EXPECT_EQ(RepoHistoryCaption(rows[0].Action), "Added File");
    EXPECT_EQ(rows[0].Target, "a.txt");
    EXPECT_EQ(RepoHistoryTime(rows[0].Time), "05/Dec/26 14:30:09");
    // Action 12 lies past the last caption, 11. It gives an empty text and the row is still kept;
    // -1 below checks the other end.
    EXPECT_EQ(RepoHistoryCaption(rows[1].Action), "");
    EXPECT_EQ(RepoHistoryCaption(0), "Added Directory");
    EXPECT_EQ(RepoHistoryCaption(11), "Changed Expiration");
    EXPECT_EQ(RepoHistoryCaption(-1), "");
}

} // namespace

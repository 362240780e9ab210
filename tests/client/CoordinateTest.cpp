/*
 * Checks the coordinator's view of team containers, from the bytes of its requests to the rows it
 * shows. The load tests feed replies to the readers and look at who receives which container; the
 * permission tests do the same for project data and entries. The reorder tests compare planned
 * orders and the entries to be sent, and the filter and display tests build a tree from a
 * mini-tree of selected teams and members. Expected bytes mostly come from the hand-written
 * helpers in recbytes, so an error in the writer cannot hide itself.
 */
#include "client/tasks/srcCoordinateProcess.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTreeStatusProc.h"
#include "foundation/Unit_Strm.h"
#include "tests/client/ConfigRecordBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recbytes;

namespace {

// One container of a made-up reply. Project and path have defaults, so containers that leave them
// out share project 1 and the same path.
struct TaskSpec {
    int32_t no;
    const char* name;
    int32_t ownerNo;
    bool ownerIsGroup;
    int32_t prjNo = 1;
    const char* path = "0|";
};

// The count is passed apart from the specs so that a test can claim more records than it writes.
std::string TeamTaskRecords(const std::vector<TaskSpec>& specs, int32_t count) {
    TStreamData body;
    body.WriteIntegerByName(count, "CNT");
    for (const TaskSpec& s : specs) {
        TTeamTaskData task;
        task.No = s.no;
        task.Name = s.name;
        task.OwnerNo = s.ownerNo;
        task.OwnerIsGroup = s.ownerIsGroup;
        task.PrjNo = s.prjNo;
        task.AncestorPath = s.path;
        task.WriteToStream(body);
    }
    return BytesOf(body);
}

struct OrderSpec {
    int32_t userNo, prjNo, taskNo, order;
};
// The count and the four numbers of each order, the numbers without names, so their sequence alone
// tells them apart.
std::string OrderRecords(const std::vector<OrderSpec>& orders) {
    std::string body = Int(int32_t(orders.size()), "CNT");
    for (const OrderSpec& o : orders) {
        body += Int(o.userNo) + Int(o.prjNo) + Int(o.taskNo) + Int(o.order);
    }
    return body;
}

// Gives "name=order" joined by commas, so one string comparison checks membership, sequence and
// order values together.
std::string TeamTaskNames(const std::vector<std::unique_ptr<TTeamTask>>& tasks) {
    std::string text;
    for (const auto& t : tasks) {
        text += (text.empty() ? "" : ",") + t->Name + "=" + std::to_string(t->Order);
    }
    return text;
}

// ann (7) is in both teams; group 50 holds ann, group 60 cid.
const std::vector<TCoordMember> TwoTeams {
    { 7, { 1, 50 } }, // team A
    { 8, { 1 } },
    { 7, { 1, 50 } }, // team B
    { 9, { 1, 60 } },
};

TEST(CoordinateLoad, TeamTaskRequestIsEveryMembershipAndEachGroupOnce) {
    TStreamData params;
    WriteTeamTaskRequest(params, BuildTeamTaskQuery(TwoTeams));
    // User 7 is named twice, once for each membership, while group 50, held by both, is named
    // once. Both lists go out as long strings, which have a 32-bit length.
    EXPECT_EQ(BytesOf(params), Long("7,8,7,9", "USERS") + Long("1,50,60", "GROUPS"));
}

TEST(CoordinateLoad, ContainersGoToFirstMembershipAndGroupsToEveryMember) {
    TStreamData params;
    // Container 101 belongs to user 7, who is in the list at 0 and 2, and goes to 0 only.
    // Container 102 belongs to group 50 and goes to both. Number 105 has an owner outside the
    // teams and is dropped.
    const std::string tasks = TeamTaskRecords({ { 101, "Own", 7, false }, { 102, "Shared", 50, true },
                                                  { 103, "Bobs", 8, false }, { 104, "Cids", 60, true },
                                                  { 105, "Nobody", 99, false } },
        5);
    // Two orders must have no effect: 777 is not a container of the reply, and user 42 is not a
    // member, so container 103 keeps 0.
    const std::string all = Sub(tasks, "TASKS")
        + Sub(OrderRecords({ { 7, 1, 101, 5 }, { 7, 1, 102, 3 }, { 8, 1, 777, 9 }, { 42, 1, 103, 1 } }),
            "ORDERS");
    params.Stream().Write(all);
    params.Rewind();
    TTeamTaskLoad load;
    ASSERT_TRUE(ReadTeamTasksReply(params, TwoTeams, load));
    ASSERT_EQ(load.Tasks.size(), 4u);
    EXPECT_EQ(TeamTaskNames(load.Tasks[0]), "Own=5,Shared=3");
    EXPECT_EQ(TeamTaskNames(load.Tasks[1]), "Bobs=0");
    // The order 3 for user 7 reached the copy at the first membership only; this second copy stays
    // at 0.
    EXPECT_EQ(TeamTaskNames(load.Tasks[2]), "Shared=0");
    EXPECT_EQ(TeamTaskNames(load.Tasks[3]), "Cids=0");
    // One permit tree per project; every copy points at the node of its path.
    ASSERT_EQ(load.Trees->Count(), 1);
    // The copies are separate objects with their own order, yet they share one permit node.
    EXPECT_EQ(load.Tasks[0][1]->PermitNode, load.Tasks[2][0]->PermitNode);
    EXPECT_EQ(load.Tasks[0][1]->PermitNode->ContainerNo, 102);
}

TEST(CoordinateLoad, DamagedRepliesStopAtTheEndOfTheirRecords) {
    // A count far beyond the records, and a record cut in the middle.
    std::string tasks = TeamTaskRecords({ { 101, "Own", 7, false }, { 102, "Cut", 7, false } }, 1000000);
    // Cuts into the record of 102. Sub then writes the shortened length, so the outer record is
    // well formed and the damage lies inside it.
    tasks.resize(tasks.size() - 5);
    TStreamData params;
    // The orders claim a million rows but hold a single number, not even one whole row.
    const std::string all = Sub(tasks, "TASKS") + Sub(Int(1000000, "CNT") + Int(7), "ORDERS");
    params.Stream().Write(all);
    params.Rewind();
    TTeamTaskLoad load;
    ASSERT_TRUE(ReadTeamTasksReply(params, TwoTeams, load));
    // The whole record before the cut is kept, the cut one is left out, and the half row of orders
    // changes nothing.
    EXPECT_EQ(TeamTaskNames(load.Tasks[0]), "Own=0");

    TStreamData empty;
    // Without the records themselves the reader reports failure, unlike the damaged reply above.
    EXPECT_FALSE(ReadTeamTasksReply(empty, TwoTeams, load));
}

TEST(CoordinateLoad, NoOrderFirstThenDescendingTiesNatural) {
    std::vector<std::unique_ptr<TTeamTask>> list;
    for (auto [name, order] : std::vector<std::pair<const char*, int>> {
             { "x", 4 }, { "b", 0 }, { "a10", 0 }, { "y", 7 }, { "a9", 0 }, { "w", 4 } }) {
        list.push_back(std::make_unique<TTeamTask>());
        list.back()->Name = name;
        list.back()->Order = order;
    }
    SortTeamTaskList(list);
    // Order 0 means none and comes first, sorted by name with numbers compared as numbers, so a9
    // precedes a10. Then 7 comes before the two 4s, whose tie the name settles.
    EXPECT_EQ(TeamTaskNames(list), "a9=0,a10=0,b=0,y=7,w=4,x=4");
}

TEST(CoordinatePermissions, RequestBytesAndLongListsInWholeNumbers) {
    TStreamData params;
    WritePermissionRequest(params, true, "12,40");
    EXPECT_EQ(BytesOf(params), Bool(true, "PERMIT") + Str("12,40", "PRJNOS"));

    TPermitTreeList trees;
    std::string joined;
    // Each number has six digits, so n of them joined take 7n - 1 characters; the loop stops at 43
    // numbers and exactly 300 characters.
    for (int i = 0; joined.size() < 300; ++i) {
        trees.GetProjectTree(100000 + i);
        joined = trees.JoinProjectNumbers();
    }
    const std::vector<std::string> lists = SplitProjectNumbers(trees);
    ASSERT_EQ(lists.size(), 2u);
    // The request writes a list as a short string with a one-byte length, hence the limit of 255.
    // At most 36 of these numbers fit, as 36 take 251 characters and 37 would take 258.
    EXPECT_LE(lists[0].size(), 255u);
    // Holds only if the cut falls on a comma and no number is split, lost or repeated.
    EXPECT_EQ(lists[0] + "," + lists[1], joined);
    EXPECT_EQ(SplitProjectNumbers(TPermitTreeList {}).size(), 0u);
}

TEST(CoordinatePermissions, EntriesKeptOnlyWhenTheyCanApplyToTheUser) {
    TPermitTreeList trees;
    trees.GetProjectTree(1);
    trees.GetProjectTree(2);
    // Each project row gives number, main number, name, host and port. Project 9 has no tree here,
    // yet its row must be read through, or the one of project 2 behind it would be misread.
    std::string reply = Int(3, "PRJCNT") + Int(1) + Int(11) + Str("Apollo") + Str("h1") + Int(4001)
        + Int(9) + Int(90) + Str("Ghost") + Str("h9") + Int(4009) + Int(2) + Int(22) + Str("Gemini")
        + Str("") + Int(0);
    struct Entry {
        int32_t prj, task, member, type;
        bool kept;
    };
    // Type 1 is matched against the user number and types 2 and 3 against his groups; types 4 and
    // 6 are kept with member 0. Two rows remain for project 1 and two for project 2, the counts
    // expected below.
    const std::vector<Entry> entries {
        { 1, 5, 7, 1, true }, // the user
        { 1, 5, 8, 1, false }, // another user
        { 1, 5, 50, 2, true }, // his group
        { 1, 5, 51, 3, false }, // another group
        { 9, 5, 7, 1, false }, // a project without a tree
        { 2, 6, 0, 4, true }, // modifiers always
        { 2, 6, 0, 6, true },
        { 2, 6, 7, 7, false }, // no such type
    };
    reply += Int(int32_t(entries.size()), "PERMITCNT");
    for (const Entry& e : entries) {
        reply += Int(e.prj) + Int(e.task) + Int(e.member) + Int(e.type) + Str(std::string(24, '1'));
    }
    TLoginIdentity login;
    login.UserNo = 7;
    login.GroupNos = { 1, 50 };
    // The second pass reads the same bytes without taking entries; the project data must be filled
    // in both.
    for (bool withEntries : { true, false }) {
        // New trees for each pass, so entries from the first cannot count in the second.
        TPermitTreeList fresh;
        fresh.GetProjectTree(1);
        fresh.GetProjectTree(2);
        TStreamData params;
        params.Stream().Write(reply);
        params.Rewind();
        ReadPermissionReply(params, fresh, withEntries, login);
        TTaskPermitTree* apollo = fresh.GetItem(fresh.IndexOf(1));
        TTaskPermitTree* gemini = fresh.GetItem(fresh.IndexOf(2));
        EXPECT_EQ(apollo->MainPrjNo, 11);
        EXPECT_EQ(apollo->PrjName, "Apollo");
        EXPECT_EQ(apollo->SvrInfo.Host, "h1");
        EXPECT_EQ(apollo->SvrInfo.Port, 4001);
        // An empty host with port 0 counts as having no server.
        EXPECT_FALSE(gemini->HasServer());
        EXPECT_EQ(apollo->Entries().Count(), withEntries ? 2 : 0);
        EXPECT_EQ(gemini->Entries().Count(), withEntries ? 2 : 0);
    }
}

// A member with containers A..E at orders 5..1 (or all 0).
struct MemberFixture {
    // A to E get the numbers 10 to 14 in project 3, which is how they appear in the expected
    // entries.
    explicit MemberFixture(bool ordered = true) {
        const char* names[] = { "A", "B", "C", "D", "E" };
        for (int i = 0; i < 5; ++i) {
            auto task = std::make_unique<TTeamTask>();
            task->Name = names[i];
            task->No = 10 + i;
            task->PrjNo = 3;
            task->Order = ordered ? 5 - i : 0;
            // The member owns the container; the array keeps plain pointers, valid as long as the
            // fixture.
            tasks[i] = member.AddTask(std::move(task));
        }
        member.UserNo = 8;
    }
    std::string OrderOf(const TReorderPlan& plan) const {
        std::string text;
        for (TTeamTask* t : plan.Order) {
            text += t->Name;
        }
        return text;
    }
    TTeamMember member;
    TTeamTask* tasks[5] {};
};

TEST(CoordinateReorder, MovesTheBlockAroundTheAnchorAndSendsOnlyChanges) {
    MemberFixture f;
    auto [A, B, C, D, E] = f.tasks;
    struct Case {
        const char* what;
        TTeamTask* anchor;
        std::vector<TTeamTask*> moved;
        bool below;
        const char* order;
        std::vector<TReorderEntry> entries;
    };
    // Orders count down from the number of containers. For "ABDCE" that is A5 B4 D3 C2 E1 against
    // A5 B4 C3 D2 E1 before, so only D (13, now 3) and C (12, now 2) are sent. The block keeps the
    // sequence in which it is passed: D, B lands as "DB" where B stood.
    const std::vector<Case> cases {
        { "B, D up over C", C, { B, D }, false, "ABDCE", { { false, 3, 13, 3 }, { false, 3, 12, 2 } } },
        { "D, E below A", A, { D, E }, true, "ADEBC",
            { { false, 3, 13, 4 }, { false, 3, 14, 3 }, { false, 3, 11, 2 }, { false, 3, 12, 1 } } },
        { "E above the very first", A, { E }, false, "EABCD",
            { { false, 3, 14, 5 }, { false, 3, 10, 4 }, { false, 3, 11, 3 }, { false, 3, 12, 2 },
                { false, 3, 13, 1 } } },
        { "A where it is", B, { A }, false, "ABCDE", {} },
        { "the anchor moves with the block", B, { B, C }, false, "ABCDE", {} },
        { "C, D above a moved anchor B", B, { D, B }, false, "ADBCE",
            { { false, 3, 13, 4 }, { false, 3, 11, 3 }, { false, 3, 12, 2 } } },
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so the expected results hold only if planning leaves the
        // member's list and orders as they were.
        const TReorderPlan plan = PlanReorder(f.member, c.anchor, c.moved, c.below);
        EXPECT_EQ(f.OrderOf(plan), c.order) << c.what;
        EXPECT_EQ(plan.Entries, c.entries) << c.what;
    }
}

TEST(CoordinateReorder, UnorderedContainersGoAsNewEntries) {
    MemberFixture f(false);
    // With all orders at 0 nothing is stored yet, so moving one container sends all five, marked
    // as new.
    const TReorderPlan plan = PlanReorder(f.member, f.tasks[0], { f.tasks[4] }, false);
    ASSERT_EQ(plan.Entries.size(), 5u);
    for (const TReorderEntry& e : plan.Entries) {
        EXPECT_TRUE(e.New);
    }
    // E goes above A and so takes the highest order, 5.
    EXPECT_EQ(plan.Entries[0], (TReorderEntry { true, 3, 14, 5 }));
}

TEST(CoordinateReorder, RequestBytes) {
    TStreamData params;
    WriteReorderRequest(params, 8, { { true, 3, 13, 3 }, { false, 3, 12, 2 } });
    EXPECT_EQ(BytesOf(params),
        Int(8, "USER_NO") + Int(2, "CNT") + Bool(true) + Int(3) + Int(13) + Int(3) + Bool(false)
            + Int(3) + Int(12) + Int(2));
    TStreamData none;
    WriteReorderRequest(none, 8, {});
    // An empty plan still writes its count of 0.
    EXPECT_EQ(BytesOf(none), Int(8, "USER_NO") + Int(0, "CNT"));
}

TEST(CoordinateReorder, SortKeys) {
    struct TaskRow {
        const char* name;
        uint8_t status;
        uint8_t kind;
        double start, end;
    };
    struct Case {
        int key;
        std::vector<TaskRow> tasks;
        const char* order;
    };
    // One millisecond as a fraction of a day, the unit of the dates.
    const double ms = 1.0 / 86400000.0;
    // Each case expects "name/status" in sorted sequence. Equal names are settled by status (a9/1
    // before a9/3), equal icons by name (v before x).
    const std::vector<Case> cases {
        { tskName, { { "b", 0, 0, 0, 0 }, { "a10", 0, 0, 0, 0 }, { "a9", 3, 0, 0, 0 }, { "a9", 1, 0, 0, 0 } },
            "a9/1 a9/3 a10/0 b/0" },
        // Level IV before I; Finished, None, Not Used, Delete after the levels.
        { tskIcon, { { "z", 25, 0, 0, 0 }, { "y", 0, 0, 0, 0 }, { "x", 18, 0, 0, 0 }, { "w", 26, 0, 0, 0 },
                       { "v", 18, 0, 0, 0 } },
            "v/18 x/18 y/0 w/26 z/25" },
        { tskGanttDate,
            { { "none", 0, 0, 0, 0 }, { "odd", 0, 4, 1, 2 }, { "late", 0, 1, 50, 60 },
                { "short", 0, 1, 10, 11 }, { "long", 0, 3, 10 + ms / 2, 20 }, { "point", 0, 2, 10.5, 0 },
                { "early", 0, 2, 5, 0 } },
            "early/0 long/0 short/0 point/0 late/0 none/0 odd/0" },
    };
    // In the date case "long" starts half a millisecond after "short" but counts as starting
    // together, and the later end goes first. Kinds 0 and 4 come last whatever their dates, so
    // "odd" does not lead with its start of 1.
    for (const Case& c : cases) {
        // Owns the containers while the sort moves only the plain pointers.
        std::vector<std::unique_ptr<TTeamTask>> owned;
        std::vector<TTeamTask*> tasks;
        for (const TaskRow& s : c.tasks) {
            owned.push_back(std::make_unique<TTeamTask>());
            owned.back()->Name = s.name;
            owned.back()->Status = s.status;
            owned.back()->DateKind = s.kind;
            owned.back()->StartDate = s.start;
            owned.back()->EndDate = s.end;
            tasks.push_back(owned.back().get());
        }
        SortTeamTasksBy(tasks, c.key);
        std::string text;
        for (TTeamTask* t : tasks) {
            text += (text.empty() ? "" : " ") + t->Name + "/" + std::to_string(t->Status);
        }
        EXPECT_EQ(text, c.order) << "key " << c.key;
    }
}

TEST(CoordinateFilter, InitialStatesAndTheOnHoldBox) {
    for (int state = 0; state < 28; ++state) {
        // The first 24 states are four groups of six, and the last of each group is On Hold: 5,
        // 11, 17 and 23.
        const bool onHold = state < 24 && state % 6 == 5;
        EXPECT_EQ(IsStateShown(InitialShownStates, state), !onHold && (state < 24 || state == 27))
            << state;
        // Switching state 5 switches its three counterparts as well, so all 24 become visible; 24
        // to 26 stay hidden.
        EXPECT_EQ(IsStateShown(ToggleShownState(InitialShownStates, 5, true), state),
            state < 24 || state == 27)
            << state;
    }
    // The mask has 32 bits, so state 32 lies past its end and must read as hidden even with every
    // bit set.
    EXPECT_FALSE(IsStateShown(0xFFFFFFFF, 32));
    EXPECT_EQ(ToggleShownState(ToggleShownState(InitialShownStates, 25, true), 25, false),
        InitialShownStates);
}

// Two teams of two members each with containers; the mini-tree as a coordinator sees it.
class DisplayFixture : public ::testing::Test {
protected:
    // Builds teams Alpha and Beta with users 10, 11 and 20, 21, each holding T0 to T3. T3 is
    // virtual, so three rows are the most a member shows by default. The mini-tree gets a node for
    // each team with its members below, and its nodes point at objects owned by the teams.
    void SetUp() override {
        for (int t = 0; t < 2; ++t) {
            auto team = std::make_unique<TTeam>();
            team->TeamNo = t + 1;
            team->TeamName = t ? "Beta" : "Alpha";
            for (int m = 0; m < 2; ++m) {
                auto member = std::make_unique<TTeamMember>();
                member->TeamNo = t + 1;
                member->UserNo = 10 * (t + 1) + m;
                for (int i = 0; i < 4; ++i) {
                    auto task = std::make_unique<TTeamTask>();
                    task->No = i + 1;
                    task->PrjNo = 1;
                    task->Name = "T" + std::to_string(i);
                    // The last of member 0 of team Beta is on hold, so the filter can empty it.
                    task->Status = t == 1 && m == 1 ? 5 : 0;
                    task->Virtual = i == 3;
                    member->AddTask(std::move(task));
                }
                team->AddMember(std::move(member));
            }
            teams.push_back(std::move(team));
        }
        for (auto& team : teams) {
            TTaskViewNode* node = mini.Add(nullptr, false);
            node->Item = team.get();
            for (int m = 0; m < team->GetMemberCount(); ++m) {
                mini.Add(node, false)->Item = team->GetMember(m);
            }
        }
    }
    // Writes teams as "Alpha:" and members as " 10[2]", the number in brackets being the rows
    // below. Container nodes add nothing themselves. A member shown without its team leaves a
    // leading space, as in " 10[3]".
    std::string Shape() const {
        std::string text;
        out.ForEach([&](TTaskViewNode* n) {
            if (auto* team = dynamic_cast<TTeam*>(n->Item)) {
                text += (text.empty() ? "" : " ") + team->TeamName + ":";
            } else if (auto* member = dynamic_cast<TTeamMember*>(n->Item)) {
                text += " " + std::to_string(member->UserNo) + "[" + std::to_string(n->ChildCount()) + "]";
            }
            return true;
        });
        return text;
    }
    // Declared before the trees, whose nodes point into it, so it is destroyed after them.
    std::vector<std::unique_ptr<TTeam>> teams;
    TTaskViewTree mini;
    TTaskViewTree out;
};

TEST_F(DisplayFixture, RowsLimitTeamsNotMembersAndTotalCountsAll) {
    TCoordinateFilter filter;
    filter.Rows = 2;
    mini.FirstRoot()->Selected = true;
    TCoordinateCounts counts = BuildCoordinateTree(mini, out, filter);
    // With the whole team selected, Rows cuts each member to two of its three visible containers.
    EXPECT_EQ(Shape(), "Alpha: 10[2] 11[2]");
    EXPECT_EQ(counts.Shown, 4);
    EXPECT_EQ(counts.Total, 6); // three passing of each; the virtual ones stay hidden

    // A member alone shows all; a team's selected member under it is not added twice.
    mini.FirstRoot()->Selected = false;
    mini.FirstRoot()->FirstChild()->Selected = true;
    counts = BuildCoordinateTree(mini, out, filter);
    // The limit of 2 does not apply to a member selected by itself.
    EXPECT_EQ(Shape(), " 10[3]");
    EXPECT_EQ(counts.Shown, 3);
    filter.VirtualShown = true;
    counts = BuildCoordinateTree(mini, out, filter);
    EXPECT_EQ(Shape(), " 10[4]");
}

TEST_F(DisplayFixture, ActiveFilterDropsEmptyMembersAndTeams) {
    TSearchPrjOption option("ann");
    TCoordinateFilter filter;
    filter.Option = &option;
    mini.FirstRoot()->Selected = true;
    mini.FirstRoot()->NextSibling()->Selected = true;
    // Without criteria the on-hold member stays with no rows.
    EXPECT_EQ(Shape(), "");
    BuildCoordinateTree(mini, out, filter);
    // User 21 has only containers in status 5, which the initial filter hides, and still keeps a
    // node with no rows.
    EXPECT_EQ(Shape(), "Alpha: 10[3] 11[3] Beta: 20[3] 21[0]");

    option.TaskOption.Keywords = { "t1" }; // criteria are kept in lower case
    // Changed criteria count only after Evaluate, so it is called again after each change of the
    // keywords.
    option.Evaluate();
    ASSERT_TRUE(option.IsActive());
    BuildCoordinateTree(mini, out, filter);
    // The keyword leaves T1 of each member. With active criteria a member without rows is dropped,
    // so user 21 disappears.
    EXPECT_EQ(Shape(), "Alpha: 10[1] 11[1] Beta: 20[1]");
    option.TaskOption.Keywords = { "nothing" };
    option.Evaluate();
    BuildCoordinateTree(mini, out, filter);
    // When no member is left the team nodes go too.
    EXPECT_EQ(Shape(), "");
    // On Hold shown brings the emptied member back.
    option.Reset();
    filter.ShownStates = ToggleShownState(filter.ShownStates, 5, true);
    BuildCoordinateTree(mini, out, filter);
    EXPECT_EQ(Shape(), "Alpha: 10[3] 11[3] Beta: 20[3] 21[3]");
}

TEST_F(DisplayFixture, TreeStatusSurvivesARebuild) {
    TCoordinateFilter filter;
    mini.FirstRoot()->Selected = true;
    mini.FirstRoot()->NextSibling()->Selected = true;
    BuildCoordinateTree(mini, out, filter);
    TTaskViewNode* alpha = out.FirstRoot();
    TTaskViewNode* member11 = alpha->Child(1);
    alpha->FirstChild()->Expanded = false; // member 10 collapsed
    member11->Child(0)->Selected = true; // T0 of member 11
    TTaskViewNode* beta = alpha->NextSibling();
    TTreeStatusProc status;
    // The second argument is the node at the top of the view, here user 20, to be found again
    // after the rebuild.
    status.SaveMarks(out, beta->FirstChild());

    // The rebuilt tree has new nodes, and member 11's list another order: T3, T2, T1, T0.
    TTeamMember& m11 = *teams[0]->GetMember(1);
    for (int i = 0; i < m11.GetTaskCount(); ++i) {
        m11.GetTask(i)->Order = i + 1;
    }
    // Taken before the sort, as index 0 means another container afterwards.
    TTeamTask* t0 = m11.GetTask(0);
    m11.SortTasks();
    BuildCoordinateTree(mini, out, filter);
    TTaskViewNode* top = status.RestoreMarks(out);
    // The earlier node pointers belong to the old tree and must be fetched again.
    alpha = out.FirstRoot();
    EXPECT_FALSE(alpha->FirstChild()->Expanded);
    EXPECT_TRUE(alpha->Child(1)->Expanded);
    EXPECT_FALSE(alpha->Child(1)->Child(0)->Selected);
    // T3 is virtual and not shown, so the rows are T2, T1, T0 and the selected T0 has moved from 0
    // to 2. The mark follows the container, not the position.
    EXPECT_TRUE(alpha->Child(1)->Child(2)->Selected);
    EXPECT_EQ(alpha->Child(1)->Child(2)->Item, t0);
    EXPECT_EQ(top, alpha->NextSibling()->FirstChild());
    // Restoring uses up the saved marks.
    EXPECT_TRUE(status.Items().empty());
}

} // namespace

/*
 * Feeds hand-built reply bytes to TTeams and compares the outcome as one line of text. TeamsReply
 * builds the bytes, ReadTeams passes them through a memory stream with the login taken from
 * Organisation, and TeamsByCaptions renders the teams, members and coordinators that come out. The
 * later tests cover what needs no reply: sorting a member's tasks, filling a member's groups and
 * storing rights on a permit node.
 */
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcTeams.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "tests/client/ConfigRecordBytes.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace recbytes;

namespace {

// The organisation: ann (7, the signed-in user), bob (8) and cid (9).
class Organisation {
public:
    Organisation()
        : users(view) {
        auto group = std::make_unique<TMessengerGroup>();
        group->Name = "Staff";
        QTreeWidgetItem* staff = users.AddGroup(nullptr, std::move(group));
        for (auto [no, id, name] : std::vector<std::tuple<int, const char*, const char*>> {
                 { 7, "ann", "Ann" }, { 8, "bob", "Bob" }, { 9, "cid", "Cid" } }) {
            auto user = std::make_unique<TMessengerUser>();
            user->Number = no;
            user->UserID = id;
            user->Name = name;
            users.AddUser(staff, std::move(user));
        }
    }
    // The result points at this object's user tree, so the Organisation must outlive every use of
    // the login. The user pointer and the number 7 must name the same user.
    TTeamsLogin Login(bool canChangeOwners = true) const {
        return { &users, users.FindUser(7), 7, canChangeOwners };
    }

    // Must stay declared before users: members are constructed in declaration order, and the tree
    // is constructed from this widget.
    QTreeWidget view;
    TMessengerTree users;
};

// "Team 9[Unknown] Team 10[ann (Ann),bob (Bob)] / bob,ann"
std::string TeamsByCaptions(const TTeams& teams) {
    std::string text;
    for (int t = 0; t < teams.GetTeamCount(); ++t) {
        const TTeam& team = *teams.GetTeam(t);
        text += (t ? " " : "") + team.TeamName + "[";
        for (int m = 0; m < team.GetMemberCount(); ++m) {
            text += (m ? "," : "") + team.GetMember(m)->GetCaption();
        }
        text += "]";
    }
    // Written even when there are no teams, so a text without teams starts with a space: " /
    // bob,ann".
    text += " /";
    for (int c = 0; c < teams.GetCoordinatorCount(); ++c) {
        text += (c ? "," : " ") + teams.GetCoordinator(c)->UserID;
    }
    return text;
}

// The counts are only what the reply claims. TeamsReply writes the same entries whatever they say,
// so changing a count here makes it disagree with the data behind it.
struct ReplyShape {
    int64_t teamCount = 2;
    int64_t memberCount = 4;
    int64_t coordinatorCount = 2;
    bool withTeams = true;
    bool withCoordinators = true;
};

// The (2,5) reply parameters: teams 3 "Team 10" and 1 "Team 9"; members bob and ann of
// team 3, cid of team 7 (not listed), user 99 (unknown) of team 1; coordinators bob and 99.
std::string TeamsReply(const ReplyShape& shape = {}) {
    // Teams are written as number and name, members as team number and user number. The four
    // members are therefore (3,8), (3,7), (7,9) and (1,99).
    const std::string teams = Int(shape.teamCount, "TEAM_CNT") + Int(3) + Str("Team 10") + Int(1)
        + Str("Team 9") + Int(shape.memberCount, "MEMBER_CNT") + Int(3) + Int(8) + Int(3) + Int(7)
        + Int(7) + Int(9) + Int(1) + Int(99);
    const std::string coordinators = Int(shape.coordinatorCount, "CNT") + Int(8) + Int(99);
    return (shape.withTeams ? Sub(teams, "TEAMS") : "")
        + (shape.withCoordinators ? Sub(coordinators, "COORDINATORS") : "");
}

// The stream and the record end with this call while the callers go on reading teams, so nothing
// kept in teams may refer to them.
bool ReadTeams(TTeams& teams, const std::string& bytes, const TTeamsLogin& login) {
    plat::MemoryStream stream;
    stream.SetBytes(bytes);
    TStreamData record(stream);
    record.Rewind();
    return teams.ReadFromReply(record, login);
}

// Differs from the reply's order on purpose. "Team 9" precedes "Team 10", which plain text order
// would reverse, and ann precedes bob although bob was sent first. User 99 stays a member as
// "Unknown" but is dropped as a coordinator, and ann, whom the reply doesn't list as one, is added
// as the signed-in user.
const char* const Expected = "Team 9[Unknown] Team 10[ann (Ann),bob (Bob)] / bob,ann";

} // namespace

TEST(Teams, ReplyParsesSortsAndDropsMembersOfUnlistedTeams) {
    Organisation org;
    TTeams teams;
    ASSERT_TRUE(ReadTeams(teams, TeamsReply(), org.Login()));
    EXPECT_EQ(TeamsByCaptions(teams), Expected);
    // Team 3 comes first in the reply but second after sorting, hence index 1.
    EXPECT_EQ(teams.GetTeam(1)->TeamNo, 3);
    EXPECT_EQ(teams.GetTeam(1)->GetMember(0)->User, org.users.FindUser(7));
    EXPECT_EQ(teams.FindMember(9), nullptr) << "team 7 was not listed";
}

// Counts come from the server: a wrong one can neither spin, nor eat the next field, nor
// invent entries.
TEST(Teams, CountsStopAtTheEndOfTheirRecord) {
    struct Case {
        const char* name;
        ReplyShape shape;
        std::string expected;
    };
    // Counts that are too large must give the same text as the correct ones. With a coordinator
    // count of 0, bob's entry is not taken although it is in the bytes, and only the signed-in ann
    // remains.
    const Case cases[] = {
        { "team count too large", { .teamCount = 1000 }, Expected },
        { "member count too large", { .memberCount = 0x7FFFFFFF }, Expected },
        { "coordinator count too large", { .coordinatorCount = 1000 }, Expected },
        { "negative team count: members find no team", { .teamCount = -5 }, " / bob,ann" },
        { "no coordinators", { .coordinatorCount = 0 },
            "Team 9[Unknown] Team 10[ann (Ann),bob (Bob)] / ann" },
    };
    Organisation org;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTeams teams;
        ASSERT_TRUE(ReadTeams(teams, TeamsReply(c.shape), org.Login()));
        EXPECT_EQ(TeamsByCaptions(teams), c.expected);
    }
}

// The same TTeams is filled once and then given replies that each lack one of the two records. The
// read must return false and leave the earlier content whole, so a missing COORDINATORS record
// must not leave new teams behind either.
TEST(Teams, ReplyWithoutItsRecordsChangesNothing) {
    Organisation org;
    TTeams teams;
    ASSERT_TRUE(ReadTeams(teams, TeamsReply(), org.Login()));
    for (const ReplyShape& shape :
        { ReplyShape { .withTeams = false }, ReplyShape { .withCoordinators = false } }) {
        EXPECT_FALSE(ReadTeams(teams, TeamsReply(shape), org.Login()));
        EXPECT_EQ(TeamsByCaptions(teams), Expected);
    }
}

TEST(Teams, UserWhoMayNotChangeOwnersGetsATeamOfHisOwn) {
    Organisation org;
    TTeams teams;
    ASSERT_TRUE(ReadTeams(teams, TeamsReply(), org.Login()));
    // The test never connects this client and passes one empty packet for both packet arguments.
    // Load must still succeed, with a result that holds nothing beyond what the login supplies.
    TSockClient unused("127.0.0.1", 1);
    TCmdPacket packet;
    ASSERT_TRUE(teams.Load(unused, 4, packet, packet, org.Login(false)));
    ASSERT_EQ(teams.GetTeamCount(), 1);
    EXPECT_EQ(teams.GetTeam(0)->TeamNo, 0);
    EXPECT_EQ(teams.GetTeam(0)->TeamName, "");
    ASSERT_EQ(teams.GetTeam(0)->GetMemberCount(), 1);
    EXPECT_EQ(teams.GetTeam(0)->GetMember(0)->UserNo, 7);
    EXPECT_EQ(teams.GetTeam(0)->GetMember(0)->User, org.users.FindUser(7));
    // The two teams and coordinator bob from the earlier reply are gone. The text starts with "["
    // because the new team's name is empty.
    EXPECT_EQ(TeamsByCaptions(teams), "[ann (Ann)] / ann");
}

TEST(Teams, FindMemberTakesTheFirstTeamInSortedOrder) {
    Organisation org;
    TTeams teams;
    // User 8 belongs to both teams. Zulu has the lower number and is sent first, so only sorting
    // by name can make team 6, Alpha, the first match.
    const std::string reply = Sub(Int(2, "TEAM_CNT") + Int(5) + Str("Zulu") + Int(6) + Str("Alpha")
                                      + Int(2, "MEMBER_CNT") + Int(5) + Int(8) + Int(6) + Int(8),
                                  "TEAMS")
        + Sub(Int(0, "CNT"), "COORDINATORS");
    ASSERT_TRUE(ReadTeams(teams, reply, org.Login()));
    ASSERT_NE(teams.FindMember(8), nullptr);
    EXPECT_EQ(teams.FindMember(8)->TeamNo, 6);
    // Team 5 is found by its number although the second argument is Alpha. An unlisted number with
    // nullptr as second argument gives nullptr.
    EXPECT_EQ(teams.FindTeam(5, teams.GetTeam(0))->TeamName, "Zulu");
    EXPECT_EQ(teams.FindTeam(4, nullptr), nullptr);
}

TEST(Teams, TasksSortWithoutOrderFirstThenByOrderDescending) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, const char*>> tasks;
        std::vector<std::string> expected;
    };
    // Order 0 means no order and goes to the front; the others follow from high to low, so 2, 0, 5
    // becomes 0, 5, 2 and -1 comes after 1. Ties go by name with numbers compared as numbers and
    // case ignored: "task 9" precedes "Task 10".
    const Case cases[] = {
        { "orders 2, 0, 5", { { 2, "a" }, { 0, "b" }, { 5, "c" } }, { "b", "c", "a" } },
        { "equal orders by natural name", { { 2, "Task 10" }, { 2, "Task 9" } },
            { "Task 9", "Task 10" } },
        { "no order, by name", { { 1, "x" }, { 0, "Task 10" }, { 0, "task 9" } },
            { "task 9", "Task 10", "x" } },
        { "negative orders come last", { { -1, "n" }, { 1, "p" } }, { "p", "n" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTeamMember member;
        for (const auto& [order, name] : c.tasks) {
            auto task = std::make_unique<TTeamTask>();
            task->Order = order;
            task->Name = name;
            // The member takes over the task, and the returned task must already point back to it.
            EXPECT_EQ(member.AddTask(std::move(task))->Member, &member);
        }
        member.SortTasks();
        std::vector<std::string> names;
        for (int i = 0; i < member.GetTaskCount(); ++i) {
            names.push_back(member.GetTask(i)->Name);
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(Teams, MemberGroupsAreComputedOnce) {
    TRoleGroupTree groups(nullptr);
    for (auto [node, name] : std::vector<std::pair<int32_t, const char*>> {
             { 0, "Root" }, { 1, "Everyone" }, { 10, "Dev" }, { 30, "Board" } }) {
        auto group = std::make_unique<TRoleGroup>();
        group->NodeNo = node;
        group->GroupNo = node;
        group->Name = name;
        if (node == 10) {
            group->Members = { 7 };
        }
        groups.AddGroup(nullptr, std::move(group));
    }
    TTeams teams;
    auto team = std::make_unique<TTeam>();
    auto member = std::make_unique<TTeamMember>();
    member->UserNo = 7;
    // The team owns the member from here on. The plain pointer stays good after the team moves
    // into teams, because moving the unique_ptr doesn't move the team object.
    TTeamMember* ann = team->AddMember(std::move(member));
    teams.AddTeam(std::move(team));

    // Starts with a stray entry, so the empty result below also proves that CollectMembersInGroup
    // clears the vector instead of appending to it.
    std::vector<TTeamMember*> found { nullptr };
    teams.CollectMembersInGroup(found, 10);
    EXPECT_TRUE(found.empty()) << "groups not filled yet";
    ann->FillGroups(groups);
    // Puts user 7 into Board after the first fill. If the second FillGroups computed anything, the
    // search for group 30 below would find ann.
    groups.FindNode(30)->Group->Members = { 7 };
    ann->FillGroups(groups);
    teams.CollectMembersInGroup(found, 10);
    EXPECT_EQ(found, std::vector<TTeamMember*> { ann });
    teams.CollectMembersInGroup(found, 30);
    EXPECT_TRUE(found.empty()) << "the second call computed nothing";
}

TEST(Teams, TeamTaskRightsLiveOnItsPermitNode) {
    TTeamTask task;
    task.No = 34;
    task.AncestorPath = "0|12|";
    // The path is the ancestor path, then the task's own number and a closing bar: "0|12|" and 34
    // give "0|12|34|".
    EXPECT_EQ(task.GetPath(), "0|12|34|");
    EXPECT_EQ(task.GetRights(), NoRights);
    EXPECT_EQ(task.GetMainPrjNo(), 0);
    task.SetRights(AllRights); // no node: nothing to store into

    TTaskPermitTree tree;
    tree.MainPrjNo = 5;
    task.PermitTree = &tree;
    // The parts match the task's own path, from the root down to 34. From here on rights go to
    // this node, while the main project number comes from the tree.
    task.PermitNode = tree.AddPath({ "0", "12", "34" }, 7, false);
    task.SetRights(AllRights);
    EXPECT_EQ(task.PermitNode->Rights, AllRights);
    EXPECT_EQ(task.GetRights(), AllRights);
    EXPECT_EQ(task.GetMainPrjNo(), 5);
    EXPECT_EQ(task.GetPrjSvc(), &tree);
}

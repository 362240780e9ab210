/*
 * Tests the decisions behind commands on containers: which ones may be deleted, marked unread or
 * top-coordinated, how a typed name is decoded and checked, and who owns a new container. The rule
 * functions get plain values and task records filled in by the test, with Me, called "alice", as
 * the acting user. Most tests walk a table and print the case's name or input when it fails.
 */
#include "client/tasks/srcCtrlCommandRules.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/TestUsers.h"

#include <gtest/gtest.h>

namespace {

using testusers::Me;

TEST(CtrlCommandRulesTest, DeleteTargets) {
    TPrjSvc withServer;
    // A filled SvrInfo is all that sets this project apart from noServer, whose tasks are refused
    // even with all rights.
    withServer.SvrInfo = { "127.0.0.1", 10101 };
    TPrjSvc noServer;
    struct Case {
        const char* name;
        TPrjSvc* prj;
        int32_t no;
        std::string rights;
        int32_t owner;
        bool expected;
    };
    const std::string all(AllRights);
    const std::string none(NoRights);
    // One right added to none, so the outcome of the last two cases hangs on ownership alone.
    const std::string deleteOwn = SetRight(NoRights, trTD, true);
    const std::vector<Case> cases {
        { "manage right", &withServer, 5, all, 0, true },
        { "the project root", &withServer, 0, all, 0, false },
        { "no project server", &noServer, 5, all, 0, false },
        { "no project at all", nullptr, 5, all, 0, false },
        { "no right", &withServer, 5, none, Me, false },
        { "delete right on one's own", &withServer, 5, deleteOwn, Me, true },
        { "delete right on another's", &withServer, 5, deleteOwn, 99, false },
    };
    for (const Case& c : cases) {
        TTaskInfo task(c.prj);
        task.No = c.no;
        task.SetRights(c.rights);
        // Number and ID are set to agree, so both point to the user or both to somebody else.
        task.OwnerNo = c.owner;
        task.OwnerID = c.owner == Me ? "alice" : "zed";
        EXPECT_EQ(IsDeleteTarget(task, Me, "alice"), c.expected) << c.name;
    }
}

TEST(CtrlCommandRulesTest, MarkUnreadWithinThirtyWholeDays) {
    // The half day shows that elapsed time counts, not calendar dates: 30.99 days back is
    // 44969.51, dated 31 days earlier, yet it passes as 30 whole days. An age of -2 lies after the
    // reference and passes too.
    const double reference = 45000.5;
    struct Case {
        double age;
        bool expected;
    };
    for (const Case& c : std::vector<Case> { { 0, true }, { 30, true }, { 30.99, true },
             { 31, false }, { 400, false }, { -2, true } }) {
        EXPECT_EQ(MayMarkUnread(reference - c.age, reference), c.expected) << c.age;
    }
}

TEST(CtrlCommandRulesTest, RenameTextIsDecodedBeforeItIsChecked) {
    struct Case {
        const char* typed;
        std::string name;
        // Holds what made the name unacceptable, empty if it is accepted. A line break is reported
        // as "%0A", and Name carries the decoded text even on refusal.
        std::string refused;
    };
    // "a%5Cb" has no backslash as typed and is refused only because decoding comes first.
    const std::vector<Case> cases {
        { "Plan %41", "Plan A", "" },
        { "Walls", "Walls", "" },
        { "a%5Cb", "a\\b", "\\" },
        { "a\\b", "a\\b", "\\" },
        // The decoder never yields a NUL.
        { "cut%00off", "cutoff", "" },
        { "line%0Abreak", "line\nbreak", "%0A" },
    };
    for (const Case& c : cases) {
        const TRenameText result = CheckRenameText(c.typed);
        EXPECT_EQ(result.Name, c.name) << c.typed;
        EXPECT_EQ(result.Refused, c.refused) << c.typed;
    }
}

TEST(CtrlCommandRulesTest, TopOfCoordinateTargets) {
    // The three flags stand for administrator, owner changer and top coordinator, in that order;
    // the list holds the user's group numbers.
    TTopCoordinateUser admin { Me, true, true, true, {} };
    TTopCoordinateUser changer { Me, false, true, false, {} };
    TTopCoordinateUser top { Me, false, false, true, { 30 } };
    TTopCoordinateUser plain { Me, false, false, false, { 30 } };
    struct Case {
        const char* name;
        const TTopCoordinateUser* user;
        int32_t owner;
        bool group;
        bool inTeams;
        bool expected;
    };
    // Team membership helps just the owner changer: the last two cases have it and are still
    // refused. An owner number is read together with the group flag, so a group numbered Me is not
    // the user's own.
    const std::vector<Case> cases {
        { "administrator, anybody's", &admin, 99, false, false, true },
        { "owner changer, a team member's", &changer, 99, false, true, true },
        { "owner changer, an outsider's", &changer, 99, false, false, false },
        { "top coordinator, own", &top, Me, false, false, true },
        { "top coordinator, own group's", &top, 30, true, false, true },
        { "top coordinator, another group's", &top, 31, true, false, false },
        { "top coordinator, a group numbered like the user", &top, Me, true, false, false },
        { "top coordinator, another's", &top, 99, false, true, false },
        { "plain user, own", &plain, Me, false, true, false },
    };
    for (const Case& c : cases) {
        TTaskInfo task;
        task.OwnerNo = c.owner;
        task.OwnerIsGroup = c.group;
        EXPECT_EQ(IsTopCoordinateTarget(task, *c.user, c.inTeams), c.expected) << c.name;
    }
}

TEST(CtrlCommandRulesTest, DefaultOwnerOfNewContainers) {
    TTaskInfo handsDown;
    handsDown.OwnerNo = 30;
    handsDown.OwnerID = "Design group";
    handsDown.OwnerIsGroup = true;
    TTaskInfo templateTask;
    templateTask.OwnerNo = 8;
    templateTask.OwnerID = "bob";
    // The fallback when no container hands its owner down and the template's owner is not asked
    // for.
    const TDefaultOwner me { Me, "alice", false };
    // The container's owner is taken whole, group flag included, though the template names bob.
    EXPECT_EQ(DefaultOwner(&handsDown, templateTask, false, Me, "alice"),
        (TDefaultOwner { 30, "Design group", true }));
    EXPECT_EQ(DefaultOwner(nullptr, templateTask, true, Me, "alice"),
        (TDefaultOwner { 8, "bob", false }));
    EXPECT_EQ(DefaultOwner(nullptr, templateTask, false, Me, "alice"), me);
}

} // namespace

/*
 * Checks the rules behind the users list without any widget: the order of rows, the text, weight,
 * image and hint of the name cell, and whether a right can be edited. Each test runs a table of
 * cases and names the failing one through SCOPED_TRACE. The People struct supplies users and
 * groups and wraps them as project entries, which are then passed straight to the rule functions.
 */
#include "client/detail/srcTaskUserRules.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/MessengerTree.h"
#include "foundation/srcPrjDataTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Entries made by User and Group point into this object, so it must outlive them; the tests
// declare it before their case tables.
struct People {
    People() {
        for (auto [user, no, id] : { std::tuple { &user2, 2, "user2" },
                 std::tuple { &user10, 10, "user10" }, std::tuple { &ann, 7, "Ann" } }) {
            user->Number = no;
            user->UserID = id;
            user->Name = std::string(id) + " Name";
        }
        // Node and group number are kept equal, so either one identifies the group.
        allUsers.NodeNo = allUsers.GroupNo = 1;
        allUsers.Name = "All Users";
        board.NodeNo = board.GroupNo = 30;
        board.Name = "Board";
    }
    TPrjUser User(TMessengerUser& u) const {
        TPrjUser e;
        e.MemberNo = u.Number;
        e.EntryType = etUser;
        e.Link = &u;
        return e;
    }
    // The type can be overridden to turn the same group into an overruling entry.
    TPrjUser Group(TRoleGroup& g, uint8_t type = etGroup) const {
        TPrjUser e;
        e.MemberNo = g.GroupNo;
        e.EntryType = type;
        e.Link = &g;
        return e;
    }
    // Modifiers stand for no particular member, so they get number -1 and no link is set.
    static TPrjUser Modifier(uint8_t type) {
        TPrjUser e;
        e.MemberNo = -1;
        e.EntryType = type;
        return e;
    }

    TMessengerUser user2, user10, ann;
    TRoleGroup allUsers, board;
};

// Only the direction of a comparison counts, not its size: 5 becomes 1 - 0 = 1 and -3 becomes 0 -
// 1 = -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

TEST(TaskUserRulesTest, CompareUserItems) {
    People p;
    struct Case {
        const char* name;
        TPrjUser a;
        bool aOwn;
        TPrjUser b;
        bool bOwn;
        int order; // -1: a first
    };
    // Several pairs set two rules against each other. The first modifier is own and the user
    // inherited, so type outweighs the inherited-first rule. An overruling "All Users" precedes a
    // plain "Board", yet follows it when both are plain, although its name sorts first. Plain text
    // order would put "user10" before "user2".
    const Case cases[] = {
        { "user modifier before a user", People::Modifier(etUserModifier), true, p.User(p.ann),
            false, -1 },
        { "a user before the owner modifier", p.User(p.user10), true,
            People::Modifier(etOwnerModifier), true, -1 },
        { "group modifier before an overruling group", People::Modifier(etGroupModifier), true,
            p.Group(p.board, etOverrule), true, -1 },
        { "overruling group before a group", p.Group(p.allUsers, etOverrule), true,
            p.Group(p.board), true, -1 },
        { "users by ID in natural order", p.User(p.user2), true, p.User(p.user10), true, -1 },
        { "IDs without regard to case", p.User(p.ann), true, p.User(p.user2), true, -1 },
        { "all users after the other groups", p.Group(p.allUsers), false, p.Group(p.board), false,
            1 },
        { "inherited before own", p.User(p.ann), true, p.User(p.ann), false, 1 },
        { "equal", People::Modifier(etOwnerModifier), false, People::Modifier(etOwnerModifier),
            false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sign(CompareUserItems(c.a, c.aOwn, c.b, c.bOwn)), c.order);
        // Swapping the sides must flip the sign, as a sort needs a consistent order; equal entries
        // stay at 0.
        EXPECT_EQ(Sign(CompareUserItems(c.b, c.bOwn, c.a, c.aOwn)), -c.order);
    }
}

TEST(TaskUserRulesTest, NameCellAndHintOfEachEntryType) {
    People p;
    // Number 7 is Ann and group 30 is Board, so these two are expected in bold with a star. "All
    // Users" gets neither, as 1 is not in the login's groups.
    const TLoginIdentity login { 7, false, { 30 } };
    TTaskBase task;
    task.OwnerID = "carol";
    struct Case {
        TPrjUser entry;
        std::string text;
        bool bold;
        int image;
        std::string hint;
    };
    // user2 keeps its initial presence, which the table expects to show as psNotSignedIn.
    p.ann.Presence = psAvailable;
    const Case cases[] = {
        { p.User(p.ann), "Ann (Ann Name)*", true, StatusImageIndex(psAvailable), "Ann (Ann Name)" },
        { p.User(p.user2), "user2 (user2 Name)", false, StatusImageIndex(psNotSignedIn),
            "user2 (user2 Name)" },
        { p.Group(p.board, etOverrule), "Board*", true, 8, "Board (Group)" },
        { p.Group(p.allUsers), "All Users", false, 8, "All Users (Group)" },
        { People::Modifier(etOwnerModifier), "Owner Modifier", true, 14, "Owner Modifier(carol)" },
        { People::Modifier(etUserModifier), "User Modifier*", true, 12, "User Modifier" },
        { People::Modifier(etGroupModifier), "Group Modifier*", true, 13, "Group Modifier" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The name is worked out without the task, so the owner's ID, "carol", can appear only in
        // the hint below.
        const TUserItemName name = UserItemName(c.entry, login);
        EXPECT_EQ(name.Text, c.text);
        EXPECT_EQ(name.Bold, c.bold);
        EXPECT_EQ(name.Image, c.image);
        EXPECT_EQ(UserItemInfoTip(c.entry, &task), c.hint);
    }
}

TEST(TaskUserRulesTest, CanEditRightNeedsAnOwnRowGrAndTheRightItself) {
    // Positions 12 and 24, counted from 1, are set: TC and GR, as the case with only position 12
    // set shows.
    const std::string grTc = "000000000001000000000001";
    struct Case {
        bool own;
        std::string rights;
        int right;
        bool editable;
    };
    // The first case is the baseline, and others take away one condition each: the own row, the
    // right itself (TM is not set), or GR. GR can itself be edited when it is held, and an empty
    // rights string allows nothing.
    const Case cases[] = {
        { true, grTc, trTC, true },
        { true, grTc, trGR, true },
        { false, grTc, trTC, false },
        { true, grTc, trTM, false },
        { true, "000000000001000000000000", trTC, false }, // TC without GR
        { true, "", trTC, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights + " " + std::to_string(c.right));
        EXPECT_EQ(CanEditRight(c.own, c.rights, c.right), c.editable);
    }
}

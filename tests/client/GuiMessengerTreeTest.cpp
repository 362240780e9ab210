/*
 * Feeds hand-built byte records to the user tree, the contact tree and the role-group tree, then
 * reads captions, icons, sort order and counts back through the Qt widgets the trees fill. The
 * GuiPeople tests start from one user list that SetUp loads; a test that needs contacts builds its
 * contact tree on top of that list, because a contact takes its name and presence from the linked
 * user. A status set on the user tree is followed by a refresh call on the contact tree before the
 * contact side is checked. The role-group tests stand apart, with their own views and records.
 */
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"

#include "tests/foundation/HandRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>
#include <string>
#include <vector>

using namespace handrecord;
using plat::TreeAdapter;
using testsupport::Hex;

namespace {

std::string Text(const QTreeWidgetItem* item) {
    return item ? TreeAdapter::text(*item) : "<none>";
}

// Gives the captions in the order the view holds them, so comparing the whole vector checks
// sorting as well as content. A null parent stands for the top level.
std::vector<std::string> ChildTexts(QTreeWidget& view, QTreeWidgetItem* parent) {
    std::vector<std::string> texts;
    for (QTreeWidgetItem* item : TreeAdapter::children(view, parent)) {
        texts.push_back(TreeAdapter::text(*item));
    }
    return texts;
}

void SetRecordBytes(TStreamData& record, const std::string& bytes) {
    record.Stream().SetBytes(bytes);
}

// Users.dat and contact-list records.
std::string GroupRec(int32_t level, int32_t number, const char* name) {
    // Field 4 carries 77 so that a test can see it arrive in the group's Value.
    return Sub(
        IdI32(0, level) + IdU8(1, mkGroup) + IdI32(2, number) + IdStr(3, name) + IdI32(4, 77));
}

// The number before each value is the field's tag. Level and kind place the record in the tree, so
// records must follow each other in tree order.
std::string UserRec(int32_t level, int32_t number, const char* id, const char* name) {
    return Sub(IdI32(0, level) + IdU8(1, mkUser) + IdI32(2, number) + IdStr(5, id) + IdStr(3, name)
        + IdI32(6, 0));
}

std::string ContactRec(
    int32_t number, int32_t userNo, const char* id, int32_t group, uint8_t state) {
    // Here field 2 stands before field 1, while some group records below have them the other way
    // round; the loader has to go by the tags and not by position. Field 9 is the user's number,
    // field 2 the contact's own.
    return Sub(IdI32(2, number) + IdU8(1, mkBuddy) + IdI32(9, userNo) + IdStr(5, id)
        + IdI32(4, group) + IdU8(10, state));
}

// The count is passed in and not taken from the records, so that a test can state one that the
// data does not bear out.
std::string UsersFile(int32_t count, const std::string& records) {
    return NamedU16("VER", 1) + NamedI32("CNT", count) + records;
}

// Groups.dat records.
std::string RoleRec(int32_t level, int32_t node, int32_t group, int32_t parent, const char* name,
    std::vector<int32_t> members = {}) {
    // These fields have no tags, so their order is the format. Node and group numbers are
    // separate: node 13 below carries group 12, which node 12 carries too. The member count must
    // stand right before the members.
    std::string body = I32(level) + I32(node) + I32(group) + I32(parent) + LStr(name)
        + I32(static_cast<int32_t>(members.size()));
    for (int32_t m : members) {
        body += I32(m);
    }
    return Sub(body);
}

// Sales holds Jane Doe, Bob Smith and Carl Wu; a user two levels too deep and one at the
// top level are dropped; Admin holds a sub-group and a user that climbs back to it.
const std::string Users = UsersFile(10,
    GroupRec(0, 10, "Sales") + UserRec(1, 101, "jdoe", "Jane Doe")
        + UserRec(1, 102, "zsmith", "Bob Smith") + UserRec(3, 900, "ghost", "Too Deep")
        + UserRec(1, 103, "cwu", "Carl Wu") + UserRec(0, 901, "top", "At Top")
        + GroupRec(0, 11, "Admin") + GroupRec(1, 12, "Sub") + UserRec(2, 104, "boss", "The Boss")
        + UserRec(1, 105, "lead", "Team Lead"));

// The views are declared before the tree that fills them, so the tree is destroyed first, while
// its widget still exists. Contact trees are locals of the tests and therefore go before both.
class GuiPeople : public ::testing::Test {
protected:
    void SetUp() override {
        TStreamData record;
        SetRecordBytes(record, Users);
        users.LoadFromStream(record);
    }

    // The index follows the order of loading, not the sorted view: 0 is Sales and 1 is Admin,
    // though Admin is shown first.
    QTreeWidgetItem* GroupNode(int index) { return users.GetGroup(index)->Node; }
    // Only for numbers that are in the list, since the result of FindUser is used unchecked.
    QTreeWidgetItem* UserNode(int32_t number) { return users.FindUser(number)->Node; }

    QTreeWidget userView;
    QTreeWidget contactView;
    TMessengerTree users { userView };
};

} // namespace

TEST_F(GuiPeople, UsersArePlacedByLevel) {
    // A caption ends in (online/members), counting direct members only: Admin shows 0/1 for Team
    // Lead, while The Boss counts for Sub.
    EXPECT_EQ(
        ChildTexts(userView, nullptr), (std::vector<std::string> { "Admin (0/1)", "Sales (0/3)" }));
    EXPECT_EQ(ChildTexts(userView, GroupNode(0)),
        (std::vector<std::string> { "Bob Smith", "Carl Wu", "Jane Doe" }));
    EXPECT_EQ(ChildTexts(userView, GroupNode(1)),
        (std::vector<std::string> { "Sub (0/1)", "Team Lead" }));
    EXPECT_EQ(Text(UserNode(104)->parent()), "Sub (0/1)");
    // Of the ten records three are groups and two are dropped users, which leaves five.
    EXPECT_EQ(users.UserCount(), 5);
    EXPECT_EQ(users.IndexOfUser(900), -1);
    EXPECT_EQ(users.IndexOfUser(901), -1);
    // The second argument is the index where the search starts. User 102 stands at 1 and is found
    // from there; 101 stands at 0 and is missed; a start past the end finds nothing.
    EXPECT_EQ(users.IndexOfUser(102, 1), 1);
    EXPECT_EQ(users.IndexOfUser(101, 1), -1);
    EXPECT_EQ(users.IndexOfUser(101, 99), -1);
    EXPECT_EQ(users.GetGroup(0)->Value, 77);
    EXPECT_EQ(TreeAdapter::image(*GroupNode(0)), miGroupClosed);
    EXPECT_EQ(TreeAdapter::image(*UserNode(101)), 3);
    // Expanding and collapsing must change the icon without a call to the tree, so this covers the
    // link from the widget's own signals.
    GroupNode(0)->setExpanded(true);
    EXPECT_EQ(TreeAdapter::image(*GroupNode(0)), miGroupOpen);
    GroupNode(0)->setExpanded(false);
    EXPECT_EQ(TreeAdapter::image(*GroupNode(0)), miGroupClosed);
}

TEST_F(GuiPeople, PresenceMovesTheOnlineCount) {
    // The steps build on each other. Going from available to away keeps the count at 1, since both
    // are online; a count that rose on every change would show 2 here. Away and idle share icon 5.
    const struct {
        uint8_t presence;
        const char* caption;
        int image;
    } steps[] = {
        { psAvailable, "Sales (1/3)", 4 },
        { psAway, "Sales (1/3)", 5 },
        { psNotSignedIn, "Sales (0/3)", 3 },
        { psIdle, "Sales (1/3)", 5 },
    };
    for (const auto& step : steps) {
        EXPECT_EQ(users.SetUserStatus(101, step.presence), 0);
        EXPECT_EQ(Text(GroupNode(0)), step.caption) << int(step.presence);
        EXPECT_EQ(TreeAdapter::image(*UserNode(101)), step.image) << int(step.presence);
    }
    // Setting the status a user already has still succeeds with 0; only an unknown number gives
    // -1.
    EXPECT_EQ(users.SetUserStatus(101, psIdle), 0);
    EXPECT_EQ(users.SetUserStatus(999, psAvailable), -1);
    users.SetUserStatus(103, psAvailable);
    // A recount from scratch must agree with the running count: 101 is idle and 103 available,
    // which makes 2 of 3.
    users.RecountGroups();
    EXPECT_EQ(Text(GroupNode(0)), "Sales (2/3)");
}

TEST_F(GuiPeople, CaptionModeRecaptionsAndResorts) {
    users.SetCaptionMode(cmNameAndUserID);
    EXPECT_EQ(ChildTexts(userView, GroupNode(0)),
        (std::vector<std::string> { "Bob Smith (zsmith)", "Carl Wu (cwu)", "Jane Doe (jdoe)" }));
    // By ID the order changes: Bob Smith, first by name, goes last as zsmith. The nodes must
    // therefore be sorted again and not just given new text.
    users.SetCaptionMode(cmUserID);
    EXPECT_EQ(
        ChildTexts(userView, GroupNode(0)), (std::vector<std::string> { "cwu", "jdoe", "zsmith" }));
}

TEST_F(GuiPeople, ContactsFollowTheirUsersAndOneCountingRule) {
    // The statuses are set before the contacts are loaded, so the captions below also show that
    // loading picks up the presence a user already has.
    users.SetUserStatus(101, psAway);
    users.SetUserStatus(102, psAvailable);
    TStreamData record;
    // One contact for each case: 101 matches its user, 102 matches but is not approved, 999 has no
    // user, and 103 names a user whose ID is a different one. The last also names group 0, which
    // is not in the record.
    SetRecordBytes(record,
        NamedU16("VER", 1) + NamedI32("GRP_CNT", 1)
            + Sub(IdI32(2, 5) + IdU8(1, mkGroup) + IdStr(3, "Friends") + IdI32(4, 0))
            + NamedI32("USR_CNT", 4) + ContactRec(1, 101, "jdoe", 5, bsApproved)
            + ContactRec(2, 102, "zsmith", 5, bsNotApproved)
            + ContactRec(3, 999, "ghost", 5, bsApproved)
            + ContactRec(4, 103, "wrongid", 0, bsApproved));
    TMyBuddyTree contacts(contactView, users);
    contacts.LoadFromStream(record);

    TMyBuddy* jane = contacts.GetBuddy(contacts.IndexOfBuddy(101));
    TMyBuddy* bob = contacts.GetBuddy(contacts.IndexOfBuddy(102));
    TMyBuddy* ghost = contacts.GetBuddy(contacts.IndexOfBuddy(999));
    TMyBuddy* wrong = contacts.GetBuddy(contacts.IndexOfBuddy(103));
    QTreeWidgetItem* friends = contacts.GetGroup(0)->Node;
    // The contact's state goes before the user's presence: Bob is available but shows "Not
    // Approved". A contact without a linked user shows its ID, as there is no user to take a name
    // from.
    const struct {
        const TMyBuddy* contact;
        const char* caption;
        int image;
    } shown[] = {
        { jane, "Jane Doe - Away", miAway },
        { bob, "Bob Smith - Not Approved", 2 },
        { ghost, "ghost - Retired", miRetired },
        { wrong, "wrongid - Retired", miRetired },
    };
    for (const auto& s : shown) {
        EXPECT_EQ(Text(s.contact->Node), s.caption);
        EXPECT_EQ(s.contact->ImageIndex(), s.image) << s.caption;
    }
    EXPECT_EQ(users.FindUser(101)->Contact, jane);
    // A matching number is not enough for a link, the ID has to match too. With no group to go
    // under, the node stands at the top level.
    EXPECT_EQ(wrong->User, nullptr);
    EXPECT_EQ(wrong->Node->parent(), nullptr);
    jane->SetUnreadCount(2);
    EXPECT_EQ(Text(jane->Node), "Jane Doe - Away (2)");
    EXPECT_EQ(jane->OpenConversationCount(), 2);
    // A negative count must show no number at all, like zero.
    jane->SetUnreadCount(-3);
    EXPECT_EQ(Text(jane->Node), "Jane Doe - Away");

    // Every contact under the group is a member; only approved ones with an online user
    // are online, whichever operation ran last.
    EXPECT_EQ(Text(friends), "Friends (1/3)");
    // The steps run in this order on one tree, each starting from the counts the step before left.
    // Bob's approval gives 2/3, Jane's sign-out 1/3, removing the retired contact lowers only the
    // members to 1/2, and removing Bob lowers both to 0/1. Setting a state that is already set
    // returns null to say that nothing changed.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* caption;
    } steps[] = {
        { "refresh all", [&] { contacts.RefreshAll(); }, "Friends (1/3)" },
        { "approve", [&] { EXPECT_EQ(contacts.SetBuddyState(102, bsApproved), bob); },
            "Friends (2/3)" },
        { "same state", [&] { EXPECT_EQ(contacts.SetBuddyState(102, bsApproved), nullptr); },
            "Friends (2/3)" },
        { "user signs out",
            [&] {
                // The status goes to the user tree first; RefreshBuddy then reads it from there
                // and returns the contact it brought up to date.
                users.SetUserStatus(101, psNotSignedIn);
                EXPECT_EQ(contacts.RefreshBuddy(101), jane);
            },
            "Friends (1/3)" },
        { "remove retired", [&] { contacts.RemoveItem(ghost, true); }, "Friends (1/2)" },
        { "remove online", [&] { contacts.RemoveItem(bob, true); }, "Friends (0/1)" },
    };
    for (const auto& step : steps) {
        step.run();
        EXPECT_EQ(Text(friends), step.caption) << step.what;
    }
    EXPECT_EQ(Text(jane->Node), "Jane Doe");
    // Removing a contact must also clear the pointer its user holds, or the user would point at a
    // removed entry.
    EXPECT_EQ(users.FindUser(102)->Contact, nullptr);
    EXPECT_EQ(contacts.BuddyCount(), 2);

    // A group removed with a contact still under it leaves the contact without a node.
    contacts.RemoveItem(contacts.GetGroup(0), true);
    EXPECT_EQ(contacts.GroupCount(), 0);
    EXPECT_EQ(jane->Node, nullptr);
    // Refreshing a contact that has no node must do nothing harmful, and its icon index is then
    // -1.
    jane->Refresh();
    EXPECT_EQ(jane->ImageIndex(), -1);

    // The link runs both ways, so clearing the users has to reset it in the contacts that remain.
    users.Clear();
    EXPECT_EQ(jane->User, nullptr);
}

// A list naming one user twice links the first entry only; clearing the users then
// leaves no entry at a freed user.
TEST_F(GuiPeople, ASecondContactOfOneUserStaysUnlinked) {
    users.SetUserStatus(101, psAvailable);
    TStreamData record;
    SetRecordBytes(record,
        NamedU16("VER", 1) + NamedI32("GRP_CNT", 0) + NamedI32("USR_CNT", 2)
            + ContactRec(1, 101, "jdoe", 0, bsApproved)
            + ContactRec(2, 101, "jdoe", 0, bsApproved));
    TMyBuddyTree contacts(contactView, users);
    contacts.LoadFromStream(record);
    ASSERT_EQ(contacts.BuddyCount(), 2);
    TMyBuddy* first = contacts.GetBuddy(0);
    TMyBuddy* second = contacts.GetBuddy(1);
    EXPECT_EQ(users.FindUser(101)->Contact, first);
    EXPECT_EQ(second->User, nullptr);
    // The second entry falls back to its ID for want of a user, but is not marked retired as a
    // contact of an unknown user would be.
    EXPECT_EQ(Text(second->Node), "jdoe");
    users.Clear();
    // The refresh reads each contact's user, so a pointer left over from before Clear would be
    // followed here.
    contacts.RefreshAll();
    EXPECT_EQ(first->User, nullptr);
}

// A user's first entry by number is a retired one with an old ID: presence and state
// changes still reach the entry linked to him, and the retired one stays as it is.
TEST_F(GuiPeople, ChangesOfAUserReachHisLinkedEntryBehindARetiredOne) {
    TStreamData record;
    SetRecordBytes(record,
        NamedU16("VER", 1) + NamedI32("GRP_CNT", 1)
            + Sub(IdI32(2, 5) + IdU8(1, mkGroup) + IdStr(3, "Friends") + IdI32(4, 0))
            + NamedI32("USR_CNT", 2) + ContactRec(1, 101, "janed", 5, bsApproved)
            + ContactRec(2, 101, "jdoe", 5, bsApproved));
    TMyBuddyTree contacts(contactView, users);
    contacts.LoadFromStream(record);
    // FindBuddy takes the contact's own number, here 1 and 2, whereas FindBuddyOfUser takes the
    // user's.
    TMyBuddy* retired = contacts.FindBuddy(1);
    TMyBuddy* linked = contacts.FindBuddy(2);
    // FindBuddyOfUser returns the first entry with that user number, linked or not. Code that
    // passes on a user's change needs LinkedBuddyOfUser, or it would update the retired entry.
    ASSERT_EQ(contacts.FindBuddyOfUser(101), retired);
    EXPECT_EQ(contacts.LinkedBuddyOfUser(101), linked);
    EXPECT_EQ(contacts.LinkedBuddyOfUser(102), nullptr) << "a user without a contact";
    QTreeWidgetItem* friends = contacts.GetGroup(0)->Node;
    const struct {
        const char* what;
        std::function<TMyBuddy*()> run;
        const char* caption;
        int image;
        const char* group;
    } steps[] = {
        { "signs in",
            [&] {
                // The old online state has to be read before the status changes, because
                // afterwards it can no longer be told from the user.
                const bool was = IsOnlineContact(*linked);
                users.SetUserStatus(101, psAvailable);
                return contacts.RefreshPresence(101, was);
            },
            "Jane Doe", StatusImageIndex(psAvailable), "Friends (1/2)" },
        { "goes away",
            [&] {
                users.SetUserStatus(101, psAway);
                return contacts.RefreshBuddy(101);
            },
            "Jane Doe - Away", miAway, "Friends (1/2)" },
        { "blocked", [&] { return contacts.SetBuddyState(101, bsBlocked); }, "Jane Doe - Blocked",
            2, "Friends (0/2)" },
    };
    // The retired entry stays a member throughout, so the group shows 2 members while the online
    // part goes 1, 1, 0. Blocking takes the contact offline in the count though its user is only
    // away.
    for (const auto& step : steps) {
        EXPECT_EQ(step.run(), linked) << step.what;
        EXPECT_EQ(Text(linked->Node), step.caption) << step.what;
        EXPECT_EQ(linked->ImageIndex(), step.image) << step.what;
        EXPECT_EQ(Text(friends), step.group) << step.what;
        EXPECT_EQ(Text(retired->Node), "janed - Retired") << step.what;
        EXPECT_EQ(retired->State, bsRetired) << step.what;
    }
}

// The lookups by number stay right as contacts come and go, and a presence change or a
// move keeps each group's counts as a full recount gives them.
TEST_F(GuiPeople, LookupsMovesAndPresenceKeepTheCountsOfAFullRecount) {
    TStreamData record;
    SetRecordBytes(record,
        NamedU16("VER", 1) + NamedI32("GRP_CNT", 2)
            + Sub(IdU8(1, mkGroup) + IdI32(2, 50) + IdStr(3, "Near") + IdI32(4, 0))
            + Sub(IdU8(1, mkGroup) + IdI32(2, 51) + IdStr(3, "Far") + IdI32(4, 0))
            + NamedI32("USR_CNT", 3) + ContactRec(1, 101, "jdoe", 50, bsApproved)
            + ContactRec(2, 101, "jdoe", 51, bsApproved)
            + ContactRec(3, 102, "zsmith", 50, bsApproved));
    TMyBuddyTree contacts(contactView, users);
    contacts.LoadFromStream(record);
    TMessengerGroup* near = contacts.FindGroup(50);
    TMessengerGroup* far = contacts.FindGroup(51);
    ASSERT_TRUE(near && far);
    EXPECT_EQ(contacts.FindGroup(99), nullptr);
    EXPECT_EQ(contacts.FindBuddy(3)->UserNo, 102);
    EXPECT_EQ(contacts.FindBuddyOfUser(101), contacts.FindBuddy(1)) << "the first of two";

    // Notes the counts as the last operation left them, recounts the group and compares the two.
    // The recount stays in place, so a wrong count in one step does not carry over into the next.
    const auto counts = [&](TMessengerGroup* group) {
        const auto shown = std::make_pair(group->OnlineCount, group->MemberCount);
        contacts.RecountGroup(*group);
        EXPECT_EQ(shown, std::make_pair(group->OnlineCount, group->MemberCount)) << group->Name;
        return Text(group->Node);
    };
    // Covers coming online, staying online under another status, and going offline.
    for (const uint8_t presence : { psAvailable, psAway, psNotSignedIn }) {
        const bool was = IsOnlineContact(*contacts.FindBuddyOfUser(102));
        users.SetUserStatus(102, presence);
        contacts.RefreshPresence(102, was);
        counts(near);
    }
    users.SetUserStatus(102, psAvailable);
    // The loop ended with the user signed out, so the earlier state is false.
    contacts.RefreshPresence(102, false);
    // Bob takes his online count along: Near keeps the signed-out contact 1 and shows 0/1, Far has
    // contacts 2 and 3 and shows 1/2.
    contacts.MoveBuddy(*contacts.FindBuddy(3), *far);
    EXPECT_EQ(counts(near), "Near (0/1)");
    EXPECT_EQ(counts(far), "Far (1/2)");
    EXPECT_EQ(contacts.FindBuddy(3)->GroupNo, 51);

    contacts.RemoveItem(contacts.FindBuddy(1), true);
    EXPECT_EQ(contacts.FindBuddyOfUser(101), contacts.FindBuddy(2)) << "the other entry takes over";
    contacts.RemoveItem(contacts.FindBuddy(2), true);
    EXPECT_EQ(contacts.FindBuddyOfUser(101), nullptr);
    // A search that starts at the user's own index still finds him; one that starts just after it
    // does not.
    EXPECT_EQ(users.IndexOfUser(103), users.IndexOfUser(103, users.IndexOfUser(103)));
    EXPECT_EQ(users.IndexOfUser(103, users.IndexOfUser(103) + 1), -1);
    EXPECT_EQ(users.IndexOfUser(4242), -1);
}

TEST_F(GuiPeople, ForgedCountsReturnAtOnce) {
    TStreamData record;
    // The count claims over two billion records and one follows. Loading has to end with the data
    // and must not loop or allocate by the count.
    SetRecordBytes(record, UsersFile(0x7fffffff, GroupRec(0, 10, "Sales")));
    users.LoadFromStream(record);
    // A second load replaces the list from SetUp: one group remains and none of the five users.
    EXPECT_EQ(users.GroupCount(), 1);
    EXPECT_EQ(users.UserCount(), 0);

    // No group record follows the group count, so the group part must stop at once and still leave
    // the contact behind it to be read.
    SetRecordBytes(record,
        NamedI32("GRP_CNT", 0x7fffffff) + NamedI32("USR_CNT", 0x7fffffff)
            + ContactRec(1, 101, "x", 0, bsApproved));
    TMyBuddyTree contacts(contactView, users);
    contacts.LoadFromStream(record);
    EXPECT_EQ(contacts.GroupCount(), 0);
    EXPECT_EQ(contacts.BuddyCount(), 1);

    QTreeWidget groupView;
    TRoleGroupTree groups(&groupView);
    SetRecordBytes(record, UsersFile(0x7fffffff, RoleRec(0, 0, 0, 0, "Org")));
    groups.LoadFromStream(record);
    EXPECT_EQ(groups.NodeCount(), 1);
}

namespace {

// Org > All Users, Zulu, Bravo (user 101) > Team, an alias of Team under Org; one record
// two levels too deep is dropped.
const std::string Groups = UsersFile(7,
    RoleRec(0, 0, 0, 0, "Org") + RoleRec(1, 1, 1, 0, "All Users") + RoleRec(1, 10, 10, 0, "Zulu")
        + RoleRec(3, 99, 99, 10, "Too Deep") + RoleRec(1, 11, 11, 0, "Bravo", { 101 })
        + RoleRec(2, 12, 12, 11, "Team", { 102 }) + RoleRec(1, 13, 12, 0, "Team"));

} // namespace

TEST(GuiRoleGroupTree, LoadsSortsAndMarks) {
    QTreeWidget view;
    TRoleGroupTree tree(&view);
    TStreamData record;
    SetRecordBytes(record, Groups);
    tree.LoadFromStream(record);

    // Seven records less the one that is too deep.
    EXPECT_EQ(tree.NodeCount(), 6);
    EXPECT_EQ(tree.FindNode(99), nullptr);
    QTreeWidgetItem* root = tree.FirstNode()->Item;
    // Siblings are sorted by name, except that All Users goes last in spite of its A.
    EXPECT_EQ(ChildTexts(view, root),
        (std::vector<std::string> { "Bravo", "Team", "Zulu", "All Users" }));
    // Entry 0 is the root. The order follows the sorted view; in the record All Users comes right
    // after Org.
    EXPECT_EQ(tree.DocumentOrder()[1]->Group->Name, "Bravo");
    QTreeWidgetItem* alias = tree.FindNode(13)->Item;
    QTreeWidgetItem* bravo = tree.FindNode(11)->Item;
    // Node 13 has the same group number as node 12, which is what makes it an alias with icons of
    // its own.
    EXPECT_EQ(TreeAdapter::image(*alias), rgiAliasClosed);
    EXPECT_EQ(TreeAdapter::image(*bravo), rgiGroupClosed);
    alias->setExpanded(true);
    bravo->setExpanded(true);
    EXPECT_EQ(TreeAdapter::image(*alias), rgiAliasOpen);
    EXPECT_EQ(TreeAdapter::image(*bravo), rgiGroupOpen);

    TIntArray groups;
    // User 102 is a member of Team only. Collected are All Users, Team and Team's parent Bravo;
    // the stars go to Bravo and to the alias of Team, but not to All Users or the root.
    tree.CollectUserGroups(102, groups, true);
    EXPECT_EQ(groups.ToCommaText(), "1,12,11");
    EXPECT_EQ(ChildTexts(view, root),
        (std::vector<std::string> { "Bravo*", "Team*", "Zulu", "All Users" }));
    EXPECT_EQ(Text(root), "Org");
}

TEST(GuiRoleGroupTree, SavedTreeLoadsIntoACopy) {
    QTreeWidget view;
    TRoleGroupTree tree(&view);
    TStreamData record;
    SetRecordBytes(record, Groups);
    tree.LoadFromStream(record);
    TStreamData saved;
    tree.SaveToStream(saved);

    QTreeWidget copyView;
    TRoleGroupTree copy(&copyView);
    copy.LoadFromStream(saved);
    TStreamData again;
    copy.SaveToStream(again);
    // Saving the copy again must give the same bytes, so nothing is lost or reordered on the way.
    // Hex makes a difference readable in the failure text.
    EXPECT_EQ(Hex(again.Stream().Bytes()), Hex(saved.Stream().Bytes()));
    // Must hold before the loop, which indexes both lists by the size of one.
    ASSERT_EQ(copy.NodeCount(), tree.NodeCount());
    const auto original = tree.DocumentOrder();
    const auto copied = copy.DocumentOrder();
    for (size_t i = 0; i < copied.size(); ++i) {
        EXPECT_EQ(copied[i]->Group->NodeNo, original[i]->Group->NodeNo);
        EXPECT_EQ(copied[i]->Level(), original[i]->Level());
        EXPECT_EQ(copied[i]->Group->Members, original[i]->Group->Members);
    }

    // A tree without a widget accepts the load and stays empty.
    TRoleGroupTree viewless(nullptr);
    viewless.LoadFromStream(saved);
    EXPECT_EQ(viewless.NodeCount(), 0);
}

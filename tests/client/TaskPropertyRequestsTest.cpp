/*
 * Checks which containers a user may move to a new state and what the property changes put on the
 * wire. One group of tests calls the rule functions directly: which states an owner may choose,
 * which targets stay in a list for a new status, and whether two classes differ in field group.
 * The other group writes request bodies into a TStreamData and compares them, byte for byte, with
 * a body put together from labelled values in stream order. The icon reply is applied to records
 * in memory, steered by the same kind of change bits and field group flags that the icon writer
 * takes and returns.
 */
#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcChangeColor.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "client/tasks/srcSelectCoordinator.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTeams.h"
#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/PropertyFixtures.h"
#include "tests/client/RightStrings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace recbytes;
using testsupport::Hex;

namespace {

using rightstest::Manage;
using rightstest::ReadOnly;

using Fixture = proptest::Project;

// Two classes of one field group and one of another, with the no-class entry first.
using Classes = proptest::Classes;

} // namespace

TEST(PropertyFreeStates, AnOwnerWithoutTheManageRightMayMoveWithinHisStageGroup) {
    struct Case {
        const char* name;
        int32_t ownerNo;
        bool top;
        bool statusIconMode;
        int state;
        TOwnedStates expected;
    };
    const Case cases[] = {
        { "another owner", 9, false, true, 7, TOwnedStates::None },
        { "another owner, top coordinator", 9, true, true, 7, TOwnedStates::None },
        { "top coordinator owns it", 7, true, false, 25, TOwnedStates::All },
        { "supportive-icon mode", 7, false, false, 0, TOwnedStates::None },
        { "I - To-Do", 7, false, true, 0, TOwnedStates::ToDoAndReview },
        { "II - Review", 7, false, true, 7, TOwnedStates::ToDoAndReview },
        { "IV - Review", 7, false, true, 19, TOwnedStates::ToDoAndReview },
        { "I - Signed I", 7, false, true, 2, TOwnedStates::None },
        { "II - Signed II", 7, false, true, 9, TOwnedStates::SignedIIAndComplete },
        { "III - Complete", 7, false, true, 16, TOwnedStates::SignedIIAndComplete },
        { "I - On Hold", 7, false, true, 5, TOwnedStates::None },
        { "Finished", 7, false, true, 26, TOwnedStates::None },
        { "a state byte out of the table", 7, false, true, 200, TOwnedStates::None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaskInfo task;
        task.OwnerNo = c.ownerNo;
        task.StatusIconMode = c.statusIconMode;
        // The table holds the state as an int and the record as one byte. 200 still fits the byte,
        // so the last row reaches the lookup as 200 and must come back as None rather than read
        // past the known states.
        task.Status = static_cast<uint8_t>(c.state);
        EXPECT_EQ(OwnedFreeStates(task, 7, c.top), c.expected);
    }
}

// The same function takes the team record through the common base type. No icon mode is set here,
// and state 1 still yields its group, so the check for supportive-icon mode must apply to tree
// containers only.
TEST(PropertyFreeStates, ATeamTaskHasNoIconModeToStopIt) {
    TTeamTaskData task;
    task.OwnerNo = 7;
    task.Status = 1;
    EXPECT_EQ(OwnedFreeStates(task, 7, false), TOwnedStates::ToDoAndReview);
}

TEST(PropertyFreeStates, ANewStateDropsTheOwnedContainersOutsideItsGroup) {
    Fixture f;
    TTaskInfo& review = f["Design"]; // II - Review, owned
    review.Status = 7;
    review.OwnerNo = 7;
    review.OwnerID = "alice";
    // Without the manage right, the owner's state group is the only ground on which this target
    // can stay. With Manage it would be kept for any status, as the third target is, and the rows
    // would prove nothing.
    review.Rights = ReadOnly;
    TTaskInfo& complete = f["Docs"]; // III - Complete, owned
    complete.Status = 16;
    complete.OwnerNo = 7;
    complete.OwnerID = "alice";
    complete.Rights = ReadOnly;
    TTaskInfo& managed = f["Build"]; // bob's, but she may manage it
    // State 2 gives an owner no free states, so this target stays in the rows below through its
    // right alone.
    managed.Status = 2;
    managed.Rights = Manage;
    struct Case {
        const char* name;
        uint32_t bits;
        int status;
        bool top;
        std::vector<TTaskBase*> kept;
    };
    // Worked through for status 19: review stands in state 7, whose group holds 19, so it stays;
    // complete stands in 16, whose group does not, so it goes. Without StatusBit the status value
    // is ignored and nothing is dropped, although 0 would have struck out complete.
    const Case cases[] = {
        { "I - To-Do", StatusBit, 0, false, { &review, &managed } },
        { "IV - Review", StatusBit, 19, false, { &review, &managed } },
        { "II - Signed II", StatusBit, 9, false, { &complete, &managed } },
        { "I - Signed I keeps only the managed one", StatusBit, 2, false, { &managed } },
        { "no new status", ClassBit | SupportiveIconBit, 0, false,
            { &review, &complete, &managed } },
        { "top coordinator", StatusBit, 2, true, { &review, &complete, &managed } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function shortens the vector it is given, so each case needs a fresh list. The
        // comparison below is on pointers in order, which also proves that the targets left over
        // keep their sequence.
        std::vector<TTaskBase*> targets { &review, &complete, &managed };
        DropNonFreeTargets(targets, c.bits, c.status, 7, "alice", c.top);
        EXPECT_EQ(targets, c.kept);
    }
}

// The flag tells whether the field group changes, not whether the class does: Design to Review is
// another class but the same group, so it is false. An empty class, a class without a group and
// one missing from the list count alike as no group, which is why Gone to Plain is false and Gone
// to Build is true.
TEST(PropertyFreeStates, FieldGroupFlagNeedsAnotherClassOfAnotherGroup) {
    const Classes classes;
    struct Case {
        const char* from;
        const char* to; // nullptr: no entry chosen
        bool flag;
    };
    const Case cases[] = {
        { "Design", "Design", false },
        { "Design", "Review", false }, // the same group
        { "Design", "Build", true },
        { "Design", "", true },
        { "Design", nullptr, true },
        { "", "Design", true },
        { "", "", false },
        { "", "Plain", false }, // neither has a group
        { "Gone", "Plain", false }, // a class not in the list has none
        { "Gone", "Build", true },
    };
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so the missing entry gets a text of
        // its own here and is passed on as nullptr below.
        SCOPED_TRACE(std::string(c.from) + " -> " + (c.to ? c.to : "(none)"));
        EXPECT_EQ(FieldGroupFlag(classes.list, c.from, c.to ? classes[c.to] : nullptr), c.flag);
    }
}

TEST(PropertyRequests, IconBodiesCarryContainerDetailsOnlyForAnActiveState) {
    Fixture f;
    const Classes classes;
    // Differing classes on the targets make the flags differ. With the empty class chosen, Docs
    // leaves the group of Build and gets true, while the project and the team task get false.
    f["Design"].ClassID = "Design";
    f["Docs"].ClassID = "Build";
    f["Docs"].OwnerNo = 21;
    f["Docs"].OwnerIsGroup = true;
    const std::vector<TTaskBase*> targets { &f["Apollo"], &f["Docs"], &f.team };
    // The two numbers that come before the container number for tree containers. The team task has
    // 0 in the first place instead, so its entry is written out in full in the expected bodies.
    const std::string head = Int(10) + Int(12);

    struct Case {
        const char* name;
        TIconChange change;
        std::string expected;
        std::vector<bool> flags;
    };
    // The initializers are class ID, class entry, status, supportive icon, virtual and the change
    // bits. The writer sends each value whether or not its bit is set: status 3 goes out here
    // although only the supportive icon changes. The receiver tells them apart by I1 to I4, which
    // stand for class, status, supportive icon and virtual in that order.
    TIconChange supportive { "Design", classes["Design"], 3, 11, false, SupportiveIconBit };
    TIconChange onHold { "Design", classes["Design"], 5, 11, true, StatusBit | VirtualBit };
    TIconChange review { "", classes[""], 1, -1, false, StatusBit | ClassBit };
    const std::string fields = Str("Design", "CLASSID");
    // Each target has its numbers and its field group flag. Only in the last row, where CHANGED is
    // true, does more follow: a flag for a tree container, then owner number, group flag, name,
    // and the name and number paths of its ancestors. For Docs these are "Apollo\Design\" and
    // "0|1|", so the container itself is not part of either path.
    const Case cases[] = {
        { "supportive icon only", supportive,
            fields + Int(3, "STATUS") + Int(11, "SUPPORT") + Bool(false, "VIRTUAL")
                + Bool(false, "I1") + Bool(false, "I2") + Bool(true, "I3") + Bool(false, "I4")
                + Bool(false, "CHANGED") + Int(3, "CNT") + head + Int(0) + Bool(true) + head
                + Int(2) + Bool(true) + Int(0) + Int(12) + Int(5) + Bool(true),
            { true, true, true } },
        { "I - On Hold is no active state", onHold,
            fields + Int(5, "STATUS") + Int(11, "SUPPORT") + Bool(true, "VIRTUAL")
                + Bool(false, "I1") + Bool(true, "I2") + Bool(false, "I3") + Bool(true, "I4")
                + Bool(false, "CHANGED") + Int(3, "CNT") + head + Int(0) + Bool(true) + head
                + Int(2) + Bool(true) + Int(0) + Int(12) + Int(5) + Bool(true),
            { true, true, true } },
        { "I - Review, every tree container with its place", review,
            Str("", "CLASSID") + Int(1, "STATUS") + Int(-1, "SUPPORT") + Bool(false, "VIRTUAL")
                + Bool(true, "I1") + Bool(true, "I2") + Bool(false, "I3") + Bool(false, "I4")
                + Bool(true, "CHANGED")
                + Int(3, "CNT")
                // the project's own node has no parent: both paths empty
                + head + Int(0) + Bool(false) + Bool(true) + Int(9) + Bool(false) + Str("Apollo")
                + Long("")
                + Long("")
                // a group owner, two levels down
                + head + Int(2) + Bool(true) + Bool(true) + Int(21) + Bool(true) + Str("Docs")
                + Long("Apollo\\Design\\")
                + Long("0|1|")
                // not a tree container: the flag alone
                + Int(0) + Int(12) + Int(5) + Bool(false) + Bool(false),
            { false, true, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStreamData params;
        std::vector<bool> flags;
        WriteChangeIconsParams(params, c.change, classes.list, targets, flags);
        EXPECT_EQ(Hex(BytesOf(params)), Hex(c.expected));
        // The writer also hands the flags back, one per target in the same order. They are worked
        // out even when ClassBit is not set, as the first two rows show.
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(PropertyRequests, IconReplyChangesWhatTheBitsSay) {
    const Classes classes;
    struct Case {
        const char* name;
        uint32_t bits;
        bool fieldGroupFlag;
        // status, supportive icon, class, class data, virtual after the reply
        int status;
        int support;
        const char* classId;
        const char* classData;
        bool isVirtual;
    };
    // The change applied below holds a new value for each property at once, so a row proves that
    // only the property named by its bit is taken over. Class data is emptied only if the class
    // changes and the flag is true: the first row has the flag without ClassBit and keeps "x=1".
    const Case cases[] = {
        { "nothing but the log count", 0, true, 2, 4, "Design", "x=1", false },
        { "status", StatusBit, false, 9, 4, "Design", "x=1", false },
        { "supportive icon", SupportiveIconBit, false, 2, 13, "Design", "x=1", false },
        { "class of the same group", ClassBit, false, 2, 4, "Build", "x=1", false },
        { "class of another group", ClassBit, true, 2, 4, "Build", "", false },
        { "virtual", VirtualBit, false, 2, 4, "Design", "x=1", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTaskInfo tree;
        TTeamTaskData team;
        for (TTaskBase* t : std::vector<TTaskBase*> { &tree, &team }) {
            t->Status = 2;
            t->ClassID = "Design";
            t->ClassData = "x=1";
            t->LogCount = 4;
        }
        tree.SupportiveIcon = 4;
        const TIconChange change { "Build", classes["Build"], 9, 13, true, c.bits };
        // The flags run parallel to the targets, so both lists must have the same length and
        // order. The log count goes from 4 to 5 and the date is set even when no bit is.
        ApplyIconChange(change, 45000.5, { &tree, &team }, { c.fieldGroupFlag, c.fieldGroupFlag });
        EXPECT_EQ(tree.Status, c.status);
        EXPECT_EQ(tree.SupportiveIcon, c.support);
        EXPECT_EQ(tree.ClassID, c.classId);
        EXPECT_EQ(tree.ClassData, c.classData);
        EXPECT_EQ(tree.Virtual, c.isVirtual);
        for (const TTaskBase* t : std::vector<const TTaskBase*> { &tree, &team }) {
            EXPECT_EQ(t->LogCount, 5);
            EXPECT_EQ(t->LastLogDate, 45000.5);
            EXPECT_EQ(t->ClassData, c.classData);
            EXPECT_EQ(t->Status, c.status);
        }
    }
}

// Colours need no ancestors or owner: after the two colours and the count there are just two
// numbers per target, 12 and the container's own. The number that leads a tree container's entry
// in the icon body is absent here.
TEST(PropertyRequests, ColourBodyNamesEachTargetByProjectAndContainer) {
    Fixture f;
    TStreamData params;
    WriteChangeColorsParams(params, 0x0000FF, 0x00E0FFFF, { &f["Docs"], &f.team });
    EXPECT_EQ(Hex(BytesOf(params)),
        Hex(Int(0xFF, "COLOR") + Int(0xE0FFFF, "BGCOLOR") + Int(2, "CNT") + Int(12) + Int(2)
            + Int(12) + Int(5)));
}

TEST(PropertyRequests, OwnerBodyDetailsOnlyTheContainersWhoseOwnerChanges) {
    Fixture f;
    f["Design"].OwnerNo = 21;
    f["Design"].OwnerIsGroup = true; // group 21
    f["Docs"].OwnerNo = 21; // user 21: another owner than group 21
    f.team.OwnerNo = 8;
    const std::vector<TTaskBase*> targets { &f["Design"], &f["Docs"], &f.team };
    const std::string head
        = Str("Dev", "OWNERID") + Int(21, "OWNERNO") + Bool(true, "GROUPOWNER") + Int(3, "CNT");
    TStreamData params;
    WriteChangeOwnerParams(params, "Dev", 21, true, targets);
    // One flag per target says whether its owner changes. Design belongs to group 21 already and
    // adds nothing more. Docs is followed by its numbers, the tree flag, its name and both paths;
    // the team task ends after its own tree flag, which is false.
    EXPECT_EQ(Hex(BytesOf(params)),
        Hex(head + Bool(false) + Bool(true) + Int(10) + Int(12) + Int(2) + Bool(true) + Str("Docs")
            + Long("Apollo\\Design\\") + Long("0|1|") + Bool(true) + Int(0) + Int(12) + Int(5)
            + Bool(false)));

    // Everybody's owner already: flags alone.
    f["Docs"].OwnerIsGroup = true;
    f.team.OwnerNo = 21;
    f.team.OwnerIsGroup = true;
    TStreamData same;
    WriteChangeOwnerParams(same, "Dev", 21, true, targets);
    EXPECT_EQ(Hex(BytesOf(same)), Hex(head + Bool(false) + Bool(false) + Bool(false)));
}

// The same targets are sent twice so that a different one is left unchanged each time: with 0 it
// is Build, with 8 it is Design, each reduced to a single false. A changed container also carries
// its owner number and group flag ahead of the tree flag, as with 3 and true for Build.
TEST(PropertyRequests, CoordinatorBodyCarriesTheOwnerOfEachChangedContainer) {
    Fixture f;
    f["Design"].CoordinatorNo = 8;
    f["Build"].CoordinatorNo = 0;
    f["Build"].OwnerNo = 3;
    f["Build"].OwnerIsGroup = true;
    f.team.CoordinatorNo = 7;
    f.team.OwnerNo = 9;
    const std::vector<TTaskBase*> targets { &f["Design"], &f["Build"], &f.team };
    struct Case {
        const char* id;
        int32_t no;
        std::string expected;
    };
    const Case cases[] = {
        { "unassigned", 0,
            Str("unassigned", "COORDINATORID") + Int(0, "COORDINATORNO") + Int(3, "CNT")
                + Bool(true) + Int(10) + Int(12) + Int(1) + Int(9) + Bool(false) + Bool(true)
                + Str("Design") + Long("Apollo\\") + Long("0|") + Bool(false) + Bool(true) + Int(0)
                + Int(12) + Int(5) + Int(9) + Bool(false) + Bool(false) },
        { "bob", 8,
            Str("bob", "COORDINATORID") + Int(8, "COORDINATORNO") + Int(3, "CNT") + Bool(false)
                + Bool(true) + Int(10) + Int(12) + Int(3) + Int(3) + Bool(true) + Bool(true)
                + Str("Build") + Long("Apollo\\") + Long("0|") + Bool(true) + Int(0) + Int(12)
                + Int(5) + Int(9) + Bool(false) + Bool(false) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TStreamData params;
        WriteChangeCoordinatorParams(params, c.id, c.no, targets);
        EXPECT_EQ(Hex(BytesOf(params)), Hex(c.expected));
    }
}

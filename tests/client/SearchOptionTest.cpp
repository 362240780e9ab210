/*
 * Checks the search options that decide which containers stay visible in a project tree. Criteria
 * are set on a container option and a log option, Evaluate switches on the parts that have any,
 * and the match calls or MarkTree then apply them, with the result list standing for the
 * containers whose logs were found. Most tests are tables whose rows run on a fresh option and
 * container, so one row's changes cannot reach the next. Saved records are compared with bytes
 * spelled out by hand, not with a second run of the writer.
 */
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTeams.h"
#include "foundation/TaskRights.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/DateTime.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/DateTimeOf.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace recbytes;
using testsupport::Hex;

namespace {

// The fields of the record the option writes, spelled out by hand.
std::string StrList(std::initializer_list<std::string_view> items) {
    // A list is a byte of 10, the item count, then each item as one length byte and its
    // characters: "roof" gives a 4 and four letters. The single length byte limits an item to 255
    // characters.
    std::string bytes = std::string(1, char(10)) + Le32(static_cast<int64_t>(items.size()));
    for (std::string_view item : items) {
        bytes += char(item.size());
        bytes += item;
    }
    return bytes;
}
// The 14 is the length of the text, so digits must be exactly fourteen characters, year to
// seconds: 31 March 2024, 23:59 is 20240331235900.
std::string DateTimeText(std::string_view digits) {
    return std::string { char(12), char(14) } + std::string(digits);
}

// The right that makes a container readable here: with it the unread and found-log checks can
// pass, with NoRights they fail.
const std::string ReadLogs = SetRight(NoRights, trIR, true);

// Fills only the member number and the entry type, the two values on which the permission rows
// differ.
std::unique_ptr<TPrjUser> MemberEntry(int32_t member, uint8_t type) {
    auto entry = std::make_unique<TPrjUser>();
    entry->MemberNo = member;
    entry->EntryType = type;
    return entry;
}

// A project "Alpha Works" with "Design Office" > "Drawings" > the container under test, all
// in the full tree; the container starts plain and readable.
struct Project {
    Project() {
        // Project 12 and container 5 form the pair (12, 5) that the result list is asked for
        // further down.
        svc.PrjNo = 12;
        // The root is not made through add, so it gets neither a number nor a FullTreeNode; its
        // name still counts as a place for the containers below it.
        TTaskFullNode* root = full.Add(nullptr, false, std::make_unique<TTaskInfo>(&svc));
        root->Record()->Name = "Alpha Works";
        TTaskFullNode* office = add(root, "Design Office", 3);
        TTaskFullNode* drawings = add(office, "Drawings", 4);
        // The tree owns the record, so task is valid only as long as full keeps this node.
        task = add(drawings, "Second Floor Plan", 5)->Record();
        task->OwnerNo = 7;
        // The IDs and names hold capitals while the keywords are in lower case, so the matching
        // rows pass only if the container's text is lowered before comparing.
        task->OwnerID = "Alice";
        task->CoordinatorID = "Bob";
        task->ClassID = "PLAN";
        // Status and supportive icon have different numbers, so the icon rows can tell which of
        // the two was compared; StatusIconMode says which one the container shows.
        task->Status = 7;
        task->SupportiveIcon = 3;
        task->StatusIconMode = true;
        task->DateKind = dkPeriod;
        task->StartDate = DateTimeOf(2024, 3, 4);
        task->EndDate = DateTimeOf(2024, 3, 8);
        task->LastLogDate = DateTimeOf(2024, 3, 6, 10);
        task->Read = false;
        task->Rights = ReadLogs;
        task->Permissions.Add(MemberEntry(40, etGroup));
    }
    // Links the record back to its node as well, because the place criterion climbs from the
    // record through FullTreeNode to the ancestors' names.
    TTaskFullNode* add(TTaskFullNode* parent, const char* name, int32_t no) {
        TTaskFullNode* node = full.Add(parent, false, std::make_unique<TTaskInfo>(&svc));
        node->Record()->Name = name;
        node->Record()->No = no;
        node->Record()->FullTreeNode = node;
        return node;
    }

    // Declared ahead of the tree so that it is destroyed after it: the records in the tree were
    // built with its address.
    TPrjSvc svc;
    TTaskFullTree full;
    TTaskInfo* task = nullptr;
};

} // namespace

// Keywords are alternatives: an empty list accepts every text, otherwise one hit is enough.
// "second floor" passes with "roof" and "sec" on the second keyword alone, and "bob" fails "${me}"
// but passes on "bo". The placeholder is not searched for as text, so "x${me}y" does not match it.
TEST(MatchKeywords, SubstringsAndTheSignedInUser) {
    struct Case {
        const char* text;
        TStringList keywords;
        bool match;
    };
    const Case cases[] = {
        { "anything", {}, true }, { "", {}, true }, { "second floor", { "floor" }, true },
        { "second floor", { "roof", "sec" }, true },
        { "second floor", { "Floor" }, false }, // case-sensitive: callers pass lower case
        { "second floor", { "roof" }, false }, { "alice", { "${me}" }, true },
        { "alice2", { "${me}" }, false }, // "${me}" is the whole ID, not a part
        { "bob", { "${me}", "bo" }, true },
        { "al", { "${ME}" }, false }, // only the exact "${me}" stands for the user
        { "x${me}y", { "${me}" }, false },
        { "", { "" }, true }, // an empty keyword occurs in every text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchKeywords(c.text, "alice", c.keywords), c.match) << c.text;
    }
}

TEST(SearchLogOption, RecordIsTheTenFieldsInOrder) {
    TSearchLogOption option("Alice");
    option.Enabled = true;
    option.Keywords = { "50\\% off", "roof" };
    option.People = { "${me}", "bob" };
    option.ChangedKind = ckBetween;
    option.ChangedFrom = DateTimeOf(2024, 3, 1);
    option.ChangedTo = DateTimeOf(2024, 3, 31, 23, 59);
    // Four different bytes, so a wrong byte order would show in the record.
    option.LogNo = 0x01020304;
    option.KeyScope = lksBody;
    option.PriorityIcons = { 2, 0x1A };
    TStreamData record;
    record.WriteIntegerByName(5, "BEFORE"); // appended after what the record holds
    option.SaveToStream(record);

    // The expected bytes also pin the numbers behind the enums: ckBetween is written as 8 and
    // lksBody as 1. Near the end, the first Int(2) is the count of priority icons, the second is
    // icon 2 itself, and 0x1A is the other icon. The user's ID is not part of the record.
    const std::string expected = Int(5, "BEFORE") + Bool(true) + StrList({ "50\\% off", "roof" })
        + StrList({ "${me}", "bob" }) + Byte(8) + DateTimeText("20240301000000")
        + DateTimeText("20240331235900") + Int(0x01020304) + Byte(1) + Int(2) + Int(2) + Int(0x1A);
    EXPECT_EQ(Hex(record.Stream().Bytes()), Hex(expected));
}

TEST(SearchLogOption, ResetRecordIsTheStartValues) {
    TSearchLogOption option("alice");
    TStreamData record;
    option.SaveToStream(record);
    // A date of zero is written as 30 December 1899, the day from which TDateTime counts. Empty
    // lists still write their leading byte and a zero count, and the start value of the key scope
    // is 2, title and body.
    const std::string expected = Bool(false) + StrList({}) + StrList({}) + Byte(0)
        + DateTimeText("18991230000000") + DateTimeText("18991230000000") + Int(0) + Byte(2)
        + Int(0);
    EXPECT_EQ(Hex(record.Stream().Bytes()), Hex(expected));
}

TEST(SearchLogOption, AssignCopiesEverythingButTheUser) {
    // Every field gets a value other than its start value, so a field that Assign left out would
    // make the two records differ.
    TSearchLogOption source("carol");
    source.Enabled = true;
    source.Keywords = { "a" };
    source.People = { "b" };
    source.ChangedKind = ckPast7Days;
    source.ChangedFrom = 3;
    source.ChangedTo = 4;
    source.KeyScope = lksTitle;
    source.LogNo = 9;
    source.PriorityIcons = { 5 };
    TSearchLogOption copy("alice");
    copy.Assign(source);
    TStreamData a;
    TStreamData b;
    source.SaveToStream(a);
    copy.SaveToStream(b);
    EXPECT_EQ(Hex(a.Stream().Bytes()), Hex(b.Stream().Bytes()));
    // The saved bytes say nothing about the user, so the ID needs a check of its own.
    EXPECT_EQ(copy.UserID(), "alice");

    copy.Reset();
    EXPECT_FALSE(copy.Enabled);
    EXPECT_FALSE(copy.HasCriteria());
    EXPECT_EQ(copy.KeyScope, lksTitleBody);
    EXPECT_EQ(copy.UserID(), "alice");
}

TEST(SearchLogOption, EachCriterionCounts) {
    // Each entry sets just one criterion. The icon list { 0 } counts because it is not empty,
    // whatever number it holds.
    const std::vector<std::function<void(TSearchLogOption&)>> criteria = {
        [](TSearchLogOption& o) { o.LogNo = 1; },
        [](TSearchLogOption& o) { o.PriorityIcons = { 0 }; },
        [](TSearchLogOption& o) { o.Keywords = { "x" }; },
        [](TSearchLogOption& o) { o.People = { "x" }; },
        [](TSearchLogOption& o) { o.ChangedKind = ckLastHour; },
    };
    for (size_t i = 0; i < criteria.size(); ++i) {
        TSearchLogOption option("alice");
        EXPECT_FALSE(option.HasCriteria());
        criteria[i](option);
        EXPECT_TRUE(option.HasCriteria()) << i;
    }
    TSearchLogOption option("alice");
    option.LogNo = -3; // not a log number
    // The key scope and the switch are moved off their start values too, yet neither is a
    // criterion by itself.
    option.KeyScope = lksTitle;
    option.Enabled = true;
    EXPECT_FALSE(option.HasLogNo());
    EXPECT_FALSE(option.HasCriteria());
}

// The hour kinds count back from the exact time, so 15:30 less twelve hours is 03:30. The day
// kinds start at midnight: the last day begins on 9 March at 00:00, and 30 days before 10 March is
// 9 February because February 2024 has 29 days.
TEST(SearchOption, ChangedRangeOfEachKind) {
    const TDateTime now = DateTimeOf(2024, 3, 10, 15, 30);
    struct Case {
        uint8_t kind;
        TDateTime from;
        TDateTime to;
    };
    // No computed range can give this value, so finding it afterwards proves that SetChangedRange
    // left the field alone.
    const TDateTime untouched = -1;
    const Case cases[] = {
        { ckAnytime, untouched, untouched }, { ckLastHour, DateTimeOf(2024, 3, 10, 14, 30), now },
        { ckLast12Hours, DateTimeOf(2024, 3, 10, 3, 30), now },
        { ckLastDay, DateTimeOf(2024, 3, 9), now }, { ckPast2Days, DateTimeOf(2024, 3, 8), now },
        { ckPast3Days, DateTimeOf(2024, 3, 7), now }, { ckPast7Days, DateTimeOf(2024, 3, 3), now },
        { ckPast30Days, DateTimeOf(2024, 2, 9), now },
        { ckBetween, untouched, untouched }, // the dialog's picked days stay
    };
    for (const Case& c : cases) {
        TSearchLogOption option("alice");
        option.ChangedKind = c.kind;
        option.ChangedFrom = untouched;
        option.ChangedTo = untouched;
        option.SetChangedRange(now);
        // Dates are fractions of a day in floating point, where an hour is 1/24, so they are
        // compared with a tolerance of less than a tenth of a millisecond.
        EXPECT_NEAR(option.ChangedFrom, c.from, 1e-9) << int(c.kind);
        EXPECT_NEAR(option.ChangedTo, c.to, 1e-9) << int(c.kind);
    }
}

// Each row changes the option, the container or both, and then asks for a match. Criteria of
// different kinds must all hold, while the values within one list are alternatives.
TEST(SearchTaskOption, EachCriterionOnAProjectContainer) {
    using Setup = std::function<void(TSearchTaskOption&, TTaskInfo&)>;
    struct Case {
        const char* name;
        Setup setup;
        bool match;
    };
    const Case cases[] = {
        { "no criteria", [](auto&, auto&) {}, true },
        { "name keyword", [](auto& o, auto&) { o.Keywords = { "floor" }; }, true },
        { "name keyword, upper case in the name", [](auto& o, auto&) { o.Keywords = { "second" }; },
            true },
        { "name keyword missing", [](auto& o, auto&) { o.Keywords = { "roof" }; }, false },
        { "owner is me", [](auto& o, auto&) { o.People = { "${me}" }; }, true },
        { "owner is someone else",
            [](auto& o, auto& t) {
                // "alice2" contains the user's ID, but "${me}" has to equal the whole owner ID.
                o.People = { "${me}" };
                t.OwnerID = "alice2";
            },
            false },
        { "coordinator keyword", [](auto& o, auto&) { o.CoordinatorKeywords = { "bo" }; }, true },
        { "coordinator is not me", [](auto& o, auto&) { o.CoordinatorKeywords = { "${me}" }; },
            false },
        { "parent's name", [](auto& o, auto&) { o.PlaceKeywords = { "drawings" }; }, true },
        { "grandparent's name", [](auto& o, auto&) { o.PlaceKeywords = { "office" }; }, true },
        { "the project root's name", [](auto& o, auto&) { o.PlaceKeywords = { "alpha" }; }, true },
        { "its own name is no place", [](auto& o, auto&) { o.PlaceKeywords = { "floor" }; },
            false },
        { "no full-tree node",
            [](auto& o, auto& t) {
                // The keyword fits the parent's name, but without a node there is no way up to the
                // ancestors, so the criterion fails.
                o.PlaceKeywords = { "drawings" };
                t.FullTreeNode = nullptr;
            },
            false },
        { "any permission, holds one", [](auto& o, auto&) { o.AnyPermission = true; }, true },
        { "any permission, holds none",
            [](auto& o, auto& t) {
                // The criterion asks for at least one entry of any kind, so an emptied list fails
                // it.
                o.AnyPermission = true;
                t.Permissions.Clear();
            },
            false },
        { "entry held: same member and kind",
            [](auto& o, auto&) {
                // Member 41 is not held and member 40 is, so one held entry out of several is
                // enough. The container has 40 as etGroup while etGroupModifier is asked, so these
                // two types count as the same kind.
                o.Permissions.Add(MemberEntry(41, etUser));
                o.Permissions.Add(MemberEntry(40, etGroupModifier));
            },
            true },
        { "entry of another kind",
            [](auto& o, auto&) { o.Permissions.Add(MemberEntry(40, etUser)); }, false },
        { "period inside the range",
            [](auto& o, auto&) {
                // The range equals the container's period, 4 to 8 March, so both ends are
                // inclusive.
                o.GanttDatesOn = true;
                o.GanttFrom = DateTimeOf(2024, 3, 4);
                o.GanttTo = DateTimeOf(2024, 3, 8);
            },
            true },
        { "period ends after the range",
            [](auto& o, auto&) {
                // The start on 4 March lies inside, but the end on 8 March is past the 7th: the
                // whole period must fit, an overlap is not enough.
                o.GanttDatesOn = true;
                o.GanttFrom = DateTimeOf(2024, 3, 1);
                o.GanttTo = DateTimeOf(2024, 3, 7);
            },
            false },
        { "point inside the range",
            [](auto& o, auto& t) {
                // Only the start date counts for a point. It falls on the last day of the range,
                // and the end date of 8 March, still set on the container, is ignored.
                o.GanttDatesOn = true;
                o.GanttFrom = DateTimeOf(2024, 3, 1);
                o.GanttTo = DateTimeOf(2024, 3, 4);
                t.DateKind = dkPoint;
            },
            true },
        { "point after the range",
            [](auto& o, auto& t) {
                o.GanttDatesOn = true;
                o.GanttFrom = DateTimeOf(2024, 3, 1);
                o.GanttTo = DateTimeOf(2024, 3, 3);
                t.DateKind = dkPoint;
            },
            false },
        { "no dates never lies in a range",
            [](auto& o, auto& t) {
                // Even the widest range fails here, although the container still has its start and
                // end dates: the date kind decides first.
                o.GanttDatesOn = true;
                o.GanttFrom = 0;
                o.GanttTo = DateTimeOf(9999, 1, 1);
                t.DateKind = dkNone;
            },
            false },
        { "period block counts as a period",
            [](auto& o, auto& t) {
                o.GanttDatesOn = true;
                o.GanttFrom = DateTimeOf(2024, 3, 4);
                o.GanttTo = DateTimeOf(2024, 3, 8);
                t.DateKind = dkPeriodBlock;
            },
            true },
        { "Gantt range off", [](auto&, auto& t) { t.DateKind = dkNone; }, true },
        { "changed inside the range",
            [](auto& o, auto&) {
                // Both ends equal the container's last log date, 6 March 10:00, so this range too
                // includes its limits.
                o.ChangedKind = ckBetween;
                o.ChangedFrom = DateTimeOf(2024, 3, 6, 10);
                o.ChangedTo = DateTimeOf(2024, 3, 6, 10);
            },
            true },
        { "changed before the range",
            [](auto& o, auto&) {
                // The range is filled in by hand, since SetChangedRange is not called here; the
                // last log of 6 March comes before its start.
                o.ChangedKind = ckLastDay;
                o.ChangedFrom = DateTimeOf(2024, 3, 7);
                o.ChangedTo = DateTimeOf(2024, 3, 8);
            },
            false },
        { "status icon in status mode",
            [](auto& o, auto&) {
                // StatusIcons is on from the start, so the list is compared with the status, 7,
                // and one fitting number is enough.
                o.IconNumbers = { 1, 7 };
            },
            true },
        { "status icon not in the list", [](auto& o, auto&) { o.IconNumbers = { 3 }; }, false },
        { "supportive icons asked, status shown",
            [](auto& o, auto&) {
                // Both of the container's numbers are listed, yet it fails: the option asks for
                // supportive icons and the container shows its status.
                o.StatusIcons = false;
                o.IconNumbers = { 3, 7 };
            },
            false },
        { "supportive icon shown and asked",
            [](auto& o, auto& t) {
                // With both sides on supportive icons, the supportive number 3 is compared instead
                // of the status.
                o.StatusIcons = false;
                o.IconNumbers = { 3 };
                t.StatusIconMode = false;
            },
            true },
        { "class in the list",
            [](auto& o, auto&) {
                o.ClassNames = { "X", "PLAN" };
            },
            true },
        { "class compared exactly", [](auto& o, auto&) { o.ClassNames = { "plan" }; }, false },
        { "classes with Supportive fail a status-mode container",
            [](auto& o, auto&) {
                // The class itself is in the list, but the icon mode is checked for classes as
                // well, so the mismatch alone rejects the container.
                o.StatusIcons = false;
                o.ClassNames = { "PLAN" };
            },
            false },
        { "only virtual, not virtual", [](auto& o, auto&) { o.VirtualCriterion = vcOnlyVirtual; },
            false },
        { "only virtual, virtual",
            [](auto& o, auto& t) {
                o.VirtualCriterion = vcOnlyVirtual;
                t.Virtual = true;
            },
            true },
        { "no virtual, virtual",
            [](auto& o, auto& t) {
                o.VirtualCriterion = vcNoVirtual;
                t.Virtual = true;
            },
            false },
        { "unread and readable", [](auto& o, auto&) { o.UnreadOnly = true; }, true },
        { "unread but not readable",
            [](auto& o, auto& t) {
                // The container is still unread; without the read right it does not count as
                // unread for this user.
                o.UnreadOnly = true;
                t.Rights = NoRights;
            },
            false },
        { "read already",
            [](auto& o, auto& t) {
                o.UnreadOnly = true;
                t.Read = true;
            },
            false },
        { "every criterion holds",
            [](auto& o, auto&) {
                // "plan" comes from the container's own name and "works" from the project root, so
                // this row also covers the climb over several levels.
                o.Keywords = { "plan" };
                o.People = { "${me}" };
                o.PlaceKeywords = { "works" };
                o.AnyPermission = true;
                o.IconNumbers = { 7 };
                o.ClassNames = { "PLAN" };
                o.UnreadOnly = true;
                o.VirtualCriterion = vcNoVirtual;
            },
            true },
        { "all hold but one",
            [](auto& o, auto&) {
                // Three criteria hold, but the container is not virtual, and a single failure is
                // enough to reject it.
                o.Keywords = { "plan" };
                o.People = { "${me}" };
                o.PlaceKeywords = { "works" };
                o.VirtualCriterion = vcOnlyVirtual;
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row because some setups damage the container, for example by
        // clearing its permissions or its node.
        Project p;
        // The ID is given in capitals and still has to match the owner "Alice" through "${me}".
        TSearchTaskOption option("ALICE");
        c.setup(option, *p.task);
        EXPECT_EQ(option.MatchTaskInfo(*p.task), c.match);
    }
}

// A coordination container is not in the full tree, so its only place is the project name taken
// from its permit tree. Its icon and class rules also differ from those of a project container.
TEST(SearchTaskOption, CoordinationContainersUseTheirProjectAndStatus) {
    TTaskPermitTree project;
    project.PrjName = "Alpha Works";
    struct Case {
        const char* name;
        std::function<void(TSearchTaskOption&, TTeamTask&)> setup;
        bool match;
    };
    const Case cases[] = {
        { "project name", [](auto& o, auto&) { o.PlaceKeywords = { "works" }; }, true },
        { "other project", [](auto& o, auto&) { o.PlaceKeywords = { "beta" }; }, false },
        { "no project tree",
            [](auto& o, auto& t) {
                o.PlaceKeywords = { "works" };
                t.PermitTree = nullptr;
            },
            false },
        // The status decides, whichever kind of icon the option asks for.
        { "status with Supportive asked",
            [](auto& o, auto&) {
                // The same settings reject a project container in status mode; here the status 7
                // is compared regardless of StatusIcons.
                o.StatusIcons = false;
                o.IconNumbers = { 7 };
            },
            true },
        { "supportive icon is not looked at", [](auto& o, auto&) { o.IconNumbers = { 3 }; },
            false },
        { "class with Supportive asked",
            [](auto& o, auto&) {
                // The class is likewise compared without regard to the icon mode, unlike in the
                // project container's table.
                o.StatusIcons = false;
                o.ClassNames = { "PLAN" };
            },
            true },
        // A coordination container has no permission entries to test.
        { "permission entries are not asked",
            [](auto& o, auto&) { o.Permissions.Add(MemberEntry(40, etUser)); }, true },
        { "unread without a permit node: no read right",
            [](auto& o, auto&) { o.UnreadOnly = true; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTeamTask task;
        task.Name = "Second Floor Plan";
        task.Status = 7;
        task.ClassID = "PLAN";
        // The project tree is shared by all rows and only pointed to, so a setup may drop the
        // pointer but must not change the tree.
        task.PermitTree = &project;
        TSearchTaskOption option("alice");
        c.setup(option, task);
        EXPECT_EQ(option.MatchTeamTask(task), c.match);
    }
}

TEST(SearchTaskOption, StartValuesAndEachCriterionCounts) {
    TSearchTaskOption option("Mixed.Case");
    EXPECT_EQ(option.UserID, "mixed.case");
    EXPECT_TRUE(option.IncludeDescendants);
    EXPECT_TRUE(option.StatusIcons);
    EXPECT_FALSE(option.HasCriteria());
    const std::vector<std::function<void(TSearchTaskOption&)>> criteria = {
        [](auto& o) { o.Keywords = { "x" }; },
        [](auto& o) { o.People = { "x" }; },
        [](auto& o) { o.PlaceKeywords = { "x" }; },
        [](auto& o) { o.CoordinatorKeywords = { "x" }; },
        [](auto& o) { o.AnyPermission = true; },
        [](auto& o) { o.Permissions.Add(MemberEntry(1, etUser)); },
        [](auto& o) { o.GanttDatesOn = true; },
        [](auto& o) { o.IconNumbers = { 0 }; },
        [](auto& o) { o.ClassNames = { "x" }; },
        [](auto& o) { o.ChangedKind = ckBetween; },
        [](auto& o) { o.UnreadOnly = true; },
        [](auto& o) { o.VirtualCriterion = vcNoVirtual; },
    };
    // One option is used throughout, so each turn also proves that Reset removes the criterion
    // just set; one that survived would fail the check after it.
    for (size_t i = 0; i < criteria.size(); ++i) {
        criteria[i](option);
        EXPECT_TRUE(option.HasCriteria()) << i;
        option.Reset();
        EXPECT_FALSE(option.HasCriteria()) << i;
    }
    // Switches that are no criteria.
    option.IncludeDescendants = false;
    option.StatusIcons = false;
    EXPECT_FALSE(option.HasCriteria());
    // Reset turns both switches back on but keeps the user's ID, so an option can be used again
    // for the same user.
    option.Reset();
    EXPECT_TRUE(option.IncludeDescendants);
    EXPECT_TRUE(option.StatusIcons);
    EXPECT_EQ(option.UserID, "mixed.case");
}

// Walks one option through evaluating, switching and resetting, to show that a part without
// criteria can never be on.
TEST(SearchPrjOption, PartsAreOnOnlyWithCriteria) {
    struct Case {
        const char* name;
        bool taskCriteria;
        bool logCriteria;
        bool flag; // given to SetEnabled
    };
    const Case cases[] = {
        { "none", false, false, true },
        { "containers", true, false, true },
        { "logs", false, true, true },
        { "both", true, true, true },
        { "both, switched off", true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSearchPrjOption option("alice");
        EXPECT_FALSE(option.IsActive());
        if (c.taskCriteria) {
            option.TaskOption.Keywords = { "x" };
        }
        if (c.logCriteria) {
            option.LogOption.LogNo = 4;
        }
        // The result tells only whether there are log criteria: with container criteria alone it
        // is false, although the option becomes active.
        EXPECT_EQ(option.Evaluate(), c.logCriteria);
        EXPECT_EQ(option.TaskOption.Enabled, c.taskCriteria);
        EXPECT_EQ(option.IsActive(), c.taskCriteria || c.logCriteria);
        // Passing true does not force a part on: in the "containers" row the log part stays off
        // because it has no criteria.
        option.SetEnabled(c.flag);
        EXPECT_EQ(option.TaskOption.Enabled, c.flag && c.taskCriteria);
        EXPECT_EQ(option.LogOption.Enabled, c.flag && c.logCriteria);
        EXPECT_EQ(option.IsActive(), c.flag && (c.taskCriteria || c.logCriteria));
        option.Reset();
        EXPECT_FALSE(option.IsActive());
        EXPECT_FALSE(option.Evaluate());
    }
}

// With log criteria on, a container must be in the result list, be readable and also pass the
// container criteria. Without them neither the list nor the read right matters, as the first row
// shows.
TEST(SearchPrjOption, LogCriteriaLetThroughOnlyReadableFoundContainers) {
    struct Case {
        const char* name;
        bool logOn;
        bool found; // the search returned (12, 5)
        bool readable;
        bool nameMatches; // with a name criterion on
        bool match;
    };
    const Case cases[] = {
        { "no log criteria", false, false, false, true, true },
        { "found and readable", true, true, true, true, true },
        { "not found", true, false, true, true, false },
        { "found but not readable", true, true, false, true, false },
        { "found, the name fails", true, true, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        p.task->Rights = c.readable ? ReadLogs : std::string(NoRights);
        TSearchPrjOption option("alice");
        option.TaskOption.Keywords = { c.nameMatches ? "floor" : "roof" };
        if (c.logOn) {
            option.LogOption.Keywords = { "x" };
        }
        // Switches on the parts that have criteria; until then they would let every container
        // through.
        option.Evaluate();
        // Pairs of the same numbers the other way round, and of another project.
        option.Results().Add(5, 12);
        option.Results().Add(13, 5);
        if (c.found) {
            option.Results().Add(12, 5);
        }
        EXPECT_EQ(option.MatchTaskInfo(*p.task), c.match);

        // The same row is repeated for a coordination container, which takes its read right from
        // the permit node and not from a Rights string of its own.
        TTaskPermitTree project;
        TTaskPermitNode permit(5);
        permit.Rights = p.task->Rights;
        TTeamTask team;
        team.Name = p.task->Name;
        team.PrjNo = 12;
        team.No = 5;
        team.PermitTree = &project;
        team.PermitNode = &permit;
        EXPECT_EQ(option.MatchTeamTask(team), c.match);
    }
}

TEST(SearchPrjOption, ADisabledContainerPartLetsEverythingThrough) {
    Project p;
    TSearchPrjOption option("alice");
    option.TaskOption.Keywords = { "roof" };
    // The name "Second Floor Plan" has no "roof" in it, so the container is rejected only while
    // the part is on, between Evaluate and SetEnabled(false).
    EXPECT_TRUE(option.MatchTaskInfo(*p.task)); // not evaluated yet
    option.Evaluate();
    EXPECT_FALSE(option.MatchTaskInfo(*p.task));
    option.SetEnabled(false);
    EXPECT_TRUE(option.MatchTaskInfo(*p.task));
}

// Pairs are kept in the order added and duplicates are not merged, so three additions count as
// three and item 1 is (-1, 7). A pair matches only as a whole: (1, 7) mixes halves of two entries
// and is not found.
TEST(TaskNoList, ContainsExactlyThePairsAdded) {
    TTaskNoList list;
    EXPECT_FALSE(list.Contains(0, 0));
    list.Add(1, 2);
    list.Add(-1, 7);
    list.Add(1, 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Contains(1, 2));
    EXPECT_TRUE(list.Contains(-1, 7));
    EXPECT_FALSE(list.Contains(2, 1));
    EXPECT_FALSE(list.Contains(1, 7));
    EXPECT_FALSE(list.Contains(-1, 2));
    EXPECT_EQ(list.GetItem(1).PrjNo, -1);
    EXPECT_EQ(list.GetItem(1).TaskNo, 7);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Contains(1, 2));
}

namespace {

// A displayed tree: its node texts with one level of indent per depth, then the marks.
struct MarkedTree {
    // "name" at the depth given by its leading spaces (two per level).
    explicit MarkedTree(std::initializer_list<const char*> lines) {
        // Holds the nodes from the root down to the last one added. Cutting it to the new line's
        // depth leaves that line's ancestors, with the parent last: after "roof detail" at depth
        // 3, "door" at depth 2 keeps "works" and "roof plan" and goes under the latter. A line may
        // therefore be at most one level deeper than the one before it, and must contain a name.
        std::vector<TTaskViewNode*> path;
        for (const char* line : lines) {
            const std::string text = line;
            const size_t depth = text.find_first_not_of(' ') / 2;
            auto record = std::make_unique<TTaskInfo>(&svc);
            record->Name = text.substr(depth * 2);
            record->Rights = ReadLogs;
            path.resize(depth);
            // The tree gets only a plain pointer; records keeps ownership, and moving the
            // unique_ptr into it does not change the record's address.
            TTaskViewNode* node
                = tree.Add(path.empty() ? nullptr : path.back(), false, record.get(), tnsMarked);
            path.push_back(node);
            records.push_back(std::move(record));
        }
    }
    // "name:state" per node, "+" after the state of an expanded one.
    std::string Marks() const {
        std::string text;
        // Returning true keeps the walk going. Each entry ends in a space, so the expected strings
        // end in one too.
        tree.ForEach([&](TTaskViewNode* n) {
            text += n->Record()->Name + ":" + std::to_string(n->StateIndex)
                + (n->Expanded ? "+" : "") + " ";
            return true;
        });
        return text;
    }

    // Members are destroyed in reverse order, so the tree goes first, then the records its nodes
    // point to, and last the service those records were built with.
    TPrjSvc svc;
    std::vector<std::unique_ptr<TTaskInfo>> records;
    TTaskViewTree tree;
};

} // namespace

TEST(SearchPrjOption, MarkTreeWithAndWithoutSub) {
    struct Case {
        bool sub;
        std::string marks;
    };
    // State 4 is a match of the container's own, 2 a container below a match, and -1 neither.
    // "wall" changes from 2 to -1 without Sub, while "roof detail" stays 4 because its own name
    // matches. "cellar" does not match but is expanded, with "roof window" visible beneath it.
    const Case cases[] = {
        { true,
            "works:-1+ roof plan:4+ wall:2+ roof detail:4 door:2 cellar:-1+ roof window:4 "
            "garden:-1 " },
        { false,
            "works:-1+ roof plan:4+ wall:-1+ roof detail:4 door:-1 cellar:-1+ roof window:4 "
            "garden:-1 " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub ? "with Sub" : "without Sub");
        MarkedTree shown({ "works", "  roof plan", "    wall", "      roof detail", "    door",
            "  cellar", "    roof window", "  garden" });
        TSearchPrjOption option("alice");
        option.TaskOption.Keywords = { "roof" };
        option.TaskOption.IncludeDescendants = c.sub;
        option.Evaluate();
        option.MarkTree(shown.tree);
        EXPECT_EQ(shown.Marks(), c.marks);
    }
}

TEST(SearchPrjOption, MarkTreeOfAnEmptyTreeOrWithoutCriteria) {
    TSearchPrjOption option("alice");
    TTaskViewTree empty;
    option.MarkTree(empty);
    EXPECT_TRUE(empty.IsEmpty());
    // Without criteria every container matches.
    MarkedTree shown({ "works", "  a", "    b" });
    // With descendants excluded, the 4 on "a" and "b" must come from their own match and not from
    // the parent. Evaluate is not called, so no part is on.
    option.TaskOption.IncludeDescendants = false;
    option.MarkTree(shown.tree);
    EXPECT_EQ(shown.Marks(), "works:4+ a:4+ b:4 ");
}

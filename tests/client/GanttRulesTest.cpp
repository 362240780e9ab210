/*
 * Checks the date rules behind the Gantt chart on bars from 1 January 2024, a Monday, so day
 * numbers are also dates. Bar builds a container and its edited copy, a rule changes that copy and
 * sometimes the chart's time item, and ExpectDays compares the outcome. The tests go from snapping
 * and change detection through panel values and drags to lining up bars in a row and moving them
 * past merged blocks. Many are tables whose rows start from a bar over Monday 8th to Friday 12th.
 */
#include "client/detail/srcGanttRules.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/ui/GanttChart.h"
#include "tests/client/GanttDays.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using gantttest::Day;
using gantttest::EndOf;

// A container with its edited copy built as the chart builds it.
std::unique_ptr<TTaskBase> Bar(uint8_t type, int from, int to, bool workDays = true) {
    auto t = std::make_unique<TTaskBase>();
    t->DateKind = type;
    t->StartDate = Day(from);
    t->EndDate = Day(to);
    t->UseWorkingDays = workDays;
    t->WorkingDays = StoreDays(CountWorkDays(Day(from), Day(to)));
    // Has to come last: the tests read the Edit fields, which are filled from the values set
    // above. A test that later alters the stored dates must call it again, or the copy keeps the
    // old ones.
    FillEditedCopy(*t);
    return t;
}

plat::GanttTimeItem TimeItemOf(const TGantData& d) {
    plat::GanttTimeItem item;
    item.Start = d.EditStart;
    item.Stop = d.EditEnd;
    return item;
}

// The edited start lies exactly at midnight and the edited end on the last moment of its day, so a
// one-day bar passes with from equal to to.
void ExpectDays(const TGantData& d, int from, int to, int workDays) {
    EXPECT_EQ(DayOf(d.EditStart), DayOf(Day(from)));
    EXPECT_DOUBLE_EQ(d.EditStart, Day(from));
    EXPECT_DOUBLE_EQ(d.EditEnd, EndOf(to));
    EXPECT_EQ(d.EditWorkingDays, workDays);
}

// In snap mode a start goes to the nearer Monday: the 8th, 9th and 10th give the 8th, while
// Thursday 11th to Sunday 14th give the 15th. An end goes to a Friday: Monday and Tuesday fall
// back to the 5th, and the rest of the week gives the 12th.
TEST(GanttRules, SnapTable) {
    // Monday 8th .. Sunday 14th.
    const int starts[] = { 8, 8, 8, 15, 15, 15, 15 };
    const int ends[] = { 5, 5, 12, 12, 12, 12, 12 };
    for (int i = 0; i < 7; ++i) {
        // The added 0.3 shows that a snapped start keeps its time of day.
        EXPECT_DOUBLE_EQ(SnapStart(Day(8 + i) + 0.3, true), Day(starts[i]) + 0.3) << i;
        EXPECT_DOUBLE_EQ(SnapEnd(Day(8 + i), true), Day(ends[i])) << i;
        EXPECT_DOUBLE_EQ(SnapStart(Day(8 + i), false), Day(8 + i));
        EXPECT_DOUBLE_EQ(SnapEnd(Day(8 + i), false), Day(8 + i));
    }
}

TEST(GanttRules, ChangedAtTheResolutionOfTheSave) {
    // Stored dates come as whole days; the edited end is the end of the day.
    auto t = Bar(dkPeriod, 8, 12);
    EXPECT_FALSE(IsGanttChanged(*t));
    // Saturday and Sunday add no working days, so the count stays at 5 for both ends. A comparison
    // of start and count alone would miss this change.
    t->EditEnd = EndOf(14);
    t->EndDate = Day(13); // only the end moved, Saturday to Sunday
    EXPECT_TRUE(IsGanttChanged(*t));
    // A point's edited end lies on its start day, the 8th, yet the stored end on the 20th does not
    // count as a change.
    auto point = Bar(dkPoint, 8, 20);
    EXPECT_FALSE(IsGanttChanged(*point));
    // The stored count is held within 0 to 65535, the range of an unsigned 16-bit number, instead
    // of wrapping round.
    EXPECT_EQ(StoreDays(70000), 65535);
    EXPECT_EQ(StoreDays(-3), 0);
}

// S and SE are the first and last moments of the start day, and E is the last moment of the end
// day. Table rows pass 0 for a day their change does not concern; Day(0) is 31 December 2023, not
// an empty date.
TGanttPanelValues Panel(uint8_t type, int start, int end) {
    TGanttPanelValues p;
    p.Type = type;
    p.S = Day(start);
    p.SE = EndOf(start);
    p.E = EndOf(end);
    return p;
}

// With working days on, five days from Wednesday 10th are the 10th, 11th, 12th, 15th and 16th, so
// the end becomes the 16th; an end on Friday 19th puts the start on Monday 15th. With them off,
// the other end stays put and a date dragged past it is held there: a start on the 20th becomes
// the 12th.
TEST(GanttRules, ApplyValueByChangeAndType) {
    struct Case {
        const char* name;
        uint8_t type;
        bool workDays;
        int change;
        TGanttPanelValues panel;
        bool applies;
        // These are checked for refused changes too, so a false result must leave the bar as it
        // was. The point rows show 5 because Bar counted the 8th to the 12th, although the edited
        // bar covers one day.
        int from, to, workDaysAfter;
    } cases[] = {
        // None to Period: one day on the start picker's day, 1 working day or 0 at weekends.
        { "type on a weekday", dkNone, true, gcType, Panel(dkPeriod, 10, 10), true, 10, 10, 1 },
        { "type on a Saturday", dkNone, true, gcType, Panel(dkPeriod, 13, 13), true, 13, 13, 0 },
        { "same type", dkPeriod, true, gcType, Panel(dkPeriod, 3, 3), false, 8, 12, 5 },
        // The working-day count stays: the other end follows.
        { "start, working days", dkPeriod, true, gcStart, Panel(0, 10, 0), true, 10, 16, 5 },
        { "end, working days", dkPeriod, true, gcEnd, Panel(0, 0, 19), true, 15, 19, 5 },
        { "start, calendar days", dkPeriod, false, gcStart, Panel(0, 10, 0), true, 10, 12, 3 },
        { "start after the end", dkPeriod, false, gcStart, Panel(0, 20, 0), true, 12, 12, 1 },
        { "end before the start", dkPeriod, false, gcEnd, Panel(0, 0, 2), true, 8, 8, 1 },
        { "end of a point", dkPoint, true, gcEnd, Panel(0, 0, 20), false, 8, 8, 5 },
        { "start of a point", dkPoint, true, gcStart, Panel(0, 17, 0), true, 17, 17, 5 },
        { "block start", dkPeriodBlock, true, gcStart, Panel(0, 9, 0), true, 9, 15, 5 },
        { "actual flag on a block", dkPeriodBlock, true, gcUseActual, Panel(0, 0, 0), false, 8, 12,
            5 },
    };
    for (const Case& c : cases) {
        auto t = Bar(c.type, 8, 12, c.workDays);
        plat::GanttTimeItem item = TimeItemOf(*t);
        EXPECT_EQ(ApplyGanttValue(*t, item, c.change, c.panel), c.applies) << c.name;
        ExpectDays(*t, c.from, c.to, c.workDaysAfter);
        // The time item has to move with the edited copy, or the chart would draw the bar at its
        // old place.
        EXPECT_DOUBLE_EQ(item.Start, t->EditStart) << c.name;
        EXPECT_DOUBLE_EQ(item.Stop, t->EditEnd) << c.name;
    }
}

TEST(GanttRules, ABarNeedsItsTypeAndDates) {
    struct Case {
        const char* name;
        uint8_t type;
        bool start, end;
        bool dated;
    } cases[] = {
        { "period", dkPeriod, true, true, true },
        { "period without dates", dkPeriod, false, false, false },
        { "period without an end", dkPeriod, true, false, false },
        { "block without a start", dkPeriodBlock, false, true, false },
        { "point without an end", dkPoint, true, false, true },
        { "point without a start", dkPoint, false, true, false },
        { "no type", dkNone, true, true, false },
    };
    for (const Case& c : cases) {
        auto t = Bar(c.type, 8, 12);
        // A date of 0 means that none is set. A period or block needs both ends, a point just its
        // start, and a container without a type has no bar whatever its dates.
        t->StartDate = c.start ? t->StartDate : 0;
        t->EndDate = c.end ? t->EndDate : 0;
        FillEditedCopy(*t);
        EXPECT_EQ(HasGanttDates(*t), c.dated) << c.name;
    }
    // Given a type on the panel, a container without dates shows its bar; without, none.
    auto t = Bar(dkNone, 8, 12);
    t->StartDate = t->EndDate = 0;
    FillEditedCopy(*t);
    plat::GanttTimeItem item = TimeItemOf(*t);
    // The type change supplies the missing dates from the panel, so an undated container gets a
    // visible bar on the 10th; going back to no type hides it again.
    ASSERT_TRUE(ApplyGanttValue(*t, item, gcType, Panel(dkPeriod, 10, 10)));
    EXPECT_TRUE(item.Visible);
    ASSERT_TRUE(ApplyGanttValue(*t, item, gcType, Panel(dkNone, 10, 10)));
    EXPECT_FALSE(item.Visible);
}

TEST(GanttRules, ActualEndFollowsStartAndCount) {
    auto t = Bar(dkPeriod, 8, 19, false);
    plat::GanttTimeItem item = TimeItemOf(*t);
    TGanttPanelValues p = Panel(0, 0, 0);
    p.UseActual = true;
    ASSERT_TRUE(ApplyGanttValue(*t, item, gcUseActual, p));
    // Switching the actual end on starts it at one day, on the start day itself.
    EXPECT_DOUBLE_EQ(t->EditActualEnd, EndOf(8));
    EXPECT_EQ(t->EditActualDays, 1);
    // An actual end before the start is raised to the start day, so the 3rd turns into the 8th.
    p.A = EndOf(3); // before the start
    ApplyGanttValue(*t, item, gcActualEnd, p);
    EXPECT_DOUBLE_EQ(t->EditActualEnd, EndOf(8));
    // Six working days from Monday 8th are the 8th to the 12th and the 15th.
    p.AD = 6;
    ApplyGanttValue(*t, item, gcActualDays, p);
    EXPECT_DOUBLE_EQ(t->EditActualEnd, EndOf(15));
    // Without working days a new start keeps the actual end's distance.
    ApplyGanttValue(*t, item, gcStart, Panel(0, 10, 0));
    // The actual end was 7 days after the start, so a start on the 10th gives the 17th. The count
    // is still 6: the 10th, 11th, 12th, 15th, 16th and 17th.
    EXPECT_DOUBLE_EQ(t->EditActualEnd, EndOf(17));
    EXPECT_EQ(t->EditActualDays, 6);
}

// Passed to the drag as its function for a point's drawn stop. The odd 0.9 of a day makes its
// result easy to recognise in item.Stop.
TDateTime PlusEighteen(TDateTime d) {
    return d + 0.9;
}

TEST(GanttRules, DragsSnapAndKeepLengths) {
    struct Case {
        const char* name;
        bool workDays;
        bool snap;
        // Equal offsets move the whole bar, and a zero on one side is a resize. Stretching the
        // 12th by 4 gives Tuesday 16th, which snaps back to Friday 12th. Pulling it back by 4
        // gives Monday 8th, which snaps to the 5th, before the start, so the bar shrinks to the
        // 8th alone.
        double dropStart, dropStop; // offsets in days from the bar's own dates
        int from, to, workDaysAfter;
    } cases[] = {
        // Monday-Friday dropped on Wednesday: snapped back to Monday, still 5 working days.
        { "working days, snap", true, true, 9, 9, 15, 19, 5 },
        { "working days, no snap", true, false, 9, 9, 17, 23, 5 },
        { "move keeps the length", false, false, 2, 2, 10, 14, 3 },
        // The end stretched to a Tuesday ends on the Friday before.
        { "resize end, snap", false, true, 0, 4, 8, 12, 5 },
        { "resize end, snap, before start", false, true, 0, -4, 8, 8, 1 },
        { "resize end, no snap", false, false, 0, 3, 8, 15, 6 },
        // A working-days bar keeps its working days whichever end is dragged: the start
        // snapped, the stop counted from it.
        { "working days, resize end", true, false, 0, 3, 8, 12, 5 },
        { "working days, resize start", true, false, 2, 0, 10, 16, 5 },
        { "working days, resize end, snap", true, true, 0, 4, 8, 12, 5 },
        { "working days, resize start, snap", true, true, 2, 0, 8, 12, 5 },
        { "working days, resize end before start", true, true, 0, -4, 8, 12, 5 },
    };
    for (const Case& c : cases) {
        auto t = Bar(dkPeriod, 8, 12, c.workDays);
        plat::GanttTimeItem item = TimeItemOf(*t);
        item.Start += c.dropStart;
        item.Stop += c.dropStop;
        // The drop is already in the item at this point; the call works out the edited dates from
        // it.
        ApplyGanttDrag(*t, item, c.snap, PlusEighteen);
        SCOPED_TRACE(c.name);
        ExpectDays(*t, c.from, c.to, c.workDaysAfter);
    }
    auto point = Bar(dkPoint, 8, 8);
    plat::GanttTimeItem item = TimeItemOf(*point);
    // Thursday 11th snaps on to Monday 15th and the 0.4 is dropped. The edited end is the end of
    // that day, while the drawn stop comes from the function passed in.
    item.Start = Day(11) + 0.4;
    ApplyGanttDrag(*point, item, true, PlusEighteen);
    EXPECT_DOUBLE_EQ(point->EditStart, Day(15));
    EXPECT_DOUBLE_EQ(point->EditEnd, EndOf(15));
    EXPECT_DOUBLE_EQ(item.Stop, Day(15) + 0.9);

    auto locked = Bar(dkPeriod, 8, 12);
    plat::GanttTimeItem dragged = TimeItemOf(*locked);
    dragged.Start += 3;
    dragged.Stop += 3;
    // Undoing works from the edited copy, which the drop has not touched, so the item returns to
    // the 8th and the 12th.
    UndoGanttDrag(*locked, dragged);
    EXPECT_DOUBLE_EQ(dragged.Start, Day(8));
    EXPECT_DOUBLE_EQ(dragged.Stop, EndOf(12));
}

// Keeps the bars alive in owned while list holds plain pointers to them in the same order, the
// form the line-up functions take.
struct Bars {
    std::vector<std::unique_ptr<TTaskBase>> owned;
    std::vector<TGantData*> list;
    void Add(int from, int to, bool workDays, int workDaysCount) {
        owned.push_back(Bar(dkPeriod, from, to, workDays));
        // Replaces the count taken from the dates, so a bar drawn on one day can still ask for,
        // say, 3 working days.
        owned.back()->EditWorkingDays = StoreDays(workDaysCount);
        list.push_back(owned.back().get());
    }
};

// Counts of 2, 3 and 1 from Monday 8th fill the 8th to 9th and the 10th to 12th. The third bar
// would begin on Saturday 13th: snap mode moves it to Monday 15th, while without snap it begins on
// the Saturday and ends on the Monday, its one working day.
TEST(GanttRules, LineUpForward) {
    for (bool snap : { true, false }) {
        Bars b;
        b.Add(1, 1, true, 2);
        b.Add(1, 1, true, 3);
        b.Add(1, 1, true, 1);
        std::vector<size_t> placed;
        LineUpForward(
            b.list, Day(8), snap, TGantBlocks(), [&](size_t bar) { placed.push_back(bar); });
        SCOPED_TRACE(snap);
        ExpectDays(*b.list[0], 8, 9, 2);
        ExpectDays(*b.list[1], 10, 12, 3);
        if (snap) {
            ExpectDays(*b.list[2], 15, 15, 1);
        } else {
            ExpectDays(*b.list[2], 13, 15, 1);
        }
        EXPECT_EQ(placed, (std::vector<size_t> { 0, 1, 2 }));
    }
    // Calendar-day bars: one ending on a Friday is followed on Monday in snap mode.
    Bars c;
    c.Add(1, 3, false, 3);
    c.Add(1, 2, false, 2);
    // The first bar ends on Friday 12th, so the second, due on the 13th, snaps to the 15th and
    // keeps its two calendar days. The null callback shows that a caller need not listen for
    // placed bars.
    LineUpForward(c.list, Day(10), true, TGantBlocks(), nullptr);
    ExpectDays(*c.list[0], 10, 12, 3);
    ExpectDays(*c.list[1], 15, 16, 2);
}

TEST(GanttRules, LineUpBackwardEndsOnTheAnchor) {
    Bars b;
    b.Add(1, 2, false, 2);
    b.Add(1, 1, true, 2);
    // With an actual end in use, that end is what meets the anchor. One actual day puts the start
    // on Friday 19th, and the two planned days then run on over the weekend to Monday 22nd, past
    // the anchor.
    b.owned[1]->EditUseActual = true;
    b.owned[1]->EditActualDays = 1;
    std::vector<size_t> placed;
    LineUpBackward(
        b.list, EndOf(19), true, TGantBlocks(), [&](size_t bar) { placed.push_back(bar); });
    // Each bar goes to its twins as it is placed, the last first.
    EXPECT_EQ(placed, (std::vector<size_t> { 1, 0 }));
    // The last bar's actual end lies on the anchor, its start one working day before.
    EXPECT_DOUBLE_EQ(b.owned[1]->EditActualEnd, EndOf(19));
    ExpectDays(*b.owned[1], 19, 22, 2);
    // The earlier bar ends on the day before, Thursday.
    ExpectDays(*b.owned[0], 17, 18, 2);
}

// Blocks join when they overlap or when one begins the day after the other ends; 1 to 3 and 5 to 6
// stay apart because the 4th is free. The first row is given out of order, so Merge also has to
// sort.
TEST(GanttRules, BlocksMerge) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> blocks;
        std::vector<std::pair<int, int>> merged;
    } cases[] = {
        { "sharing a day", { { 5, 9 }, { 1, 5 } }, { { 1, 9 } } },
        { "next day", { { 1, 3 }, { 4, 6 } }, { { 1, 6 } } },
        { "a day apart", { { 1, 3 }, { 5, 6 } }, { { 1, 3 }, { 5, 6 } } },
        { "inside", { { 1, 20 }, { 4, 6 }, { 22, 23 } }, { { 1, 20 }, { 22, 23 } } },
    };
    for (const Case& c : cases) {
        TGantBlocks blocks;
        for (auto [from, to] : c.blocks) {
            blocks.Add(*Bar(dkPeriodBlock, from, to));
        }
        blocks.Merge();
        ASSERT_EQ(blocks.Count(), static_cast<int>(c.merged.size())) << c.name;
        for (int i = 0; i < blocks.Count(); ++i) {
            EXPECT_DOUBLE_EQ(blocks.Block(i).Start, Day(c.merged[size_t(i)].first)) << c.name;
            EXPECT_DOUBLE_EQ(blocks.Block(i).End, EndOf(c.merged[size_t(i)].second)) << c.name;
            // The count covers the whole merged span, so a shared day is not counted twice.
            EXPECT_EQ(blocks.Block(i).WorkingDays,
                CountWorkDays(Day(c.merged[size_t(i)].first), Day(c.merged[size_t(i)].second)));
        }
    }
}

TEST(GanttRules, BlocksStretchBars) {
    TGantBlocks one;
    one.Add(*Bar(dkPeriodBlock, 10, 12)); // Wednesday-Friday, 3 working days
    one.Merge();
    // Starts before the block and ends inside it: 3 working days later.
    auto bar = Bar(dkPeriod, 8, 11);
    // The bar has 4 working days, the 8th to the 11th. The block's 3 push the end over the 12th
    // and the 15th to the 16th.
    one.StretchForward(*bar);
    EXPECT_DOUBLE_EQ(bar->EditEnd, EndOf(16));
    auto calendar = Bar(dkPeriod, 8, 11, false);
    // A bar counted in calendar days is not stretched by blocks.
    one.StretchForward(*calendar);
    EXPECT_DOUBLE_EQ(calendar->EditEnd, EndOf(11));

    // A bar over two blocks works through both.
    TGantBlocks two;
    two.Add(*Bar(dkPeriodBlock, 9, 9)); // Tuesday
    two.Add(*Bar(dkPeriodBlock, 11, 11)); // Thursday
    two.Merge();
    ASSERT_EQ(two.Count(), 2);
    auto longBar = Bar(dkPeriod, 8, 12); // 5 working days
    // The two one-day blocks add two working days after Friday 12th, which are Monday 15th and
    // Tuesday 16th.
    two.StretchForward(*longBar);
    EXPECT_DOUBLE_EQ(longBar->EditEnd, EndOf(16));
    auto back = Bar(dkPeriod, 8, 12);
    // Going backward the end stays and the start gives way: two working days before Monday 8th is
    // Thursday 4th.
    two.StretchBackward(*back);
    EXPECT_DOUBLE_EQ(back->EditStart, Day(4));
}

} // namespace

/*
 * Drives the Gantt view through its process object and checks what arrives in the task records,
 * the panel, the chart and the painted pixels. A test makes a GanttSetup, adds tasks to the host's
 * tree and calls Rebuild or Activate to bring the chart in line with the tree; a later change then
 * shows in a task's EditStart and EditEnd and in the item that ShownItemOf finds. The painting
 * tests also show the frame and set the visible range before they grab an image. Day(8) is Monday
 * 8 January 2024, and other numbers count from there.
 */
#include "client/detail/srcGantt.h"
#include "client/detail/srcGanttFrame.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/GanttChart.h"
#include "tests/client/GanttDays.h"
#include "tests/client/GanttFixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

using gantttest::Day;
using gantttest::EndOf;
using gantttest::GanttSetup;

// Finds a task's item by the address in the item's Data and not by the task's number, as two tasks
// may share a number (LineUpMovesTwins has two numbered 2). The result is null when no row stands
// for the task; the tests use it unchecked, so the chart must hold the task by then.
plat::GanttTimeItem* ShownItemOf(GanttSetup& s, const TTaskBase& task) {
    for (int i = 0; i < s.frame.phGant->RowCount(); ++i) {
        plat::GanttRow* row = s.frame.phGant->Row(i);
        if (!row->Items.empty() && row->Items.front()->Data == &task) {
            return row->Items.front();
        }
    }
    return nullptr;
}

// Showing the frame and running the pending events lets the layout settle before the area is
// captured. The tests use the image's pixels as chart coordinates, which holds at a device pixel
// ratio of 1.
QImage Grab(GanttSetup& s) {
    s.frame.show();
    s.frame.phGant->Refresh();
    QApplication::processEvents();
    return s.frame.phGant->Area()->grab().toImage();
}

QColor PixelAt(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

TEST(GuiGantt, RebuildSetsCopiesAndRange) {
    GanttSetup s;
    TTaskBase& period = s.host.tree.Add(0, 1, dkPeriod, 8, 12);
    TTaskBase& none = s.host.tree.Add(1, 2, dkNone, 1, 60);
    // The end of 40 is there to be ignored: a point ends on the day it starts, so its EditEnd
    // becomes the end of day 20.
    TTaskBase& point = s.host.tree.Add(1, 3, dkPoint, 20, 40);
    TTaskBase& late = s.host.tree.Add(0, 4, dkPeriod, 10, 15);
    late.UseActual = true;
    late.ActualEndDate = Day(18);
    // Made with "New": a Period without dates, which the record holds as day 0.
    TTaskBase& undated = s.host.tree.Add(0, 5, dkPeriod, 1, 1);
    undated.StartDate = 0;
    undated.EndDate = 0;
    s.process.Rebuild();

    ASSERT_EQ(s.frame.phGant->RowCount(), 5);
    EXPECT_EQ(s.frame.phGant->Row(1)->Parent, s.frame.phGant->Row(0));
    EXPECT_EQ(s.frame.phGant->Row(3)->Parent, nullptr);
    EXPECT_DOUBLE_EQ(period.EditEnd, EndOf(12));
    EXPECT_DOUBLE_EQ(point.EditEnd, EndOf(20));
    EXPECT_FALSE(ShownItemOf(s, none)->Visible);
    EXPECT_FALSE(ShownItemOf(s, undated)->Visible);
    // The range reaches 5 days past the earliest start and the latest end (here the late
    // container's actual end); the containers without dates do not widen it.
    EXPECT_DOUBLE_EQ(s.frame.phGant->VisibleStart(), Day(8) - 5);
    // Of the ends 12, 20 and 18 the point's day 20 is the latest, so the range runs into day 25;
    // the earliest start, day 8, puts its beginning on day 3. The pickers show these two days.
    EXPECT_DOUBLE_EQ(s.frame.phGant->VisibleStop(), EndOf(20) + 5);
    EXPECT_EQ(s.start.date(), plat::ToQDate(Day(3)));
    EXPECT_EQ(s.stop.date(), plat::ToQDate(Day(25)));

    // A reload keeps the range the user went to; Rescale takes the dates again.
    s.frame.phGant->SetVisibleRange(Day(100), Day(130));
    // The range must stay at day 100 through both calls, although the tasks alone would give 8 - 5
    // = day 3.
    s.process.Rebuild();
    s.process.Activate();
    EXPECT_DOUBLE_EQ(s.frame.phGant->VisibleStart(), Day(100));
    s.process.ClearRangeKept();
    s.process.Rebuild();
    s.process.Activate();
    EXPECT_DOUBLE_EQ(s.frame.phGant->VisibleStart(), Day(3));
}

TEST(GuiGantt, WithoutDatesThePickersShowToday) {
    GanttSetup s;
    s.host.tree.Add(0, 1, dkNone, 8, 12);
    s.start.setDate(QDate(2000, 1, 1));
    s.process.Rebuild();
    EXPECT_EQ(s.start.date(), QDate::currentDate());
    EXPECT_EQ(s.stop.date(), QDate::currentDate());
    // An empty tree lets the next build set the range again.
    s.host.tree.nodes.clear();
    s.process.ClearChart();
    s.process.Activate();
    EXPECT_FALSE(s.process.RangeKept());
}

// The seven flags of a row follow the order of the got array below. A dkNone task has no date
// field enabled, a point just its start, and a dkPeriodBlock no actual fields. The actual days
// need both the working-days and the actual flag: the third and fourth rows lack one each.
TEST(GuiGantt, PanelEnablingFollowsTypeAndRights) {
    struct Case {
        uint8_t type;
        bool editable;
        bool workDays, actual;
        // start, end, working-days flag, working days, actual flag, actual end, actual days
        std::array<bool, 7> enabled;
    } cases[] = {
        { dkNone, true, true, true, { 0, 0, 0, 0, 0, 0, 0 } },
        { dkPeriod, true, true, true, { 1, 1, 1, 1, 1, 1, 1 } },
        { dkPeriod, true, false, true, { 1, 1, 1, 0, 1, 1, 0 } },
        { dkPeriod, true, true, false, { 1, 1, 1, 1, 1, 0, 0 } },
        { dkPoint, true, true, true, { 1, 0, 0, 0, 0, 0, 0 } },
        { dkPeriodBlock, true, true, true, { 1, 1, 1, 1, 0, 0, 0 } },
        { dkPeriod, false, true, true, { 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        GanttSetup s;
        TTaskBase& t = s.host.tree.Add(0, 7, c.type, 8, 12, c.workDays);
        t.UseActual = c.actual;
        if (!c.editable) {
            s.host.locked.insert(7);
        }
        s.process.Rebuild();
        s.process.ShowValues(&t);
        const TfrGantt& f = s.frame;
        const std::array<bool, 7> got { f.dtpGantTaskStart->isEnabled(),
            f.dtpGantTaskStop->isEnabled(), f.chkGantUseWorkDays->isEnabled(),
            f.seGantWorkingDays->isEnabled(), f.chkGantUseActual->isEnabled(),
            f.dtpGantActualEnd->isEnabled(), f.seGantActualDays->isEnabled() };
        EXPECT_EQ(got, c.enabled) << int(c.type) << " " << c.editable;
        EXPECT_EQ(f.rdoGantTypePeriod->isEnabled(), c.editable);
        EXPECT_EQ(f.btnGantTaskValues->isEnabled(), c.editable);
    }
}

TEST(GuiGantt, PanelChangesReachSelectedEditableContainers) {
    GanttSetup s;
    TTaskBase& a = s.host.tree.Add(0, 1, dkPeriod, 8, 12);
    TTaskBase& b = s.host.tree.Add(0, 2, dkPeriod, 8, 12);
    TTaskBase& locked = s.host.tree.Add(0, 3, dkPeriod, 8, 12);
    TTaskBase& unselected = s.host.tree.Add(0, 4, dkPeriod, 8, 12);
    s.host.locked.insert(3);
    // The task selected last becomes the current one, so a comes at the end. The locked task sits
    // between the others, so skipping it must not stop the change from reaching both of them.
    for (TTaskBase* t : { &b, &locked, &a }) {
        s.host.tree.Select(*t);
    }
    s.process.Activate();
    ASSERT_EQ(s.process.CurrentTask(), &a);
    EXPECT_FALSE(s.frame.btnSaveGant->isEnabled());
    s.frame.dtpGantTaskStart->setDate(plat::ToQDate(Day(10)));
    // Working days kept: Wednesday + 5 working days ends on the next Tuesday.
    for (TTaskBase* t : { &a, &b }) {
        // Monday 8 to Friday 12 is five working days; counted from Wednesday 10 they are 10, 11,
        // 12, 15 and 16, with the weekend left out.
        EXPECT_DOUBLE_EQ(t->EditStart, Day(10));
        EXPECT_DOUBLE_EQ(t->EditEnd, EndOf(16));
    }
    // One of these is selected but locked, the other editable but not selected; a change from the
    // panel needs both conditions.
    EXPECT_DOUBLE_EQ(locked.EditStart, Day(8));
    EXPECT_DOUBLE_EQ(unselected.EditStart, Day(8));
    EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());
    EXPECT_DOUBLE_EQ(ShownItemOf(s, b)->Stop, EndOf(16));
}

// Turning snap mode on brings edit mode along, while turning it off again leaves edit mode as it
// is.
TEST(GuiGantt, SnapModeTurnsEditModeOn) {
    GanttSetup s;
    s.host.tree.Add(0, 1, dkPeriod, 8, 12);
    s.process.Rebuild();
    s.process.ToggleSnapMode();
    EXPECT_TRUE(s.process.SnapMode());
    EXPECT_TRUE(s.process.EditMode());
    EXPECT_TRUE(s.frame.chkGantEditMode->isChecked());
    EXPECT_TRUE(s.frame.piGantSnapMode->isChecked());
    s.process.ToggleSnapMode();
    EXPECT_FALSE(s.process.SnapMode());
    EXPECT_TRUE(s.process.EditMode());
    // Without a tree the toggle is refused, and the check box has to go on showing the mode in
    // force.
    s.host.hasTree = false;
    s.process.ToggleEditMode();
    EXPECT_TRUE(s.process.EditMode());
    EXPECT_TRUE(s.frame.chkGantEditMode->isChecked());
}

// Drags the item's middle by a number of days on the chart.
void DragByDays(GanttSetup& s, plat::GanttTimeItem& item, int days) {
    plat::GanttChart& chart = *s.frame.phGant;
    const QRect rect = chart.ItemRect(item);
    const QPoint from = rect.center();
    const int dx = static_cast<int>(days * chart.DateScaler().PixelsPerDay());
    QTest::mousePress(chart.Area(), Qt::LeftButton, {}, from);
    // The positions were worked out before the press, since the item's rectangle shifts while it
    // is dragged. The first move stops halfway, so the chart sees movement before the one that
    // ends at the drop point.
    QTest::mouseMove(chart.Area(), from + QPoint(dx / 2, 0));
    QTest::mouseMove(chart.Area(), from + QPoint(dx, 0));
    QTest::mouseRelease(chart.Area(), Qt::LeftButton, {}, from + QPoint(dx, 0));
}

TEST(GuiGantt, DraggingInSnapModeKeepsWorkingDays) {
    GanttSetup s;
    TTaskBase& bar = s.host.tree.Add(0, 1, dkPeriod, 8, 12); // Monday to Friday
    TTaskBase& locked = s.host.tree.Add(0, 2, dkPeriod, 8, 12);
    s.host.locked.insert(2);
    s.process.Rebuild();
    s.frame.show();
    s.frame.phGant->SetVisibleRange(Day(1), Day(31));
    s.process.ToggleSnapMode();
    DragByDays(s, *ShownItemOf(s, bar), 9); // to Wednesday the 17th
    // Monday 8 plus nine days is Wednesday 17; snapping puts the start on Monday 15, from where
    // five working days end on Friday 19.
    EXPECT_DOUBLE_EQ(bar.EditStart, Day(15));
    EXPECT_DOUBLE_EQ(bar.EditEnd, EndOf(19));
    EXPECT_EQ(bar.EditWorkingDays, 5);
    EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());

    // A container the user may not change does not move at all.
    const TDateTime lockedStop = ShownItemOf(s, locked)->Stop;
    DragByDays(s, *ShownItemOf(s, locked), 9);
    EXPECT_DOUBLE_EQ(ShownItemOf(s, locked)->Stop, lockedStop);
    EXPECT_DOUBLE_EQ(locked.EditStart, Day(8));
    // And one whose row turned read-only after it was grabbed snaps back on drop.
    plat::GanttTimeItem& item = *ShownItemOf(s, bar);
    item.Editable = false;
    item.Start += 3;
    s.process.ItemChanged(item);
    // The item returns to days 8 to 12, the dates the task was added with, and not to the 15 to 19
    // of the earlier drag, so that unsaved change is dropped too.
    EXPECT_DOUBLE_EQ(item.Start, Day(8));
    EXPECT_DOUBLE_EQ(bar.EditEnd, EndOf(12));
}

TEST(GuiGantt, ChartSelectionDrivesTheTree) {
    GanttSetup s;
    TTaskBase& a = s.host.tree.Add(0, 1, dkPeriod, 8, 12);
    TTaskBase& b = s.host.tree.Add(0, 2, dkPeriod, 8, 12);
    s.host.tree.Select(a);
    s.process.Activate();
    EXPECT_TRUE(ShownItemOf(s, a)->Selected);
    EXPECT_FALSE(ShownItemOf(s, b)->Selected);
    EXPECT_EQ(s.host.tree.scrollSyncs, 1);
    plat::GanttTimeItem& item = *ShownItemOf(s, b);
    item.Selected = true;
    s.process.SelectionChanged(item);
    EXPECT_TRUE(s.host.tree.NodeOf(b)->selected);
    EXPECT_EQ(s.process.CurrentTask(), &b);
    item.Selected = false;
    s.process.SelectionChanged(item);
    EXPECT_FALSE(s.host.tree.NodeOf(b)->selected);
    // Task a, selected at the start, does not become current again once b is deselected.
    EXPECT_EQ(s.process.CurrentTask(), nullptr);
    EXPECT_EQ(s.host.tree.toggles, 2);
}

TEST(GuiGantt, LineUpChainsSelectedBars) {
    GanttSetup s;
    TTaskBase& first = s.host.tree.Add(0, 1, dkPeriod, 8, 9);
    TTaskBase& block = s.host.tree.Add(0, 2, dkPeriodBlock, 10, 10);
    TTaskBase& second = s.host.tree.Add(0, 3, dkPeriod, 1, 3);
    // Here first is selected last and starts later than second, yet it leads the chain; it also
    // stands higher in the tree.
    s.host.tree.Select(block);
    s.host.tree.Select(second);
    s.host.tree.Select(first);
    s.process.Activate();
    s.process.LineUp(true);
    // The second bar starts the day after the first and runs 3 working days, one more for
    // the blocked Wednesday.
    EXPECT_DOUBLE_EQ(second.EditStart, Day(10));
    // First ends on Tuesday 9. Wednesday 10 is blocked, so the three working days fall on 11, 12
    // and 15, as 13 and 14 are a weekend.
    EXPECT_DOUBLE_EQ(second.EditEnd, EndOf(15));
    EXPECT_DOUBLE_EQ(ShownItemOf(s, second)->Stop, EndOf(15));
    EXPECT_DOUBLE_EQ(block.EditStart, Day(10));
    EXPECT_TRUE(s.frame.btnSaveGant->isEnabled());
}

// A group's container shown under two members: lining up the selected row moves the other
// with it, whether the tree is as the chart was built or has gained a row since.
TEST(GuiGantt, LineUpMovesTwins) {
    for (bool treeChanged : { false, true }) {
        SCOPED_TRACE(treeChanged);
        GanttSetup s;
        s.host.coordination = true;
        // The second and third task share the number 2, and with coordination on and OwnerIsGroup
        // set on both they count as one container shown twice.
        TTaskBase& first = s.host.tree.Add(0, 1, dkPeriod, 8, 9);
        TTaskBase& grouped = s.host.tree.Add(0, 2, dkPeriod, 1, 3);
        TTaskBase& twin = s.host.tree.Add(0, 2, dkPeriod, 1, 3);
        TTaskBase& other = s.host.tree.Add(0, 3, dkPeriod, 1, 3);
        grouped.OwnerIsGroup = twin.OwnerIsGroup = true;
        s.host.tree.Select(grouped);
        s.host.tree.Select(first);
        s.process.Activate();
        // The node goes in after Activate, so the chart keeps its four rows while the nodes move
        // down by one: chart row 0 now belongs to node 1. Finding a twin by index would move the
        // wrong task.
        if (treeChanged) {
            // A team row at the top: no chart row stands at its node's index any more.
            s.host.tree.nodes.insert(
                s.host.tree.nodes.begin(), std::make_unique<gantttest::Node>());
        }
        s.process.LineUp(true);
        EXPECT_DOUBLE_EQ(grouped.EditStart, Day(10));
        // Twin was not selected and takes the dates of grouped: three working days from Wednesday
        // 10 end on Friday 12, with no block in the way this time.
        EXPECT_DOUBLE_EQ(twin.EditStart, Day(10));
        EXPECT_DOUBLE_EQ(twin.EditEnd, EndOf(12));
        EXPECT_DOUBLE_EQ(ShownItemOf(s, twin)->Stop, EndOf(12));
        // Another container, not selected, stays.
        EXPECT_DOUBLE_EQ(other.EditStart, Day(1));
    }
}

TEST(GuiGantt, HintShowsNameAndDates) {
    GanttSetup s;
    TTaskBase& bar = s.host.tree.Add(0, 1, dkPeriod, 8, 12);
    TTaskBase& point = s.host.tree.Add(0, 2, dkPoint, 8, 8);
    s.process.Rebuild();
    s.process.UpdateHint(ShownItemOf(s, bar));
    EXPECT_EQ(
        s.frame.phGant->HintText.toStdString(), "Task 1\n\n08/Jan/24 (Mon) ~ 12/Jan/24 (Fri)");
    EXPECT_TRUE(s.frame.phGant->ShowHint);
    s.process.UpdateHint(ShownItemOf(s, point));
    EXPECT_EQ(s.frame.phGant->HintText.toStdString(), "Task 2\n\n08/Jan/24 (Mon)");
    s.process.UpdateHint(nullptr);
    EXPECT_TRUE(s.frame.phGant->HintText.isEmpty());
    EXPECT_FALSE(s.frame.phGant->ShowHint);
}

// ---------------------------------------------------------------------------------------
// What the chart paints.

struct BandCase {
    const char* name;
    QDate from, to; // the visible range
    QDate probe; // a day whose band colour is checked
    int32_t evenStripe, oddStripe;
};

TEST(GuiGantt, BackgroundBands) {
    // The length of the visible range decides the kind of band: 28 days give day bands, four
    // months week bands and 21 months month bands. Wednesday 14 February lies in the week of
    // Monday 12, the month's second Monday, and has the colours of a weekday; the fifth week and
    // March have those of a weekend.
    const BandCase cases[] = {
        // Day bands: a Tuesday.
        { "day", QDate(2024, 1, 1), QDate(2024, 1, 29), QDate(2024, 1, 9), 0xD2EAF4, 0xE2F7FE },
        { "weekend", QDate(2024, 1, 1), QDate(2024, 1, 29), QDate(2024, 1, 13), 0xD2E6EC,
            0xEEF5F7 },
        // Week bands: the week of Monday 29 January is January's fifth, also on 1 February.
        { "week over two months", QDate(2023, 12, 1), QDate(2024, 4, 1), QDate(2024, 2, 1),
            0xD2E6EC, 0xEEF5F7 },
        { "second week", QDate(2023, 12, 1), QDate(2024, 4, 1), QDate(2024, 2, 14), 0xD2EAF4,
            0xE2F7FE },
        // Month bands: March.
        { "month", QDate(2023, 6, 1), QDate(2025, 3, 1), QDate(2024, 3, 15), 0xD2E6EC, 0xEEF5F7 },
    };
    for (const BandCase& c : cases) {
        GanttSetup s;
        s.host.options.Today = false;
        s.host.tree.Add(0, 1, dkNone, 1, 1);
        s.process.Rebuild();
        s.frame.show();
        s.frame.phGant->SetVisibleRange(plat::FromQDate(c.from), plat::FromQDate(c.to));
        const QImage image = Grab(s);
        // Half a day is added to hit the middle of the day's column, away from the scale's lines
        // at its edges.
        const int x = s.frame.phGant->DateScaler().XOfDate(plat::FromQDate(c.probe) + 0.5);
        EXPECT_EQ(PixelAt(image, x, 5), plat::ColorFromValue(c.evenStripe)) << c.name;
        EXPECT_EQ(PixelAt(image, x, 25), plat::ColorFromValue(c.oddStripe)) << c.name;
        // The scale's lines stand over the bands.
        const std::vector<int> lines = s.frame.phGant->DateScaler().LinePositions();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(PixelAt(image, lines.back(), 30), plat::ColorFromValue(0xD2D2D2)) << c.name;
    }
}

TEST(GuiGantt, NothingOfItsOwnWithColorBarsOff) {
    GanttSetup s;
    s.host.options.Color = false;
    s.host.tree.Add(0, 1, dkNone, 1, 1);
    s.process.Rebuild();
    s.frame.show();
    const TDateTime today = StartOfTheDay(plat::Now());
    s.frame.phGant->SetVisibleRange(today - 10, today + 10);
    const QImage image = Grab(s);
    for (int x = 0; x < image.width(); ++x) {
        // Reading each seventh row keeps the scan short, and the fatal check stops at the first
        // wrong pixel instead of reporting thousands.
        for (int y = 0; y < image.height(); y += 7) {
            ASSERT_EQ(PixelAt(image, x, y), QColor(Qt::white)) << x << "," << y;
        }
    }
}

TEST(GuiGantt, PointsBlocksAndLabels) {
    GanttSetup s;
    // With colour bars off the background is white, which the walks to the diamond's edge below
    // need in order to end. With names off no label gets in their way.
    s.host.options.Color = false;
    s.host.options.Name = false;
    TTaskBase& point = s.host.tree.Add(0, 1, dkPoint, 10, 10);
    TTaskBase& block = s.host.tree.Add(0, 2, dkPeriodBlock, 12, 20);
    s.process.Rebuild();
    s.frame.show();
    s.frame.phGant->SetVisibleRange(Day(1), Day(31));
    QImage image = Grab(s);
    const QColor font = plat::ColorFromValue(point.FontColor);
    const QColor back = plat::ColorFromValue(point.BgColor);

    const QRect p = s.frame.phGant->ItemRect(*ShownItemOf(s, point));
    const int y = p.top() + p.height() / 2;
    EXPECT_EQ(PixelAt(image, p.left() + 8, y), font); // the diamond's inside
    // Outlined in the background colour: the outermost pixels right and above.
    int right = p.left() + 8;
    while (PixelAt(image, right + 1, y) != QColor(Qt::white)) {
        ++right;
    }
    EXPECT_EQ(right, p.left() + 16);
    EXPECT_EQ(PixelAt(image, right, y), back);
    int top = y;
    while (PixelAt(image, p.left() + 8, top - 1) != QColor(Qt::white)) {
        --top;
    }
    EXPECT_EQ(top, y - 8);
    EXPECT_EQ(PixelAt(image, p.left() + 8, top), back);
    EXPECT_EQ(PixelAt(image, p.left() + 20, y), QColor(Qt::white));
    // The point's item now covers the diamond, 18 pixels wide.
    EXPECT_EQ(s.frame.phGant->ItemRect(*ShownItemOf(s, point)).width(), 18);

    const QRect b = s.frame.phGant->ItemRect(*ShownItemOf(s, block)).adjusted(0, 3, 0, -3);
    int hatched = 0;
    for (int yy = b.top() + 1; yy < b.bottom(); ++yy) {
        for (int xx = b.left() + 1; xx < b.right(); ++xx) {
            // A pixel is on a hatch line when x and y leave the same remainder by 4: (5, 1) and
            // (6, 2) are on, (5, 2) is not. The pattern is tied to the image's coordinates and not
            // to the bar's corner.
            const bool on = xx % 4 == yy % 4;
            ASSERT_EQ(PixelAt(image, xx, yy), on ? font : back) << xx << "," << yy;
            hatched += on ? 1 : 0;
        }
    }
    // An empty rectangle would let the loops above pass without a single check; the count rules
    // that out.
    EXPECT_GT(hatched, 20);
    EXPECT_EQ(PixelAt(image, b.left(), b.top() + 2), font); // the outline

    // A label that would run past the right edge stands left of its bar.
    GanttSetup n;
    n.host.options.Color = false;
    TTaskBase& edge = n.host.tree.Add(0, 1, dkPeriod, 26, 30);
    edge.Name = "A rather long container name";
    n.process.Rebuild();
    n.frame.show();
    n.frame.phGant->SetVisibleRange(Day(1), Day(31));
    image = Grab(n);
    const QRect e = n.frame.phGant->ItemRect(*ShownItemOf(n, edge));
    // Counts the pixels that are not white in the columns from up to to - 1, over the item's
    // height. Both limits are cut to the image, as e.left() - 150 may lie outside it.
    const auto inkIn = [&image, &e](int from, int to) {
        int ink = 0;
        for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
            for (int y = e.top(); y <= e.bottom(); ++y) {
                ink += PixelAt(image, x, y) != QColor(Qt::white) ? 1 : 0;
            }
        }
        return ink;
    };
    // The name has to lie within 150 pixels left of the bar. On the right the count starts two
    // pixels out, so that the bar's own edge is not taken for text.
    EXPECT_GT(inkIn(e.left() - 150, e.left() - 1), 30);
    EXPECT_EQ(inkIn(e.right() + 2, image.width()), 0);
}

} // namespace

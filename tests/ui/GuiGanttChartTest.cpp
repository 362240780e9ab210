/*
 * Checks the date scale by itself and the chart through mouse, scroll and paint events. Tests that
 * need a shown chart share a holder that fills rows with one bar each and counts every bar painted
 * through the owner-draw callback. Painting runs from the event loop, so those counts are read
 * only after events were processed. Dates are plain day numbers, which lets whole-day results be
 * compared exactly.
 */
#include "platform/ui/GanttChart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr double Jan1 = 45292; // 2024-01-01, a Monday

TEST(GuiGanttChart, ScalerBothWaysAndTicks) {
    plat::GanttScaler s;
    // Origin date, pixels per day, scroll offset in pixels and width: 35 pixels scrolled at 10
    // pixels a day put the visible start 3.5 days after the origin.
    s.SetFrame(Jan1, 10, 35, 600);
    for (double d : { Jan1 + 3.5, Jan1 + 10.25, Jan1 + 59 }) {
        EXPECT_NEAR(s.DateOfX(s.XOfDate(d)), d, 0.1) << d;
    }
    EXPECT_DOUBLE_EQ(s.VisibleStart(), Jan1 + 3.5);
    struct Case {
        double ppd;
        plat::GanttScaler::Unit unit;
        double spacing; // days between the second and third tick
    } cases[] = {
        { 30, plat::GanttScaler::Unit::Day, 1 },
        { 5, plat::GanttScaler::Unit::Week, 7 },
        { 1, plat::GanttScaler::Unit::Month, 31 }, // January 2024
        { 0.3, plat::GanttScaler::Unit::Quarter, 91 },
        { 0.1, plat::GanttScaler::Unit::Year, 366 },
        { 0.01, plat::GanttScaler::Unit::Decade, 3653 },
    };
    // The frame starts 20 days before January 1, so the Month ticks are December 1, January 1 and
    // February 1, and the third less the second is 31. Exact spacing is compared up to Month only.
    for (const Case& c : cases) {
        s.SetFrame(Jan1 - 20, c.ppd, 0, 800);
        EXPECT_EQ(s.TickUnit(), c.unit) << c.ppd;
        const std::vector<double> ticks = s.Ticks();
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_LE(ticks.front(), s.VisibleStart());
        if (c.unit <= plat::GanttScaler::Unit::Month) {
            EXPECT_DOUBLE_EQ(ticks[2] - ticks[1], c.spacing) << c.ppd;
        }
    }
}

// A chart of rows, one bar each across the whole range, counting what it paints.
struct Chart {
    explicit Chart(int rows) {
        chart.resize(800, 400);
        chart.BeginUpdate();
        for (int i = 0; i < rows; ++i) {
            plat::GanttRow* row = chart.AddRow(nullptr, nullptr);
            row->Editable = true;
            // Starts are staggered by the row number modulo 5: row 0 runs from January 1 to 11,
            // row 6 from January 2 to 12.
            chart.AddTimeItem(row, nullptr, Jan1 + i % 5, Jan1 + 10 + i % 5);
        }
        chart.EndUpdate();
        chart.SetVisibleRange(Jan1 - 2, Jan1 + 28);
        chart.OnUserDrawTime = [this](QPainter& p, plat::GanttTimeItem&, const QRect& r) {
            ++drawn;
            p.fillRect(r.adjusted(0, 3, 0, -3), Qt::blue);
        };
        chart.show();
        QApplication::processEvents();
    }
    // The second pass handles what the first one has posted, such as repaints, so that the count
    // is final when it is read.
    void Settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
    plat::GanttChart chart;
    int drawn = 0;
};

TEST(GuiGanttChart, ScrollingPaintsOnlyTheNewStrip) {
    Chart c(100);
    c.Settle();
    const int page = c.chart.Area()->height() / c.chart.RowHeight();
    ASSERT_GT(page, 5);
    c.drawn = 0;
    c.chart.SetTopRow(1);
    c.Settle();
    EXPECT_EQ(c.chart.TopRow(), c.chart.VisibleRow(1));
    // The row coming into view, and the partly shown one at the bottom at most.
    EXPECT_GE(c.drawn, 1);
    EXPECT_LE(c.drawn, 2);
    c.drawn = 0;
    c.chart.Refresh();
    c.Settle();
    EXPECT_GE(c.drawn, page);
}

// By itself the chart stops with its last row at the bottom; beside a shorter list it lets
// any row stand at the top, so that it can follow the list to its last page.
TEST(GuiGanttChart, TheTopRowReachesTheLastRowOnlyWhenAsked) {
    Chart c(40);
    c.Settle();
    const int page = c.chart.Area()->height() / c.chart.RowHeight();
    ASSERT_LT(page, 39);
    const struct {
        bool reach;
        int top;
    } cases[] = { { false, 40 - page }, { true, 39 }, { false, 40 - page } };
    // Each round asks for row 39. If 15 rows fit, the top is held at 40 - 15 = 25 unless reaching
    // the last row is allowed; the third round shows that the limit comes back.
    for (const auto& k : cases) {
        c.chart.SetTopReachesLastRow(k.reach);
        c.chart.SetTopRow(39);
        EXPECT_EQ(c.chart.TopRow(), c.chart.VisibleRow(k.top)) << k.reach;
    }
}

// Row 0's bar runs from day 0 to day 10. Dragging its middle by 3 gives 3 and 13, dragging its
// right edge by 2 then moves only the end, to 15. A refused edit reports nothing and leaves the
// bar alone.
TEST(GuiGanttChart, DragsMoveAndResizeByWholeDays) {
    Chart c(3);
    plat::GanttTimeItem& item = *c.chart.Row(0)->Items.front();
    std::vector<std::pair<double, double>> changes;
    c.chart.OnChangeDataEntity_GantTime
        = [&](plat::GanttTimeItem& i) { changes.emplace_back(i.Start, i.Stop); };
    bool editable = true;
    c.chart.OnBeforeCanEditItem_GantTime = [&](plat::GanttTimeItem&) { return editable; };
    const double ppd = c.chart.DateScaler().PixelsPerDay();
    const auto drag = [&](QPoint from, int days) {
        const QPoint to = from + QPoint(static_cast<int>(std::lround(days * ppd)), 0);
        QTest::mousePress(c.chart.Area(), Qt::LeftButton, {}, from);
        QTest::mouseMove(c.chart.Area(), to);
        QTest::mouseRelease(c.chart.Area(), Qt::LeftButton, {}, to);
    };
    drag(c.chart.ItemRect(item).center(), 3);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(changes[0].first, Jan1 + 3);
    EXPECT_DOUBLE_EQ(changes[0].second, Jan1 + 13);
    EXPECT_TRUE(item.Selected);

    // Asked for again because the bar has moved; a point just inside the right edge takes hold of
    // the end, not of the whole bar.
    const QRect rect = c.chart.ItemRect(item);
    drag(QPoint(rect.right() - 1, rect.center().y()), 2);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(changes[1].first, Jan1 + 3);
    EXPECT_DOUBLE_EQ(changes[1].second, Jan1 + 15);

    editable = false;
    drag(c.chart.ItemRect(item).center(), 4);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_DOUBLE_EQ(item.Start, Jan1 + 3);
}

TEST(GuiGanttChart, CollapsedRowsHideTheirChildren) {
    plat::GanttChart chart;
    plat::GanttRow* top = chart.AddRow(nullptr, nullptr);
    plat::GanttRow* child = chart.AddRow(top, nullptr);
    chart.AddRow(child, nullptr);
    plat::GanttRow* next = chart.AddRow(nullptr, nullptr);
    EXPECT_EQ(chart.VisibleRowCount(), 4);
    // Collapsing the top row hides the grandchild with the child, so two rows remain and the last
    // has index 1; a hidden row holds -1. Expanding brings back all four, the last at 3.
    chart.SetRowExpanded(top, false);
    EXPECT_EQ(chart.VisibleRowCount(), 2);
    EXPECT_EQ(chart.VisibleRow(1), next);
    EXPECT_EQ(child->VisibleIndex, -1);
    chart.SetRowExpanded(top, true);
    EXPECT_EQ(next->VisibleIndex, 3);
}

TEST(GuiGanttChart, HintsShowNamesAsPlainText) {
    const QString tip = plat::TooltipOfPlainText(QStringLiteral("<b>Plan</b> & go\n\n01/Mar/24"));
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText().toStdString(), "<b>Plan</b> & go\n\n01/Mar/24");
}

} // namespace

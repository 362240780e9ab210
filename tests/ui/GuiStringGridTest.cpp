#include "platform/ui/StringGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <set>
#include <utility>

namespace {

// 3 columns of 50, 2 fixed rows and 20 more of 20 pixels in a viewport of 6 rows.
struct Grid {
    Grid() {
        grid.SetColCount(3);
        grid.SetRowCount(22);
        grid.SetFixedRows(2);
        grid.SetDefaultColWidth(50);
        grid.SetDefaultRowHeight(20);
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.setFrameStyle(0);
        grid.resize(150, 120);
        grid.OnDrawCell = [this](plat::StringGrid*, int c, int r, const QRect&, bool, QPainter&) {
            drawn.insert({ c, r });
        };
        grid.OnTopLeftChanged = [this](plat::StringGrid*) { ++topLeftChanges; };
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void Paint() {
        drawn.clear();
        grid.viewport()->repaint();
    }

    plat::StringGrid grid;
    std::set<std::pair<int, int>> drawn;
    int topLeftChanges = 0;
};

TEST(GuiStringGrid, FixedRowsStayWhileTheRestScrolls) {
    Grid g;
    EXPECT_EQ(g.grid.TopRow(), 2);
    EXPECT_EQ(g.grid.CellRect(0, 2), QRect(0, 40, 50, 20));
    g.grid.SetTopRow(10);
    EXPECT_EQ(g.topLeftChanges, 1);
    EXPECT_EQ(g.grid.CellRect(0, 0), QRect(0, 0, 50, 20));
    EXPECT_EQ(g.grid.CellRect(1, 10), QRect(50, 40, 50, 20));
    EXPECT_TRUE(g.grid.CellRect(0, 5).isEmpty()); // scrolled away
    g.Paint();
    // Only what is visible is drawn: the fixed rows and rows 10 to 13.
    EXPECT_TRUE(g.drawn.count({ 2, 1 }));
    EXPECT_TRUE(g.drawn.count({ 0, 13 }));
    EXPECT_FALSE(g.drawn.count({ 0, 5 }));
    EXPECT_FALSE(g.drawn.count({ 0, 14 }));
    g.grid.SetTopRow(10); // no change, no event
    EXPECT_EQ(g.topLeftChanges, 1);
}

TEST(GuiStringGrid, HiddenRowsKeepTheirNumber) {
    Grid g;
    g.grid.SetRowHeight(3, 0);
    EXPECT_TRUE(g.grid.CellRect(0, 3).isEmpty());
    EXPECT_EQ(g.grid.CellRect(0, 4), QRect(0, 60, 50, 20));
    int col = -1;
    int row = -1;
    ASSERT_TRUE(g.grid.MouseToCell(QPoint(60, 65), col, row));
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(1, 4));
    g.Paint();
    EXPECT_FALSE(g.drawn.count({ 0, 3 }));
}

TEST(GuiStringGrid, TextsObjectsAndTheSelectedRectangle) {
    Grid g;
    int object = 0;
    g.grid.SetCell(2, 5, "x");
    g.grid.SetObject(2, 5, &object);
    g.grid.SetColCount(4); // cells move with a wider grid
    EXPECT_EQ(g.grid.Cell(2, 5), "x");
    EXPECT_EQ(g.grid.Object(2, 5), &object);
    EXPECT_EQ(g.grid.Cell(9, 5), ""); // outside: nothing
    std::pair<int, int> selected { -1, -1 };
    g.grid.OnSelectCell = [&](plat::StringGrid*, int c, int r) { selected = { c, r }; };
    g.grid.SelectCell(1, 4);
    EXPECT_EQ(selected, std::make_pair(1, 4));
    EXPECT_EQ(g.grid.Selection(), QRect(1, 4, 1, 1));
    QTest::keyClick(g.grid.viewport(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(g.grid.Selection(), QRect(QPoint(1, 4), QPoint(1, 5)));
    // A drag spans the rectangle from the pressed cell.
    QTest::mousePress(g.grid.viewport(), Qt::LeftButton, {}, QPoint(10, 45));
    QMouseEvent move(QEvent::MouseMove, QPointF(110, 85), QPointF(110, 85), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.grid.viewport(), &move);
    QTest::mouseRelease(g.grid.viewport(), Qt::LeftButton, {}, QPoint(110, 85));
    EXPECT_EQ(g.grid.Selection(), QRect(QPoint(0, 2), QPoint(2, 4)));
    g.grid.SelectAll();
    EXPECT_EQ(g.grid.Selection(), QRect(QPoint(0, 2), QPoint(3, 21)));
}

TEST(GuiStringGrid, MovingBelowThePageScrollsToTheCell) {
    Grid g;
    g.grid.SelectCell(0, 2);
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(g.grid.viewport(), Qt::Key_Down);
    }
    EXPECT_EQ(g.grid.Row(), 8);
    EXPECT_FALSE(g.grid.CellRect(0, 8).isEmpty());
    EXPECT_GT(g.grid.TopRow(), 2);
    EXPECT_GE(g.topLeftChanges, 1);
}

} // namespace

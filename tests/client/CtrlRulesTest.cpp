#include "client/detail/srcDetailRules.h"
#include "client/tasks/srcCtrlRules.h"
#include "client/tasks/srcTreeSelectionProc.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QList>
#include <QRect>

TEST(CtrlRules, HeaderColumnWidths) {
    // Indent 23, deepest level 3, icon 16: the Name column needs 23*3+16+5 = 90 pixels.
    const TNameColumnLimits limits { 23, 3, 16, 300 };
    struct Case {
        const char* name;
        THeaderWidths current;
        bool fromRight;
        THeaderWidths fitted;
    };
    const Case cases[] = {
        { "RightEdgeKeepsOwner", { 150, 60 }, true, { 240, 60 } },
        { "NameDraggedWiderThanHeaderLeaves33ForOwner", { 400, 60 }, false, { 267, 33 } },
        { "NameNarrowerThanDeepestIconSnapsBack", { 40, 60 }, false, { 90, 210 } },
        { "OwnerWiderThanHeaderStillLeavesNameItsMinimum", { 150, 280 }, true, { 90, 210 } },
        { "OrdinaryDragOfTheNameEdge", { 200, 60 }, false, { 200, 100 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitHeaderWidths(c.current, c.fromRight, limits), c.fitted) << c.name;
    }
    EXPECT_EQ(OwnerColumnWidth(10), 33);
    EXPECT_EQ(OwnerColumnWidth(34), 34);
}

TEST(CtrlRules, ANarrowWindowTakesTheRightPanesRoomFromTheLeft) {
    struct Case {
        int wanted, body, left;
    } cases[] = {
        { 212, 380, 380 - 4 - RightPaneLeastWidth }, // the default size
        { 212, 600, 212 }, // room for both
        { 212, 200, LeftPaneLeastWidth }, // never below a sliver
        { 100, 380, 100 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedLeftPaneWidth(c.wanted, c.body, 4), c.left) << c.wanted << " in " << c.body;
    }
}

TEST(CtrlRules, DockingGap) {
    struct Case {
        int detailLeft, ctrlLeft, ctrlWidth;
        bool docks;
    };
    const Case cases[] = {
        { 500, 111, 380, true }, // 9 left of the detail window
        { 500, 110, 380, false }, // 10
        { 500, 129, 380, true }, // overlapping by 9
        { 500, 130, 380, false },
        { 500, 120, 380, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocksToDetail(c.detailLeft, c.ctrlLeft, c.ctrlWidth), c.docks)
            << c.ctrlLeft << "+" << c.ctrlWidth << " against " << c.detailLeft;
    }
}

TEST(CtrlRules, HeightStopsAboveABottomTaskbar) {
    const TTaskbarPlace bottom { true, 0, 1280, 984 };
    const TTaskbarPlace none {};
    struct Case {
        const char* name;
        TTaskbarPlace bar;
        int left, top, height, fitted;
    };
    const Case cases[] = {
        { "ReachingBelowIsCut", bottom, 30, 10, 1000, 974 },
        { "EndingAboveIsKept", bottom, 30, 10, 700, 700 },
        { "EndingAtTheBarIsKept", bottom, 30, 284, 700, 700 },
        { "LeftOnTheBarsEdgeIsKept", bottom, 0, 10, 1000, 1000 },
        { "LeftBeyondTheBarIsKept", bottom, 1280, 10, 1000, 1000 },
        { "NoBottomBar", none, 30, 10, 1000, 1000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeightAboveTaskbar(c.bar, c.left, c.top, c.height), c.fitted) << c.name;
    }
}

TEST(CtrlRules, GeometryDefaultsOnlyWhenNothingWasSaved) {
    const QList<QRect> screen { QRect(0, 0, 1600, 1000) };
    EXPECT_EQ(CtrlWindowRect({}, screen), QRect(30, 10, 380, 700));
    // A saved rectangle stays, but for a size of 0, which no window can have.
    EXPECT_EQ(CtrlWindowRect({ 0, 0, 0, 5 }, screen), QRect(0, 0, 380, 5));
    EXPECT_EQ(CtrlWindowRect({ 5, 6, 300, 400 }, screen), QRect(5, 6, 300, 400));
}

// A fresh start opens a project's tree and detail windows as the figures place them, in the
// desktop font's pixels: the detail window overlapped the tree's right part by 227 pixels
// where the figures overlap by 140 of the form font's, hiding its tabs and the log buttons.
TEST(CtrlRules, AFreshPairStandsAsTheFiguresStandInTheFont) {
    const QList<QRect> screen { QRect(0, 0, 2400, 1600) };
    for (const double charWidth : { 6.0, 7.37, 9.0 }) {
        SCOPED_TRACE(charWidth);
        const plat::FormScale scale = plat::FormScaleFor(charWidth, 15);
        const QRect tree = CtrlWindowRect({}, screen, scale);
        const QRect detail = DefaultDetailRect(scale);
        const double x = charWidth / 6;
        EXPECT_NEAR(tree.left(), 30 * x, 1);
        EXPECT_NEAR(detail.left(), 270 * x, 1);
        EXPECT_NEAR(tree.left() + tree.width() - detail.left(), 140 * x, 2) << "overlap";
        EXPECT_EQ(tree.top(), detail.top());
    }
}

TEST(CtrlRules, RoleCaption) {
    EXPECT_EQ(GetRoleCaption(true, true), "Administrator");
    EXPECT_EQ(GetRoleCaption(true, false), "Administrator");
    EXPECT_EQ(GetRoleCaption(false, true), "Coordinator");
    EXPECT_EQ(GetRoleCaption(false, false), "User");
}

TEST(CtrlRules, ShortCutEntriesAndTabs) {
    InitShortCutKeys();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int entry;
        int tab;
    };
    const Case cases[] = {
        { Qt::Key_F12, Qt::NoModifier, 0, -1 },
        { Qt::Key_1, Qt::AltModifier, 1, 0 },
        { Qt::Key_9, Qt::AltModifier, 9, 8 },
        { Qt::Key_0, Qt::AltModifier, 10, 9 },
        { Qt::Key_F2, Qt::ControlModifier, 11, -1 },
        { Qt::Key_F2, Qt::NoModifier, 12, -1 },
        { Qt::Key_R, Qt::ControlModifier, 16, -1 },
        { Qt::Key_N, Qt::ControlModifier, 17, -1 },
        { Qt::Key_Delete, Qt::NoModifier, 18, -1 },
        // Ctrl+S is a later entry of the table, not one of this window's.
        { Qt::Key_S, Qt::ControlModifier, -1, -1 },
        { Qt::Key_1, Qt::NoModifier, -1, -1 },
    };
    for (const Case& c : cases) {
        const int entry = CtrlShortCutEntry(ShortCutOfKey(c.key, c.modifiers));
        EXPECT_EQ(entry, c.entry) << QKeySequence(c.key | c.modifiers).toString().toStdString();
        EXPECT_EQ(ProjectTabOfEntry(entry), c.tab) << entry;
    }
}

TEST(CtrlRules, RowZones) {
    // Indent 23, icon 16: level 2 starts at 46, its icon ends at 46+16+5.
    EXPECT_EQ(RowZoneAt(46, 23, 2, 16), TRowZone::Indent);
    EXPECT_EQ(RowZoneAt(47, 23, 2, 16), TRowZone::Icon);
    EXPECT_EQ(RowZoneAt(67, 23, 2, 16), TRowZone::Icon);
    EXPECT_EQ(RowZoneAt(68, 23, 2, 16), TRowZone::Text);
    EXPECT_EQ(RowZoneAt(0, 23, 0, 16), TRowZone::Indent);
    EXPECT_EQ(RowZoneAt(1, 23, 0, 16), TRowZone::Icon);
    // The plus/minus box sits in the last indentation cell: 23 < x <= 46 at level 2.
    EXPECT_FALSE(InExpandBox(23, 23, 2));
    EXPECT_TRUE(InExpandBox(24, 23, 2));
    EXPECT_TRUE(InExpandBox(46, 23, 2));
    EXPECT_FALSE(InExpandBox(47, 23, 2));
    EXPECT_FALSE(InExpandBox(5, 23, 0)) << "top-level nodes have no box";
}

// Restored window positions keep the window usable on a screen.
#include "client/session/srcWindowPlace.h"
#include "tests/support/Printers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

// A window saved on a larger screen, or pushed against a screen's edge, opens where a person
// can see and use it: its title bar and the rest of it on the screens. The sign-in window
// saved on a 3200 x 2000 screen opened with its fields below a smaller one's bottom edge,
// only its title bar on it.
TEST(WindowPlace, AFrameComesWhollyOntoTheScreenItOpensOn) {
    // Two screens side by side, the right one taller.
    const QList<QRect> screens { QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024) };
    const QList<QRect> small { QRect(0, 0, 1024, 768) };
    struct Case {
        const char* name;
        QList<QRect> areas;
        QRect frame;
        QPoint placed;
    };
    const Case cases[] = {
        { "on a screen", screens, QRect(100, 100, 720, 500), QPoint(100, 100) },
        { "across the two screens", screens, QRect(1500, 100, 720, 500), QPoint(1500, 100) },
        { "a narrow one split by two screens", screens, QRect(1550, 100, 60, 300),
            QPoint(1550, 100) },
        { "partly past the right edge", screens, QRect(2780, 100, 720, 500), QPoint(2160, 100) },
        { "left of every screen", screens, QRect(-341, 10, 341, 400), QPoint(0, 10) },
        { "above the top", screens, QRect(100, -30, 720, 500), QPoint(100, 0) },
        { "its lower part below the bottom", screens, QRect(100, 600, 720, 500), QPoint(100, 500) },
        { "its title bar alone on the screen", screens, QRect(100, 990, 720, 500),
            QPoint(100, 500) },
        { "below the shorter screen only", screens, QRect(1700, 1010, 720, 500),
            QPoint(1700, 524) },
        { "far away", screens, QRect(9000, 5000, 720, 500), QPoint(2160, 524) },
        { "wider than the screen", screens, QRect(-5000, 100, 2000, 500), QPoint(0, 100) },
        { "saved on a larger screen", small, QRect(549, 688, 386, 714), QPoint(549, 54) },
        { "saved far right on a larger screen", small, QRect(2400, 1500, 386, 714),
            QPoint(638, 54) },
        { "past the right screen's edge", screens, QRect(2700, 100, 386, 714), QPoint(2494, 100) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameOnScreen(c.frame, c.areas), c.placed) << c.name;
    }
    EXPECT_EQ(FrameOnScreen(QRect(-341, 10, 341, 400), {}), QPoint(-341, 10)) << "no screen";
}

// A pair saved on a larger screen comes onto a smaller one with the tree window at the left
// and the detail window beside it, narrowed to the screen where it must be; docked or apart.
// Apart, each window was pushed onto the screen by itself, and the tree stood over the
// right half of the detail window.
TEST(WindowPlace, ASavedPairComesOntoASmallerScreenInItsOrder) {
    const QList<QRect> small { QRect(0, 0, 1024, 768) };
    const QList<QRect> screens { QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024) };
    const QSize least(400, 300);
    struct Case {
        const char* name;
        QList<QRect> areas;
        QRect tree;
        QRect detail;
        bool docked;
        QRect treePlaced;
        QRect detailPlaced;
    };
    const Case cases[] = {
        { "docked", small, QRect(1200, 1300, 467, 700), QRect(1667, 1300, 885, 700), true,
            QRect(0, 68, 467, 700), QRect(467, 68, 557, 700) },
        { "apart, side by side", small, QRect(1200, 1300, 467, 700), QRect(1667, 1300, 885, 700),
            false, QRect(0, 68, 467, 700), QRect(467, 68, 557, 700) },
        { "apart, a gap that closes", small, QRect(1200, 100, 300, 700), QRect(1700, 100, 600, 700),
            false, QRect(0, 68, 300, 700), QRect(424, 68, 600, 700) },
        { "apart, the gap kept", small, QRect(1200, 10, 300, 500), QRect(1520, 10, 600, 500), false,
            QRect(104, 10, 300, 500), QRect(424, 10, 600, 500) },
        { "apart, overlapping as saved", small, QRect(1200, 10, 380, 700),
            QRect(1440, 10, 885, 700), false, QRect(0, 10, 380, 700), QRect(240, 10, 784, 700) },
        { "apart, only the detail window off the screen", small, QRect(20, 10, 300, 500),
            QRect(900, 10, 600, 500), false, QRect(0, 10, 300, 500), QRect(424, 10, 600, 500) },
        { "apart, tops far apart", small, QRect(1200, 0, 300, 500), QRect(1500, 600, 600, 500),
            false, QRect(124, 0, 300, 500), QRect(424, 268, 600, 500) },
        { "apart, the tree at the right", small, QRect(1800, 10, 300, 500),
            QRect(1100, 10, 600, 500), false, QRect(724, 10, 300, 500), QRect(24, 10, 600, 500) },
        { "apart on two screens", screens, QRect(1400, 10, 300, 500), QRect(1700, 10, 900, 500),
            false, QRect(1400, 10, 300, 500), QRect(1700, 10, 900, 500) },
        { "apart, the detail window not saved", small, QRect(1200, 10, 300, 500), QRect(), false,
            QRect(724, 10, 300, 500), QRect() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPairPlace placed
            = PairOnScreen({ c.tree, QSize(300, 300) }, { c.detail, least }, c.docked, c.areas);
        EXPECT_EQ(placed.Left, c.treePlaced);
        EXPECT_EQ(placed.Right, c.detailPlaced);
    }
    // One that cannot be as narrow keeps its least width, the pair's left edge on the screen.
    const TPairWindow tree { QRect(1200, 1300, 467, 700), QSize(300, 300) };
    const TPairWindow wide { QRect(1667, 1300, 885, 700), QSize(700, 300) };
    for (const bool docked : { true, false }) {
        EXPECT_EQ(PairOnScreen(tree, wide, docked, small).Right, QRect(467, 68, 700, 700));
    }
}

// One flipped bit in a saved place opened the main window 32767 high above the screen, or
// crashed the program at a width of 2^31-1: every torn value of a rectangle takes the
// fallback's, and no size is larger than the work area of the screen it opens on.
TEST(WindowPlace, ATornSavedRectangleOpensWithinItsScreensArea) {
    const QList<QRect> screens { QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024) };
    const QRect fallback(1194, 100, 386, 694);
    constexpr int32_t least = INT32_MIN;
    constexpr int32_t most = INT32_MAX;
    struct Case {
        const char* name;
        TSavedRect saved;
        QRect opened;
    };
    const Case cases[] = {
        { "sane", { 874, 100, 386, 694 }, QRect(874, 100, 386, 694) },
        { "none saved", {}, fallback },
        { "a flipped bit in the height", { 874, 100, 386, 8389302 }, QRect(874, 100, 386, 694) },
        { "as high as a 16-bit size", { 874, -2239, 386, 32767 }, QRect(874, -2239, 386, 1000) },
        { "the widest int32", { 874, 100, most, 694 }, QRect(874, 100, 386, 694) },
        { "the lowest left", { least, 100, 386, 694 }, QRect(1194, 100, 386, 694) },
        { "the highest top", { 874, most, 386, 694 }, QRect(874, 100, 386, 694) },
        { "the lowest height", { 874, 100, 386, least }, QRect(874, 100, 386, 694) },
        { "a negative width", { 874, 100, -386, 694 }, QRect(874, 100, 386, 694) },
        { "a zero width", { 874, 100, 0, 694 }, QRect(874, 100, 386, 694) },
        { "a zero height", { 874, 100, 386, 0 }, QRect(874, 100, 386, 694) },
        { "a negative place", { -300, -40, 386, 694 }, QRect(-300, -40, 386, 694) },
        { "a place beyond 16 bits", { 40000, -40000, 386, 694 }, QRect(1194, 100, 386, 694) },
        { "wider than every area", { 0, 0, 5000, 694 }, QRect(0, 0, 1600, 694) },
        { "larger than the screen it opens on", { 1700, 0, 1500, 1020 },
            QRect(1700, 0, 1280, 1020) },
    };
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(SavedRectOnScreen(c.saved, fallback, screens)), text(c.opened)) << c.name;
    }
    EXPECT_EQ(SavedRectOnScreen({ 874, 100, 5000, 694 }, fallback, {}), QRect(874, 100, 5000, 694))
        << "no screen cuts nothing";
}

TEST(WindowPlace, AFrameComesWhollyOntoTheAreaByTheLeastMove) {
    const QRect area(0, 0, 1600, 1000);
    const QMargins frame(4, 20, 4, 4);
    struct Case {
        const char* name;
        QRect client;
        QPoint placed;
    };
    const Case cases[] = {
        { "on the area", QRect(100, 100, 520, 518), QPoint(100, 100) },
        { "past the right edge", QRect(1078, 100, 520, 518), QPoint(1076, 100) },
        { "its bar above the top", QRect(100, 5, 520, 518), QPoint(100, 20) },
        { "past the bottom", QRect(100, 600, 520, 518), QPoint(100, 478) },
        { "left of the area", QRect(-300, 100, 520, 518), QPoint(4, 100) },
        { "wider than the area", QRect(500, 100, 1700, 518), QPoint(4, 100) },
    };
    for (const Case& c : cases) {
        const QRect placed = FrameWhollyOn(c.client, frame, area);
        EXPECT_EQ(placed.topLeft(), c.placed) << c.name;
        EXPECT_EQ(placed.size(), c.client.size()) << c.name;
    }
}

// The picker opened from a main window at the screen's right edge reached past it.
TEST(GuiWindowPlace, DialogsOpenWhollyOnTheScreenOfTheirOwner) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto placement = InstallDialogPlacement();
    QWidget owner;
    owner.setGeometry(area.right() - 386, area.top() + 100, 386, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    struct Case {
        const char* name;
        std::function<QPoint()> at; // where the program puts it; none: not placed
    };
    const Case cases[] = {
        { "moved past the right edge",
            [&] { return QPoint(area.right() - 200, area.top() + 50); } },
        { "moved above the top", [&] { return QPoint(area.left() + 10, area.top() - 300); } },
        { "never placed", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool plain : { false, true }) {
            std::unique_ptr<QWidget> dialog = plain
                ? std::make_unique<QWidget>(&owner, Qt::Dialog)
                : std::unique_ptr<QWidget>(std::make_unique<QDialog>(&owner));
            dialog->resize(520, 518);
            if (c.at) {
                dialog->move(c.at());
            }
            dialog->show();
            EXPECT_TRUE(area.contains(dialog->frameGeometry())) << plain;
        }
    }
    // One the program placed on the screen stays where it was put.
    QDialog onScreen(&owner);
    onScreen.setGeometry(area.left() + 40, area.top() + 60, 200, 100);
    onScreen.show();
    EXPECT_EQ(onScreen.geometry().topLeft(), QPoint(area.left() + 40, area.top() + 60));
}

} // namespace

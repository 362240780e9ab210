/*
 * Checks the calculations behind memo windows and the memo list: the title to save, the edge under
 * the pointer, the place on the desktop and the order after a move. Each test feeds a table of
 * plain values to one or two functions and compares the results. No window is opened and no server
 * is contacted.
 */
#include "client/messaging/srcMemoLayout.h"
#include "client/messaging/srcMemoProc.h"

#include <gtest/gtest.h>

TEST(MemoLayout, SavedTitleIsTheOwnOrTheFirstLineShortened) {
    std::string sixtyAndMore(60, 'x');
    sixtyAndMore.append("\nmore");
    // 47 characters and three dots make 50, the longest title kept whole: the line of 60 is cut,
    // the line of 50 below is not.
    std::string shortened(47, 'x');
    shortened.append("...");
    const struct {
        std::string title;
        std::string text;
        std::string saved;
    } cases[] = {
        { MemoTitlePlaceholder, "Buy milk\nand bread", "Buy milk" },
        { "", "Buy milk", "Buy milk" },
        { "Shopping", "Buy milk", "Shopping" },
        { MemoTitlePlaceholder, sixtyAndMore, shortened },
        { MemoTitlePlaceholder, std::string(50, 'y'), std::string(50, 'y') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(MemoSaveTitle(c.title, c.text), c.saved);
    }
}

TEST(MemoLayout, EdgeBandGivesCursorAndSizingEdges) {
    // The side bands are 8 pixels wide: x = 7 and x = 237 = 245 - 8 lie inside, x = 8 and x = 236
    // do not.
    const int w = 245;
    const int h = 222;
    const struct {
        int x, y;
        TMemoEdge edge;
        Qt::Edges edges;
    } cases[] = {
        { 2, 2, TMemoEdge::SizeNWSE, Qt::TopEdge | Qt::LeftEdge },
        { 240, 218, TMemoEdge::SizeNWSE, Qt::BottomEdge | Qt::RightEdge },
        { 240, 3, TMemoEdge::SizeNESW, Qt::TopEdge | Qt::RightEdge },
        { 3, 218, TMemoEdge::SizeNESW, Qt::BottomEdge | Qt::LeftEdge },
        { 7, 100, TMemoEdge::SizeHor, Qt::LeftEdge },
        { 237, 100, TMemoEdge::SizeHor, Qt::RightEdge },
        { 100, 4, TMemoEdge::Move, {} },
        { 100, 215, TMemoEdge::SizeVer, Qt::BottomEdge },
        { 8, 8, TMemoEdge::None, {} },
        { 236, 213, TMemoEdge::None, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(MemoEdgeAt(c.x, c.y, w, h), c.edge);
        // One cursor shape serves two opposite edges or corners, so x is needed to tell left from
        // right. The top edge moves the window and therefore gives no sizing edges.
        EXPECT_EQ(MemoSizingEdges(c.edge, c.x), c.edges);
    }
}

TEST(MemoLayout, StoredPlaceOffTheDesktopFallsBackTo10) {
    const QRect desktop(0, 0, 1280, 900);
    const struct {
        int left, top;
        QPoint place;
    } cases[] = {
        { 300, 200, { 300, 200 } },
        { -240, 200, { -240, 200 } }, // five pixels still show
        { -245, 200, { 10, 200 } },
        { 1280, 200, { 10, 200 } },
        { 300, -17, { 300, -17 } },
        { 300, -18, { 300, 10 } },
        { 5000, 5000, { 10, 10 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        // The window is 245 by 18. At left -245 its right end is at 0 and nothing shows; at top
        // -17 one row still shows, at -18 none. Each coordinate falls back alone.
        EXPECT_EQ(MemoWindowPlace(desktop, c.left, c.top, 245, 18), c.place);
    }
}

TEST(MemoLayout, NewMemoIsCentredWithHalvesToEven) {
    // 1280 / 2 - 122.5 = 517.5 -> 518; 900 / 2 - 111 = 339; 1281 / 2 - 122.5 = 518
    EXPECT_EQ(NewMemoPlace(QRect(0, 0, 1280, 900)), QPoint(518, 339));
    // 901 / 2 - 111 = 339.5 -> 340
    EXPECT_EQ(NewMemoPlace(QRect(0, 0, 1281, 901)), QPoint(518, 340));
    // 1278 / 2 - 122.5 = 516.5 -> 516, where rounding halves up would give 517. The desktop's own
    // corner is added to the place.
    EXPECT_EQ(NewMemoPlace(QRect(100, 20, 1278, 900)), QPoint(100 + 516, 20 + 339));
}

// The server renumbers as the table says; the client must end with the same orders.
TEST(MemoLayout, MovedRowsTakeTheOrdersOfTheServersRenumbering) {
    using Rows = std::vector<TMemoOrder>;
    // Each pair is a memo number and its order, highest order first. In the first case memo 4
    // moves up to the row of memo 2 and takes its order 4, while memos 2 and 3 drop to 3 and 2.
    const Rows list { { 1, 5 }, { 2, 4 }, { 3, 3 }, { 4, 2 }, { 5, 1 } };
    const struct {
        const char* name;
        size_t source, target;
        bool up;
        Rows after;
    } cases[] = {
        { "up, s < t", 3, 1, true, { { 1, 5 }, { 4, 4 }, { 2, 3 }, { 3, 2 }, { 5, 1 } } },
        { "down, t < s", 1, 3, false, { { 1, 5 }, { 3, 4 }, { 4, 3 }, { 2, 2 }, { 5, 1 } } },
        // Orders against the rows (a list out of step with the server).
        { "up, t < s", 0, 4, true, { { 2, 5 }, { 3, 4 }, { 4, 3 }, { 1, 2 }, { 5, 1 } } },
        { "down, s < t", 4, 0, false, { { 1, 5 }, { 5, 4 }, { 2, 3 }, { 3, 2 }, { 4, 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoveMemoRows(list, c.source, c.target, c.up), c.after);
    }
    // A row dropped on itself changes nothing.
    EXPECT_EQ(MoveMemoRows(list, 2, 2, true), list);
}

// Restored window positions keep the title bar on a screen.
#include "client/session/srcWindowPlace.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlace, ATitleBarOffEveryScreenComesWhollyOntoTheNearest) {
    // Two screens side by side, the right one taller.
    const QList<QRect> screens { QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024) };
    struct Case {
        const char* name;
        QRect bar;
        QPoint placed;
    };
    const Case cases[] = {
        { "on a screen", QRect(100, 100, 720, 24), QPoint(100, 100) },
        { "enough of it to take it by", QRect(2780, 100, 720, 24), QPoint(2780, 100) },
        { "across the two screens", QRect(1500, 100, 720, 24), QPoint(1500, 100) },
        { "a narrow bar split by two screens", QRect(1550, 100, 60, 24), QPoint(1540, 100) },
        { "too little of it", QRect(2790, 100, 720, 24), QPoint(2160, 100) },
        { "left of every screen", QRect(-341, 10, 341, 24), QPoint(0, 10) },
        { "above the top", QRect(100, -30, 720, 24), QPoint(100, 0) },
        { "below the bottom", QRect(100, 990, 720, 24), QPoint(100, 976) },
        { "below the shorter screen only", QRect(1700, 1010, 720, 24), QPoint(1700, 1000) },
        { "far away", QRect(9000, 5000, 720, 24), QPoint(2160, 1000) },
        { "wider than the screen", QRect(-5000, 100, 2000, 24), QPoint(0, 100) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TitleBarOnScreen(c.bar, screens), c.placed) << c.name;
    }
    EXPECT_EQ(TitleBarOnScreen(QRect(-341, 10, 341, 24), {}), QPoint(-341, 10)) << "no screen";
}

} // namespace

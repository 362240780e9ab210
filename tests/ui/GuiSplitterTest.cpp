/*
 * Drives a splitter and its docking layout in shown windows with simulated mouse input, then
 * compares sizes and positions in pixels. DockedPane builds the window for the splitter tests and
 * turns a press, moves and a release into a click or a drag. The last test uses the layout without
 * a splitter.
 */
#include "platform/ui/ZQSpliter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// A 600 x 400 window: a 200-pixel pane docked on the splitter's side, a 100-pixel pane
// on the other side and a client area between.
class DockedPane {
public:
    // The pane is added before the splitter on the same side, so the bar lands on the pane's inner
    // edge: at x = 200 for a left pane. The widgets are children of the window and are deleted
    // with it.
    explicit DockedPane(plat::TAlign side) {
        auto* layout = new plat::AlignLayout(&window);
        const bool horizontal = side == plat::alLeft || side == plat::alRight;
        const plat::TAlign opposite = side == plat::alLeft ? plat::alRight
            : side == plat::alRight                        ? plat::alLeft
            : side == plat::alTop                          ? plat::alBottom
                                                           : plat::alTop;
        pane = new QWidget(&window);
        pane->resize(200, 200);
        other = new QWidget(&window);
        other->resize(100, 100);
        splitter = new TZqSplitter(&window);
        if (!horizontal) {
            splitter->resize(100, 3);
        }
        auto* client = new QWidget(&window);
        layout->addWidget(pane, side);
        layout->addWidget(splitter, side);
        layout->addWidget(other, opposite);
        layout->addWidget(client, plat::alClient);
        splitter->SetAlign(side);
        splitter->SetActiveControl(pane);
        window.resize(600, 400);
        window.show();
        // Mouse positions come from the laid-out splitter, so the window must be on screen first.
        // An ASSERT can't be used in a constructor, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    int PaneSize() const {
        const plat::TAlign a = splitter->Align();
        return a == plat::alLeft || a == plat::alRight ? pane->width() : pane->height();
    }
    QPoint Middle() const { return splitter->rect().center(); }
    void Click() {
        QTest::mousePress(splitter, Qt::LeftButton, {}, Middle());
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, Middle());
    }
    // Moves in two steps, half way and then all the way, and releases at the last point; Click
    // sends no move at all, which is what tells the two apart.
    void Drag(QPoint by) {
        QTest::mousePress(splitter, Qt::LeftButton, {}, Middle());
        QTest::mouseMove(splitter, Middle() + by / 2);
        QTest::mouseMove(splitter, Middle() + by);
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, Middle() + by);
    }

    QWidget window;
    QWidget* pane = nullptr;
    QWidget* other = nullptr;
    TZqSplitter* splitter = nullptr;
};

TEST(GuiSplitter, ClickCollapsesToTheEdgeAndClickRestores) {
    DockedPane d(plat::alLeft);
    TZqSplitter* splitter = d.splitter;
    QWidget* pane = d.pane;
    EXPECT_EQ(200, splitter->x());

    d.Click();
    EXPECT_TRUE(splitter->Collapsed());
    // Collapsed means one pixel, not zero, and the bar follows to x = 1; the old 200 is kept for
    // the next click.
    EXPECT_EQ(1, pane->width());
    EXPECT_EQ(1, splitter->x());
    EXPECT_EQ(200, splitter->RestoreSize());
    EXPECT_EQ(QStringLiteral("Click to expand"), splitter->toolTip());
    EXPECT_EQ(Qt::ArrowCursor, splitter->cursor().shape());

    d.Drag(QPoint(50, 0)); // a collapsed splitter does not drag
    EXPECT_EQ(1, pane->width());
    EXPECT_TRUE(splitter->Collapsed());

    d.Click();
    EXPECT_FALSE(splitter->Collapsed());
    EXPECT_EQ(200, pane->width());
    EXPECT_EQ(200, splitter->x());
    EXPECT_EQ(QStringLiteral("Drag or click to resize"), splitter->toolTip());
    EXPECT_EQ(Qt::SplitHCursor, splitter->cursor().shape());
}

// The room left: 600 (or 400) less MinSize, the pane, the bar and the other pane, plus
// the pane: 496 across, 296 down.
TEST(GuiSplitter, DragResizesThePaneWithinTheRoomLeft) {
    struct Case {
        plat::TAlign side;
        QPoint by;
        int expected;
    };
    // With a 3-pixel bar and a MinSize of 1, the most across is 600 - 1 - 200 - 3 - 100 + 200 =
    // 496, so a drag by 500 stops there. Right and bottom panes grow on negative moves: -50 gives
    // 250.
    const Case cases[] = {
        { plat::alLeft, { 50, 0 }, 250 },
        { plat::alLeft, { 500, 0 }, 496 },
        { plat::alLeft, { -500, 0 }, 1 },
        { plat::alRight, { -50, 0 }, 250 },
        { plat::alRight, { 50, 0 }, 150 },
        { plat::alTop, { 0, 30 }, 230 },
        { plat::alBottom, { 0, 300 }, 1 },
        { plat::alBottom, { 0, -300 }, 296 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "side " << c.side << " by " << c.by.x() << "," << c.by.y());
        DockedPane d(c.side);
        d.Drag(c.by);
        EXPECT_EQ(c.expected, d.PaneSize());
        // A pane dragged down to 1 is as small as a collapsed one but does not count as collapsed.
        EXPECT_FALSE(d.splitter->Collapsed());
    }
}

TEST(GuiSplitter, WithoutAPaneItDoesNothing) {
    DockedPane d(plat::alLeft);
    d.splitter->SetActiveControl(nullptr);
    d.Click();
    d.Drag(QPoint(40, 0));
    EXPECT_FALSE(d.splitter->Collapsed());
    EXPECT_EQ(200, d.pane->width());
}

// Top and bottom controls take the full width first, left and right ones the height
// between them, the client what is left; a docked control resized by its owner moves
// the client.
TEST(GuiAlignLayout, DocksInTheOrderTopBottomLeftRightClient) {
    QWidget window;
    auto* layout = new plat::AlignLayout(&window);
    const auto docked = [&](plat::TAlign align, int w, int h) {
        auto* control = new QWidget(&window);
        control->resize(w, h);
        layout->addWidget(control, align);
        return control;
    };
    QWidget* left = docked(plat::alLeft, 100, 10);
    QWidget* client = docked(plat::alClient, 10, 10);
    QWidget* top = docked(plat::alTop, 10, 50);
    QWidget* right = docked(plat::alRight, 80, 10);
    QWidget* bottom = docked(plat::alBottom, 10, 30);
    // Takes no room while hidden; if it did, its 40 pixels would push the left and right controls
    // down from y = 50.
    QWidget* hidden = docked(plat::alTop, 10, 40);
    hidden->hide();
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The height between is 400 - 50 - 30 = 320 and the client's width 600 - 100 - 80 = 420,
    // whatever the order in which the controls were added.
    EXPECT_EQ(QRect(0, 0, 600, 50), top->geometry());
    EXPECT_EQ(QRect(0, 370, 600, 30), bottom->geometry());
    EXPECT_EQ(QRect(0, 50, 100, 320), left->geometry());
    EXPECT_EQ(QRect(520, 50, 80, 320), right->geometry());
    EXPECT_EQ(QRect(100, 50, 420, 320), client->geometry());

    left->resize(150, left->height());
    // The new layout may come only with later events, so the test waits for it; the left control
    // must then keep its 150.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->x() == 150; }, testsupport::kHangGuardMs));
    EXPECT_EQ(QRect(0, 50, 150, 320), left->geometry());
}

} // namespace

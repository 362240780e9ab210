/*
 * Drives drag scrolling with made-up drag events on a real tree view. The fixture installs the
 * view's own drag handlers first; a test then creates a proc, which puts itself in front of them
 * and still passes drags on to them. StartAndEnter begins a drag through the proc's start handler
 * and moves it over the view, after which steps come either from the shared ScrollTimer, while the
 * event loop runs, or from direct calls of ScrollStep. Since that timer is shared, the tests also
 * check that it stops and lets go of its proc.
 */
#include "platform/ui/DragScroll.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Drag events as the platform delivers them to the view's viewport.
void SendDrag(QAbstractItemView* view, QEvent::Type type, QPoint pos, const QMimeData* mime) {
    // A leave event carries neither position nor data, so both arguments go unused for it. Any
    // type other than enter, move and leave is sent as a drop.
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    if (type == QEvent::DragEnter) {
        QDragEnterEvent e(pos, actions, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &e);
    } else if (type == QEvent::DragMove) {
        QDragMoveEvent e(pos, actions, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &e);
    } else if (type == QEvent::DragLeave) {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(view->viewport(), &e);
    } else {
        QDropEvent e(QPointF(pos), actions, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
}

// A 200-row view whose own drag-over handler accepts while `accept` says so and notes
// the source it was given.
class GuiDragScroll : public ::testing::Test {
protected:
    void SetUp() override {
        view.setHeaderHidden(true);
        for (int i = 0; i < 200; ++i) {
            auto* item = new QTreeWidgetItem(&view, QStringList { QString::number(i) });
            // One collapsed node with a child, for the test that opens it by resting a drag on it.
            if (i == 2) {
                new QTreeWidgetItem(item, QStringList { QStringLiteral("child") });
            }
        }
        view.resize(200, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // These must be in place before a test creates its proc, which takes them over and gives
        // them back when it is freed.
        plat::ViewDrag* drag = plat::ViewDrag::Of(&view);
        drag->OnDragOver = [this](QObject*, QObject* source, QPoint, plat::TDragState, bool& a) {
            seenSource = source;
            a = accept;
        };
        drag->OnDragDrop = [this](QObject*, QObject* source, QPoint) { droppedSource = source; };
    }

    // Starts a drag from the view as a mouse drag would and enters it at `pos`.
    std::unique_ptr<QMimeData> StartAndEnter(QPoint pos) {
        plat::DragObject* dragObject = nullptr;
        // The fixture sets no start handler of its own, so a proc must exist before this call. The
        // caller keeps the returned data alive while it sends further events of the same drag.
        plat::ViewDrag::Of(&view)->OnStartDrag(&view, dragObject);
        auto mime = std::unique_ptr<QMimeData>(plat::ViewDrag::MakeMimeData(dragObject));
        SendDrag(&view, QEvent::DragEnter, pos, mime.get());
        SendDrag(&view, QEvent::DragMove, pos, mime.get());
        return mime;
    }
    // Runs the loop until a timer of two scroll steps has fired: every step due by then,
    // the view's own too, has had its turn first.
    static void TwoStepsLater() {
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy fired(&later, &QTimer::timeout);
        later.start(2 * TScrollTimer::Interval);
        EXPECT_TRUE(fired.wait(testsupport::kHangGuardMs));
    }
    int Scroll() const { return view.verticalScrollBar()->value(); }
    int Line() const { return view.verticalScrollBar()->singleStep(); }
    QPoint Bottom() const { return QPoint(20, view.viewport()->height() - 5); }
    QPoint Top() const { return QPoint(20, 5); }
    QPoint Middle() const { return QPoint(20, view.viewport()->height() / 2); }

    QTreeWidget view;
    bool accept = true;
    QObject* seenSource = nullptr;
    QObject* droppedSource = nullptr;
};

TEST_F(GuiDragScroll, ScrollsWhileTheDragRestsAtTheEdgeAndStopsWhenItLeaves) {
    TDragScrollTreeViewProc proc(&view);
    auto mime = StartAndEnter(Bottom());
    EXPECT_EQ(&view, seenSource); // the source view, not the drag object
    EXPECT_TRUE(ScrollTimer().IsRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scroll() >= 3 * Line(); }, testsupport::kHangGuardMs));
    // No event loop runs between this reading and the leave event, so no timer step can slip in
    // between.
    const int scrolled = Scroll();

    SendDrag(&view, QEvent::DragLeave, Bottom(), mime.get());
    EXPECT_FALSE(ScrollTimer().IsRunning());
    // Time enough for a step that was still due to show itself as a changed position.
    TwoStepsLater();
    EXPECT_EQ(scrolled, Scroll());

    // A drop reaches the view's own handler with the source view, and stops the timer.
    SendDrag(&view, QEvent::DragEnter, Middle(), mime.get());
    SendDrag(&view, QEvent::DragMove, Middle(), mime.get());
    SendDrag(&view, QEvent::Drop, Middle(), mime.get());
    EXPECT_EQ(&view, droppedSource);
    EXPECT_FALSE(ScrollTimer().IsRunning());
    EXPECT_EQ(nullptr, ScrollTimer().Current());

    // The drop clears the timer's current proc but keeps the drag object; that is released when
    // the drag's end is reported.
    ASSERT_NE(nullptr, ScrollTimer().DragObject());
    plat::ViewDrag::Of(&view)->OnEndDrag(&view, &view, Middle());
    EXPECT_EQ(nullptr, ScrollTimer().DragObject());
}

TEST_F(GuiDragScroll, ARefusedDragNeverScrolls) {
    TDragScrollTreeViewProc proc(&view);
    // The position is one that scrolls an accepted drag, so the handler's refusal is what makes
    // the difference.
    accept = false;
    auto mime = StartAndEnter(Bottom());
    EXPECT_FALSE(ScrollTimer().IsRunning());
    TwoStepsLater();
    EXPECT_EQ(0, Scroll());
}

TEST_F(GuiDragScroll, EachStepScrollsOneLineInsideTheEdgeBands) {
    TDragScrollTreeViewProc proc(&view);
    view.verticalScrollBar()->setValue(50 * Line());
    struct Case {
        QPoint pos;
        int lines;
    };
    for (const Case& c : { Case { Bottom(), 3 }, Case { Top(), -3 }, Case { Middle(), 0 } }) {
        const int before = Scroll();
        auto mime = StartAndEnter(c.pos);
        // The steps are called directly and no event loop runs here, so the timer adds none of its
        // own and the count is exact.
        for (int i = 0; i < 3; ++i) {
            proc.ScrollStep();
        }
        EXPECT_EQ(before + c.lines * Line(), Scroll()) << c.lines;
        // Ends this drag before its data is freed and the next case starts another.
        SendDrag(&view, QEvent::DragLeave, QPoint(), mime.get());
    }
}

// 450 ms of rest is not enough: the node opens on the fifth step (600 ms).
TEST_F(GuiDragScroll, ARestingDragOpensACollapsedNodeOnTheFifthStep) {
    TDragScrollTreeViewProc proc(&view);
    QTreeWidgetItem* node = view.topLevelItem(2);
    auto mime = StartAndEnter(view.visualItemRect(node).center());
    // The first step comes at the start of the rest, so the fourth stands for three intervals, 450
    // ms, and the fifth for four. No time really passes here: it is the number of steps that opens
    // the node.
    for (int step = 1; step <= 4; ++step) {
        proc.ScrollStep();
        EXPECT_FALSE(node->isExpanded()) << step;
    }
    proc.ScrollStep();
    EXPECT_TRUE(node->isExpanded());
}

TEST_F(GuiDragScroll, ListViewScrollsBelowItsHeader) {
    view.setHeaderHidden(false);
    view.setRootIsDecorated(false);
    TDragScrollLiswViewProc proc(&view);
    // Positions are in viewport coordinates, which begin below the header, so Bottom() is taken
    // after the header is shown.
    auto mime = StartAndEnter(Bottom());
    proc.ScrollStep();
    proc.ScrollStep();
    EXPECT_EQ(2 * Line(), Scroll());
}

TEST_F(GuiDragScroll, FreeingTheProcGivesTheViewItsOwnHandlersBack) {
    auto proc = std::make_unique<TDragScrollTreeViewProc>(&view);
    proc.reset();
    plat::ViewDrag* drag = plat::ViewDrag::Of(&view);
    // Starts false so that the handler's answer shows. seenSource alone would prove nothing, as it
    // is null both before the call and after it.
    bool accepted = false;
    drag->OnDragOver(&view, nullptr, QPoint(), plat::dsDragMove, accepted);
    EXPECT_EQ(nullptr, seenSource);
    EXPECT_TRUE(accepted); // only the view's own handler ran
    EXPECT_FALSE(drag->OnStartDrag);
}

} // namespace

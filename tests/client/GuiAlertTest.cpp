/*
 * Checks the alert grid, the alert windows, the server message window, hints and the about box
 * through their public calls and real Qt events. The grid tests need no window: they settle which
 * slot an alert gets and where the grid lies on a 1024 x 768 screen, and the alert tests then rely
 * on those same numbers. Windows here delete themselves through Qt's deferred deletion, so a test
 * must either flush those events or wait in the event loop before it checks that one is gone.
 * Animations and timers run in real time, with a hang guard as the upper limit of each wait.
 */
#include "client/mainwindow/srcAboutBox.h"
#include "client/session/srcAlert.h"
#include "client/session/srcMyHintWindow.h"
#include "foundation/Unit_Strm.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QRect Screen1024(0, 0, 1024, 768);

// A null receiver means every object in the thread. Without a running event loop nothing else
// delivers the events that deleteLater() posts, so a closed window would still exist when the test
// looks.
void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(GuiAlertGridTest, EachEdgeSearchesItsOwnOrderAndSharesTheDefaultWhenFull) {
    struct Case {
        TTaskbarEdge edge;
        TAlertSlot first, second, afterColumn;
    };
    // 1024 x 768: 5 columns, 6 rows.
    const Case cases[] = {
        { tbBottom, { 4, 5 }, { 4, 4 }, { 3, 5 } }, // up the right column, then left
        { tbRight, { 4, 5 }, { 3, 5 }, { 4, 4 } }, // along the bottom row, then up
        { tbLeft, { 0, 5 }, { 1, 5 }, { 0, 4 } },
        { tbTop, { 4, 0 }, { 4, 1 }, { 3, 0 } },
    };
    for (const Case& c : cases) {
        TAlertGrid grid(1024, 768);
        ASSERT_EQ(grid.Cols(), 5);
        ASSERT_EQ(grid.Rows(), 6);
        // Number of slots in the first line searched: a column of 6 for the bottom and top edges,
        // a row of 5 for the left and right. It is therefore also the index of the first slot in
        // the next line, such as taken[6] = { 3, 5 } for the bottom edge.
        const int lineLength = (c.edge == tbBottom || c.edge == tbTop) ? grid.Rows() : grid.Cols();
        std::vector<TAlertSlot> taken;
        // 5 columns times 6 rows make 30, so this loop fills the grid exactly. FindSlot does not
        // reserve anything by itself; without Take it would give the same slot again.
        for (int i = 0; i < 30; ++i) {
            taken.push_back(grid.FindSlot(c.edge));
            grid.Take(taken.back());
        }
        EXPECT_EQ(taken[0], c.first) << c.edge;
        EXPECT_EQ(taken[1], c.second) << c.edge;
        EXPECT_EQ(taken[lineLength], c.afterColumn) << c.edge;
        // All 30 slots in use: the 31st shares the edge's default slot.
        const TAlertSlot shared = grid.FindSlot(c.edge);
        EXPECT_EQ(shared, c.first) << c.edge;
        // Slots are counted, not just flagged, so two alerts can share one and each Release gives
        // back one use.
        grid.Take(shared);
        EXPECT_EQ(grid.Count(shared), 2);
        // A freed slot is found again before the shared one.
        grid.Release(taken[7]);
        // One slot from the second line is free while the default holds two, so the search must
        // prefer an empty slot over sharing. For the bottom edge taken[6] is { 3, 5 } and taken[7]
        // is the one above it.
        EXPECT_EQ(grid.FindSlot(c.edge), taken[7]) << c.edge;
    }
}

TEST(GuiAlertGridTest, TaskbarAndOriginFollowTheReservedStrip) {
    struct Case {
        QRect available;
        TTaskbarEdge edge;
        QPoint origin;
    };
    // Grid 860 x 672 on a 1024 x 768 screen.
    const Case cases[] = {
        { QRect(0, 0, 1024, 728), tbBottom, { 164, 56 } },
        { QRect(0, 0, 1024, 768), tbBottom, { 164, 96 } }, // nothing reserved
        { QRect(0, 30, 1024, 738), tbTop, { 164, 30 } },
        { QRect(60, 0, 964, 768), tbLeft, { 60, 96 } },
        { QRect(0, 0, 964, 768), tbRight, { 104, 96 } },
    };
    for (const Case& c : cases) {
        // The edge is not given by the system but worked out from the side on which the available
        // area falls short of the screen. With no difference the bottom is assumed.
        const TTaskbarInfo taskbar = TaskbarFromScreen(Screen1024, c.available);
        EXPECT_EQ(taskbar.Edge, c.edge) << c.available.x() << "," << c.available.y();
        // The grid sits in the corner where the first alert goes. Bottom: x = 1024 - 860 = 164 and
        // y = 728 - 672 = 56. A strip on the left moves x to 60, a strip on top moves y to 30, and
        // one on the right gives x = 964 - 860 = 104.
        EXPECT_EQ(AlertGridOrigin(Screen1024, taskbar, 5, 6), c.origin) << c.edge;
    }
    // Cells are 172 x 112, so slot { 4, 5 } starts at 164 + 688 = 852 and 56 + 560 = 616. The next
    // test expects its first alert at exactly that place.
    EXPECT_EQ(AlertRect({ 164, 56 }, { 4, 5 }), QRect(164 + 4 * 172, 56 + 5 * 112, 172, 112));
}

TEST(GuiAlertsTest, AlertsTakeSlotsShowPlainTextAndFreeThemWhenClosed) {
    TAlerts alerts(Screen1024, QRect(0, 0, 1024, 728));
    // Only the address matters: it is the key that ties an alert to its owner, and the value is
    // never read here.
    int owner = 0;
    TStreamData* clicked = nullptr;
    int clicks = 0;
    TAlertMsg* first = alerts.AddAlert(&owner, QStringLiteral("Message"),
        QStringLiteral("<b>Total : 3</b>"), [&](TStreamData* data) {
            clicked = data;
            ++clicks;
        });
    // Fetched while the alert surely exists, to compare with the pointer the click callback
    // receives later.
    TStreamData* data = first->GetData();
    TAlertMsg* second = alerts.AddAlert(nullptr, QStringLiteral("Message"), QStringLiteral("x"));
    EXPECT_EQ(first->Slot(), (TAlertSlot { 4, 5 }));
    EXPECT_EQ(second->Slot(), (TAlertSlot { 4, 4 }));
    // Slid in from the taskbar: its place once the 200 ms slide has ended, and only then do
    // its five seconds start.
    const QTimer* timer = first->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // No events have run since AddAlert, so the slide cannot have reached its end yet.
    EXPECT_NE(first->geometry(), QRect(852, 616, 172, 112));
    EXPECT_FALSE(timer->isActive());
    // Runs the event loop so the animation can advance, and returns as soon as the geometry
    // matches. The guard only limits how long a failing test hangs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return first->geometry() == QRect(852, 616, 172, 112); }, testsupport::kHangGuardMs));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(first->SlideDirection(), tbBottom);
    EXPECT_EQ(first->TextLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(first->TextLabel()->text(), QStringLiteral("<b>Total : 3</b>"));

    // The click goes to the label, not to the alert itself, because the text covers the area a
    // user will hit. It must both call the owner back and close the alert.
    QTest::mouseClick(first->TextLabel(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicked, data);
    flushDeferredDeletes();
    // The second alert was not clicked and keeps its slot, so one remains while the count of { 4,
    // 5 } drops to zero.
    EXPECT_EQ(alerts.AlertCount(), 1);
    EXPECT_EQ(alerts.Grid().Count({ 4, 5 }), 0);
    // The freed bottom slot is taken again.
    EXPECT_EQ(alerts.AddAlert(nullptr, {}, {})->Slot(), (TAlertSlot { 4, 5 }));

    // Two alerts are open here, the second one and the one just added. Clear must close both and
    // give their slots back.
    alerts.Clear();
    flushDeferredDeletes();
    EXPECT_EQ(alerts.AlertCount(), 0);
    EXPECT_EQ(alerts.Grid().Count({ 4, 4 }), 0);
}

TEST(GuiAlertsTest, ADetachedOwnerIsNotCalledAndTheTimerClosesTheAlert) {
    TAlerts alerts(Screen1024, Screen1024);
    int owner = 0;
    int clicks = 0;
    // QPointer turns null when the alert is destroyed, which lets the test watch a window that
    // deletes itself without touching freed memory.
    QPointer<TAlertMsg> alert = alerts.AddAlert(
        &owner, QStringLiteral("Message"), QStringLiteral("t"), [&](TStreamData*) { ++clicks; });
    QPointer<TAlertMsg> other = alerts.AddAlert(
        nullptr, QStringLiteral("Message"), QStringLiteral("t"), [&](TStreamData*) { ++clicks; });
    // Callbacks often refer to their owner, so an owner that goes away first has to be detached.
    // The alert stays open and can still be clicked, but the callback is no longer run.
    alerts.DetachOwner(&owner);
    // Long before the timer: the click on the text alone closes them.
    QTest::mouseClick(alert->TextLabel(), Qt::LeftButton);
    QTest::mouseClick(other->TextLabel(), Qt::LeftButton); // never had an owner
    EXPECT_EQ(clicks, 0);
    flushDeferredDeletes();
    EXPECT_TRUE(alert.isNull());
    EXPECT_TRUE(other.isNull());

    // Nobody clicks this one, so it goes through the slide in, its five seconds and the closing.
    // The wait itself delivers deferred deletes, so no flush is needed.
    QPointer<TAlertMsg> timed = alerts.AddAlert(nullptr, QStringLiteral("Message"), {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return timed.isNull(); }, testsupport::kHangGuardMs));
    EXPECT_EQ(alerts.AlertCount(), 0);
}

// A click that came as the alert slid out at the end of its time was lost: the alert went and
// its conversation stayed minimised.
TEST(GuiAlertsTest, AClickWhileTheAlertSlidesOutStillActsAndOnlyOnce) {
    TAlerts alerts(Screen1024, Screen1024);
    int owner = 0;
    int clicks = 0;
    QPointer<TAlertMsg> alert = alerts.AddAlert(
        &owner, QStringLiteral("Message"), QStringLiteral("t"), [&](TStreamData*) { ++clicks; });
    alert->CloseAlert(true); // as the timer closes it
    ASSERT_TRUE(alert->isVisible());
    // The second click must not act again. The pointer is tested on each pass because the first
    // click may already have destroyed the alert.
    for (int i = 0; i < 2 && alert; ++i) {
        QTest::mouseClick(alert->TextLabel(), Qt::LeftButton);
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert.isNull(); }, testsupport::kHangGuardMs));
}

TEST(GuiServerMessageTest, DateThenDashesThenTheTextAsItCame) {
    const QString text = QStringLiteral("Maintenance <i>tonight</i> & later");
    // The date is a count of days, so the fraction .5 is half a day and must show as 12:00:00.
    const QStringList lines = ServerMessageText(text, 46000.5).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("12:00:00"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QString(92, QLatin1Char('-')));
    EXPECT_EQ(lines[2], text);

    // Allocated with new because the window deletes itself on closing; one on the stack would be
    // destroyed twice.
    auto* window = new TfrmSvrMsg;
    QPointer<TfrmSvrMsg> guard = window;
    window->ShowMessageText(text, 46000.5);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Server Message"));
    EXPECT_EQ(window->mmMsg->toPlainText(), ServerMessageText(text, 46000.5));
    // The dashes stay one line in the memo, with no stray piece wrapped below them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Blocks count from zero, so block 1 is the line of dashes. Its layout reports how many visual
    // lines it wraps into, which means something only once the window has been shown and laid out.
    const QTextBlock dashes = window->mmMsg->document()->findBlockByNumber(1);
    ASSERT_TRUE(dashes.isValid() && dashes.layout() != nullptr);
    EXPECT_EQ(dashes.layout()->lineCount(), 1);
    window->btnClose->click();
    flushDeferredDeletes();
    EXPECT_TRUE(guard.isNull()); // frees itself when closed
}

TEST(GuiHintWindowTest, HintsStayOnTheDesktop) {
    const QRect desktop(0, 0, 1024, 768);
    struct Case {
        QRect in, out;
    };
    const Case cases[] = {
        { QRect(100, 100, 50, 20), QRect(100, 100, 50, 24) }, // 4 more at the bottom
        { QRect(1000, 100, 50, 20), QRect(974, 100, 50, 24) }, // right edge
        { QRect(100, 760, 50, 20), QRect(100, 744, 50, 24) }, // bottom edge
        { QRect(-30, 100, 50, 20), QRect(0, 100, 50, 24) }, // left edge
    };
    for (const Case& c : cases) {
        // The height grows by 4 before the rectangle is moved. For the bottom edge that gives 768
        // - 24 = 744; moving first would give 748 and leave the hint 4 pixels too low.
        EXPECT_EQ(ClampHintRect(c.in, desktop), c.out) << c.in.x() << "," << c.in.y();
    }
}

TEST(GuiHintWindowTest, OnlyShortHintsAfterAPauseAreAnimated) {
    struct Case {
        qint64 since;
        qsizetype length;
        bool animate, fade;
        int top, cursorY;
        THintAnimation expected;
    };
    // Both limits are tested on either side: 250 is too soon and 251 is not, 99 characters still
    // animate and 100 do not. Fading wins over sliding when allowed; otherwise a hint below the
    // cursor (120 against 100) slides down and one above it (80) slides up.
    const Case cases[] = {
        { 251, 99, true, true, 0, 0, THintAnimation::Fade },
        { 251, 99, true, false, 120, 100, THintAnimation::SlideDown },
        { 251, 99, true, false, 80, 100, THintAnimation::SlideUp },
        { 250, 10, true, true, 0, 0, THintAnimation::None }, // too soon
        { 5000, 100, true, true, 0, 0, THintAnimation::None }, // 100 characters: never
        { 5000, 10, false, true, 0, 0, THintAnimation::None }, // the desktop animates no tips
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ChooseHintAnimation(c.since, c.length, c.animate, c.fade, c.top, c.cursorY), c.expected)
            << c.since << " " << c.length;
    }
}

TEST(GuiHintWindowTest, ShowsMarkupAsText) {
    TMyHintwindow hint;
    hint.ActivateHint(QRect(10, 10, 80, 20), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(hint.textFormat(), Qt::PlainText);
    EXPECT_EQ(hint.geometry(), QRect(10, 10, 80, 24));
}

TEST(GuiHintWindowTest, HidesWhenThePointerLeavesItsControlOrOnAClickOrKeyInIt) {
    QWidget control;
    QWidget other;
    control.show();
    other.show();
    // Sent straight to the widget, since the test does not move a real pointer. sendEvent returns
    // only after the event has been handled, so the result can be checked at once.
    auto leave = [](QWidget* widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        bool hides;
    };
    const Case cases[] = {
        { "leave", [&] { leave(&control); }, true },
        { "click", [&] { QTest::mouseClick(&control, Qt::LeftButton); }, true },
        { "key", [&] { QTest::keyClick(&control, Qt::Key_A); }, true },
        { "pointer back in",
            [&] {
                QEvent enter(QEvent::Enter);
                QCoreApplication::sendEvent(&control, &enter);
            },
            false },
        { "click elsewhere", [&] { QTest::mouseClick(&other, Qt::LeftButton); }, false },
    };
    // One window serves all cases, as it would in use, so ActivateHint has to show it again after
    // a case that hid it and also cope with one that left it open.
    TMyHintwindow hint;
    for (const Case& c : cases) {
        hint.ActivateHint(QRect(10, 10, 80, 20), QStringLiteral("tip"), &control);
        ASSERT_TRUE(hint.isVisible()) << c.what;
        c.act();
        EXPECT_EQ(hint.isHidden(), c.hides) << c.what;
    }
    // The next hint is for another control: the first one no longer hides it.
    hint.ActivateHint(QRect(10, 10, 80, 20), QStringLiteral("tip"), &other);
    // The hint must stop watching the old control when it is given a new one; otherwise leaving
    // the first would hide the second one's hint.
    leave(&control);
    EXPECT_TRUE(hint.isVisible());
    leave(&other);
    EXPECT_TRUE(hint.isHidden());
}

TEST(GuiAboutBoxTest, ShowsProductVersionAndBuild) {
    EXPECT_EQ(AboutVersionText(QStringLiteral("v1.2")), QStringLiteral("Version : v1.2 (p132)"));
    // Over a corner of its main window, yet centred on that window's screen.
    QWidget mainWindow;
    // Placed off centre on purpose: if the box were centred on its parent instead of the screen,
    // the last check would fail.
    mainWindow.setGeometry(20, 20, 300, 200);
    mainWindow.show();
    TAboutBox box(&mainWindow);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Vantorelle"));
    // Only the start and the end are compared, so the version between them can change without
    // breaking the test.
    EXPECT_TRUE(box.Version->text().startsWith(QStringLiteral("Version : ")));
    EXPECT_TRUE(box.Version->text().endsWith(QStringLiteral(" (p132)")));
    EXPECT_EQ(box.Build->text(), QStringLiteral("Build : EB03-1037"));
    EXPECT_EQ(box.size(), QSize(272, 200));
    box.show();
    EXPECT_EQ(box.frameGeometry().center(), mainWindow.screen()->availableGeometry().center());
}

} // namespace

/*
 * Drives a detail window opened in the project role and checks that its Gantt tab and the window's
 * own controls stay in step. The fixture builds a fresh window over a host double for each test,
 * after the shortcut keys and the global position configuration are set up. The tests then click
 * buttons, trigger menu items or send synthetic mouse events, and read the result back from the
 * window's widgets.
 */
#include "client/detail/srcDetailForm.h"
#include "client/detail/srcGanttFrame.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "client/tasks/srcCtrl.h"
#include "platform/ui/GanttChart.h"
#include "tests/client/DetailHostDouble.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// The Gantt tab as the detail window holds it: its body on the window's page, the window's
// tool buttons and menu items showing the modes.
class GuiDetailGantt : public ::testing::Test {
protected:
    void SetUp() override {
        InitShortCutKeys();
        PositionConfig = std::make_unique<TPositionConfig>();
        TDetailEnvironment environment;
        environment.Host = &host_;
        window_ = std::make_unique<TfrmDetail>(
            environment, TDetailWindowRoles::dkProject, std::make_unique<TfrmCtrl>());
    }
    void TearDown() override {
        // The window goes first, so the global configuration still exists while its destructor
        // runs.
        window_.reset();
        PositionConfig.reset();
    }

    // Gives null when the tab's body holds no chart; the first test asserts on this, while the
    // others dereference the result directly.
    plat::GanttChart* Chart() const { return window_->pgGanttBody->findChild<plat::GanttChart*>(); }

    // Declared before the window, which is handed its address, so it is also destroyed after it.
    DetailHostDouble host_;
    std::unique_ptr<TfrmDetail> window_;
};

TEST_F(GuiDetailGantt, TheTabHoldsTheChartAndShowsTheModesOnTheWindowsTools) {
    ASSERT_TRUE(window_->GanttProc);
    ASSERT_TRUE(Chart());
    EXPECT_TRUE(window_->pgGanttBody->findChild<TfrGantt*>());
    EXPECT_FALSE(window_->btnSaveGant->isEnabled());

    // Turning snap on also turns edit mode on, and both the buttons and the menu items must show
    // it.
    window_->chkGantSnapMode->click();
    EXPECT_TRUE(window_->chkGantSnapMode->isChecked());
    EXPECT_TRUE(window_->chkGantEditMode->isChecked());
    EXPECT_TRUE(window_->piGantSnapMode->isChecked());
    EXPECT_TRUE(window_->piGantEditMode->isChecked());
    // The way back is not symmetrical: switching snap off from the menu leaves edit mode on.
    window_->piGantSnapMode->trigger();
    EXPECT_FALSE(window_->chkGantSnapMode->isChecked());
    EXPECT_TRUE(window_->chkGantEditMode->isChecked());
}

// Right-clicks over the area and over the scale open the window's two chart menus.
TEST_F(GuiDetailGantt, TheChartsMenus) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    plat::GanttChart& chart = *Chart();
    for (const bool scale : { false, true }) {
        QWidget* source = scale ? chart.ScaleBar() : chart.Area();
        QMenu* menu = scale ? window_->popGantScaler : window_->popGant;
        const QPoint at = source->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, source->mapToGlobal(at));
        QApplication::sendEvent(source, &click);
        EXPECT_TRUE(menu->isVisible()) << scale;
        EXPECT_FALSE((scale ? window_->popGant : window_->popGantScaler)->isVisible()) << scale;
        // Without this, the area's menu from the first pass could still be visible when the second
        // pass expects it closed.
        menu->hide();
    }
}

TEST_F(GuiDetailGantt, TheDateUnderTheMouse) {
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    plat::GanttChart& chart = *Chart();
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), chart.Area()->mapToGlobal(QPointF(10, 10)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart.Area(), &move);
    // Uses the same x as the mouse move, 10, so label and scaler refer to one point.
    const double date = chart.DateScaler().DateOfX(10);
    // Day 0 is 30 December 1899 and the cast drops the time of day: 45000.75 becomes 45000, shown
    // as "15 March 2023 (Wed)". The C locale keeps the expected names English on any machine.
    EXPECT_EQ(window_->lblTimeLine->text(),
        QLocale::c().toString(QDate(1899, 12, 30).addDays(static_cast<qint64>(date)),
            QStringLiteral("dd MMMM yyyy (ddd)")));
}

} // namespace

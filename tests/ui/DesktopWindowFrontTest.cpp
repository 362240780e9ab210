// Raises and activations asked of windows the window manager has not mapped yet, on a display
// under a window manager (tests/support/run-on-desktop.sh): what it makes of them is its own
// choice there, and the offscreen platform maps every window at once.
#include "platform/ui/WindowFront.h"
#include "tests/support/DesktopWindow.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool Within(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, testsupport::kHangGuardMs);
}

class DesktopWindowFront : public ::testing::Test {
protected:
    void SetUp() override {
        if (!desktoptest::UnderWindowManager()) {
            GTEST_SKIP() << "needs an X11 display under a window manager";
        }
        // The window the person works in, mapped and active.
        active_.setWindowTitle(QStringLiteral("active"));
        active_.setGeometry(100, 100, 400, 300);
        active_.show();
        active_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&active_));
        ASSERT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(active_); }));
    }

    // A window over the active one, shown now: the window manager maps it later.
    std::unique_ptr<QWidget> shown(bool takesActivation) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("new"));
        window->setAttribute(Qt::WA_ShowWithoutActivating, !takesActivation);
        window->setGeometry(150, 150, 300, 200);
        window->show();
        return window;
    }

    // What was asked of the window manager so far is done once a window shown now is up: it
    // takes its requests in turn.
    static void settle() {
        QWidget probe(nullptr, Qt::Tool);
        probe.setAttribute(Qt::WA_ShowWithoutActivating);
        probe.setGeometry(0, 0, 10, 10);
        probe.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    }

    QWidget active_;
};

// A project window asked for the activation, then its tree: the window, mapped after the
// tree, took the activation from it, or from the window the person clicked meanwhile.
TEST_F(DesktopWindowFront, OnlyTheLastActivationAskedForIsMade) {
    auto window = shown(true);
    plat::RaiseAndActivate(*window);
    plat::RaiseAndActivate(active_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    EXPECT_TRUE(desktoptest::IsActiveOnDesktop(active_));
    EXPECT_TRUE(desktoptest::IsAboveOnDesktop(active_, *window)) << "asked last, it stays in front";

    // The window asked last, mapped last, comes in front and takes the activation.
    auto later = shown(true);
    plat::RaiseAndActivate(active_);
    plat::RaiseAndActivate(*later);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(later.get()));
    ASSERT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(*later); }));
    settle();
    EXPECT_TRUE(desktoptest::IsAboveOnDesktop(*later, active_));
    EXPECT_TRUE(desktoptest::IsActiveOnDesktop(*later));
}

} // namespace

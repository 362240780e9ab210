// Keys that were down before a box or page showed, as the X server and Qt deliver them: a held
// key repeats as a release and a press with one time stamp, and Qt marks only some pairs.
#include "platform/ui/HeldKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyStep {
    bool press;
    bool autoRepeat;
    std::uint64_t time;
    bool ignored;
};

constexpr bool Press = true;
constexpr bool Release = false;

TEST(HeldKeyRule, TheKeysHeldFromBeforeAreIgnoredAndTheOnesPressedSinceAct) {
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
    } cases[] = {
        { "held through: unmarked pairs, then let go and pressed again",
            { { Release, false, 100, true }, { Press, false, 100, true },
                { Release, false, 140, true }, { Press, false, 140, true },
                { Release, false, 190, true }, { Press, false, 600, false },
                { Release, false, 650, false } } },
        { "held through: the pairs Qt marked",
            { { Release, true, 100, true }, { Press, true, 100, true },
                { Release, false, 190, true } } },
        { "the first event after the show is the press of a pair",
            { { Press, true, 100, true }, { Release, false, 140, true },
                { Press, false, 140, true } } },
        { "pressed while shown: its repeats act, marked or not",
            { { Press, false, 100, false }, { Release, true, 600, false },
                { Press, true, 600, false }, { Release, false, 640, false },
                { Press, false, 640, false }, { Release, false, 700, false } } },
        { "events made by a program carry no time and match nothing",
            { { Release, false, 0, true }, { Press, false, 0, false },
                { Release, false, 0, false } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::THeldKeyRule rule;
        int i = 0;
        for (const KeyStep& step : c.steps) {
            EXPECT_EQ(rule.Ignore(step.press, Qt::Key_Return, step.autoRepeat, step.time),
                step.ignored)
                << "step " << i;
            ++i;
        }
    }
}

TEST(HeldKeyRule, EachKeyCountsForItselfAndAResetForgetsTheKeysPressed) {
    plat::THeldKeyRule rule;
    EXPECT_FALSE(rule.Ignore(Press, Qt::Key_A, false, 10));
    EXPECT_TRUE(rule.Ignore(Release, Qt::Key_Return, false, 20));
    EXPECT_FALSE(rule.Ignore(Press, Qt::Key_A, true, 20));
    rule.Reset();
    EXPECT_TRUE(rule.Ignore(Press, Qt::Key_A, true, 50)) << "held from before the new show";
}

// A message box of the application shown while the watcher lives: the pairs of an Enter held
// from before, unmarked as Qt delivers most of them, do not answer it; the person's own does.
TEST(HeldKeys, EveryMessageBoxShownIgnoresAKeyHeldSinceBeforeIt) {
    const plat::TMessageBoxesIgnoreHeldKeys watcher;
    bool shownAfterTheHeldKey = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no box";
            return;
        }
        QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
        for (std::uint64_t time = 100; time < 500; time += 40) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            release.setTimestamp(time);
            QCoreApplication::sendEvent(focused, &release);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            press.setTimestamp(time);
            QCoreApplication::sendEvent(focused, &press);
        }
        shownAfterTheHeldKey = box->isVisible();
        QTest::keyClick(focused, Qt::Key_Return);
        if (box->isVisible()) {
            box->reject();
        }
    });
    const int answer = QMessageBox::information(nullptr, QStringLiteral("Error"),
        QStringLiteral("Please input your ID"), QMessageBox::Ok);
    EXPECT_TRUE(shownAfterTheHeldKey);
    EXPECT_EQ(answer, QMessageBox::Ok) << "the person's own Enter answers it";
}

} // namespace

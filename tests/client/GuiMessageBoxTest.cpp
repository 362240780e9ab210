/*
 * Checks ShowMessageBox: the button set, icon and result for given flags, the answers to keys, the
 * blocking of other windows and the stacking over a progress window. The call blocks until its box
 * is answered, so each test first arms WhenBoxShows, whose timer then runs the answer inside the
 * box's own loop. What the box looked like has to be copied out there, because it is gone once the
 * call returns.
 */
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "tests/support/DesktopWindow.h"
#include "tests/support/Printers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

using testsupport::kHangGuardMs;

// Runs `answer` on the next message box once it shows, from inside its own loop.
void WhenBoxShows(std::function<void(QMessageBox*)> answer) {
    // Has no parent and deletes itself after its one answer. A call must be followed by a box, or
    // the timer keeps polling and would answer a later one.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs: an answer may wait in a loop of its own, and further
            // ticks would then answer the same box again.
            poll->stop();
            // Deleted later, not at once, because this code runs inside the timer's own signal.
            poll->deleteLater();
            answer(box);
        }
    });
    poll->start();
}

struct ButtonCase {
    unsigned flags;
    QMessageBox::StandardButton press;
    int expected;
    QMessageBox::Icon icon;
};

TEST(GuiMessageBox, ReturnsTheResultOfTheButtonPressed) {
    using B = QMessageBox;
    // The flags are the button set plus the icon: 36 is 4 (Yes, No) + 32 (question), 52 is 4 + 48
    // (warning), 33 is 1 (OK, Cancel) + 32. A set without an icon value shows no icon.
    const ButtonCase cases[] = {
        { 16, B::Ok, IDOK, B::Critical },
        { 48, B::Ok, IDOK, B::Warning },
        { 64, B::Ok, IDOK, B::Information },
        { 36, B::Yes, IDYES, B::Question },
        { 36, B::No, IDNO, B::Question },
        { 20, B::Yes, IDYES, B::Critical },
        { 52, B::No, IDNO, B::Warning },
        { 33, B::Ok, IDOK, B::Question },
        { 33, B::Cancel, IDCANCEL, B::Question },
        { 35, B::Yes, IDYES, B::Question },
        { 35, B::No, IDNO, B::Question },
        { 35, B::Cancel, IDCANCEL, B::Question },
        { MB_ABORTRETRYIGNORE, B::Abort, IDABORT, B::NoIcon },
        { MB_ABORTRETRYIGNORE, B::Retry, IDRETRY, B::NoIcon },
        { MB_ABORTRETRYIGNORE, B::Ignore, IDIGNORE, B::NoIcon },
        { MB_RETRYCANCEL, B::Retry, IDRETRY, B::NoIcon },
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " button " << c.press);
        // Captured by reference, which works because the call below does not return before the
        // answer has run.
        QMessageBox::Icon icon = B::NoIcon;
        WhenBoxShows([&](QMessageBox* box) {
            icon = box->icon();
            ASSERT_NE(nullptr, box->button(c.press));
            box->button(c.press)->click();
        });
        EXPECT_EQ(
            c.expected, ShowMessageBox(QStringLiteral("text"), QStringLiteral("Error"), c.flags));
        EXPECT_EQ(c.icon, icon);
    }
}

TEST(GuiMessageBox, KeysAnswerWithTheDefaultAndTheEscapeButton) {
    struct KeyCase {
        unsigned flags;
        Qt::Key key;
        int expected;
    };
    // Return presses the default button, the first one unless a flag names another: 36 gives Yes,
    // with MB_DEFBUTTON2 it gives No. Escape means Cancel where there is one, and a box with just
    // OK answers OK.
    const KeyCase cases[] = {
        { 36, Qt::Key_Return, IDYES },
        { 36 | MB_DEFBUTTON2, Qt::Key_Return, IDNO },
        { 35 | MB_DEFBUTTON3, Qt::Key_Return, IDCANCEL },
        { 4 | MB_DEFBUTTON4, Qt::Key_Return, IDYES }, // no fourth button: the first
        { 33, Qt::Key_Escape, IDCANCEL },
        { 16, Qt::Key_Escape, IDOK },
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " key " << testsupport::KeyName(c.key));
        WhenBoxShows([&](QMessageBox* box) { QTest::keyClick(box, c.key); });
        EXPECT_EQ(c.expected, ShowMessageBox(QStringLiteral("text"), QStringLiteral("Q"), c.flags));
    }
}

// Takes the place of the memo windows and notes each suspend and release in order.
class RecordingMemos : public TMemoWindowsOnTop {
public:
    void SuspendMemoWindowsOnTop(bool suspend) override { calls.push_back(suspend); }
    std::vector<bool> calls;
};

// The box blocks every window, shows outside text as it is and steps the memo windows
// down while it shows.
TEST(GuiMessageBox, TaskModalPlainTextAboveTheMemoWindows) {
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("other"), &other);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    // The clicks below go to the native window, which must be there first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    RecordingMemos memos;
    // Registered by address, so it is taken out again below before memos goes out of scope.
    SetMemoWindowsOnTop(&memos);
    std::vector<bool> callsWhileShown;
    WhenBoxShows([&](QMessageBox* box) {
        // Copied while the box is up: the suspend must have come by now and the release must not.
        callsWhileShown = memos.calls;
        EXPECT_EQ(Qt::PlainText, box->textFormat());
        EXPECT_EQ(QStringLiteral("<b>Server</b> said"), box->text());
        EXPECT_EQ(QString::fromLatin1(CaptionWarning), box->windowTitle());
        // Sent through the native window, where Qt applies the modal blocking; a click given
        // straight to the button would get past it.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        box->button(QMessageBox::Ok)->click();
    });
    ShowMessageBox(QStringLiteral("<b>Server</b> said"), QString::fromLatin1(CaptionWarning),
        MB_OK | MB_ICONWARNING);
    SetMemoWindowsOnTop(nullptr);

    EXPECT_EQ(0, clicks);
    EXPECT_EQ(std::vector<bool> { true }, callsWhileShown);
    EXPECT_EQ((std::vector<bool> { true, false }), memos.calls);
    // The same click after the box has closed must land. It shows that the earlier one missed
    // because of the box and not because of its position.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(1, clicks);
}

// A request's box comes while its progress window floats above every window: the box
// floats too and stands over it, as the platform's window flags and transient parent say;
// without a floating window it goes over the active window and floats not. On a display
// under a window manager (the desktop run) the window manager's stacking says it too: the
// box came under the progress window there, and Enter answered it unread.
TEST(GuiMessageBox, FloatsOverAShownProgressWindow) {
    QWidget active;
    active.show();
    for (const bool progressShown : { true, false }) {
        SCOPED_TRACE(progressShown ? "progress shown" : "no progress");
        // Both passes start with this window active, since without a progress window the box must
        // take it as its parent.
        active.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&active));
        // A new progress window for each pass; in the second it is never shown and must have no
        // effect on the box.
        TfrmProgress progress;
        if (progressShown) {
            progress.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        }
        Qt::WindowFlags flags;
        const QWindow* over = nullptr;
        // Starts as true because the stacking can be asked only under a window manager; elsewhere
        // the flags and the parent decide.
        bool stackedOver = true;
        const QWidget& below = progressShown ? static_cast<QWidget&>(progress) : active;
        WhenBoxShows([&](QMessageBox* box) {
            // Read while the box is up, as its native window does not outlive the call.
            flags = box->windowHandle()->flags();
            over = box->windowHandle()->transientParent();
            if (desktoptest::UnderWindowManager()) {
                // The window manager restacks in its own time, so the order is waited for and not
                // read once.
                stackedOver = QTest::qWaitFor(
                    [&] { return desktoptest::IsAboveOnDesktop(*box, below); }, kHangGuardMs);
            }
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessageBox(QStringLiteral("Cannot delete 1 Container(s)"), QStringLiteral("Delete"),
            MB_ICONSTOP);
        EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), progressShown);
        EXPECT_EQ(over, progressShown ? progress.windowHandle() : active.windowHandle());
        EXPECT_TRUE(stackedOver) << "the window manager keeps the box under the window";
    }
}

} // namespace

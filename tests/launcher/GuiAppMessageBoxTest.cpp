// The launcher's error box and the keyboard: a key held down since before the box came up
// must not answer it. A refused package's "Update Fail!" box showed for a moment and closed
// unread while an Enter was still down (its repeats pressed OK).
#include "launcher/AppMessageBox.h"

#include "tests/support/DesktopWindow.h"
#include "tests/support/Printers.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QMessageBox* ShownBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// What the X server sends while a key is held: repeated release and press pairs, then the
// release when it is let go; Qt marks the repeats.
void HoldAndLetGo(QWidget* target, int key) {
    for (int i = 0; i < 3; ++i) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(target, &release);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(target, &press);
    }
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(target, &release);
}

TEST(GuiAppMessageBox, AKeyHeldSinceBeforeTheBoxDoesNotAnswerIt) {
    for (const int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space }) {
        SCOPED_TRACE(testsupport::KeyName(key));
        bool shownAfterTheHeldKey = false;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box = ShownBox();
            ASSERT_NE(box, nullptr);
            QWidget* focused = box->focusWidget() ? box->focusWidget() : box.data();
            HoldAndLetGo(focused, key);
            QCoreApplication::processEvents();
            shownAfterTheHeldKey = box && box->isVisible();
            // The person's own Enter, pressed while the box shows, answers it.
            if (box) {
                QTest::keyClick(focused, Qt::Key_Return);
            }
            answered = !box || !box->isVisible();
        });
        // A box that nothing answered is closed after the hang guard, and the test fails.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QMessageBox* box = ShownBox()) {
                box->reject();
            }
        });
        guard.start(testsupport::kHangGuardMs);
        AppMessageBox("Update Fail!", "Error", MB_ICONERROR);
        EXPECT_TRUE(shownAfterTheHeldKey);
        EXPECT_TRUE(answered);
    }
}

// The same with the keyboard as the X server drives it: an Enter goes down before the box
// shows and stays down. Qt marks few of its repeats, and one unmarked press closed the box
// within moments.
TEST(GuiAppMessageBox, AnEnterHeldDownBeforeTheBoxShowsDoesNotAnswerIt) {
    if (!desktoptest::UnderWindowManager()) {
        GTEST_SKIP() << "needs an X11 display under a window manager";
    }
    const desktoptest::HeldKey held(Qt::Key_Return);
    int heard = 0;
    bool shownAfterTheHeldKey = false;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QPointer<QMessageBox> box = ShownBox();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !box || desktoptest::IsActiveOnDesktop(*box); }, testsupport::kHangGuardMs));
        // Twenty repeats reach the box, a second's worth.
        heard = box ? desktoptest::KeyEventsReaching(*box, Qt::Key_Return, 40) : 0;
        shownAfterTheHeldKey = box && box->isVisible();
        desktoptest::KeyUp(Qt::Key_Return);
        // The person's own Enter, a moment later.
        desktoptest::KeyDown(Qt::Key_Return, 50);
        desktoptest::KeyUp(Qt::Key_Return);
        answered = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, testsupport::kHangGuardMs);
        if (box && box->isVisible()) {
            box->reject();
        }
    });
    AppMessageBox("Update Fail!", "Error", MB_ICONERROR);
    EXPECT_TRUE(shownAfterTheHeldKey) << "closed after " << heard << " events of the held key";
    EXPECT_TRUE(answered);
}

} // namespace

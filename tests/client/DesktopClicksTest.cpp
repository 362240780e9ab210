// Clicks on the main window's views as the X server routes them, on a display under a window
// manager (tests/support/run-on-desktop.sh): which widget a press reaches is the window
// system's choice there, and the offscreen platform would hand it to the widget Qt picks.
#include "client/QuovContactHost.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcSelectUser.h"
#include "tests/support/DesktopWindow.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/WhenShown.h"
#include "tests/support/Printers.h"

#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <algorithm>

namespace {

// While it lives, notes whether a mouse press reached any window of the program.
class PressSeen : public QObject {
public:
    PressSeen() { qApp->installEventFilter(this); }
    ~PressSeen() override { qApp->removeEventFilter(this); }
    PressSeen(const PressSeen&) = delete;
    PressSeen& operator=(const PressSeen&) = delete;
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWindow*>(watched)) {
            seen = true;
        }
        return false;
    }
};

class DesktopClicks : public MainWindowFixture {
protected:
    void SetUp() override {
        if (!desktoptest::UnderWindowManager()) {
            GTEST_SKIP() << "needs an X11 display under a window manager";
        }
        window_ = makeWindow();
        auto controllers = std::make_unique<TMessagingControllers>(
            *window_->tvBuddy, *window_->UserTree(), *ClientConfig);
        controllers->AttachContacts(std::make_unique<TMainContactHost>(*window_));
        window_->SetControllers(std::move(controllers));
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), testsupport::kHangGuardMs));
        signIn(*window_);
        ASSERT_NE(node("bob"), nullptr);
    }

    QTreeWidget& contacts() const { return *window_->tvBuddy; }

    QTreeWidgetItem* node(const char* caption) const {
        const auto found = contacts().findItems(
            QString::fromLatin1(caption), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    // A real click on the node; true once the tree has made it the current one.
    bool clickSelects(const char* caption, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidgetItem* item = node(caption);
        if (item == nullptr) {
            return false;
        }
        const QPoint point
            = contacts().viewport()->mapToGlobal(contacts().visualItemRect(item).center());
        // Right after a window closes, the window manager's frame round it can stay on the
        // screen a moment (the X server then finds no window of ours there), and a click on
        // it is lost; a person clicks the tree once it shows.
        if (!QTest::qWaitFor([&] { return QApplication::widgetAt(point) == contacts().viewport(); },
                testsupport::kHangGuardMs)) {
            return false;
        }
        // Now and then, on a busy machine, a click made just after a window of ours closed
        // reaches no window of the program at all (openbox's, it seems); that click is made
        // again. A press that reaches the program goes wherever the X server sent it.
        PressSeen pressed;
        for (int attempt = 0; attempt < 2 && !pressed.seen; ++attempt) {
            desktoptest::Click(point, button);
            QTest::qWaitFor([&] { return pressed.seen; }, testsupport::kHangGuardMs);
        }
        return QTest::qWaitFor(
            [&] { return contacts().currentItem() == item; }, testsupport::kHangGuardMs);
    }

    QMenu* openMenuOn(const char* caption) {
        const bool shown = clickSelects(caption, Qt::RightButton)
            && QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                testsupport::kHangGuardMs);
        return shown ? qobject_cast<QMenu*>(QApplication::activePopupWidget()) : nullptr;
    }

    static void clickItem(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                desktoptest::Click(menu.mapToGlobal(menu.actionGeometry(action).center()));
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    }

    // Every click below must reach the tree: the tree has the focus, and a mark drawn over it.
    void expectTheTreeAnswers() {
        EXPECT_TRUE(clickSelects("bob")) << "a click";
        EXPECT_TRUE(clickSelects("carol")) << "the next click";
        QMenu* menu = openMenuOn("Work");
        ASSERT_NE(menu, nullptr) << "a right click";
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; },
            testsupport::kHangGuardMs));
        EXPECT_TRUE(clickSelects("bob")) << "a click after the menu";
    }

    std::unique_ptr<TfrmMain> window_;
};

// carol's and alice's sessions: the contact picker of "Add New Contact" made every child of
// the main window a native window, the focus mark over the focused view among them, and the
// mark took every click meant for the view from then on.
TEST_F(DesktopClicks, AfterTheContactPickerTheContactTreeStillTakesClicks) {
    ASSERT_TRUE(clickSelects("bob"));
    QMenu* menu = openMenuOn("Friends");
    ASSERT_NE(menu, nullptr);
    bool picked = false;
    const uitest::WhenShown<TfrmSelectUser> cancel([&](TfrmSelectUser* picker) {
        picked = true;
        picker->reject();
    });
    clickItem(*menu, QStringLiteral("Add New Contact"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return picked && !window_->SelectUser()->isVisible(); }, testsupport::kHangGuardMs));
    EXPECT_EQ(desktoptest::NativeChildWindowCount(*window_), 0);
    expectTheTreeAnswers();
}

// A click on a row of the contact picker at once after the picker maps selects the row, each
// of several openings: the first click was lost now and then, and the row stayed unselected.
TEST_F(DesktopClicks, TheFirstClickInTheContactPickerSelectsTheRow) {
    for (const int round : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(round);
        QMenu* menu = openMenuOn("Friends");
        ASSERT_NE(menu, nullptr);
        bool seen = false;
        bool selected = false;
        const uitest::WhenShown<TfrmSelectUser> pick([&](TfrmSelectUser* picker) {
            seen = true;
            QTreeWidget* tree = picker->tvUser;
            // A row shown and not the current one, another each round.
            std::vector<QTreeWidgetItem*> rows;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if (!tree->visualItemRect(*it).isEmpty() && *it != tree->currentItem()) {
                    rows.push_back(*it);
                }
            }
            if (rows.empty() || !QTest::qWaitForWindowExposed(picker, testsupport::kHangGuardMs)) {
                ADD_FAILURE() << "no row or no window";
                picker->reject();
                return;
            }
            QTreeWidgetItem* item = rows[size_t(round) % rows.size()];
            desktoptest::Click(tree->viewport()->mapToGlobal(tree->visualItemRect(item).center()));
            selected = QTest::qWaitFor(
                [&] { return item->isSelected() && tree->currentItem() == item; },
                testsupport::kHangGuardMs);
            picker->reject();
        });
        clickItem(*menu, QStringLiteral("Add New Contact"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return seen && !window_->SelectUser()->isVisible(); }, testsupport::kHangGuardMs));
        EXPECT_TRUE(selected) << "the click was lost";
    }
}

// Whatever makes the window's children native (a window it owns made native does), the mark
// lets the clicks through to the view under it.
TEST_F(DesktopClicks, TheFocusMarkLetsClicksThroughAsAWindowOfItsOwn) {
    QWidget owned(window_.get(), Qt::Dialog);
    owned.winId();
    ASSERT_GT(desktoptest::NativeChildWindowCount(*window_), 0);
    expectTheTreeAnswers();
}

// alice removes carol with the Del key: after the job the keys are still the tree's, and the
// next Right arrow leaves the console on its page. The job's disabled tree had handed the
// focus to the console's tabs, and Right switched them to "Changes History".
TEST_F(DesktopClicks, AfterAContactJobTheKeysStayInTheContactTree) {
    ASSERT_TRUE(clickSelects("carol"));
    ASSERT_EQ(QApplication::focusWidget(), &contacts());
    const int page = window_->tsConsole->currentIndex();
    boxAnswer_ = IDYES;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return node("carol") == nullptr && contacts().isEnabled(); },
        testsupport::kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() != nullptr; }, testsupport::kHangGuardMs));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), &contacts());
    EXPECT_EQ(window_->tsConsole->currentIndex(), page);
}

// alice drops bob on his own group, Friends: the drop is refused with "Cannot Move", and the
// next left click selects as any does. The drag's loop took the button's release, and the
// tree spent the next click ending the press that began the drag.
TEST_F(DesktopClicks, ADropOnTheContactsOwnGroupIsRefusedAndTheNextClickCounts) {
    // A click elsewhere first: a press on bob just after a click on him would be a double click.
    ASSERT_TRUE(clickSelects("carol"));
    const auto centre = [&](const char* caption) {
        return contacts().viewport()->mapToGlobal(
            contacts().visualItemRect(node(caption)).center());
    };
    ASSERT_TRUE(desktoptest::Drag(centre("bob"), centre("Friends")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::find(boxes_.begin(), boxes_.end(), "Error|Cannot Move") != boxes_.end();
        },
        testsupport::kHangGuardMs))
        << testing::PrintToString(boxes_);
    EXPECT_TRUE(clickSelects("carol")) << "the first click after the drop";
}

} // namespace

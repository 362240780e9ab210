// The main window and the project windows as a person meets them on a display under a window
// manager (tests/support/run-on-desktop.sh), against the sample server: which window a click
// reaches, which stands in front and where a window opens are the window system's choice there.
#include "client/QuovContactHost.h"
#include "client/detail/srcDetailForm.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskControl.h"
#include "client/tasks/srcTaskCtrlProc.h"
#include "client/tasks/srcTaskDragProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/SampleRepository.h"
#include "tests/support/DesktopWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool Within(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, testsupport::kHangGuardMs);
}

class DesktopProjectWindows : public MainWindowFixture {
protected:
    void SetUp() override {
        if (!desktoptest::UnderWindowManager()) {
            GTEST_SKIP() << "needs an X11 display under a window manager";
        }
        serveSampleProjects(noRepository_.Port());
    }

    // The main window on its sign-in page, its contacts and project windows the program's own.
    std::unique_ptr<TfrmMain> opened() {
        auto window = makeWindow();
        useProgramDetailWindows(*window);
        auto parts = std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig);
        parts->AttachContacts(std::make_unique<TMainContactHost>(*window));
        window->SetParts(std::move(parts));
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), testsupport::kHangGuardMs));
        return window;
    }

    // Alice signed in there.
    std::unique_ptr<TfrmMain> signedIn() {
        auto window = opened();
        signIn(*window);
        return window;
    }

    static TfrmDetail* detailOf(const TfrmMain& window, std::size_t index) {
        const auto& views = window.DetailViews();
        return index < views.size() ? qobject_cast<TfrmDetail*>(views[index]->Window()) : nullptr;
    }

    // A real click at a point of the widget, once the X server finds the widget there.
    static bool click(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint global = widget->mapToGlobal(local);
        if (!Within([&] { return QApplication::widgetAt(global) == widget; })) {
            return false;
        }
        desktoptest::Click(global, button);
        return true;
    }

    static QPoint rowOf(TfrmCtrl& ctrl, int32_t no) {
        TTaskTreeView& tree = *ctrl.tvCtrlTasks;
        QModelIndex index;
        tree.TaskModel()->Tree().ForEach([&](TTaskViewNode* n) {
            index = n->Record() && n->Record()->No == no ? tree.TaskModel()->IndexOf(n)
                                                         : QModelIndex();
            return !index.isValid();
        });
        tree.scrollTo(index);
        return tree.visualRect(index).center() + QPoint(20, 0);
    }

    // What was asked of the window manager so far is done once a window shown now is up: it
    // takes its requests in turn.
    static void settle() {
        QWidget probe(nullptr, Qt::Tool);
        probe.setAttribute(Qt::WA_ShowWithoutActivating);
        probe.setGeometry(0, 0, 10, 10);
        probe.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&probe));
    }

    // The window's whole title bar and, below it, what its layout needs lie on the screen.
    static bool usable(const QWidget& window) {
        const QRect area = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        const int title = window.geometry().top() - frame.top();
        return area.contains(QRect(
            frame.topLeft(), QSize(frame.width(), title + window.minimumSizeHint().height())));
    }

    nettest::Watchdog watchdog_ { 120 };
    nettest::BoxAnswerer answers_;
    peer::RefusingPort noRepository_;
};

// The contact picker of "Add New Contact" stands over the main window alone: a click on the
// project window's tab and on a container of its tree went to the picker instead.
TEST_F(DesktopProjectWindows, WithTheContactPickerOpenTheProjectWindowsTakeTheMouse) {
    auto window = signedIn();
    typeAddress(*window, QStringLiteral("1.P1"));
    TfrmDetail* detail = detailOf(*window, 0);
    ASSERT_NE(detail, nullptr);
    TfrmCtrl* tree = detail->GetCtrlForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    // The tree comes forward with the keys as it opens, which brings its detail window along.
    ASSERT_TRUE(
        Within([&] { return tree->isActiveWindow() && desktoptest::IsActiveOnDesktop(*tree); }));
    window->activateWindow();
    ASSERT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(*window); }));

    const auto found = window->tvBuddy->findItems(
        QStringLiteral("Friends"), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty());
    QTreeWidget& contacts = *window->tvBuddy;
    ASSERT_TRUE(click(
        contacts.viewport(), contacts.visualItemRect(found.front()).center(), Qt::RightButton));
    ASSERT_TRUE(Within([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* add = nullptr;
    for (QAction* action : menu->actions()) {
        add = action->text() == QStringLiteral("Add New Contact") ? action : add;
    }
    ASSERT_NE(add, nullptr);

    // What the person does while the picker is open runs inside its wait.
    bool tabTaken = false;
    bool rowTaken = false;
    bool done = false;
    const uitest::WhenShown<TfrmSelectUser> whileOpen([&](TfrmSelectUser* picker) {
        QTimer::singleShot(0, picker, [&, picker] {
            const int history = TfrmDetail::tabHistory;
            tabTaken = click(detail->tsDetail, detail->tsDetail->tabRect(history).center())
                && Within([&] { return detail->tsDetail->currentIndex() == history; });
            rowTaken = click(tree->tvCtrlTasks->viewport(), rowOf(*tree, 4))
                && Within([&] { return tree->GetSelectedTaskNo() == 4; });
            EXPECT_TRUE(picker->isVisible());
            picker->reject();
            done = true;
        });
    });
    desktoptest::Click(menu->mapToGlobal(menu->actionGeometry(add).center()));
    ASSERT_TRUE(Within([&] { return done; }));
    EXPECT_TRUE(tabTaken) << "a click on the detail window's tab";
    EXPECT_TRUE(rowTaken) << "a click on a container of the tree";
}

// Places saved on a 3200 x 2000 screen, opened on this smaller one: the sign-in window stood
// with its ID and password below the screen's bottom edge, the project's two windows showed
// their title bars alone, and the exit wrote those places back.
TEST_F(DesktopProjectWindows, PlacesSavedOnALargerScreenOpenOnThisOneAndAreSavedSo) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(area.bottom(), 1000);
    TPositionConfig large;
    {
        TStreamData nothingSaved;
        large.ReadFromStream(nothingSaved);
    }
    large.MainRect = { 1100, 940, 386, 694 };
    large.PrjToolRect = { 1200, 950, 467, 860 };
    large.DetailRect = { 1667, 950, 885, 860 };
    ASSERT_TRUE(large.SaveToFile(positionPath_));

    auto window = opened();
    EXPECT_TRUE(usable(*window));
    for (const QLineEdit* field : { window->etID, window->etPW }) {
        EXPECT_TRUE(area.contains(QRect(field->mapToGlobal(QPoint()), field->size())))
            << "a sign-in box off the screen at " << field->mapToGlobal(QPoint()).y();
    }
    signIn(*window);
    typeAddress(*window, QStringLiteral("1.P1"));
    TfrmDetail* detail = detailOf(*window, 0);
    ASSERT_NE(detail, nullptr);
    TfrmCtrl* tree = detail->GetCtrlForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    EXPECT_TRUE(Within([&] { return usable(*detail) && usable(*tree); }))
        << "detail " << detail->frameGeometry().y() << ", tree " << tree->frameGeometry().y();
    const QRect mainStood = window->geometry();

    window->trExit->trigger();
    ASSERT_TRUE(Within([&] { return !window->isVisible(); }));
    window.reset();
    TPositionConfig saved;
    saved.LoadFromFile(positionPath_);
    const auto shown
        = [&](const TSavedRect& r) { return area.contains(QRect(r.Left, r.Top, r.Width, 60)); };
    EXPECT_EQ(
        QRect(saved.MainRect.Left, saved.MainRect.Top, saved.MainRect.Width, saved.MainRect.Height),
        mainStood);
    EXPECT_TRUE(shown(saved.PrjToolRect)) << saved.PrjToolRect.Left << "," << saved.PrjToolRect.Top;
    EXPECT_TRUE(shown(saved.DetailRect)) << saved.DetailRect.Left << "," << saved.DetailRect.Top;
}

// The project window was the active one, then the person clicked into the main window over it
// and typed an address of that project: the caption changed, and nothing showed.
TEST_F(DesktopProjectWindows, AnAddressTypedOverTheProjectWindowBringsItToTheFront) {
    auto window = signedIn();
    typeAddress(*window, QStringLiteral("1.P1"));
    TfrmDetail* detail = detailOf(*window, 0);
    ASSERT_NE(detail, nullptr);
    TfrmCtrl* tree = detail->GetCtrlForm();
    // Both windows up, as the person saw them before the click: one mapped later would come
    // in front of the main window then, as it was asked to.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    // Active as the program sees it too: the tree's activation brings its detail window along.
    ASSERT_TRUE(
        Within([&] { return tree->isActiveWindow() && desktoptest::IsActiveOnDesktop(*tree); }));
    // A click on the part of the main window that the project window leaves free.
    const QRect covered = detail->frameGeometry().united(tree->frameGeometry());
    const QRect free = window->frameGeometry();
    const QPoint at(std::max(covered.right() + 10, free.left() + 10), free.center().y());
    ASSERT_LT(at.x(), free.right());
    ASSERT_TRUE(Within([&] {
        const QWidget* there = QApplication::widgetAt(at);
        return there && there->window() == window.get();
    }));
    desktoptest::Click(at);
    ASSERT_TRUE(Within([&] {
        return desktoptest::IsActiveOnDesktop(*window)
            && desktoptest::IsAboveOnDesktop(*window, *detail);
    }));

    QLineEdit* box = window->cbAddress->lineEdit();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("1.5"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(window->DetailViews().size(), 1u);
    EXPECT_EQ(tree->GetSelectedTaskNo(), 5);
    EXPECT_TRUE(Within([&] {
        return desktoptest::IsAboveOnDesktop(*detail, *window)
            && desktoptest::IsAboveOnDesktop(*tree, *window);
    })) << "under the main window";
    EXPECT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(*tree); }));
}

// Two projects as tabs of one detail window: a container of the second dragged over the first
// one's tab, then onto a row of its tree. On release the second project's tree came in front
// and the menu stood beside one of its rows.
TEST_F(DesktopProjectWindows, AContainerDroppedOnAnotherProjectsTreeOpensItsMenuOverThatTree) {
    auto window = signedIn();
    typeAddress(*window, QStringLiteral("1.P1"));
    typeAddress(*window, QStringLiteral("1.P2"));
    TfrmDetail* apollo = detailOf(*window, 0);
    TfrmDetail* lander = detailOf(*window, 1);
    ASSERT_TRUE(apollo && lander);
    TfrmCtrl* apolloTree = apollo->GetCtrlForm();
    auto* landerTree = dynamic_cast<TfrmTaskControl*>(lander->GetCtrlForm());
    ASSERT_NE(landerTree, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(landerTree));
    ASSERT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(*landerTree); }));
    int32_t moved = -1;
    landerTree->TreeProc->DisplayedTree().Tree().ForEach([&moved](TTaskViewNode* n) {
        moved = n->Record() && n->Record()->No > 0 && n->Parent() ? n->Record()->No : -1;
        return moved < 0;
    });
    ASSERT_GT(moved, 0);
    ASSERT_TRUE(click(landerTree->tvCtrlTasks->viewport(), rowOf(*landerTree, moved)));
    ASSERT_TRUE(Within([&] { return landerTree->GetSelectedTaskNo() == moved; }));

    // The drag over Apollo's tab shows Apollo's tree; the drop lands on one of its rows.
    int tab = -1;
    for (int i = 0; i < lander->tsProjects->count(); ++i) {
        tab = lander->tsProjects->tabText(i).trimmed().startsWith(QStringLiteral("Apollo (")) ? i
                                                                                              : tab;
    }
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(lander->tsProjectsDragOver(
        landerTree->tvCtrlTasks, lander->tsProjects->tabRect(tab).center()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(apolloTree));
    ASSERT_TRUE(Within([&] { return desktoptest::IsAboveOnDesktop(*apolloTree, *landerTree); }));
    const QPoint target = rowOf(*apolloTree, 4);
    plat::ViewDrag::Of(apolloTree->tvCtrlTasks)
        ->OnDragDrop(apolloTree->tvCtrlTasks->viewport(), landerTree->tvCtrlTasks, target);
    landerTree->tvCtrlTasksEndDrag();
    QMenu* menu = dynamic_cast<TfrmTaskControl*>(apolloTree)->CtrlProc->DragProc->popTaskMove;
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(apolloTree->frameGeometry().contains(menu->geometry().topLeft()));
    settle();
    EXPECT_TRUE(desktoptest::IsAboveOnDesktop(*apolloTree, *landerTree))
        << "the source project's tree came in front";

    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(Within([&] { return !apolloTree->isVisible(); }));
    EXPECT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(*landerTree); }));
}

} // namespace

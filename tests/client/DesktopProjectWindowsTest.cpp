// The main window and the project windows as a person meets them on a display under a window
// manager (tests/support/run-on-desktop.sh), against the sample server: which window a click
// reaches, which stands in front and where a window opens are the window system's choice there.
#include "client/QuovContactHost.h"
#include "client/detail/srcDetailForm.h"
#include "client/detail/srcDetailTreeRows.h"
#include "client/detail/srcFormulaProc.h"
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
#include "platform/ui/StringGrid.h"
#include "platform/ui/ViewDrag.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/WhenShown.h"
#include "tests/peer/RepoServer.h"
#include "tests/peer/SampleRepository.h"
#include "tests/support/DesktopWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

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
        ASSERT_TRUE(peer::SeedSampleRepository(served_.path()));
        repository_
            = std::make_unique<peer::RepoServer>(served_.path(), peer::SampleRepositoryMeta());
        serveSampleProjects(repository_->Port());
    }

    // The places a start finds with nothing saved, for a test to set some of them.
    static TPositionConfig NothingSaved() {
        TPositionConfig places;
        TStreamData nothing;
        places.ReadFromStream(nothing);
        return places;
    }

    // The main window on its sign-in page, its contacts and project windows the program's own.
    std::unique_ptr<TfrmMain> opened() {
        auto window = makeWindow();
        useProgramDetailWindows(*window);
        auto controllers = std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig);
        controllers->AttachContacts(std::make_unique<TMainContactHost>(*window));
        window->SetControllers(std::move(controllers));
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

    // The first project window, once it and its tree are up as the person meets them.
    static TfrmDetail* shownDetail(const TfrmMain& window) {
        TfrmDetail* detail = detailOf(window, 0);
        const bool up = detail && QTest::qWaitForWindowExposed(detail)
            && QTest::qWaitForWindowExposed(detail->GetCtrlForm());
        return up ? detail : nullptr;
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

    // The title of the window the window manager has made the active one, of the program's.
    static std::string activeOnDesktop() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && desktoptest::IsActiveOnDesktop(*w)) {
                return w->windowTitle().toStdString();
            }
        }
        return "another program's";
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
    testsupport::TempDir served_;
    std::unique_ptr<peer::RepoServer> repository_;
    // The folder the repository's files go to here.
    testsupport::TempDir local_;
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
    TPositionConfig large = NothingSaved();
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
    TfrmDetail* detail = shownDetail(*window);
    ASSERT_NE(detail, nullptr);
    TfrmCtrl* tree = detail->GetCtrlForm();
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

// The same, the pair apart: each window was pushed onto the screen by itself, and the tree
// window stood over the right half of the detail window, its tabs and its address box; the
// exit saved that.
TEST_F(DesktopProjectWindows, APairApartSavedOnALargerScreenOpensSideBySideAndIsSavedSo) {
    TPositionConfig large = NothingSaved();
    large.PrjToolRect = { 1800, 300, 467, 860 };
    large.DetailRect = { 2300, 300, 885, 860 };
    ASSERT_TRUE(large.SaveToFile(positionPath_));
    auto window = signedIn();
    typeAddress(*window, QStringLiteral("1.P1"));
    TfrmDetail* detail = shownDetail(*window);
    ASSERT_NE(detail, nullptr);
    TfrmCtrl* tree = detail->GetCtrlForm();
    settle();
    EXPECT_TRUE(usable(*detail) && usable(*tree));
    EXPECT_LE(tree->frameGeometry().right(), detail->frameGeometry().left())
        << "tree " << tree->frameGeometry().x() << ", detail " << detail->frameGeometry().x();

    window->trExit->trigger();
    ASSERT_TRUE(Within([&] { return !window->isVisible(); }));
    window.reset();
    TPositionConfig saved;
    saved.LoadFromFile(positionPath_);
    EXPECT_LE(saved.PrjToolRect.Left + saved.PrjToolRect.Width, saved.DetailRect.Left);
    EXPECT_LE(saved.DetailRect.Left + saved.DetailRect.Width,
        QGuiApplication::primaryScreen()->availableGeometry().right() + 1);
}

// The project window was the active one, then the person clicked into the main window over it
// and typed an address of that project: the caption changed, and nothing showed. A container's
// address, and one in the project's repository, whose page shows no container of the tree.
TEST_F(DesktopProjectWindows, AnAddressTypedOverTheProjectWindowBringsItToTheFront) {
    const struct {
        // The address that opened the project window, and the one typed over it.
        const char* opened;
        const char* address;
        // The detail window's page and the container the tree shows after it (-1: the one it
        // showed), and whether the tree is the active window or the detail window is.
        int page;
        int32_t container;
        bool treeActive;
    } cases[] = {
        { "1.P1", "1.5", TfrmDetail::tabLogs, 5, true },
        { "wqr:\\1.P1\\Docs", "wqr:\\1.P1\\Docs\\Scans", TfrmDetail::tabRepository, -1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        boxes_.clear();
        auto window = signedIn();
        {
            // The repository's root asks once where its files go here.
            const uitest::WhenShown<QFileDialog> folder([&](QFileDialog* dialog) {
                const QString path = QString::fromStdString(local_.path());
                dialog->setDirectory(path);
                dialog->selectFile(path);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            typeAddress(*window, QString::fromLatin1(c.opened));
        }
        // Both windows up, as the person saw them before the click: one mapped later would
        // come in front of the main window then, as it was asked to.
        TfrmDetail* detail = shownDetail(*window);
        ASSERT_NE(detail, nullptr);
        TfrmCtrl* tree = detail->GetCtrlForm();
        // Active as the program sees it too, not only as the window manager does.
        ASSERT_TRUE(Within([&] {
            return (tree->isActiveWindow() && desktoptest::IsActiveOnDesktop(*tree))
                || (detail->isActiveWindow() && desktoptest::IsActiveOnDesktop(*detail));
        }));
        const int32_t shown = tree->GetSelectedTaskNo();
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
        // Active as the program sees it too: until it has read the click, the activation it
        // asks for carries a time before the click, and the window manager refuses it.
        ASSERT_TRUE(Within([&] {
            return window->isActiveWindow() && desktoptest::IsActiveOnDesktop(*window)
                && desktoptest::IsAboveOnDesktop(*window, *detail);
        }));

        QLineEdit* box = window->cbAddress->lineEdit();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.address));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_EQ(window->DetailViews().size(), 1u);
        EXPECT_EQ(boxes_, std::vector<std::string> {});
        EXPECT_EQ(detail->tsDetail->currentIndex(), c.page);
        EXPECT_EQ(tree->GetSelectedTaskNo(), c.container < 0 ? shown : c.container);
        EXPECT_TRUE(Within([&] {
            return desktoptest::IsAboveOnDesktop(*detail, *window)
                && desktoptest::IsAboveOnDesktop(*tree, *window);
        })) << "under the main window";
        const QWidget& active = c.treeActive ? static_cast<QWidget&>(*tree) : *detail;
        EXPECT_TRUE(Within([&] { return desktoptest::IsActiveOnDesktop(active); }))
            << "the active window is " << activeOnDesktop();
    }
}

// Two projects as tabs of one detail window: a container of the second dragged over the first
// one's tab, then onto a row of its tree. On release the second project's tree came in front
// and the menu stood beside one of its rows; the menu left with Escape gives the activation
// back to the tree the drag came from.
TEST_F(DesktopProjectWindows, AContainerDroppedOnAnotherProjectsTreeOpensItsMenuOverThatTree) {
    // Where the first project's tree stands when the drag reaches its tab, and what the window
    // manager does meanwhile.
    enum Before {
        // Hidden, the window manager mapping it by its own rules, under the dragging tree.
        mapsUnderTheDraggingTree,
        // Already on the screen, under the dragging tree: the window manager keeps it there
        // unless asked for the activation.
        alreadyShownUnder,
        // Hidden, while another program's window took the activation during the drag: the
        // window manager gives the activation back to that window when the tree goes.
        anotherProgramActive,
    };
    const struct {
        const char* name;
        Before before;
    } cases[] = {
        { "maps under the dragging tree", mapsUnderTheDraggingTree },
        { "already shown under it", alreadyShownUnder },
        { "another program active", anotherProgramActive },
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        int32_t moved = -1;
        landerTree->TreeProc->DisplayedTree().Tree().ForEach([&moved](TTaskViewNode* n) {
            moved = n->Record() && n->Record()->No > 0 && n->Parent() ? n->Record()->No : -1;
            return moved < 0;
        });
        ASSERT_GT(moved, 0);
        ASSERT_TRUE(click(landerTree->tvCtrlTasks->viewport(), rowOf(*landerTree, moved)));
        ASSERT_TRUE(Within([&] { return landerTree->GetSelectedTaskNo() == moved; }));
        if (c.before == alreadyShownUnder) {
            // Shown, then the person turns back to the tree he drags from.
            apolloTree->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(apolloTree));
            landerTree->activateWindow();
            ASSERT_TRUE(
                Within([&] { return desktoptest::IsAboveOnDesktop(*landerTree, *apolloTree); }));
        }
        // The program, too, has heard that the tree it drags from is the active one.
        ASSERT_TRUE(Within([&] {
            return desktoptest::IsActiveOnDesktop(*landerTree) && landerTree->isActiveWindow();
        }));
        std::unique_ptr<desktoptest::ForeignWindow> other;
        if (c.before == anotherProgramActive) {
            other = std::make_unique<desktoptest::ForeignWindow>(
                QRect(area.right() - 300, area.top() + 100, 250, 250));
            ASSERT_TRUE(Within([&] { return other->IsManaged(); }));
            ASSERT_TRUE(other->Activate());
            ASSERT_TRUE(Within([&] { return !landerTree->isActiveWindow(); }));
        }
        std::unique_ptr<desktoptest::StackedUnderWhenMapped> mapped;
        if (c.before == mapsUnderTheDraggingTree) {
            mapped
                = std::make_unique<desktoptest::StackedUnderWhenMapped>(*apolloTree, *landerTree);
        }

        // The drag over Apollo's tab shows Apollo's tree, in front and active; the drop lands
        // on one of its rows.
        int tab = -1;
        for (int i = 0; i < lander->tsProjects->count(); ++i) {
            tab = lander->tsProjects->tabText(i).trimmed().startsWith(QStringLiteral("Apollo ("))
                ? i
                : tab;
        }
        ASSERT_GE(tab, 0);
        ASSERT_TRUE(lander->tsProjectsDragOver(
            landerTree->tvCtrlTasks, lander->tsProjects->tabRect(tab).center()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(apolloTree));
        if (mapped) {
            EXPECT_TRUE(mapped->Happened()) << "the dragging tree stood over it once mapped";
        }
        settle();
        EXPECT_TRUE(Within([&] {
            return desktoptest::IsAboveOnDesktop(*apolloTree, *landerTree)
                && desktoptest::IsActiveOnDesktop(*apolloTree);
        })) << "Apollo's tree "
            << (desktoptest::IsAboveOnDesktop(*apolloTree, *landerTree) ? "in front"
                                                                        : "under the dragging tree")
            << ", " << (desktoptest::IsActiveOnDesktop(*apolloTree) ? "active" : "not active");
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
        EXPECT_TRUE(Within([&] {
            return desktoptest::IsActiveOnDesktop(*landerTree) && landerTree->isActiveWindow();
        })) << "the tree the drag came from is not the active one: the desktop's is "
            << activeOnDesktop() << ", the program's "
            << (QApplication::activeWindow()
                       ? QApplication::activeWindow()->windowTitle().toStdString()
                       : "none");
    }
}

// Two projects open: the strip of opened windows stood nowhere on the detail window, so
// a person could neither switch windows there nor drag onto another window's tab. A real
// click on the other window's tab, from each window in turn; the pair docked, so that the
// tree window covers none of the strip.
TEST_F(DesktopProjectWindows, TheStripOfOpenedWindowsStandsOnEachDetailWindowAndSwitches) {
    TPositionConfig docked = NothingSaved();
    docked.PrjToolRect = { 20, 20, 400, 800 };
    docked.DetailRect = { 420, 20, 900, 800 };
    ASSERT_TRUE(docked.SaveToFile(positionPath_));
    auto window = signedIn();
    typeAddress(*window, QStringLiteral("1.P1"));
    typeAddress(*window, QStringLiteral("1.P2"));
    TfrmDetail* apollo = detailOf(*window, 0);
    TfrmDetail* lander = detailOf(*window, 1);
    ASSERT_TRUE(apollo && lander);
    struct Step {
        TfrmDetail* from;
        TfrmDetail* to;
        const char* tab;
    };
    for (const Step& step :
        { Step { lander, apollo, "Apollo (" }, Step { apollo, lander, "Apollo Lander (" } }) {
        SCOPED_TRACE(step.tab);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(step.from));
        QTabBar& strip = *step.from->tsProjects;
        ASSERT_EQ(strip.count(), 2);
        int tab = -1;
        for (int i = 0; i < strip.count(); ++i) {
            tab = strip.tabText(i).trimmed().startsWith(QLatin1String(step.tab)) ? i : tab;
        }
        ASSERT_GE(tab, 0);
        // Whole, along the bottom edge above the status bar.
        EXPECT_GE(strip.height(), strip.sizeHint().height());
        const QRect stands(strip.mapTo(step.from, QPoint()), strip.size());
        EXPECT_TRUE(step.from->rect().contains(stands));
        EXPECT_EQ(stands.bottom() + 1, step.from->sbTask->geometry().top());
        ASSERT_TRUE(click(&strip, strip.tabRect(tab).center()))
            << "the strip is " << strip.width() << " x " << strip.height();
        ASSERT_TRUE(Within([&] {
            return window->ActiveDetailView() == window->DetailViews()[step.to == apollo ? 0 : 1]
                && step.to->isVisible() && !step.from->isVisible();
        }));
    }
}

// A person reads a name in the tree, types a value into the grid cell beside it and saves.
// At the detail window's default place the grid's rows stood one row above the tree's, and
// after the tree scrolled under the Gantt tab the grid kept its old scroll: either way the
// value went to another container.
TEST_F(DesktopProjectWindows, AValueTypedBesideANamedTreeRowIsSavedAsThatContainers) {
    const struct {
        const char* name;
        bool docked;
        bool scrolledUnderGantt;
        const char* value;
    } cases[] = {
        { "default places", false, false, "1101" },
        { "docked", true, false, "1102" },
        { "the tree scrolled under the Gantt tab", false, true, "1103" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromStdString(positionPath_));
        if (c.docked) {
            TPositionConfig docked = NothingSaved();
            docked.PrjToolRect = { 40, 40, 380, 760 };
            docked.DetailRect = { 420, 40, 760, 760 };
            docked.DetailDocked = true;
            ASSERT_TRUE(docked.SaveToFile(positionPath_));
        }
        auto window = signedIn();
        typeAddress(*window, QStringLiteral("1.P1"));
        TfrmDetail* detail = shownDetail(*window);
        ASSERT_NE(detail, nullptr);
        TfrmCtrl* ctrl = detail->GetCtrlForm();
        settle();
        // The pair stands side by side, as the person meets it.
        ASSERT_LE(std::abs(detail->frameGeometry().top() - ctrl->frameGeometry().top()), 9);
        QTabBar& tabs = *detail->tsDetail;
        const auto showTab = [&](int tab) {
            return click(&tabs, tabs.tabRect(tab).center())
                && Within([&] { return tabs.currentIndex() == tab; });
        };
        ASSERT_TRUE(showTab(TfrmDetail::tabFormula));
        ASSERT_TRUE(Within([&] { return detail->FormulaProc->IsBuilt(); }));
        TTaskTreeView& tree = *ctrl->tvCtrlTasks;
        plat::StringGrid& grid = *detail->findChild<plat::StringGrid*>(QStringLiteral("gdData"));
        if (c.scrolledUnderGantt) {
            // At the default places the tree window stands over the Gantt tab: the tab
            // comes up as a click on it brings it.
            tabs.setCurrentIndex(TfrmDetail::tabGantt);
            const int before = tree.verticalScrollBar()->value();
            const QPoint over = tree.viewport()->mapToGlobal(tree.viewport()->rect().center());
            ASSERT_TRUE(Within([&] { return QApplication::widgetAt(over) == tree.viewport(); }));
            desktoptest::Wheel(over, 2);
            ASSERT_TRUE(Within([&] { return tree.verticalScrollBar()->value() > before; }));
            ASSERT_TRUE(showTab(TfrmDetail::tabFormula));
        }
        // Row geometry settles once the layout has run after the tab came up.
        settle();
        QApplication::processEvents();

        // A container in the lower half of the tree's rows on the screen, with a value cell.
        const std::vector<void*> nodes = TreeRowNodes(ctrl);
        const TTaskBase* named = nullptr;
        int col = -1;
        int row = -1;
        QPoint beside;
        for (QModelIndex i = tree.indexAt(QPoint(1, tree.viewport()->height() / 2)); i.isValid();
             i = tree.indexBelow(i)) {
            const QRect rect = tree.visualRect(i);
            if (rect.bottom() >= tree.viewport()->height()
                || rect.bottom() >= grid.viewport()->height()) {
                break;
            }
            TTaskViewNode* node = TTaskTreeModel::NodeOf(i);
            const auto at = std::find(nodes.begin(), nodes.end(), node);
            const int r = static_cast<int>(at - nodes.begin());
            for (int k = 0; k < grid.ColCount() && !named; ++k) {
                const auto* cell = static_cast<const TDataCell*>(grid.Object(k, r));
                if (cell && cell->Container == node->Record()
                    && cell->FieldColumn->Kind() != ffkCalculation) {
                    named = node->Record();
                    col = k;
                    row = r;
                    const QPoint treeAt = tree.viewport()->mapToGlobal(rect.center());
                    const QPoint cellAt
                        = grid.viewport()->mapToGlobal(grid.CellRect(k, r).center());
                    beside = QPoint(cellAt.x(), treeAt.y());
                }
            }
            if (named) {
                break;
            }
        }
        ASSERT_NE(named, nullptr) << "no container with a value on the screen";
        // The grid row level with the name is that container's.
        const QPoint local = grid.viewport()->mapFromGlobal(beside);
        EXPECT_TRUE(grid.CellRect(col, row).contains(local))
            << named->Name << " stands at " << beside.y() << ", its grid row at "
            << grid.viewport()->mapToGlobal(grid.CellRect(col, row).topLeft()).y() << " to "
            << grid.viewport()->mapToGlobal(grid.CellRect(col, row).bottomLeft()).y();

        // Typed there and saved, it is that container's on the server.
        std::map<int32_t, std::string> before;
        for (const peer::ContainerSpec& kept : store_->Containers(peer::sample::ApolloPrjNo)) {
            before[kept.no] = kept.classData;
        }
        ASSERT_TRUE(click(grid.viewport(), local));
        ASSERT_TRUE(Within([&] { return QApplication::focusWidget() == &grid; }));
        // Each key where the person's keys go: the first opens the cell's editor.
        for (const char key : std::string(c.value)) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto* save = detail->findChild<QToolButton*>(QStringLiteral("btnSaveFormulaGrid"));
        ASSERT_TRUE(Within([&] { return save->isEnabled(); }));
        ASSERT_TRUE(click(save, save->rect().center()));
        ASSERT_TRUE(Within([&] { return !save->isEnabled(); }));
        for (const peer::ContainerSpec& kept : store_->Containers(peer::sample::ApolloPrjNo)) {
            const bool holds = (";" + kept.classData + ";").find(std::string(";") + c.value + ";")
                != std::string::npos;
            if (kept.no == named->No) {
                EXPECT_TRUE(holds) << kept.name << ": " << kept.classData;
            } else {
                EXPECT_EQ(kept.classData, before[kept.no]) << kept.name;
            }
        }
        window->trExit->trigger();
        ASSERT_TRUE(Within([&] { return !window->isVisible(); }));
    }
}

} // namespace

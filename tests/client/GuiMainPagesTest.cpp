/*
 * Runs the main window against a scripted server and fake detail windows, and checks how addresses
 * are resolved, how opened windows are ordered, listed and closed, and what signing out ends. The
 * tests act through the window's methods and widgets, then compare three records: the calls logged
 * by the fake views, the message boxes gathered in boxes_, and the requests in the server's
 * journal. These records grow over a test, so many tests clear them before a step in order to
 * compare that step alone. makePagesWindow has to run before factory_ or made() is used, because
 * it creates the factory and hands it to the window.
 */
#include "client/mainwindow/srcClientMain.h"
#include "client/session/srcAddrStack.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/srcConfFile.h"
#include "platform/core/SecretStore.h"
#include "platform/ui/ZQSpliter.h"
#include "tests/client/FakeDetailView.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace testsupport;

namespace {

class GuiMainPagesTest : public MainWindowFixture {
protected:
    // Set before any window signs in, so a (8,42) lookup has an answer from the start. Tests that
    // need a late or absent reply replace the responder afterwards.
    GuiMainPagesTest() { peer::InstallSampleContainerLookup(server_); }

    // A signed-in main window whose detail windows come from the fake factory.
    std::unique_ptr<TfrmMain> makePagesWindow() {
        auto window = makeWindow();
        // The plain pointer is taken before the move, since the window owns the factory from
        // SetDetailViewFactory on while the tests still need to script it and read its views.
        auto factory = std::make_unique<FakeDetailFactory>();
        factory_ = factory.get();
        // Runs for views made from now on. By default they know containers 0, 5 and 6, so going to
        // one of these succeeds without the question about a reload. A test may replace setUp
        // later; views already made keep what they have.
        factory_->setUp = [](FakeDetailView& view) { view.tasks = { 0, 5, 6 }; };
        window->SetDetailViewFactory(std::move(factory));
        signIn(*window);
        return window;
    }

    // Counts the (8,42) requests the server has received on all its connections since the test
    // began, so expected values are running totals. Journal entries without a packet count as
    // zero.
    int lookups() {
        int count = 0;
        for (int c = 0; c < server_.Connections(); ++c) {
            for (const peer::Received& r : server_.Journal(c)) {
                count += r.packet && r.packet->mainCmd == 8 && r.packet->subCmd == 42;
            }
        }
        return count;
    }

    // Gives the view made i-th, in order of creation and not of its place in the window's list.
    // The result is null when the index is past the end, and also when the view has been
    // destroyed, since made holds QPointers.
    FakeDetailView* made(size_t i) {
        return i < factory_->made.size() ? factory_->made[i].data() : nullptr;
    }

    static QStringList items(const QListWidget& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i) {
            texts << list.item(i)->text();
        }
        return texts;
    }

    static QStringList items(const QComboBox& box) {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i) {
            texts << box.itemText(i);
        }
        return texts;
    }

    // Not owned: it points into the window of the latest makePagesWindow call and must not be used
    // once that window is gone.
    FakeDetailFactory* factory_ = nullptr;
};

// The cases build on each other and can't be reordered: windows and lookups are totals, and a
// later case relies on windows opened earlier. For example, "1.P2" opens window 1, and the next
// case finds it there and logs no "open". With newWindow set, the same project gets a third window
// although the first still shows it.
TEST_F(GuiMainPagesTest, AddressesOpenOrActivateTheirTargets) {
    auto window = makePagesWindow();
    struct Case {
        const char* address;
        bool newWindow;
        bool found;
        size_t windows; // made so far
        std::vector<std::string> calls; // of the window that shows the target
        int lookups; // (8,42) so far
    };
    // In an "open" entry the first number is the project, the second the container and the last
    // the log, with -1 for no log. So container 5 with log 7 gives "open 1 5 1 7", where project 1
    // came from the lookup. The form with a fourth part goes to container 5 again but selects no
    // log. Malformed addresses fail before any request is sent, so their lookup total stays at 2.
    const Case cases[] = {
        // The project form without a scheme opens the project's window ...
        { "1.P2", false, true, 1, { "open 2 0 1 -1", "goto 0", "jump end" }, 0 },
        // ... and activates it the next time.
        { "wqn:\\1.P2", false, true, 1, { "goto 0", "jump end" }, 0 },
        // The container form asks for its project, then selects the container and the log.
        { "wqn:\\1.5\\7", false, true, 2, { "open 1 5 1 7", "goto 5", "log 7", "jump end" }, 1 },
        { "wqn:\\1.5\\7\\9", false, true, 2, { "goto 5", "jump end" }, 2 },
        { "wqn:\\1.P2", true, true, 3, { "open 2 0 1 -1", "goto 0", "jump end" }, 2 },
        { "wqn:\\", false, false, 3, {}, 2 },
        { "wqn:\\1.x", false, false, 3, {}, 2 },
        { "wqn:\\1.5\\x", false, false, 3, {}, 2 },
        // Container 99 is not in the sample: the lookup fails.
        { "wqn:\\1.99", false, false, 3, {}, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Boxes and calls are compared per case, so what earlier cases left behind has to go
        // first. The calls of all views are cleared because the active one may differ from case to
        // case.
        boxes_.clear();
        for (const auto& view : factory_->made) {
            view->calls.clear();
        }
        EXPECT_EQ(window->GoToAddress(c.address, c.newWindow), c.found);
        EXPECT_EQ(factory_->made.size(), c.windows);
        EXPECT_EQ(lookups(), c.lookups);
        // The last box is compared because a failed lookup reports itself before the general
        // message. A failed address also skips the checks on the active window, which still
        // belongs to an earlier case.
        if (!c.found) {
            ASSERT_FALSE(boxes_.empty());
            EXPECT_EQ(boxes_.back(), "Error|Cannot Find!");
            continue;
        }
        EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
        // The downcast holds because the window's detail views all come from the fake factory.
        auto* active = static_cast<FakeDetailView*>(window->ActiveDetailView());
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->calls, c.calls);
        // The address box and the detail window show the full form: typed as 1.P2, the address
        // appears as wqn:\1.P2. Text that already has the scheme stays as it is.
        const QString shown = QString::fromLatin1(c.address).startsWith(QLatin1String("wqn:"))
            ? QString::fromLatin1(c.address)
            : QStringLiteral("wqn:\\") + QString::fromLatin1(c.address);
        EXPECT_EQ(window->cbAddress->itemText(0), shown);
        EXPECT_EQ(active->addresses.value(0), shown);
    }
    // Still the boxes of the last case, container 99: the lookup's own failure comes first, then
    // the general one.
    EXPECT_EQ(boxes_,
        (std::vector<std::string> { "Error|Get Project Detail Fail", "Error|Cannot Find!" }));
    // An empty text is no address at all.
    boxes_.clear();
    EXPECT_FALSE(window->GoToAddress("", false));
    EXPECT_TRUE(boxes_.empty());
}

// The view is first opened with the default containers, then narrowed to 0, with 8 appearing after
// a reload. Order matters: the first case needs container 0 and comes before any reload, and the
// refused question leaves 8 missing for the case that accepts it. There the log reads goto 8,
// reload, goto 8, so the search is repeated once after the user agrees.
TEST_F(GuiMainPagesTest, AMissingContainerOffersOneReload) {
    auto window = makePagesWindow();
    ASSERT_TRUE(window->GoToAddress("1.P1", false));
    FakeDetailView* view = made(0);
    view->tasks = { 0 };
    view->tasksAfterReload = { 8 };
    struct Case {
        const char* address;
        int answer;
        bool found;
        int questions;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        { "wqn:\\1.P1", IDNO, true, 0, { "goto 0", "jump end" } },
        { "wqn:\\1.8", IDNO, false, 1, { "goto 8", "jump end" } },
        { "wqn:\\1.8", IDYES, true, 1, { "goto 8", "reload", "goto 8", "jump end" } },
        // Still missing after the reload: asked once, then not found.
        { "wqn:\\1.9\\4", IDYES, false, 1, { "jump", "goto 9", "reload", "goto 9", "jump end" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        boxes_.clear();
        view->calls.clear();
        boxAnswer_ = c.answer;
        EXPECT_EQ(window->GoToAddress(c.address, false), c.found);
        EXPECT_EQ(view->calls, c.calls);
        // Counts this exact question and ignores other boxes of the same attempt, such as the
        // report that nothing was found.
        const int questions = static_cast<int>(std::count(boxes_.begin(), boxes_.end(),
            "Question|Sorry, can not find!\nWould you like to reload to search again?"));
        EXPECT_EQ(questions, c.questions);
    }
    EXPECT_EQ(factory_->made.size(), 1u);
}

// A project that did not open says so; one whose load the user cancelled says nothing.
TEST_F(GuiMainPagesTest, AnAddressWhoseLoadWasCancelledReportsNothing) {
    auto window = makePagesWindow();
    for (const bool cancelled : { false, true }) {
        SCOPED_TRACE(cancelled);
        // Replaces the default set-up, so the next view fails to open. The flag is captured by
        // value because the factory keeps the function beyond this statement.
        factory_->setUp = [cancelled](FakeDetailView& view) {
            view.openSucceeds = false;
            view.openCancelled = cancelled;
        };
        boxes_.clear();
        EXPECT_FALSE(window->GoToAddress("1.P1", false));
        // A failed open leaves no window in the list, so the second pass again has to make a new
        // view instead of reusing one.
        EXPECT_EQ(window->DetailViewCount(), 0);
        EXPECT_EQ(boxes_,
            cancelled ? std::vector<std::string> {}
                      : std::vector<std::string> { "Error|Cannot Find!" });
    }
}

TEST_F(GuiMainPagesTest, RepositoryAddressesGoThroughTheProjectWindow) {
    auto window = makePagesWindow();
    EXPECT_TRUE(window->GoToAddress("wqr:\\1.P3\\Docs\\a%20b", false));
    ASSERT_NE(made(0), nullptr);
    // A repository address opens the project with container -1, where a plain project address uses
    // 0, and then passes the path on. The escaped %20 arrives as a space, so the last part is
    // logged as "a b".
    EXPECT_EQ(
        made(0)->calls, (std::vector<std::string> { "open 3 -1 1 -1", "repo 1.P3 Docs a b" }));
    // Until its repository page answers, nothing is found.
    made(0)->repositoryFound = false;
    boxes_.clear();
    EXPECT_FALSE(window->GoToAddress("wqr:\\1.P3\\Docs", false));
    // The same project's window is reused, so the failure comes from its repository page and not
    // from a second open.
    EXPECT_EQ(factory_->made.size(), 1u);
    EXPECT_EQ(boxes_, std::vector<std::string> { "Error|Cannot Find!" });
}

// Opens windows in a mixed order to show that the list sorts by kind: the coordination window
// first, then searches, then projects in the order they were opened. Projects 4 and 2 therefore
// stay in that order behind both searches, although the searches were opened later.
TEST_F(GuiMainPagesTest, OpenedWindowsKeepTheirOrderCaptionsAndTabs) {
    auto window = makePagesWindow();
    ASSERT_NE(window->OpenProjectDetail(4, -1, false, -1), nullptr);
    ASSERT_NE(window->OpenProjectDetail(2, -1, false, -1), nullptr);
    ASSERT_NE(window->OpenSearchView(), nullptr);
    window->btnOpenCoordinateView->click();
    EXPECT_TRUE(window->btnOpenCoordinateView->isChecked());
    ASSERT_NE(window->OpenSearchView(), nullptr);
    EXPECT_EQ(items(*window->lvOpenedWins),
        (QStringList { "Coordinate", "Search", "Search", "Project 4", "Project 2" }));
    EXPECT_EQ(window->CoordinateViewIndex(), 0);
    // Another click on a pressed button shows the one coordination window.
    EXPECT_EQ(window->OpenCoordinateView(), window->GetDetailView(0));
    EXPECT_EQ(window->DetailViewCount(), 5);

    auto* active = static_cast<FakeDetailView*>(window->ActiveDetailView());
    EXPECT_EQ(active, window->GetDetailView(0));
    // A tab shows the window's one-based place in the list, and project windows put their caption
    // before it. Project 4 stands at row 3 and so reads " Project 4 (4) ".
    EXPECT_EQ(active->tabs,
        (QStringList { " (1) ", " (2) ", " (3) ", " Project 4 (4) ", " Project 2 (5) " }));
    EXPECT_EQ(active->selectedTab, 0);
    EXPECT_EQ(window->lvOpenedWins->currentRow(), 0);
    EXPECT_TRUE(active->isVisible());
    // Just one detail window is visible at a time; the others stay open but hidden.
    for (int i = 1; i < window->DetailViewCount(); ++i) {
        EXPECT_FALSE(window->GetDetailView(i)->Window()->isVisible()) << i;
    }
    // A failed open adds nothing.
    factory_->setUp = [](FakeDetailView& view) { view.openSucceeds = false; };
    EXPECT_EQ(window->OpenProjectDetail(9, -1, false, -1), nullptr);
    EXPECT_EQ(window->DetailViewCount(), 5);
}

// The list starts as search, project 1, project 2, project 3. Closing row 1 while it is active
// makes project 2, now at row 1, the active one. Closing project 3 at the end falls back to the
// row before it, again project 2.
TEST_F(GuiMainPagesTest, ClosingShowsTheNeighbourAndTheLastEmptiesTheHistory) {
    auto window = makePagesWindow();
    TDetailView* search = window->OpenSearchView();
    TDetailView* first = window->OpenProjectDetail(1, -1, false, -1);
    TDetailView* second = window->OpenProjectDetail(2, -1, false, -1);
    TDetailView* third = window->OpenProjectDetail(3, -1, false, -1);
    // Two visits are needed: with a single entry there would be nothing to go back to, and the
    // later check that the history is emptied would prove nothing.
    window->AddrStack()->Visit({ "A", "wqn:\\1.P1", 1 });
    window->AddrStack()->Visit({ "B", "wqn:\\1.P2", 1 });
    ASSERT_TRUE(window->AddrStack()->CanGoBack());

    // The active window in the middle: the one that moved into its place.
    window->ShowDetailView(first, true);
    window->CloseDetailView(first);
    EXPECT_EQ(window->ActiveDetailView(), second);
    EXPECT_EQ(static_cast<FakeDetailView*>(second)->tabs,
        (QStringList { " (1) ", " Project 2 (2) ", " Project 3 (3) " }));
    // The last one: the one before it.
    window->ShowDetailView(third, true);
    window->CloseDetailView(third);
    EXPECT_EQ(window->ActiveDetailView(), second);
    // Not the active one: the active window's tabs follow.
    window->CloseDetailView(search);
    EXPECT_EQ(window->ActiveDetailView(), second);
    EXPECT_EQ(static_cast<FakeDetailView*>(second)->tabs, QStringList { " Project 2 (1) " });
    EXPECT_EQ(items(*window->lvOpenedWins), QStringList { "Project 2" });
    EXPECT_TRUE(window->btnOpenedDetailView->isEnabled());
    // The history survives as long as one window is open; closing the last window clears it,
    // including the current address.
    EXPECT_TRUE(window->AddrStack()->CanGoBack());

    window->CloseDetailView(second);
    EXPECT_EQ(window->ActiveDetailView(), nullptr);
    EXPECT_FALSE(window->btnOpenedDetailView->isEnabled());
    EXPECT_FALSE(window->AddrStack()->CanGoBack());
    EXPECT_TRUE(window->AddrStack()->Current().Address.isEmpty());
    // Closed windows go once the program's loop is reached again.
    QTRY_COMPARE_WITH_TIMEOUT(window->PendingReleaseCount(), 0, testsupport::kHangGuardMs);
    // The factory's QPointers turn null when a view is destroyed, so this shows that closed
    // windows are deleted and not merely hidden.
    for (const auto& view : factory_->made) {
        EXPECT_TRUE(view.isNull());
    }
}

// The cases hold functions that capture the window and the other widget by reference; they run
// inside the loop below, while both exist.
TEST_F(GuiMainPagesTest, ThePanelClosesWhenTheListIsLeftInAnyWayButItsOwnMenu) {
    auto window = makePagesWindow();
    window->show();
    window->OpenProjectDetail(1, -1, false, -1);
    QWidget other;
    other.show();
    const struct {
        const char* way;
        std::function<void()> leave;
        bool closes;
    } cases[] = {
        { "another control", [&] { window->cbAddress->setFocus(Qt::TabFocusReason); }, true },
        { "another window", [&] { QApplication::setActiveWindow(&other); }, true },
        { "Escape", [&] { QTest::keyClick(window->lvOpenedWins, Qt::Key_Escape); }, true },
        { "its own menu",
            [&] {
                // Qt gives a focus-out event this reason when a popup menu takes the focus.
                // Sending it directly imitates the list's context menu without opening one, and
                // sendEvent returns after delivery, so the event can live on the stack.
                QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
                QApplication::sendEvent(window->lvOpenedWins, &popup);
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // Earlier cases may leave another window active or the panel open. Both are reset so that
        // the click has to show the panel afresh.
        QApplication::setActiveWindow(window.get());
        window->pnlOpenedWins->hide();
        window->btnOpenedDetailView->click();
        ASSERT_TRUE(window->pnlOpenedWins->isVisible());
        // Focus may arrive after the click, once the activation has been processed, so the test
        // waits for it before leaving the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->lvOpenedWins->hasFocus(); }));
        c.leave();
        EXPECT_EQ(window->pnlOpenedWins->isVisible(), !c.closes);
    }
}

TEST_F(GuiMainPagesTest, ThePanelListsTheWindowsAndItsMenuClosesThem) {
    auto window = makePagesWindow();
    window->show();
    TDetailView* first = window->OpenProjectDetail(1, -1, false, -1);
    TDetailView* second = window->OpenProjectDetail(2, -1, false, -1);
    EXPECT_EQ(window->ActiveDetailView(), second);
    QApplication::setActiveWindow(window.get());
    // Leaving the list for another control hides it.
    window->btnOpenedDetailView->click();
    ASSERT_TRUE(window->pnlOpenedWins->isVisible());
    ASSERT_TRUE(window->lvOpenedWins->hasFocus());
    window->cbAddress->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(window->pnlOpenedWins->isVisible());
    window->btnOpenedDetailView->click();
    EXPECT_TRUE(window->pnlOpenedWins->isVisible());
    // Row 0 is project 1, so Return activates the first window and closes the panel.
    window->lvOpenedWins->setCurrentRow(0);
    QTest::keyClick(window->lvOpenedWins, Qt::Key_Return);
    EXPECT_EQ(window->ActiveDetailView(), first);
    EXPECT_FALSE(window->pnlOpenedWins->isVisible());

    // The menu's close action works on the current row. Row 1 is project 2, which leaves project 1
    // in the list.
    window->lvOpenedWins->setCurrentRow(1);
    window->piCloseOpenedWin->trigger();
    EXPECT_EQ(items(*window->lvOpenedWins), QStringList { "Project 1" });
    window->piCloseAllOpenedWins->trigger();
    EXPECT_EQ(window->DetailViewCount(), 0);
    EXPECT_FALSE(window->btnOpenedDetailView->isEnabled());
    // The coordination button closes its window when released.
    window->btnOpenCoordinateView->click();
    EXPECT_EQ(window->CoordinateViewIndex(), 0);
    window->btnOpenCoordinateView->click();
    EXPECT_EQ(window->DetailViewCount(), 0);
}

// After 22 additions the box holds P22 down to P3, the newest first, and P1 and P2 have dropped
// out. Adding P21 in other letter case counts as the same address: it moves to the front in its
// new spelling and the old entry goes. That gives 1 + 1 + 18 entries, still twenty.
TEST_F(GuiMainPagesTest, TheAddressBoxKeepsTwentyDistinctAddressesAcrossSessions) {
    auto window = makePagesWindow();
    for (int i = 1; i <= 22; ++i) {
        window->AddToAddressBox("wqn:\\1.P" + std::to_string(i));
    }
    window->AddToAddressBox("WQN:\\1.p21");
    QStringList expected { "WQN:\\1.p21", "wqn:\\1.P22" };
    for (int i = 20; i >= 3; --i) {
        expected << QStringLiteral("wqn:\\1.P%1").arg(i);
    }
    EXPECT_EQ(items(*window->cbAddress), expected);
    EXPECT_EQ(window->cbAddress->currentIndex(), 0);

    // Signs out and in again with the same window. The list comes back in the same order, but the
    // edit field starts empty instead of showing the first entry.
    window->mnLogout->trigger();
    ASSERT_EQ(window->MainSock()->State(), 1);
    signIn(*window);
    EXPECT_EQ(items(*window->cbAddress), expected);
    EXPECT_TRUE(window->cbAddress->currentText().isEmpty());
}

TEST_F(GuiMainPagesTest, ConsoleTabsFollowTheUsersRights) {
    for (const bool administrator : { true, false }) {
        SCOPED_TRACE(administrator);
        // Inside this loop the packet hides the fixture's signIn function. makePagesWindow still
        // calls the function, and it has to run after SetReply because the rights arrive with the
        // sign-in reply.
        peer::Packet signIn;
        signIn.mainCmd = 2;
        signIn.subCmd = 1;
        signIn.userNo = peer::sample::AliceNo;
        signIn.userId = EncodeString("alice");
        signIn.params = peer::RecordWriter()
                            .Integer(3, "UNITNO")
                            .Bool(administrator, "AD")
                            .Integer(0x000080, "FONT")
                            .Integer(10, "TEAM_GRPNO")
                            .Bytes();
        server_.SetReply(2, 1, { peer::Step::Reply(signIn) });
        auto window = makePagesWindow();
        QStringList tabs;
        for (int i = 0; i < window->tsConsole->count(); ++i) {
            tabs << window->tsConsole->tabText(i);
        }
        // Projects comes last, so the first two tabs keep their indexes for both kinds of user and
        // index 1 is the history page each time.
        QStringList expected { "Favourites", "Changes History" };
        if (administrator) {
            expected << "Projects";
        }
        EXPECT_EQ(tabs, expected);
        EXPECT_EQ(window->nbcConsole->currentWidget(), window->pgFavourite);
        window->tsConsole->setCurrentIndex(1);
        EXPECT_EQ(window->nbcConsole->currentWidget(), window->pgHistory);
    }
}

TEST_F(GuiMainPagesTest, BackAndForwardOpenTheAddressesOfTheHistory) {
    auto window = makePagesWindow();
    ASSERT_TRUE(window->GoToAddress("1.P1", false));
    // Drops the calls of the opening so that the comparisons below see just the navigation.
    made(0)->calls.clear();
    // The windows record what they show; here by hand.
    TAddrStack& history = *window->AddrStack();
    history.Visit({ "One", "wqn:\\1.P1", 1 });
    history.Visit({ "Two", "wqn:\\1.5", 1 });
    history.Visit({ "Three", "wqn:\\1.6", 1 });
    // The history is P1, 5, 6 with 6 current, so one step back is 5. That container belongs to
    // project 1, whose window is open, so the existing view goes to it and no new one is made.
    window->GoBack();
    EXPECT_EQ(history.Current().Address, QStringLiteral("wqn:\\1.5"));
    EXPECT_EQ(made(0)->calls, (std::vector<std::string> { "goto 5", "jump end" }));
    EXPECT_TRUE(made(0)->canGoBack);
    EXPECT_TRUE(made(0)->canGoForward);
    // The second item of the back menu is two steps back.
    history.Visit({ "Six", "wqn:\\1.6", 1 });
    ASSERT_EQ(history.BackMenu()->actions().size(), 2);
    made(0)->calls.clear();
    window->BackMenuClick(history.BackMenu()->actions().at(1));
    EXPECT_EQ(history.Current().Address, QStringLiteral("wqn:\\1.P1"));
    EXPECT_EQ(made(0)->calls, (std::vector<std::string> { "goto 0", "jump end" }));
    window->ForwardMenuClick(history.ForwardMenu()->actions().at(1));
    EXPECT_EQ(history.Current().Address, QStringLiteral("wqn:\\1.6"));
    EXPECT_FALSE(made(0)->canGoForward);
}

TEST_F(GuiMainPagesTest, ASecondEnterDuringALookupIsNotTaken) {
    auto window = makePagesWindow();
    // Opens a detail window first, because the address boxes in such windows have to be disabled
    // during a lookup too.
    ASSERT_TRUE(window->GoToAddress("1.P1", false));
    // The lookup's reply comes once the user has pressed Enter again meanwhile.
    server_.SetResponder(8, 42, [](const peer::Packet&) { return peer::Script {}; });
    bool disabledMeanwhile = false;
    bool detailDisabledMeanwhile = false;
    QTimer user;
    // GoToAddress handles events while it waits, so this timer plays the user in the middle of the
    // call. It polls until the server has the request; before that no lookup is pending and there
    // is nothing to test.
    QObject::connect(&user, &QTimer::timeout, window.get(), [&] {
        const auto [connection, request] = server_.FirstRequest(8, 42);
        if (!request) {
            return;
        }
        // Stopped before the rest so that the second Enter and the reply happen once.
        user.stop();
        disabledMeanwhile = !window->cbAddress->isEnabled() && !window->btnGo->isEnabled();
        detailDisabledMeanwhile = !made(0)->addressBoxesEnabled;
        // The handler is called directly, since a disabled box would not take the key. If this
        // Enter were accepted, 1.6 would start a second lookup and the total below would be 2.
        window->cbAddress->setEditText(QStringLiteral("1.6"));
        window->cbAddressKeyEnter();
        peer::Packet reply;
        reply.mainCmd = 8;
        reply.subCmd = 42;
        reply.userId = request->userId;
        reply.params = peer::RecordWriter().Integer(1, "NO").Bytes();
        server_.Send(connection, { peer::Step::Reply(reply) });
    });
    user.start(5);
    EXPECT_TRUE(window->GoToAddress("1.5", false));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(detailDisabledMeanwhile);
    EXPECT_TRUE(window->cbAddress->isEnabled());
    EXPECT_TRUE(made(0)->addressBoxesEnabled);
    EXPECT_EQ(lookups(), 1);
    EXPECT_TRUE(boxes_.empty()) << testing::PrintToString(boxes_);
}

TEST_F(GuiMainPagesTest, SigningOutDuringALookupEndsItWithoutAReport) {
    auto window = makePagesWindow();
    // The server never answers the lookup.
    server_.SetResponder(8, 42, [](const peer::Packet&) { return peer::Script {}; });
    // Fires while GoToAddress is still waiting for its reply, and the call has to return because
    // of the sign-out. If it waited on, it would block until its own time limit.
    QTimer::singleShot(100, window.get(), [&] { window->mnLogout->trigger(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(window->GoToAddress("1.5", false));
    EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs); // not the reply's limit
    EXPECT_EQ(window->MainSock()->State(), 1);
    // Looks for the lookup's failure message alone, since signing out may show boxes of its own.
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), "Error|Get Project Detail Fail"), 0);
    EXPECT_EQ(factory_->made.size(), 0u);
}

TEST_F(GuiMainPagesTest, SigningOutFreesTheOpenContactRequestWindows) {
    auto window = makePagesWindow();
    // The QPointers turn null on deletion, which is how the test sees what signing out frees. The
    // widgets have no parent, so the main window deletes just those still registered with it.
    QPointer<QWidget> kept = new QWidget;
    QPointer<QWidget> left = new QWidget;
    QPointer<QWidget> open = new QWidget;
    window->AddBuddyRequest(kept);
    window->AddBuddyRequest(left);
    window->AddBuddyRequest(open);
    window->RemoveBuddyRequest(left); // it closed itself
    window->mnLogout->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(kept.isNull() && open.isNull(), testsupport::kHangGuardMs);
    EXPECT_FALSE(left.isNull());
    // Once removed, a request window is no longer the main window's to delete, so the test frees
    // it itself.
    delete left.data();
}

TEST_F(GuiMainPagesTest, EnterInTheAddressBoxAndGoOpenTheTypedAddress) {
    auto window = makePagesWindow();
    window->show();
    window->cbAddress->setEditText(QStringLiteral("1.P7"));
    QTest::keyClick(window->cbAddress->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(factory_->made.size(), 1u);
    EXPECT_EQ(made(0)->prjNo, 7);
    // The box holds the address once.
    EXPECT_EQ(items(*window->cbAddress), QStringList { "wqn:\\1.P7" });
    window->cbAddress->setEditText(QStringLiteral("1.P8"));
    window->btnGo->click();
    EXPECT_EQ(factory_->made.size(), 2u);
}

TEST_F(GuiMainPagesTest, ALowerTabShowsItsPageAndOpensACollapsedPane) {
    auto window = makePagesWindow();
    window->show();
    // The first tab added to an empty QTabBar becomes current, so selecting index 1 below is a
    // real change and raises the signal that switches the page.
    window->tsCoordinate->addTab(QStringLiteral("Coordinate"));
    window->tsCoordinate->addTab(QStringLiteral("Memo"));
    window->spMemo->show();
    window->spMemo->Collapse();
    ASSERT_TRUE(window->spMemo->Collapsed());
    window->tsCoordinate->setCurrentIndex(1);
    EXPECT_EQ(window->nbcMemo->currentWidget(), window->pgMyMemo);
    EXPECT_FALSE(window->spMemo->Collapsed());
    window->tsCoordinate->setCurrentIndex(0);
    EXPECT_EQ(window->nbcMemo->currentWidget(), window->pgMyCoordinate);
}

// failIn names the call in which a fake view throws. A failing load leaves the window that was
// active in place, here the third. A failing save or cancel is reported, yet the window still
// leaves the list, so one faulty view can't keep the others open.
TEST_F(GuiMainPagesTest, AWindowThatFailsIsReportedAndTheListStaysUsable) {
    auto window = makePagesWindow();
    TDetailView* first = window->OpenProjectDetail(1, -1, false, -1);
    TDetailView* second = window->OpenProjectDetail(2, -1, false, -1);
    TDetailView* third = window->OpenProjectDetail(3, -1, false, -1);
    made(0)->failIn = "load";
    window->ShowDetailView(first, true);
    EXPECT_EQ(boxes_, std::vector<std::string> { "Vantorelle|Exception in ShowPrjWindow" });
    EXPECT_EQ(window->ActiveDetailView(), third);

    boxes_.clear();
    made(2)->failIn = "save";
    // Kept apart to show that the view whose save failed is deleted as well, and not just taken
    // off the list.
    QPointer<FakeDetailView> closed = made(2);
    window->CloseDetailView(third);
    EXPECT_EQ(boxes_, std::vector<std::string> { "Vantorelle|Exception in CloseDetailView" });
    EXPECT_EQ(window->DetailViewCount(), 2);

    boxes_.clear();
    made(1)->failIn = "cancel";
    window->ShowDetailView(second, true);
    window->CloseAllDetailViews();
    EXPECT_EQ(boxes_, std::vector<std::string> { "Vantorelle|Error - CloseAllDetailViews #1" });
    EXPECT_EQ(window->DetailViewCount(), 0);
    // Every window goes, also those that failed.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(factory_->made.begin(), factory_->made.end(),
            [](const QPointer<FakeDetailView>& view) { return view.isNull(); }),
        testsupport::kHangGuardMs);
    EXPECT_TRUE(closed.isNull());
}

} // namespace

TEST_F(GuiMainPagesTest, ATaskTreeWindowActivatesTheDetailWindowOfATab) {
    auto window = makePagesWindow();
    TDetailView* first = window->OpenProjectDetail(1, -1, false, -1);
    TDetailView* second = window->OpenProjectDetail(2, -1, false, -1);
    window->ShowDetailView(first, true);
    // The calls go through the services interface, with a zero-based tab and the calling window.
    // Tab 1 from the first window shows the second and hides the first; the caller's own tab
    // changes nothing, and tab 2 is past the end of the two windows and is ignored.
    TCtrlMainServices& parts = *window;
    parts.ActivateDetailView(1, first->Window());
    EXPECT_EQ(window->ActiveDetailView(), second);
    EXPECT_FALSE(first->Window()->isVisible());
    parts.ActivateDetailView(1, second->Window());
    EXPECT_EQ(window->ActiveDetailView(), second) << "its own tab stays";
    parts.ActivateDetailView(2, second->Window());
    EXPECT_EQ(window->ActiveDetailView(), second) << "no window at that tab";
    EXPECT_NE(parts.BackMenu(), nullptr);
    EXPECT_NE(parts.ForwardMenu(), nullptr);
}

// However narrow the console, the Projects tab's page box shows a whole page name.
TEST_F(GuiMainPagesTest, ThePageBoxHoldsAWholePageName) {
    // No detail windows are needed here, so the window keeps its own factory and factory_ stays
    // null.
    auto window = makeWindow();
    signIn(*window);
    window->resize(380, 700);
    window->show();
    window->nbcConsole->setCurrentWidget(window->pgProjects);
    // Lets the pending layout and resize events run; before that the box's width would not yet
    // reflect the narrow window.
    QApplication::processEvents();
    QComboBox& pages = *window->cbPages;
    // The text is measured in the box's own font, so the check doesn't depend on the fonts of the
    // machine.
    EXPECT_GE(pages.width(), pages.fontMetrics().horizontalAdvance(QStringLiteral("999/999")))
        << "console " << window->nbcConsole->width();
}

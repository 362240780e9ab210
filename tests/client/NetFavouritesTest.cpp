/*
 * Sends change checks over a real connection to the test peer and looks at what the favourites
 * tree and the container list make of the answers. The request and its answer are separate steps:
 * the favourites object sends the check, the test reads the push from the socket and hands it
 * back, and only then do the trees fill. The first tests do this by hand with bare tree widgets
 * and a fake window. The last one signs in with a complete main window and moves a log between
 * containers.
 */
#include "client/QuovFavouriteWindow.h"
#include "client/detail/srcDetailForm.h"
#include "client/favourites/srcFavouriteProc.h"
#include "client/mainwindow/srcClientMain.h"
#include "client/mainwindow/srcMainPages.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/FakeFavouriteWindow.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/PeerLogMoves.h"
#include "tests/peer/SampleFavourites.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <filesystem>

namespace {

// Totals read from the widgets after one check, so they tell what a user would see and not what
// the packet held.
struct Seen {
    int links = 0;
    int changes = 0;
    // Those of the changes that are drawn with the icon for a new change.
    int newChanges = 0;
    int myContainers = 0;
    std::vector<std::string> addresses; // of the links, as a double click goes to them
};

// One check of the user against the sample peer, answered and shown.
Seen CheckAs(peer::TestPeer& server, const TLoginIdentity& login) {
    TSockClient connection(server.Host(), server.Port());
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(connection.Connect(2000));
    // Set before the check is sent, so that the peer can tell whose favourites are wanted.
    connection.UserNo = login.UserNo;
    FakeFavouriteWindow window;
    window.login = login;
    // Refers to the connection, which is declared earlier and therefore outlives the window.
    window.send = [&](TCmdPacket& packet) { return connection.SendPacket(packet) == trOk; };
    QTreeWidget tree;
    QTreeWidget history;
    QTreeWidget myTasks;
    const plat::ImageList icons = plat::MakeTaskIconList();
    TClientConfig config;
    // Works on pointers to the widgets and icons above; they are declared first so that they are
    // destroyed after it.
    TFavouriteProc proc({ &tree, &history, &myTasks, &icons }, window, config);
    // Only sends the request. The answer arrives as a push with command 3/11, which nothing here
    // reads on its own, hence the explicit receive below.
    proc.CheckChanges(true);
    TCmdPacket push;
    EXPECT_EQ(connection.ReceivePacket(push), trOk);
    EXPECT_EQ(push.MainCmd, 3);
    EXPECT_EQ(push.SubCmd, 11);
    proc.HandleChangeCheckReply(push);
    Seen seen;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        // The cast is unchecked and relies on the tree holding favourite items alone.
        const auto* node = static_cast<TFavouriteItem*>(*it);
        // The comparison adds 1 or 0, so each line counts the nodes of one level.
        seen.links += node->Level() == flLink;
        // A link node without link data is counted but yields no address; callers can notice it by
        // comparing the two sizes.
        if (node->Level() == flLink && node->Link() != nullptr) {
            seen.addresses.push_back(node->Link()->GetAddress());
        }
        seen.changes += node->Level() == flChange;
        // Icons have no equality of their own, so both are turned into images and compared by
        // content.
        seen.newChanges += node->Level() == flChange
            && node->icon(0).pixmap(16).toImage()
                == proc.MainImages().Pixmap(fiNewChange).toImage();
    }
    seen.myContainers = myTasks.topLevelItemCount();
    return seen;
}

} // namespace

TEST(NetFavourites, TheSamplePeerAnswersEachUserAsHeMayRead) {
    peer::TestPeer server;
    peer::InstallSampleFavourites(server);
    const Seen alice = CheckAs(server, { peer::sample::AliceNo, true, {} });
    // bob reads the project through "All Users" (1), but not the branch withheld from him.
    const Seen bob = CheckAs(server, { peer::sample::BobNo, false, { 1 } });
    EXPECT_EQ(alice.links, 5);
    // Both users see as many links; the difference in rights shows in the changes and in the
    // containers.
    EXPECT_EQ(bob.links, 5);
    EXPECT_GT(alice.changes, 0);
    EXPECT_GT(bob.changes, 0);
    EXPECT_LT(bob.changes, alice.changes);
    EXPECT_EQ(alice.newChanges, alice.changes) << "everything is new to a first check";
    EXPECT_EQ(alice.myContainers, 8);
    EXPECT_EQ(bob.myContainers, 3);
}

// A double click on the sample's favourite "Scans" answered "Cannot Find!": it named a folder
// at the top of Apollo's repository, where the sample has none (it lies under Docs). Each
// user's favourites, as the client reads them from the peer, go to a container of Apollo or
// to a folder of the sample repository.
TEST(NetFavourites, EverySampleFavouriteGoesToAPlaceTheSampleHas) {
    peer::TestPeer server;
    peer::InstallSampleFavourites(server);
    testsupport::TempDir repository;
    ASSERT_TRUE(peer::SeedSampleRepository(repository.path()));
    const peer::ProjectInfo apollo = peer::SampleApolloInfo();
    // The three sample users are checked in turn, each over a connection of its own.
    const TLoginIdentity logins[] = { { peer::sample::AliceNo, true, {} },
        { peer::sample::BobNo, false, { 1 } }, { peer::sample::CarolNo, false, { 1 } } };
    int folders = 0;
    for (const TLoginIdentity& login : logins) {
        const Seen seen = CheckAs(server, login);
        // Without this a link that has no address would simply be skipped by the loop below.
        ASSERT_EQ(seen.addresses.size(), static_cast<size_t>(seen.links));
        for (const std::string& address : seen.addresses) {
            SCOPED_TRACE(address);
            const TNavigateAddress target = SplitNavigateAddress(address);
            ASSERT_FALSE(target.Parts.empty());
            if (target.Kind == akTask) {
                const auto task = ReadTaskTarget(target.Parts);
                // Empty when the parts do not form a container address, so it is checked before it
                // is used.
                ASSERT_TRUE(task);
                EXPECT_EQ(task->MainPrjNo, peer::sample::ApolloMainPrjNo);
                // The number must belong to a container that the sample project really has.
                EXPECT_TRUE(std::any_of(apollo.tasks.begin(), apollo.tasks.end(),
                    [&](const peer::ContainerSpec& c) { return c.no == task->TaskNo; }));
                continue;
            }
            EXPECT_EQ(ReadRepositoryProject(target.Parts), peer::sample::ApolloPrjNo);
            std::filesystem::path folder = repository.path();
            // Part 0 names the project, so the path starts at part 1: parts for Docs and Scans
            // lead to Docs/Scans below the seeded folder.
            for (size_t i = 1; i < target.Parts.size(); ++i) {
                folder /= target.Parts[i];
            }
            // With the project part alone the folder would be the root, which exists, and the
            // directory check would pass without proving anything.
            EXPECT_GT(target.Parts.size(), 1u) << "a root of the repository";
            EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
            ++folders;
        }
    }
    // One folder link for each of the three users; the total also shows that the folder branch was
    // reached at all.
    EXPECT_EQ(folders, 3) << "each user's link to the document folder";
}

// Uses one favourites object for three checks in a row: no answer, a malformed one, and a good one
// that must still display properly.
TEST(NetFavourites, AMissingOrForgedAnswerLeavesTheNextToRebuild) {
    peer::TestPeer server;
    TSockClient connection(server.Host(), server.Port());
    ASSERT_TRUE(connection.Connect(2000));
    FakeFavouriteWindow window;
    window.send = [&](TCmdPacket& packet) { return connection.SendPacket(packet) == trOk; };
    QTreeWidget tree;
    QTreeWidget history;
    QTreeWidget myTasks;
    const plat::ImageList icons = plat::MakeTaskIconList();
    TClientConfig config;
    TFavouriteProc proc({ &tree, &history, &myTasks, &icons }, window, config);
    // Reads one push within the given time and shows it; false means that none came.
    const auto answer = [&](int timeoutMs) {
        const int saved = TSockClient::GuiReadTimeout();
        // The timeout is shared by all socket clients, so the old value is put back before the
        // result is looked at, whether or not the read worked.
        TSockClient::SetGuiReadTimeout(timeoutMs);
        TCmdPacket push;
        const int result = connection.ReceivePacket(push);
        TSockClient::SetGuiReadTimeout(saved);
        if (result == trOk) {
            proc.HandleChangeCheckReply(push);
        }
        return result == trOk;
    };

    // No push: nothing changes, and nothing waits for it.
    server.SetReply(3, 11, {});
    proc.CheckChanges(true);
    // A short wait is enough here, as the peer has been told to send nothing.
    EXPECT_FALSE(answer(300));
    EXPECT_EQ(tree.topLevelItemCount(), 0);

    // Counts far beyond what follows: what is there is shown.
    const std::string forged = peer::RecordWriter()
                                   .Integer(0x7fffffff, "GRP_CNT")
                                   .Integer(4)
                                   .Short("Half")
                                   .Integer(0x7fffffff, "FAV_CNT")
                                   .Bytes();
    // Result 1 marks the packet as a success, so the bad counts reach the parser instead of being
    // turned away as an error.
    server.SetReply(3, 11,
        { peer::Step::Reply(
            peer::ReplyPacket(3, 11, 1, peer::RecordWriter().Record(forged, "MY").Bytes())) });
    proc.CheckChanges(true);
    ASSERT_TRUE(answer(2000));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    // Searched recursively, since the group sits below the single root.
    EXPECT_FALSE(tree.findItems("Half", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    peer::InstallSampleFavourites(server);
    proc.CheckChanges(true);
    ASSERT_TRUE(answer(2000));
    // Going from one root to two shows that the good answer rebuilt what the malformed one had
    // left.
    EXPECT_EQ(tree.topLevelItemCount(), 2) << "both roots of the sample";
}

// My Containers beside a project window: a log moved into one of the user's containers
// changes the count the list shows at once, as it changes the tree's.
namespace {

// Builds a signed-in main window whose favourites panel is fed by the sample peer.
class NetMyContainersTest : public MainWindowFixture {
protected:
    // The peer's handlers and the window's controllers are in place before the sign-in, so that
    // whatever it sets off finds them ready.
    std::unique_ptr<TfrmMain> SignedInWindow() {
        serveSampleProjects(noRepository_.Port());
        peer::InstallLogMoves(
            server_, std::make_shared<peer::LogCountBook>(std::make_shared<peer::LogStore>()));
        peer::InstallSampleFavourites(server_);
        auto window = makeWindow();
        auto controllers = std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig);
        // Must come before the controllers are handed to the window, because the local pointer is
        // empty after that.
        controllers->AttachFavourites(TMainFavouriteWindow::ControlsOf(*window),
            std::make_unique<TMainFavouriteWindow>(*window));
        window->SetControllers(std::move(controllers));
        useProgramDetailWindows(*window);
        signIn(*window);
        window->show();
        return window;
    }

    // What the list's row of the container reads: its caption and log count.
    static std::string ListCaption(const TfrmMain& window, int32_t no) {
        for (int i = 0; i < window.lvMyTasks->topLevelItemCount(); ++i) {
            const auto* row
                = static_cast<const TMyContainerItem*>(window.lvMyTasks->topLevelItem(i));
            if (row->Task().No == no) {
                return row->Task().GetCaptionWithVersion();
            }
        }
        // No real caption, so a test can tell a missing row from one with unexpected text.
        return "(not listed)";
    }

    nettest::Watchdog watchdog_ { 120 };
    nettest::BoxAnswerer boxes_;
    peer::RefusingPort noRepository_;
};

TEST_F(NetMyContainersTest, ALogMovedIntoAListedContainerChangesItsCountInTheList) {
    auto window = SignedInWindow();
    ASSERT_EQ(window->MainSock()->State(), 3);
    // The list fills from an answer that arrives after the sign-in, so events have to run until
    // the first row is there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->lvMyTasks->topLevelItemCount() > 0; }, testsupport::kHangGuardMs));
    constexpr int32_t target = 5;
    // The caption includes the log count, so comparing captions is enough to see the count change.
    const std::string before = ListCaption(*window, target);
    ASSERT_NE(before, "(not listed)");

    // The container with the sample's logs, one of them dropped on container 5: Move Logs.
    typeAddress(*window, QStringLiteral("1.3"));
    ASSERT_EQ(window->DetailViews().size(), 1u);
    auto* detail = qobject_cast<TfrmDetail*>(window->DetailViews()[0]->Window());
    ASSERT_NE(detail, nullptr);
    auto* logs = qobject_cast<QTreeWidget*>(detail->LogList());
    ASSERT_NE(logs, nullptr);
    // The logs arrive after the detail window has opened; without a row there would be nothing to
    // drag.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return logs->topLevelItemCount() > 0; }, testsupport::kHangGuardMs));
    logs->setCurrentItem(logs->topLevelItem(0));
    TfrmCtrl& tree = *detail->GetCtrlForm();
    const TTaskTreeModel& model = *tree.tvCtrlTasks->TaskModel();
    QModelIndex onto;
    // Searches the tree model for the node of container 5; the callback returns true as long as it
    // has not been found.
    model.Tree().ForEach([&](TTaskViewNode* n) {
        if (n->Record() && n->Record()->No == target) {
            onto = model.IndexOf(n);
        }
        return !onto.isValid();
    });
    ASSERT_TRUE(onto.isValid());
    // Brings the row into view first, since the drop is given as a point in the tree and is
    // resolved to whatever lies there.
    tree.tvCtrlTasks->scrollTo(onto);
    tree.LogDragProc->DropLogsOnTree(
        tree.tvCtrlTasks, logs, tree.tvCtrlTasks->visualRect(onto).center());
    QMenu* menu = nullptr;
    // The drop opens a menu instead of moving the log directly, so the test waits for a visible
    // one among the form's children.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QMenu* m : tree.findChildren<QMenu*>()) {
                menu = m->isVisible() ? m : menu;
            }
            return menu != nullptr;
        },
        testsupport::kHangGuardMs));
    QAction* move = nullptr;
    // Picked by its text, so the order of the menu entries does not matter; a missing entry leaves
    // null and stops the test.
    for (QAction* a : menu->actions()) {
        move = a->text() == QStringLiteral("Move Logs") ? a : move;
    }
    ASSERT_NE(move, nullptr);
    // The menu is closed by hand and the action triggered directly, which saves simulating a
    // click.
    menu->hide();
    move->trigger();

    // Read only after the move, so it holds the caption the tree now shows.
    const TTaskInfo* shown = TTaskTreeModel::NodeOf(onto)->Record();
    EXPECT_NE(shown->GetCaptionWithVersion(), before);
    // There is no wait between the move and this check: the list must already agree with the tree,
    // without another change check.
    EXPECT_EQ(ListCaption(*window, target), shown->GetCaptionWithVersion());
}

} // namespace

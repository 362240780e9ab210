#include "client/favourites/srcFavouriteProc.h"
#include "client/session/srcClientConfig.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "platform/ui/TaskIcons.h"
#include "tests/client/FakeFavouriteWindow.h"
#include "tests/peer/SampleFavourites.h"
#include "tests/peer/SampleOrganisation.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

struct Seen {
    int links = 0;
    int changes = 0;
    int newChanges = 0;
    int myContainers = 0;
};

// One check of the user against the sample peer, answered and shown.
Seen CheckAs(peer::TestPeer& server, const TLoginIdentity& login) {
    TSockClient connection(server.Host(), server.Port());
    EXPECT_TRUE(connection.Connect(2000));
    connection.UserNo = login.UserNo;
    FakeFavouriteWindow window;
    window.login = login;
    window.send = [&](TCmdPacket& packet) { return connection.SendPacket(packet) == trOk; };
    QTreeWidget tree;
    QTreeWidget history;
    QTreeWidget myTasks;
    const plat::ImageList icons = plat::MakeTaskIconList();
    TClientConfig config;
    TFavouriteProc proc({ &tree, &history, &myTasks, &icons }, window, config);
    proc.CheckChanges(true);
    TCmdPacket push;
    EXPECT_EQ(connection.ReceivePacket(push), trOk);
    EXPECT_EQ(push.MainCmd, 3);
    EXPECT_EQ(push.SubCmd, 11);
    proc.HandleChangeCheckReply(push);
    Seen seen;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const auto* node = static_cast<TFavouriteItem*>(*it);
        seen.links += node->Level() == flLink;
        seen.changes += node->Level() == flChange;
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
    EXPECT_EQ(bob.links, 5);
    EXPECT_GT(alice.changes, 0);
    EXPECT_GT(bob.changes, 0);
    EXPECT_LT(bob.changes, alice.changes);
    EXPECT_EQ(alice.newChanges, alice.changes) << "everything is new to a first check";
    EXPECT_EQ(alice.myContainers, 8);
    EXPECT_EQ(bob.myContainers, 3);
}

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
    const auto answer = [&](int timeoutMs) {
        const int saved = TSockClient::GuiReadTimeout();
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
    EXPECT_FALSE(answer(300));
    EXPECT_EQ(tree.topLevelItemCount(), 0);

    // Counts far beyond what follows: what is there is shown.
    const std::string forged = peer::RecordWriter()
                                   .Integer(0x7fffffff, "GRP_CNT")
                                   .Integer(4)
                                   .Short("Half")
                                   .Integer(0x7fffffff, "FAV_CNT")
                                   .Bytes();
    server.SetReply(3, 11,
        { peer::Step::Reply(
            peer::ReplyPacket(3, 11, 1, peer::RecordWriter().Record(forged, "MY").Bytes())) });
    proc.CheckChanges(true);
    ASSERT_TRUE(answer(2000));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_FALSE(tree.findItems("Half", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    peer::InstallSampleFavourites(server);
    proc.CheckChanges(true);
    ASSERT_TRUE(answer(2000));
    EXPECT_EQ(tree.topLevelItemCount(), 2) << "both roots of the sample";
}

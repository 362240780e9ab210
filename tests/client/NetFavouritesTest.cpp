#include "client/messaging/srcFavouriteProc.h"
#include "client/shell/srcClientConfig.h"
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
    const Seen bob = CheckAs(server, { peer::sample::BobNo, false, {} });
    EXPECT_EQ(alice.links, 5);
    EXPECT_EQ(bob.links, 5);
    EXPECT_GT(alice.changes, 0);
    EXPECT_GT(bob.changes, 0);
    EXPECT_LT(bob.changes, alice.changes);
    EXPECT_EQ(alice.newChanges, alice.changes) << "everything is new to a first check";
    EXPECT_EQ(alice.myContainers, 8);
    EXPECT_EQ(bob.myContainers, 3);
}

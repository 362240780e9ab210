// The stand-alone peer passes a user's own presence change on to the other users, as the
// server does: what bob's main connection gets when alice goes away or comes back.
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/MessageServer.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/TestPeer.h"

#include <gtest/gtest.h>

namespace {

TEST(NetPresenceRelay, AUsersOwnChangeReachesTheOthers) {
    nettest::Watchdog watchdog { 60 };
    peer::TestPeer peer;
    peer::MessageServer messages;
    peer::InstallLivePresence(peer, messages);
    TSockClient alice(peer.Host(), peer.Port());
    alice.UserNo = peer::sample::AliceNo;
    alice.UserID = "alice";
    TSockClient bob(peer.Host(), peer.Port());
    bob.UserNo = peer::sample::BobNo;
    bob.UserID = "bob";
    ASSERT_TRUE(alice.Connect());
    ASSERT_TRUE(bob.Connect());
    ASSERT_TRUE(peer.WaitConnections(2));
    // Bob's session: the connection that asked for the presence list.
    TCmdPacket list(2, 7);
    ASSERT_EQ(bob.SendPacket(list), trOk);
    TCmdPacket roster;
    ASSERT_EQ(bob.ReceivePacket(roster), trOk);
    ASSERT_EQ(roster.SubCmd, 7);

    struct Case {
        const char* name;
        uint8_t state;
    } cases[] = { { "away by idling", 5 }, { "back", 3 }, { "away chosen", 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCmdPacket change(3, 2);
        change.GetParams().WriteByte(c.state);
        ASSERT_EQ(alice.SendPacket(change), trOk);
        TCmdPacket push;
        ASSERT_EQ(bob.ReceivePacket(push), trOk);
        EXPECT_EQ(push.MainCmd, 3);
        EXPECT_EQ(push.SubCmd, 2);
        EXPECT_EQ(push.UserNo, peer::sample::AliceNo);
        push.GetParams().Rewind();
        EXPECT_EQ(push.GetParams().ReadByte(), c.state);
    }
}

// A user's sign-in (the message server's hello) reaches the sessions already signed in, and
// nothing else: a connection still signing in, or one a worker opened for its request, reads
// the reply it waits for. The peer pushed to every connection, so a client signing in at the
// same time took the push for a reply of its sign-in (and lost the presence list), and a memo
// opened meanwhile took it for its text (dated 30/Dec/1899, empty).
TEST(NetPresenceRelay, ASignInReachesTheSignedInSessionsOnly) {
    nettest::Watchdog watchdog { 60 };
    peer::TestPeer peer;
    peer::MessageServer messages;
    peer::InstallSampleOrganisation(peer, {});
    peer::InstallLivePresence(peer, messages);
    const auto client = [&](int32_t no, const char* id, TSockClient& c) {
        c.UserNo = no;
        c.UserID = id;
        return c.Connect();
    };
    TSockClient bob(peer.Host(), peer.Port());
    TSockClient alice(peer.Host(), peer.Port()); // signing in: before its (2,7)
    TSockClient worker(peer.Host(), peer.Port()); // a request's own, opened before the hello
    ASSERT_TRUE(client(peer::sample::BobNo, "bob", bob));
    ASSERT_TRUE(client(peer::sample::AliceNo, "alice", alice));
    ASSERT_TRUE(client(peer::sample::AliceNo, "alice", worker));
    ASSERT_TRUE(peer.WaitConnections(3));
    TCmdPacket list(2, 7);
    ASSERT_EQ(bob.SendPacket(list), trOk);
    TCmdPacket roster;
    ASSERT_EQ(bob.ReceivePacket(roster), trOk);

    TSockClient carol(peer.Host(), messages.Port());
    ASSERT_TRUE(client(peer::sample::CarolNo, "carol", carol));
    TCmdPacket hello(3, 23);
    ASSERT_EQ(carol.SendPacket(hello), trOk);
    TCmdPacket welcome;
    ASSERT_EQ(carol.ReceivePacket(welcome), trOk);
    TCmdPacket push;
    ASSERT_EQ(bob.ReceivePacket(push), trOk);
    EXPECT_EQ(push.MainCmd, 3);
    EXPECT_EQ(push.SubCmd, 2);
    EXPECT_EQ(push.UserNo, peer::sample::CarolNo);

    // Each of the others reads the reply to what it asks next.
    struct Case {
        const char* name;
        TSockClient* connection;
        uint16_t mainCmd;
        uint16_t subCmd;
    } cases[] = { { "signing in", &alice, 2, 7 }, { "a request's own", &worker, 9, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCmdPacket request(c.mainCmd, c.subCmd);
        ASSERT_EQ(c.connection->SendPacket(request), trOk);
        TCmdPacket reply;
        ASSERT_EQ(c.connection->ReceivePacket(reply), trOk);
        EXPECT_EQ(reply.MainCmd, c.mainCmd);
        EXPECT_EQ(reply.SubCmd, c.subCmd);
    }
}

} // namespace

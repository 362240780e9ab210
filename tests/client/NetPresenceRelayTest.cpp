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

} // namespace

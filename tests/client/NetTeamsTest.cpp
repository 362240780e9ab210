#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcTeams.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/UserTreeFixture.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <memory>
#include <string>

using namespace recbytes;
using testsupport::Hex;

namespace {

struct Signed {
    Signed()
        : users(view) {
        AddUserGroup(users, "", { { 7, "ann" }, { 8, "bob" } });
        login = { &users, users.FindUser(7), 7, true };
    }
    QTreeWidget view;
    TMessengerTree users;
    TTeamsLogin login;
};

std::string OneTeam(const char* name) {
    return Sub(Int(1, "TEAM_CNT") + Int(3) + Str(name) + Int(1, "MEMBER_CNT") + Int(3) + Int(8),
               "TEAMS")
        + Sub(Int(1, "CNT") + Int(8), "COORDINATORS");
}

peer::Packet TeamsPacket(int8_t status, std::optional<std::string> params) {
    peer::Packet p;
    p.mainCmd = 2;
    p.subCmd = 5;
    p.status = status;
    p.params = std::move(params);
    return p;
}

// "Name:bob" per team, then the coordinators.
std::string TeamsByIds(const TTeams& teams) {
    std::string text;
    for (int t = 0; t < teams.GetTeamCount(); ++t) {
        const TTeam& team = *teams.GetTeam(t);
        text += team.TeamName + ":";
        for (int m = 0; m < team.GetMemberCount(); ++m) {
            text += team.GetMember(m)->GetUserId() + " ";
        }
    }
    for (int c = 0; c < teams.GetCoordinatorCount(); ++c) {
        text += "/" + teams.GetCoordinator(c)->UserID;
    }
    return text;
}

bool LoadFrom(const peer::TestPeer& server, TTeams& teams, const TTeamsLogin& login) {
    TSockClient connection(server.Host(), server.Port());
    if (!connection.Connect()) {
        ADD_FAILURE() << "cannot connect to the peer";
        return false;
    }
    TCmdPacket packet;
    return teams.Load(connection, 42, packet, packet, login);
}

} // namespace

TEST(NetTeams, LoadAsksForTheGroupAndReadsTheReply) {
    Signed s;
    peer::TestPeer server;
    server.SetReply(2, 5, { peer::Step::Reply(TeamsPacket(1, OneTeam("Design"))) });
    TTeams teams;
    ASSERT_TRUE(LoadFrom(server, teams, s.login));
    EXPECT_EQ(TeamsByIds(teams), "Design:bob /bob/ann");

    const auto journal = server.Journal(0);
    ASSERT_EQ(journal.size(), 1u);
    ASSERT_TRUE(journal[0].packet);
    EXPECT_EQ(journal[0].packet->mainCmd, 2);
    EXPECT_EQ(journal[0].packet->subCmd, 5);
    EXPECT_EQ(Hex(journal[0].packet->params.value_or("")), Hex(Int(42, "GRPNO")));
}

// Only a whole good reply replaces the teams.
TEST(NetTeams, FailedLoadLeavesTheTeamsAsTheyWere) {
    struct Case {
        const char* name;
        peer::Step step;
    };
    const Case cases[] = {
        { "refused", peer::Step::Reply(TeamsPacket(-34, OneTeam("Other"))) },
        { "dropped inside the body",
            peer::Step::Reply(TeamsPacket(1, OneTeam("Other")), peer::Fault::CloseInBody) },
        { "bad check value",
            peer::Step::Reply(TeamsPacket(1, OneTeam("Other")), peer::Fault::BadCheck) },
        { "no teams record",
            peer::Step::Reply(TeamsPacket(1, Sub(Int(0, "CNT"), "COORDINATORS"))) },
        { "no parameters", peer::Step::Reply(TeamsPacket(1, std::nullopt)) },
        { "closed instead of a reply", peer::Step::Close() },
    };
    Signed s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer::TestPeer server;
        server.SetReply(2, 5, { peer::Step::Reply(TeamsPacket(1, OneTeam("Design"))) });
        TTeams teams;
        ASSERT_TRUE(LoadFrom(server, teams, s.login));
        server.SetReply(2, 5, { c.step });
        EXPECT_FALSE(LoadFrom(server, teams, s.login));
        EXPECT_EQ(TeamsByIds(teams), "Design:bob /bob/ann");
    }
}

TEST(NetTeams, FailedSendLeavesTheTeamsAsTheyWere) {
    Signed s;
    TTeams teams;
    TSockClient unused("127.0.0.1", 1);
    TCmdPacket packet;
    ASSERT_TRUE(teams.Load(unused, 0, packet, packet, { &s.users, s.users.FindUser(7), 7, false }));
    const std::string before = TeamsByIds(teams);

    TSockClient connection("127.0.0.1", peer::RefusingPort().Port());
    EXPECT_FALSE(connection.Connect());
    EXPECT_FALSE(teams.Load(connection, 42, packet, packet, s.login));
    EXPECT_EQ(TeamsByIds(teams), before);
}

#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <set>
#include <string>

namespace peer {

// A small organisation to sign in to: "Company" with the groups "Dev" (alice, bob) and "Sales"
// (carol), role groups with an alias, two task classes with formula fields, each user's
// contacts (alice's in two groups, carol without any), alice's two teams, everybody's presence and
// two memos. Any password is taken; alice signs in as an administrator, bob and carol as ordinary
// users; any other ID is not known.
namespace sample {
constexpr int32_t AliceNo = 7;
constexpr int32_t BobNo = 8;
constexpr int32_t CarolNo = 9;
// The role groups of alice and bob, and of carol.
constexpr int32_t DevGroup = 2;
constexpr int32_t SalesGroup = 3;
constexpr int32_t ServerSessionA = 0x1234;
constexpr int32_t SessionB = 0x55;
constexpr int32_t UsersAge = 0x586F528F; // 2024-03-15 10:20:30 as a DOS date-time
constexpr int32_t MsgPort = 10102;
const char MsgAddr[] = "127.0.0.1";
} // namespace sample

// The cache files as the server sends them.
std::string SampleUsersFile();
std::string SampleGroupsFile();
std::string SampleClassesFile();

// The ID as the programs scramble it on the wire, with the site's settings (PeerScramble.h).
std::string SampleWireId(const std::string& id);

// The number of a sample user by ID ("alice", "bob", "carol"); 0 for anybody else.
int32_t SampleUserNo(const std::string& id);
// And the ID of a sample user's number; empty for anybody else.
std::string SampleUserId(int32_t userNo);
// The role groups a user is in, as the client collects them from the role-group tree.
std::set<int32_t> SampleUserGroups(int32_t userNo);

// Answers (2,1) ... (2,7) and (9,2) on every connection. wireUserId is alice's ID as the wire
// scrambles it, which then signs in as alice; empty, alice's is the sample's scrambling and the
// replies carry the request's own header ID. An ID that is none of the three gets -31. The
// caches' data is sent unless the client offers the age of the copy the peer holds; an upToDate
// server sends none, as for a client whose files are current.
void InstallSampleOrganisation(
    TestPeer& peer, const std::string& wireUserId, bool upToDate = false);

class MessageServer;
// Presence as the message server sees it: (2,7) lists the users it has, and a user's
// hello or last drop is pushed to the other users' signed-in sessions as (3,2) or (3,1) (never
// to a connection still signing in or one a request has to itself); a user's own
// (3,2) (Available, Away, away by idling) goes to the other users' sessions as a (3,2)
// push, and (2,7) lists each user with the presence last asked for.
void InstallLivePresence(TestPeer& peer, MessageServer& messages);

} // namespace peer

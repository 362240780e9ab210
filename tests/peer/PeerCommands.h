#pragma once

#include "tests/peer/PeerCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

// What the stand-alone peer understands on its standard input, one command a line.
inline constexpr char PeerCommandHelp[]
    = "  presence <user> <state>  push (3,2): the user (alice, bob, carol or a number) now\n"
      "                           has the presence state (1 signed out, 3 available, 4 away,\n"
      "                           5 idle)\n"
      "  message <text>           push (4,4): a server message with the current time;\n"
      "                           the text must fit the client's code page, Windows-1252\n"
      "  request <user>...        push (3,15): contact requests from the users, numbered\n"
      "                           from 900\n"
      "  approved <user>...       push (3,19): the users approved the signed-in user\n"
      "  requests <count>         push (3,20): that many requests wait (administrators)\n"
      "  wants <sender> <user>    push (4,14): the sender asked to add the user\n"
      "                           (administrators)\n"
      "  requests-changed         push (4,15): ask for the pending requests again\n"
      "  blocked <user>           push (4,16): the contact is blocked\n"
      "  lock <root>              locks the repository root; push (4,11)\n"
      "  unlock <root>            unlocks it; push (4,11)\n"
      "  silent <sub>             the repository service answers no (7,sub) from now on\n"
      "  hostile <sub>            its (7,1) tree or (7,4) listings also name directories or\n"
      "                           files \"..\", \"../../escape-dir\", \"/tmp/escape-abs\", a\n"
      "                           300-byte name and one with a newline\n"
      "  answer <sub>             it answers (7,sub) again as it should\n";

// The push a command line asks for; nothing for an empty, unknown or malformed line.
// now is the date-time of the message as YYYYMMDDhhnnss.
std::optional<Packet> PushOfCommand(const std::string& line, const std::string& now);

// "lock <root>" or "unlock <root>": the root's name and the new state.
struct RootLockCommand {
    std::string root;
    bool locked = false;
};
std::optional<RootLockCommand> RootLockOfCommand(const std::string& line);
// "silent <sub>", "hostile <sub>" or "answer <sub>": the repository command and whether it
// goes unanswered or names hostile entries.
struct RepoSilenceCommand {
    uint16_t sub = 0;
    bool silent = false;
    bool hostile = false;
};
// The names of "hostile <sub>".
std::vector<std::string> HostileRepoNames();
std::optional<RepoSilenceCommand> RepoSilenceOfCommand(const std::string& line);
// (4,11): a root's lock changed.
Packet RootLockPush(int32_t mainPrjNo, int32_t rootNo, bool locked);

} // namespace peer

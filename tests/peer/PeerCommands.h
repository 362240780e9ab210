#pragma once

#include "tests/peer/PeerCodec.h"

#include <optional>
#include <string>

namespace peer {

// What the stand-alone peer understands on its standard input, one command a line.
inline constexpr char PeerCommandHelp[]
    = "  presence <user> <state>  push (3,2): the user (alice, bob, carol or a number) now\n"
      "                           has the presence state (1 signed out, 3 available, 4 away,\n"
      "                           5 idle)\n"
      "  message <text>           push (4,4): a server message with the current time\n";

// The push a command line asks for; nothing for an empty, unknown or malformed line.
// now is the date-time of the message as YYYYMMDDhhnnss.
std::optional<Packet> PushOfCommand(const std::string& line, const std::string& now);

} // namespace peer

#pragma once

#include <cstdint>

// The protocol version the sign-in sends as "P_VER" and the About box shows.
inline constexpr int32_t ProtocolVersion = 132;

// What the password box holds in place of the saved password: eight spaces, which a typed
// password cannot be (typed passwords are trimmed).
inline constexpr char SavedPasswordPlaceholder[] = "        ";

// The project command: requests about a project's containers, logs and plans go under it,
// each with a sub-command of its own.
inline constexpr uint16_t CmdProject = 8;

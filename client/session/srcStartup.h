#pragma once

#include "foundation/Unit_Utils.h"

#include <Qt>

#include <array>
#include <cstdint>
#include <string>

// What the main routine reads from its command line.
struct TStartupSwitches {
    bool SwitchUserMode = false; // "--D" is exactly "ON"
    bool ShowSwitchUser = false; // switch-user mode and "--S" is exactly "ON"
    std::string MutexName;
};

// Unknown switches and arguments are ignored; "--S" and "--M" count only in switch-user mode.
TStartupSwitches ReadStartupSwitches(const TStringList& arguments);

// Read by the main window; set once by the main routine.
extern bool SwitchUserMode;
extern bool ShowSwitchUser;

// The form library's shortcut values: virtual-key code plus modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr int ShortCutKeyCount = 27;

// The shared table of the windows' key handlers, filled once at start-up (InitShortCutKeys).
extern std::array<TShortCut, ShortCutKeyCount> ShortCutKeys;
void InitShortCutKeys();

// The shortcut value of a pressed key, for comparing with the table; 0 for a key the table
// cannot hold.
TShortCut ShortCutOfKey(int key, Qt::KeyboardModifiers modifiers);

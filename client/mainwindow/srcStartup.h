#pragma once

#include "foundation/Unit_Utils.h"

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

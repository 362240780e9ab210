#include "client/mainwindow/srcStartup.h"

bool SwitchUserMode = false;
bool ShowSwitchUser = false;

TStartupSwitches ReadStartupSwitches(const TStringList& arguments) {
    TStartupSwitches switches;
    switches.SwitchUserMode = GetSwitchValue("--D", arguments) == "ON";
    switches.MutexName = InstanceMutexName;
    if (switches.SwitchUserMode) {
        switches.ShowSwitchUser = GetSwitchValue("--S", arguments) == "ON";
        switches.MutexName += GetSwitchValue("--M", arguments);
    }
    return switches;
}

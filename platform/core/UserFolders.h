#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The user's places, read from the environment at each call so that a changed HOME or
// XDG variable takes effect. Folders come without a trailing '/'.
std::string HomeDir();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share: where the Windows
// programs kept %APPDATA%.
std::string DataHomeDir();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigHomeDir();
// The user's documents folder (XDG user dirs, else ~/Documents).
std::string DocumentsDir();
std::string UserName();
// Where a file or folder picker opens: the given absolute path when it names a folder, else the
// home folder. A picker told of a folder that is not there, or of none, opens at the working
// folder, which for a program started from its build is the program's own.
std::string FolderToOffer(const std::string& folder);
// The folder of the running program file.
std::string ProgramDir();

// An environment variable the way the Windows programs saw it: the variable itself when
// set, else the stand-ins APPDATA (DataHomeDir), USERPROFILE (HomeDir) and USERNAME
// (UserName), matched without regard to letter case. Nothing when it has no value.
std::optional<std::string> WindowsEnvironmentValue(std::string_view name);

} // namespace plat

#pragma once

#include <string>

class TStreamData;

// Writes a settings record over its file. A write that fails (a full disk, a folder that is
// read-only) leaves the old file as it was and says so in the log, with the file and the
// reason, since the values kept in memory are lost at the program's end.
bool SaveSettingsFile(const TStreamData& data, const std::string& path);

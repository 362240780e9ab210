#pragma once

#include <string>
#include <vector>

// Starts the program at path with the given arguments and returns at once, without
// waiting for it: no shell, the caller's environment and current folder, none of our
// descriptors. The started program is not our child, so nothing is left to reap. When
// the program cannot be started, raises std::runtime_error with the system's message, a
// line break ("\r\n") and the command line.
void RunCommandLine(const std::string& path, const std::vector<std::string>& arguments = {});

#pragma once

#include <string>

// The process-wide daily program log. OpenLog runs once at start-up; WriteLog may be
// called from any thread and never raises.
void OpenLog(const std::string& folder, const std::string& suffix);
void WriteLog(const std::string& message, int level);

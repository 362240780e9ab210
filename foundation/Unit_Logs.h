#pragma once

#include "platform/core/DateTime.h"

#include <string>

// The process-wide daily program log. OpenLog runs once at start-up; WriteLog may be
// called from any thread and never raises. Until OpenLog names a folder (an empty one
// turns the log off) lines go nowhere.
void OpenLog(const std::string& folder, const std::string& suffix);
void WriteLog(const std::string& message, int level);

// The levels the client writes its lines with.
inline constexpr int LogLow = 0;
inline constexpr int LogInfo = 1;
inline constexpr int LogError = 3;

// The clock the log reads its local date-time from; nullptr restores plat::Now. For tests.
using TLogClock = plat::TDateTime (*)();
void SetLogClock(TLogClock clock);

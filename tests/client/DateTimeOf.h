#pragma once

#include "platform/core/DateTime.h"

// A date-time to the minute, for the days and hours the tests fix.
inline plat::TDateTime DateTimeOf(int year, int month, int day, int hour = 0, int minute = 0) {
    return *plat::TryEncodeDateTime({ year, month, day, hour, minute, 0, 0 });
}

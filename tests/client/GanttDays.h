#pragma once

#include "client/detail/Unit_Dates.h"
#include "platform/core/DateTime.h"

namespace gantttest {

// 2024-01-01 was a Monday; Day(n) is the n-th day from it (Day(1) that Monday).
inline TDateTime Day(int n) {
    return *plat::TryEncodeDate(2024, 1, 1) + (n - 1);
}
// The last moment of Day(n).
inline TDateTime EndOf(int n) {
    return EndOfTheDay(Day(n));
}

} // namespace gantttest

#include "client/detail/Unit_Dates.h"

#include <cmath>

namespace {

constexpr double LastMillisecond = 86399999.0 / 86400000.0;

// Before the epoch the fraction counts forward from midnight, so the day's value grows
// more negative with the time.
TDateTime AtTime(int64_t day, double fraction) {
    const auto d = static_cast<double>(day);
    return day >= 0 ? d + fraction : d - fraction;
}

int WeekdayOfDay(int64_t day) {
    // Day 0 (1899-12-30) is a Saturday.
    return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

// Calendar days from the first working day to the one k working days later, both on a
// working-day grid that starts at offset p (0..4) into its week.
int64_t SpanOfWorkDays(int64_t k, int64_t p) {
    const int64_t total = k + p;
    return (total / 5) * 7 + total % 5 - p;
}

} // namespace

int64_t DayOf(TDateTime value) {
    return static_cast<int64_t>(std::trunc(value));
}

int DayOfWeekOf(TDateTime value) {
    return WeekdayOfDay(DayOf(value));
}

TDateTime StartOfTheDay(TDateTime value) {
    return AtTime(DayOf(value), 0);
}

TDateTime EndOfTheDay(TDateTime value) {
    return AtTime(DayOf(value), LastMillisecond);
}

int32_t CountWorkDays(TDateTime start, TDateTime end) {
    const int64_t first = DayOf(start);
    const int64_t last = DayOf(end);
    if (last < first) {
        return 0;
    }
    const int64_t days = last - first + 1;
    int64_t count = (days / 7) * 5;
    int weekday = WeekdayOfDay(first);
    for (int64_t i = 0; i < days % 7; ++i) {
        count += weekday <= 5 ? 1 : 0;
        weekday = weekday == 7 ? 1 : weekday + 1;
    }
    return static_cast<int32_t>(count);
}

TDateTime EndAfterWorkDays(TDateTime start, int32_t count) {
    const int64_t day = DayOf(start);
    if (count <= 0) {
        return AtTime(day, LastMillisecond);
    }
    const int weekday = WeekdayOfDay(day);
    // A weekend start counts from the next Monday.
    const int64_t lead = weekday > 5 ? 8 - weekday : 0;
    const int64_t offset = weekday > 5 ? 0 : weekday - 1;
    return AtTime(day + lead + SpanOfWorkDays(count - 1, offset), LastMillisecond);
}

TDateTime StartBeforeWorkDays(TDateTime end, int32_t count) {
    const int64_t day = DayOf(end);
    if (count <= 0) {
        return AtTime(day, 0);
    }
    const int weekday = WeekdayOfDay(day);
    // A weekend end counts back from the Friday before.
    const int64_t lead = weekday > 5 ? weekday - 5 : 0;
    const int64_t offset = weekday > 5 ? 0 : 5 - weekday;
    return AtTime(day - lead - SpanOfWorkDays(count - 1, offset), 0);
}

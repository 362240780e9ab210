/*
 * Checks the working-day functions against fixed cases and against a plain walk over the days.
 * Dates are day numbers whose fraction is the time of day, and Monday to Friday count as work
 * days. WalkCount and WalkEnd are the slow reference that the last test compares with over about
 * six years of start dates.
 */
#include "client/detail/Unit_Dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// 2024-01-01 was a Monday.
TDateTime Day(int month, int day, double time = 0) {
    // The result is dereferenced unchecked, so pass only dates that exist. The time is a fraction
    // of a day: 0.75 is 18:00.
    return *plat::TryEncodeDate(2024, month, day) + time;
}
// The last millisecond of a day, 23:59:59.999, as a fraction of its 86400000 milliseconds.
constexpr double kEnd = 86399999.0 / 86400000.0;

// The day walk the functions must agree with.
int WalkCount(TDateTime start, TDateTime end) {
    int count = 0;
    // Both ends are included, and an end before the start gives 0.
    for (int64_t d = DayOf(start); d <= DayOf(end); ++d) {
        count += DayOfWeekOf(static_cast<double>(d)) <= 5 ? 1 : 0;
    }
    return count;
}
// Finds the day on which the count-th work day falls, the start itself included. From a Friday
// with count 2 it steps over Friday, Saturday, Sunday and Monday; stepped is then 4, and d + 3 is
// the Monday. A count of 0 returns the start, even on a weekend.
int64_t WalkEnd(TDateTime start, int count) {
    int64_t d = DayOf(start);
    int counted = 0;
    int stepped = 0;
    while (counted < count) {
        counted += DayOfWeekOf(static_cast<double>(d + stepped)) <= 5 ? 1 : 0;
        ++stepped;
    }
    return stepped == 0 ? d : d + stepped - 1;
}

// Four weeks and a day is 4 * 5 + 1 = 21. Ignoring times means that 18:00 to 08:00 on the same
// Wednesday still counts 1.
TEST(WorkDays, CountCases) {
    struct Case {
        const char* name;
        TDateTime start;
        TDateTime end;
        int expected;
    } cases[] = {
        { "Monday to Friday", Day(1, 1), Day(1, 5), 5 },
        { "Saturday to Sunday", Day(1, 6), Day(1, 7), 0 },
        { "Friday to Monday", Day(1, 5), Day(1, 8), 2 },
        { "to an earlier day", Day(1, 10), Day(1, 3), 0 },
        { "times ignored", Day(1, 3, 0.75), Day(1, 3, 1.0 / 3), 1 },
        { "four weeks and a day", Day(1, 1), Day(1, 29), 21 },
        // Before the epoch the day is the truncated number: -1.25 is Friday 1899-12-29 06:00.
        { "before the epoch", -1.25, 0.5, 1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountWorkDays(c.start, c.end), c.expected) << c.name;
    }
}

// Going forward ends at a day's last millisecond, going back at midnight, and the starting day
// counts if it is a work day. A count of 0 or less stays on the starting day, weekend or not.
TEST(WorkDays, StepCases) {
    struct Case {
        const char* name;
        bool forward;
        TDateTime from;
        int count;
        TDateTime expected;
    } cases[] = {
        { "Friday + 2", true, Day(1, 5), 2, Day(1, 8) + kEnd },
        { "Saturday + 1", true, Day(1, 6), 1, Day(1, 8) + kEnd },
        { "Wednesday + 1", true, Day(1, 3, 0.5), 1, Day(1, 3) + kEnd },
        { "Saturday + 0", true, Day(1, 6), 0, Day(1, 6) + kEnd },
        { "Monday + 6", true, Day(1, 1), 6, Day(1, 8) + kEnd },
        { "Monday - 2", false, Day(1, 8), 2, Day(1, 5) },
        { "Sunday - 1", false, Day(1, 7, 0.9), 1, Day(1, 5) },
        { "Tuesday - 1", false, Day(1, 9, 0.2), 1, Day(1, 9) },
        { "Tuesday - 0", false, Day(1, 9, 0.2), -3, Day(1, 9) },
        // The end of a day before the epoch counts its fraction forward from midnight too.
        { "Friday 1899-12-29 + 1", true, -1.25, 1, -1 - kEnd },
    };
    for (const Case& c : cases) {
        const TDateTime got
            = c.forward ? EndAfterWorkDays(c.from, c.count) : StartBeforeWorkDays(c.from, c.count);
        EXPECT_DOUBLE_EQ(got, c.expected) << c.name;
    }
}

// The closed forms against the day walk, over years and in a zone with daylight saving,
// which must not matter: nothing here goes through local time.
TEST(WorkDays, AgreeWithTheWalkOverYears) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. Afterwards
    // old only tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const TDateTime first = *plat::TryEncodeDate(2019, 1, 1);
    // Steps of 3 share no factor with 7, so the starts pass through every weekday.
    for (int64_t d = 0; d < 6 * 366; d += 3) {
        const TDateTime day = first + static_cast<double>(d) + 0.4;
        for (int n : { 1, 2, 4, 5, 6, 11, 23, 260 }) {
            const TDateTime end = EndAfterWorkDays(day, n);
            ASSERT_EQ(DayOf(end), WalkEnd(day, n)) << d << " " << n;
            // The tolerance of 1e-9 days is under a tenth of a millisecond: wide enough for
            // rounding at this size of day number, too narrow to miss a wrong millisecond.
            ASSERT_NEAR(end - static_cast<double>(DayOf(end)), kEnd, 1e-9);
            if (DayOfWeekOf(day) <= 5) {
                ASSERT_EQ(CountWorkDays(day, end), n) << d << " " << n;
            }
            const TDateTime start = StartBeforeWorkDays(end, n);
            ASSERT_EQ(CountWorkDays(start, end), n) << d << " " << n;
            // The factor 1.7 gives ends that don't depend on EndAfterWorkDays, so they fall on
            // weekends as well.
            ASSERT_EQ(CountWorkDays(day, day + n * 1.7), WalkCount(day, day + n * 1.7));
        }
    }
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace

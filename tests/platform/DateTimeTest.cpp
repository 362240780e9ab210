/*
 * Checks date-times held as a double: whole days from 30 December 1899, plus a fraction for the
 * time of day. A table of known day numbers is run through both encoding and decoding, and further
 * tests cover refused parts, rounding, the text forms and the change to and from Unix time. The
 * Unix and current-time tests set TZ themselves, so their results do not depend on the machine's
 * zone.
 */
#include "platform/core/DateTime.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <tuple>

using plat::DateTimeParts;
using plat::TDateTime;

namespace {

struct DayCase {
    int year, month, day;
    double dayNumber;
};

// The last two rows are the ends of the calendar. 1 March 1900 is 2 + 31 + 28 = 61, since 1900 had
// no leap day.
const DayCase dayCases[] = {
    { 1899, 12, 30, 0 },
    { 1899, 12, 29, -1 },
    { 1900, 1, 1, 2 },
    { 1900, 3, 1, 61 },
    { 1970, 1, 1, 25569 },
    { 2000, 1, 1, 36526 },
    { 2000, 2, 29, 36585 },
    { 2024, 3, 5, 45356 },
    { 1, 1, 1, -693593 },
    { 9999, 12, 31, 2958465 },
};

// value() throws when the parts are refused, so this is for valid dates; invalid ones go to
// TryEncodeDateTime directly.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return plat::TryEncodeDateTime({ y, mo, d, h, mi, s, ms }).value();
}

} // namespace

TEST(DateTime, DayNumbersCountFrom18991230BothWays) {
    for (const auto& c : dayCases) {
        SCOPED_TRACE(c.dayNumber);
        // Whole day numbers are exact in a double, so plain equality holds; a refused date is an
        // empty optional and compares unequal.
        EXPECT_EQ(plat::TryEncodeDate(c.year, c.month, c.day), c.dayNumber);
        const DateTimeParts p = plat::DecodeDateTime(c.dayNumber);
        EXPECT_EQ(std::make_tuple(p.year, p.month, p.day, p.hour),
            std::make_tuple(c.year, c.month, c.day, 0));
    }
}

TEST(DateTime, InvalidPartsAreRefused) {
    // Every row breaks one limit. 1900 divides by 100 but not by 400, so it has no 29 February,
    // while 2000 in the table above does.
    const DateTimeParts bad[] = {
        { 1900, 2, 29 },
        { 2023, 2, 29 },
        { 2024, 4, 31 },
        { 2024, 13, 1 },
        { 2024, 0, 1 },
        { 0, 1, 1 },
        { 10000, 1, 1 },
        { 2024, 1, 0 },
        { 2024, 1, 1, 24 },
        { 2024, 1, 1, 0, 60 },
        { 2024, 1, 1, 0, 0, 60 },
        { 2024, 1, 1, 0, 0, 0, 1000 },
    };
    for (const auto& p : bad) {
        SCOPED_TRACE(testing::Message() << p.year << "-" << p.month << "-" << p.day << " " << p.hour
                                        << ":" << p.minute << ":" << p.second << "." << p.msec);
        EXPECT_FALSE(plat::TryEncodeDateTime(p));
    }
    // The counterpart to the refused 29 February 2023: the same day in a leap year passes.
    EXPECT_TRUE(plat::TryEncodeDate(2024, 2, 29));
}

TEST(DateTime, FractionBeforeTheEpochCountsForwardFromMidnight) {
    // The whole part -1 picks 29 December and the fraction 0.25 adds six hours to it, so -1.25 is
    // later in time than -1.0.
    EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
    const DateTimeParts p = plat::DecodeDateTime(-1.25);
    EXPECT_EQ(std::make_tuple(p.year, p.month, p.day, p.hour), std::make_tuple(1899, 12, 29, 6));
}

TEST(DateTime, DecodeRoundsToMillisecondsWithoutCarryingIntoTheNextDay) {
    struct Case {
        double fraction;
        int hour, minute, second, msec;
    };
    // 43259.9996 s is 12:00:59.9996, which rounds to 12:01:00.000 and carries through second and
    // minute. 86399.9996 s would round to 24:00, so it is held at the last millisecond of the day.
    const Case cases[] = {
        { (86399.9996) / 86400, 23, 59, 59, 999 }, // would round up to the next day
        { (43259.9996) / 86400, 12, 1, 0, 0 }, // rounds up into the next second
        { (3723.0004) / 86400, 1, 2, 3, 0 },
        { 0.75, 18, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        // 45356 is 5 March 2024, hence the day 5 expected in each case.
        const DateTimeParts p = plat::DecodeDateTime(45356 + c.fraction);
        EXPECT_EQ(std::make_tuple(p.day, p.hour, p.minute, p.second, p.msec),
            std::make_tuple(5, c.hour, c.minute, c.second, c.msec));
    }
}

TEST(DateTime, ValuesOutsideTheCalendarDecodeAsZero) {
    // 2958466 and -693594 lie one day past either end of the calendar. NaN compares false with any
    // limit, so it has to be caught as well.
    for (const double v : { 1e300, -1e300, 2958466.0, -693594.0, std::nan("") }) {
        const DateTimeParts p = plat::DecodeDateTime(v);
        EXPECT_EQ(std::make_tuple(p.year, p.month, p.day), std::make_tuple(1899, 12, 30)) << v;
    }
}

TEST(DateTime, TextsPrintEveryPartWithAtLeastTwoDigits) {
    EXPECT_EQ(plat::FormatDateTimeText(At(2024, 3, 5, 7, 8, 9)), "20240305070809");
    EXPECT_EQ(plat::FormatDateText(At(2024, 3, 5, 7, 8, 9)), "20240305");
    // The text keeps to the 5th as decoding does; rounding up would print the 6th at midnight.
    EXPECT_EQ(plat::FormatDateTimeText(45356 + 86399.9996 / 86400), "20240305235959");
    // The year is not padded to four digits, so this text has seven characters, fewer than the
    // eight the parser needs for a date.
    EXPECT_EQ(plat::FormatDateText(At(999, 1, 2)), "9990102");
}

TEST(DateTime, ParseTakesTheTimeOnlyFromExactlyFourteenCharacters) {
    struct Case {
        const char* text;
        std::optional<TDateTime> expected;
    };
    // Ten or fifteen characters give the date from the first eight and ignore the rest. With
    // exactly fourteen the time must be valid too: hour 24 or a blank among the digits refuses the
    // whole text instead of falling back to the date.
    const Case cases[] = {
        { "20240305", At(2024, 3, 5) },
        { "20240305070809", At(2024, 3, 5, 7, 8, 9) },
        { "2024030507", At(2024, 3, 5) },
        { "202403050708091", At(2024, 3, 5) },
        { "2024030x", std::nullopt },
        { "2024030", std::nullopt },
        { "", std::nullopt },
        { "20240230", std::nullopt },
        { "20240305240000", std::nullopt },
        { "2024030507 809", std::nullopt },
        { "+2024030", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::ParseDateText(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(DateTime, UnixConversionsFollowTheTimeZone) {
    struct Case {
        const char* tz;
        long long unix;
        TDateTime local;
    };
    // A POSIX rule counts the offset westward, so CET-1 is one hour ahead of UTC. Summer time runs
    // from the last Sunday of March to the last Sunday of October.
    const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
    // 1709607600 is 19787 days and 3 hours after 1970, and 25569 + 19787 = 45356, so UTC reads
    // 03:00 on 5 March 2024.
    const Case cases[] = {
        { "UTC0", 0, 25569 }, { "UTC0", 1709607600, At(2024, 3, 5, 3) },
        { berlin, 1709607600, At(2024, 3, 5, 4) }, // winter: +1
        { berlin, 1719835200, At(2024, 7, 1, 14) }, // summer: +2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tz << " " << c.unix);
        // The zone changes between rounds, so a conversion that kept the first one it saw would
        // fail the later cases.
        testsupport::ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(plat::UnixToLocalDateTime(c.unix), c.local);
        EXPECT_EQ(plat::LocalDateTimeToUnix(c.local), c.unix);
    }
}

TEST(DateTime, NowIsTheCurrentLocalTime) {
    testsupport::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const TDateTime now = plat::Now();
    const TDateTime expected = plat::UnixToLocalDateTime(std::time(nullptr));
    // The clock is read twice, and the second reading has whole seconds, so the two may differ
    // slightly; two seconds, written as a fraction of a day, are allowed.
    EXPECT_NEAR(now, expected, 2.0 / 86400);
}

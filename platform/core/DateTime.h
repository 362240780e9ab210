#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The system's date-time: days since 1899-12-30 with the time of day as the fraction.
// For days before the epoch the fraction still counts forward from midnight: -1.25 is
// 1899-12-29 06:00, so the whole part is the day and the fraction its time, whatever the sign.
using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

bool IsValidDate(int year, int month, int day);
// Nothing when a part is out of range (year 1..9999).
std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& parts);
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
// Rounds to whole milliseconds without carrying into the next day
// (23:59:59.9996 stays 23:59:59.999). A value that is not finite or lies outside the years
// 1..9999 decodes as the zero date-time.
DateTimeParts DecodeDateTime(TDateTime value);

// "Jan" ... "Dec" whatever the locale; empty for a month outside 1..12.
std::string_view ShortMonthName(int month);

// "YYYYMMDD" and "YYYYMMDDhhnnss": each part a decimal of at least two digits.
std::string FormatDateText(TDateTime value);
std::string FormatDateTimeText(TDateTime value);
// Characters 1-4 year, 5-6 month, 7-8 day; hours, minutes and seconds from 9-14 only when
// the text has exactly 14 characters. Nothing when a needed character is not a digit or
// the date or time is invalid.
std::optional<TDateTime> ParseDateText(std::string_view text);

// The current local date-time, and conversions between local date-times and Unix
// seconds through the C library's time zone (TZ).
TDateTime Now();
TDateTime UnixToLocalDateTime(long long unixSeconds);
long long LocalDateTimeToUnix(TDateTime value);

} // namespace plat

#include "platform/core/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace plat {

namespace {

constexpr long long MSecsPerDay = 86'400'000;
// Day number of 1970-01-01.
constexpr long long UnixEpochDay = 25'569;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr long long FirstDay = -693'593;
constexpr long long LastDay = 2'958'465;

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
long long DaysFromCivil(int year, int month, int day) {
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void CivilFromDays(long long days, DateTimeParts& parts) {
    const long long z = days + 719'468;
    const long long era = (z >= 0 ? z : z - 146'096) / 146'097;
    const long long doe = z - era * 146'097;
    const long long yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    parts.year = static_cast<int>(yoe + era * 400 + (parts.month <= 2 ? 1 : 0));
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<int> DigitsAt(std::string_view text, size_t pos, size_t count) {
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

TDateTime FromTm(const std::tm& tm, int msec) {
    DateTimeParts parts;
    parts.year = tm.tm_year + 1900;
    parts.month = tm.tm_mon + 1;
    parts.day = tm.tm_mday;
    parts.hour = tm.tm_hour;
    parts.minute = tm.tm_min;
    parts.second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second stays in its minute
    parts.msec = msec;
    return TryEncodeDateTime(parts).value_or(0);
}

} // namespace

bool IsValidDate(int year, int month, int day) {
    static constexpr int daysInMonth[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    const int last = daysInMonth[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= last;
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) {
        return std::nullopt;
    }
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) + UnixEpochDay);
}

std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& parts) {
    const auto date = TryEncodeDate(parts.year, parts.month, parts.day);
    if (!date || parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59
        || parts.second < 0 || parts.second > 59 || parts.msec < 0 || parts.msec > 999) {
        return std::nullopt;
    }
    const long long ms
        = ((parts.hour * 60LL + parts.minute) * 60 + parts.second) * 1000 + parts.msec;
    const double time = static_cast<double>(ms) / MSecsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return *date < 0 ? *date - time : *date + time;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    DateTimeParts parts;
    const double dayPart = std::trunc(value);
    if (!std::isfinite(value) || dayPart < FirstDay || dayPart > LastDay) {
        return parts;
    }
    CivilFromDays(static_cast<long long>(dayPart) - UnixEpochDay, parts);
    long long ms = std::llround(std::fabs(value - dayPart) * MSecsPerDay);
    if (ms >= MSecsPerDay) {
        ms = MSecsPerDay - 1;
    }
    parts.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

std::string_view ShortMonthName(int month) {
    static constexpr std::string_view names[12]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    return month >= 1 && month <= 12 ? names[month - 1] : std::string_view();
}

std::string FormatDateText(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", p.year, p.month, p.day);
    return buf;
}

std::string FormatDateTimeText(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", p.year, p.month, p.day, p.hour,
        p.minute, p.second);
    return buf;
}

std::optional<TDateTime> ParseDateText(std::string_view text) {
    if (text.size() < 8) {
        return std::nullopt;
    }
    DateTimeParts parts;
    const auto year = DigitsAt(text, 0, 4);
    const auto month = DigitsAt(text, 4, 2);
    const auto day = DigitsAt(text, 6, 2);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    if (text.size() == 14) {
        const auto hour = DigitsAt(text, 8, 2);
        const auto minute = DigitsAt(text, 10, 2);
        const auto second = DigitsAt(text, 12, 2);
        if (!hour || !minute || !second) {
            return std::nullopt;
        }
        parts.hour = *hour;
        parts.minute = *minute;
        parts.second = *second;
    }
    return TryEncodeDateTime(parts);
}

TDateTime Now() {
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm {};
    if (!localtime_r(&ts.tv_sec, &tm)) {
        return 0;
    }
    return FromTm(tm, static_cast<int>(ts.tv_nsec / 1'000'000));
}

TDateTime UnixToLocalDateTime(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    if (!localtime_r(&t, &tm)) {
        return 0;
    }
    return FromTm(tm, 0);
}

long long LocalDateTimeToUnix(TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    std::tm tm {};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
}

} // namespace plat

/*
 * Decides whether a memo's alarm rings at a given moment, to the minute. MatchAlarm splits the
 * moment into calendar fields once and hands them to the test for the alarm's kind; the repeating
 * tests require a reached start, the same hour and minute, and their own day rule. Nothing is
 * stored, so repeated calls in one minute can each answer true, and DecodedStart must have been
 * filled beforehand.
 */
#include "client/messaging/srcMemoAlarm.h"


#include <QDate>

#include <cmath>

namespace {

// Half a second: two encodings of the same minute compare equal.
constexpr double SameMoment = 0.5 / 86400.0;

bool StartReached(const TMemoHead& memo, const TAlarmNow& now) {
    return memo.AlarmStart <= now.Value + SameMoment;
}

bool AtStartTime(const TMemoHead& memo, const TAlarmNow& now) {
    return memo.DecodedStart.Hour == now.Hour && memo.DecodedStart.Minute == now.Minute;
}

} // namespace

TAlarmNow AlarmNowOf(plat::TDateTime now) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(now);
    TAlarmNow result;
    result.Year = parts.year;
    result.Month = parts.month;
    result.Day = parts.day;
    result.Hour = parts.hour;
    result.Minute = parts.minute;
    result.Weekday = QDate(parts.year, parts.month, parts.day).dayOfWeek();
    result.Value = now;
    return result;
}

bool MaskHolds(const std::string& mask, int position) {
    // The range test runs before the index: position 1 reads character 0, and 0 or 8 on a
    // seven-day mask gives false.
    return position >= 1 && static_cast<size_t>(position) <= mask.size()
        && mask[static_cast<size_t>(position) - 1] == 'T';
}

int WeekOfMonth(int year, int month, int day) {
    const QDate date(year, month, day);
    // For a Friday the 1st after a 29-day month this goes back one day to the 29th: (29 - 1) / 7 +
    // 1 = 5, the fifth week of that earlier month.
    const QDate thursday = date.addDays(4 - date.dayOfWeek());
    return (thursday.day() - 1) / 7 + 1;
}

bool MatchOnceAlarm(const TMemoHead& memo, const TAlarmNow& now) {
    const TMemoAlarmStart& s = memo.DecodedStart;
    return s.Year == now.Year && s.Month == now.Month && s.Day == now.Day && s.Hour == now.Hour
        && s.Minute == now.Minute;
}

bool MatchWeeklyAlarm(const TMemoHead& memo, const TAlarmNow& now) {
    if (!StartReached(memo, now) || !AtStartTime(memo, now)
        || !MaskHolds(memo.WeekdayMask, now.Weekday)) {
        return false;
    }
    if (memo.WeekInterval <= 1) {
        return true;
    }
    // Weeks count in blocks of seven days from the start day, not from Monday. With an interval of
    // 2, days 0 to 6 can ring, 7 to 13 cannot, and 14 can again. The half second keeps a midnight
    // stored a hair low on its proper day.
    const auto days = static_cast<int64_t>(std::floor(now.Value + SameMoment))
        - static_cast<int64_t>(std::floor(memo.AlarmStart + SameMoment));
    return (days / 7) % memo.WeekInterval == 0;
}

bool MatchMonthlyDayAlarm(const TMemoHead& memo, const TAlarmNow& now) {
    // A DayOfMonth of 31 passes over the shorter months.
    return StartReached(memo, now) && AtStartTime(memo, now) && now.Day == memo.DayOfMonth
        && MaskHolds(memo.MonthMask, now.Month);
}

bool MatchMonthlyWeekdayAlarm(const TMemoHead& memo, const TAlarmNow& now) {
    if (!StartReached(memo, now) || !AtStartTime(memo, now) || now.Weekday != memo.Weekday
        || !MaskHolds(memo.MonthMask, now.Month)) {
        return false;
    }
    if (memo.WeekOrder <= 3) {
        return WeekOfMonth(now.Year, now.Month, now.Day) == memo.WeekOrder + 1;
    }
    if (memo.WeekOrder == 4) {
        // In a 30-day month the 24th plus 7 lands in the next month, so it is the last; the 23rd
        // lands on the 30th and is not.
        return QDate(now.Year, now.Month, now.Day).addDays(7).month() != now.Month;
    }
    return false;
}

bool MatchAlarm(const TMemoHead& memo, plat::TDateTime now) {
    if (!memo.AlarmActive) {
        return false;
    }
    const TAlarmNow at = AlarmNowOf(now);
    switch (memo.AlarmKind) {
    case 0:
        return MatchOnceAlarm(memo, at);
    case 1:
        return MatchWeeklyAlarm(memo, at);
    case 2:
        return MatchMonthlyDayAlarm(memo, at);
    case 3:
        return MatchMonthlyWeekdayAlarm(memo, at);
    default:
        return false;
    }
}

#pragma once

#include "client/messaging/srcMemo.h"
#include "platform/core/DateTime.h"

// The moment an alarm is tested at, as calendar fields and as a date-time.
struct TAlarmNow {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Weekday = 1; // 1 Monday ... 7 Sunday
    plat::TDateTime Value = 0;
};

TAlarmNow AlarmNowOf(plat::TDateTime now);

// 'T' at a 1-based position of a mask; a missing position reads 'F'.
bool MaskHolds(const std::string& mask, int position);

// The week of the month a day lies in: weeks run Monday to Sunday and belong to the month
// holding at least four of their days (the one holding their Thursday), so the first days
// of a month may lie in the last week of the month before. 1 for that month's first week.
int WeekOfMonth(int year, int month, int day);

bool MatchOnceAlarm(const TMemoHead& memo, const TAlarmNow& now);
bool MatchWeeklyAlarm(const TMemoHead& memo, const TAlarmNow& now);
bool MatchMonthlyDayAlarm(const TMemoHead& memo, const TAlarmNow& now);
bool MatchMonthlyWeekdayAlarm(const TMemoHead& memo, const TAlarmNow& now);
// Whether the memo's alarm rings at now (compared with its decoded start).
bool MatchAlarm(const TMemoHead& memo, plat::TDateTime now);

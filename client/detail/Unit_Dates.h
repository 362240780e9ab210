#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>

// Working-day arithmetic of the Gantt chart. Monday to Friday are working days; there is no
// holiday calendar. Only the day part of a date-time counts; no time zone is involved.

using plat::TDateTime;

// The day number of a date-time, its time dropped (truncated towards zero).
int64_t DayOf(TDateTime value);
// 1 Monday .. 7 Sunday.
int DayOfWeekOf(TDateTime value);
// That day at 00:00:00.000 and at 23:59:59.999.
TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);

// Working days from start's day to end's day, both included; 0 when end's day is earlier.
int32_t CountWorkDays(TDateTime start, TDateTime end);
// The end of the day of the count-th working day counted from start's own day; a count of 0
// or less gives the end of start's day.
TDateTime EndAfterWorkDays(TDateTime start, int32_t count);
// The mirror: the start of the day of the count-th working day counted back from end's day.
TDateTime StartBeforeWorkDays(TDateTime end, int32_t count);

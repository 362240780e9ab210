#pragma once

#include "platform/core/DateTime.h"

#include <QDate>

#include <cmath>

namespace plat {

// The day of a date-time (its time of day dropped) as a calendar date, and back to the
// date-time of that day's midnight; an invalid date gives the zero date-time.
// A value that is not finite or lies outside the years 1..9999 gives 1899-12-30.
inline QDate ToQDate(TDateTime value) {
    constexpr double first = -693593; // 0001-01-01
    constexpr double last = 2958465; // 9999-12-31
    if (!std::isfinite(value) || value < first || value >= last + 1) {
        value = 0;
    }
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value)));
}

inline TDateTime FromQDate(const QDate& date) {
    return date.isValid() ? static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(date)) : 0;
}

} // namespace plat

/*
 * Converts between dates and x positions and picks the calendar ticks that fit the zoom. SetFrame
 * stores the origin, zoom, offset and width the conversions read, so it has to run again after a
 * scroll or zoom. Ticks takes its unit from TickUnit, aligns the first tick with TickAtOrBefore
 * and steps on with NextTick; LinePositions turns the result into pixels.
 */
#include "platform/ui/GanttScaler.h"

#include "platform/core/DateTimeQt.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

double DayStart(double date) {
    return std::floor(date);
}

QDate DateOf(double day) {
    return ToQDate(day);
}

// Days in a short period of the unit, so that TickUnit does not overrate the gap between ticks: a
// month counts 28 days, not 30.
double Typical(GanttScaler::Unit unit) {
    switch (unit) {
    case GanttScaler::Unit::Day:
        return 1;
    case GanttScaler::Unit::Week:
        return 7;
    case GanttScaler::Unit::Month:
        return 28;
    case GanttScaler::Unit::Quarter:
        return 90;
    case GanttScaler::Unit::Year:
        return 365;
    case GanttScaler::Unit::Decade:
        break;
    }
    return 3652;
}

} // namespace

void GanttScaler::SetFrame(double origin, double pixelsPerDay, int offset, int width) {
    origin_ = origin;
    // The lower bound keeps DateOfX from dividing by zero; a negative zoom ends up here too.
    ppd_ = pixelsPerDay > 1e-9 ? pixelsPerDay : 1e-9;
    offset_ = offset;
    width_ = width;
}

double GanttScaler::DateOfX(int x) const {
    return origin_ + (static_cast<double>(x) + offset_) / ppd_;
}

int GanttScaler::XOfDate(double date) const {
    // Rounding comes before the offset is taken off, so a scroll shifts dates by whole pixels: at
    // 20 pixels a day, 1.13 days past the origin gives 23, or 13 with offset 10.
    const double x = std::round((date - origin_) * ppd_) - offset_;
    // Far-off dates stay far off without overflowing.
    return static_cast<int>(std::clamp(x, -1e8, 1e8));
}

GanttScaler::Unit GanttScaler::TickUnit() const {
    // Finest unit first: at 20 pixels a day, a day gives 20, under 22, but a week gives 140 and is
    // taken.
    for (Unit unit : { Unit::Day, Unit::Week, Unit::Month, Unit::Quarter, Unit::Year }) {
        if (Typical(unit) * ppd_ >= MinTickPixels) {
            return unit;
        }
    }
    return Unit::Decade;
}

double GanttScaler::TickAtOrBefore(Unit unit, double date) {
    const QDate d = DateOf(DayStart(date));
    switch (unit) {
    case Unit::Day:
        return DayStart(date);
    case Unit::Week:
        return FromQDate(d.addDays(1 - d.dayOfWeek()));
    case Unit::Month:
        return FromQDate(QDate(d.year(), d.month(), 1));
    case Unit::Quarter:
        // Integer division finds the quarter's first month: for August, 7 / 3 * 3 + 1 = 7.
        return FromQDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
    case Unit::Year:
        return FromQDate(QDate(d.year(), 1, 1));
    case Unit::Decade:
        break;
    }
    return FromQDate(QDate(d.year() - ((d.year() % 10) + 10) % 10, 1, 1));
}

// Expects a tick already on its unit's boundary: adding months to a first of the month lands on a
// first again.
double GanttScaler::NextTick(Unit unit, double tick) {
    const QDate d = DateOf(tick);
    switch (unit) {
    case Unit::Day:
        return tick + 1;
    case Unit::Week:
        return tick + 7;
    case Unit::Month:
        return FromQDate(d.addMonths(1));
    case Unit::Quarter:
        return FromQDate(d.addMonths(3));
    case Unit::Year:
        return FromQDate(d.addYears(1));
    case Unit::Decade:
        break;
    }
    return FromQDate(d.addYears(10));
}

std::vector<double> GanttScaler::Ticks() const {
    const Unit unit = TickUnit();
    const double stop = VisibleStop();
    std::vector<double> ticks;
    for (double t = TickAtOrBefore(unit, VisibleStart());; t = NextTick(unit, t)) {
        // Stored before the test, so the list ends with one tick past the stop; the size cap
        // bounds the loop in any case.
        ticks.push_back(t);
        if (t > stop || ticks.size() > 100000) {
            break;
        }
    }
    return ticks;
}

std::vector<int> GanttScaler::LinePositions() const {
    std::vector<int> lines;
    for (double t : Ticks()) {
        const int x = XOfDate(t);
        if (x >= 0 && x < width_) {
            lines.push_back(x);
        }
    }
    return lines;
}

GanttScaler::Unit GanttScaler::MajorUnit(Unit unit) {
    switch (unit) {
    case Unit::Day:
    case Unit::Week:
        return Unit::Month;
    case Unit::Month:
    case Unit::Quarter:
        return Unit::Year;
    case Unit::Year:
    case Unit::Decade:
        break;
    }
    return Unit::Decade;
}

QString GanttScaler::MinorCaption(Unit unit, double tick) {
    const QDate d = DateOf(tick);
    const QLocale c = QLocale::c();
    switch (unit) {
    case Unit::Day:
        return QString::number(d.day());
    case Unit::Week:
        return c.toString(d, QStringLiteral("dd MMM"));
    case Unit::Month:
        return c.toString(d, QStringLiteral("MMM"));
    case Unit::Quarter:
        return QStringLiteral("Q%1").arg((d.month() - 1) / 3 + 1);
    case Unit::Year:
        return QString::number(d.year());
    case Unit::Decade:
        break;
    }
    return QStringLiteral("%1s").arg(d.year());
}

} // namespace plat

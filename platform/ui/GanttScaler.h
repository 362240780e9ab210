#pragma once

#include <QString>

#include <vector>

namespace plat {

// The time axis of the Gantt chart: dates and x positions both ways over a fixed origin, so
// that a horizontal scroll moves every date by the same whole number of pixels, and the
// scale's ticks, chosen from the zoom so that they stand at least MinTickPixels apart.
class GanttScaler {
public:
    enum class Unit { Day, Week, Month, Quarter, Year, Decade };
    static constexpr double MinTickPixels = 22;

    // The chart area's first pixel shows origin + offset / pixelsPerDay.
    void SetFrame(double origin, double pixelsPerDay, int offset, int width);
    double Origin() const { return origin_; }
    double PixelsPerDay() const { return ppd_; }
    int Offset() const { return offset_; }
    int Width() const { return width_; }
    double VisibleStart() const { return DateOfX(0); }
    double VisibleStop() const { return DateOfX(width_); }

    double DateOfX(int x) const;
    int XOfDate(double date) const;

    Unit TickUnit() const;
    // Ticks from the one at or before the visible start to the first after its stop.
    std::vector<double> Ticks() const;
    // The x positions of the ticks inside the area: where the chart draws its lines.
    std::vector<int> LinePositions() const;
    // The tick at or before the date, and the next one.
    static double TickAtOrBefore(Unit unit, double date);
    static double NextTick(Unit unit, double tick);
    // Captions of a tick: its own and that of the coarser period above it.
    static QString MinorCaption(Unit unit, double tick);
    static Unit MajorUnit(Unit unit);

private:
    double origin_ = 0;
    double ppd_ = 20;
    int offset_ = 0;
    int width_ = 0;
};

} // namespace plat

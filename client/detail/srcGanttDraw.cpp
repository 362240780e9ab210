/*
 * Paints the Gantt chart: coloured period bands behind the rows, each container's bar or diamond
 * with its label, the row cells and the hint text. The date scaler turns dates into x positions
 * for bands, bars and the today line, so they line up. A bar is painted first, because where it
 * ends decides where its label goes. Kind, colours and actual end come from the container, start
 * and stop from the chart item. Icon lists are built on first need and kept by the controller.
 * Pens, brushes and fonts are left changed on the painter.
 */
#include "client/detail/srcGantt.h"

#include "client/detail/srcGanttFrame.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/GanttChart.h"
#include "platform/ui/ImageIndex.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/TaskIcons.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// In pixels and independent of the row height.
constexpr int StripeHeight = 20;

enum class Bands { None, Day, Week, Month, Quarter, Year };

// Stripe colours by stripe number, counted from 0 at the top, so the topmost stripe takes the even
// colour.
struct ColorPair {
    int32_t odd;
    int32_t even;
};
constexpr ColorPair Pair1 { 0xE2F7FE, 0xD2EAF4 };
constexpr ColorPair Pair2 { 0xF5FCFE, 0xD9F3FA };
constexpr ColorPair Pair3 { 0xEEF5F7, 0xD2E6EC };

// Picks the band from the distance between two ticks in days. Each limit lies a little above the
// longest such period: 31 days gives Month, 92 gives Quarter, 366 gives Year. Ticks two days apart
// already give Week, and from 400 days on there are no bands.
Bands BandsOfTickDays(int64_t days) {
    if (days <= 1) {
        return Bands::Day;
    }
    if (days <= 9) {
        return Bands::Week;
    }
    if (days <= 34) {
        return Bands::Month;
    }
    if (days < 100) {
        return Bands::Quarter;
    }
    if (days < 400) {
        return Bands::Year;
    }
    return Bands::None;
}

// None also ends up as Year here, so the caller has to rule it out first.
plat::GanttScaler::Unit UnitOf(Bands bands) {
    using U = plat::GanttScaler::Unit;
    switch (bands) {
    case Bands::Day:
        return U::Day;
    case Bands::Week:
        return U::Week;
    case Bands::Month:
        return U::Month;
    case Bands::Quarter:
        return U::Quarter;
    default:
        break;
    }
    return U::Year;
}

// The colour pair of the period starting on the day; none for periods left unpainted.
const ColorPair* PairOf(Bands bands, double periodStart) {
    const QDate d = plat::ToQDate(periodStart);
    switch (bands) {
    case Bands::Day: {
        const int weekday = d.dayOfWeek();
        // Qt counts Monday as 1: Tuesday and Thursday take the first pair, Monday, Wednesday and
        // Friday the second, the weekend the third.
        return weekday == 2 || weekday == 4 ? &Pair1 : weekday <= 5 ? &Pair2 : &Pair3;
    }
    case Bands::Week: {
        // A week belongs to the month of its Monday.
        const int week = (d.day() - 1) / 7 + 1;
        // A Monday on the 15th gives (15 - 1) / 7 + 1 = 3 and the second pair; one on the 29th
        // gives 5 and the third pair.
        return week == 2 || week == 4 ? &Pair1 : week == 5 ? &Pair3 : &Pair2;
    }
    case Bands::Month: {
        const int m = d.month() % 3;
        return m == 2 ? &Pair1 : m == 1 ? &Pair2 : &Pair3;
    }
    case Bands::Quarter:
        // First and third quarters against second and fourth, so the colours also alternate across
        // the turn of the year.
        return d.month() == 1 || d.month() == 7 ? &Pair1 : &Pair2;
    case Bands::Year:
        return d.year() % 2 == 0 ? &Pair1 : &Pair2;
    case Bands::None:
        break;
    }
    return nullptr;
}

// The C locale keeps month and day names English whatever the user's locale is.
QString HintDate(double date) {
    return QLocale::c().toString(plat::ToQDate(date), QStringLiteral("dd/MMM/yy (ddd)"));
}

} // namespace

// Paints in layers: bands, then grid lines, then the today line, each over the one before. With
// the colour option off the grid and today lines are left out too.
void TGanttProcess::DrawBackground(QPainter& painter, const QRect& area) {
    if (!host_.Options().Color) {
        return;
    }
    const plat::GanttChart& chart = *frame_.phGant;
    const plat::GanttScaler& scaler = chart.DateScaler();
    const std::vector<double> ticks = scaler.Ticks();
    // The tick distance is measured between the second and third ticks, so fewer than three give
    // nothing to measure.
    if (ticks.size() < 3) {
        return;
    }
    const Bands bands = BandsOfTickDays(DayOf(ticks[2]) - DayOf(ticks[1]));
    const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : area;
    // Stripes are numbered from y 0, not from the clip, so a partial repaint meets the same
    // colours: a clip starting at y 45 begins with stripe 2, at y 40.
    const int firstStripe = std::max(clip.top(), 0) / StripeHeight;
    const int lastStripe = std::min(clip.bottom(), area.bottom()) / StripeHeight;
    if (bands != Bands::None) {
        const plat::GanttScaler::Unit unit = UnitOf(bands);
        const double stop = chart.VisibleStop();
        // Starts at or before the visible start, so a period cut off at the left edge is still
        // coloured by its own first day.
        for (double period = plat::GanttScaler::TickAtOrBefore(unit, chart.VisibleStart());
             period <= stop;) {
            const double next = plat::GanttScaler::NextTick(unit, period);
            const int x1 = scaler.XOfDate(period);
            const int x2 = scaler.XOfDate(next);
            const ColorPair* pair = PairOf(bands, period);
            // x2 is the first pixel of the next period, hence the strict comparison on the left
            // only.
            if (pair && x2 > clip.left() && x1 <= clip.right()) {
                for (int i = firstStripe; i <= lastStripe; ++i) {
                    painter.fillRect(QRect(x1, i * StripeHeight, x2 - x1, StripeHeight),
                        plat::ColorFromValue(i % 2 == 1 ? pair->odd : pair->even));
                }
            }
            period = next;
        }
    }
    painter.setPen(plat::ColorFromValue(0xD2D2D2));
    for (int x : scaler.LinePositions()) {
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    if (bands != Bands::None && host_.Options().Today) {
        // Half a day past midnight puts the line at today's noon, the middle of the day's column.
        const int x = scaler.XOfDate(StartOfTheDay(plat::Now()) + 0.5);
        painter.setPen(chart.TodayLineColor);
        painter.drawLine(x, area.top(), x, area.bottom());
    }
}

// Draws by the edited date kind, so a changed kind shows before it is saved. Painting a point also
// writes the item's Stop, from pixels through the current scale.
void TGanttProcess::DrawTimeItem(QPainter& painter, plat::GanttTimeItem& item, const QRect& rect) {
    if (!item.Data) {
        return;
    }
    const auto& task = *static_cast<const TTaskBase*>(item.Data);
    const plat::GanttScaler& scaler = frame_.phGant->DateScaler();
    const QColor font = plat::ColorFromValue(task.FontColor);
    const QColor back = plat::ColorFromValue(task.BgColor);
    const QRect row(rect.left(), rect.top(), rect.width(), rect.height());
    const QRect bar(rect.left(), rect.top() + 3, rect.width(), rect.height() - 6);
    int labelLeft = bar.left();
    int labelRight = bar.right();
    switch (task.EditDateKind) {
    case dkPoint: {
        // The diamond's left tip, not its centre, stands on the start date; it is 16 pixels wide
        // and high.
        const int x = rect.left();
        const int y = rect.top() + rect.height() / 2;
        painter.setPen(back);
        painter.setBrush(font);
        painter.drawPolygon(QPolygon(
            { QPoint(x + 8, y - 8), QPoint(x, y), QPoint(x + 8, y + 8), QPoint(x + 16, y) }));
        // The item covers the diamond, so that a click on it finds the item.
        item.Stop = scaler.DateOfX(x + 18);
        labelLeft = x;
        labelRight = x + 16;
        break;
    }
    case dkPeriod: {
        painter.setPen(font);
        painter.setBrush(back);
        // A pen outline reaches one pixel beyond the rectangle at the right and bottom, so it is
        // shrunk to stay inside the bar.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        if (task.EditUseActual && item.Start < task.EditActualEnd) {
            const int ax = scaler.XOfDate(task.EditActualEnd);
            // Lies four pixels inside the bar at top and bottom; in rows of 14 pixels or less it
            // keeps a height of 1.
            const QRect inner(
                bar.left(), rect.top() + 7, ax - bar.left(), std::max(rect.height() - 14, 1));
            // Red marks an actual end later than the bar's stop. The inner bar then sticks out to
            // the right, and the label moves behind it.
            painter.fillRect(inner, item.Stop >= task.EditActualEnd ? font : QColor(Qt::red));
            if (task.EditActualEnd > item.Stop) {
                labelRight = ax;
            }
        }
        break;
    }
    case dkPeriodBlock: {
        painter.setPen(font);
        painter.setBrush(back);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect()
                                                 : frame_.phGant->Area()->rect();
        // Dots are limited to the clip, so a long bar costs only its visible part.
        const int left = std::max(bar.left() + 1, clip.left() - 1);
        const int right = std::min(bar.right() - 1, clip.right() + 1);
        for (int y = bar.top() + 1; y <= bar.bottom() - 1; ++y) {
            // Finds the first x from left on with the same remainder by 4 as y, which makes
            // diagonals. For left 10 and y 7 the offset is (3 - 2 + 8) % 4 = 1, so x is 11. Adding
            // 8 keeps the sum positive for negative coordinates, and as the pattern hangs on
            // absolute positions, partial repaints join up.
            int x = left + ((y % 4) - (left % 4) + 8) % 4;
            for (; x <= right; x += 4) {
                painter.drawPoint(x, y);
            }
        }
        break;
    }
    default:
        return;
    }
    if (host_.Options().Name) {
        drawLabel(painter, task, row, labelLeft, labelRight);
    }
}

// Lays out icon, bold class and name in one line. The whole width is measured first, since it
// decides the side of the bar.
void TGanttProcess::drawLabel(
    QPainter& painter, const TTaskBase& task, const QRect& row, int barLeft, int barRight) {
    const plat::ImageList* images = nullptr;
    if (TCtrlMainServices* services = CtrlMainServices()) {
        images = &services->TaskImages();
    } else {
        if (!ownImages_) {
            ownImages_ = std::make_unique<plat::ImageList>(plat::MakeTaskIconList());
        }
        images = ownImages_.get();
    }
    const auto* info = dynamic_cast<const TTaskInfo*>(&task);
    // Containers that are not a TTaskInfo show their class whenever they have one; the others only
    // with StatusIconMode set.
    const bool showClass = !task.ClassID.empty() && (!info || info->StatusIconMode);
    const QFont areaFont = frame_.phGant->Area()->font();
    QFont bold(QStringLiteral("Microsoft Sans Serif"), areaFont.pointSize());
    bold.setBold(true);
    const QString name = plat::AnsiCodec::ToUnicode(task.Name);
    const QString classText
        = showClass ? plat::AnsiCodec::ToUnicode(task.ClassID) + QLatin1Char(' ') : QString();
    const int classWidth = showClass ? QFontMetrics(bold).horizontalAdvance(classText) : 0;
    const int width
        = QFontMetrics(areaFont).horizontalAdvance(name) + classWidth + images->Width() + 2;
    int x = barRight + 3;
    // Moves the label to the left only if it overruns the right edge and fits on the left. With an
    // area 500 wide, a bar from 200 to 450 and a label of 100, 453 + 100 exceeds 497, so x becomes
    // 97. If neither side fits, it stays right and is cut off.
    if (x + width > frame_.phGant->Area()->width() - 3 && barLeft - width - 3 >= 0) {
        x = barLeft - width - 3;
    }
    const QRect iconRect(x, row.top(), images->Width(), row.height());
    const int image = info ? TaskImageIndex(*info) : task.Status;
    painter.setBrush(Qt::white);
    if (task.Virtual) {
        plat::DrawAlignedImageFaded(painter, *images, iconRect, image, 0, 2);
    } else {
        plat::DrawAlignedImage(painter, *images, iconRect, image, 0, 2);
    }
    // Drawn after the icon, into the same rectangle, so that it lies on top.
    if (task.LogExpirationDays > 0) {
        if (!overlays_) {
            overlays_ = std::make_unique<plat::ImageList>(plat::MakeOverlayIconList());
        }
        plat::DrawAlignedImage(painter, *overlays_, iconRect, 0, 0, 1);
    }
    painter.setPen(plat::ColorFromValue(0x3A4052));
    painter.setBrush(Qt::NoBrush);
    int textX = x + images->Width() + 2;
    const int textTop = row.top() + 2;
    if (showClass) {
        painter.setFont(bold);
        painter.drawText(QRect(textX, textTop, classWidth, row.height() - 2),
            Qt::AlignLeft | Qt::AlignTop, classText);
        // The class text ends in a blank that was measured with it, which makes the gap before the
        // name.
        textX += classWidth;
    }
    painter.setFont(areaFont);
    painter.drawText(
        QRect(textX, textTop, width, row.height() - 2), Qt::AlignLeft | Qt::AlignTop, name);
}

// Fills the cell with the container's own colours, or a fixed one for team and member rows; other
// rows stay white before highlighting.
void TGanttProcess::DrawRowCell(QPainter& painter, plat::GanttRow& row, const QRect& rect) {
    TGanttTree* tree = host_.GanttTree();
    if (!tree) {
        return;
    }
    QColor font(Qt::black);
    QColor back(Qt::white);
    if (const TTaskBase* task = tree->Task(row.Node)) {
        font = plat::ColorFromValue(task->FontColor);
        back = plat::ColorFromValue(task->BgColor);
    } else if (tree->RowKind(row.Node) == 1) {
        back = plat::ColorFromValue(0x72A6FF);
    } else if (tree->RowKind(row.Node) == 2) {
        back = plat::ColorFromValue(0xC8DDFF);
    }
    // Has to come before the fill, which takes its colour from the painter's brush.
    plat::SetHighlightColors(
        painter, tree->Focused(row.Node), tree->Selected(row.Node), font, back);
    painter.fillRect(rect, painter.brush());
}

// Takes the dates from the chart item, not the container. A point shows its start alone, as its
// Stop only reflects the diamond's width. No item, or one without a container, clears the hint.
void TGanttProcess::UpdateHint(plat::GanttTimeItem* item) {
    if (!host_.GanttTree()) {
        return;
    }
    plat::GanttChart& chart = *frame_.phGant;
    if (!item || !item->Data) {
        chart.HintText.clear();
        chart.ShowHint = false;
        return;
    }
    const auto& task = *static_cast<const TTaskBase*>(item->Data);
    const QString name = plat::AnsiCodec::ToUnicode(task.Name);
    if (task.DateKind == dkPeriod || task.DateKind == dkPeriodBlock) {
        chart.HintText = name + QStringLiteral("\n\n") + HintDate(item->Start)
            + QStringLiteral(" ~ ") + HintDate(item->Stop);
    } else if (task.DateKind == dkPoint) {
        chart.HintText = name + QStringLiteral("\n\n") + HintDate(item->Start);
    }
    chart.ShowHint = true;
}

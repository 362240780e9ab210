#pragma once

#include "client/detail/srcDetailTabs.h"
#include "client/session/srcPositionConfig.h"
#include "platform/ui/FormScale.h"

#include <QRect>
#include <Qt>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Decisions of the detail window that need no window.

// The window's caption for the selected container (none: the task-tree window's caption).
// Kind 1 (search) names every container; the others all but the project itself (No 0).
std::string DetailCaption(const std::string& ctrlCaption, uint8_t kind, const TTaskBase* task);

// The container's address, with the shown log's number when the Logs tab shows one of it.
std::string DetailAddress(
    int32_t mainPrjNo, int32_t prjNo, int32_t taskNo, bool logsTabActive, const TShownLog& log);

// The rectangle of a window without saved geometry: 270, 10 with 720 x 720 in the form
// font's pixels.
QRect DefaultDetailRect(const plat::FormScale& scale = {});

// The image of a strip tab: 20 coordination, 19 search, none for a project.
int ProjectTabImage(int kind);

// Shortcut table entries the window takes: 0 (F12), 1-10 (Alt+1..Alt+0), 25 (F2), 26 (F3);
// -1 for any other key.
int DetailShortCutEntry(uint16_t shortCut);

// The body tab that a tab-switching key goes to, from current among count tabs, skipping
// those not usable (hidden or disabled): Ctrl+Tab and Ctrl+PgDn the next, Ctrl+Shift+Tab and
// Ctrl+PgUp the previous, round; -1 for any other key or no other usable tab.
int SwitchedDetailTab(int key, Qt::KeyboardModifiers modifiers, int current, int count,
    const std::function<bool(int)>& usable);

// The pane sizes of the Logs tab as "Position.cfg" holds them.
TLogsTabGeometry LogsGeometryOf(const TPositionConfig& config);
void StoreLogsGeometry(const TLogsTabGeometry& geometry, TPositionConfig& config);

// Where a docked task-tree window stands: right against the window's left edge, as tall.
QRect DockedCtrlRect(const QRect& detail, int ctrlWidth);
// The window snapped against the task-tree window's right edge.
QRect SnappedDetailRect(const QRect& detail, const QRect& ctrl);
// A person reads the window's rows across to the task-tree window's: the two are docked, or
// their frames' tops stand level, within the docking distance.
bool StandsBesideTree(const QRect& detailFrame, const QRect& ctrlFrame, bool docked);

// Window positions can be read and set (not on a native Wayland session).
bool WindowPositionsKnown(const QString& platformName);

// The log line of a closing window.
std::string CloseViewLogLine(uint8_t kind, int32_t prjNo);

// Gantt navigation. A range is start and stop as day numbers.
struct TGanttRange {
    double Start = 0;
    double Stop = 0;
    friend bool operator==(const TGanttRange&, const TGanttRange&) = default;
};
// Days of "count" periods: Week(s) 7, Month(s) 30, Quater(s) 90, Year(s) 365 (index 0-3);
// 0 for any other index.
int GanttPeriodDays(int count, int periodIndex);
// From the point's day for the period, one day more than the period's days.
TGanttRange GanttPeriodRange(double point, int count, int periodIndex);
// The range moved by days, its length kept.
TGanttRange MoveGanttRange(const TGanttRange& range, int days);
// Days around the range's centre.
TGanttRange ZoomGanttRange(const TGanttRange& range, int days);
// Half (in) or double (out) the length around the same centre.
TGanttRange ZoomGanttRangeBy(const TGanttRange& range, bool zoomIn);

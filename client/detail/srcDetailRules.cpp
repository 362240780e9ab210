#include "client/detail/srcDetailRules.h"

#include "client/session/srcShortCutKeys.h"
#include "client/tasks/srcCtrlRules.h"
#include "foundation/AppAddress.h"
#include "foundation/srcPrjDataTask.h"

#include <cmath>
#include <cstdlib>

std::string DetailCaption(const std::string& ctrlCaption, uint8_t kind, const TTaskBase* task) {
    std::string caption = ctrlCaption;
    if (task == nullptr) {
        return caption;
    }
    if (kind == 1 || task->No > 0) {
        caption += " - " + task->Name;
    }
    caption += " - Owner : " + task->OwnerID + ", Coordinator : " + task->CoordinatorID;
    return caption;
}

std::string DetailAddress(
    int32_t mainPrjNo, int32_t prjNo, int32_t taskNo, bool logsTabActive, const TShownLog& log) {
    std::string address = BuildTaskAddress(mainPrjNo, prjNo, taskNo);
    if (logsTabActive && log.LogNo != -1 && log.MainPrjNo == mainPrjNo && log.PrjNo == prjNo
        && log.TaskNo == taskNo) {
        address += "\\" + std::to_string(log.LogNo);
    }
    return address;
}

int ProjectTabImage(int kind) {
    switch (kind) {
    case 0:
        return 20;
    case 1:
        return 19;
    default:
        return -1;
    }
}

int DetailShortCutEntry(uint16_t shortCut) {
    if (shortCut == 0) {
        return -1;
    }
    // F2 and F3 also stand earlier in the table for the task tree; only these entries count.
    for (const int entry : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 26 }) {
        if (ShortCutKeys[static_cast<size_t>(entry)] == shortCut) {
            return entry;
        }
    }
    return -1;
}

int SwitchedDetailTab(int key, Qt::KeyboardModifiers modifiers, int current, int count,
    const std::function<bool(int)>& usable) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    int step = 0;
    if ((key == Qt::Key_Tab && mods == Qt::ControlModifier)
        || (key == Qt::Key_PageDown && mods == Qt::ControlModifier)) {
        step = 1;
    } else if ((key == Qt::Key_Backtab && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        || (key == Qt::Key_PageUp && mods == Qt::ControlModifier)) {
        step = -1;
    }
    if (step == 0 || count <= 0) {
        return -1;
    }
    for (int i = 1; i < count; ++i) {
        const int tab = ((current + step * i) % count + count) % count;
        if (usable(tab)) {
            return tab;
        }
    }
    return -1;
}

QRect DefaultDetailRect(const plat::FormScale& scale) {
    return scale.Rect(270, 10, 720, 720);
}

TLogsTabGeometry LogsGeometryOf(const TPositionConfig& config) {
    TLogsTabGeometry geometry;
    geometry.ListHeight = config.TaskLogsHeight;
    geometry.ListOpen = config.TaskLogsList;
    geometry.AttachWidth = config.LogsAttachWidth;
    geometry.AttachOpen = config.LogsAttachList;
    geometry.ColumnWidths = config.LogColumnWidths;
    return geometry;
}

void StoreLogsGeometry(const TLogsTabGeometry& geometry, TPositionConfig& config) {
    config.TaskLogsHeight = geometry.ListHeight;
    config.TaskLogsList = geometry.ListOpen;
    config.LogsAttachWidth = geometry.AttachWidth;
    config.LogsAttachList = geometry.AttachOpen;
    config.LogColumnWidths = geometry.ColumnWidths;
}

QRect DockedCtrlRect(const QRect& detail, int ctrlWidth) {
    return { detail.left() - ctrlWidth, detail.top(), ctrlWidth, detail.height() };
}

QRect SnappedDetailRect(const QRect& detail, const QRect& ctrl) {
    return { ctrl.left() + ctrl.width(), ctrl.top(), detail.width(), ctrl.height() };
}

bool StandsBesideTree(const QRect& detailFrame, const QRect& ctrlFrame, bool docked) {
    return docked || std::abs(detailFrame.top() - ctrlFrame.top()) <= DockingGap;
}

bool WindowPositionsKnown(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"));
}

std::string CloseViewLogLine(uint8_t kind, int32_t prjNo) {
    switch (kind) {
    case 0:
        return "Close coordinate view.";
    case 1:
        return "Close search view.";
    default:
        return "Close project view (PrjNo:" + std::to_string(prjNo) + ").";
    }
}

int GanttPeriodDays(int count, int periodIndex) {
    static constexpr int days[] = { 7, 30, 90, 365 };
    if (periodIndex < 0 || periodIndex > 3) {
        return 0;
    }
    return count * days[periodIndex];
}

TGanttRange GanttPeriodRange(double point, int count, int periodIndex) {
    const double start = std::floor(point);
    return { start, start + GanttPeriodDays(count, periodIndex) + 1 };
}

TGanttRange MoveGanttRange(const TGanttRange& range, int days) {
    const double start = range.Start + days;
    return { start, start + (range.Stop - range.Start) };
}

TGanttRange ZoomGanttRange(const TGanttRange& range, int days) {
    const double centre = (range.Start + range.Stop) / 2;
    return { centre - days / 2.0, centre + days / 2.0 };
}

TGanttRange ZoomGanttRangeBy(const TGanttRange& range, bool zoomIn) {
    const double centre = (range.Start + range.Stop) / 2;
    const double half = (range.Stop - range.Start) * (zoomIn ? 0.5 : 2.0) / 2;
    return { centre - half, centre + half };
}

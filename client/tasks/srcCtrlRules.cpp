#include "client/tasks/srcCtrlRules.h"

#include "client/session/srcWindowPlace.h"
#include "foundation/srcPrjDataTask.h"

#include <algorithm>
#include <cstdlib>

std::string GetRoleCaption(bool isAdmin, bool canChangeOwners) {
    if (isAdmin) {
        return "Administrator";
    }
    return canChangeOwners ? "Coordinator" : "User";
}

void TakeContainerValues(const TTaskBase& from, TTaskBase& to) {
    to.Assign(from);
    const auto* source = dynamic_cast<const TTaskInfoData*>(&from);
    auto* target = dynamic_cast<TTaskInfoData*>(&to);
    if (source && target) {
        target->StatusIconMode = source->StatusIconMode;
        target->SupportiveIcon = source->SupportiveIcon;
    }
}

void TakeLogCounts(const TTaskBase& from, TTaskBase& to) {
    to.LogCount = from.LogCount;
    to.LastLogDate = from.LastLogDate;
    to.Read = from.Read;
}

int FittedLeftPaneWidth(
    int wanted, int bodyWidth, int splitterWidth, const plat::FormScale& scale) {
    const int right = scale.Width(RightPaneLeastWidth);
    return std::max(LeftPaneLeastWidth, std::min(wanted, bodyWidth - splitterWidth - right));
}

int OwnerColumnWidth(int width) {
    return std::max(width, MinOwnerColumnWidth);
}

int NameColumnWidth(int width, const TNameColumnLimits& limits) {
    const int least = limits.Indent * limits.DeepestLevel + limits.IconWidth + 5;
    return std::min(std::max(width, least), limits.HeaderClientWidth - MinOwnerColumnWidth);
}

THeaderWidths FitHeaderWidths(
    const THeaderWidths& current, bool fromRight, const TNameColumnLimits& limits) {
    THeaderWidths fitted;
    fitted.Name = NameColumnWidth(
        fromRight ? limits.HeaderClientWidth - current.Owner : current.Name, limits);
    fitted.Owner = OwnerColumnWidth(limits.HeaderClientWidth - fitted.Name);
    return fitted;
}

bool DocksToDetail(int detailLeft, int ctrlLeft, int ctrlWidth) {
    return std::abs(detailLeft - (ctrlLeft + ctrlWidth)) <= DockingGap;
}

int HeightAboveTaskbar(const TTaskbarPlace& bar, int left, int top, int height) {
    if (bar.AtBottom && left > bar.Left && left < bar.Right && top + height > bar.Top) {
        return bar.Top - top;
    }
    return height;
}

QRect CtrlWindowRect(
    const TSavedRect& saved, const QList<QRect>& areas, const plat::FormScale& scale) {
    return SavedRectOnScreen(saved, scale.Rect(30, 10, 380, 700), areas);
}

int CtrlShortCutEntry(TShortCut key) {
    if (key == 0) {
        return -1;
    }
    for (int i = 0; i < CtrlShortCutCount; ++i) {
        if (ShortCutKeys[static_cast<std::size_t>(i)] == key) {
            return i;
        }
    }
    return -1;
}

int ProjectTabOfEntry(int entry) {
    return entry >= 1 && entry <= 10 ? entry - 1 : -1;
}

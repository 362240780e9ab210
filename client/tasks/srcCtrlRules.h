#pragma once

#include "client/session/srcPositionConfig.h"
#include "client/session/srcShortCutKeys.h"
#include "platform/ui/FormScale.h"

#include <QList>
#include <QRect>

#include <optional>
#include <string>

// The rules of the task-tree window that need no window.

// "Administrator", "Coordinator" or "User".
std::string GetRoleCaption(bool isAdmin, bool canChangeOwners);

class TTaskBase;
// Another window's copy of the same container gives its stored values to this one: all a
// container record carries, the icon mode too when both hold it.
void TakeContainerValues(const TTaskBase& from, TTaskBase& to);
// Only what a log move or copy changes: the log count, the last log date, the read flag.
void TakeLogCounts(const TTaskBase& from, TTaskBase& to);

// The right pane keeps room for the quick-search panel and, beside a Name column of a few
// levels, the Owner column's default width (the room in the form font's pixels, scaled as
// the window's text is); a window too narrow for both panes takes it from the left pane,
// which keeps a sliver.
inline constexpr int RightPaneLeastWidth = 240;
inline constexpr int LeftPaneLeastWidth = 50;
int FittedLeftPaneWidth(
    int wanted, int bodyWidth, int splitterWidth, const plat::FormScale& scale = {});

// The Owner column keeps 33 pixels at least.
inline constexpr int MinOwnerColumnWidth = 33;
// The Name column is at least wide enough for the deepest row's icon and at most the
// header less the Owner column's minimum.
struct TNameColumnLimits {
    int Indent = 23;
    int DeepestLevel = 1;
    int IconWidth = 16;
    int HeaderClientWidth = 0;
};
int OwnerColumnWidth(int width);
int NameColumnWidth(int width, const TNameColumnLimits& limits);
// Both columns after a fit: from the right the Name column takes what the Owner column
// leaves, otherwise it keeps its width; the Owner column then takes the rest.
struct THeaderWidths {
    int Name = 150;
    int Owner = 32;
    friend bool operator==(const THeaderWidths&, const THeaderWidths&) = default;
};
THeaderWidths FitHeaderWidths(
    const THeaderWidths& current, bool fromRight, const TNameColumnLimits& limits);

// The window docks to its detail window when its right edge ends within 9 pixels of the
// detail window's left edge.
inline constexpr int DockingGap = 9;
bool DocksToDetail(int detailLeft, int ctrlLeft, int ctrlWidth);

// The task bar as far as the placement needs it: a bar docked at the screen's bottom edge.
struct TTaskbarPlace {
    bool AtBottom = false;
    int Left = 0;
    int Right = 0;
    int Top = 0;
};
// The height the window gets at left and top so that it ends above a bottom task bar.
int HeightAboveTaskbar(const TTaskbarPlace& bar, int left, int top, int height);

// The window's saved frame on the work areas, 30, 10 with 380 x 700 in the form font's
// pixels where it was not saved (SavedRectOnScreen).
QRect CtrlWindowRect(
    const TSavedRect& saved, const QList<QRect>& areas, const plat::FormScale& scale = {});

// The entry (0-18) of the shortcut table the key matches, -1 none.
inline constexpr int CtrlShortCutCount = 19;
int CtrlShortCutEntry(TShortCut key);
// The project tab that entries 1-10 activate (Alt+1 the first, Alt+0 the tenth), else -1.
int ProjectTabOfEntry(int entry);

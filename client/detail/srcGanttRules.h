#pragma once

#include "client/detail/Unit_Dates.h"

#include <cstdint>
#include <functional>
#include <vector>

class TGantData;
class TTaskBase;
namespace plat {
class GanttTimeItem;
}

// The value rules of the Gantt tab, free of any widget: snapping, the edit panel's changes,
// mouse edits, and the line-up of Period bars around Period Blocks. They work on the
// containers' edited copies and the chart's time items only.

// The edited type and copy of a freshly built row, from the stored values.
void FillEditedCopy(TTaskBase& task);
// The edited values differ from the stored ones at the resolution a save carries: the
// type, the flags, the counts and the dates as days.
bool IsGanttChanged(const TTaskBase& task);
// The edited copy has a bar to show and takes part in the chart's range: a type, and the
// dates that type needs. Day 0 is what a record holds for "no date" (a container made
// without dates carries its type all the same).
bool HasGanttDates(const TGantData& data);
// A working-day count as the 16-bit fields hold it.
uint16_t StoreDays(int32_t days);

// Snap mode: a start moves to a Monday, an end to a Friday; unchanged when off.
TDateTime SnapStart(TDateTime date, bool snap);
TDateTime SnapEnd(TDateTime date, bool snap);

// Change codes of the edit panel.
enum TGanttChange : int {
    gcType = 0,
    gcStart = 1,
    gcEnd = 2,
    gcUseWorkDays = 3,
    gcWorkDays = 4,
    gcUseActual = 5,
    gcActualEnd = 6,
    gcActualDays = 7,
    gcAllValues = 8,
};

// What the edit panel holds, read once per change.
struct TGanttPanelValues {
    uint8_t Type = 0;
    TDateTime S = 0; // start of the start picker's day
    TDateTime SE = 0; // end of the start picker's day
    TDateTime E = 0; // end of the end picker's day
    bool UseWorkDays = false;
    int32_t W = 1;
    bool UseActual = false;
    TDateTime A = 0; // end of the actual-end picker's day
    int32_t AD = 1;
};

// One change of the panel applied to a container's edited copy and its time item; false
// when the change does not apply to it.
bool ApplyGanttValue(
    TGantData& data, plat::GanttTimeItem& item, int change, const TGanttPanelValues& panel);
// Every edited value of one container copied onto another (a twin) and its item.
void CopyGanttValues(const TGantData& from, TGantData& to, plat::GanttTimeItem* toItem);

// A mouse move or resize of an editable item, its start and stop as dropped. dateAtX18
// gives the date 18 pixels right of a date (the width of a point's diamond).
void ApplyGanttDrag(TGantData& data, plat::GanttTimeItem& item, bool snap,
    const std::function<TDateTime(TDateTime)>& dateAtX18);
// A drag of an item the user may not change: the item goes back to the stored dates.
void UndoGanttDrag(TTaskBase& task, plat::GanttTimeItem& item);

// One merged blocked period.
class TGantBlockData {
public:
    TDateTime Start = 0;
    TDateTime End = 0;
    uint16_t WorkingDays = 0;
};

// The blocked periods of one line-up: the selected Period Blocks, merged.
class TGantBlocks {
public:
    void Add(const TGantData& block);
    void Merge();
    // A working-day bar that runs into blocks is lengthened by their working days, at the
    // end (forward) or at the start (backward); other bars keep their dates.
    void StretchForward(TGantData& bar) const;
    void StretchBackward(TGantData& bar) const;
    int Count() const { return static_cast<int>(blocks_.size()); }
    const TGantBlockData& Block(int index) const { return blocks_[static_cast<size_t>(index)]; }

private:
    std::vector<TGantBlockData> blocks_;
};

// The two passes of the line-up over the bars in tree order; each bar's index in the list
// is handed to copyToTwins once the bar is placed.
void LineUpForward(const std::vector<TGantData*>& bars, TDateTime anchor, bool snap,
    const TGantBlocks& blocks, const std::function<void(size_t bar)>& copyToTwins);
void LineUpBackward(const std::vector<TGantData*>& bars, TDateTime anchor, bool snap,
    const TGantBlocks& blocks, const std::function<void(size_t bar)>& copyToTwins);

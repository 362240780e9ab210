#include "client/detail/srcGanttRules.h"

#include "foundation/srcPrjDataTask.h"
#include "platform/ui/GanttChart.h"

#include <algorithm>

namespace {

int64_t WholeDays(TDateTime from, TDateTime to) {
    return DayOf(to) - DayOf(from);
}

TDateTime EndOfDayAfter(TDateTime day, int64_t days) {
    return EndOfTheDay(static_cast<double>(DayOf(day) + days));
}

TDateTime StartOfDayAfter(TDateTime day, int64_t days) {
    return StartOfTheDay(static_cast<double>(DayOf(day) + days));
}

bool IsBar(uint8_t type) {
    return type == dkPeriod || type == dkPeriodBlock;
}

// With the working-days flag off the actual end keeps its whole-day distance from the old
// edited start, and its count follows.
void KeepActualDistance(TGantData& data, TDateTime oldStart, TDateTime newStart) {
    if (data.EditUseActual) {
        data.EditActualEnd = EndOfDayAfter(newStart, WholeDays(oldStart, data.EditActualEnd));
        data.EditActualDays = StoreDays(CountWorkDays(newStart, data.EditActualEnd));
    }
}

void TakeItemDates(TGantData& data, const plat::GanttTimeItem& item) {
    data.EditStart = item.Start;
    data.EditEnd = item.Stop;
}

} // namespace

void FillEditedCopy(TTaskBase& task) {
    task.EditDateKind = task.DateKind;
    task.EditStart = StartOfTheDay(task.StartDate);
    task.EditEnd = EndOfTheDay(task.DateKind == dkPoint ? task.StartDate : task.EndDate);
    task.EditUseWorkingDays = task.UseWorkingDays;
    task.EditWorkingDays = task.WorkingDays;
    task.EditUseActual = task.UseActual;
    task.EditActualEnd = EndOfTheDay(task.ActualEndDate);
    task.EditActualDays = task.ActualDays;
}

bool IsGanttChanged(const TTaskBase& t) {
    // A point's end is its start's day: a stored end of another day is no edit.
    const bool point = t.EditDateKind == dkPoint && t.DateKind == dkPoint;
    return t.EditDateKind != t.DateKind || DayOf(t.EditStart) != DayOf(t.StartDate)
        || (!point && DayOf(t.EditEnd) != DayOf(t.EndDate))
        || t.EditUseWorkingDays != t.UseWorkingDays || t.EditWorkingDays != t.WorkingDays
        || t.EditUseActual != t.UseActual || DayOf(t.EditActualEnd) != DayOf(t.ActualEndDate)
        || t.EditActualDays != t.ActualDays;
}

bool HasGanttDates(const TGantData& d) {
    if (d.EditDateKind == dkNone || DayOf(d.EditStart) == 0) {
        return false;
    }
    return d.EditDateKind == dkPoint || DayOf(d.EditEnd) != 0;
}

uint16_t StoreDays(int32_t days) {
    return static_cast<uint16_t>(std::clamp<int32_t>(days, 0, 0xFFFF));
}

TDateTime SnapStart(TDateTime date, bool snap) {
    if (!snap) {
        return date;
    }
    static constexpr int shift[8] = { 0, 0, -1, -2, 4, 3, 2, 1 };
    return date + shift[DayOfWeekOf(date)];
}

TDateTime SnapEnd(TDateTime date, bool snap) {
    if (!snap) {
        return date;
    }
    static constexpr int shift[8] = { 0, -3, -4, 2, 1, 0, -1, -2 };
    return date + shift[DayOfWeekOf(date)];
}

namespace {

bool applyValue(TGantData& d, plat::GanttTimeItem& item, int change, const TGanttPanelValues& p) {
    const uint8_t type = d.EditDateKind;
    switch (change) {
    case gcType:
        if (p.Type == type) {
            return false;
        }
        d.EditDateKind = p.Type;
        if (p.Type == dkNone) {
            return true;
        }
        d.EditStart = p.S;
        d.EditEnd = p.SE;
        d.EditUseWorkingDays = true;
        d.EditWorkingDays = StoreDays(CountWorkDays(p.S, p.SE));
        d.EditUseActual = false;
        d.EditActualEnd = p.SE;
        d.EditActualDays = d.EditWorkingDays;
        item.Start = p.S;
        item.Stop = p.SE;
        item.Selected = true;
        return true;
    case gcStart:
        if (type == dkPoint) {
            item.Start = p.S;
            item.Stop = p.SE;
            TakeItemDates(d, item);
            return true;
        }
        if (!IsBar(type)) {
            return false;
        }
        if (d.EditUseWorkingDays) {
            item.Start = p.S;
            item.Stop = EndAfterWorkDays(p.S, d.EditWorkingDays);
            if (d.EditUseActual) {
                d.EditActualEnd = EndAfterWorkDays(p.S, d.EditActualDays);
            }
        } else {
            const TDateTime oldStart = d.EditStart;
            item.Start = p.S > d.EditEnd ? StartOfTheDay(d.EditEnd) : p.S;
            d.EditWorkingDays = StoreDays(CountWorkDays(item.Start, item.Stop));
            KeepActualDistance(d, oldStart, item.Start);
        }
        TakeItemDates(d, item);
        return true;
    case gcEnd:
        if (!IsBar(type)) {
            return false;
        }
        if (d.EditUseWorkingDays) {
            item.Stop = p.E;
            item.Start = StartBeforeWorkDays(p.E, d.EditWorkingDays);
            if (d.EditUseActual) {
                d.EditActualEnd = EndAfterWorkDays(item.Start, d.EditActualDays);
            }
        } else {
            item.Stop = p.E < d.EditStart ? EndOfTheDay(d.EditStart) : p.E;
            d.EditWorkingDays = StoreDays(CountWorkDays(item.Start, item.Stop));
        }
        TakeItemDates(d, item);
        return true;
    case gcUseWorkDays:
        if (!IsBar(type)) {
            return false;
        }
        d.EditUseWorkingDays = p.UseWorkDays;
        return true;
    case gcWorkDays:
        if (!IsBar(type)) {
            return false;
        }
        d.EditWorkingDays = StoreDays(p.W);
        item.Stop = EndAfterWorkDays(item.Start, p.W);
        TakeItemDates(d, item);
        return true;
    case gcUseActual:
        if (type != dkPeriod) {
            return false;
        }
        d.EditUseActual = p.UseActual;
        if (p.UseActual) {
            d.EditActualEnd = EndOfTheDay(d.EditStart);
            d.EditActualDays = StoreDays(CountWorkDays(d.EditStart, d.EditActualEnd));
        }
        return true;
    case gcActualEnd:
        if (type != dkPeriod || !d.EditUseActual) {
            return false;
        }
        d.EditActualEnd = p.A < d.EditStart ? EndOfTheDay(d.EditStart) : p.A;
        d.EditActualDays = StoreDays(CountWorkDays(d.EditStart, d.EditActualEnd));
        return true;
    case gcActualDays:
        if (type != dkPeriod || !d.EditUseActual) {
            return false;
        }
        d.EditActualDays = StoreDays(p.AD);
        d.EditActualEnd = EndAfterWorkDays(d.EditStart, p.AD);
        return true;
    case gcAllValues:
        d.EditDateKind = p.Type;
        d.EditStart = p.S;
        d.EditEnd = p.E;
        d.EditUseWorkingDays = p.UseWorkDays;
        d.EditWorkingDays = StoreDays(p.W);
        d.EditUseActual = p.UseActual;
        d.EditActualEnd = p.A;
        d.EditActualDays = StoreDays(p.AD);
        item.Start = p.S;
        item.Stop = p.E;
        return true;
    default:
        return false;
    }
}

} // namespace

bool ApplyGanttValue(
    TGantData& d, plat::GanttTimeItem& item, int change, const TGanttPanelValues& p) {
    if (!applyValue(d, item, change, p)) {
        return false;
    }
    item.Visible = HasGanttDates(d);
    return true;
}

void CopyGanttValues(const TGantData& from, TGantData& to, plat::GanttTimeItem* toItem) {
    to.EditDateKind = from.EditDateKind;
    to.EditStart = from.EditStart;
    to.EditEnd = from.EditEnd;
    to.EditUseWorkingDays = from.EditUseWorkingDays;
    to.EditWorkingDays = from.EditWorkingDays;
    to.EditUseActual = from.EditUseActual;
    to.EditActualEnd = from.EditActualEnd;
    to.EditActualDays = from.EditActualDays;
    if (toItem) {
        toItem->Start = from.EditStart;
        toItem->Stop = from.EditEnd;
        toItem->Visible = HasGanttDates(from);
    }
}

void ApplyGanttDrag(TGantData& d, plat::GanttTimeItem& item, bool snap,
    const std::function<TDateTime(TDateTime)>& dateAtX18) {
    if (d.EditDateKind == dkPoint) {
        if (item.Start == d.EditStart) {
            return;
        }
        item.Start = StartOfTheDay(SnapStart(item.Start, snap));
        item.Stop = dateAtX18(item.Start);
        d.EditStart = item.Start;
        d.EditEnd = EndOfTheDay(item.Start);
        return;
    }
    if (!IsBar(d.EditDateKind)) {
        return;
    }
    if (d.EditUseWorkingDays) {
        // The bar counts working days: whichever end was dragged, they stay.
        item.Start = StartOfTheDay(SnapStart(item.Start, snap));
        item.Stop = EndAfterWorkDays(item.Start, d.EditWorkingDays);
        if (d.EditUseActual) {
            d.EditActualEnd = EndAfterWorkDays(item.Start, d.EditActualDays);
            if (d.EditActualDays == 0) {
                d.EditActualDays = StoreDays(CountWorkDays(item.Start, d.EditActualEnd));
            }
        }
        if (d.EditWorkingDays == 0) {
            d.EditWorkingDays = StoreDays(CountWorkDays(item.Start, item.Stop));
        }
    } else {
        const int64_t oldLength = WholeDays(d.EditStart, d.EditEnd);
        const int64_t newLength = WholeDays(item.Start, item.Stop);
        const TDateTime oldStart = d.EditStart;
        item.Start = StartOfTheDay(SnapStart(item.Start, snap));
        if (newLength == oldLength) {
            item.Stop = EndOfDayAfter(item.Start, oldLength);
        } else {
            item.Stop = EndOfTheDay(SnapEnd(item.Stop, snap));
            if (item.Start >= item.Stop) {
                item.Stop = EndOfTheDay(item.Start);
            }
        }
        d.EditWorkingDays = StoreDays(CountWorkDays(item.Start, item.Stop));
        KeepActualDistance(d, oldStart, item.Start);
    }
    TakeItemDates(d, item);
}

void UndoGanttDrag(TTaskBase& task, plat::GanttTimeItem& item) {
    // Back to the dates the row was built with, whole days as the bar shows them.
    task.EditStart = StartOfTheDay(task.StartDate);
    task.EditEnd = EndOfTheDay(task.EditDateKind == dkPoint ? task.StartDate : task.EndDate);
    item.Start = task.EditStart;
    item.Stop = task.EditEnd;
}

void TGantBlocks::Add(const TGantData& block) {
    blocks_.push_back({ block.EditStart, block.EditEnd, 0 });
}

void TGantBlocks::Merge() {
    if (blocks_.size() > 1) {
        std::stable_sort(
            blocks_.begin(), blocks_.end(), [](const TGantBlockData& a, const TGantBlockData& b) {
                return a.Start != b.Start ? a.Start < b.Start : a.End < b.End;
            });
    }
    for (size_t i = blocks_.size(); i-- > 1;) {
        TGantBlockData& earlier = blocks_[i - 1];
        const TGantBlockData& later = blocks_[i];
        if (earlier.End + 1 > later.Start) {
            earlier.End = std::max(earlier.End, later.End);
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (TGantBlockData& block : blocks_) {
        block.WorkingDays = StoreDays(CountWorkDays(block.Start, block.End));
    }
}

void TGantBlocks::StretchForward(TGantData& bar) const {
    if (!bar.EditUseWorkingDays) {
        return;
    }
    const TDateTime start = bar.EditStart;
    TDateTime stop = bar.EditEnd;
    // Each block a bar runs into adds its days to those of the blocks before it.
    int32_t extra = 0;
    // Merged blocks are sorted and apart, so only those from the first ending at or after the
    // start up to the first beginning after the stop can meet the bar.
    auto first = std::partition_point(
        blocks_.begin(), blocks_.end(), [start](const TGantBlockData& b) { return b.End < start; });
    for (auto it = first; it != blocks_.end() && it->Start <= stop; ++it) {
        const TGantBlockData& b = *it;
        int32_t x = 0;
        if (b.Start < start && start < b.End && stop > b.End) {
            x = CountWorkDays(start, b.End);
        } else if (start <= b.Start && stop >= b.End) {
            x = b.WorkingDays;
        } else if (start < b.Start && b.Start < stop && stop < b.End) {
            x = b.WorkingDays;
        } else if (start >= b.Start && stop <= b.End) {
            x = CountWorkDays(start, b.End);
        }
        if (x > 0) {
            extra += x;
            stop = EndAfterWorkDays(start, bar.EditWorkingDays + extra);
        }
    }
    bar.EditEnd = stop;
}

void TGantBlocks::StretchBackward(TGantData& bar) const {
    if (!bar.EditUseWorkingDays) {
        return;
    }
    TDateTime start = bar.EditStart;
    const TDateTime stop = bar.EditEnd;
    int32_t extra = 0;
    auto last = std::partition_point(blocks_.begin(), blocks_.end(),
        [stop](const TGantBlockData& b) { return b.Start <= stop; });
    for (auto it = std::make_reverse_iterator(last); it != blocks_.rend() && it->End >= start;
         ++it) {
        const TGantBlockData& b = *it;
        int32_t x = 0;
        if (b.Start < start && start < b.End && stop > b.End) {
            x = b.WorkingDays;
        } else if (start <= b.Start && stop >= b.End) {
            x = b.WorkingDays;
        } else if (start < b.Start && b.Start < stop && stop < b.End) {
            x = CountWorkDays(b.Start, stop);
        } else if (start >= b.Start && stop <= b.End) {
            x = CountWorkDays(b.Start, stop);
        }
        if (x > 0) {
            extra += x;
            start = StartBeforeWorkDays(stop, bar.EditWorkingDays + extra);
        }
    }
    bar.EditStart = start;
}

void LineUpForward(const std::vector<TGantData*>& bars, TDateTime anchor, bool snap,
    const TGantBlocks& blocks, const std::function<void(size_t bar)>& copyToTwins) {
    for (size_t index = 0; index < bars.size(); ++index) {
        TGantData& b = *bars[index];
        if (b.EditUseWorkingDays) {
            b.EditStart = anchor;
            b.EditEnd = EndAfterWorkDays(anchor, b.EditWorkingDays);
            if (b.EditUseActual) {
                b.EditActualEnd = EndAfterWorkDays(anchor, b.EditActualDays);
            }
        } else {
            const int64_t length = WholeDays(b.EditStart, b.EditEnd);
            const TDateTime oldStart = b.EditStart;
            b.EditStart = anchor;
            b.EditEnd = EndOfDayAfter(anchor, length);
            b.EditWorkingDays = StoreDays(CountWorkDays(b.EditStart, b.EditEnd));
            KeepActualDistance(b, oldStart, b.EditStart);
        }
        blocks.StretchForward(b);
        if (copyToTwins) {
            copyToTwins(index);
        }
        anchor = StartOfDayAfter(b.EditUseActual ? b.EditActualEnd : b.EditEnd, 1);
        if (snap) {
            anchor = SnapStart(anchor, DayOfWeekOf(anchor) > 5);
        }
    }
}

void LineUpBackward(const std::vector<TGantData*>& bars, TDateTime anchor, bool snap,
    const TGantBlocks& blocks, const std::function<void(size_t bar)>& copyToTwins) {
    for (size_t index = bars.size(); index-- > 0;) {
        TGantData& b = *bars[index];
        const int64_t planned = WholeDays(b.EditStart, b.EditEnd);
        if (b.EditUseWorkingDays && b.EditUseActual) {
            b.EditStart = StartBeforeWorkDays(anchor, b.EditActualDays);
            b.EditEnd = EndAfterWorkDays(b.EditStart, b.EditWorkingDays);
            b.EditActualEnd = anchor;
        } else if (b.EditUseWorkingDays) {
            b.EditEnd = anchor;
            b.EditStart = StartBeforeWorkDays(anchor, b.EditWorkingDays);
        } else if (b.EditUseActual) {
            const int64_t actual = WholeDays(b.EditStart, b.EditActualEnd);
            b.EditStart = StartOfDayAfter(anchor, -actual);
            b.EditEnd = EndOfDayAfter(b.EditStart, planned);
            b.EditWorkingDays = StoreDays(CountWorkDays(b.EditStart, b.EditEnd));
            b.EditActualEnd = anchor;
            b.EditActualDays = StoreDays(CountWorkDays(b.EditStart, b.EditActualEnd));
        } else {
            b.EditEnd = anchor;
            b.EditStart = StartOfDayAfter(anchor, -planned);
            b.EditWorkingDays = StoreDays(CountWorkDays(b.EditStart, b.EditEnd));
        }
        blocks.StretchBackward(b);
        if (copyToTwins) {
            copyToTwins(index);
        }
        anchor = EndOfDayAfter(b.EditStart, -1);
        if (snap && DayOfWeekOf(anchor) > 5) {
            // Saturday back 1, Sunday back 2: to the Friday.
            anchor -= DayOfWeekOf(anchor) - 5;
        }
    }
}

/*
 * Loads, saves and scales the saved window layout: rectangles, panel sizes, visibility flags and
 * list column widths. One table, VisitKeys, names each key with its field, default and scaling,
 * and reading, writing and scaling all walk it with their own visitor, so a key added there takes
 * part in all three. Reading also notes in savedKeys_ which keys held a usable value.
 * ScaleDefaults relies on that record, so it belongs after the load and leaves the user's own
 * sizes alone.
 */
#include "client/session/srcPositionConfig.h"

#include "client/session/srcSettingsFile.h"

#include <type_traits>

namespace {

// Paired by index with kLogColumnDefaults and LogColumnWidths: LCW_TITLE at index 2 has the
// default 220. Reordering one array alone would give widths to the wrong columns.
constexpr std::array<const char*, 7> kLogColumnKeys
    = { "LCW_FILE", "LCW_NO", "LCW_TITLE", "LCW_DATE", "LCW_VIEW", "LCW_SIZE", "LCW_USER" };
constexpr std::array<int32_t, 7> kLogColumnDefaults = { 24, 30, 220, 120, 50, 70, 100 };
constexpr std::array<int32_t, 2> kPrjColumnDefaults = { 170, 50 };
constexpr std::array<int32_t, 6> kRepoFileColumnDefaults = { 30, 200, 70, 100, 120, 100 };
constexpr std::array<int32_t, 5> kQueueColumnDefaults = { 200, 200, 70, 80, 100 };

// A key that is written but never read back.
constexpr bool kWriteOnly = false;

} // namespace

// Only coordinates may be negative: -5 stays -5 as a Coordinate, but as a Size it gives the
// fallback. Both limits are inclusive, and the fallback itself is returned unchecked.
int32_t SaneSavedValue(TSavedKind kind, int32_t value, int32_t fallback) {
    const int32_t least = kind == TSavedKind::Coordinate ? -MaxSavedExtent : 0;
    return value >= least && value <= MaxSavedExtent ? value : fallback;
}

// Every key in write order: visit(key, field, default, read back, kind, scaling); the kind
// and the scaling of a flag are not looked at.
template <class Self, class Visitor>
void TPositionConfig::VisitKeys(Self& self, Visitor&& visitKey) {
    constexpr TSavedKind place = TSavedKind::Coordinate;
    constexpr TSavedKind size = TSavedKind::Size;
    constexpr TDefaultScale fixed = TDefaultScale::Fixed;
    constexpr TDefaultScale wide = TDefaultScale::Width;
    constexpr TDefaultScale high = TDefaultScale::Height;
    // The kind moves to the end here so that plain sizes and flags can leave it out; only the
    // rectangles pass it.
    auto visit = [&](const std::string& key, auto& field, auto def, bool readBack,
                     TDefaultScale scaling, TSavedKind kind = TSavedKind::Size) {
        visitKey(key, field, def, readBack, kind, scaling);
    };
    auto rect = [&](const char* prefix, auto& r) {
        const std::string p = prefix;
        visit(p + "WLEFT", r.Left, 0, true, fixed, place);
        visit(p + "WTOP", r.Top, 0, true, fixed, place);
        // Despite the key names, WRIGHT and WBOTTOM hold the width and height, not the right and
        // bottom edges.
        visit(p + "WRIGHT", r.Width, 0, true, fixed, size);
        visit(p + "WBOTTOM", r.Height, 0, true, fixed, size);
    };
    // The first column of the log and file lists holds an image alone.
    auto columns = [&](const auto& key, auto& widths, const auto& defaults, bool imageFirst) {
        // The loop runs over the widths, so the defaults need at least as many entries.
        for (size_t i = 0; i < widths.size(); ++i) {
            visit(key(i), widths[i], defaults[i], true, imageFirst && i == 0 ? fixed : wide);
        }
    };
    const auto numbered = [](const char* prefix) {
        return [prefix](size_t i) { return prefix + std::to_string(i); };
    };
    visit("TASK_CATE_WIDTH", self.TaskCateWidth, 212, true, wide);
    visit("TASK_CATE_HEIGHT", self.TaskCateHeight, 181, true, high);
    visit("TASK_LOGS_HEIGHT", self.TaskLogsHeight, 200, true, high);
    visit("TASK_LOGS_LIST", self.TaskLogsList, true, true, fixed);
    visit("LOGS_ATTACH_WIDTH", self.LogsAttachWidth, 230, true, wide);
    visit("LOGS_ATTACH_LIST", self.LogsAttachList, true, true, fixed);
    // Stores the same flag as LOGS_ATTACH_LIST under a second key. Reading it back would overwrite
    // the value just loaded from the first.
    visit("TASK_LOGS_ATTACH", self.LogsAttachList, true, kWriteOnly, fixed);
    rect("DETAIL_", self.DetailRect);
    rect("PRJ_TOOL_", self.PrjToolRect);
    // The Owner column keeps its width: the Name column takes what is left.
    visit("TREE_COLUMN_WIDTH", self.TreeColumnWidth, 100, true, fixed);
    rect("MAIN_", self.MainRect);
    visit("REPO_SVR_HEIGHT", self.RepoSvrHeight, 247, true, high);
    visit("BUDDY_VISIBLE", self.BuddyVisible, true, true, fixed);
    visit("BUDDY_WIDTH", self.BuddyWidth, 100, true, wide);
    visit("MEMO_VISIBLE", self.MemoVisible, true, true, fixed);
    visit("MEMO_HEIGHT", self.MemoHeight, 100, true, high);
    columns([](size_t i) { return std::string(kLogColumnKeys[i]); }, self.LogColumnWidths,
        kLogColumnDefaults, true);
    columns(numbered("PCW"), self.PrjColumnWidths, kPrjColumnDefaults, false);
    columns(numbered("RFW"), self.RepoFileColumnWidths, kRepoFileColumnDefaults, true);
    columns(numbered("QCW"), self.QueueColumnWidths, kQueueColumnDefaults, false);
}

void TPositionConfig::LoadFromFile(const std::string& path) {
    TStreamData data;
    data.LoadFromFile(path);
    data.Rewind();
    ReadFromStream(data);
}

// Starts savedKeys_ afresh, so nothing from an earlier load counts as saved. DetailDocked is not
// stored but derived from the rectangles: a tool window at Left 100 with Width 300 is docked to a
// detail window at Left 400 if Top and Height match. All-zero rectangles also count as docked.
void TPositionConfig::ReadFromStream(TStreamData& data) {
    savedKeys_.clear();
    VisitKeys(
        *this, [&](const std::string& key, auto& field, auto def, bool readBack, TSavedKind kind,
                   TDefaultScale) {
            if (!readBack) {
                return;
            }
            using Field = std::remove_reference_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, bool>) {
                field = data.ReadBoolByName(key, def);
            } else {
                const int32_t read = data.ReadIntegerByName(key, def);
                field = SaneSavedValue(kind, read, def);
                // A torn value is the default's, and takes the default's scaling.
                if (field != read) {
                    return;
                }
            }
            // Asks about the read just made for this key, so no other lookup may come in between.
            // A key that was absent stays out of savedKeys_ and its default can still be scaled.
            if (data.LastLookup() == TLookupResult::Found) {
                savedKeys_.insert(key);
            }
        });
    // In 64 bits: a damaged file must not overflow the sum.
    DetailDocked = int64_t { PrjToolRect.Left } + PrjToolRect.Width == DetailRect.Left
        && DetailRect.Top == PrjToolRect.Top && DetailRect.Height == PrjToolRect.Height;
}

bool TPositionConfig::SaveToFile(const std::string& path) const {
    TStreamData data;
    WriteToStream(data);
    return SaveSettingsFile(data, path);
}

void TPositionConfig::WriteToStream(TStreamData& data) const {
    VisitKeys(
        *this, [&](const std::string& key, const auto& field, auto def, bool, TSavedKind kind,
                   TDefaultScale) {
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, bool>) {
                data.WriteBoolByName(field, key);
            } else {
                // An out-of-range field is written as its unscaled default.
                data.WriteIntegerByName(SaneSavedValue(kind, field, def), key);
            }
        });
}

// Call once per load: savedKeys_ is not updated here, so a second call would scale the same fields
// again. The choice goes by key, not by value: a stored TASK_CATE_WIDTH of 212 stays 212, while a
// missing one starts at 212 and is scaled.
void TPositionConfig::ScaleDefaults(const plat::FormScale& scale) {
    VisitKeys(*this,
        [&](const std::string& key, auto& field, auto, bool, TSavedKind, TDefaultScale scaling) {
            using Field = std::remove_reference_t<decltype(field)>;
            if constexpr (!std::is_same_v<Field, bool>) {
                if (scaling != TDefaultScale::Fixed && !savedKeys_.contains(key)) {
                    field = scaling == TDefaultScale::Width ? scale.Width(field)
                                                            : scale.Height(field);
                }
            }
        });
}

// An index outside 0 to 6 gives an empty string; the sign is tested before the cast to size_t.
std::string TPositionConfig::LogColumnKey(int index) {
    return index >= 0 && index < static_cast<int>(kLogColumnKeys.size())
        ? kLogColumnKeys[static_cast<size_t>(index)]
        : std::string();
}

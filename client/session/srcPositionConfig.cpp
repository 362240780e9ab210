#include "client/session/srcPositionConfig.h"

#include "client/session/srcSettingsFile.h"

#include <type_traits>

namespace {

constexpr std::array<const char*, 7> kLogColumnKeys
    = { "LCW_FILE", "LCW_NO", "LCW_TITLE", "LCW_DATE", "LCW_VIEW", "LCW_SIZE", "LCW_USER" };
constexpr std::array<int32_t, 7> kLogColumnDefaults = { 24, 30, 220, 120, 50, 70, 100 };
constexpr std::array<int32_t, 2> kPrjColumnDefaults = { 170, 50 };
constexpr std::array<int32_t, 6> kRepoFileColumnDefaults = { 30, 200, 70, 100, 120, 100 };
constexpr std::array<int32_t, 5> kQueueColumnDefaults = { 200, 200, 70, 80, 100 };

// A key that is written but never read back.
constexpr bool kWriteOnly = false;

} // namespace

int32_t SaneSavedValue(TSavedKind kind, int32_t value, int32_t fallback) {
    const int32_t least = kind == TSavedKind::Coordinate ? -MaxSavedExtent : 0;
    return value >= least && value <= MaxSavedExtent ? value : fallback;
}

// Every key in write order: visit(key, field, default, read back, kind); the kind of a flag
// is not looked at.
template <class Self, class Visitor>
void TPositionConfig::VisitKeys(Self& self, Visitor&& visitKey) {
    constexpr TSavedKind place = TSavedKind::Coordinate;
    constexpr TSavedKind size = TSavedKind::Size;
    auto visit
        = [&](const std::string& key, auto& field, auto def, bool readBack,
              TSavedKind kind = TSavedKind::Size) { visitKey(key, field, def, readBack, kind); };
    auto rect = [&](const char* prefix, auto& r) {
        const std::string p = prefix;
        visit(p + "WLEFT", r.Left, 0, true, place);
        visit(p + "WTOP", r.Top, 0, true, place);
        visit(p + "WRIGHT", r.Width, 0, true, size);
        visit(p + "WBOTTOM", r.Height, 0, true, size);
    };
    auto columns = [&](const char* prefix, auto& widths, const auto& defaults) {
        for (size_t i = 0; i < widths.size(); ++i) {
            visit(prefix + std::to_string(i), widths[i], defaults[i], true);
        }
    };
    visit("TASK_CATE_WIDTH", self.TaskCateWidth, 212, true);
    visit("TASK_CATE_HEIGHT", self.TaskCateHeight, 181, true);
    visit("TASK_LOGS_HEIGHT", self.TaskLogsHeight, 200, true);
    visit("TASK_LOGS_LIST", self.TaskLogsList, true, true);
    visit("LOGS_ATTACH_WIDTH", self.LogsAttachWidth, 230, true);
    visit("LOGS_ATTACH_LIST", self.LogsAttachList, true, true);
    visit("TASK_LOGS_ATTACH", self.LogsAttachList, true, kWriteOnly);
    rect("DETAIL_", self.DetailRect);
    rect("PRJ_TOOL_", self.PrjToolRect);
    visit("TREE_COLUMN_WIDTH", self.TreeColumnWidth, 100, true);
    rect("MAIN_", self.MainRect);
    visit("REPO_SVR_HEIGHT", self.RepoSvrHeight, 247, true);
    visit("BUDDY_VISIBLE", self.BuddyVisible, true, true);
    visit("BUDDY_WIDTH", self.BuddyWidth, 100, true);
    visit("MEMO_VISIBLE", self.MemoVisible, true, true);
    visit("MEMO_HEIGHT", self.MemoHeight, 100, true);
    for (size_t i = 0; i < kLogColumnKeys.size(); ++i) {
        visit(kLogColumnKeys[i], self.LogColumnWidths[i], kLogColumnDefaults[i], true);
    }
    columns("PCW", self.PrjColumnWidths, kPrjColumnDefaults);
    columns("RFW", self.RepoFileColumnWidths, kRepoFileColumnDefaults);
    columns("QCW", self.QueueColumnWidths, kQueueColumnDefaults);
}

void TPositionConfig::LoadFromFile(const std::string& path) {
    TStreamData data;
    data.LoadFromFile(path);
    data.Rewind();
    ReadFromStream(data);
}

void TPositionConfig::ReadFromStream(TStreamData& data) {
    savedKeys_.clear();
    VisitKeys(
        *this, [&](const std::string& key, auto& field, auto def, bool readBack, TSavedKind kind) {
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
        *this, [&](const std::string& key, const auto& field, auto def, bool, TSavedKind kind) {
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::is_same_v<Field, bool>) {
                data.WriteBoolByName(field, key);
            } else {
                data.WriteIntegerByName(SaneSavedValue(kind, field, def), key);
            }
        });
}

void TPositionConfig::ScaleDefaults(const plat::FormScale& scale) {
    const auto width = [&](const std::string& key, int32_t& field) {
        if (!savedKeys_.contains(key)) {
            field = scale.Width(field);
        }
    };
    const auto height = [&](const std::string& key, int32_t& field) {
        if (!savedKeys_.contains(key)) {
            field = scale.Height(field);
        }
    };
    width("TASK_CATE_WIDTH", TaskCateWidth);
    height("TASK_CATE_HEIGHT", TaskCateHeight);
    height("TASK_LOGS_HEIGHT", TaskLogsHeight);
    width("LOGS_ATTACH_WIDTH", LogsAttachWidth);
    height("REPO_SVR_HEIGHT", RepoSvrHeight);
    width("BUDDY_WIDTH", BuddyWidth);
    height("MEMO_HEIGHT", MemoHeight);
    // LCW_FILE and RFW0 hold an image.
    for (size_t i = 1; i < LogColumnWidths.size(); ++i) {
        width(kLogColumnKeys[i], LogColumnWidths[i]);
    }
    for (size_t i = 0; i < PrjColumnWidths.size(); ++i) {
        width("PCW" + std::to_string(i), PrjColumnWidths[i]);
    }
    for (size_t i = 1; i < RepoFileColumnWidths.size(); ++i) {
        width("RFW" + std::to_string(i), RepoFileColumnWidths[i]);
    }
    for (size_t i = 0; i < QueueColumnWidths.size(); ++i) {
        width("QCW" + std::to_string(i), QueueColumnWidths[i]);
    }
}

std::string TPositionConfig::LogColumnKey(int index) {
    return index >= 0 && index < static_cast<int>(kLogColumnKeys.size())
        ? kLogColumnKeys[static_cast<size_t>(index)]
        : std::string();
}

#include "client/messaging/srcMemoStatus.h"

#include "client/messaging/srcMemoForm.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcSettingsFile.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"

#include <algorithm>
#include <filesystem>

bool TMemoStatus::SaveToFile(const std::string& path, const TMemoList& memos,
    const std::string& userId, int32_t userNo) {
    TStreamData data;
    data.WriteIntegerByName(userNo, "USERNO");
    data.WriteStringByName(userId, "USERID");
    data.WriteIntegerByName(static_cast<int32_t>(memos.size()), "CNT");
    for (const auto& memo : memos) {
        if (memo->Window != nullptr) {
            memo->Window->StoreGeometry(*memo);
        }
        TStreamData row;
        row.WriteIntegerByName(memo->MemoNo, "NO");
        row.WriteIntegerByName(memo->Left, "LEFT");
        row.WriteIntegerByName(memo->Top, "TOP");
        row.WriteIntegerByName(memo->Width, "WIDTH");
        row.WriteIntegerByName(memo->Height, "HEIGHT");
        row.WriteBoolByName(memo->Window != nullptr, "OPEN");
        row.WriteBoolByName(memo->RolledUp, "MINI");
        data.WriteStream(row.Stream());
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    ForceFolders(folder);
    return SaveSettingsFile(data, path);
}

void TMemoStatus::LoadFromFile(const std::string& path, const TMemoList& memos,
    const std::string& userId, int32_t userNo) {
    open_.clear();
    if (!std::filesystem::exists(path)) {
        return;
    }
    TStreamData data;
    if (!LoadStateFile(data, path) || data.ReadIntegerByName("USERNO", 0) != userNo
        || data.ReadStringByName("USERID") != userId) {
        return;
    }
    const int32_t count = data.ReadIntegerByName("CNT", 0);
    for (int32_t i = 0; i < count && !data.AtEnd(); ++i) {
        plat::MemoryStream bytes;
        if (!data.ReadStream(bytes)) {
            break;
        }
        TStreamData row(bytes);
        const int32_t no = row.ReadIntegerByName("NO", 0);
        const auto it = std::find_if(memos.begin(), memos.end(),
            [no](const std::unique_ptr<TMemoHead>& memo) { return memo->MemoNo == no; });
        if (it == memos.end()) {
            continue;
        }
        TMemoHead& memo = **it;
        // A place or size no screen can hold keeps the one the note has.
        const auto read = [&row](const char* key, TSavedKind kind, int32_t& value) {
            value = SaneSavedValue(kind, row.ReadIntegerByName(key, value), value);
        };
        read("LEFT", TSavedKind::Coordinate, memo.Left);
        read("TOP", TSavedKind::Coordinate, memo.Top);
        read("WIDTH", TSavedKind::Size, memo.Width);
        read("HEIGHT", TSavedKind::Size, memo.Height);
        const bool open = row.ReadBoolByName("OPEN", false);
        memo.RolledUp = row.ReadBoolByName("MINI", memo.RolledUp);
        if (open) {
            open_.push_back(&memo);
        }
    }
}

TMemoHead* TMemoStatus::GetOpenHead(int index) const {
    return index >= 0 && index < OpenCount() ? open_[static_cast<size_t>(index)] : nullptr;
}

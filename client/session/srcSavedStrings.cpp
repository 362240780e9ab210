#include "client/session/srcSavedStrings.h"

#include "client/session/srcSettingsFile.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QComboBox>

#include <filesystem>

void TSavedStrings::LoadFromFile(const std::string& path, int32_t userNo) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return;
    }
    TStreamData data;
    data.LoadFromFile(path);
    data.Rewind();
    ReadFromStream(data, userNo);
}

void TSavedStrings::ReadFromStream(TStreamData& data, int32_t userNo) {
    Strings.clear();
    if (data.ReadIntegerByName("UNO", 0) != userNo) {
        return;
    }
    const int32_t count = data.ReadIntegerByName("CNT", 0);
    ReadCountedEntries(
        data, count, [&] { return data.ReadString(); },
        [&](std::string text) { Strings.push_back(std::move(text)); });
}

bool TSavedStrings::SaveToFile(const std::string& path, int32_t userNo) const {
    TStreamData data;
    WriteToStream(data, userNo);
    return SaveSettingsFile(data, path);
}

void TSavedStrings::WriteToStream(TStreamData& data, int32_t userNo) const {
    data.WriteIntegerByName(userNo, "UNO");
    data.WriteIntegerByName(static_cast<int32_t>(Strings.size()), "CNT");
    for (const std::string& text : Strings) {
        data.WriteString(text);
    }
}

void TSavedStrings::FillComboBox(QComboBox& combo) const {
    combo.clear();
    for (const std::string& text : Strings) {
        combo.addItem(plat::AnsiCodec::ToUnicode(text));
    }
}

void TSavedStrings::LoadFromComboBox(const QComboBox& combo) {
    Strings.clear();
    for (int i = 0; i < combo.count(); ++i) {
        if (auto text = plat::AnsiCodec::FromUnicode(combo.itemText(i))) {
            Strings.push_back(std::move(*text));
        }
    }
}

void TSavedStrings::AddRecent(std::string_view text) {
    for (auto it = Strings.rbegin(); it != Strings.rend(); ++it) {
        if (SameText(*it, text)) {
            Strings.erase(std::next(it).base());
            break;
        }
    }
    Strings.insert(Strings.begin(), std::string(text));
    if (static_cast<int>(Strings.size()) > MaxCount) {
        Strings.pop_back();
    }
}

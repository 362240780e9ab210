#include "client/session/srcSavedStrings.h"

#include "client/session/srcSettingsFile.h"
#include "foundation/StateFile.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QComboBox>

void TSavedStrings::LoadFromFile(const std::string& path, int32_t userNo) {
    TStreamData data;
    if (LoadStateFile(data, path) && !ReadFromStream(data, userNo)) {
        Strings.clear();
        LogUnusableStateFile(path, "fewer entries than it counts");
    }
}

bool TSavedStrings::ReadFromStream(TStreamData& data, int32_t userNo) {
    Strings.clear();
    if (data.ReadIntegerByName("UNO", 0) != userNo) {
        return true;
    }
    const int32_t count = data.ReadIntegerByName("CNT", 0);
    const int32_t read = ReadCountedEntries(
        data, count, [&] { return data.ReadString(); },
        [&](std::string text) { Strings.push_back(std::move(text)); });
    return read == count && ReadToTheEnd(data);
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

#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <string>
#include <string_view>

class QComboBox;

// A most-recent-first history of short strings tied to one user number ("Address.lst",
// "Filters.lst").
class TSavedStrings {
public:
    static constexpr int MaxCount = 20;

    TSavedStrings() = default;
    virtual ~TSavedStrings() = default;

    // A missing file leaves the list as it is.
    void LoadFromFile(const std::string& path, int32_t userNo);
    // Empties the list; reads the entries only when "UNO" is the user number.
    // False when the list is the user's but ends short of its count.
    bool ReadFromStream(TStreamData& data, int32_t userNo);
    bool SaveToFile(const std::string& path, int32_t userNo) const;
    void WriteToStream(TStreamData& data, int32_t userNo) const;

    void FillComboBox(QComboBox& combo) const;
    // An item the code page cannot hold is left out.
    void LoadFromComboBox(const QComboBox& combo);

    // Moves the text to the front, dropping an entry equal but for letter case, and keeps
    // at most MaxCount entries.
    void AddRecent(std::string_view text);
    void Clear() { Strings.clear(); }

    TStringList Strings;
};

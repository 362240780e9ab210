/*
 * Translates between integers and their names by scanning a table from the front, so the first
 * match wins and a value or name without an entry gives nullopt.
 */
#include "document/IdentTables.h"

#include <algorithm>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Sizes are compared first because std::equal takes its length from a alone and would otherwise
// read past a shorter b.
bool SameTextAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return LowerAscii(x) == LowerAscii(y);
    });
}

std::optional<std::string_view> IntToIdent(int32_t value, TIdentTable table) {
    const auto it = std::find_if(
        table.begin(), table.end(), [value](const TIdentMapEntry& e) { return e.Value == value; });
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->Name;
}

std::optional<int32_t> IdentToInt(std::string_view name, TIdentTable table) {
    const auto it = std::find_if(table.begin(), table.end(),
        [name](const TIdentMapEntry& e) { return SameTextAscii(e.Name, name); });
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->Value;
}

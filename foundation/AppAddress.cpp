/*
 * Recognises, takes apart and builds in-app addresses as plain text, with no shared state.
 * ParseAppAddress finds the kind by the prefix, strips it, splits the rest at backslashes and
 * reads the first part as the item and what follows as folders or a log number. The Build
 * functions go the other way with the same prefixes and item formats.
 */
#include "foundation/AppAddress.h"

#include "foundation/Unit_EncDec.h"

#include <charconv>

namespace {

// Must equal the length of both address prefixes, because StripAddressPrefix cuts by it.
constexpr size_t PrefixLength = 5;

// Only text is lowered, so prefix must be given in lower case. Just A to Z are folded, independent
// of the locale.
bool SamePrefix(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Plain decimal, nothing around it.
bool ParseNumber(std::string_view text, int& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    int parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    // from_chars stops at the first foreign character, so end must have reached last: "12a", "
    // 12", an empty text and a number too large for int all fail, and value stays untouched.
    if (first == last || error != std::errc() || end != last) {
        return false;
    }
    value = parsed;
    return true;
}

// The parts between the separators, empty ones dropped.
std::vector<std::string> SplitNonEmpty(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.emplace_back(text.substr(start, end - start));
        }
        // Steps past the separator; after the last part start becomes size() + 1, which ends the
        // loop.
        start = end + 1;
    }
    return parts;
}

} // namespace

int GetAddressKind(std::string_view text) {
    if (SamePrefix(text, TaskAddressPrefix)) {
        return akTask;
    }
    if (SamePrefix(text, RepoAddressPrefix)) {
        return akRepo;
    }
    return akNone;
}

bool IsAppAddress(std::string_view text) {
    return GetAddressKind(text) != akNone;
}

// Goes by kind without looking at the prefix, so kind must come from GetAddressKind for the same
// text.
std::string StripAddressPrefix(std::string_view text, int kind) {
    if ((kind == akTask || kind == akRepo) && text.size() >= PrefixLength) {
        return std::string(text.substr(PrefixLength));
    }
    return std::string(text);
}

std::string FormatProjectItem(int mainPrjNo, int prjNo) {
    return std::to_string(mainPrjNo) + ".P" + std::to_string(prjNo);
}

std::string FormatContainerItem(int mainPrjNo, int taskNo) {
    return std::to_string(mainPrjNo) + "." + std::to_string(taskNo);
}

// "12.P3" gives project 3 and container 0; "12.34" gives container 34 and leaves the project at
// -1. A failure can leave result partly filled: "7.x" returns false with MainPrjNo already 7.
bool ParseTaskAddressItem(std::string_view item, TTaskAddressItem& result) {
    result = TTaskAddressItem {};
    const size_t dot = item.find('.');
    if (dot == std::string_view::npos) {
        return true;
    }
    std::string_view second = item.substr(dot + 1);
    // Drops everything from a second dot on, so "12.34.5" reads like "12.34".
    second = second.substr(0, second.find('.'));
    if (!ParseNumber(item.substr(0, dot), result.MainPrjNo)) {
        return false;
    }
    if (!second.empty() && second.front() == 'P') {
        result.TaskNo = 0;
        return ParseNumber(second.substr(1), result.PrjNo);
    }
    return ParseNumber(second, result.TaskNo);
}

// The numbers 12, 3, 0 give the item "12.P3"; 12, 3, 34 give "12.34", where the project number no
// longer appears.
std::string BuildTaskAddress(int mainPrjNo, int prjNo, int taskNo) {
    const std::string item = taskNo != 0 ? FormatContainerItem(mainPrjNo, taskNo)
                                         : FormatProjectItem(mainPrjNo, prjNo);
    return std::string(TaskAddressPrefix) + item;
}

std::string BuildRepoAddressRoot(int mainPrjNo, int prjNo) {
    return std::string(RepoAddressPrefix) + FormatProjectItem(mainPrjNo, prjNo) + "\\";
}

std::string BuildRepoAddress(int mainPrjNo, int prjNo, std::string_view encodedPath) {
    return BuildRepoAddressRoot(mainPrjNo, prjNo) + std::string(encodedPath);
}

TAppAddress ParseAppAddress(std::string_view text) {
    TAppAddress address;
    const int kind = GetAddressKind(text);
    address.Kind = kind == akRepo ? akRepo : akTask;
    const std::string rest = StripAddressPrefix(text, kind);
    // Repository text is decoded before the split, so a backslash that comes out of the decoding
    // separates folders too.
    std::vector<std::string> parts
        = SplitNonEmpty(address.Kind == akRepo ? PercentDecode(rest) : rest, '\\');
    // A bare prefix or an empty text ends here, with ItemValid still false.
    if (parts.empty()) {
        return address;
    }
    address.ItemValid = ParseTaskAddressItem(parts.front(), address.Item);
    // A log number is read only when there are exactly two parts: "12.34\5" selects log 5, while a
    // third part leaves LogNo at -1.
    if (address.Kind == akRepo) {
        address.Folders.assign(parts.begin() + 1, parts.end());
    } else if (parts.size() == 2 && !ParseNumber(parts[1], address.LogNo)) {
        address.LogNo = -1;
    }
    return address;
}

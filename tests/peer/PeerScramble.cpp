/*
 * Turns text into the "#"-number form and finds the key and shift for it. Settings start as the
 * built-in pair; text looked up in the INI file replaces one of them only after it has been
 * converted successfully, so a missing file or a bad value still leaves usable settings. The
 * site's settings are kept in a function-local static, while Scramble holds no state and works
 * with whatever settings it is handed.
 */
#include "tests/peer/PeerScramble.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace peer {

namespace {

constexpr std::string_view BuiltInKey = "QWMRTLZKHBNV";
constexpr int BuiltInShift = 10;

// The "\r" is cut too, because std::getline leaves it on lines that end in CRLF. Text of blanks
// alone gives an empty view.
std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x))
            == std::tolower(static_cast<unsigned char>(y));
    });
}

// The first match wins. A file that cannot be opened yields no lines and ends in nothing, just as
// a missing key does.
std::optional<std::string> IniValue(
    const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == ';') {
            continue;
        }
        if (text.front() == '[') {
            // A lone "[" already fails the test for "]", so size() - 2 is not computed for a size
            // of 1.
            inSection = text.back() == ']' && SameText(text.substr(1, text.size() - 2), section);
            continue;
        }
        // Splits at the first "=", so a value may itself contain "=".
        const size_t eq = text.find('=');
        if (inSection && eq != std::string_view::npos
            && SameText(Trimmed(text.substr(0, eq)), key)) {
            return std::string(Trimmed(text.substr(eq + 1)));
        }
    }
    return std::nullopt;
}

// The characters Windows-1252 holds at 0x80..0x9F (0 where it holds none).
constexpr std::array<char32_t, 32> High1252
    = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
          0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };

// The file's UTF-8 text in the code page; nothing when it is no UTF-8 or holds a character
// the code page has not.
std::optional<std::string> ToCodePage(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The top bits of the lead byte give the sequence length; 0 marks a byte that cannot start
        // a character.
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 6         ? 2
            : (lead >> 4) == 14        ? 3
            : (lead >> 3) == 30        ? 4
                                       : 0;
        if (length == 0 || i + length > utf8.size()) {
            return std::nullopt;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. For example E2 82 AC gives 2, then 0x82, then 0x20AC, which is the table's first
        // entry and goes out as 0x80.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next >> 6) != 2) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        i += length;
        const auto high = std::find(High1252.begin(), High1252.end(), c);
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
        } else if (high != High1252.end()) {
            out.push_back(static_cast<char>(0x80 + (high - High1252.begin())));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<int> WholeNumber(const std::string& text) {
    // Blanks are refused here because strtol would skip leading ones.
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) {
        return std::nullopt;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN
        || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

} // namespace

ScrambleSettings BuiltInScramble() {
    return { std::string(BuiltInKey), BuiltInShift };
}

ScrambleSettings ReadScrambleSettings(const std::string& path) {
    ScrambleSettings settings = BuiltInScramble();
    const std::string key = IniValue(path, "SCRAMBLE", "KEY").value_or("");
    if (!key.empty()) {
        settings.key = ToCodePage(key).value_or(settings.key);
    }
    settings.shift
        = WholeNumber(IniValue(path, "SCRAMBLE", "SHIFT").value_or("")).value_or(settings.shift);
    // With the shift in this range, one wrap in Scramble is enough: a byte plus shift lies within
    // -100..355.
    settings.shift = std::clamp(settings.shift, -100, 100);
    return settings;
}

const ScrambleSettings& SiteScramble() {
    static const ScrambleSettings settings
        = ReadScrambleSettings(ProgramFolder() + "/Conf/Config.ini");
    return settings;
}

std::string Scramble(const std::string& text, const ScrambleSettings& settings) {
    std::string bytes = text;
    // The key position follows the text's original order, so the XOR must come before the
    // reversal. An empty key skips the loop, which also avoids a modulo by zero. Example with key
    // "K" and shift 10: "AB" becomes 10, 9, reversed 9, 10, and is written "#19#20".
    for (size_t i = 0; i < bytes.size() && !settings.key.empty(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ settings.key[i % settings.key.size()]);
    }
    std::reverse(bytes.begin(), bytes.end());
    std::string wire;
    for (const char c : bytes) {
        int v = static_cast<unsigned char>(c) + settings.shift;
        // For example 260 becomes 5 and -1 becomes 254.
        v = v >= 256 ? v - 255 : v < 0 ? v + 255 : v;
        wire += '#' + std::to_string(v);
    }
    return wire;
}

} // namespace peer

#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The "system's ANSI code page": wire and file text stays in these single bytes and
// becomes a QString only where it meets a widget or a file name. The code page is a
// setting (an iconv name, default "WINDOWS-1252").
class AnsiCodec {
public:
    static void SetCodePage(const std::string& iconvName);
    static std::string CodePage();

    // Bytes the code page does not define become U+FFFD.
    static QString ToUnicode(std::string_view bytes);
    // Nothing when a character has no byte in the code page (never sent as '?').
    static std::optional<std::string> FromUnicode(const QString& text);
};

// Shorthands for the many views that show bytes and read boxes back.
inline QString FromAnsi(std::string_view bytes) {
    return AnsiCodec::ToUnicode(bytes);
}
// Empty when a character has no byte in the code page.
inline std::string ToAnsiOrEmpty(const QString& text) {
    return AnsiCodec::FromUnicode(text).value_or(std::string());
}

// The text in lower case, as the code page spells it. A character whose lower case the
// code page cannot hold keeps its byte.
std::string AnsiLowerCase(std::string_view bytes);

// Windows reads the five bytes that its code page 1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) as the code points of the same value and writes those back; iconv refuses
// them both ways, so the conversions here and in the documents add them.
bool IsWindows1252(std::string_view iconvName);
bool IsWindows1252Gap(uint32_t value);

// Converts between two iconv charsets; nothing when the input cannot be converted whole.
std::optional<std::string> ConvertCharset(std::string_view bytes, const char* from, const char* to);

} // namespace plat

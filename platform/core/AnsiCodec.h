#pragma once

#include <QString>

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

// Converts between two iconv charsets; nothing when the input cannot be converted whole.
std::optional<std::string> ConvertCharset(std::string_view bytes, const char* from, const char* to);

} // namespace plat

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text values of document lines: escapes, quoting, hex, name=value lines.

// CR becomes the byte 0x01 and LF the byte 0x02 (tags, names, hints, labels).
std::string RVFEscape(std::string_view text);
// 0x01 back to CR and 0x02 to LF; then, for documents with UTF-8 names, from UTF-8 to
// the system code page.
std::string RVFUnescape(std::string_view text, bool utf8Names);
// Double quotes around, inner double quotes doubled.
std::string RVFQuote(std::string_view text);

// Two upper-case hex digits per byte.
std::string RVFBytesToHex(std::string_view bytes);
// Either case; nothing for an odd length or a character that is not a hex digit.
std::optional<std::string> RVFHexToBytes(std::string_view hex);
// Text decoders: empty for an odd length; they stop at a character that is not a hex
// digit and keep what came before it.
std::string RVFHexToText(std::string_view hex);
// Four upper-case hex digits per UTF-16 code unit, and back (empty unless the length is a
// multiple of four).
std::string RVFUtf16ToHex(std::u16string_view text);
std::u16string RVFHexToUtf16(std::string_view hex);

// Item property lines "name=value".
// Integer names 1 "vshift" to 14 "visible"; text names 1 "hint", 2 "alt", 3 "filename".
int RVFIntPropIndex(std::string_view name);
int RVFTextPropIndex(std::string_view name);
std::string_view RVFIntPropName(int index);
std::string_view RVFTextPropName(int index);
// Split at the first "="; false for a line without one.
bool RVFSplitPropLine(std::string_view line, std::string_view& name, std::string_view& value);
// A decimal number; 0 when the value is not one.
int32_t RVFIntPropValue(std::string_view value);
std::string RVFIntPropLine(std::string_view name, int32_t value);
// The value escaped.
std::string RVFTextPropLine(std::string_view name, std::string_view value);

// A decimal 32-bit number with an optional minus sign, nothing else.
std::optional<int32_t> RVFParseInt(std::string_view text);

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Windows code pages of the document's text: 0 is the system default code page
// (plat::AnsiCodec::CodePage()), 1 the OEM and 2 the Macintosh code page.
int CharsetToCodePage(int charset);

// UTF-16 text travels as UTF-16LE bytes, as it is stored.
// Never fails: bytes the code page does not define become "?"; an unknown code page
// falls back to the system default code page.
std::string AnsiToUtf16(int codePage, std::string_view text);
// Printable ASCII that the code page reads as ASCII (not Johab, whose 0x5C is the won sign):
// each byte is then its own character, both ways.
bool IsAsciiInCodePage(int codePage, std::string_view text);
// Raises ERichViewError "Can't perform Unicode operation" for an odd byte count.
// Combining marks are composed first; characters the code page cannot show become
// "?", non-spacing marks that remain are dropped.
std::string Utf16ToAnsi(int codePage, std::string_view utf16);
std::string AnsiToUtf8(int codePage, std::string_view text);

// The same conversions in the system default code page, on UTF-16 code units.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);

std::u16string Utf16BytesToUnits(std::string_view bytes); // an odd last byte is dropped
std::string Utf16UnitsToBytes(std::u16string_view units);

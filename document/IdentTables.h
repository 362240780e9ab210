/*
 * Holds the constant tables that pair integer values with names for colours, character sets and
 * cursors, and declares the lookups that search them in either direction. A property description
 * carries one of these tables as a TIdentTable, a span that owns nothing and points at the static
 * arrays below. The lookups take the first match, so where a value occurs twice the order of the
 * entries decides which name is written.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// Integer types whose values have names of their own in the property stream.
struct TIdentMapEntry {
    int32_t Value;
    // Only a view: the text must outlive the table, as the string literals below do.
    std::string_view Name;
};
using TIdentTable = std::span<const TIdentMapEntry>;

// The first name in table order that has the value.
std::optional<std::string_view> IntToIdent(int32_t value, TIdentTable table);
// Names compare without regard to ASCII letter case.
std::optional<int32_t> IdentToInt(std::string_view name, TIdentTable table);

// Only A to Z are folded; other bytes, including those above 127, must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b);

// Colour values used as property defaults.
inline constexpr int32_t clWindowText = static_cast<int32_t>(0xFF000008u);
inline constexpr int32_t clWindow = static_cast<int32_t>(0xFF000005u);
inline constexpr int32_t clBtnHighlight = static_cast<int32_t>(0xFF000014u);
// This value and clDefault are positive and above 0xFFFFFF, so they collide neither with an RGB
// colour nor with the negative system colours.
inline constexpr int32_t clNone = 0x1FFFFFFF;
inline constexpr int32_t clDefault = 0x20000000;
inline constexpr int32_t clRed = 0x000000FF;

namespace identtables {

// Red goes in the lowest byte: (166, 202, 240) gives 0xF0CAA6. Each part must lie in 0 to 255, or
// it spills into the next one.
constexpr int32_t IdentRgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}
// The sum is made unsigned and then cast, so the result is negative: index 5 gives 0xFF000005, the
// same value as clWindow.
constexpr int32_t IdentSys(int index) {
    return static_cast<int32_t>(0xFF000000u + index);
}

// No value occurs twice, so each colour here survives being written as a name and read back.
// System index 25 has no entry, and IntToIdent returns nullopt for it.
inline constexpr TIdentMapEntry kColors[] = {
    { IdentRgb(0, 0, 0), "clBlack" },
    { IdentRgb(128, 0, 0), "clMaroon" },
    { IdentRgb(0, 128, 0), "clGreen" },
    { IdentRgb(128, 128, 0), "clOlive" },
    { IdentRgb(0, 0, 128), "clNavy" },
    { IdentRgb(128, 0, 128), "clPurple" },
    { IdentRgb(0, 128, 128), "clTeal" },
    { IdentRgb(128, 128, 128), "clGray" },
    { IdentRgb(192, 192, 192), "clSilver" },
    { IdentRgb(255, 0, 0), "clRed" },
    { IdentRgb(0, 255, 0), "clLime" },
    { IdentRgb(255, 255, 0), "clYellow" },
    { IdentRgb(0, 0, 255), "clBlue" },
    { IdentRgb(255, 0, 255), "clFuchsia" },
    { IdentRgb(0, 255, 255), "clAqua" },
    { IdentRgb(255, 255, 255), "clWhite" },
    { IdentRgb(192, 220, 192), "clMoneyGreen" },
    { IdentRgb(166, 202, 240), "clSkyBlue" },
    { IdentRgb(255, 251, 240), "clCream" },
    { IdentRgb(160, 160, 164), "clMedGray" },
    { IdentSys(0), "clScrollBar" },
    { IdentSys(1), "clBackground" },
    { IdentSys(2), "clActiveCaption" },
    { IdentSys(3), "clInactiveCaption" },
    { IdentSys(4), "clMenu" },
    { IdentSys(5), "clWindow" },
    { IdentSys(6), "clWindowFrame" },
    { IdentSys(7), "clMenuText" },
    { IdentSys(8), "clWindowText" },
    { IdentSys(9), "clCaptionText" },
    { IdentSys(10), "clActiveBorder" },
    { IdentSys(11), "clInactiveBorder" },
    { IdentSys(12), "clAppWorkSpace" },
    { IdentSys(13), "clHighlight" },
    { IdentSys(14), "clHighlightText" },
    { IdentSys(15), "clBtnFace" },
    { IdentSys(16), "clBtnShadow" },
    { IdentSys(17), "clGrayText" },
    { IdentSys(18), "clBtnText" },
    { IdentSys(19), "clInactiveCaptionText" },
    { IdentSys(20), "clBtnHighlight" },
    { IdentSys(21), "cl3DDkShadow" },
    { IdentSys(22), "cl3DLight" },
    { IdentSys(23), "clInfoText" },
    { IdentSys(24), "clInfoBk" },
    { IdentSys(26), "clHotLight" },
    { IdentSys(27), "clGradientActiveCaption" },
    { IdentSys(28), "clGradientInactiveCaption" },
    { IdentSys(29), "clMenuHighlight" },
    { IdentSys(30), "clMenuBar" },
    { clNone, "clNone" },
    { clDefault, "clDefault" },
};

// The values have gaps; a character set not listed, such as 3, has no name and IntToIdent gives
// nullopt.
inline constexpr TIdentMapEntry kCharsets[] = {
    { 0, "ANSI_CHARSET" },
    { 1, "DEFAULT_CHARSET" },
    { 2, "SYMBOL_CHARSET" },
    { 77, "MAC_CHARSET" },
    { 128, "SHIFTJIS_CHARSET" },
    { 129, "HANGEUL_CHARSET" },
    { 130, "JOHAB_CHARSET" },
    { 134, "GB2312_CHARSET" },
    { 136, "CHINESEBIG5_CHARSET" },
    { 161, "GREEK_CHARSET" },
    { 162, "TURKISH_CHARSET" },
    { 177, "HEBREW_CHARSET" },
    { 178, "ARABIC_CHARSET" },
    { 186, "BALTIC_CHARSET" },
    { 204, "RUSSIAN_CHARSET" },
    { 222, "THAI_CHARSET" },
    { 238, "EASTEUROPE_CHARSET" },
    { 255, "OEM_CHARSET" },
};

// "crSizeAll" comes before "crSize", so writing -22 names "crSizeAll".
inline constexpr TIdentMapEntry kCursors[] = {
    { 0, "crDefault" },
    { -2, "crArrow" },
    { -3, "crCross" },
    { -4, "crIBeam" },
    { -6, "crSizeNESW" },
    { -7, "crSizeNS" },
    { -8, "crSizeNWSE" },
    { -9, "crSizeWE" },
    { -10, "crUpArrow" },
    { -11, "crHourGlass" },
    { -12, "crDrag" },
    { -13, "crNoDrop" },
    { -14, "crHSplit" },
    { -15, "crVSplit" },
    { -16, "crMultiDrag" },
    { -17, "crSQLWait" },
    { -18, "crNo" },
    { -19, "crAppStart" },
    { -20, "crHelp" },
    { -21, "crHandPoint" },
    { -22, "crSizeAll" },
    { -22, "crSize" },
};

} // namespace identtables

// The span stays valid for the whole run, since the array behind it has static storage; the same
// holds for the two functions below.
constexpr TIdentTable ColorIdents() {
    return identtables::kColors;
}
constexpr TIdentTable CharsetIdents() {
    return identtables::kCharsets;
}
// Reading accepts both names of -22, but writing gives just the first, so "crSize" comes back as
// "crSizeAll" after a round trip.
constexpr TIdentTable CursorIdents() {
    return identtables::kCursors;
}

#pragma once

#include "document/RVFontInfo.h"
#include "document/RVParaInfo.h"
#include "document/RVStyle.h"

#include <cstdint>
#include <type_traits>

// Text styles added to a rich-text style sheet by the conversation window. The sheet is
// any type whose `TextStyles` is a sequence (size, push_back, operator[]) of styles with
// the members FontName, Size, Color (0x00BBGGRR), Underline, Standard, Jump, JumpCursor,
// HoverColor and HoverBackColor. Each helper returns the index of the new style.

namespace plat {
constexpr std::uint32_t JumpTextColor = 0x0058F4;
constexpr std::uint32_t JumpHoverBackColor = 0xB6ECFC;

// A text style of the sheet in Tahoma of the given name and size.
inline TFontInfo& AddTahomaStyle(TRVStyle& style, const char* name, int size) {
    TFontInfo& font = style.TextStyles.Add();
    font.StyleName = name;
    font.FontName = "Tahoma";
    font.Size = size;
    return font;
}

// The sheet of the views that show log text as the server's tools write it: text styles
// "Normal text" (Tahoma 11, black) and "Jump" (its link), paragraph styles "Paragraph
// Style" and "Centered".
inline void SetUpLogTextStyles(TRVStyle& style) {
    style.TextStyles.Clear();
    style.ParaStyles.Clear();
    AddTahomaStyle(style, "Normal text", 11).Color = 0x000000;
    TFontInfo& jump = AddTahomaStyle(style, "Jump", 11);
    jump.Style = SetOf({ fsUnderline });
    jump.Color = static_cast<int32_t>(JumpTextColor);
    jump.HoverColor = static_cast<int32_t>(JumpTextColor);
    jump.HoverBackColor = static_cast<int32_t>(JumpHoverBackColor);
    jump.Jump = true;
    jump.JumpCursor = crJump;
    style.ParaStyles.Add().StyleName = "Paragraph Style";
    TParaInfo& centered = style.ParaStyles.Add();
    centered.StyleName = "Centered";
    centered.Alignment = rvaCenter;
}

} // namespace plat

template <class StyleSheet> int AddTahomaTextStyle(StyleSheet& sheet, int size) {
    std::decay_t<decltype(sheet.TextStyles[0])> style {};
    style.FontName = "Tahoma";
    style.Size = size;
    style.Color = 0x000000;
    style.Standard = true;
    sheet.TextStyles.push_back(style);
    return static_cast<int>(sheet.TextStyles.size()) - 1;
}

template <class StyleSheet> int AddJumpTextStyle(StyleSheet& sheet, int baseStyle) {
    auto style = sheet.TextStyles[baseStyle];
    style.Jump = true;
    style.JumpCursor = crJump;
    style.Color = plat::JumpTextColor;
    style.HoverColor = plat::JumpTextColor;
    style.HoverBackColor = plat::JumpHoverBackColor;
    style.Underline = true;
    style.Standard = false;
    sheet.TextStyles.push_back(style);
    return static_cast<int>(sheet.TextStyles.size()) - 1;
}

template <class StyleSheet>
int AddColoredTextStyle(StyleSheet& sheet, int baseStyle, std::uint32_t color) {
    auto style = sheet.TextStyles[baseStyle];
    style.Color = color;
    style.Standard = false;
    sheet.TextStyles.push_back(style);
    return static_cast<int>(sheet.TextStyles.size()) - 1;
}

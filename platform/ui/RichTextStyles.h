#pragma once

#include "document/RVFontInfo.h"

#include <cstdint>
#include <type_traits>

// Text styles added to a rich-text style sheet by the conversation window. The sheet is
// any type whose `TextStyles` is a sequence (size, push_back, operator[]) of styles with
// the members FontName, Size, Color (0x00BBGGRR), Underline, Standard, Jump, JumpCursor,
// HoverColor and HoverBackColor. Each helper returns the index of the new style.

namespace plat {
constexpr std::uint32_t JumpTextColor = 0x0058F4;
constexpr std::uint32_t JumpHoverBackColor = 0xB6ECFC;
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

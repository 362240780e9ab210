#pragma once

#include <Qt>

#include <array>
#include <cstdint>

// The form library's shortcut values: virtual-key code plus modifier bits.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr int ShortCutKeyCount = 27;

// The shared table of the windows' key handlers, filled once at start-up (InitShortCutKeys).
extern std::array<TShortCut, ShortCutKeyCount> ShortCutKeys;
void InitShortCutKeys();

// The shortcut value of a pressed key, for comparing with the table; 0 for a key the table
// cannot hold.
TShortCut ShortCutOfKey(int key, Qt::KeyboardModifiers modifiers);

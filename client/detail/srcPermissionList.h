#pragma once

#include <array>
#include <cstdint>

// The own-rights list: the 13 task right codes in their order, -1 for the empty rows that
// part TC..TD, MR..MC, IA..AD and IP..GR.
constexpr std::array<int, 16> MyPermissionRows() {
    return { 0, 1, 2, -1, 3, 4, -1, 5, 6, 7, 8, 9, 10, -1, 11, 12 };
}

// The brush of a granted right's row (0x00BBGGRR).
inline constexpr int32_t GrantedRowBrush = 0xFBE2FE;

#pragma once

#include <cstdint>

// The user numbers of the rules tests: the signed-in user (alice, 7, as in the fixtures'
// sign-ins) and someone else.
namespace testusers {

inline constexpr int32_t Me = 7;
inline constexpr int32_t Other = 8;

} // namespace testusers

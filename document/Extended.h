#pragma once

#include <array>
#include <cstdint>

// The 80-bit extended-precision float of pvExtended: 64-bit mantissa with an explicit
// integer bit, then 15-bit exponent and sign, little-endian. Converted bit by bit,
// without relying on the compiler's long double.
using TExtendedBytes = std::array<uint8_t, 10>;

// Exact: every double has an extended form.
TExtendedBytes DoubleToExtended(double value);
// Rounds to the nearest double, ties to even; too large gives an infinity, too small
// a zero or a subnormal; NaNs keep their sign and the top bits of their payload.
double ExtendedToDouble(const TExtendedBytes& bytes);

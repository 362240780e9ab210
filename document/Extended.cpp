#include "document/Extended.h"

#include <bit>
#include <cstring>

namespace {

constexpr int kExtBias = 16383;
constexpr int kDblBias = 1023;
constexpr uint64_t kIntegerBit = uint64_t { 1 } << 63;
constexpr uint64_t kFracMask = (uint64_t { 1 } << 52) - 1;

TExtendedBytes Pack(bool negative, uint32_t exponent, uint64_t mantissa) {
    TExtendedBytes out {};
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    }
    const uint32_t se = (negative ? 0x8000u : 0u) | (exponent & 0x7FFFu);
    out[8] = static_cast<uint8_t>(se);
    out[9] = static_cast<uint8_t>(se >> 8);
    return out;
}

double FromBits(uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// Rounds value >> shift to nearest, ties to even (shift 1..63).
uint64_t ShiftRound(uint64_t value, int shift) {
    const uint64_t kept = value >> shift;
    const uint64_t rest = value & ((uint64_t { 1 } << shift) - 1);
    const uint64_t half = uint64_t { 1 } << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        return kept + 1;
    }
    return kept;
}

} // namespace

TExtendedBytes DoubleToExtended(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & kFracMask;
    if (exponent == 0x7FF) {
        // Infinity keeps a zero fraction; a NaN keeps its payload and quiet bit.
        return Pack(negative, 0x7FFF, kIntegerBit | (frac << 11));
    }
    if (exponent == 0) {
        if (frac == 0) {
            return Pack(negative, 0, 0);
        }
        // A subnormal double is a normal extended value.
        const int shift = std::countl_zero(frac);
        return Pack(negative, static_cast<uint32_t>(kExtBias + 63 - 1074 - shift), frac << shift);
    }
    return Pack(negative, static_cast<uint32_t>(exponent - kDblBias + kExtBias),
        kIntegerBit | (frac << 11));
}

double ExtendedToDouble(const TExtendedBytes& bytes) {
    uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) {
        mantissa = (mantissa << 8) | bytes[i];
    }
    const uint32_t se = bytes[8] | (uint32_t { bytes[9] } << 8);
    const uint64_t sign = uint64_t { se >> 15 } << 63;
    const int exponent = static_cast<int>(se & 0x7FFF);

    if (exponent == 0x7FFF) {
        const uint64_t payload = mantissa & ~kIntegerBit;
        if (payload == 0) {
            return FromBits(sign | (uint64_t { 0x7FF } << 52));
        }
        uint64_t frac = (payload >> 11) & kFracMask;
        if (frac == 0) {
            frac = uint64_t { 1 } << 51; // payload only in the dropped bits: keep it a NaN
        }
        return FromBits(sign | (uint64_t { 0x7FF } << 52) | frac);
    }
    if (mantissa == 0) {
        return FromBits(sign);
    }
    // Extended subnormals (and unnormals) count from exponent 1; normalise either way.
    const int shift = std::countl_zero(mantissa);
    mantissa <<= shift;
    int e = (exponent == 0 ? 1 : exponent) - kExtBias - shift; // exponent of the leading bit

    if (e >= 1 - kDblBias) {
        uint64_t kept = ShiftRound(mantissa, 11); // 53 bits, maybe carried to 2^53
        if (kept == (uint64_t { 1 } << 53)) {
            kept >>= 1;
            ++e;
        }
        if (e > kDblBias) {
            return FromBits(sign | (uint64_t { 0x7FF } << 52));
        }
        return FromBits(sign | (uint64_t(e + kDblBias) << 52) | (kept & kFracMask));
    }
    // Subnormal result: the value in units of 2^-1074 is mantissa * 2^(e + 1011).
    const int rshift = -(e + 1011);
    uint64_t units = 0;
    if (rshift < 64) {
        units = ShiftRound(mantissa, rshift); // may round up into the smallest normal
    } else if (rshift == 64) {
        units = mantissa > kIntegerBit ? 1 : 0; // exactly one half rounds to even zero
    }
    return FromBits(sign | units);
}

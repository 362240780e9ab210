#include "document/Extended.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

TExtendedBytes Ext(const char* hex) {
    const std::string b = Bytes(hex);
    TExtendedBytes e {};
    std::memcpy(e.data(), b.data(), e.size());
    return e;
}

std::string HexOf(const TExtendedBytes& e) {
    return Hex(std::string(reinterpret_cast<const char*>(e.data()), e.size()));
}

} // namespace

TEST(Extended, DoublesHaveExactExtendedForms) {
    struct Case {
        double value;
        const char* bytes;
    };
    const Case cases[] = {
        { 1.0, "00 00 00 00 00 00 00 80 FF 3F" },
        { -2.5, "00 00 00 00 00 00 00 A0 00 C0" },
        { 0.0, "00 00 00 00 00 00 00 00 00 00" },
        { -0.0, "00 00 00 00 00 00 00 00 00 80" },
        { std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F" },
        { std::numeric_limits<double>::max(), "00 F8 FF FF FF FF FF FF FE 43" },
        // The smallest subnormal double is 2^-1074, a normal extended value.
        { std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B" },
        { 0.1, "00 D0 CC CC CC CC CC CC FB 3F" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexOf(DoubleToExtended(c.value)), Hex(Bytes(c.bytes))) << c.value;
        EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(Ext(c.bytes))),
            std::bit_cast<uint64_t>(c.value));
    }
    const double nan = ExtendedToDouble(DoubleToExtended(std::nan("")));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(Extended, ExtraMantissaBitsRoundToNearestEven) {
    struct Case {
        const char* bytes;
        double value;
    };
    const Case cases[] = {
        // 1 + 2^-53: exactly half an ulp above 1, ties to the even 1.
        { "00 04 00 00 00 00 00 80 FF 3F", 1.0 },
        // 1 + 3 * 2^-53: half an ulp above an odd mantissa, rounds up.
        { "00 0C 00 00 00 00 00 80 FF 3F", 1.0 + 4 * std::ldexp(1.0, -53) },
        // Just above the half rounds up.
        { "01 04 00 00 00 00 00 80 FF 3F", 1.0 + std::ldexp(1.0, -52) },
        // 2^1024 is beyond every double.
        { "00 00 00 00 00 00 00 80 FF 43", std::numeric_limits<double>::infinity() },
        // 2^-1080 is far below the smallest subnormal.
        { "00 00 00 00 00 00 00 80 C7 3B", 0.0 },
        // 2^-1075 is exactly half the smallest subnormal: ties to even zero.
        { "00 00 00 00 00 00 00 80 CC 3B", 0.0 },
        // 1.5 * 2^-1075 rounds up to the smallest subnormal.
        { "00 00 00 00 00 00 00 C0 CC 3B", std::numeric_limits<double>::denorm_min() },
        // An extended subnormal is far below every double.
        { "01 00 00 00 00 00 00 00 00 00", 0.0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtendedToDouble(Ext(c.bytes)), c.value) << c.bytes;
    }
}

TEST(Extended, AgreesWithTheCompilersExtendedWhereItHasOne) {
    if (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the 80-bit format here";
    }
    const double values[] = { 3.141592653589793, -1e300, 1e-310, 123456789.125, -7.0 };
    for (double v : values) {
        const long double ld = v;
        TExtendedBytes native {};
        std::memcpy(native.data(), &ld, native.size());
        EXPECT_EQ(HexOf(DoubleToExtended(v)), HexOf(native)) << v;
    }
    // A value with more precision than a double rounds as the hardware rounds.
    const long double third = 1.0L / 3.0L;
    TExtendedBytes bytes {};
    std::memcpy(bytes.data(), &third, bytes.size());
    EXPECT_EQ(ExtendedToDouble(bytes), static_cast<double>(third));
}

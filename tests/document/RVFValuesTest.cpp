/*
 * Checks the small conversions that stored lines are built from: escaping and quoting, bytes and
 * UTF-16 as hex digits, and name=value property lines. The expected values are written out, for
 * good input and for input that is cut short or malformed.
 */
#include "document/RVFValues.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;

TEST(RVFValues, EscapesTurnLineBreaksIntoControlBytesAndBack) {
    // The literal is split because a hex escape takes as many digits as follow: with the b
    // attached, \x02b would be one character.
    EXPECT_EQ(RVFEscape("a\r\nb"),
        "a\x01\x02"
        "b");
    EXPECT_EQ(RVFUnescape("a\x01\x02"
                          "b",
                  false),
        "a\r\nb");
    EXPECT_EQ(RVFUnescape("Caf\xC3\xA9", true), "Caf\xE9");
    EXPECT_EQ(RVFQuote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(RVFValues, HexCodings) {
    EXPECT_EQ(RVFBytesToHex(Bytes("00 7F AB")), "007FAB");
    EXPECT_EQ(RVFHexToBytes("007fAb"), Bytes("00 7F AB"));
    EXPECT_EQ(RVFHexToBytes("007"), std::nullopt);
    EXPECT_EQ(RVFHexToBytes("00G0"), std::nullopt);
    EXPECT_EQ(RVFHexToBytes(""), std::string());
    EXPECT_EQ(RVFHexToText("4142"), "AB");
    EXPECT_EQ(RVFHexToText("414"), "");
    EXPECT_EQ(RVFHexToText("41G243"), "A"); // stops at the bad digit
    // A unit is written as a four-digit number, high byte first, so A gives 0041.
    EXPECT_EQ(RVFUtf16ToHex(u"\u2022A"), "20220041");
    EXPECT_EQ(RVFHexToUtf16("20220041"), u"\u2022A");
    // An incomplete length gives nothing at all, whereas a bad digit, as below, keeps the units
    // before it.
    EXPECT_EQ(RVFHexToUtf16("2022004"), u"");
    EXPECT_EQ(RVFHexToUtf16("2022x041"), u"\u2022");
}

TEST(RVFValues, PropertyLines) {
    struct Case {
        const char* line;
        bool split;
        const char* name;
        const char* value;
        int32_t number;
    };
    const Case cases[] = {
        { "spacing=-3", true, "spacing", "-3", -3 },
        { "width=12", true, "width", "12", 12 },
        { "width=12px", true, "width", "12px", 0 },
        { "width=", true, "width", "", 0 },
        { "hint=a=b", true, "hint", "a=b", 0 },
        { "height=2147483648", true, "height", "2147483648", 0 },
        { "novalue", false, "", "", 0 },
    };
    for (const Case& c : cases) {
        std::string_view name;
        std::string_view value;
        // The line is split at its first equals sign, so hint=a=b has the value a=b.
        ASSERT_EQ(RVFSplitPropLine(c.line, name, value), c.split) << c.line;
        if (c.split) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(value, c.value);
            // A value that is not wholly a number, or does not fit, gives 0; 2147483648 is one
            // more than an int32_t holds.
            EXPECT_EQ(RVFIntPropValue(value), c.number) << c.line;
        }
    }
    EXPECT_EQ(RVFIntPropIndex("vshift"), 1);
    EXPECT_EQ(RVFIntPropIndex("visible"), 14);
    EXPECT_EQ(RVFIntPropIndex("Visible"), 0); // names compare exactly
    EXPECT_EQ(RVFTextPropIndex("filename"), 3);
    EXPECT_EQ(RVFIntPropName(9), "spacing");
    EXPECT_EQ(RVFIntPropLine("spacing", -3), "spacing=-3");
    EXPECT_EQ(RVFTextPropLine("hint", "a\r\nb"),
        "hint=a\x01\x02"
        "b");
}

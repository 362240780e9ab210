/*
 * Checks a text scrambler, the reader of its settings and two ways of escaping percent signs,
 * mostly with tables of inputs and worked outputs. The scrambler runs its XOR, reverse and shift
 * steps in a configurable order. Input starting with '#' is read as decimal byte values and comes
 * out as raw bytes; other input is normally rendered as such values. Decoding runs the steps in
 * the opposite order with the shift negated.
 */
#include "foundation/Unit_EncDec.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

// A scrambler with a short known key, so expected outputs can be worked out by hand.
TEncDecString Codec(std::string key, std::string order, int shift = 10) {
    TEncDecString c;
    c.Key = std::move(key);
    c.StepOrder = std::move(order);
    c.SetShift(shift);
    return c;
}

// Takes the codec by value, so setting the text here leaves the caller's codec unchanged for later
// conversions.
std::string Convert(TEncDecString c, std::string_view input) {
    c.SetText(input);
    return c.Text();
}

// Walks the 94 visible ASCII codes 33 to 126 in steps of 7, repeating only after 94 characters, so
// a misplaced character within that span shows up. The first one is '!', which keeps the input
// from being taken as number text.
std::string Printable(size_t length) {
    std::string s;
    for (size_t i = 0; i < length; ++i) {
        s.push_back(static_cast<char>(' ' + 1 + (i * 7) % 94));
    }
    return s;
}

} // namespace

TEST(EncDecString, StepsRunInTheGivenOrder) {
    // "ac" with key "AB": XOR gives 32 33, the shift adds 10, the reverse swaps.
    struct Case {
        const char* order;
        const char* expected;
    };
    // Digit 1 is the XOR, 2 the reverse and 3 the shift; other characters are skipped. For "321",
    // 97 99 shifts to 107 109, reverses to 109 107, and the XOR with 65 66 gives 44 41.
    const Case cases[] = {
        { "123", "#43#42" },
        { "321", "#44#41" },
        { "1", "#32#33" },
        { "", "#97#99" },
        { "9x3", "#107#109" },
        { "12345", "#43#42" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(Codec("AB", c.order), "ac"), c.expected) << c.order;
    }
    // UseReverse switches the reverse off even though the order still names it.
    TEncDecString noReverse = Codec("AB", "123");
    noReverse.UseReverse = false;
    EXPECT_EQ(Convert(noReverse, "ac"), "#42#43");
    // An empty key turns the XOR off: 97 99 is only reversed and shifted, to 109 107.
    EXPECT_EQ(Convert(Codec("", "123"), "ac"), "#109#107");
    TEncDecString raw = Codec("AB", "123");
    raw.NumberText = false;
    EXPECT_EQ(Convert(raw, "ac"), "+*");
}

TEST(EncDecString, ShiftWrapsBy255AndIsClamped) {
    struct Case {
        std::string input;
        int shift;
        const char* expected;
    };
    // A sum above 255 loses 255, not 256, and one below zero gains 255: 246 + 10 = 256 gives 1,
    // and 5 - 10 = -5 gives 250. A shift of 150 is first cut to 100, so 200 becomes 300 - 255 =
    // 45.
    const Case cases[] = {
        { "\xF5", 10, "#255" },
        { "\xF6", 10, "#1" },
        { "\xFF", 10, "#10" },
        { "\x05", -10, "#250" },
        { "\xC8", 100, "#45" },
        { "\xC8", 150, "#45" },
        { "\x05", -150, "#160" },
    };
    for (const auto& c : cases) {
        TEncDecString codec = Codec("", "3", c.shift);
        EXPECT_EQ(Convert(codec, c.input), c.expected) << c.shift;
        EXPECT_EQ(codec.Shift(), std::clamp(c.shift, -100, 100));
    }
}

TEST(EncDecString, ByteThatXorsTo255CollidesWithZero) {
    const TEncDecString enc = Codec("A", "123");
    // 255 + 10 wraps to 10, the same as 0 + 10 for 'A', so decoding can return only one of the two
    // bytes.
    EXPECT_EQ(Convert(enc, "\xBE"), "#10"); // 0xBE ^ 'A' == 255
    EXPECT_EQ(Convert(enc, "A"), "#10");
    EXPECT_EQ(Convert(Codec("A", "321", -10), "#10"), "A");
}

TEST(EncDecString, NumberTextIsParsedFromDigitRuns) {
    struct Case {
        const char* input;
        std::string expected;
    };
    // With no key, steps or shift, the output is the parsed bytes themselves. A non-digit ends a
    // run, so "#1a2" holds the values 1 and 2. The first row gives its length because it contains
    // a zero byte.
    const Case cases[] = {
        { "#65#0#200", std::string("A\0\xC8", 3) },
        { "#300", "," }, // 300 mod 256
        { "#1a2", "\x01\x02" },
        { "##", "" },
        { "#00065", "A" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(Codec("", "", 0), c.input), c.expected) << c.input;
    }
}

TEST(EncDecString, RoundTripsUpTo64CharactersAndCutsLongerInputsTo63) {
    const std::string& key = ScrambleKey();
    // XOR-ed with the key every byte becomes 112, which prints as "#122": 256 characters.
    std::string widest;
    for (size_t i = 0; i < 64; ++i) {
        widest.push_back(static_cast<char>(key[i % key.size()] ^ 0x70));
    }
    struct Case {
        std::string input;
        std::string decoded;
    };
    const Case cases[] = {
        { "a", "a" },
        { "user01", "user01" },
        { "P@ss w0rd!~", "P@ss w0rd!~" },
        { Printable(63), Printable(63) },
        { Printable(64), Printable(64) },
        { widest, widest },
        { Printable(65), Printable(63) },
        { Printable(200), Printable(63) },
    };
    // Values carry no leading zeros, and three digits are enough for a byte.
    const std::regex numberText("(#(0|[1-9][0-9]{0,2}))+");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string encoded = EncodeString(c.input);
        EXPECT_TRUE(std::regex_match(encoded, numberText)) << encoded;
        EXPECT_EQ(DecodeString(encoded), c.decoded);
    }
    EXPECT_EQ(EncodeString(widest).size(), 256u);
    EXPECT_EQ(EncodeString(""), "");
    EXPECT_EQ(DecodeString(""), "");
}

TEST(EncDecString, InputStartingWithHashIsTakenAsNumberText) {
    // "#65" is parsed to the single byte 65 and scrambled into one raw byte. The decoder then sees
    // plain text, so it renders the restored 65 as "#65".
    const std::string encoded = EncodeString("#65");
    ASSERT_EQ(encoded.size(), 1u); // raw bytes, not rendered
    EXPECT_EQ(DecodeString(encoded), "#65"); // raw input is rendered on the way back
}

TEST(ScrambleSettings, ConfigOverridesTheCompiledValues) {
    struct Case {
        const char* ini;
        std::string key;
        int shift;
    };
    // A file that can't be read yields the built-in settings, which serve as the expected fallback
    // below.
    const std::string compiled = ReadScrambleSettings("/nonexistent/Config.ini").Key;
    // Each setting falls back on its own: a file with only SHIFT keeps the built-in key, and a
    // SHIFT that isn't a number becomes 10.
    const Case cases[] = {
        { "[SCRAMBLE]\nKEY=ABCDEF\nSHIFT=7\n", "ABCDEF", 7 },
        { "[SCRAMBLE]\nSHIFT=250\n", compiled, 100 },
        { "[SCRAMBLE]\nSHIFT=-250\n", compiled, -100 },
        { "[SCRAMBLE]\nKEY=\nSHIFT=x\n", compiled, 10 },
        { "[OTHER]\nKEY=ABCDEF\n", compiled, 10 },
        // Read as every key of the file is: names in any case, blanks and CRs trimmed, the
        // text UTF-8 and the key kept in the code page.
        { "[scramble]\nkey=ABCDEF\nShift=7\n", "ABCDEF", 7 },
        { "[SCRAMBLE]\r\nKEY = AbCdEf \r\nSHIFT = +7\r\n", "AbCdEf", 7 },
        { "[SCRAMBLE]\nKEY=Caf\xC3\xA9\n", "Caf\xE9", 10 },
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // One file per case, so that no case reads another's.
        const std::string path = dir.file("Config" + std::to_string(++n) + ".ini");
        ASSERT_TRUE(testsupport::WriteFileBytes(path, c.ini));
        const TScrambleSettings s = ReadScrambleSettings(path);
        EXPECT_EQ(s.Key, c.key);
        EXPECT_EQ(s.Shift, c.shift);
    }
    EXPECT_TRUE(std::regex_match(compiled, std::regex("[A-Z]{12}")));
    EXPECT_EQ(ReadScrambleSettings("/nonexistent/Config.ini").Shift, 10);
}

TEST(PercentEncoding, EncodeAndDecodeTables) {
    struct Case {
        std::string plain;
        std::string encoded;
    };
    const Case encodes[] = {
        { "a b", "a%20b" },
        { "100%", "100%25" },
        { "#()*+,<>[]{}", "%23%28%29%2A%2B%2C%3C%3E%5B%5D%7B%7D" },
        { "\x01\x1F\x7F\x80\xFF", "%01%1F\x7F%80%FF" },
        { "AZaz09-_.~/:\\\"'!?@&=;", "AZaz09-_.~/:\\\"'!?@&=;" },
    };
    for (const auto& c : encodes) {
        EXPECT_EQ(PercentEncode(c.plain), c.encoded) << c.plain;
    }
    // A '%' consumes the next two characters even if they aren't hex, and yields nothing when they
    // are invalid or zero. So "%%41" loses "%%4" and leaves "1", while a lone digit at the end, as
    // in "%4", still counts.
    const Case decodes[] = {
        { "A", "%41" },
        { "JJ", "%4a%4A" },
        { "x", "%00x" },
        { "q", "%zzq" },
        { "!", "%4z!" },
        { "\x04", "%4" },
        { "abc", "abc%" },
        { "1", "%%41" },
        { "\xFF", "%FF" },
        { "100%", "100%25" },
    };
    for (const auto& c : decodes) {
        EXPECT_EQ(PercentDecode(c.encoded), c.plain) << c.encoded;
    }
    std::string all;
    // Starts at 1 because a zero byte can't come back: "%00" decodes to nothing.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
}

TEST(PercentEncoding, EscapeAndUnescapeAreInverse) {
    struct Case {
        const char* plain;
        const char* escaped;
    };
    // Only '%' gains a backslash; existing backslashes aren't doubled. Unescaping drops just the
    // one directly before a '%', so a\b stays as it is.
    const Case cases[] = {
        { "50% off", "50\\% off" },
        { "\\%", "\\\\%" },
        { "%%", "\\%\\%" },
        { "a\\b", "a\\b" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapePercent(c.plain), c.escaped);
        EXPECT_EQ(UnescapePercent(c.escaped), c.plain);
    }
}

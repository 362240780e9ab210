/*
 * Checks how the header line of a record is split into numbers, a tag and a tail, and how style
 * references and tags are written. The parser fills a TRVFHeader that also carries the version and
 * the name encoding, so these must be set, by hand or by a -8 record, before other lines are read.
 * A result of false means an invalid line. Quoted style names are looked up in the style sheet
 * passed in, and the writing functions produce the same quoted form.
 */
#include "document/RVFHeader.h"
#include "document/RVStyle.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Parsed {
    int32_t styleNo, lineCount, paraNo, flags, saveType;
    // No value stands for an unquoted 0, which is different from an empty tag written as two
    // quotes.
    std::optional<std::string> tag;
    std::string tail;
};

struct Case {
    const char* what;
    int32_t version, subVersion;
    bool utf8;
    std::string line;
    std::optional<Parsed> expected; // none: the header is invalid
};

} // namespace

TEST(RVFHeader, RecordHeadersParseTheirTokensAndTags) {
    using std::nullopt;
    // The tokens are style, line count, paragraph, item flags, save type and tag; the rest is the
    // tail. In "-3 4 0 0 2 0 1" the 2 is the save type, the next 0 means no tag and the final 1 is
    // the tail. Only a lone 0 means no tag, so 07 is a tag. Flags keep their low eight bits: 260
    // becomes 4. A minus alone reads as 0, but one before a letter makes the header invalid.
    const Case cases[] = {
        { "plain text run", 1, 3, false, "0 2 0 0 0 0", Parsed { 0, 2, 0, 0, 0, nullopt, "" } },
        { "quoted zero is a tag", 1, 3, false, "0 1 -1 1 0 \"0\"",
            Parsed { 0, 1, -1, 1, 0, "0", "" } },
        { "doubled quote", 1, 3, false, "0 1 0 0 0 \"a\"\"b\"",
            Parsed { 0, 1, 0, 0, 0, "a\"b", "" } },
        { "escaped line break", 1, 3, false, "0 1 0 0 0 \"x\x02y\x01\"",
            Parsed { 0, 1, 0, 0, 0, "x\ny\r", "" } },
        { "empty quoted tag", 1, 3, false, "0 1 0 0 0 \"\"", Parsed { 0, 1, 0, 0, 0, "", "" } },
        { "unquoted word", 1, 3, false, "0 1 0 0 0 abc", Parsed { 0, 1, 0, 0, 0, "abc", "" } },
        { "word after a zero", 1, 3, false, "0 1 0 0 0 07 1", Parsed { 0, 1, 0, 0, 0, "07", "1" } },
        { "minus alone", 1, 3, false, "0 1 - 0 0 0", Parsed { 0, 1, 0, 0, 0, nullopt, "" } },
        { "item tail", 1, 3, false, "-3 4 0 0 2 0 1", Parsed { -3, 4, 0, 0, 2, nullopt, "1" } },
        { "hint tail", 1, 3, false, "1 1 0 0 0 0 \"tip\"",
            Parsed { 1, 1, 0, 0, 0, nullopt, "\"tip\"" } },
        { "flags kept as a byte", 1, 3, false, "0 1 0 260 0 0",
            Parsed { 0, 1, 0, 4, 0, nullopt, "" } },
        { "UTF-8 names", 1, 3, true, "0 1 0 0 0 \"Caf\xC3\xA9\"",
            Parsed { 0, 1, 0, 0, 0, "Caf\xE9", "" } },
        // Version 1.0: no item flags, tags never quoted.
        { "version 1.0", 1, 0, false, "0 1 0 0 0", Parsed { 0, 1, 0, 0, 0, nullopt, "" } },
        { "version 1.0 quote kept", 1, 0, false, "0 1 0 0 \"q\"",
            Parsed { 0, 1, 0, 0, 0, "\"q\"", "" } },
        { "version 1.2 has flags", 1, 2, false, "0 1 0 8 0 0",
            Parsed { 0, 1, 0, 8, 0, nullopt, "" } },
        { "version 1.2 unquoted", 1, 2, false, "0 1 0 8 0 \"0\"",
            Parsed { 0, 1, 0, 8, 0, "\"0\"", "" } },
        { "missing tag", 1, 3, false, "0 1 0 0 0", nullopt },
        { "letter in a number", 1, 3, false, "12a 1 0 0 0 0", nullopt },
        { "paragraph not a number", 1, 3, false, "0 1 x 0 0 0", nullopt },
        { "two spaces", 1, 3, false, "0  1 0 0 0 0", nullopt },
        { "number too large", 1, 3, false, "99999999999 1 0 0 0 0", nullopt },
        // The ends of the 32-bit range, one past them, and signs that are no numbers.
        { "largest number", 1, 3, false, "2147483647 1 0 0 0 0",
            Parsed { 2147483647, 1, 0, 0, 0, nullopt, "" } },
        { "smallest number", 1, 3, false, "-2147483648 1 0 0 0 0",
            Parsed { -2147483647 - 1, 1, 0, 0, 0, nullopt, "" } },
        { "leading zeros", 1, 3, false, "0 0000000000002 -007 0 0 0",
            Parsed { 0, 2, -7, 0, 0, nullopt, "" } },
        { "one past the largest", 1, 3, false, "2147483648 1 0 0 0 0", nullopt },
        { "one past the smallest", 1, 3, false, "0 1 -2147483649 0 0 0", nullopt },
        { "plus sign", 1, 3, false, "0 +1 0 0 0 0", nullopt },
        { "two minus signs", 1, 3, false, "0 1 --1 0 0 0", nullopt },
        { "minus and a letter", 1, 3, false, "0 1 -x 0 0 0", nullopt },
        { "unterminated quote", 1, 3, false, "0 1 0 0 0 \"abc", nullopt },
        { "empty line", 1, 3, false, "", nullopt },
        { "record kind missing", 1, 3, false, "-9 2 0 0 2 0", nullopt },
    };
    for (const Case& c : cases) {
        TRVFHeader h;
        // No -8 line precedes the cases, so the version that decides on flags and quoting is set
        // here.
        h.Version = c.version;
        h.SubVersion = c.subVersion;
        h.Utf8Names = c.utf8;
        std::string_view tail;
        const bool ok = RVFParseHeaderLine(c.line, h, nullptr, tail);
        ASSERT_EQ(ok, c.expected.has_value()) << c.what;
        if (!ok) {
            continue;
        }
        const Parsed& e = *c.expected;
        EXPECT_EQ(h.StyleNo, e.styleNo) << c.what;
        EXPECT_EQ(h.LineCount, e.lineCount) << c.what;
        EXPECT_EQ(h.ParaNo, e.paraNo) << c.what;
        EXPECT_EQ(h.ItemFlags, e.flags) << c.what;
        EXPECT_EQ(h.SaveType, e.saveType) << c.what;
        EXPECT_EQ(h.Tag, e.tag) << c.what;
        EXPECT_EQ(tail, e.tail) << c.what;
    }
}

TEST(RVFHeader, VersionCheckpointAndDocumentRecords) {
    // The header is shared by all lines of this test, so the version read first also applies to
    // the later records.
    TRVFHeader h;
    std::string_view tail;
    ASSERT_TRUE(RVFParseHeaderLine("-8 1 3", h, nullptr, tail));
    EXPECT_EQ(h.Version, 1);
    EXPECT_EQ(h.SubVersion, 3);
    EXPECT_FALSE(h.Utf8Names);
    // The fourth number turns on UTF-8 names and may be absent, but the sub-version may not.
    ASSERT_TRUE(RVFParseHeaderLine("-8 1 3 1", h, nullptr, tail));
    EXPECT_TRUE(h.Utf8Names);
    EXPECT_FALSE(RVFParseHeaderLine("-8 1", h, nullptr, tail));

    ASSERT_TRUE(RVFParseHeaderLine("-9 2 0 0 2 0 3", h, nullptr, tail));
    EXPECT_EQ(h.RecordKind, 3);
    // The tag and the number after it go to the checkpoint fields; with no further number
    // CheckpointPersistent is 0.
    ASSERT_TRUE(RVFParseHeaderLine("-2 1 0 0 0 \"cp\" 1", h, nullptr, tail));
    EXPECT_EQ(h.CheckpointTag, "cp");
    EXPECT_EQ(h.CheckpointRaiseEvent, 1);
    EXPECT_EQ(h.CheckpointPersistent, 0);
    ASSERT_TRUE(RVFParseHeaderLine("-7 0 -1 0 0 0 0 255", h, nullptr, tail));
    EXPECT_EQ(tail, "0 255");
}

TEST(RVFHeader, StyleNamesAreLookedUpExactly) {
    TRVStyle styles;
    styles.TextStyles.Add().StyleName = "Body";
    styles.TextStyles.Add().StyleName = "Quote \"x\"";
    // The unnamed first paragraph style makes a failed lookup, which gives 0, differ from
    // "Heading", which is 1.
    styles.ParaStyles.Add();
    styles.ParaStyles.Add().StyleName = "Heading";
    struct Case {
        std::string line;
        int32_t styleNo, paraNo;
    };
    const Case cases[] = {
        { "\"Quote \"\"x\"\"\" 1 \"Heading\" 0 0 0", 1, 1 },
        { "\"body\" 1 \"heading\" 0 0 0", 0, 0 },
        { "\"Body\" 1 -1 0 0 0", 0, -1 },
    };
    for (const Case& c : cases) {
        TRVFHeader h;
        h.SubVersion = 3;
        std::string_view tail;
        ASSERT_TRUE(RVFParseHeaderLine(c.line, h, &styles, tail)) << c.line;
        EXPECT_EQ(h.StyleNo, c.styleNo) << c.line;
        // The flag records that the line held a name, even when no style has it, as with "body".
        EXPECT_TRUE(h.StyleByName);
        EXPECT_EQ(h.ParaNo, c.paraNo) << c.line;
    }

    EXPECT_EQ(RVFStyleRefText(TRVFStyleKind::Text, 1, &styles, true), "\"Quote \"\"x\"\"\"");
    EXPECT_EQ(RVFStyleRefText(TRVFStyleKind::Text, 1, &styles, false), "1");
    // An index with no style is written as a number even when names are wanted.
    EXPECT_EQ(RVFStyleRefText(TRVFStyleKind::Para, -1, &styles, true), "-1");
    EXPECT_EQ(RVFStyleRefText(TRVFStyleKind::Text, 2147483647, &styles, true), "2147483647");
}

TEST(RVFHeader, TagsAreWrittenQuotedAndEscapedOrAsZero) {
    EXPECT_EQ(RVFTagText(std::nullopt), "0");
    EXPECT_EQ(RVFTagText(std::string()), "0");
    // The quotes keep a tag whose text is 0 apart from the bare 0 that means no tag.
    EXPECT_EQ(RVFTagText(std::string("0")), "\"0\"");
    // CR becomes byte 1 and LF byte 2, so a tag cannot break the header line; a quote is doubled.
    EXPECT_EQ(RVFTagText(std::string("a\"b\r\n")), "\"a\"\"b\x01\x02\"");
    // What is written reads back unchanged.
    TRVFHeader h;
    // Sub-version 3 is needed for the quotes to be taken off; under 2 they would stay in the tag.
    h.SubVersion = 3;
    std::string_view tail;
    const std::string line = "0 1 0 0 0 " + RVFTagText(std::string("line\r\nbreak \"q\""));
    ASSERT_TRUE(RVFParseHeaderLine(line, h, nullptr, tail));
    EXPECT_EQ(h.Tag, "line\r\nbreak \"q\"");
}

#include "document/RVFLines.h"
#include "document/RVError.h"
#include "platform/core/MemoryStream.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Reads every line in text mode.
std::vector<std::string> TextLines(const std::string& data) {
    TRVFLineReader r(data);
    std::vector<std::string> lines;
    std::string_view line;
    while (!r.AtEnd() && r.ReadLine(line)) {
        lines.emplace_back(line);
        r.SkipLineEnd();
    }
    return lines;
}

} // namespace

TEST(RVFLines, TextLinesEndAtCrLfCrOrLfAndEmptyLinesCount) {
    using L = std::vector<std::string>;
    EXPECT_EQ(TextLines("a\r\nb\nc\rd"), (L { "a", "b", "c", "d" }));
    EXPECT_EQ(TextLines("a\r\n\r\nb\r\n"), (L { "a", "", "b" }));
    // LF CR is two line ends: the second begins an empty line.
    EXPECT_EQ(TextLines("a\n\rb"), (L { "a", "", "b" }));
    // A zero byte ends the line; the reader cannot move past it.
    EXPECT_EQ(TextLines(std::string("ab\0cd", 5)), (L { "ab" }));
}

TEST(RVFLines, BinaryBlockFollowsOnlyALineEndedByCrLf) {
    const std::string data = "name\r\n" + Bytes("03 00 00 00") + "xyz" + "next\r\n";
    TRVFLineReader r(data);
    std::string_view line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "name");
    r.Mode = TRVFLineMode::BinaryNext; // set while the line before the block is processed
    ASSERT_TRUE(r.SkipLineEnd());
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "xyz");
    ASSERT_TRUE(r.SkipLineEnd());
    EXPECT_EQ(r.Mode, TRVFLineMode::Text);
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "next");

    for (const std::string ending : { "\n", "\r", "" }) {
        const std::string bad = "name" + ending + Bytes("01 00 00 00") + "x";
        TRVFLineReader b(bad);
        ASSERT_TRUE(b.ReadLine(line));
        b.Mode = TRVFLineMode::BinaryNext;
        EXPECT_FALSE(b.SkipLineEnd()) << Hex(ending);
    }
}

TEST(RVFLines, BinaryLengthsAreCheckedAgainstTheBytesLeft) {
    const char* blocks[] = { "05 00 00 00 41 42", "FF FF FF FF 41", "00 00 00 80", "01 00" };
    for (const char* b : blocks) {
        const std::string data = Bytes(b);
        TRVFLineReader r(data);
        r.Mode = TRVFLineMode::Binary;
        std::string_view line;
        EXPECT_FALSE(r.ReadLine(line)) << b;
    }
    const std::string empty = Bytes("00 00 00 00");
    TRVFLineReader r(empty);
    r.Mode = TRVFLineMode::Binary;
    std::string_view line = "x";
    EXPECT_TRUE(r.ReadLine(line));
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(r.AtEnd());
}

TEST(RVFLines, Utf16LinesEndAtTheParagraphSeparator) {
    const std::string data = "0 2 0 8 0 0\r\n" + Bytes("41 00 42 00 29 20 43 00 29 20") + "-8";
    TRVFLineReader r(data);
    std::string_view line;
    ASSERT_TRUE(r.ReadLine(line));
    r.Mode = TRVFLineMode::Utf16Next;
    ASSERT_TRUE(r.SkipLineEnd());
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(Hex(line), "41 00 42 00");
    ASSERT_TRUE(r.SkipLineEnd());
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(Hex(line), "43 00");
    r.Mode = TRVFLineMode::Utf16Last; // after the record's last line
    ASSERT_TRUE(r.SkipLineEnd());
    EXPECT_EQ(r.Mode, TRVFLineMode::Text);
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "-8");

    // A zero unit ends a line too, and the reader cannot move past it.
    const std::string zero = Bytes("41 00 00 00 42 00");
    TRVFLineReader z(zero);
    z.Mode = TRVFLineMode::Utf16;
    ASSERT_TRUE(z.ReadLine(line));
    EXPECT_EQ(Hex(line), "41 00");
    z.SkipLineEnd();
    EXPECT_FALSE(z.ReadLine(line));
    // The end of the data ends the last line, an odd last byte included.
    const std::string odd = Bytes("41 00 42");
    TRVFLineReader o(odd);
    o.Mode = TRVFLineMode::Utf16;
    ASSERT_TRUE(o.ReadLine(line));
    EXPECT_EQ(Hex(line), "41 00 42");
    EXPECT_TRUE(o.AtEnd());
}

TEST(RVFLines, WritersEndLinesAndRefuseBytesThatWouldCutThem) {
    plat::MemoryStream s;
    RVFWriteLine(s, "abc");
    RVFWriteLine(s, "");
    RVFWriteUtf16Line(s, Bytes("41 00"));
    RVFWriteHexLine(s, Bytes("00 FF"));
    EXPECT_EQ(Hex(s.Bytes()), Hex("abc\r\n\r\n" + Bytes("41 00 29 20") + "00FF\r\n"));

    const std::string badLines[] = { "a\rb", "a\nb", std::string("a\0b", 3) };
    for (const std::string& bad : badLines) {
        EXPECT_THROW(RVFWriteLine(s, bad), ERichViewError) << Hex(bad);
    }
    EXPECT_THROW(RVFWriteUtf16Line(s, Bytes("41 00 29 20 42 00")), ERichViewError);
    EXPECT_THROW(RVFWriteUtf16Line(s, Bytes("00 00")), ERichViewError);
    EXPECT_THROW(RVFWriteUtf16Line(s, Bytes("41")), ERichViewError);
}

TEST(RVFLines, BlockPlaceholderGetsTheCountOfBytesAfterIt) {
    plat::MemoryStream s;
    s.Write(std::string("hdr"));
    const int64_t at = RVFBeginBlock(s);
    s.Write(std::string("12345"));
    RVFEndBlock(s, at);
    EXPECT_EQ(Hex(s.Bytes()), Hex("hdr" + Bytes("05 00 00 00") + "12345"));
    EXPECT_EQ(s.Position(), s.Size());
}

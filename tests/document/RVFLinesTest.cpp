#include "document/RVFLines.h"
#include "document/RVError.h"
#include "platform/core/MemoryStream.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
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

// Byte-by-byte definitions of the line a reader takes from the bytes at its position;
// nullopt where it is stuck at a zero.
std::optional<size_t> ExpectedTextLine(std::string_view rest) {
    const size_t n = rest.find_first_of(std::string_view("\r\n\0", 3));
    if (n == 0 && rest[0] == '\0') {
        return std::nullopt;
    }
    return n == std::string_view::npos ? rest.size() : n;
}

uint16_t Unit(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(
        static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

std::optional<size_t> ExpectedUtf16Line(std::string_view rest) {
    size_t n = 0;
    while (n + 1 < rest.size() && Unit(rest, n) != 0x2029 && Unit(rest, n) != 0) {
        n += 2;
    }
    if (n == 0 && rest.size() >= 2 && Unit(rest, 0) == 0) {
        return std::nullopt;
    }
    return n + 1 == rest.size() ? n + 1 : n; // an odd last byte belongs to the line
}

// One case of the scan tables below: `start` bytes of an earlier line and its end, then
// `body`, in a buffer of exactly that size so that a read past it shows under ASan. The
// line read at `start` must be the expected one; "" when it is.
std::string CheckLineAt(std::string prefix, const std::string& body, TRVFLineMode mode) {
    const size_t start = prefix.size();
    prefix += body;
    const std::vector<char> own(prefix.begin(), prefix.end());
    const std::string_view data(own.data(), own.size());
    TRVFLineReader r(data);
    std::string_view line;
    if (start > 0) {
        r.ReadLine(line);
        r.Mode = mode == TRVFLineMode::Utf16 ? TRVFLineMode::Utf16Next : TRVFLineMode::Text;
        if (!r.SkipLineEnd() || r.Position() != start) {
            return "earlier line not skipped";
        }
    }
    r.Mode = mode;
    const std::optional<size_t> expected = mode == TRVFLineMode::Utf16
        ? ExpectedUtf16Line(data.substr(start))
        : ExpectedTextLine(data.substr(start));
    const bool read = r.ReadLine(line);
    if (read != expected.has_value()) {
        return read ? "read past a zero" : "refused a line";
    }
    if (read && (line.data() != data.data() + start || line.size() != *expected)) {
        return "line of " + std::to_string(line.size()) + " bytes, expected "
            + std::to_string(*expected);
    }
    return {};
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

// The scans take whole blocks of bytes and one last block that overlaps the ones before:
// every length across two blocks, every start (odd ones too for UTF-16), a line end at
// every place or none, among bytes and units close to the ends' values.
TEST(RVFLines, LinesEndAtTheFirstLineEndAtEveryLengthAndStart) {
    std::string fault;
    for (const char fill : { 'a', '\x0e', '\x0b', '\x01', '\xff' }) {
        for (size_t start = 0; start <= 17 && fault.empty(); ++start) {
            // the earlier line ends with LF, so that the skip leaves a CR of the body alone
            const std::string prefix = start == 0 ? "" : std::string(start - 1, fill) + '\n';
            for (size_t len = 0; len <= 36 && fault.empty(); ++len) {
                for (size_t hit = 0; hit <= len && fault.empty(); ++hit) {
                    for (const char end : { '\r', '\n', '\0' }) {
                        std::string body(len, fill);
                        if (hit < len) {
                            body[hit] = end;
                        }
                        fault = CheckLineAt(prefix, body, TRVFLineMode::Text);
                        if (fault.empty() && start == 0) {
                            try {
                                plat::MemoryStream s;
                                RVFWriteLine(s, body);
                                if (hit < len) {
                                    fault = "wrote a line end inside a line";
                                }
                            } catch (const ERichViewError&) {
                                if (hit == len) {
                                    fault = "refused a whole line";
                                }
                            }
                        }
                        if (!fault.empty()) {
                            fault += " (text, fill " + Hex(std::string(1, fill)) + ", start "
                                + std::to_string(start) + ", length " + std::to_string(len)
                                + ", end at " + std::to_string(hit) + ")";
                            break;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(fault, "");

    fault.clear();
    for (const uint16_t fill : { 0x0041, 0x2028, 0x2920, 0x0029, 0x0001, 0xFFFF }) {
        // U+2029 at each byte, so that one across two units must not count
        for (size_t start = 0; start <= 19 && fault.empty(); ++start) {
            if (start == 1) {
                continue; // an earlier text line takes at least its CR LF
            }
            const std::string prefix = start == 0 ? "" : std::string(start - 2, 'x') + "\r\n";
            for (size_t len = 0; len <= 37 && fault.empty(); ++len) {
                for (size_t hit = 0; hit <= len && fault.empty(); ++hit) {
                    for (const uint16_t end : { 0x2029, 0x0000 }) {
                        std::string body(len, static_cast<char>(fill & 0xFF));
                        for (size_t i = 1; i < len; i += 2) {
                            body[i] = static_cast<char>(fill >> 8);
                        }
                        if (hit + 1 < len) {
                            body[hit] = static_cast<char>(end & 0xFF);
                            body[hit + 1] = static_cast<char>(end >> 8);
                        }
                        fault = CheckLineAt(prefix, body, TRVFLineMode::Utf16);
                        if (fault.empty() && start == 0) {
                            const bool whole = len % 2 == 0 && ExpectedUtf16Line(body) == len;
                            try {
                                plat::MemoryStream s;
                                RVFWriteUtf16Line(s, body);
                                if (!whole) {
                                    fault = "wrote a cut or odd line";
                                }
                            } catch (const ERichViewError&) {
                                if (whole) {
                                    fault = "refused a whole line";
                                }
                            }
                        }
                        if (!fault.empty()) {
                            fault += " (UTF-16, fill " + std::to_string(fill) + ", start "
                                + std::to_string(start) + ", length " + std::to_string(len)
                                + ", end at " + std::to_string(hit) + ")";
                            break;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(fault, "");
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

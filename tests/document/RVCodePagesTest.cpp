#include "document/RVCodePages.h"
#include "document/RVData.h"
#include "document/RVError.h"
#include "document/RVStyle.h"
#include "platform/core/AnsiCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Restores the system code page after a test that changes it.
class ScopedCodePage {
public:
    explicit ScopedCodePage(const std::string& name)
        : old_(plat::AnsiCodec::CodePage()) {
        plat::AnsiCodec::SetCodePage(name);
    }
    ~ScopedCodePage() { plat::AnsiCodec::SetCodePage(old_); }

private:
    std::string old_;
};

} // namespace

TEST(RVCodePages, CharsetTable) {
    const int table[][2] = {
        { 0, 1252 },
        { 1, 0 },
        { 2, 0 },
        { 77, 2 },
        { 128, 932 },
        { 129, 949 },
        { 130, 1361 },
        { 134, 936 },
        { 136, 950 },
        { 161, 1253 },
        { 162, 1254 },
        { 163, 1258 },
        { 177, 1255 },
        { 178, 1256 },
        { 186, 1257 },
        { 204, 1251 },
        { 222, 874 },
        { 238, 1250 },
        { 254, 1252 },
        { 255, 1 },
        { 3, 0 },
        { 200, 0 },
    };
    for (const auto& row : table) {
        EXPECT_EQ(CharsetToCodePage(row[0]), row[1]) << row[0];
    }
}

TEST(RVCodePages, ConversionsUseTheStylesCodePage) {
    TRVStyle styles;
    styles.TextStyles.Add().Charset = 204;
    styles.TextStyles.Add(); // the default character set
    styles.DefCodePage = 1250;
    TCustomRVData doc;
    EXPECT_EQ(doc.GetStyleCodePage(0), 0);
    doc.Style = &styles;
    EXPECT_EQ(doc.GetStyleCodePage(0), 1251);
    EXPECT_EQ(doc.GetStyleCodePage(1), 1250);
    EXPECT_EQ(doc.GetStyleCodePage(-1), 1250);

    const std::string privet = Bytes("1F 04 40 04 38 04 32 04 35 04 42 04");
    EXPECT_EQ(Hex(Utf16ToAnsi(doc.GetStyleCodePage(0), privet)), "CF F0 E8 E2 E5 F2");
    EXPECT_EQ(Hex(AnsiToUtf16(1251, Bytes("CF F0"))), "1F 04 40 04");
    // Characters the code page cannot show become "?"; a combining accent is composed, but
    // a character that stands alone is kept (U+F900 is not turned into U+8C48).
    EXPECT_EQ(Utf16ToAnsi(1252, Bytes("41 00 1F 04 65 00 01 03")), "A?\xE9");
    EXPECT_EQ(Hex(Utf16ToAnsi(949, Bytes("00 F9"))), "CB D0");
    // The five bytes 1252 leaves undefined keep their values both ways, as on Windows;
    // bytes a double-byte page does not define become "?".
    EXPECT_EQ(Hex(AnsiToUtf16(1252, Bytes("41 81 8D 8F 90 9D 42"))),
        "41 00 81 00 8D 00 8F 00 90 00 9D 00 42 00");
    EXPECT_EQ(Hex(Utf16ToAnsi(1252, Bytes("41 00 81 00 9D 00"))), "41 81 9D");
    EXPECT_EQ(Hex(AnsiToUtf16(0, Bytes("90"))), "90 00"); // the default page is 1252 too
    EXPECT_EQ(Hex(AnsiToUtf16(932, Bytes("41 A0 42"))), "41 00 3F 00 42 00");
    EXPECT_EQ(Hex(AnsiToUtf16(932, Bytes("82 A0 41"))), "42 30 41 00");
    EXPECT_EQ(AnsiToUtf8(1251, Bytes("CF")), "\xD0\x9F");
    EXPECT_EQ(AnsiToUtf16(1251, ""), "");
}

// Printable ASCII is read and written as the code page does, by the short cut or by the
// converter: Johab's 0x5C is the won sign and EBCDIC's 0x41 a no-break space.
TEST(RVCodePages, PrintableAsciiReadsAsTheCodePageReadsIt) {
    for (const int codePage : { 0, 1, 2, 932, 1252 }) {
        EXPECT_EQ(Hex(AnsiToUtf16(codePage, "a\\b~")), "61 00 5C 00 62 00 7E 00") << codePage;
        EXPECT_EQ(Utf16ToAnsi(codePage, Bytes("61 00 5C 00 62 00 7E 00")), "a\\b~") << codePage;
    }
    EXPECT_EQ(Hex(AnsiToUtf16(1361, "a\\b~")), "61 00 A9 20 62 00 7E 00");
    EXPECT_EQ(Hex(AnsiToUtf16(500, "A")), "A0 00");
    EXPECT_EQ(Hex(Utf16ToAnsi(500, Bytes("41 00"))), "C1");
}

TEST(RVCodePages, OddUtf16FailsAndUnknownCodePagesFallBack) {
    try {
        Utf16ToAnsi(1252, Bytes("41 00 42 00 43"));
        FAIL() << "no error";
    } catch (const ERichViewError& e) {
        EXPECT_STREQ(e.what(), "Can't perform Unicode operation");
    }
    ScopedCodePage cp("WINDOWS-1251");
    EXPECT_EQ(Hex(AnsiToUtf16(12345, Bytes("CF"))), "1F 04");
    EXPECT_EQ(Hex(Utf16ToAnsi(12345, Bytes("1F 04"))), "CF");
    EXPECT_EQ(Hex(AnsiToUtf16(0, Bytes("CF"))), "1F 04");
}

/*
 * Checks the conversion between code page bytes and Unicode text, lower-casing in the code page,
 * and the general charset conversion. The code page is one setting for the whole process, so the
 * tests that switch it share a fixture that puts Windows-1252 back. Text or bytes that cannot be
 * converted in full must give no result at all, never a partial one.
 */
#include "platform/core/AnsiCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using plat::AnsiCodec;

namespace {

// Restores the default code page whatever the test set.
class AnsiCodecTest : public testing::Test {
protected:
    // Runs after a failed assertion too, so a test that stops under ISO-8859-5 does not change the
    // results of the next one.
    void TearDown() override { AnsiCodec::SetCodePage("WINDOWS-1252"); }
};

} // namespace

TEST_F(AnsiCodecTest, DefaultCodePageMapsSingleBytes) {
    struct Case {
        std::string bytes;
        QString text;
    };
    // An escape such as \x81 takes in all hex digits that follow it, so the letter after it here
    // is z, which ends it.
    const Case cases[] = {
        { "", "" }, { "Abc 1", "Abc 1" }, { "\xE9", QString::fromUtf8("\u00E9") },
        { "\x80\x9F", QString::fromUtf8("\u20AC\u0178") },
        // The five bytes 1252 leaves undefined are their own code points, as on Windows.
        { "a\x81z\x9D", QString::fromUtf8("a\u0081z\u009D") },
    };
    EXPECT_EQ(AnsiCodec::CodePage(), "WINDOWS-1252");
    for (const auto& c : cases) {
        EXPECT_EQ(AnsiCodec::ToUnicode(c.bytes), c.text) << c.bytes;
    }
}

TEST_F(AnsiCodecTest, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Starts at 1, so the zero byte is not covered; the five bytes that 1252 leaves undefined are.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(AnsiCodec::FromUnicode(AnsiCodec::ToUnicode(all)), all);
    // Only Windows-1252 has them: another code page still refuses what it cannot hold.
    AnsiCodec::SetCodePage("ISO-8859-5");
    // U+00E9 has no place in ISO-8859-5, and one such character is enough to refuse the whole
    // text.
    EXPECT_EQ(AnsiCodec::FromUnicode(QString::fromUtf8("\u0081\u00E9")), std::nullopt);
}

TEST_F(AnsiCodecTest, TextTheCodePageCannotHoldIsRefused) {
    // In the first text 1252 can hold everything but the last character, so a codec that returned
    // the part it managed would fail here.
    const QString refused[] = {
        QString::fromUtf8("caf\u00E9 \u4E2D"), QString::fromUtf8("\uFFFD"),
        QString(QChar(0xD800)), // a lone surrogate must not turn into '?'
    };
    for (const QString& text : refused) {
        EXPECT_EQ(AnsiCodec::FromUnicode(text), std::nullopt) << text.toStdString();
    }
    // A null string converts to an empty one, which is a result and not a refusal.
    EXPECT_EQ(AnsiCodec::FromUnicode(QString()), "");
}

TEST_F(AnsiCodecTest, CodePageIsASettingAndUnknownNamesAreIgnored) {
    AnsiCodec::SetCodePage("ISO-8859-5");
    // ISO-8859-5 puts U+0410 at 0xB0 and goes on in order, so U+0416 is 0xB0 + 6 = 0xB6.
    EXPECT_EQ(AnsiCodec::FromUnicode(QString::fromUtf8("\u0416")), "\xB6");
    EXPECT_EQ(AnsiCodec::ToUnicode("\xB6"), QString::fromUtf8("\u0416"));
    AnsiCodec::SetCodePage("NO-SUCH-CODE-PAGE");
    EXPECT_EQ(AnsiCodec::CodePage(), "ISO-8859-5");
}

TEST_F(AnsiCodecTest, ConversionsRunInParallel) {
    const QString text = QString::fromUtf8("Gr\u00FC\u00DFe \u20AC");
    // The literal is split because the e is a hex digit and would otherwise become part of the
    // \xDF escape.
    const std::string bytes = "Gr\xFC\xDF"
                              "e \x80";
    // The threads count failures here and the test checks the sum once, after the joins. They use
    // the locals by reference, so the joins must come before the end of the test.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (AnsiCodec::FromUnicode(text) != bytes || AnsiCodec::ToUnicode(bytes) != text) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(AnsiCodecTest, LowerCaseFollowsTheCodePage) {
    struct Case {
        std::string bytes;
        std::string lower;
    };
    const Case cases[] = {
        { "", "" },
        { "Second FLOOR 2", "second floor 2" },
        { "\xC9T\xC9", "\xE9t\xE9" }, // "ÉTÉ"
        { "\x8A\x9F", "\x9A\xFF" }, // "ŠŸ"
        // Without a lower case in the code page, or without a character, a byte stays.
        { "\xDF\xD7\x81", "\xDF\xD7\x81" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::AnsiLowerCase(c.bytes), c.lower) << c.bytes;
    }
    AnsiCodec::SetCodePage("ISO-8859-5");
    // The same two bytes under two code pages: here both are capitals, 0x20 below their small
    // letters. In 1252 below, 0xB0 is the degree sign and stays, while 0xC9 still becomes 0xE9.
    EXPECT_EQ(plat::AnsiLowerCase("\xB0\xC9"), "\xD0\xE9"); // Cyrillic capitals
    AnsiCodec::SetCodePage("WINDOWS-1252");
    EXPECT_EQ(plat::AnsiLowerCase("\xB0\xC9"), "\xB0\xE9");
}

TEST(ConvertCharset, ConvertsWholeInputsOnly) {
    // The length is given because the expected UTF-16 bytes contain zeros, at which a plain
    // literal would end.
    EXPECT_EQ(plat::ConvertCharset("A\xC3\xA9", "UTF-8", "UTF-16LE"), std::string("A\0\xE9\0", 4));
    // 0xC3 opens a two-byte UTF-8 sequence that never ends, so even the valid A before it is not
    // returned.
    EXPECT_EQ(plat::ConvertCharset("A\xC3", "UTF-8", "UTF-16LE"), std::nullopt);
    EXPECT_EQ(plat::ConvertCharset("A", "UTF-8", "NO-SUCH-CODE-PAGE"), std::nullopt);
}

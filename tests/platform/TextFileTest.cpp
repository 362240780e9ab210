/*
 * Checks the two halves of a round trip: decoding turns a file's bytes into text with plain \n
 * line ends and a format record, and encoding turns text and record back into bytes. The record
 * carries the encoding and line end, so an edited file can be saved the way it was found. Encoding
 * answers with either the bytes or the first character that does not fit, and the tests look at
 * both outcomes.
 */
#include "platform/core/TextFile.h"

#include "platform/core/AnsiCodec.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using plat::DecodeTextFile;
using plat::EncodeTextFile;
using plat::TLineEnd;
using plat::TTextEncoding;
using plat::TUnencodable;

namespace {

QByteArray Bytes(const char* bytes, size_t size) {
    return QByteArray(bytes, static_cast<qsizetype>(size));
}
// N counts the literal's closing NUL, so one is taken off; NULs inside the literal stay.
template <size_t N> QByteArray Bytes(const char (&bytes)[N]) {
    return Bytes(bytes, N - 1);
}

} // namespace

// Each file is read in its encoding and line end, and written back byte for byte.
TEST(TextFile, AFileComesBackInTheEncodingAndLineEndsItWasReadIn) {
    const QString latin
        = QString::fromUtf8("Caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, na\u00efve fa\u00e7ade.\n"
                            "Second line \u00a3 5.\n");
    // A byte order mark decides the encoding if the rest fits it; otherwise valid UTF-8 is taken
    // as such and anything else as the code page. So "caf\xC3", which ends inside a UTF-8
    // sequence, is read as the code page, and FF FE on three bytes becomes the text of those two
    // bytes plus "a", with no mark removed. Some literals are split because a hex escape swallows
    // every hex digit after it: "\xe9" followed directly by "e" would be one escape.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        TTextEncoding encoding;
        TLineEnd lineEnd;
    } cases[] = {
        { "code page, CR LF",
            Bytes("Caf\xe9 cr\xe8me br\xfbl\xe9"
                  "e, na\xefve fa\xe7"
                  "ade.\r\nSecond line \xa3 5.\r\n"),
            latin, TTextEncoding::CodePage, TLineEnd::CrLf },
        { "UTF-8, LF", latin.toUtf8(), latin, TTextEncoding::Utf8, TLineEnd::Lf },
        { "UTF-8 with BOM, CR LF",
            Bytes("\xEF\xBB\xBF"
                  "a\xC3\xA9\r\nb"),
            QString::fromUtf8("a\u00e9\nb"), TTextEncoding::Utf8Bom, TLineEnd::CrLf },
        { "UTF-16 LE",
            Bytes("\xFF\xFE"
                  "a\0\r\0\n\0\xAC\x20",
                10),
            QString::fromUtf8("a\n\u20ac"), TTextEncoding::Utf16LeBom, TLineEnd::CrLf },
        { "UTF-16 BE", Bytes("\xFE\xFF\0a\0\n\x4E\x2D", 8), QString::fromUtf8("a\n\u4e2d"),
            TTextEncoding::Utf16BeBom, TLineEnd::Lf },
        { "a mark after the first is text", Bytes("\xEF\xBB\xBF\xEF\xBB\xBFx"),
            QChar(0xFEFF) + QStringLiteral("x"), TTextEncoding::Utf8Bom, TLineEnd::Lf },
        { "CR alone", Bytes("a\rb\r"), "a\nb\n", TTextEncoding::Utf8, TLineEnd::Cr },
        { "empty", QByteArray(), "", TTextEncoding::Utf8, TLineEnd::Lf },
        { "no line end", Bytes("ascii"), "ascii", TTextEncoding::Utf8, TLineEnd::Lf },
        { "UTF-8 cut inside a character", Bytes("caf\xC3"), QString::fromUtf8("caf\u00c3"),
            TTextEncoding::CodePage, TLineEnd::Lf },
        { "a UTF-16 mark on an odd length",
            Bytes("\xFF\xFE"
                  "a"),
            QString::fromUtf8("\u00ff\u00fea"), TTextEncoding::CodePage, TLineEnd::Lf },
        { "a lone surrogate in UTF-16", Bytes("\xFF\xFE\x00\xD8", 4),
            QString::fromUtf16(u"\u00ff\u00fe\0\u00d8", 4), TTextEncoding::CodePage, TLineEnd::Lf },
        { "bytes 1252 leaves undefined", Bytes("\x81\x8D\x8F\x90\x9D\n"),
            QString::fromUtf8("\u0081\u008d\u008f\u0090\u009d\n"), TTextEncoding::CodePage,
            TLineEnd::Lf },
        { "a no-break space",
            Bytes("a\xA0"
                  "b"),
            QString::fromUtf8("a\u00a0b"), TTextEncoding::CodePage, TLineEnd::Lf },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::TTextFileContent read = DecodeTextFile(c.bytes);
        EXPECT_EQ(read.Text, c.text);
        EXPECT_EQ(read.Format.Encoding, c.encoding);
        EXPECT_EQ(read.Format.LineEnd, c.lineEnd);
        // Encoding gets the format that decoding returned, not the expected one from the table, so
        // the two functions are tested against each other.
        const auto written = EncodeTextFile(read.Text, read.Format);
        ASSERT_TRUE(std::holds_alternative<QByteArray>(written));
        // Compared as hex so that a failure shows line ends, NULs and marks that would be
        // unreadable as text.
        EXPECT_EQ(std::get<QByteArray>(written).toHex(' ').toStdString(),
            c.bytes.toHex(' ').toStdString());
    }
}

// Mixed line ends are written back as the one used most, the first of a tie.
TEST(TextFile, MixedLineEndsBecomeTheOneUsedMost) {
    // The second case has one of each kind, so the LF that comes first wins. The third has two CR
    // and two CR LF, and again the first, CR, wins.
    const struct {
        QByteArray bytes;
        TLineEnd lineEnd;
    } cases[] = {
        { "a\r\nb\nc\r\n", TLineEnd::CrLf },
        { "a\nb\r\nc\r", TLineEnd::Lf },
        { "a\rb\r\nc\r\nd\r", TLineEnd::Cr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const plat::TTextFileContent read = DecodeTextFile(c.bytes);
        EXPECT_EQ(read.Format.LineEnd, c.lineEnd);
        // Each line end must become exactly one \n. A CR LF is counted under both of its bytes, so
        // the pairs are taken off once: the first case gives 3 + 2 - 2 = 3.
        EXPECT_EQ(read.Text.count(u'\n'),
            c.bytes.count('\n') + c.bytes.count('\r') - c.bytes.count("\r\n"));
    }
}

// What the encoding cannot hold is named with its line, and nothing is made.
TEST(TextFile, ACharacterTheEncodingCannotHoldIsNamed) {
    const struct {
        const char* name;
        QString text;
        TTextEncoding encoding;
        QString character;
        int line;
    } cases[] = {
        { "a Chinese letter in 1252", QString::fromUtf8("caf\u00e9\n\u20ac \u4e2d"),
            TTextEncoding::CodePage, QString::fromUtf8("\u4e2d"), 2 },
        { "a letter outside the basic plane in 1252", QString::fromUtf8("a\n\nb\U0001F600"),
            TTextEncoding::CodePage, QString::fromUtf8("\U0001F600"), 3 },
        { "a lone surrogate in UTF-8", QStringLiteral("ok\n") + QChar(0xD800), TTextEncoding::Utf8,
            QString(QChar(0xD800)), 2 },
        { "a lone surrogate in UTF-16", QString(QChar(0xDC00)), TTextEncoding::Utf16LeBom,
            QString(QChar(0xDC00)), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text still has plain \n here; asking for CR LF must not change the line number
        // reported.
        const auto written = EncodeTextFile(c.text, { c.encoding, TLineEnd::CrLf });
        ASSERT_TRUE(std::holds_alternative<TUnencodable>(written));
        EXPECT_EQ(std::get<TUnencodable>(written).Character, c.character);
        EXPECT_EQ(std::get<TUnencodable>(written).Line, c.line);
    }
    // The same letters in UTF-8 are written.
    const auto utf8 = EncodeTextFile(
        QString::fromUtf8("\u4e2d\U0001F600"), { TTextEncoding::Utf8Bom, TLineEnd::Lf });
    ASSERT_TRUE(std::holds_alternative<QByteArray>(utf8));
    // The mark takes the first 3 bytes, the Chinese letter the next 3 and the letter outside the
    // basic plane the last 4.
    EXPECT_EQ(std::get<QByteArray>(utf8), Bytes("\xEF\xBB\xBF\xE4\xB8\xAD\xF0\x9F\x98\x80"));
}

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace plat {

enum class TTextEncoding { Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, CodePage };
enum class TLineEnd { Lf, CrLf, Cr };

// How a text file a person opens is stored, so that saving writes it back the same way.
struct TTextFileFormat {
    TTextEncoding Encoding = TTextEncoding::Utf8;
    TLineEnd LineEnd = TLineEnd::Lf;
    bool operator==(const TTextFileFormat&) const = default;
};

// The text of a file with its line ends as '\n', and the format it was read in: a byte-order
// mark says the encoding (when the rest decodes in it), valid UTF-8 is UTF-8, anything else
// is the code page of the settings. The line end is the one the file uses most (the first
// of a tie); a file without one gets LF.
struct TTextFileContent {
    QString Text;
    TTextFileFormat Format;
};
TTextFileContent DecodeTextFile(const QByteArray& bytes);

// A character that the encoding cannot hold: itself, and its line (from 1).
struct TUnencodable {
    QString Character;
    int Line = 0;
};
// The bytes of text ('\n' ends a line) in the format; the first character the encoding
// cannot hold when there is one, and then nothing is made.
std::variant<QByteArray, TUnencodable> EncodeTextFile(
    const QString& text, const TTextFileFormat& format);

// "UTF-8", "UTF-16 LE", ..., or the code page's name.
QString EncodingName(TTextEncoding encoding);

} // namespace plat

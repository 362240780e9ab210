#include "platform/core/TextFile.h"

#include "platform/core/AnsiCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace plat {

namespace {

struct TBom {
    TTextEncoding Encoding;
    QByteArrayView Bytes;
    QStringConverter::Encoding Qt;
};

constexpr std::array<TBom, 3> kBoms { {
    { TTextEncoding::Utf8Bom, QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8 },
    { TTextEncoding::Utf16LeBom, QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE },
    { TTextEncoding::Utf16BeBom, QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE },
} };

const TBom* BomOf(TTextEncoding encoding) {
    for (const TBom& bom : kBoms) {
        if (bom.Encoding == encoding) {
            return &bom;
        }
    }
    return nullptr;
}

// Nothing when the bytes are not all of the encoding; a mark after the first is a character.
std::optional<QString> DecodeWhole(QByteArrayView bytes, QStringConverter::Encoding encoding) {
    // Qt's decoder drops an odd last byte of UTF-16 and lets a lone surrogate through.
    if (encoding != QStringConverter::Utf8 && bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !QStringView(text).isValidUtf16()) {
        return std::nullopt;
    }
    return text;
}

TLineEnd MostUsedLineEnd(const QString& text) {
    struct TSeen {
        int Count = 0;
        qsizetype First = 0;
    };
    std::array<TSeen, 3> seen {}; // by TLineEnd
    for (qsizetype i = 0; i < text.size(); ++i) {
        TLineEnd found;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            found = TLineEnd::CrLf;
        } else if (text[i] == u'\r') {
            found = TLineEnd::Cr;
        } else if (text[i] == u'\n') {
            found = TLineEnd::Lf;
        } else {
            continue;
        }
        TSeen& s = seen[static_cast<size_t>(found)];
        s.First = s.Count++ == 0 ? i : s.First;
        i += found == TLineEnd::CrLf ? 1 : 0;
    }
    const auto best
        = std::max_element(seen.begin(), seen.end(), [](const TSeen& a, const TSeen& b) {
              return a.Count < b.Count || (a.Count == b.Count && a.First > b.First);
          });
    return best->Count == 0 ? TLineEnd::Lf : static_cast<TLineEnd>(best - seen.begin());
}

QString LineEndText(TLineEnd end) {
    switch (end) {
    case TLineEnd::CrLf:
        return QStringLiteral("\r\n");
    case TLineEnd::Cr:
        return QStringLiteral("\r");
    case TLineEnd::Lf:
        break;
    }
    return QStringLiteral("\n");
}

bool Holds(TTextEncoding encoding, QStringView character) {
    // A lone surrogate is no character any encoding writes.
    if (!character.isValidUtf16()) {
        return false;
    }
    return encoding != TTextEncoding::CodePage
        || AnsiCodec::FromUnicode(character.toString()).has_value();
}

TUnencodable FirstUnencodable(const QString& text, TTextEncoding encoding) {
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                               : 1;
        const QStringView character = QStringView(text).sliced(i, length);
        if (!Holds(encoding, character)) {
            return { character.toString(), line };
        }
        line += text[i] == u'\n' ? 1 : 0;
        i += length - 1;
    }
    return { QString(), line };
}

} // namespace

TTextFileContent DecodeTextFile(const QByteArray& bytes) {
    TTextFileContent content;
    bool decoded = false;
    for (const TBom& bom : kBoms) {
        if (!bytes.startsWith(bom.Bytes)) {
            continue;
        }
        if (auto text = DecodeWhole(QByteArrayView(bytes).sliced(bom.Bytes.size()), bom.Qt)) {
            content = { std::move(*text), { bom.Encoding } };
            decoded = true;
        }
        break;
    }
    if (!decoded) {
        if (auto text = DecodeWhole(bytes, QStringConverter::Utf8)) {
            content = { std::move(*text), { TTextEncoding::Utf8 } };
        } else {
            content = { AnsiCodec::ToUnicode(
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
                { TTextEncoding::CodePage } };
        }
    }
    content.Format.LineEnd = MostUsedLineEnd(content.Text);
    content.Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    content.Text.replace(u'\r', u'\n');
    return content;
}

std::variant<QByteArray, TUnencodable> EncodeTextFile(
    const QString& text, const TTextFileFormat& format) {
    QString stored = text;
    if (format.LineEnd != TLineEnd::Lf) {
        stored.replace(u'\n', LineEndText(format.LineEnd));
    }
    if (format.Encoding == TTextEncoding::CodePage) {
        if (const auto bytes = AnsiCodec::FromUnicode(stored)) {
            return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
        }
        return FirstUnencodable(text, format.Encoding);
    }
    if (!QStringView(stored).isValidUtf16()) {
        return FirstUnencodable(text, format.Encoding);
    }
    const TBom* bom = BomOf(format.Encoding);
    QStringEncoder encoder(
        bom ? bom->Qt : QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = bom ? bom->Bytes.toByteArray() : QByteArray();
    bytes += QByteArray(encoder.encode(stored));
    return bytes;
}

QString EncodingName(TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TTextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 with BOM");
    case TTextEncoding::Utf16LeBom:
        return QStringLiteral("UTF-16 LE");
    case TTextEncoding::Utf16BeBom:
        return QStringLiteral("UTF-16 BE");
    case TTextEncoding::CodePage:
        break;
    }
    return QString::fromStdString(AnsiCodec::CodePage());
}

} // namespace plat

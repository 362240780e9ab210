#include "document/RVCodePages.h"

#include "document/RVError.h"
#include "platform/core/AnsiCodec.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

struct CharsetPage {
    int charset;
    int codePage;
};

constexpr CharsetPage kCharsetPages[] = {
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
};

// The OEM code page is that of a US system; the stored text rarely uses it.
constexpr char kOemCodePage[] = "CP437";
constexpr char kMacCodePage[] = "MACINTOSH";
constexpr char kUtf16[] = "UTF-16LE";

std::string IconvName(int codePage) {
    switch (codePage) {
    case 0:
        return plat::AnsiCodec::CodePage();
    case 1:
        return kOemCodePage;
    case 2:
        return kMacCodePage;
    default:
        return "CP" + std::to_string(codePage);
    }
}

bool ReadsAsciiAsAscii(int codePage) {
    if (codePage >= 0 && codePage <= 2) {
        return true;
    }
    return codePage != 1361
        && std::any_of(std::begin(kCharsetPages), std::end(kCharsetPages),
            [codePage](const CharsetPage& p) { return p.codePage == codePage; });
}

bool KnownCharset(const std::string& name) {
    return plat::ConvertCharset("A", name.c_str(), kUtf16).has_value();
}

// Code pages of the table are stateless with characters of at most two bytes, so a
// text the whole conversion refuses is taken one character at a time.
std::string DecodePiecewise(std::string_view text, const std::string& from) {
    const bool cp1252 = plat::IsWindows1252(from);
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        std::optional<std::string> units;
        size_t len = 1;
        for (; len <= 2 && i + len <= text.size() && !units; ++len) {
            units = plat::ConvertCharset(text.substr(i, len), from.c_str(), kUtf16);
        }
        if (units) {
            out += *units;
            i += len - 1;
        } else if (cp1252 && plat::IsWindows1252Gap(static_cast<unsigned char>(text[i]))) {
            out += text[i];
            out += '\0';
            ++i;
        } else {
            out += std::string("?\0", 2);
            ++i;
        }
    }
    return out;
}

std::optional<std::string> Decode(std::string_view text, const std::string& from) {
    if (!KnownCharset(from)) {
        return std::nullopt;
    }
    if (auto whole = plat::ConvertCharset(text, from.c_str(), kUtf16)) {
        return whole;
    }
    return DecodePiecewise(text, from);
}

std::optional<std::string> Encode(const QString& text, const std::string& to) {
    if (!KnownCharset(to)) {
        return std::nullopt;
    }
    const std::u16string units = text.toStdU16String();
    const std::string bytes = Utf16UnitsToBytes(units);
    if (auto whole = plat::ConvertCharset(bytes, kUtf16, to.c_str())) {
        return whole;
    }
    const bool cp1252 = plat::IsWindows1252(to);
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate();
        const qsizetype n = pair ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (auto b
            = plat::ConvertCharset(Utf16UnitsToBytes(ch.toStdU16String()), kUtf16, to.c_str())) {
            out += *b;
        } else if (cp1252 && plat::IsWindows1252Gap(ch.at(0).unicode())) {
            out += static_cast<char>(ch.at(0).unicode());
        } else if (ch.at(0).category() != QChar::Mark_NonSpacing) {
            out += '?';
        }
        i += n;
    }
    return out;
}

// A base letter and the combining marks after it are joined where the code page has the
// composed letter; a character that stands alone is kept, even where a whole-text
// normalisation would replace it (compatibility ideographs, the Angstrom sign).
QString ComposeCombiningRuns(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i + 1;
        while (end < text.size() && text.at(end).isMark()) {
            ++end;
        }
        const QString run = text.mid(i, end - i);
        out += end - i > 1 ? run.normalized(QString::NormalizationForm_C) : run;
        i = end;
    }
    return out;
}

QString UnitsToQString(std::string_view utf16) {
    const std::u16string units = Utf16BytesToUnits(utf16);
    return QString::fromStdU16String(units);
}

} // namespace

int CharsetToCodePage(int charset) {
    for (const CharsetPage& e : kCharsetPages) {
        if (e.charset == charset) {
            return e.codePage;
        }
    }
    return 0;
}

std::u16string Utf16BytesToUnits(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(
            static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return units;
}

std::string Utf16UnitsToBytes(std::u16string_view units) {
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

bool IsAsciiInCodePage(int codePage, std::string_view text) {
    // Every byte asked without a branch, which the compiler runs many at a time: most texts
    // are ASCII, and the whole of each is read.
    bool outside = false;
    for (const char c : text) {
        outside |= static_cast<unsigned char>(c - 0x20) >= 0x5F;
    }
    return !outside && ReadsAsciiAsAscii(codePage);
}

std::string AnsiToUtf16(int codePage, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Tags and hints are mostly addresses: no converter for what the code page reads as ASCII.
    if (IsAsciiInCodePage(codePage, text)) {
        std::string units(text.size() * 2, '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            units[2 * i] = text[i];
        }
        return units;
    }
    std::optional<std::string> out = Decode(text, IconvName(codePage));
    if (!out && codePage != 0) {
        out = Decode(text, IconvName(0));
    }
    if (!out) {
        std::string marks;
        for (size_t i = 0; i < text.size(); ++i) {
            marks += std::string("?\0", 2);
        }
        return marks;
    }
    return *out;
}

std::string Utf16ToAnsi(int codePage, std::string_view utf16) {
    if (utf16.empty()) {
        return {};
    }
    if (utf16.size() % 2 != 0) {
        throw ERichViewError(rvmsg::SUnicodeOperation);
    }
    // A document's text is mostly printable ASCII: where the code page reads ASCII as
    // ASCII, each unit is its own byte, with no converter.
    std::string ascii(utf16.size() / 2, '\0');
    bool isAscii = ReadsAsciiAsAscii(codePage);
    for (size_t i = 0; isAscii && i < ascii.size(); ++i) {
        const char low = utf16[2 * i];
        isAscii = utf16[2 * i + 1] == 0 && low >= 0x20 && low < 0x7F;
        ascii[i] = low;
    }
    if (isAscii) {
        return ascii;
    }
    const QString text = ComposeCombiningRuns(UnitsToQString(utf16));
    std::optional<std::string> out = Encode(text, IconvName(codePage));
    if (!out && codePage != 0) {
        out = Encode(text, IconvName(0));
    }
    if (!out) {
        return std::string(utf16.size() / 2, '?');
    }
    return *out;
}

std::string AnsiToUtf8(int codePage, std::string_view text) {
    return UnitsToQString(AnsiToUtf16(codePage, text)).toStdString();
}

std::u16string AnsiToWide(std::string_view text) {
    return Utf16BytesToUnits(AnsiToUtf16(0, text));
}

std::string WideToAnsi(std::u16string_view text) {
    return Utf16ToAnsi(0, Utf16UnitsToBytes(text));
}

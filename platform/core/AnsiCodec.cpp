#include "platform/core/AnsiCodec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace plat {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

std::mutex codePageMutex;
std::string codePageName = "WINDOWS-1252";

// One iconv descriptor per conversion, so no state is shared between threads.
class Converter {
public:
    Converter(const char* from, const char* to)
        : cd_(iconv_open(to, from)) { }
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input. A byte that cannot be converted ends the conversion
    // with nothing, or, when replace is set, becomes U+FFFD (the output must be UTF-8),
    // or with gaps set, when it is one that 1252 leaves undefined, its own code point.
    std::optional<std::string> run(std::string_view input, bool replace, bool gaps = false) {
        std::string out;
        char buf[4096];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (true) {
            char* outPtr = buf;
            size_t outLeft = sizeof buf;
            const bool flushing = inLeft == 0;
            const size_t rc = flushing ? iconv(cd_, nullptr, nullptr, &outPtr, &outLeft)
                                       : iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            out.append(buf, static_cast<size_t>(outPtr - buf));
            if (rc != static_cast<size_t>(-1)) {
                if (flushing) {
                    return out;
                }
                continue;
            }
            if (err == E2BIG) {
                continue;
            }
            if (!replace || flushing || (err != EILSEQ && err != EINVAL)) {
                return std::nullopt;
            }
            const auto byte = static_cast<unsigned char>(*in);
            if (gaps && IsWindows1252Gap(byte)) {
                out += static_cast<char>(0xC0 | (byte >> 6));
                out += static_cast<char>(0x80 | (byte & 0x3F));
            } else {
                out.append(Replacement);
            }
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t cd_;
};

} // namespace

void AnsiCodec::SetCodePage(const std::string& iconvName) {
    // A name iconv does not know would make every conversion fail: keep the current one.
    if (!Converter(iconvName.c_str(), "UTF-8").valid()
        || !Converter("UTF-8", iconvName.c_str()).valid()) {
        return;
    }
    const std::lock_guard lock(codePageMutex);
    codePageName = iconvName;
}

std::string AnsiCodec::CodePage() {
    const std::lock_guard lock(codePageMutex);
    return codePageName;
}

QString AnsiCodec::ToUnicode(std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    // Every ANSI code page is ASCII below 0x80; views fill thousands of rows from such names.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::string page = CodePage();
    Converter conv(page.c_str(), "UTF-8");
    const auto utf8 = conv.valid() ? conv.run(bytes, true, IsWindows1252(page)) : std::nullopt;
    return utf8 ? QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size())) : QString();
}

std::optional<std::string> AnsiCodec::FromUnicode(const QString& text) {
    if (text.isEmpty()) {
        return std::string();
    }
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return text.toStdString(); // ASCII is the same in every ANSI code page
    }
    if (!QStringView(text).isValidUtf16()) {
        return std::nullopt; // toUtf8 would turn a lone surrogate into '?'
    }
    const std::string page = CodePage();
    const bool gaps = IsWindows1252(page);
    // Runs between the characters that only Windows' 1252 table holds go through iconv.
    std::string out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool gap = i < text.size() && gaps && IsWindows1252Gap(text.at(i).unicode());
        if (i < text.size() && !gap) {
            continue;
        }
        const QByteArray utf8 = text.mid(start, i - start).toUtf8();
        const auto bytes
            = ConvertCharset(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                "UTF-8", page.c_str());
        if (!bytes) {
            return std::nullopt;
        }
        out += *bytes;
        if (gap) {
            out += static_cast<char>(text.at(i).unicode());
        }
        start = i + 1;
    }
    return out;
}

bool IsWindows1252(std::string_view iconvName) {
    const QString name
        = QString::fromLatin1(iconvName.data(), static_cast<qsizetype>(iconvName.size()));
    return name.compare(QLatin1String("CP1252"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("WINDOWS-1252"), Qt::CaseInsensitive) == 0;
}

bool IsWindows1252Gap(uint32_t value) {
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

std::optional<std::string> ConvertCharset(
    std::string_view bytes, const char* from, const char* to) {
    Converter conv(from, to);
    if (!conv.valid()) {
        return std::nullopt;
    }
    return conv.run(bytes, false);
}

std::string AnsiLowerCase(std::string_view bytes) {
    std::string lower(bytes);
    bool ascii = true;
    for (char& c : lower) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            ascii = false;
        } else if (u >= 'A' && u <= 'Z') {
            c = static_cast<char>(u + ('a' - 'A'));
        }
    }
    if (ascii) {
        return lower;
    }
    // The upper half through a table of the current code page, built once per code page
    // and thread; a byte whose lower case the code page cannot hold stays as it was.
    thread_local std::string tablePage;
    thread_local std::array<char, 128> table {};
    const std::string page = AnsiCodec::CodePage();
    if (tablePage != page) {
        for (int i = 0; i < 128; ++i) {
            const char byte = static_cast<char>(0x80 + i);
            table[static_cast<size_t>(i)] = byte;
            const QString text = AnsiCodec::ToUnicode(std::string_view(&byte, 1));
            const QString folded = text.toLower();
            if (folded != text) {
                if (const auto back = AnsiCodec::FromUnicode(folded); back && back->size() == 1) {
                    table[static_cast<size_t>(i)] = (*back)[0];
                }
            }
        }
        tablePage = page;
    }
    for (char& c : lower) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            c = table[u - 0x80];
        }
    }
    return lower;
}

} // namespace plat

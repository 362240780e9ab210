/*
 * Text helpers for byte strings in the ANSI code page, plus a small integer list. Functions that
 * need characters rather than bytes go through Qt strings: natural comparison decodes both sides
 * first, and key input is encoded back. The rest works on bytes and folds only ASCII letters.
 * Nothing here keeps state between calls except the list, whose merge relies on its own linear
 * search to keep out values already present.
 */
#include "foundation/Unit_Utils.h"

#include "platform/core/AnsiCodec.h"
#include "platform/core/NaturalCompare.h"
#include "platform/core/UserFolders.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace {

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass the
// test as ASCII.
bool IsAscii(std::string_view text) {
    return std::all_of(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString AnsiToUnicode(std::string_view text) {
    // Most names are ASCII, where every code page agrees; spare them the codec.
    if (IsAscii(text)) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    return plat::AnsiCodec::ToUnicode(text);
}

// The user's decimal sign when the code page can hold it in one byte, else '.'.
char UserDecimalPoint() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80) {
        return static_cast<char>(point[0].unicode());
    }
    return '.';
}

std::string FixedText(double value, int decimals) {
    char buf[64];
    const auto result
        = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, result.ptr);
    // std::to_chars writes '.' whatever the locale, so the user's sign is put in afterwards; with
    // 0 decimals there is no point to replace.
    if (const size_t dot = text.find('.'); dot != std::string::npos) {
        text[dot] = UserDecimalPoint();
    }
    return text;
}

// What ExpandEnvironmentStrings can return at most.
constexpr size_t MaxExpandedLength = 32'766;

} // namespace

// Texts of different lengths compare unequal, since std::equal gets both ends. Bytes outside A-Z
// must match exactly.
bool SameText(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return lower(x) == lower(y); });
}

int CompareNatural(std::string_view a, std::string_view b) {
    return plat::NaturalCompare(AnsiToUnicode(a), AnsiToUnicode(b));
}

std::string VirtualKeyToChar(const QKeyEvent& event) {
    return plat::AnsiCodec::FromUnicode(event.text()).value_or(std::string());
}

// Scans the input only, so a '%' inside an inserted value is not expanded again. With A unknown
// and B known, "%A%B%" first copies "%A", then reads "%B%" from the second '%' and gives "%A" plus
// B's value.
std::string ExpandEnvVars(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('%', i);
        const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        // Covers both no '%' left and an opening one without a partner: the rest is copied as it
        // stands.
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        if (auto value = plat::WindowsEnvironmentValue(text.substr(open + 1, close - open - 1))) {
            out += *value;
            i = close + 1;
        } else {
            // Unknown names stay; the closing '%' may open the next one.
            out.append(text.substr(open, close - open));
            i = close;
        }
    }
    // A result over the limit is dropped whole, not cut.
    return out.size() > MaxExpandedLength ? std::string() : out;
}

// Empty text gives one empty entry, and "a,,b" gives "a", "" and "b". The text must not view a
// string held in the list, which is cleared before the text is read.
void SplitString(char separator, std::string_view text, TStringList& list) {
    list.clear();
    size_t start = 0;
    for (size_t sep = text.find(separator); sep != std::string_view::npos;
         sep = text.find(separator, start)) {
        list.emplace_back(text.substr(start, sep - start));
        start = sep + 1;
    }
    list.emplace_back(text.substr(start));
}

std::string GetSwitchValue(std::string_view name) {
    TStringList arguments;
    if (QCoreApplication::instance() != nullptr) {
        const QStringList all = QCoreApplication::arguments();
        // Starts at 1 to skip the program's own name.
        for (qsizetype k = 1; k < all.size(); ++k) {
            arguments.push_back(all[k].toLocal8Bit().toStdString());
        }
    }
    return GetSwitchValue(name, arguments);
}

std::string GetSwitchValue(std::string_view name, const TStringList& arguments) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        if (SameText(arguments[k], name)) {
            // The next argument is taken as it is, even if it looks like another switch.
            return k + 1 < arguments.size() ? arguments[k + 1] : std::string();
        }
    }
    return {};
}

std::string FormatByteSize(int64_t bytes) {
    constexpr int64_t KB = 1024;
    constexpr int64_t MB = 1'048'576;
    constexpr int64_t GB = 1'073'741'824;
    if (bytes <= 0) {
        return "0 KB";
    }
    if (bytes < MB) {
        // Rounds up: 1 byte gives 1 KB and 1025 bytes give 2 KB.
        return std::to_string((bytes + KB - 1) / KB) + " KB";
    }
    if (bytes < GB) {
        return FixedText(static_cast<double>(bytes) / MB, 1) + " MB";
    }
    return FixedText(static_cast<double>(bytes) / GB, 2) + " GB";
}

std::string ShortenText(std::string_view text, int maximum) {
    if (static_cast<int64_t>(text.size()) <= maximum) {
        return std::string(text);
    }
    // With a maximum of 10, 7 bytes and the dots remain; at 3 or less, the dots stand alone.
    const size_t keep = maximum > 3 ? static_cast<size_t>(maximum - 3) : 0;
    return std::string(text.substr(0, keep)) + "...";
}

int TIntArray::Add(int32_t value) {
    items_.push_back(value);
    return Count() - 1;
}

int32_t TIntArray::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return items_[static_cast<size_t>(index)];
}

void TIntArray::Merge(const TIntArray& other) {
    // Copy first: other may be this list.
    const std::vector<int32_t> values = other.items_;
    // IndexOf sees the values appended so far, so repeats in the other list go in once: {1, 2}
    // merged with {2, 3, 3} becomes {1, 2, 3}. Duplicates already in this list stay.
    for (int32_t v : values) {
        if (IndexOf(v) < 0) {
            items_.push_back(v);
        }
    }
}

int TIntArray::IndexOf(int32_t value) const {
    const auto it = std::find(items_.begin(), items_.end(), value);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

std::string TIntArray::ToCommaText() const {
    std::string text;
    for (size_t k = 0; k < items_.size(); ++k) {
        if (k > 0) {
            text.push_back(',');
        }
        text += std::to_string(items_[k]);
    }
    return text;
}

#include "document/RVFValues.h"

#include "document/RVCodePages.h"
#include "platform/core/Hex.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr std::array<std::string_view, 14> kIntPropNames = {
    "vshift",
    "vshiftabs",
    "width",
    "height",
    "transparent",
    "tmode",
    "tcolor",
    "minheightonpage",
    "spacing",
    "resizable",
    "unremovable",
    "nohtmlsize",
    "ainterval",
    "visible",
};
constexpr std::array<std::string_view, 3> kTextPropNames = { "hint", "alt", "filename" };

template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<int>(it - names.begin()) + 1;
}

} // namespace

std::string RVFEscape(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r') {
            c = '\x01';
        } else if (c == '\n') {
            c = '\x02';
        }
    }
    return out;
}

std::string RVFUnescape(std::string_view text, bool utf8Names) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\x01') {
            c = '\r';
        } else if (c == '\x02') {
            c = '\n';
        }
    }
    if (utf8Names) {
        const QString wide = QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
        return WideToAnsi(wide.toStdU16String());
    }
    return out;
}

std::string RVFQuote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
    return out;
}

std::string RVFBytesToHex(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

std::optional<std::string> RVFHexToBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out(hex.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = plat::HexValue(hex[2 * i]);
        const int lo = plat::HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string RVFHexToText(std::string_view hex) {
    std::string out;
    if (hex.size() % 2 != 0) {
        return out;
    }
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = plat::HexValue(hex[i]);
        const int lo = plat::HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            break;
        }
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string RVFUtf16ToHex(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 4);
    for (char16_t unit : text) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kHexDigits[(unit >> shift) & 15];
        }
    }
    return out;
}

std::u16string RVFHexToUtf16(std::string_view hex) {
    std::u16string out;
    if (hex.size() % 4 != 0) {
        return out;
    }
    for (size_t i = 0; i < hex.size(); i += 4) {
        int unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int v = plat::HexValue(hex[i + k]);
            if (v < 0) {
                return out;
            }
            unit = unit * 16 + v;
        }
        out += static_cast<char16_t>(unit);
    }
    return out;
}

int RVFIntPropIndex(std::string_view name) {
    return IndexOf(kIntPropNames, name);
}
int RVFTextPropIndex(std::string_view name) {
    return IndexOf(kTextPropNames, name);
}

std::string_view RVFIntPropName(int index) {
    return index >= 1 && index <= static_cast<int>(kIntPropNames.size()) ? kIntPropNames[index - 1]
                                                                         : std::string_view();
}

std::string_view RVFTextPropName(int index) {
    return index >= 1 && index <= static_cast<int>(kTextPropNames.size())
        ? kTextPropNames[index - 1]
        : std::string_view();
}

bool RVFSplitPropLine(std::string_view line, std::string_view& name, std::string_view& value) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    name = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

std::optional<int32_t> RVFParseInt(std::string_view text) {
    const char* last = text.data() + text.size();
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc {} || stop != last) {
        return std::nullopt;
    }
    return value;
}

int32_t RVFIntPropValue(std::string_view value) {
    return RVFParseInt(value).value_or(0);
}

std::string RVFIntPropLine(std::string_view name, int32_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

std::string RVFTextPropLine(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + RVFEscape(value);
}

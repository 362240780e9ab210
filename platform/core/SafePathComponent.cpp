#include "platform/core/SafePathComponent.h"

#include "platform/core/Hex.h"

#include <vector>

namespace plat {

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

void AppendEscaped(std::string& out, unsigned char c) {
    static const char* digits = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
}

// The path's components with "." and ".." resolved; ".." never climbs above the root.
std::vector<std::string_view> NormalComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

} // namespace

size_t Utf8SequenceLength(std::string_view text, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = at(0);
    size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        hi = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + len > text.size() || at(1) < lo || at(1) > hi) {
        return 0;
    }
    for (size_t k = 2; k < len; ++k) {
        if (!IsContinuation(at(k))) {
            return 0;
        }
    }
    return len;
}

std::optional<std::string> SafePathComponent(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::string out;
    if (name == "." || name == "..") {
        for (size_t k = 0; k < name.size(); ++k) {
            AppendEscaped(out, '.');
        }
        return out;
    }
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            if (size_t len = Utf8SequenceLength(name, i)) {
                out.append(name.substr(i, len));
                i += len;
                continue;
            }
            AppendEscaped(out, c);
        } else if (c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\') {
            AppendEscaped(out, c);
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    if (out.size() > kMaxPathComponent) {
        return std::nullopt;
    }
    return out;
}

std::string DecodePathComponent(std::string_view component) {
    std::string out;
    out.reserve(component.size());
    for (size_t i = 0; i < component.size(); ++i) {
        if (component[i] == '%' && i + 2 < component.size()) {
            const int hi = HexValue(component[i + 1]);
            const int lo = HexValue(component[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(component[i]);
    }
    return out;
}

bool IsSafePathComponent(std::string_view component) {
    if (component.empty() || component.size() > kMaxPathComponent || component == "."
        || component == "..") {
        return false;
    }
    for (char ch : component) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool IsPathInside(std::string_view base, std::string_view path) {
    if (base.empty() || path.empty() || base.front() != '/' || path.front() != '/') {
        return false;
    }
    const auto b = NormalComponents(base);
    const auto p = NormalComponents(path);
    if (p.size() < b.size()) {
        return false;
    }
    for (size_t k = 0; k < b.size(); ++k) {
        if (b[k] != p[k]) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> JoinPathComponent(std::string_view base, std::string_view name) {
    auto component = SafePathComponent(name);
    if (!component || base.empty()) {
        return std::nullopt;
    }
    std::string joined(base);
    if (joined.back() != '/') {
        joined.push_back('/');
    }
    joined += *component;
    if (!IsPathInside(base, joined)) {
        return std::nullopt;
    }
    return joined;
}

} // namespace plat

#include "foundation/Unit_EncDec.h"

#include "foundation/srcConfFile.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/Hex.h"

#include <QString>

#include <algorithm>
#include <filesystem>

namespace {

// Obfuscation only: every program and the server must use the same values, so the key
// is no secret. A site that needs other values sets them in Conf/Config.ini.
constexpr std::string_view CompiledKey = "QWMRTLZKHBNV";
constexpr int CompiledShift = 10;

int ClampShift(int shift) {
    return std::clamp(shift, -100, 100);
}

std::string ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

const TScrambleSettings& Settings() {
    static const TScrambleSettings settings
        = ReadScrambleSettings(ProgramFolder() + "/Conf/Config.ini");
    return settings;
}

// "#65#0#200" -> the bytes 65, 0, 200; every non-digit ends a run and is dropped.
std::string ParseNumberText(std::string_view text) {
    std::string bytes;
    int value = 0;
    bool inRun = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value * 10 + (c - '0')) % 256;
            inRun = true;
        } else if (inRun) {
            bytes.push_back(static_cast<char>(value));
            value = 0;
            inRun = false;
        }
    }
    if (inRun) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string RenderNumberText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 4);
    for (const unsigned char b : bytes) {
        text.push_back('#');
        text.append(std::to_string(b));
    }
    return text;
}

void XorWithKey(std::string& bytes, std::string_view key) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    }
}

// The wrap is by 255, not 256: it is part of the shared format.
void ShiftBytes(std::string& bytes, int shift) {
    for (char& c : bytes) {
        int v = static_cast<unsigned char>(c) + shift;
        if (v >= 256) {
            v -= 255;
        } else if (v < 0) {
            v += 255;
        }
        c = static_cast<char>(v);
    }
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    for (size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

TScrambleSettings ReadScrambleSettings(const std::string& iniPath) {
    TScrambleSettings result { std::string(CompiledKey), CompiledShift };
    // The file is UTF-8 text; the key is kept in the code page.
    const std::string key = ReadIniValue(iniPath, "SCRAMBLE", "KEY").value_or("");
    if (!key.empty()) {
        result.Key = plat::AnsiCodec::FromUnicode(QString::fromUtf8(key)).value_or(result.Key);
    }
    bool ok = false;
    const std::string shiftText = ReadIniValue(iniPath, "SCRAMBLE", "SHIFT").value_or("");
    const int shift = QString::fromStdString(shiftText).toInt(&ok);
    if (ok) {
        result.Shift = shift;
    }
    result.Shift = ClampShift(result.Shift);
    return result;
}

const std::string& ScrambleKey() {
    return Settings().Key;
}

int ScrambleShift() {
    return Settings().Shift;
}

TEncDecString::TEncDecString()
    : Key(ScrambleKey())
    , shift_(ScrambleShift()) { }

void TEncDecString::SetShift(int shift) {
    shift_ = ClampShift(shift);
}

void TEncDecString::SetText(std::string_view text) {
    if (NumberText && text.size() > 64 && text.front() != '#') {
        text = text.substr(0, 63);
    }
    text_ = text;
}

std::string TEncDecString::Text() {
    if (text_.empty()) {
        return text_;
    }
    const bool parsed = NumberText && text_.front() == '#';
    std::string bytes = parsed ? ParseNumberText(text_) : text_;
    for (size_t i = 0; i < 3; ++i) {
        switch (i < StepOrder.size() ? StepOrder[i] : '\0') {
        case '1':
            if (!Key.empty()) {
                XorWithKey(bytes, Key);
            }
            break;
        case '2':
            if (UseReverse) {
                std::reverse(bytes.begin(), bytes.end());
            }
            break;
        case '3':
            if (shift_ != 0) {
                ShiftBytes(bytes, shift_);
            }
            break;
        default:
            break;
        }
    }
    text_ = NumberText && !parsed ? RenderNumberText(bytes) : std::move(bytes);
    return text_;
}

std::string EncodeString(std::string_view text) {
    TEncDecString codec;
    codec.SetText(text);
    return codec.Text();
}

std::string DecodeString(std::string_view text) {
    TEncDecString codec;
    codec.StepOrder = "321";
    codec.SetShift(-ScrambleShift());
    codec.SetText(text);
    return codec.Text();
}

std::string EscapePercent(std::string_view text) {
    return ReplaceAll(text, "%", "\\%");
}

std::string UnescapePercent(std::string_view text) {
    return ReplaceAll(text, "\\%", "%");
}

std::string PercentEncode(std::string_view text) {
    static constexpr std::string_view special = " #%()*+,<>[]{}";
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b >= 128 || special.find(c) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        const std::string_view digits = text.substr(i + 1, 2);
        int value = digits.empty() ? -1 : 0;
        for (const char d : digits) {
            const int v = plat::HexValue(d);
            value = (value < 0 || v < 0) ? -1 : value * 16 + v;
        }
        if (value > 0) {
            out.push_back(static_cast<char>(value));
        }
        i += digits.size();
    }
    return out;
}

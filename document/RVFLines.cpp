#include "document/RVFLines.h"

#include <algorithm>

#include "document/RVError.h"
#include "document/RVFValues.h"
#include "platform/core/MemoryStream.h"

#include <limits>

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kParagraphSeparator = std::string_view("\x29\x20", 2); // U+2029

uint16_t UnitAt(std::string_view data, size_t pos) {
    return static_cast<uint16_t>(
        static_cast<uint8_t>(data[pos]) | (static_cast<uint8_t>(data[pos + 1]) << 8));
}

void WriteLe32(plat::MemoryStream& stream, uint32_t v) {
    const uint8_t b[4] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24) };
    stream.Write(b, sizeof b);
}

} // namespace

bool TRVFLineReader::ReadLine(std::string_view& line) {
    switch (Mode) {
    case TRVFLineMode::Text: {
        size_t stop = pos_;
        while (stop < data_.size() && data_[stop] != '\r' && data_[stop] != '\n'
            && data_[stop] != '\0') {
            ++stop;
        }
        if (stop == pos_ && stop < data_.size() && data_[stop] == '\0') {
            return false;
        }
        line = data_.substr(pos_, stop - pos_);
        pos_ = stop;
        return true;
    }
    case TRVFLineMode::Binary: {
        if (Remaining() < 4) {
            return false;
        }
        const auto length = static_cast<int32_t>(
            UnitAt(data_, pos_) | (uint32_t { UnitAt(data_, pos_ + 2) } << 16));
        if (length < 0 || static_cast<size_t>(length) > Remaining() - 4) {
            return false;
        }
        line = data_.substr(pos_ + 4, static_cast<size_t>(length));
        pos_ += 4 + static_cast<size_t>(length);
        return true;
    }
    case TRVFLineMode::Utf16: {
        size_t p = pos_;
        while (p + 1 < data_.size()) {
            const uint16_t unit = UnitAt(data_, p);
            if (unit == 0x2029 || unit == 0) {
                break;
            }
            p += 2;
        }
        if (p + 1 == data_.size()) {
            ++p; // an odd last byte belongs to the line
        }
        if (p == pos_ && p < data_.size() && UnitAt(data_, p) == 0) {
            return false;
        }
        line = data_.substr(pos_, p - pos_);
        pos_ = p;
        return true;
    }
    default:
        return false; // the switching modes are left by SkipLineEnd before any read
    }
}

bool TRVFLineReader::SkipLineEnd() {
    switch (Mode) {
    case TRVFLineMode::Text:
        if (At("\r")) {
            ++pos_;
        }
        if (At("\n")) {
            ++pos_;
        }
        return true;
    case TRVFLineMode::BinaryNext:
    case TRVFLineMode::Utf16Next:
        if (!At(kCrLf)) {
            return false;
        }
        pos_ += 2;
        Mode = Mode == TRVFLineMode::BinaryNext ? TRVFLineMode::Binary : TRVFLineMode::Utf16;
        return true;
    case TRVFLineMode::Binary:
        Mode = TRVFLineMode::Text;
        return true;
    case TRVFLineMode::Utf16:
    case TRVFLineMode::Utf16Last:
        if (At(kParagraphSeparator)) {
            pos_ += 2;
        }
        if (Mode == TRVFLineMode::Utf16Last) {
            Mode = TRVFLineMode::Text;
        }
        return true;
    }
    return false;
}

void RVFWriteLine(plat::MemoryStream& stream, std::string_view line) {
    if (std::any_of(line.begin(), line.end(),
            [](char c) { return c == '\r' || c == '\n' || c == '\0'; })) {
        throw ERichViewError(rvmsg::SLineBreakInLine);
    }
    stream.Write(line.data(), line.size());
    stream.Write(kCrLf.data(), kCrLf.size());
}

void RVFWriteUtf16Line(plat::MemoryStream& stream, std::string_view utf16) {
    if (utf16.size() % 2 != 0) {
        throw ERichViewError(rvmsg::SUnicodeOperation);
    }
    for (size_t i = 0; i < utf16.size(); i += 2) {
        const uint16_t unit = UnitAt(utf16, i);
        if (unit == 0x2029 || unit == 0) {
            throw ERichViewError(rvmsg::SLineBreakInLine);
        }
    }
    stream.Write(utf16.data(), utf16.size());
    stream.Write(kParagraphSeparator.data(), kParagraphSeparator.size());
}

void RVFWriteHexLine(plat::MemoryStream& stream, std::string_view bytes) {
    RVFWriteLine(stream, RVFBytesToHex(bytes));
}

int64_t RVFBeginBlock(plat::MemoryStream& stream) {
    const int64_t placeholder = stream.Position();
    WriteLe32(stream, 0);
    return placeholder;
}

void RVFEndBlock(plat::MemoryStream& stream, int64_t placeholder) {
    const int64_t end = stream.Position();
    const int64_t size = end - placeholder - 4;
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
        throw ERichViewError(rvmsg::SBlockTooLarge);
    }
    stream.Seek(placeholder);
    WriteLe32(stream, static_cast<uint32_t>(size));
    stream.Seek(end);
}

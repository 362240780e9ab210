#include "document/RVFLines.h"

#include "document/RVError.h"
#include "document/RVFValues.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kParagraphSeparator = std::string_view("\x29\x20", 2); // U+2029

uint16_t UnitAt(std::string_view data, size_t pos) {
    return static_cast<uint16_t>(
        static_cast<uint8_t>(data[pos]) | (static_cast<uint8_t>(data[pos + 1]) << 8));
}

// Line ends are found a word at a time: a lane that is zero gets its high bit set. A borrow
// can only mark lanes above a real zero lane, so the lowest mark is exact.
constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr uint64_t kByteHighs = 0x8080808080808080ULL;
constexpr uint64_t kUnitOnes = 0x0001000100010001ULL;
constexpr uint64_t kUnitHighs = 0x8000800080008000ULL;
constexpr bool kWordScan = std::endian::native == std::endian::little;

constexpr uint64_t ZeroBytes(uint64_t v) {
    return (v - kByteOnes) & ~v & kByteHighs;
}

constexpr uint64_t ZeroUnits(uint64_t v) {
    return (v - kUnitOnes) & ~v & kUnitHighs;
}

uint64_t WordAt(const char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t TextLineEnds(uint64_t v) {
    return ZeroBytes(v) | ZeroBytes(v ^ (kByteOnes * '\r')) | ZeroBytes(v ^ (kByteOnes * '\n'));
}

// Marked at the low byte of each unit, where the unit starts.
uint64_t Utf16LineEnds(uint64_t v) {
    return (ZeroUnits(v) | ZeroUnits(v ^ (kUnitOnes * 0x2029))) >> 8;
}

#if defined(__SSE2__)
// One mask bit per byte of the sixteen at p that is CR, LF or zero.
unsigned TextLineEnds16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
        _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Both mask bits of a U+2029 or zero unit among the eight at p.
unsigned Utf16LineEnds16(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(
        _mm_cmpeq_epi16(v, _mm_set1_epi16(0x2029)), _mm_cmpeq_epi16(v, _mm_setzero_si128()));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// Scans [pos, end) for the first line end, a block of Width bytes a step: mask(p) marks
// the ends in the block at p with BitsPerByte bits a byte, its lowest mark exact. The
// bytes after the last whole block are taken in one more block that ends at end, the
// lanes it shares with the blocks before shifted out. Shorter ranges: npos.
template <size_t Width, size_t BitsPerByte, typename Mask>
size_t FindInBlocks(std::string_view data, size_t pos, size_t end, Mask mask) {
    if (end - pos < Width) {
        return std::string_view::npos;
    }
    for (; pos + Width <= end; pos += Width) {
        if (const auto hits = mask(data.data() + pos)) {
            return pos + static_cast<size_t>(std::countr_zero(hits)) / BitsPerByte;
        }
    }
    if (pos == end) {
        return end;
    }
    const size_t last = end - Width;
    const auto hits = mask(data.data() + last) >> ((pos - last) * BitsPerByte);
    return hits ? pos + static_cast<size_t>(std::countr_zero(hits)) / BitsPerByte : end;
}

// The first CR, LF or zero byte from pos, or the end.
size_t FindTextLineEnd(std::string_view data, size_t pos) {
    const size_t end = data.size();
#if defined(__SSE2__)
    // Sixteen bytes a step where the vector unit is there for it; words below that.
    if (const size_t found
        = FindInBlocks<16, 1>(data, pos, end, [](const char* p) { return TextLineEnds16(p); });
        found != std::string_view::npos) {
        return found;
    }
#endif
    if constexpr (kWordScan) {
        if (const size_t found = FindInBlocks<8, 8>(
                data, pos, end, [](const char* p) { return TextLineEnds(WordAt(p)); });
            found != std::string_view::npos) {
            return found;
        }
    }
    while (pos < end && data[pos] != '\r' && data[pos] != '\n' && data[pos] != '\0') {
        ++pos;
    }
    return pos;
}

// The first U+2029 or zero unit from pos (units counted from pos), or where fewer than two
// bytes are left.
size_t FindUtf16LineEnd(std::string_view data, size_t pos) {
    const size_t end = pos + ((data.size() - pos) & ~size_t { 1 }); // after the last whole unit
#if defined(__SSE2__)
    if (const size_t found
        = FindInBlocks<16, 1>(data, pos, end, [](const char* p) { return Utf16LineEnds16(p); });
        found != std::string_view::npos) {
        return found;
    }
#endif
    if constexpr (kWordScan) {
        if (const size_t found = FindInBlocks<8, 8>(
                data, pos, end, [](const char* p) { return Utf16LineEnds(WordAt(p)); });
            found != std::string_view::npos) {
            return found;
        }
    }
    for (; pos < end; pos += 2) {
        const uint16_t unit = UnitAt(data, pos);
        if (unit == 0x2029 || unit == 0) {
            break;
        }
    }
    return pos;
}

void WriteLe32(plat::MemoryStream& stream, uint32_t v) {
    const uint8_t b[4] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24) };
    stream.Write(b, sizeof b);
}

// A line and its end in one write when the line is short, as most are; the copy costs
// less than a second write.
void WriteWithEnd(plat::MemoryStream& stream, std::string_view line, std::string_view end) {
    constexpr size_t kShortLine = 256;
    if (line.size() > kShortLine) {
        stream.Write(line.data(), line.size());
        stream.Write(end.data(), end.size());
        return;
    }
    char buffer[kShortLine + 2];
    char* const out = std::copy(line.begin(), line.end(), buffer);
    stream.Write(buffer, static_cast<size_t>(std::copy(end.begin(), end.end(), out) - buffer));
}

} // namespace

bool TRVFLineReader::ReadLine(std::string_view& line) {
    switch (Mode) {
    case TRVFLineMode::Text: {
        const size_t stop = FindTextLineEnd(data_, pos_);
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
        size_t p = FindUtf16LineEnd(data_, pos_);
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

void RVFCheckLine(std::string_view line) {
    if (FindTextLineEnd(line, 0) != line.size()) {
        throw ERichViewError(rvmsg::SLineBreakInLine);
    }
}

void RVFWriteLine(plat::MemoryStream& stream, std::string_view line) {
    RVFCheckLine(line);
    WriteWithEnd(stream, line, kCrLf);
}

void RVFWriteUtf16Line(plat::MemoryStream& stream, std::string_view utf16) {
    if (utf16.size() % 2 != 0) {
        throw ERichViewError(rvmsg::SUnicodeOperation);
    }
    if (FindUtf16LineEnd(utf16, 0) != utf16.size()) {
        throw ERichViewError(rvmsg::SLineBreakInLine);
    }
    WriteWithEnd(stream, utf16, kParagraphSeparator);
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

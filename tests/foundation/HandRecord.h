/*
 * Builds the bytes of record fields by hand, as expected or input data for tests. A field is a
 * header byte, an optional name or id, then the value; each comes back as a string, so fields can
 * be joined with + and nested through Sub.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Record fields spelled out byte by byte from the record layout (header byte: type code,
// plus 0x20 named or 0x40 one-byte id; little-endian values), independent of the writer.
namespace handrecord {

// Low byte first: Le(0x1234, 2) gives 34 12. The width must not exceed 4, as shifting a 32-bit
// value by 32 or more is undefined.
inline std::string Le(uint32_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

inline std::string Head(uint8_t type) {
    return std::string(1, static_cast<char>(type));
}
// The count is one byte, so the text may have at most 255 bytes.
inline std::string Counted(std::string_view text) {
    return Le(static_cast<uint32_t>(text.size()), 1) + std::string(text);
}

// Untagged fields.
inline std::string U8(uint8_t v) {
    return Head(0x02) + Le(v, 1);
}
inline std::string U16(uint16_t v) {
    return Head(0x03) + Le(v, 2);
}
// The cast keeps the two's complement bits: -2 becomes 04 FE FF FF FF.
inline std::string I32(int32_t v) {
    return Head(0x04) + Le(static_cast<uint32_t>(v), 4);
}
inline std::string Bool(bool v) {
    return Head(0x05) + Le(v ? 1 : 0, 1);
}
inline std::string Str(std::string_view v) {
    return Head(0x06) + Counted(v);
}
inline std::string LStr(std::string_view v) {
    return Head(0x08) + Le(static_cast<uint32_t>(v.size()), 4) + std::string(v);
}
inline std::string DateTime(std::string_view digits14) {
    return Head(0x0C) + Counted(digits14);
}
inline std::string Date(std::string_view digits8) {
    return Head(0x0D) + Counted(digits8);
}
// The body is a run of finished fields: Sub(U8(5)) gives 11 02 00 00 00 02 05.
inline std::string Sub(std::string_view body) {
    return Head(0x11) + Le(static_cast<uint32_t>(body.size()), 4) + std::string(body);
}

// Fields with a one-byte id.
inline std::string IdU8(uint8_t id, uint8_t v) {
    return Head(0x42) + Le(id, 1) + Le(v, 1);
}
inline std::string IdI32(uint8_t id, int32_t v) {
    return Head(0x44) + Le(id, 1) + Le(static_cast<uint32_t>(v), 4);
}
inline std::string IdStr(uint8_t id, std::string_view v) {
    return Head(0x46) + Le(id, 1) + Counted(v);
}

// Named fields.
inline std::string NamedU16(std::string_view name, uint16_t v) {
    // Type 0x03 plus 0x20: NamedU16("ab", 5) gives 23 02 61 62 05 00.
    return Head(0x23) + Counted(name) + Le(v, 2);
}
inline std::string NamedI32(std::string_view name, int32_t v) {
    return Head(0x24) + Counted(name) + Le(static_cast<uint32_t>(v), 4);
}

} // namespace handrecord

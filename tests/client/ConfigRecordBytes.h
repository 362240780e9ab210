#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <string>
#include <string_view>

// Fields of the tagged record written out by hand (header byte: type code, plus 0x20 for a
// named field; little-endian values), so that fixtures do not come from the writer under
// test.
namespace recbytes {

inline std::string Le32(int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    return { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

inline std::string Header(uint8_t type, std::string_view name) {
    std::string bytes(1, char(name.empty() ? type : type | 0x20));
    if (!name.empty()) {
        bytes += char(name.size());
        bytes += name;
    }
    return bytes;
}

inline std::string Word(uint16_t value, std::string_view name = {}) {
    return Header(3, name) + char(value & 0xFF) + char(value >> 8);
}
inline std::string Byte(uint8_t value, std::string_view name = {}) {
    return Header(2, name) + char(value);
}
inline std::string Int(int64_t value, std::string_view name = {}) {
    return Header(4, name) + Le32(value);
}
inline std::string Bool(bool value, std::string_view name = {}) {
    return Header(5, name) + char(value ? 1 : 0);
}
inline std::string Str(std::string_view text, std::string_view name = {}) {
    return Header(6, name) + char(text.size()) + std::string(text);
}
inline std::string Enc(std::string_view encoded, std::string_view name = {}) {
    return Header(7, name) + char(encoded.size()) + std::string(encoded);
}
// A long string: type 8, a 32-bit length, the bytes.
inline std::string Long(std::string_view text, std::string_view name = {}) {
    return Header(8, name) + Le32(static_cast<int64_t>(text.size())) + std::string(text);
}
inline std::string Sub(std::string_view body, std::string_view name = {}) {
    return Header(17, name) + Le32(static_cast<int64_t>(body.size())) + std::string(body);
}

// What a record written by the code under test holds, to compare with the bytes above.
inline std::string BytesOf(const TStreamData& record) {
    return record.Stream().Bytes();
}

} // namespace recbytes

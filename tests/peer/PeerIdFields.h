#pragma once

#include <cstdint>
#include <string>

// Record fields tagged with a one-byte id, as the server writes its people records; the
// record writer has names and untagged fields only.
namespace peer {

inline std::string Le32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}
inline std::string IdInt(int id, int32_t v) {
    return std::string { char(0x44), char(id) } + Le32(v);
}
inline std::string IdByte(int id, uint8_t v) {
    return { char(0x42), char(id), char(v) };
}
inline std::string IdStr(int id, const std::string& s) {
    return std::string { char(0x46), char(id), char(s.size()) } + s;
}

} // namespace peer

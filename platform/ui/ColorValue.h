#pragma once

#include <QColor>

#include <cstdint>

namespace plat {

// A colour value of the records and settings (0x00BBGGRR) as a colour.
inline QColor ColorFromValue(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace plat

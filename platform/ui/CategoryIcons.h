#pragma once

#include "platform/ui/ImageList.h"

#include <QColor>

#include <cstdint>

namespace plat {

// The category image list (`ilCategory`), also the task header's: 0 a closed folder (the
// fixed category nodes), 1 an open folder, 2 a category tag, 3 a picked category tag,
// 4 the header's sort mark. 16 x 16 artwork drawn here.
constexpr int SortMarkIndex = 4;
ImageList MakeCategoryIconList();

// The overlay image list: image 0 marks a container whose logs expire.
ImageList MakeOverlayIconList();

// A colour value of the records (0x00BBGGRR) as a colour.
inline QColor ColorFromValue(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace plat

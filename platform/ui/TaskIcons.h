#pragma once

#include "platform/ui/ImageList.h"

#include <functional>

namespace plat {

// The container image list (`ilTaskIcon`): the 28 state images at their state numbers,
// then the 27 supportive icons at 28 + icon. 16 x 16 artwork drawn here.
ImageList MakeTaskIconList();

// A 16 x 16 transparent image painted with antialiasing; the folder image of the lists.
QPixmap PaintIcon16(const std::function<void(QPainter&)>& paint);
QPixmap FolderIcon(bool open);

} // namespace plat

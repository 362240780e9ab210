#pragma once

#include "platform/ui/ImageList.h"

namespace plat {

// The category image list (`ilCategory`), also the task header's: 0 a closed folder (the
// fixed category nodes), 1 an open folder, 2 a category tag, 3 a picked category tag,
// 4 the header's sort mark. 16 x 16 artwork drawn here.
constexpr int SortMarkIndex = 4;
ImageList MakeCategoryIconList();

// The drag cursor over the category tree ("CAT_DRAG_COPY"): an arrow, its hot spot at the
// top left, with a tag and a plus.
QPixmap MakeCategoryDragCopyCursor();

// The overlay image list: image 0 marks a container whose logs expire.
ImageList MakeOverlayIconList();

} // namespace plat

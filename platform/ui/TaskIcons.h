#pragma once

#include "platform/ui/ImageList.h"

namespace plat {

// The container image list (`ilTaskIcon`): the 28 state images at their state numbers,
// then the 27 supportive icons at 28 + icon. 16 x 16 artwork drawn here.
ImageList MakeTaskIconList();

} // namespace plat

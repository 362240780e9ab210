#pragma once

#include "platform/ui/ImageList.h"

namespace plat {

// The main window's image list (`ilMain`) at the favourites' numbers: 5 and 6 a group
// collapsed and expanded, 7 a container link, 8 and 9 one watched for changes and also for
// its sub-containers' changes, 10 a repository link, 11 a new change, 12 a seen change, 13 a
// history row, 15 a favourites root. 16 x 16 artwork drawn here.
ImageList MakeMainIconList();

} // namespace plat

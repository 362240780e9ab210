#pragma once

#include "platform/ui/ImageList.h"

// The picker's image list (`ilIcon`), which every people tree and permission list shares:
// 0 and 1 a user-tree group closed and open; 2 to 6 the presence images (see
// StatusImageIndex); 7 a plain user; 8 to 11 a role group and an alias place, closed and
// open; 12 the user, 13 the group and 14 the owner modifier. 16 x 16 artwork drawn here.
plat::ImageList MakeUserIconList();

#pragma once

#include "platform/ui/ImageList.h"

// The detail window's board images (`ilBoard`) at their indices: 0 reply mark, 1 paper
// clip, 13 file queued for upload, 17 attachment not downloaded, 18 manifest log. Other indices are kept empty so the numbering holds.
constexpr int kBoardReply = 0;
constexpr int kBoardAttachment = 1;
constexpr int kBoardUpload = 13;
constexpr int kBoardRemote = 17;
constexpr int kBoardManifest = 18;
plat::ImageList MakeBoardImageList();

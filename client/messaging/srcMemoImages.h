#pragma once

#include <QPixmap>

// The 16 x 16 pictures of the memo rows and windows: 14 window open, 15 closed, 16 alarm
// on, 17 alarm off (a null pixmap for any other index), and the note's close mark.
QPixmap MemoImage(int index);
QPixmap MemoCloseImage();

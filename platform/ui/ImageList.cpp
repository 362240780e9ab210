/*
 * Keeps pixmaps of one fixed size, addressed by the index Add returns. Lookups and drawing check
 * the index first, so one out of range gives an empty result or draws nothing.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>

namespace plat {

ImageList::ImageList(int width, int height)
    : width_(width)
    , height_(height) { }

int ImageList::Add(const QPixmap& image) {
    if (image.width() == width_ && image.height() == height_) {
        images_.push_back(image);
    } else {
        // Stretches to the exact size, so an image of other proportions is distorted.
        images_.push_back(
            image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return Count() - 1;
}

QPixmap ImageList::Pixmap(int index) const {
    return IsValidIndex(index) ? images_[index] : QPixmap();
}

QIcon ImageList::Icon(int index) const {
    return IsValidIndex(index) ? QIcon(images_[index]) : QIcon();
}

void ImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
    if (!IsValidIndex(index)) {
        return;
    }
    if (enabled) {
        painter.drawPixmap(x, y, images_[index]);
    } else {
        // QIcon derives the greyed look from the normal pixmap, so no second image is stored.
        painter.drawPixmap(x, y, QIcon(images_[index]).pixmap(width_, height_, QIcon::Disabled));
    }
}

} // namespace plat

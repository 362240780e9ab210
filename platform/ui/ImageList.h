#pragma once

#include <QIcon>
#include <QPixmap>
#include <QVector>

class QPainter;

namespace plat {

// A list of equally sized images addressed by index, drawn into cells, menus and trees.
class ImageList {
public:
    explicit ImageList(int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }
    bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }

    // Scaled to the list's size when it differs; returns the new index.
    int Add(const QPixmap& image);
    // A null pixmap or icon for an index outside the list.
    QPixmap Pixmap(int index) const;
    QIcon Icon(int index) const;
    // Nothing is drawn for an index outside the list; a disabled image is drawn greyed.
    void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

private:
    int width_;
    int height_;
    QVector<QPixmap> images_;
};

} // namespace plat

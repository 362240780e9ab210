/*
 * Places and paints what an owner-drawn cell needs: its colours, an image aligned in a rectangle
 * and a dimmed form of that image. Both image calls get their origin from AlignedOrigin, so the
 * dimming dots fall on the image just drawn. SetHighlightColors leaves its background in the
 * painter's brush, and DrawAlignedImageFaded dims with that brush, so the colours are to be set
 * first.
 */
#include "platform/ui/OwnerDraw.h"

#include "platform/ui/ImageList.h"

#include <QAbstractItemView>
#include <QItemSelection>
#include <QList>
#include <QPoint>

namespace plat {

void SetHighlightColors(QPainter& painter, bool current, bool selected, const QColor& fontColor,
    const QColor& brushColor) {
    QColor font = fontColor;
    QColor brush = brushColor;
    if (current) {
        font = Qt::white;
        brush = QColor(10, 36, 106);
    } else if (selected) {
        font = Qt::white;
        brush = QColor(109, 164, 211);
    }
    painter.setPen(font);
    painter.setBrush(brush);
}

int GetAlignedLeft(int width, const QRect& rect, int alignment) {
    switch (alignment) {
    case 1:
        // Not rect.right(), which in QRect is one less than x plus width.
        return rect.x() + rect.width() - width;
    case 2:
        // A 16 wide image in an 11 wide cell at x 0 gives -5 / 2 = -2, so it starts two pixels
        // left of the cell.
        return rect.x() + (rect.width() - width) / 2;
    default:
        return rect.x();
    }
}

int GetAlignedTop(int height, const QRect& rect, int alignment) {
    switch (alignment) {
    case 1:
        return rect.y() + rect.height() - height;
    case 2:
        return rect.y() + (rect.height() - height) / 2;
    default:
        return rect.y();
    }
}

namespace {

QPoint AlignedOrigin(const ImageList& images, const QRect& rect, int horizontal, int vertical) {
    return QPoint(GetAlignedLeft(images.Width(), rect, horizontal),
        GetAlignedTop(images.Height(), rect, vertical));
}

} // namespace

void DrawAlignedImage(QPainter& painter, const ImageList& images, const QRect& rect, int index,
    int horizontalAlignment, int verticalAlignment) {
    const QPoint origin = AlignedOrigin(images, rect, horizontalAlignment, verticalAlignment);
    images.Draw(painter, origin.x(), origin.y(), index);
}

void DrawAlignedImageFaded(QPainter& painter, const ImageList& images, const QRect& rect, int index,
    int horizontalAlignment, int verticalAlignment) {
    DrawAlignedImage(painter, images, rect, index, horizontalAlignment, verticalAlignment);
    const QPoint origin = AlignedOrigin(images, rect, horizontalAlignment, verticalAlignment);
    QList<QPoint> dots;
    for (int x = origin.x(); x <= origin.x() + images.Width(); ++x) {
        for (int y = origin.y(); y <= origin.y() + images.Height(); ++y) {
            // Taken in painter coordinates, not from the image's corner, so the dots of
            // neighbouring images continue one pattern.
            if ((x + y) % 2 == 0) {
                dots.append(QPoint(x, y));
            }
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen, one pixel wide whatever the painter's scale.
    painter.setPen(QPen(painter.brush().color(), 0));
    painter.drawPoints(dots.constData(), static_cast<int>(dots.size()));
    painter.restore();
}

void SelectAllGridCells(QAbstractItemView& grid) {
    // An empty model has no corner cells to span the selection.
    QAbstractItemModel* model = grid.model();
    if (model == nullptr || grid.selectionModel() == nullptr || model->rowCount() == 0
        || model->columnCount() == 0) {
        return;
    }
    const QItemSelection all(
        model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    grid.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

} // namespace plat

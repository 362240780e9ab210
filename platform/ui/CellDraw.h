#pragma once

#include <QRect>
#include <QString>

class QFontMetrics;
class QPainter;

namespace plat {
class ImageList;
}

// Owner-drawn cells of grids and lists. Horizontal alignment 0 left, 1 right, 2 centred;
// vertical 0 top, 1 bottom, 2 centred. The inner rectangle is the cell less 4 pixels on
// the left and the right.
void DrawRaisedFrame(QPainter& canvas, const QRect& rect);
void DrawCellText(
    QPainter& canvas, const QRect& rect, const QString& text, int horizontal, int vertical);
void DrawCellImageText(QPainter& canvas, const QRect& rect, const QString& text,
    const plat::ImageList& images, int imageIndex, int horizontal, int vertical);
// The cell width DrawCellImageText needs to show all of the text in the metrics' font.
int CellImageTextWidth(
    const QFontMetrics& metrics, const QString& text, const plat::ImageList& images);
// The same for a text of the advance given, measured elsewhere; below 0 for no text.
int CellImageAdvanceWidth(int textAdvance, const plat::ImageList& images);
void DrawCellTwoImagesText(QPainter& canvas, const QRect& rect, const QString& text,
    const plat::ImageList& images, int firstImage, int secondImage, int horizontal, int vertical);
// A framed bar filled to the fraction (0-1) with the percentage centred on it.
void DrawPercentBar(QPainter& canvas, const QRect& rect, float fraction);

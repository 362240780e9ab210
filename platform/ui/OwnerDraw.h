#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

class QAbstractItemView;

namespace plat {

class ImageList;

// Drawing helpers for owner-drawn rows of lists, trees and grids.

// The current row: white text on (10, 36, 106); else a selected row: white text on
// (109, 164, 211); else the given colours. The text colour becomes the painter's pen,
// the background its brush.
void SetHighlightColors(QPainter& painter, bool current, bool selected, const QColor& fontColor,
    const QColor& brushColor);

// Alignment 0 left (top), 1 right (bottom), 2 centre, the centring offset truncated
// toward zero, so an image wider than the cell starts left of it.
int GetAlignedLeft(int width, const QRect& rect, int alignment);
int GetAlignedTop(int height, const QRect& rect, int alignment);

// Draws the list's image (enabled) aligned in the rectangle; nothing for an index
// outside the list.
void DrawAlignedImage(QPainter& painter, const ImageList& images, const QRect& rect, int index,
    int horizontalAlignment, int verticalAlignment);
// The same, then dims it: the pixels of the image box (one wider and one higher than the
// image) whose x and y are both even or both odd take the painter's brush colour.
void DrawAlignedImageFaded(QPainter& painter, const ImageList& images, const QRect& rect, int index,
    int horizontalAlignment, int verticalAlignment);

// Selects every cell of the grid, first row and column to last.
void SelectAllGridCells(QAbstractItemView& grid);

} // namespace plat

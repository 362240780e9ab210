#include "platform/ui/TreeLines.h"

namespace {

const QColor LineGrey(128, 128, 128);

} // namespace

// The grey line covers the first coordinate up to, not including, the second, as a pen
// line does; the white dots run up to the second inclusive.
void DrawDottedHLine(QPainter& canvas, int x1, int y, int x2) {
    if (x2 > x1) {
        canvas.fillRect(x1, y, x2 - x1, 1, LineGrey);
    }
    for (int x = x1 + (x1 & 1); x <= x2; x += 2) {
        canvas.fillRect(x, y, 1, 1, Qt::white);
    }
}

void DrawDottedVLine(QPainter& canvas, int x, int y1, int y2) {
    if (y2 > y1) {
        canvas.fillRect(x, y1, 1, y2 - y1, LineGrey);
    }
    for (int y = y1 + (y1 & 1); y <= y2; y += 2) {
        canvas.fillRect(x, y, 1, 1, Qt::white);
    }
}

namespace plat {

void DrawExpandBox(QPainter& canvas, int x, int y, bool collapsed) {
    canvas.fillRect(x - 4, y - 4, 9, 9, LineGrey);
    canvas.fillRect(x - 3, y - 3, 7, 7, Qt::white);
    canvas.fillRect(x - 2, y, 5, 1, Qt::black);
    if (collapsed) {
        canvas.fillRect(x, y - 2, 1, 5, Qt::black);
    }
}

} // namespace plat

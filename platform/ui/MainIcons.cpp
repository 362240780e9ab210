/*
 * Paints the main window's icons in code and gathers them into one image list. An icon's number is
 * its place in the order of the Add calls, so a new icon goes at the end and none may be dropped.
 * The pixmap helpers each run a painting lambda through PaintIcon16 and return the result, while
 * Page works on a painter it is given, so the plain page and the watched one share it.
 */
#include "platform/ui/MainIcons.h"

#include "platform/ui/TaskIcons.h"

#include <QPainter>
#include <QPolygonF>

namespace plat {

namespace {

// A page with a folded corner: the container a link points at.
void Page(QPainter& p) {
    p.setPen(QPen(QColor(70, 90, 130), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({ QPointF(3.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5),
        QPointF(13.5, 14.5), QPointF(3.5, 14.5) }));
    p.drawLine(QPointF(6, 6.5), QPointF(11, 6.5));
    p.drawLine(QPointF(6, 9.5), QPointF(11, 9.5));
}

// The watch marks of a link: one eye for its changes, a second for its sub-containers'.
QPixmap WatchedPage(int eyes) {
    return PaintIcon16([eyes](QPainter& p) {
        Page(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 110, 20));
        // The first eye spans x 8 to 14, the second 3 to 9, so the second overlaps the first by
        // one unit and is painted over it.
        for (int i = 0; i < eyes; ++i) {
            p.drawEllipse(QRectF(8 - 5 * i, 10, 6, 6));
        }
    });
}

QPixmap Dot(const QColor& colour) {
    return PaintIcon16([colour](QPainter& p) {
        // The outline is derived from the fill, so a caller gives one colour.
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    });
}

QPixmap Clock() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(250, 250, 235));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 10));
    });
}

QPixmap Star() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(160, 100, 0), 1));
        p.setBrush(QColor(255, 200, 40));
        p.drawPolygon(QPolygonF({ QPointF(8, 1), QPointF(10, 6), QPointF(15, 6), QPointF(11, 9.5),
            QPointF(12.5, 15), QPointF(8, 11.5), QPointF(3.5, 15), QPointF(5, 9.5), QPointF(1, 6),
            QPointF(6, 6) }));
    });
}

} // namespace

ImageList MakeMainIconList() {
    ImageList images;
    // Positions 0 to 4 hold images of windows that draw none here yet.
    for (int i = 0; i < 5; ++i) {
        images.Add(PaintIcon16([](QPainter&) {}));
    }
    images.Add(FolderIcon(false)); // 5
    images.Add(FolderIcon(true)); // 6
    images.Add(PaintIcon16(Page)); // 7
    images.Add(WatchedPage(1)); // 8
    images.Add(WatchedPage(2)); // 9
    images.Add(PaintIcon16([](QPainter& p) { // 10
        // The folder goes down first, so the stroke lies over it.
        p.drawPixmap(0, 0, FolderIcon(false));
        p.setPen(QPen(QColor(30, 80, 170), 2));
        p.drawLine(QPointF(6, 11), QPointF(11, 7));
    }));
    images.Add(Dot(QColor(240, 90, 40))); // 11
    images.Add(Dot(QColor(170, 170, 170))); // 12
    images.Add(Clock()); // 13
    // An empty picture holds the number, so the star keeps 15.
    images.Add(PaintIcon16([](QPainter&) {})); // 14 belongs to the memo list
    images.Add(Star()); // 15
    return images;
}

} // namespace plat

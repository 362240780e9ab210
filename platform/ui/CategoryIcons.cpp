#include "platform/ui/CategoryIcons.h"

#include "platform/ui/TaskIcons.h"

#include <QPainter>
#include <QPolygonF>

namespace plat {

namespace {

// A luggage tag with a hole; the picked one is filled.
QPixmap Tag(bool picked) {
    return PaintIcon16([&](QPainter& p) {
        const QPolygonF tag({ QPointF(1.5, 8), QPointF(5.5, 3.5), QPointF(14.5, 3.5),
            QPointF(14.5, 12.5), QPointF(5.5, 12.5) });
        p.setPen(QPen(QColor(30, 90, 150), 1));
        p.setBrush(picked ? QColor(60, 140, 220) : QColor(215, 232, 250));
        p.drawPolygon(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(4, 6.5, 3, 3));
    });
}

// A small triangle pointing down: the column the rows are sorted by.
QPixmap SortMark() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70));
        p.drawPolygon(QPolygonF({ QPointF(4, 6), QPointF(12, 6), QPointF(8, 11) }));
    });
}

// An hourglass in the lower right corner, drawn over a container's icon.
QPixmap Expiring() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(120, 60, 0), 1));
        p.setBrush(QColor(255, 200, 60));
        p.drawPolygon(QPolygonF({ QPointF(8.5, 8.5), QPointF(15.5, 8.5), QPointF(12, 12),
            QPointF(15.5, 15.5), QPointF(8.5, 15.5), QPointF(12, 12) }));
    });
}

} // namespace

QPixmap MakeCategoryDragCopyCursor() {
    QPixmap cursor(32, 32);
    cursor.fill(Qt::transparent);
    QPainter p(&cursor);
    p.setRenderHint(QPainter::Antialiasing);
    // The arrow, its tip at the hot spot (0, 0).
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({ QPointF(0.5, 0.5), QPointF(0.5, 15), QPointF(4, 11.5),
        QPointF(6.5, 17), QPointF(9, 16), QPointF(6.5, 10.5), QPointF(11.5, 10.5) }));
    // A category tag with a plus: the containers join it and stay where they are.
    p.drawPixmap(12, 14, Tag(false));
    p.setPen(QPen(QColor(0, 110, 0), 2));
    p.drawLine(QPointF(20, 20.5), QPointF(26, 20.5));
    p.drawLine(QPointF(23, 17.5), QPointF(23, 23.5));
    return cursor;
}

ImageList MakeCategoryIconList() {
    ImageList list;
    list.Add(FolderIcon(false));
    list.Add(FolderIcon(true));
    list.Add(Tag(false));
    list.Add(Tag(true));
    list.Add(SortMark());
    return list;
}

ImageList MakeOverlayIconList() {
    ImageList list;
    list.Add(Expiring());
    return list;
}

} // namespace plat

/*
 * Paints a set of small icons at run time and gathers them into one image list. Each entry starts
 * as a transparent pixmap in Image, which hands a painter to a lambda; the lambdas combine the
 * shared shapes Person, Folder, Group and Star, later strokes covering earlier ones. An icon is
 * known only by its position, so the order of the Add calls is the contract with whoever uses the
 * list.
 */
#include "client/tasks/srcUserIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int Size = 16;

// A new QPixmap has undefined content, so the fill must come before any drawing.
QPixmap Blank() {
    QPixmap image(Size, Size);
    image.fill(Qt::transparent);
    return image;
}

// At scale 1.2 from (2, 1) the body spans x 3.2 to 14 and y 7.6 to 14.8, which still fits the
// 16-pixel square. The pen and brush stay set on the painter afterwards.
void Person(QPainter& p, qreal x, qreal y, qreal scale, const QColor& colour) {
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(x + 3 * scale, y, 5 * scale, 5 * scale));
    QPainterPath body;
    body.addRoundedRect(
        QRectF(x + 1 * scale, y + 5.5 * scale, 9 * scale, 6 * scale), 3 * scale, 3 * scale);
    p.drawPath(body);
}

void Folder(QPainter& p, bool open) {
    p.setPen(QColor(0x9A, 0x7B, 0x1E));
    p.setBrush(QColor(0xF4, 0xD0, 0x5C));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
    if (open) {
        p.setBrush(QColor(0xFB, 0xE6, 0x9A));
        p.drawPolygon(QPolygon({ QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13) }));
    }
}

void Group(QPainter& p, bool open, bool alias) {
    const QColor back = open ? QColor(0x8F, 0xB8, 0xE8) : QColor(0x4A, 0x7D, 0xC4);
    Person(p, 5, 1, 0.9, back);
    // Drawn second so that the lighter figure overlaps the one behind it.
    Person(p, 0, 4, 0.9, back.lighter(120));
    if (alias) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
        p.drawLine(9, 14, 15, 8);
        p.drawLine(15, 8, 11, 8);
        p.drawLine(15, 8, 15, 12);
    }
}

void Star(QPainter& p) {
    p.setPen(QColor(0xA0, 0x60, 0x00));
    p.setBrush(QColor(0xFF, 0xC0, 0x20));
    p.drawPolygon(QPolygonF({ QPointF(12, 8), QPointF(13.2, 10.8), QPointF(16, 11),
        QPointF(13.8, 12.8), QPointF(14.5, 15.8), QPointF(12, 14.2), QPointF(9.5, 15.8),
        QPointF(10.2, 12.8), QPointF(8, 11), QPointF(10.8, 10.8) }));
}

template <class Draw> QPixmap Image(Draw draw) {
    QPixmap image = Blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

} // namespace

plat::ImageList MakeUserIconList() {
    plat::ImageList list(Size, Size);
    list.Add(Image([](QPainter& p) { Folder(p, false); }));
    list.Add(Image([](QPainter& p) { Folder(p, true); }));
    // Unknown, signed out, available, away; then retired, crossed out.
    const QColor presence[] = { QColor(0xC8, 0xC8, 0xC8), QColor(0x90, 0x90, 0x90),
        QColor(0x3C, 0xB0, 0x3C), QColor(0xF0, 0xA0, 0x20) };
    for (const QColor& colour : presence) {
        // Capturing by reference is fine here, because Image runs the lambda before it returns.
        list.Add(Image([&colour](QPainter& p) { Person(p, 2, 1, 1.2, colour); }));
    }
    list.Add(Image([](QPainter& p) {
        Person(p, 2, 1, 1.2, QColor(0xB0, 0xB0, 0xB0));
        p.setPen(QPen(QColor(0xD0, 0x20, 0x20), 2));
        p.drawLine(2, 14, 14, 2);
    }));
    list.Add(Image([](QPainter& p) { Person(p, 2, 1, 1.2, QColor(0x4A, 0x7D, 0xC4)); }));
    // Closed comes before open within each pass: 8 and 9 are the plain group, 10 and 11 the one
    // with the arrow.
    for (const bool alias : { false, true }) {
        list.Add(Image([alias](QPainter& p) { Group(p, false, alias); }));
        list.Add(Image([alias](QPainter& p) { Group(p, true, alias); }));
    }
    list.Add(Image([](QPainter& p) {
        Person(p, 0, 1, 1.1, QColor(0x4A, 0x7D, 0xC4));
        Star(p);
    }));
    list.Add(Image([](QPainter& p) {
        Group(p, false, false);
        Star(p);
    }));
    list.Add(Image([](QPainter& p) {
        Person(p, 0, 1, 1.1, QColor(0x3C, 0xB0, 0x3C));
        p.setPen(QPen(QColor(0x80, 0x50, 0x00), 1.5));
        // Person leaves its green brush set; without this the ring would be filled.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(10, 8, 4, 4));
        p.drawLine(QPointF(12, 12), QPointF(12, 16));
        p.drawLine(QPointF(12, 14.5), QPointF(14, 14.5));
    }));
    return list;
}

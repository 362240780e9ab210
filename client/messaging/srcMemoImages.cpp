/*
 * Paints the memo pictures in code, each on a fresh transparent pixmap. MemoImage turns an index
 * into a note or a bell, and a flag chooses between the coloured and the grey look of the same
 * shape.
 */
#include "client/messaging/srcMemoImages.h"

#include "client/messaging/srcMemo.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Blank() {
    QPixmap picture(16, 16);
    // A new QPixmap holds undefined pixels, so it must be filled before painting.
    picture.fill(Qt::transparent);
    return picture;
}

QPixmap Note(bool open) {
    QPixmap picture = Blank();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(open ? QColor(180, 120, 30) : QColor(140, 140, 140));
    p.setBrush(open ? QColor(255, 226, 120) : QColor(225, 225, 225));
    // The half coordinates keep the outline sharp under antialiasing: a pen one pixel wide centred
    // on 2.5 covers exactly 2 to 3. The title strip then starts at 3, inside it.
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    p.fillRect(QRectF(3, 3, 10, 2.5), open ? QColor(248, 126, 54) : QColor(170, 170, 170));
    return picture;
}

QPixmap Bell(bool on) {
    QPixmap picture = Blank();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = on ? QColor(235, 160, 40) : QColor(185, 185, 185);
    p.setPen(body.darker(140));
    p.setBrush(body);
    QPainterPath bell;
    bell.moveTo(3, 12);
    // The two curves mirror each other about x = 8, so a change to one needs its counterpart.
    bell.cubicTo(5, 10, 4, 3, 8, 3);
    bell.cubicTo(12, 3, 11, 10, 13, 12);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QPointF(8, 13), 1.5, 1.5);
    return picture;
}

} // namespace

QPixmap MemoImage(int index) {
    switch (index) {
    case imMemoWindowOpen:
        return Note(true);
    case imMemoWindowClosed:
        return Note(false);
    case imMemoAlarmOn:
        return Bell(true);
    case imMemoAlarmOff:
        return Bell(false);
    default:
        return {};
    }
}

QPixmap MemoCloseImage() {
    QPixmap picture = Blank();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.6));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    return picture;
}

#include "client/detail/srcBoardImages.h"

#include "platform/ui/TaskIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

QPixmap ReplyMark() {
    return plat::PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 70), 1.4));
        p.drawLine(QPointF(4.5, 2.5), QPointF(4.5, 10.5));
        p.drawLine(QPointF(4.5, 10.5), QPointF(12.5, 10.5));
        p.drawPolyline(QPolygonF({ QPointF(9.5, 7.5), QPointF(12.5, 10.5), QPointF(9.5, 13.5) }));
    });
}

QPixmap PaperClip() {
    return plat::PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 110), 1.3));
        p.setBrush(Qt::NoBrush);
        QPainterPath clip;
        clip.moveTo(10.5, 5);
        clip.lineTo(10.5, 12);
        clip.arcTo(QRectF(6, 10, 4.5, 4.5), 0, -180);
        clip.lineTo(6, 3.5);
        clip.arcTo(QRectF(6, 1, 6, 5), 180, -180);
        clip.lineTo(12, 11);
        p.drawPath(clip);
    });
}

QPixmap ManifestLog() {
    return plat::PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(255, 236, 150));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(QColor(120, 90, 20), 1));
        for (double y = 4.5; y < 13; y += 2.5) {
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        }
        p.setBrush(QColor(200, 40, 40));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(6, 0, 4, 4));
    });
}

QPixmap UploadArrow() {
    return plat::PaintIcon16([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawPolygon(QPolygonF({ QPointF(8, 1.5), QPointF(14, 8), QPointF(10, 8), QPointF(10, 14.5),
            QPointF(6, 14.5), QPointF(6, 8), QPointF(2, 8) }));
    });
}

QPixmap RemoteFile() {
    return plat::PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(QColor(235, 235, 235));
        p.drawPolygon(QPolygonF({ QPointF(3.5, 1.5), QPointF(10, 1.5), QPointF(12.5, 4), QPointF(12.5, 14.5),
            QPointF(3.5, 14.5) }));
        p.drawLine(QPointF(8, 6.5), QPointF(8, 12));
        p.drawPolyline(QPolygonF({ QPointF(5.5, 9.5), QPointF(8, 12), QPointF(10.5, 9.5) }));
    });
}

} // namespace

plat::ImageList MakeBoardImageList() {
    plat::ImageList list;
    const QPixmap empty = plat::PaintIcon16([](QPainter&) { });
    for (int i = 0; i <= kBoardManifest; ++i) {
        switch (i) {
        case kBoardReply:
            list.Add(ReplyMark());
            break;
        case kBoardAttachment:
            list.Add(PaperClip());
            break;
        case kBoardUpload:
            list.Add(UploadArrow());
            break;
        case kBoardRemote:
            list.Add(RemoteFile());
            break;
        case kBoardManifest:
            list.Add(ManifestLog());
            break;
        default:
            list.Add(empty);
            break;
        }
    }
    return list;
}

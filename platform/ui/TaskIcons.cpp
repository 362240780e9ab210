#include "platform/ui/TaskIcons.h"

#include "platform/ui/ImageIndex.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <functional>

namespace plat {

QPixmap PaintIcon16(const std::function<void(QPainter&)>& paint) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return pm;
}

QPixmap FolderIcon(bool open) {
    return PaintIcon16([&](QPainter& p) {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        if (open) {
            p.setBrush(QColor(255, 225, 120));
            p.drawPolygon(QPolygonF({ QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5),
                QPointF(1.5, 13.5) }));
        }
    });
}

namespace {

constexpr int Size = 16;

QPixmap Blank() {
    QPixmap pm(Size, Size);
    pm.fill(Qt::transparent);
    return pm;
}

// States: one colour per stage, the level as one to four white dots.
QPixmap StageImage(int stage, int level) {
    static const std::array<QColor, 6> stageColours = {
        QColor(40, 110, 220), // To-Do
        QColor(140, 70, 200), // Review
        QColor(0, 150, 160), // Signed I
        QColor(20, 110, 60), // Signed II
        QColor(60, 180, 60), // Complete
        QColor(235, 150, 20), // On Hold
    };
    return PaintIcon16([&](QPainter& p) {
        p.setPen(QPen(stageColours[stage].darker(140), 1));
        p.setBrush(stageColours[stage]);
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        const int dots = level + 1;
        const int left = (Size - (dots * 3 - 1)) / 2;
        for (int i = 0; i < dots; ++i) {
            p.fillRect(left + i * 3, 7, 2, 2, Qt::white);
        }
    });
}

QPixmap NotUsedImage() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(128, 128, 128), 2));
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
    });
}

QPixmap DeleteImage() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(210, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    });
}

QPixmap FinishedImage() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(0, 140, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(2, 8), QPointF(6, 12), QPointF(14, 3) }));
    });
}

QPixmap NoneImage() {
    return PaintIcon16([](QPainter& p) {
        p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    });
}

using Glyph = std::function<void(QPainter&)>;

// A supportive icon: a rounded badge in its own colour with a white glyph.
QPixmap Badge(const QColor& colour, const Glyph& glyph) {
    return PaintIcon16([&](QPainter& p) {
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

QPixmap StopImage() {
    return PaintIcon16([](QPainter& p) {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
            octagon << QPointF(8 + 7.5 * std::cos(a), 8 + 7.5 * std::sin(a));
        }
        p.setPen(QPen(QColor(140, 0, 0), 1));
        p.setBrush(QColor(220, 20, 20));
        p.drawPolygon(octagon);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 7, 8, 2));
    });
}

std::vector<QPixmap> SupportiveImages() {
    const auto hue = [](int i) { return QColor::fromHsv((i * 360 / 23) % 360, 200, 190); };
    const std::array<Glyph, 23> glyphs = {
        // Administration: a gear.
        [](QPainter& p) {
            p.drawEllipse(QRectF(5, 5, 6, 6));
            p.drawLine(QPointF(8, 2), QPointF(8, 4));
            p.drawLine(QPointF(8, 12), QPointF(8, 14));
            p.drawLine(QPointF(2, 8), QPointF(4, 8));
            p.drawLine(QPointF(12, 8), QPointF(14, 8));
        },
        // Construction: a hammer.
        [](QPainter& p) {
            p.drawLine(QPointF(4, 13), QPointF(10, 7));
            p.drawRect(QRectF(8, 3, 5, 3));
        },
        // Communication: a speech bubble.
        [](QPainter& p) {
            p.drawEllipse(QRectF(2.5, 3, 11, 7));
            p.drawLine(QPointF(5, 10), QPointF(4, 13));
        },
        // Connection: two links.
        [](QPainter& p) {
            p.drawEllipse(QRectF(2.5, 5, 6, 6));
            p.drawEllipse(QRectF(7.5, 5, 6, 6));
        },
        // Info: an i.
        [](QPainter& p) {
            p.drawPoint(QPointF(8, 4));
            p.drawLine(QPointF(8, 7), QPointF(8, 13));
        },
        // At: a ring around a dot.
        [](QPainter& p) {
            p.drawEllipse(QRectF(3, 3, 10, 10));
            p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
        },
        // Document: a page with a folded corner.
        [](QPainter& p) {
            p.drawPolygon(QPolygonF({ QPointF(4, 2), QPointF(10, 2), QPointF(12, 4),
                QPointF(12, 14), QPointF(4, 14) }));
        },
        // Details: a list of lines.
        [](QPainter& p) {
            for (int y : { 4, 8, 12 }) {
                p.drawLine(QPointF(3, y), QPointF(13, y));
            }
        },
        // Code: angle brackets.
        [](QPainter& p) {
            p.drawPolyline(QPolygonF({ QPointF(6, 4), QPointF(2.5, 8), QPointF(6, 12) }));
            p.drawPolyline(QPolygonF({ QPointF(10, 4), QPointF(13.5, 8), QPointF(10, 12) }));
        },
        // Script: an s-curve.
        [](QPainter& p) {
            QPainterPath path(QPointF(12, 4));
            path.cubicTo(QPointF(4, 1), QPointF(3, 8), QPointF(8, 8));
            path.cubicTo(QPointF(13, 8), QPointF(12, 15), QPointF(4, 12));
            p.drawPath(path);
        },
        // Bug: a body with legs.
        [](QPainter& p) {
            p.drawEllipse(QRectF(5, 4, 6, 9));
            for (int y : { 6, 9, 12 }) {
                p.drawLine(QPointF(2, y), QPointF(5, y));
                p.drawLine(QPointF(11, y), QPointF(14, y));
            }
        },
        // Visual: an eye.
        [](QPainter& p) {
            QPainterPath path(QPointF(2, 8));
            path.quadTo(QPointF(8, 1), QPointF(14, 8));
            path.quadTo(QPointF(8, 15), QPointF(2, 8));
            p.drawPath(path);
            p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
        },
        // Impression: a star.
        [](QPainter& p) {
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                const double r = (i % 2 == 0) ? 6.0 : 2.5;
                const double a = (-90.0 + 36.0 * i) * M_PI / 180.0;
                star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
            }
            p.drawPolygon(star);
        },
        // Illustration: a pencil.
        [](QPainter& p) {
            p.drawLine(QPointF(4, 12), QPointF(12, 4));
            p.drawLine(QPointF(3, 13), QPointF(4.5, 13));
        },
        // 3D: a cube.
        [](QPainter& p) {
            p.drawRect(QRectF(3, 6, 7, 7));
            p.drawPolyline(QPolygonF({ QPointF(3, 6), QPointF(6, 3), QPointF(13, 3),
                QPointF(13, 10), QPointF(10, 13) }));
            p.drawLine(QPointF(10, 6), QPointF(13, 3));
        },
        // Animation: a film strip.
        [](QPainter& p) {
            p.drawRect(QRectF(3, 2, 10, 12));
            for (int y : { 4, 8, 12 }) {
                p.drawPoint(QPointF(5, y));
                p.drawPoint(QPointF(11, y));
            }
        },
        // Still Camera: a body and a lens.
        [](QPainter& p) {
            p.drawRect(QRectF(2, 5, 12, 8));
            p.drawEllipse(QRectF(6, 7, 4, 4));
            p.drawLine(QPointF(5, 3.5), QPointF(8, 3.5));
        },
        // Motion Camera: a body and a triangle.
        [](QPainter& p) {
            p.drawRect(QRectF(2, 5, 8, 7));
            p.drawPolygon(QPolygonF({ QPointF(10, 8.5), QPointF(14, 5), QPointF(14, 12) }));
        },
        // Aural: an ear.
        [](QPainter& p) {
            p.drawArc(QRectF(4, 2, 8, 9), 0, 180 * 16);
            p.drawLine(QPointF(12, 6.5), QPointF(8, 14));
        },
        // Sound: a speaker with a wave.
        [](QPainter& p) {
            p.drawPolygon(QPolygonF({ QPointF(2, 6), QPointF(5, 6), QPointF(8, 3), QPointF(8, 13),
                QPointF(5, 10), QPointF(2, 10) }));
            p.drawArc(QRectF(8, 4, 6, 8), -60 * 16, 120 * 16);
        },
        // Music: a note.
        [](QPainter& p) {
            p.drawEllipse(QRectF(3, 10, 4, 3));
            p.drawLine(QPointF(7, 11.5), QPointF(7, 3));
            p.drawLine(QPointF(7, 3), QPointF(12, 5));
        },
        // Movie: a clapper board.
        [](QPainter& p) {
            p.drawRect(QRectF(2, 6, 12, 8));
            p.drawLine(QPointF(2, 3), QPointF(14, 3));
            p.drawLine(QPointF(5, 3), QPointF(7, 6));
            p.drawLine(QPointF(10, 3), QPointF(12, 6));
        },
        // Content: four boxes.
        [](QPainter& p) {
            p.drawRect(QRectF(3, 3, 4, 4));
            p.drawRect(QRectF(9, 3, 4, 4));
            p.drawRect(QRectF(3, 9, 4, 4));
            p.drawRect(QRectF(9, 9, 4, 4));
        },
    };
    std::vector<QPixmap> images;
    images.push_back(Blank());
    images.push_back(FolderIcon(false));
    images.push_back(FolderIcon(true));
    for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) {
        images.push_back(Badge(hue(i), glyphs[i]));
    }
    images.push_back(StopImage());
    return images;
}

} // namespace

ImageList MakeTaskIconList() {
    ImageList list(Size, Size);
    for (int state = 0; state < 24; ++state) {
        list.Add(StageImage(state % 6, state / 6));
    }
    list.Add(NotUsedImage());
    list.Add(DeleteImage());
    list.Add(FinishedImage());
    list.Add(NoneImage());
    for (const QPixmap& image : SupportiveImages()) {
        list.Add(image);
    }
    Q_ASSERT(list.Count() == TaskStateImageCount + SupportiveImageCount);
    return list;
}

} // namespace plat

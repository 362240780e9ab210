#include "platform/ui/RichViewObjects.h"

#include "document/RVItem.h"
#include "platform/ui/RichViewFormats.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace plat {

namespace {

constexpr qreal kCheckBoxSide = 17;

QString Caption(const QTextFormat& format) {
    const QString text = format.stringProperty(rvpObjectText);
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

} // namespace

QSizeF RichViewObjectHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
    const int kind = format.intProperty(rvpObjectKind);
    if (kind == kEmptyRunKind) {
        return { 0, 0 };
    }
    if (kind == snBreak) {
        return { std::max(10.0, doc->textWidth() - 2 * doc->documentMargin() - 4), 8 };
    }
    const QFontMetricsF metrics(format.toCharFormat().font());
    if (kind == kCheckBoxKind) {
        return { kCheckBoxSide + 4 + metrics.horizontalAdvance(Caption(format)),
            std::max<qreal>(kCheckBoxSide, metrics.height()) };
    }
    return { metrics.horizontalAdvance(Caption(format)) + 4, metrics.height() };
}

void RichViewObjectHandler::drawObject(
    QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) {
    const int kind = format.intProperty(rvpObjectKind);
    if (kind == kEmptyRunKind) {
        return;
    }
    painter->save();
    if (kind == kCheckBoxKind) {
        const QRectF box(rect.left() + 2, rect.center().y() - (kCheckBoxSide - 4) / 2.0,
            kCheckBoxSide - 4, kCheckBoxSide - 4);
        painter->fillRect(box, Qt::white);
        painter->setPen(QPen(Qt::darkGray, 1));
        painter->drawRect(box);
        if (format.boolProperty(rvpChecked)) {
            painter->setPen(QPen(Qt::black, 2));
            painter->drawLine(QPointF(box.left() + 2, box.center().y()),
                QPointF(box.center().x() - 1, box.bottom() - 2));
            painter->drawLine(QPointF(box.center().x() - 1, box.bottom() - 2),
                QPointF(box.right() - 2, box.top() + 2));
        }
        painter->setPen(format.toCharFormat().foreground().color());
        painter->setFont(format.toCharFormat().font());
        painter->drawText(rect.adjusted(kCheckBoxSide + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
            Caption(format));
    } else if (kind == snBreak) {
        painter->setPen(QPen(Qt::gray, 1));
        const qreal y = rect.center().y();
        painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    } else {
        painter->setPen(QPen(Qt::gray, 1, Qt::DotLine));
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->setPen(format.toCharFormat().foreground().color());
        painter->setFont(format.toCharFormat().font());
        painter->drawText(rect, Qt::AlignCenter, Caption(format));
    }
    painter->restore();
}

} // namespace plat

#include "platform/ui/RichViewPageBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

namespace plat {

namespace {

bool StartsPage(const QTextFormat& format) {
    return format.toFrameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

} // namespace

QList<qreal> PageBreakTops(const QTextDocument& doc, qreal top, qreal bottom) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QList<qreal> tops;
    const int first = std::max(0, layout->hitTest(QPointF(0, top), Qt::FuzzyHit));
    for (QTextBlock b = doc.findBlock(first); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        if (rect.top() > bottom) {
            break;
        }
        QTextFrame* frame = doc.frameAt(b.position());
        if (frame == doc.rootFrame()) {
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore
                && rect.top() >= top) {
                tops.append(rect.top());
            }
            continue;
        }
        // A table breaks before its first cell; tables inside tables break nothing.
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table && table->parentFrame() == doc.rootFrame() && StartsPage(table->format())
            && b == table->cellAt(0, 0).firstCursorPosition().block()) {
            const qreal at = layout->frameBoundingRect(table).top();
            if (at >= top && at <= bottom) {
                tops.append(at);
            }
        }
    }
    return tops;
}

void DrawPageBreaks(QPainter& painter, const QTextEdit& view) {
    const QPointF scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    const QRectF shown(scroll, view.viewport()->size());
    const QList<qreal> tops = PageBreakTops(*view.document(), shown.top(), shown.bottom() + 2);
    if (tops.isEmpty()) {
        return;
    }
    painter.save();
    painter.setPen(QPen(view.palette().color(QPalette::Mid), 1, Qt::DashLine));
    const qreal width = view.document()->size().width();
    for (const qreal top : tops) {
        // In the gap above the paragraph, clear of its text.
        const qreal y = std::max<qreal>(0.5, top - scroll.y() - 1.5);
        painter.drawLine(QPointF(-scroll.x(), y), QPointF(width - scroll.x(), y));
    }
    painter.restore();
}

void StartNoPage(QTextCursor& cursor) {
    QTextBlockFormat f = cursor.blockFormat();
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
        // As a paragraph without one holds it, so that the two share their format.
        f.clearProperty(QTextFormat::PageBreakPolicy);
        cursor.setBlockFormat(f);
    }
}

} // namespace plat

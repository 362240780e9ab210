#include "platform/ui/ParagraphBorders.h"

#include "document/RVBorders.h"
#include "platform/ui/RichViewFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <vector>

namespace plat {

namespace {

// The widths of the lines a border of a style draws, outside in, and the gap between them.
std::vector<qreal> Strokes(const TRVBorder& b) {
    const qreal w = std::max(1, b.Width);
    switch (b.Style) {
    case rvbDouble:
        return { w, w };
    case rvbTriple:
        return { w, w, w };
    case rvbThickInside:
        return { w, 2 * w };
    case rvbThickOutside:
        return { 2 * w, w };
    default:
        return { w };
    }
}

void DrawBorder(QPainter& painter, QRectF around, const TRVBorder& b) {
    const qreal gap = std::max(1, b.InternalWidth);
    for (const qreal stroke : Strokes(b)) {
        painter.setPen(QPen(DocumentColor(b.Color), stroke, Qt::SolidLine, Qt::SquareCap));
        // The pen runs along the middle of each line.
        const QRectF r = around.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        if (b.VisibleBorders.Left) {
            painter.drawLine(r.topLeft(), r.bottomLeft());
        }
        if (b.VisibleBorders.Top) {
            painter.drawLine(r.topLeft(), r.topRight());
        }
        if (b.VisibleBorders.Right) {
            painter.drawLine(r.topRight(), r.bottomRight());
        }
        if (b.VisibleBorders.Bottom) {
            painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        around.adjust(stroke + gap, stroke + gap, -stroke - gap, -stroke - gap);
    }
}

qreal Thickness(const TRVBorder& b) {
    qreal all = 0;
    for (const qreal stroke : Strokes(b)) {
        all += stroke;
    }
    return all + (Strokes(b).size() - 1) * std::max(1, b.InternalWidth);
}

} // namespace

void DrawParagraphBorders(QPainter& painter, const QTextEdit& view) {
    const QTextDocument& doc = *view.document();
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QPointF scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    const QRectF shown(scroll, view.viewport()->size());
    const int first = std::max(0, layout->hitTest(shown.topLeft(), Qt::FuzzyHit));
    painter.save();
    painter.translate(-scroll);
    // A paragraph's border may stand above the first paragraph hit.
    QTextBlock b = doc.findBlock(first);
    for (int back = 0; back < 2 && b.previous().isValid(); ++back) {
        b = b.previous();
    }
    for (; b.isValid(); b = b.next()) {
        const QRectF block = layout->blockBoundingRect(b);
        if (block.top() > shown.bottom() + 50) {
            break;
        }
        const QTextBlockFormat f = b.blockFormat();
        if ((!f.hasProperty(rvpParaBorder) && !f.hasProperty(rvpBackOffsets)) || !b.layout()) {
            continue;
        }
        const QRectF lines = b.layout()->boundingRect();
        const QRectF text(block.topLeft() + lines.topLeft(), lines.size());
        // The background reaches out of the text as far as it says; Qt fills the text's part.
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.hasProperty(rvpBackOffsets)) {
            const TRVRect reach = BlockBackOffsets(f);
            const QRectF all = text.adjusted(-reach.Left, -reach.Top, reach.Right, reach.Bottom);
            const QBrush brush = f.background();
            painter.fillRect(QRectF(all.left(), all.top(), all.width(), text.top() - all.top()), brush);
            painter.fillRect(
                QRectF(all.left(), text.bottom(), all.width(), all.bottom() - text.bottom()), brush);
            painter.fillRect(QRectF(all.left(), text.top(), text.left() - all.left(), text.height()), brush);
            painter.fillRect(
                QRectF(text.right(), text.top(), all.right() - text.right(), text.height()), brush);
        }
        const TRVBorder border = BlockBorder(f);
        if (border.Style == rvbNone) {
            continue;
        }
        const qreal thick = Thickness(border);
        const TRVRect& pad = border.BorderOffsets;
        // A border that would stand out of the page (a paragraph without the indent its
        // padding needs) stands at the page's edge, where it is seen.
        const QRectF page(QPointF(0, 0), doc.size());
        DrawBorder(painter,
            text.adjusted(-pad.Left - thick, -pad.Top - thick, pad.Right + thick, pad.Bottom + thick)
                .intersected(page),
            border);
    }
    painter.restore();
}

} // namespace plat

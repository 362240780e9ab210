/*
 * Paints owner-drawn cells: a raised edge, clipped text, one or two images with text, and a
 * percentage bar. The image painters share one helper that lays images and text out as a single
 * block, and the width functions repeat its sums so that a column can be made to fit. Text is
 * placed by its top edge and lowered by the font's ascent, because QPainter draws from the
 * baseline.
 */
#include "platform/ui/CellDraw.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int CellMargin = 4;
constexpr int ImageTextGap = 5;

QRect InnerRect(const QRect& rect) {
    return rect.adjusted(CellMargin, 0, -CellMargin, 0);
}

// The height of a line of text in the painter's font (the measure of "gM" or "A").
int TextHeight(const QPainter& canvas) {
    return canvas.fontMetrics().height();
}

// Text with its top-left corner at (x, y).
void DrawTextAt(QPainter& canvas, int x, int y, const QString& text) {
    canvas.drawText(x, y + canvas.fontMetrics().ascent(), text);
}

// The horizontal place comes from alignIn, the vertical one from inner. Nothing is clipped here,
// so a block wider than the cell runs past it.
void DrawImagesText(QPainter& canvas, const QRect& alignIn, const QRect& inner, const QString& text,
    const plat::ImageList& images, std::initializer_list<int> indexes, int horizontal,
    int vertical) {
    const int imagesWidth = images.Width() * static_cast<int>(indexes.size());
    const int textWidth = text.isEmpty() ? 0 : canvas.fontMetrics().horizontalAdvance(text);
    // Images stand side by side without a gap; the 5 pixels come in only before a text. Two
    // 16-pixel images and a 30-pixel text make 32 + 5 + 30 = 67.
    const int total = imagesWidth + (text.isEmpty() ? 0 : ImageTextGap + textWidth);
    int x = plat::GetAlignedLeft(total, alignIn, horizontal);
    const int imageTop = plat::GetAlignedTop(images.Height(), inner, vertical);
    for (int index : indexes) {
        images.Draw(canvas, x, imageTop, index);
        x += images.Width();
    }
    if (!text.isEmpty()) {
        DrawTextAt(canvas, x + ImageTextGap,
            plat::GetAlignedTop(TextHeight(canvas), inner, vertical), text);
    }
}

} // namespace

// The strips lie inside the rectangle. The top one stops a pixel short and the bottom one starts a
// pixel in, so the top right corner is dark and the bottom left one white.
void DrawRaisedFrame(QPainter& canvas, const QRect& rect) {
    const QColor shadow = QApplication::palette().color(QPalette::Dark);
    canvas.fillRect(rect.left(), rect.top(), 1, rect.height(), Qt::white);
    canvas.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, Qt::white);
    canvas.fillRect(rect.left() + 1, rect.bottom(), rect.width() - 1, 1, shadow);
    canvas.fillRect(rect.right(), rect.top(), 1, rect.height(), shadow);
}

void DrawCellText(
    QPainter& canvas, const QRect& rect, const QString& text, int horizontal, int vertical) {
    const QRect inner = InnerRect(rect);
    const int x
        = plat::GetAlignedLeft(canvas.fontMetrics().horizontalAdvance(text), inner, horizontal);
    const int y = plat::GetAlignedTop(TextHeight(canvas), inner, vertical);
    canvas.save();
    // Intersecting keeps a clip the caller has already set; save and restore confine the change to
    // this text.
    canvas.setClipRect(inner, Qt::IntersectClip);
    DrawTextAt(canvas, x, y, text);
    canvas.restore();
}

void DrawCellImageText(QPainter& canvas, const QRect& rect, const QString& text,
    const plat::ImageList& images, int imageIndex, int horizontal, int vertical) {
    const QRect inner = InnerRect(rect);
    DrawImagesText(canvas, inner, inner, text, images, { imageIndex }, horizontal, vertical);
}

int CellImageTextWidth(
    const QFontMetrics& metrics, const QString& text, const plat::ImageList& images) {
    return CellImageAdvanceWidth(text.isEmpty() ? -1 : metrics.horizontalAdvance(text), images);
}

// Must match the layout of DrawCellImageText: with a 16-pixel image, a 30-pixel text needs 8 + 16
// + 5 + 30 = 59, and no text needs 24.
int CellImageAdvanceWidth(int textAdvance, const plat::ImageList& images) {
    const int textWidth = textAdvance < 0 ? 0 : ImageTextGap + textAdvance;
    return 2 * CellMargin + images.Width() + textWidth;
}

void DrawCellTwoImagesText(QPainter& canvas, const QRect& rect, const QString& text,
    const plat::ImageList& images, int firstImage, int secondImage, int horizontal, int vertical) {
    // Aligns across the full cell, without the side margins DrawCellImageText keeps.
    DrawImagesText(canvas, rect, InnerRect(rect), text, images, { firstImage, secondImage },
        horizontal, vertical);
}

void DrawPercentBar(QPainter& canvas, const QRect& rect, float fraction) {
    const int width = rect.width() - 4;
    const int height = rect.height();
    if (width <= 0 || height <= 0) {
        return;
    }
    const QString text = QString::asprintf("%.1f%%", static_cast<double>(fraction) * 100.0);
    QPixmap bar(width, height);
    {
        QPainter p(&bar);
        p.fillRect(0, 0, width, height, Qt::black);
        p.fillRect(1, 1, width - 2, height - 2, Qt::white);
        // The fill stays inside the frame whatever the value; the text shows the value itself.
        const float filled = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
        // In a bar 100 wide, 0.5 gives lround(49.5) = 50 and fills columns 1 to 49; 1.0 gives 99
        // and fills up to 98, leaving column 99 to the frame. A result of 0 or 1 leaves no column
        // to fill.
        const int fillRight = static_cast<int>(std::lround(filled * (width - 1)));
        if (fillRight > 1) {
            p.fillRect(
                QRect(QPoint(1, 1), QPoint(fillRight - 1, height - 2)), QColor(0xF8, 0x7E, 0x36));
        }
        p.setFont(canvas.font());
        p.setPen(Qt::black);
        const int textWidth = p.fontMetrics().horizontalAdvance(text);
        DrawTextAt(p, (width - textWidth) / 2, (height - TextHeight(canvas)) / 2, text);
    }
    canvas.drawPixmap(rect.left() + 2, rect.top(), bar);
}

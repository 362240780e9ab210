/*
 * Paints a document into an image of the given width, as tall as its layout needs.
 */
#include "tests/support/RichRoundTrip.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QtMath>

#include <memory>

namespace roundtrip {

QImage Drawn(const QTextDocument& doc, int width) {
    // A clone is laid out, so the caller's document keeps its own text width.
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->setTextWidth(width);
    QImage image(width, qCeil(copy->size().height()), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    copy->drawContents(&painter);
    return image;
}

} // namespace roundtrip

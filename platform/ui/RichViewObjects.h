#pragma once

#include <QObject>
#include <QTextObjectInterface>

namespace plat {

// Paints the items Qt cannot express: their text, a line for a break, nothing for an
// empty run.
class RichViewObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
        const QTextFormat& format) override;
};

} // namespace plat

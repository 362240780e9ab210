/*
 * Reads the colour of one screen pixel through Qt and draws the picture of a pick control.
 * MakeScreenSampler picks the reader from the Qt platform's name, so callers work with the
 * ScreenSampler interface alone. A reader keeps no state: each read takes the pointer's position
 * afresh and grabs a one-pixel image.
 */
#include "platform/ui/ScreenSampler.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace plat {

namespace {

// X11 lets any client copy the root window: one pixel at the pointer, on its screen.
class X11ScreenSampler : public ScreenSampler {
public:
    bool Available() const override { return true; }
    std::optional<QColor> PixelUnderPointer() override {
        const QPoint at = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) {
            return std::nullopt;
        }
        // grabWindow(0) takes coordinates relative to the screen's own geometry.
        const QPoint local = at - screen->geometry().topLeft();
        // On a screen whose geometry starts at x 1920, a pointer at x 2000 is read at local x 80.
        const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        if (pixel.isNull() || pixel.width() < 1 || pixel.height() < 1) {
            return std::nullopt;
        }
        return pixel.pixelColor(0, 0);
    }
};

class NoScreenSampler : public ScreenSampler {
public:
    bool Available() const override { return false; }
    std::optional<QColor> PixelUnderPointer() override { return std::nullopt; }
};

} // namespace

QPixmap ScreenPickPicture(bool on) {
    QPixmap picture(20, 20);
    // A new pixmap's contents are undefined, so it must be filled before anything is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? QColor(200, 0, 0) : QColor(90, 90, 90), 2));
    // The circle spans 4 to 16 on both axes; the arms cover 1 to 6 and 14 to 19, so they cross its
    // outline and leave the centre open.
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    painter.drawLine(10, 1, 10, 6);
    painter.drawLine(10, 14, 10, 19);
    painter.drawLine(1, 10, 6, 10);
    painter.drawLine(14, 10, 19, 10);
    return picture;
}

std::unique_ptr<ScreenSampler> MakeScreenSampler() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        return std::make_unique<X11ScreenSampler>();
    }
    return std::make_unique<NoScreenSampler>();
}

} // namespace plat

#include "platform/ui/FormScale.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace plat {

int FormScale::Width(int pixels) const {
    return static_cast<int>(std::lround(pixels * X));
}

int FormScale::Height(int pixels) const {
    return static_cast<int>(std::lround(pixels * Y));
}

QSize FormScale::Size(int width, int height) const {
    return { Width(width), Height(height) };
}

QRect FormScale::Rect(int left, int top, int width, int height) const {
    return { QPoint(Width(left), Height(top)), Size(width, height) };
}

FormScale FormScaleFor(double charWidth, double charHeight) {
    // A font that reports nothing leaves the sizes as they are.
    return { std::max(1.0, charWidth / FormFontCharWidth),
        std::max(1.0, charHeight / FormFontCharHeight) };
}

FormScale FormScaleOf(const QFontMetrics& metrics) {
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return FormScaleFor(
        metrics.horizontalAdvance(letters) / double(letters.size()), metrics.height());
}

FormScale FormScaleOf(const QWidget& widget) {
    return FormScaleOf(widget.fontMetrics());
}

int TitleBarWidth(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Each of the four boxes about as wide as the bar is high, the bar a line and its margins.
    const int box = metrics.height() + 8;
    return metrics.horizontalAdvance(window.windowTitle()) + 4 * box + 2 * metrics.height();
}

} // namespace plat

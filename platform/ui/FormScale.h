#pragma once

#include <QRect>
#include <QSize>

class QFontMetrics;
class QWidget;

namespace plat {

// The forms are laid out in pixels of an 8-point sans font at 96 pixels per inch whose
// average character is 6 pixels wide and 13 high. Sized so, a caption or column shows its
// text whole; with a wider font the same pixels cut it.
inline constexpr double FormFontCharWidth = 6.0;
inline constexpr double FormFontCharHeight = 13.0;

// The factors that turn those pixels into pixels of another font: the ratio of the fonts'
// average characters, never below 1 (a smaller font shows the text whole at the sizes
// given).
struct FormScale {
    double X = 1.0;
    double Y = 1.0;

    int Width(int pixels) const;
    int Height(int pixels) const;
    QSize Size(int width, int height) const;
    // A window's place and size, both converted: windows placed side by side in the form
    // font's pixels stand side by side, overlapping as much, in this font's.
    QRect Rect(int left, int top, int width, int height) const;
};

// For a font whose average character is so wide and so high, in pixels.
FormScale FormScaleFor(double charWidth, double charHeight);
// A font's average character: the advance of the 52 Latin letters over 52, and the font's
// height.
FormScale FormScaleOf(const QFontMetrics& metrics);
// For the font the widget lays its text out in.
FormScale FormScaleOf(const QWidget& widget);

// The least width of a top-level window whose title bar shows its title whole: the title in
// the bold face of title bars, with room for the frame's icon and three buttons. A dialog
// that sizes itself to a short prompt would otherwise cut its own title.
int TitleBarWidth(const QWidget& window);

} // namespace plat

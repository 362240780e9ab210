#include "platform/ui/FormScale.h"
#include "platform/ui/RichEditSurface.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A size given in the form font's pixels keeps its proportion to the font's average
// character, and so does a window's place; a font no larger leaves them as given.
TEST(FormScale, SizesFollowTheAverageCharacter) {
    struct Case {
        double charWidth, charHeight;
        int width, height;
        QSize scaled;
        QPoint corner; // of a window placed at 270, 10
    } const cases[] = {
        { 6, 13, 386, 694, { 386, 694 }, { 270, 10 } }, // the form font itself
        { 7.5, 14, 386, 694, { 483, 747 }, { 338, 11 } }, // wider and taller
        { 9, 13, 50, 20, { 75, 20 }, { 405, 10 } }, // only wider
        { 5, 11, 170, 50, { 170, 50 }, { 270, 10 } }, // a smaller font: never below the figure
        { 0, 0, 30, 40, { 30, 40 }, { 270, 10 } }, // a font that measures nothing
    };
    for (const Case& c : cases) {
        const plat::FormScale scale = plat::FormScaleFor(c.charWidth, c.charHeight);
        EXPECT_EQ(scale.Size(c.width, c.height), c.scaled) << c.charWidth << "x" << c.charHeight;
        EXPECT_EQ(scale.Rect(270, 10, c.width, c.height), QRect(c.corner, c.scaled))
            << c.charWidth << "x" << c.charHeight;
    }
}

// How wide the text's ink stands when painted, and how high a laid-out line of the font is:
// measured by painting and by the text layout, apart from the font metrics the code reads.
int InkWidth(const QFont& font, const QString& text) {
    QImage image(QFontMetrics(font).horizontalAdvance(text) * 2 + 40, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(20, 150, text);
    }
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(row[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right < left ? 0 : right - left + 1;
}

int LineHeight(const QFont& font) {
    QTextLayout layout(QStringLiteral("Hg"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return qRound(line.height());
}

QFont BoldOf(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    return bold;
}

const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// The scale is the font's average character over the form font's 6 x 13 pixels: the 52 Latin
// letters as painted over 52, and the height of a line; a font twice as large gives about
// twice the scale, whatever its family.
TEST(GuiFormScale, ScaleGrowsWithTheFont) {
    for (const int pixels : { 16, 24, 32 }) {
        QFont font = QWidget().font();
        font.setPixelSize(pixels);
        SCOPED_TRACE(pixels);
        const plat::FormScale scale = plat::FormScaleOf(QFontMetrics(font));
        // The ink of a run of letters stands within a few pixels of their advance.
        EXPECT_NEAR(scale.X * 6 * 52, InkWidth(font, kLetters), 4);
        EXPECT_NEAR(scale.Y * 13, LineHeight(font), 1);
    }
    QFont small = QWidget().font();
    small.setPixelSize(12);
    QFont large = small;
    large.setPixelSize(24);
    const plat::FormScale a = plat::FormScaleOf(QFontMetrics(small));
    const plat::FormScale b = plat::FormScaleOf(QFontMetrics(large));
    EXPECT_GT(b.X, a.X * 1.8);
    EXPECT_GT(b.Y, a.Y * 1.8);
}

// A title bar shows the whole title in the bold face of title bars, beside the frame's icon
// and three buttons, each at least a line high and as wide; a longer title asks for more
// room by as much as its ink is wider.
TEST(GuiFormScale, TitleBarWidthHoldsTheTitle) {
    QWidget window;
    const QString shorter = QStringLiteral("Table Properties");
    const QString longer = QStringLiteral("Table Properties and more");
    window.setWindowTitle(shorter);
    const int least = plat::TitleBarWidth(window);
    const QFont bold = BoldOf(window);
    EXPECT_GE(least, InkWidth(bold, shorter) + 4 * LineHeight(bold));
    window.setWindowTitle(longer);
    EXPECT_NEAR(plat::TitleBarWidth(window) - least,
        InkWidth(bold, longer) - InkWidth(bold, shorter), 3);
}

// The dialog of the Table Properties action, which asks for one number, shows its title whole.
TEST(GuiFormScale, TheTablePropertiesDialogShowsItsTitle) {
    TRichEditSurface surface;
    surface.InsertTable(2, 2);
    int width = 0;
    int least = 0;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            width = dialog->width();
            const QFont bold = BoldOf(*dialog);
            least = InkWidth(bold, dialog->windowTitle()) + 4 * LineHeight(bold);
            dialog->reject();
        }
    });
    surface.ActionList1.at(QStringLiteral("rvActionTableProperties1"))->trigger();
    EXPECT_GT(least, 4) << "no dialog, or no title";
    EXPECT_GE(width, least);
}

} // namespace

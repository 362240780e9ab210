#include "platform/ui/FormScale.h"
#include "platform/ui/RichEditSurface.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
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

// Measured as the original's dialogs measure their font: a font twice as large gives about
// twice the scale, whatever its family.
TEST(GuiFormScale, ScaleGrowsWithTheFont) {
    QFont small = QWidget().font();
    small.setPixelSize(12);
    QFont large = small;
    large.setPixelSize(24);
    const plat::FormScale a = plat::FormScaleOf(QFontMetrics(small));
    const plat::FormScale b = plat::FormScaleOf(QFontMetrics(large));
    EXPECT_GT(b.X, a.X * 1.8);
    EXPECT_GT(b.Y, a.Y * 1.8);
    EXPECT_DOUBLE_EQ(a.Y, std::max(1.0, QFontMetrics(small).height() / 13.0));
}

// A title bar shows the whole title: a longer title asks for more room, by its advance.
TEST(GuiFormScale, TitleBarWidthHoldsTheTitle) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Table Properties"));
    const int least = plat::TitleBarWidth(window);
    QFont bold = window.font();
    bold.setBold(true);
    EXPECT_GT(least, QFontMetrics(bold).horizontalAdvance(window.windowTitle()));
    window.setWindowTitle(QStringLiteral("Table Properties and more"));
    EXPECT_EQ(plat::TitleBarWidth(window) - least,
        QFontMetrics(bold).horizontalAdvance(window.windowTitle())
            - QFontMetrics(bold).horizontalAdvance(QStringLiteral("Table Properties")));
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
            least = plat::TitleBarWidth(*dialog);
            dialog->reject();
        }
    });
    surface.ActionList1.at(QStringLiteral("rvActionTableProperties1"))->trigger();
    EXPECT_GT(least, 0) << "no dialog";
    EXPECT_GE(width, least);
}

} // namespace

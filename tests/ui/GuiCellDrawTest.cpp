/*
 * Checks the cell and tree line drawing pixel by pixel. Drawn paints through a callback on a fresh
 * canvas and returns the image; PercentBar and Row wrap it for the percent bar and for one tree
 * row. The canvas starts in a colour that none of the drawings is expected to use, so a pixel
 * still in that colour was left alone. The positions are exact, so a shift of one pixel in the
 * drawing fails a test.
 */
#include "platform/ui/CellDraw.h"
#include "platform/ui/TreeLines.h"
#include "platform/ui/TreeWidgetNodes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

const QRgb Background = qRgb(255, 0, 255);
const QRgb Grey = qRgb(128, 128, 128);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb BarFill = qRgb(0xF8, 0x7E, 0x36);

QImage Canvas(int width, int height) {
    // This format has no transparency, so pixel() returns opaque values that compare directly with
    // those of qRgb.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

template <class Draw> QImage Drawn(int width, int height, Draw draw) {
    QImage image = Canvas(width, height);
    QPainter p(&image);
    draw(p);
    return image;
}

// The bar lies 2 pixels inside the cell on both sides: 100 pixels from x = 7 to 106.
QImage PercentBar(float fraction) {
    return Drawn(112, 20, [&](QPainter& p) { DrawPercentBar(p, QRect(5, 0, 104, 20), fraction); });
}

TEST(GuiCellDraw, PercentBarFrameAndFill) {
    struct Case {
        float fraction;
        int lastFilledX; // 7 when nothing is filled
    };
    // The frame takes columns 7 and 106, which leaves 98 for the fill, 8 to 105. A quarter of that
    // is 24.5, so 24 columns are filled and the last is 31. A fraction above 1 fills no more than
    // a full bar.
    for (const Case& c :
        { Case { 0.0f, 7 }, Case { 0.25f, 31 }, Case { 1.0f, 105 }, Case { 1.5f, 105 } }) {
        const QImage bar = PercentBar(c.fraction);
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(Background, bar.pixel(6, 1));
        EXPECT_EQ(Background, bar.pixel(107, 1));
        EXPECT_EQ(Black, bar.pixel(7, 1));
        EXPECT_EQ(Black, bar.pixel(106, 1));
        EXPECT_EQ(Black, bar.pixel(50, 0));
        EXPECT_EQ(Black, bar.pixel(50, 19));
        if (c.lastFilledX > 7) {
            EXPECT_EQ(BarFill, bar.pixel(8, 1));
            EXPECT_EQ(BarFill, bar.pixel(c.lastFilledX, 1));
        }
        // For an empty bar this looks at column 8, the first inside the frame. A full bar is left
        // out because its next column is the frame.
        if (c.lastFilledX < 105) {
            EXPECT_EQ(White, bar.pixel(c.lastFilledX + 1, 1));
        }
    }
}

TEST(GuiCellDraw, PercentBarShowsItsTextInTheMiddle) {
    const QImage bar = PercentBar(0.0f);
    int dark = 0;
    // With nothing filled the inside is white, and these ranges stay clear of the frame, so dark
    // pixels can come from the text alone. Columns 30 to 83 lie evenly about the bar's middle.
    for (int y = 2; y < 18; ++y) {
        for (int x = 30; x < 84; ++x) {
            dark += qGray(bar.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
}

TEST(GuiCellDraw, DottedLinesAlternateGreyAndWhite) {
    const QImage h = Drawn(16, 8, [](QPainter& p) { DrawDottedHLine(p, 3, 5, 11); });
    const QImage v = Drawn(8, 16, [](QPainter& p) { DrawDottedVLine(p, 5, 3, 11); });
    for (int i = 3; i < 11; ++i) {
        // The colour goes by the pixel's own coordinate: 3 is grey, 4 is white. The end
        // coordinate, 11, is not drawn.
        const QRgb expected = i % 2 == 0 ? White : Grey;
        EXPECT_EQ(expected, h.pixel(i, 5)) << i;
        EXPECT_EQ(expected, v.pixel(5, i)) << i;
    }
    EXPECT_EQ(Background, h.pixel(2, 5));
    EXPECT_EQ(Background, h.pixel(11, 5));
    EXPECT_EQ(Background, h.pixel(5, 4));
}

// Root > (A > A1, B), rows 18 pixels high, indent 16.
class GuiTreeLines : public ::testing::Test {
protected:
    GuiTreeLines() {
        // The view owns the items, directly or through their parents. A stays collapsed until a
        // test expands it.
        root = new QTreeWidgetItem(&view, QStringList { "Root" });
        a = new QTreeWidgetItem(root, QStringList { "A" });
        a1 = new QTreeWidgetItem(a, QStringList { "A1" });
        new QTreeWidgetItem(root, QStringList { "B" });
        root->setExpanded(true);
    }
    QImage Row(QTreeWidgetItem* node, const QRect& rect) {
        return Drawn(80, 60, [&](QPainter& p) { DrawTreeLines(p, rect, node, 16); });
    }
    QTreeWidget view;
    QTreeWidgetItem* root;
    QTreeWidgetItem* a;
    QTreeWidgetItem* a1;
};

TEST_F(GuiTreeLines, NodeWithChildrenGetsABoxAndLinesToItsNeighbours) {
    // The column is half an indent from the row's left edge, 0 + 8, and the line is the row's
    // middle, 20 + 9.
    const QRect row(0, 20, 40, 18); // x = 8, y = 29
    const QImage collapsed = Row(a, row);
    EXPECT_EQ(Grey, collapsed.pixel(4, 25)); // box frame
    EXPECT_EQ(White, collapsed.pixel(5, 26)); // box inside
    EXPECT_EQ(Black, collapsed.pixel(6, 29)); // minus
    EXPECT_EQ(Black, collapsed.pixel(10, 29));
    EXPECT_EQ(Black, collapsed.pixel(8, 27)); // the plus bar
    EXPECT_EQ(Grey, collapsed.pixel(15, 29)); // the line toward the text
    EXPECT_EQ(Grey, collapsed.pixel(8, 21)); // up to the previous row
    EXPECT_EQ(Grey, collapsed.pixel(8, 35)); // down to the next sibling
    EXPECT_EQ(White, collapsed.pixel(8, 36));

    a->setExpanded(true);
    EXPECT_EQ(White, Row(a, row).pixel(8, 27));
}

TEST_F(GuiTreeLines, LastChildStopsItsLineAndDrawsTheAncestorsLines) {
    a->setExpanded(true);
    // The row starts one indent further right, so its own column is 16 + 8 = 24 and that of its
    // parent A is 24 - 16 = 8.
    const QImage image = Row(a1, QRect(16, 40, 60, 18)); // x = 24, y = 49
    EXPECT_EQ(Grey, image.pixel(25, 49));
    EXPECT_EQ(Grey, image.pixel(24, 43));
    EXPECT_EQ(Background, image.pixel(24, 55)); // no next node on its level
    EXPECT_EQ(Background, image.pixel(26, 47)); // no box for a leaf
    EXPECT_EQ(Grey, image.pixel(8, 41)); // A has a next sibling
    EXPECT_EQ(White, image.pixel(8, 42));
}

} // namespace

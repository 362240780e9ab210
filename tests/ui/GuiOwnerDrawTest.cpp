/*
 * Checks the owner-draw helpers by painting on small images and reading back pixels or the
 * painter's state. The cases fix exact positions, the rounding, and what happens at the edges: an
 * image larger than its cell, an unknown alignment, an index without an image and a grid without
 * rows.
 */
#include "platform/ui/OwnerDraw.h"

#include "platform/ui/ImageList.h"

#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace plat;

TEST(GuiOwnerDraw, HighlightColoursByRowState) {
    const QColor font(1, 2, 3);
    const QColor brush(4, 5, 6);
    // The current row outranks the selection: with it set, both cases give the same colours. The
    // font and brush colours passed in are used only when the row is neither.
    const struct {
        bool current;
        bool selected;
        QColor pen;
        QColor background;
    } cases[] = {
        { true, true, Qt::white, QColor(10, 36, 106) },
        { true, false, Qt::white, QColor(10, 36, 106) },
        { false, true, Qt::white, QColor(109, 164, 211) },
        { false, false, font, brush },
    };
    QImage image(4, 4, QImage::Format_RGB32);
    for (const auto& c : cases) {
        QPainter painter(&image);
        SetHighlightColors(painter, c.current, c.selected, font, brush);
        EXPECT_EQ(painter.pen().color(), c.pen);
        EXPECT_EQ(painter.brush().color(), c.background);
        EXPECT_EQ(painter.brush().style(), Qt::SolidPattern);
    }
}

TEST(GuiOwnerDraw, AlignedPositions) {
    const QRect cell(10, 20, 31, 11); // right edge 41, bottom edge 31 (exclusive)
    const struct {
        int size;
        int alignment;
        int left;
        int top;
    } cases[] = {
        { 16, 0, 10, 20 },
        { 16, 1, 25, 15 },
        { 16, 2, 17, 18 },
        // A larger image: centring truncates toward zero, so it starts before the cell.
        { 36, 2, 8, 8 },
        { 16, 7, 10, 20 },
    };
    // Alignment 1 ends at the far edge, 41 - 16 = 25; alignment 2 centres, 10 + (31 - 16) / 2 =
    // 17; 7 acts like 0. For size 36, 10 + (31 - 36) / 2 is 10 - 2 = 8.
    for (const auto& c : cases) {
        EXPECT_EQ(GetAlignedLeft(c.size, cell, c.alignment), c.left)
            << c.size << "/" << c.alignment;
        EXPECT_EQ(GetAlignedTop(c.size, cell, c.alignment), c.top) << c.size << "/" << c.alignment;
    }
}

TEST(GuiOwnerDraw, FadedImageIsCheckeredInTheBrushColour) {
    QPixmap red(4, 4);
    red.fill(Qt::red);
    ImageList images(4, 4);
    const int index = images.Add(red);
    QImage canvas(12, 12, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has ended before the pixels are read.
        QPainter painter(&canvas);
        painter.setBrush(Qt::blue);
        // Centred in a 11x11 cell at (1, 0): the image lands at (4, 3).
        DrawAlignedImageFaded(painter, images, QRect(1, 0, 11, 11), index, 2, 2);
    }
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 12; ++y) {
            const bool inImage = x >= 4 && x < 8 && y >= 3 && y < 7;
            // The checkering reaches one pixel past the image to the right and below: (8, 4) is
            // outside the image yet blue, since 12 is even, while (8, 3) stays white.
            const bool inBox = x >= 4 && x <= 8 && y >= 3 && y <= 7;
            QColor expected = inImage ? QColor(Qt::red) : QColor(Qt::white);
            if (inBox && (x + y) % 2 == 0) {
                expected = Qt::blue;
            }
            EXPECT_EQ(canvas.pixelColor(x, y), expected) << x << "," << y;
        }
    }

    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setBrush(Qt::blue);
        DrawAlignedImage(painter, images, QRect(0, 0, 12, 12), index, 1, 1);
        DrawAlignedImage(painter, images, QRect(0, 0, 12, 12), index + 1, 0, 0);
    }
    EXPECT_EQ(canvas.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(11, 11), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(7, 7), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(0, 0), QColor(Qt::white)); // no image there: nothing drawn
}

TEST(GuiOwnerDraw, SelectAllGridCells) {
    QStandardItemModel model(3, 4);
    QTableView grid;
    grid.setModel(&model);
    grid.selectionModel()->select(model.index(1, 1), QItemSelectionModel::Select);
    SelectAllGridCells(grid);
    // Three rows of four cells make 12; the cell selected before is not counted twice.
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 12);

    QStandardItemModel empty(0, 4);
    grid.setModel(&empty);
    SelectAllGridCells(grid);
    EXPECT_TRUE(grid.selectionModel()->selectedIndexes().isEmpty());
}

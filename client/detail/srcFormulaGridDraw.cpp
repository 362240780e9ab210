/*
 * Paints the cells of the Formula tab's two grids, the summary grid and the value grid below it,
 * one cell per call. Both draw methods do nothing until the tab is built, and both look up the
 * field column with columnAt under the same column index, so the group-end lines of the two grids
 * line up. In the summary grid, row 0 holds the group bands, row 1 the field captions, and the
 * later rows the formulas with their results. Cell state such as Selected, Highlight and
 * ErrorStatus is only read here, so a change to it shows once the cell is painted again.
 */
#include "client/detail/srcFormulaGrid.h"

#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CellDraw.h"
#include "platform/ui/ColorValue.h"
#include "platform/ui/StringGrid.h"

#include <QPainter>

namespace {

// Values are in $BBGGRR order, so 0x804000 is blue 0x80, green 0x40, red 0.
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clBlack = 0x000000;
constexpr int32_t clSilver = 0xC0C0C0;
constexpr int32_t SelectedBack = 0xE9E9E9; // a grid cell selected without its value
constexpr int32_t SelectedText = 0x494949;
constexpr int32_t ValueSelectedBack = 0x976600; // grid cell and value cell both selected
constexpr int32_t ValueBack = 0x804000; // a selected value outside the grid's rectangle

QColor colour(int32_t value) {
    return plat::ColorFromValue(value);
}

// Leaves the pen in the text colour, so the text has to be drawn before drawLines changes the pen.
void fillText(QPainter& canvas, const QRect& rect, const QColor& back, const QColor& text) {
    canvas.fillRect(rect, back);
    canvas.setPen(text);
}

// The bottom and right lines of a cell; the right one black at a group's end.
void drawLines(QPainter& canvas, const QRect& rect, bool bottom, bool groupEnd) {
    if (bottom) {
        canvas.setPen(colour(clSilver));
        canvas.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }
    // Drawn after the bottom line, so that a black group end also covers the corner pixel.
    canvas.setPen(colour(groupEnd ? clBlack : clSilver));
    canvas.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
}

} // namespace

// Looks the pair up by three flags, in the order result shown, cell selection, highlight. For
// example (false, true, false) reads table[0][1][0]: back 0x804000 with white text.
TFormulaCellColors SummaryFormulaColors(bool showSelected, bool cellSelected, bool highlighted) {
    static constexpr TFormulaCellColors table[2][2][2] = {
        // Total: not selected (plain, highlighted), selected (plain, highlighted)
        { { { 0xCDFDFE, clBlack }, { 0xC8DDFF, clBlack } },
            { { 0x804000, clWhite }, { 0x2020FF, clWhite } } },
        // Selected
        { { { 0xFFFFEC, clBlack }, { 0xB3FFB7, clBlack } },
            { { 0x976600, clWhite }, { 0x007706, clWhite } } },
    };
    return table[showSelected ? 1 : 0][cellSelected ? 1 : 0][highlighted ? 1 : 0];
}

void TFormulaProcess::DrawSummaryCell(
    int col, int row, const QRect& rect, bool selected, QPainter& canvas) {
    if (!built_) {
        return;
    }
    plat::StringGrid& grid = *c_.gdSummary;
    const QPalette& palette = grid.palette();
    const TFieldHeaderCell* column = columnAt(col);
    const bool groupEnd = column && column->Group->LastColumn == col;
    QFont font = grid.font();
    if (row == 0) {
        // A group's band runs to the next object in row 0.
        int first = col;
        // Only the first column of a group carries an object. With objects in columns 0 and 3,
        // drawing column 1 gives first = 0 and last = 2. The walk also stops at column 0 without
        // an object, hence the null test on group below.
        while (first > 0 && !grid.Object(first, 0)) {
            --first;
        }
        int last = col;
        while (last + 1 < grid.ColCount() && !grid.Object(last + 1, 0)) {
            ++last;
        }
        const auto* group = static_cast<const TFieldGroupHeaderCell*>(grid.Object(first, 0));
        QRect band = rect;
        // Widens this cell's rectangle to the whole band, so each cell of a group paints the same
        // picture. With widths 50, 60 and 70 and column 1 at 50 to 109, the band becomes 0 to 179.
        for (int c = first; c < col; ++c) {
            band.setLeft(band.left() - grid.ColWidth(c));
        }
        for (int c = col + 1; c <= last; ++c) {
            band.setRight(band.right() + grid.ColWidth(c));
        }
        canvas.fillRect(band, palette.color(QPalette::Button));
        if (group) {
            QFont bold = font;
            bold.setBold(true);
            canvas.setFont(bold);
            canvas.setPen(palette.color(QPalette::WindowText));
            DrawCellText(canvas, band, grid.Cell(first, 0), 2, 2);
            QFont small = font;
            // QFont accepts only point sizes above zero, hence the lower limit.
            small.setPointSizeF(std::max(1.0, font.pointSizeF() - 2));
            canvas.setFont(small);
            canvas.setPen(palette.color(QPalette::Disabled, QPalette::Text));
            canvas.drawText(band.adjusted(0, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom,
                "[" + plat::AnsiCodec::ToUnicode(group->FieldGroup->Name) + "]");
        }
        DrawRaisedFrame(canvas, band);
        // Comes after the frame, which would otherwise cover the black group end.
        canvas.setPen(colour(clBlack));
        canvas.drawLine(band.right(), band.top(), band.right(), band.bottom());
        return;
    }
    if (row == 1) {
        canvas.fillRect(rect, palette.color(QPalette::Button));
        font.setStrikeOut(column && column->ErrorStatus != 0);
        canvas.setFont(font);
        canvas.setPen(column && readOnlyFor(*column)
                ? palette.color(QPalette::Disabled, QPalette::Text)
                : palette.color(QPalette::WindowText));
        DrawCellText(canvas, rect, grid.Cell(col, 1), 2, 2);
        DrawRaisedFrame(canvas, rect);
        if (groupEnd) {
            canvas.setPen(colour(clBlack));
            canvas.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        }
        return;
    }
    TFormulaCell* formula = summaryFormula(col, row);
    // A cell without a formula gets only a background: no text and no grid lines.
    if (!formula) {
        if (selected) {
            fillText(canvas, rect, colour(SelectedBack), colour(SelectedText));
        } else {
            fillText(canvas, rect, palette.color(QPalette::Base), palette.color(QPalette::Text));
        }
        return;
    }
    const TFormulaCellColors colours
        = SummaryFormulaColors(showSelected_, selected, formula->Highlight);
    fillText(canvas, rect, colour(colours.Back), colour(colours.Text));
    font.setStrikeOut(column && column->ErrorStatus != 0);
    canvas.setFont(font);
    DrawCellText(canvas, rect, formulaText(*formula), 0, 2);
    drawLines(canvas, rect, true, groupEnd);
}

void TFormulaProcess::DrawDataCell(
    int col, int row, const QRect& rect, bool selected, QPainter& canvas) {
    if (!built_ || c_.gdData->RowHeight(row) == 0) {
        return;
    }
    const QPalette& palette = c_.gdData->palette();
    const TDataCell* cell = ValueCell(col, row);
    // The order decides which colours win: grid selection, then a missing cell, value selection,
    // calculated field, and last the container's own colours. A calculated cell selected both ways
    // is therefore 0x976600 with white text, not grey.
    if (selected) {
        if (cell && cell->Selected) {
            fillText(canvas, rect, colour(ValueSelectedBack), colour(clWhite));
        } else {
            fillText(canvas, rect, colour(SelectedBack), colour(SelectedText));
        }
    } else if (!cell) {
        fillText(canvas, rect, palette.color(QPalette::Base), palette.color(QPalette::Text));
    } else if (cell->Selected) {
        fillText(canvas, rect, colour(ValueBack), colour(clWhite));
    } else if (cell->FieldColumn->Kind() == ffkCalculation) {
        fillText(canvas, rect, palette.color(QPalette::Base),
            palette.color(QPalette::Disabled, QPalette::Text));
    } else if (cell->Container) {
        fillText(
            canvas, rect, colour(cell->Container->BgColor), colour(cell->Container->FontColor));
    } else {
        fillText(canvas, rect, palette.color(QPalette::Base), palette.color(QPalette::Text));
    }
    QFont font = c_.gdData->font();
    font.setBold(false);
    canvas.setFont(font);
    // Text fields, and cells in any state other than csValue, keep the default alignment.
    const bool right = cell && cell->State == csValue && cell->FieldColumn->Kind() != ffkText;
    DrawCellText(canvas, rect, c_.gdData->Cell(col, row), right ? 1 : 0, 2);
    const TFieldHeaderCell* column = columnAt(col);
    drawLines(canvas, rect, true, column && column->Group->LastColumn == col);
}

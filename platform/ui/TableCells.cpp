#include "platform/ui/TableCells.h"

#include "platform/ui/RichViewFormats.h"

#include <QTextTable>

namespace plat {

namespace {

constexpr int kLeft = 1;
constexpr int kTop = 2;
constexpr int kRight = 4;
constexpr int kBottom = 8;

// Sets one side of the cell at row, col (its merged cell, if any) to on.
void SetSide(QTextTable& table, int row, int col, int side, bool on, qreal width, const QBrush& brush) {
    if (row < 0 || col < 0 || row >= table.rows() || col >= table.columns()) {
        return;
    }
    QTextTableCell cell = table.cellAt(row, col);
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    const int bits = CellBorderBits(f);
    SetCellBorderBits(f, on ? bits | side : bits & ~side, width, brush);
    cell.setFormat(f);
}

bool HasSide(const QTextTable& table, int row, int col, int side) {
    return CellBorderBits(table.cellAt(row, col).format().toTableCellFormat()) & side;
}

} // namespace

int CellBorderBits(const QTextTableCellFormat& format) {
    return format.hasProperty(rvpCellBorders) ? format.intProperty(rvpCellBorders) : 15;
}

QBrush CellBorderBrush(const QTextTableFormat& table) {
    return table.borderBrush().style() == Qt::NoBrush ? QBrush(Qt::darkGray) : table.borderBrush();
}

void SetCellBorderBits(QTextTableCellFormat& f, int bits, qreal width, const QBrush& brush) {
    f.setProperty(rvpCellBorders, bits);
    f.setLeftBorder(bits & kLeft ? width : 0);
    f.setTopBorder(bits & kTop ? width : 0);
    f.setRightBorder(bits & kRight ? width : 0);
    f.setBottomBorder(bits & kBottom ? width : 0);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setBorderBrush(brush);
}

void MatchNeighbourBorders(QTextTable& table, int row, int rows, int col, int cols, qreal width,
    const QBrush& brush) {
    for (int r = row; r < row + rows; ++r) {
        SetSide(table, r, col - 1, kRight, HasSide(table, r, col, kLeft), width, brush);
        SetSide(table, r, col + cols, kLeft, HasSide(table, r, col + cols - 1, kRight), width, brush);
    }
    for (int c = col; c < col + cols; ++c) {
        SetSide(table, row - 1, c, kBottom, HasSide(table, row, c, kTop), width, brush);
        SetSide(table, row + rows, c, kTop, HasSide(table, row + rows - 1, c, kBottom), width, brush);
    }
}

void ShowCellSides(QTextTable& table, qreal width, const QBrush& brush) {
    bool hides = false;
    for (int r = 0; r < table.rows() && !hides; ++r) {
        for (int c = 0; c < table.columns() && !hides; ++c) {
            hides = CellBorderBits(table.cellAt(r, c).format().toTableCellFormat()) != 15;
        }
    }
    QTextTableFormat tf = table.format();
    if (tf.borderCollapse() != hides) {
        tf.setBorderCollapse(hides);
        table.setFormat(tf);
    }
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                continue;
            }
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            if (hides) {
                SetCellBorderBits(f, CellBorderBits(f), width, brush);
            } else {
                for (int id :
                    { int(QTextFormat::TableCellLeftBorder), int(QTextFormat::TableCellTopBorder),
                        int(QTextFormat::TableCellRightBorder),
                        int(QTextFormat::TableCellBottomBorder),
                        int(QTextFormat::TableCellLeftBorderStyle),
                        int(QTextFormat::TableCellTopBorderStyle),
                        int(QTextFormat::TableCellRightBorderStyle),
                        int(QTextFormat::TableCellBottomBorderStyle),
                        int(QTextFormat::TableCellLeftBorderBrush),
                        int(QTextFormat::TableCellTopBorderBrush),
                        int(QTextFormat::TableCellRightBorderBrush),
                        int(QTextFormat::TableCellBottomBorderBrush), int(rvpCellBorders) }) {
                    f.clearProperty(id);
                }
            }
            cell.setFormat(f);
        }
    }
}

void FitColumnWidths(QTextTable& table) {
    QTextTableFormat tf = table.format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    qreal sum = 0;
    for (const QTextLength& w : widths) {
        if (w.type() != QTextLength::PercentageLength) {
            return;
        }
        sum += w.rawValue();
    }
    if (tf.width().type() == QTextLength::VariableLength || sum <= 0 || qFuzzyCompare(sum, 100)) {
        return;
    }
    for (QTextLength& w : widths) {
        w = QTextLength(QTextLength::PercentageLength, w.rawValue() * 100 / sum);
    }
    tf.setColumnWidthConstraints(widths);
    table.setFormat(tf);
}

bool StepCell(const QTextTable& table, int& row, int& col, bool forward) {
    const int count = table.rows() * table.columns();
    for (int i = row * table.columns() + col + (forward ? 1 : -1); i >= 0 && i < count; i += forward ? 1 : -1) {
        const int r = i / table.columns();
        const int c = i % table.columns();
        const QTextTableCell cell = table.cellAt(r, c);
        if (cell.row() == r && cell.column() == c) {
            row = r;
            col = c;
            return true;
        }
    }
    return false;
}

} // namespace plat

#pragma once

#include <QBrush>

class QTextTable;
class QTextTableFormat;
class QTextTableCellFormat;

namespace plat {

// The visible sides of a cell (left 1, top 2, right 4, bottom 8); all four by default.
int CellBorderBits(const QTextTableCellFormat& format);
// What a cell's own sides are drawn with: the table's border colour, else Qt's own grid's.
QBrush CellBorderBrush(const QTextTableFormat& table);
// Gives the cell those sides, drawn solid at the width (Qt draws no side without a style).
void SetCellBorderBits(QTextTableCellFormat& format, int bits, qreal width, const QBrush& brush);
// In a table whose borders collapse an edge is one: the cells around the block of cells
// given take its outer sides as theirs on the same edge.
void MatchNeighbourBorders(QTextTable& table, int row, int rows, int col, int cols, qreal width,
    const QBrush& brush);

// Qt draws a cell's own sides only where the table's borders collapse, and then every
// cell's: the table collapses while any cell hides a side, each cell drawing the sides it
// has at the width; once every cell shows every side again the table has Qt's grid again,
// as a table read from a file does.
void ShowCellSides(QTextTable& table, qreal width, const QBrush& brush);

// Columns given in percentages share a table of a width of its own between them, as a
// table read from a file does: after a column came or went they are scaled to fill it.
void FitColumnWidths(QTextTable& table);

// The cell after (or before) the one at row, col in reading order, merged cells taken once;
// false past the last (first) cell.
bool StepCell(const QTextTable& table, int& row, int& col, bool forward);

} // namespace plat

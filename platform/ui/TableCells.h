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

// The cell after (or before) the one at row, col in reading order, merged cells taken once;
// false past the last (first) cell.
bool StepCell(const QTextTable& table, int& row, int& col, bool forward);

} // namespace plat

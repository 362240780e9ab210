// The editing surface's tables: insert, delete, merge, split, borders and alignment of cells.
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QCursor>
#include <QMenu>
#include <QTextTable>

#include <algorithm>

// Tables ----------------------------------------------------------------------------------

void TRichEditSurface::pmFakeDropDownPopup() {
    QWidget* button
        = tbMain->widgetForAction(ActionList1.at(QStringLiteral("rvActionInsertTable1")));
    const QPoint at = button && button->isVisible()
        ? button->mapToGlobal(QPoint(0, button->height()))
        : QCursor::pos();
    pmFakeDropDown->popup(at);
}

QTextTable* TRichEditSurface::currentTable() const {
    return RichViewEdit1->textCursor().currentTable();
}

void TRichEditSurface::InsertTable(int rows, int cols) {
    QTextTableFormat f;
    f.setBorder(1);
    f.setCellPadding(1);
    f.setCellSpacing(2);
    // The page's width in equal columns: empty columns would shrink to nothing.
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setColumnWidthConstraints(QList<QTextLength>(
        cols, QTextLength(QTextLength::PercentageLength, 100.0 / std::max(1, cols))));
    // Typing goes on in the first cell.
    QTextCursor c = RichViewEdit1->textCursor();
    c.insertTable(rows, cols, f);
    RichViewEdit1->setTextCursor(c);
}

void TRichEditSurface::InsertRows(bool above) {
    if (QTextTable* t = currentTable()) {
        const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
        t->insertRows(above ? cell.row() : cell.row() + cell.rowSpan(), 1);
    }
}

void TRichEditSurface::InsertColumns(bool left) {
    if (QTextTable* t = currentTable()) {
        const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
        t->insertColumns(left ? cell.column() : cell.column() + cell.columnSpan(), 1);
        plat::FitColumnWidths(*t);
    }
}

namespace {

// The selected cells of a table, or the one the cursor stands in.
struct TCellRange {
    int Row = 0;
    int Rows = 1;
    int Col = 0;
    int Cols = 1;
};

TCellRange SelectedCells(QTextTable& table, const QTextCursor& cursor) {
    TCellRange range;
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range.Row, &range.Rows, &range.Col, &range.Cols);
    } else {
        // A merged cell is all the rows and columns it covers.
        const QTextTableCell cell = table.cellAt(cursor);
        range.Row = cell.row();
        range.Col = cell.column();
        range.Rows = cell.rowSpan();
        range.Cols = cell.columnSpan();
    }
    return range;
}

} // namespace

void TRichEditSurface::DeleteRows() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    QTextCursor edit = RichViewEdit1->textCursor();
    edit.beginEditBlock();
    // Qt's engine fails to remove the rows of a cell merged over them: such a cell goes
    // back to single cells first, the text in its first, which goes with its row.
    for (int r = cells.Row; r < cells.Row + cells.Rows; ++r) {
        for (int k = 0; k < t->columns(); ++k) {
            const QTextTableCell cell = t->cellAt(r, k);
            if (cell.row() == r && cell.column() == k && cell.rowSpan() > 1
                && r + cell.rowSpan() <= cells.Row + cells.Rows) {
                t->splitCell(r, k, 1, cell.columnSpan());
            }
        }
    }
    t->removeRows(cells.Row, cells.Rows);
    edit.endEditBlock();
}

void TRichEditSurface::DeleteColumns() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    QTextCursor edit = RichViewEdit1->textCursor();
    edit.beginEditBlock();
    // As with rows: a cell merged over the columns goes back to single cells first.
    for (int r = 0; r < t->rows(); ++r) {
        for (int k = cells.Col; k < cells.Col + cells.Cols; ++k) {
            const QTextTableCell cell = t->cellAt(r, k);
            if (cell.row() == r && cell.column() == k && cell.columnSpan() > 1
                && k + cell.columnSpan() <= cells.Col + cells.Cols) {
                t->splitCell(r, k, cell.rowSpan(), 1);
            }
        }
    }
    t->removeColumns(cells.Col, cells.Cols);
    plat::FitColumnWidths(*t);
    edit.endEditBlock();
}

void TRichEditSurface::DeleteTable() {
    if (QTextTable* t = currentTable()) {
        t->removeRows(0, t->rows());
    }
}

void TRichEditSurface::MergeCells() {
    if (QTextTable* t = currentTable()) {
        t->mergeCells(RichViewEdit1->textCursor());
    }
}

void TRichEditSurface::SplitCells() {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const QTextTableCell cell = t->cellAt(RichViewEdit1->textCursor());
    if (cell.rowSpan() > 1 || cell.columnSpan() > 1) {
        t->splitCell(cell.row(), cell.column(), 1, 1);
        return;
    }
    // Qt splits only merged cells: an unmerged one becomes two by a new column whose other
    // cells merge with their left neighbours.
    const int col = cell.column();
    t->insertColumns(col + 1, 1);
    plat::FitColumnWidths(*t);
    for (int r = 0; r < t->rows(); ++r) {
        if (r != cell.row()) {
            const QTextTableCell left = t->cellAt(r, col);
            if (left.row() == r && left.column() == col) {
                t->mergeCells(r, col, left.rowSpan(), left.columnSpan() + 1);
            }
        }
    }
}

void TRichEditSurface::SetCellBorders(Border border) {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    const qreal width = std::max<qreal>(1, t->format().border());
    // One undo step: the table's collapse belongs to the border change.
    QTextCursor edit = RichViewEdit1->textCursor();
    edit.beginEditBlock();
    const QBrush brush = plat::CellBorderBrush(t->format());
    for (int r = cells.Row; r < cells.Row + cells.Rows; ++r) {
        for (int k = cells.Col; k < cells.Col + cells.Cols; ++k) {
            QTextTableCell cell = t->cellAt(r, k);
            if (cell.row() != r || cell.column() != k) {
                continue; // covered by a merged cell, which has its own turn
            }
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            int bits = plat::CellBorderBits(f);
            switch (border) {
            case Border::Left:
                bits ^= 1;
                break;
            case Border::Top:
                bits ^= 2;
                break;
            case Border::Right:
                bits ^= 4;
                break;
            case Border::Bottom:
                bits ^= 8;
                break;
            case Border::All:
                bits = 15;
                break;
            case Border::None:
                bits = 0;
                break;
            }
            plat::SetCellBorderBits(f, bits, width, brush);
            cell.setFormat(f);
        }
    }
    plat::MatchNeighbourBorders(*t, cells.Row, cells.Rows, cells.Col, cells.Cols, width, brush);
    plat::ShowCellSides(*t, width, brush);
    edit.endEditBlock();
}

void TRichEditSurface::AlignCells(CellAlign align) {
    QTextTable* t = currentTable();
    if (!t) {
        return;
    }
    const TCellRange cells = SelectedCells(*t, RichViewEdit1->textCursor());
    // The document's own values: top, middle, bottom, default.
    const int stored = align == CellAlign::Top ? 0
        : align == CellAlign::Middle           ? 1
        : align == CellAlign::Bottom           ? 2
                                               : 3;
    for (int r = cells.Row; r < cells.Row + cells.Rows; ++r) {
        for (int k = cells.Col; k < cells.Col + cells.Cols; ++k) {
            QTextTableCell cell = t->cellAt(r, k);
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setProperty(plat::rvpCellVAlign, stored);
            f.setVerticalAlignment(align == CellAlign::Middle ? QTextCharFormat::AlignMiddle
                    : align == CellAlign::Bottom              ? QTextCharFormat::AlignBottom
                                                              : QTextCharFormat::AlignTop);
            cell.setFormat(f);
        }
    }
}

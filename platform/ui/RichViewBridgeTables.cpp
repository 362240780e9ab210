/*
 * Converts table formatting between the document model and Qt's table format, in both directions.
 * TableFormatOf builds the Qt format from a model table, and TakeTableFormat builds it again from
 * the same table to find what the editor's copy has changed. Several model values share one shown
 * value, so writing back only real differences keeps what Qt cannot express. Widths pass through
 * QTextLength, whose type carries what the model puts in the sign. Nothing is kept between calls.
 */
#include "platform/ui/RichViewBridgeShared.h"

#include "document/RVTable.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QBrush>
#include <QList>
#include <QTextFormat>
#include <QTextLength>

#include <algorithm>
#include <cmath>

// How a table of the model shows in the editor and what the editor's table gives back: its
// frame, its widths and its cells' sides.
namespace plat::bridge {

// Left is 1, top 2, right 4 and bottom 8, so left with bottom gives 9 and all four give 15, the
// value HidesCellSides tests for.
int BorderBits(const TRVBooleanRect& sides) {
    return (sides.Left ? 1 : 0) | (sides.Top ? 2 : 0) | (sides.Right ? 4 : 0)
        | (sides.Bottom ? 8 : 0);
}

// For example, -50 becomes 50 percent. The cast comes before the negation because the lowest
// int32_t has no positive counterpart.
QTextLength LengthOfWidth(int32_t width) {
    return width > 0 ? QTextLength(QTextLength::FixedLength, width)
        : width < 0  ? QTextLength(QTextLength::PercentageLength, -static_cast<qreal>(width))
                     : QTextLength();
}

int32_t WidthOfLength(const QTextLength& length) {
    const qreal value = length.rawValue();
    if (value <= 0 || length.type() == QTextLength::VariableLength) {
        return 0;
    }
    // The cap keeps the rounded value within int32_t, and the floor of 1 keeps a narrow width such
    // as 0.3 from turning into 0, which would mean no width.
    const int32_t whole = std::max(1, qRound(std::min<qreal>(value, 1e9)));
    return length.type() == QTextLength::PercentageLength ? -whole : whole;
}

// Cells of a single column go first, the topmost with a width winning. Merged cells then fill only
// columns still open, in row order, so a share given by one counts as known to the next.
QList<QTextLength> ColumnWidths(const TRVTableItemInfo& table) {
    QList<QTextLength> widths(table.ColCount());
    for (int c = 0; c < table.ColCount(); ++c) {
        for (int r = 0; r < table.RowCount(); ++r) {
            const TRVTableCellData* cell = table.Cell(r, c);
            if (cell && cell->ColSpan == 1 && cell->BestWidth != 0) {
                widths[c] = LengthOfWidth(cell->BestWidth);
                break;
            }
        }
    }
    for (int r = 0; r < table.RowCount(); ++r) {
        for (int c = 0; c < table.ColCount(); ++c) {
            const TRVTableCellData* cell = table.Cell(r, c);
            if (!cell || cell->ColSpan < 2 || cell->BestWidth == 0) {
                continue;
            }
            const QTextLength whole = LengthOfWidth(cell->BestWidth);
            // A span reaching past the last column is cut there, which keeps the indexes into
            // widths valid.
            const int span = std::min(cell->ColSpan, static_cast<int32_t>(table.ColCount() - c));
            qreal known = 0;
            int open = 0;
            for (int k = c; k < c + span; ++k) {
                // A column of the other kind is neither added nor left open, since pixels and
                // percentages cannot be summed.
                if (widths[k].type() == whole.type()) {
                    known += widths[k].rawValue();
                } else if (widths[k].type() == QTextLength::VariableLength) {
                    ++open;
                }
            }
            // A cell of 300 pixels over three columns, one of them already 100, gives the two open
            // ones 100 each. When the known widths use up the whole, the open ones stay without a
            // width.
            for (int k = c; k < c + span && open > 0 && whole.rawValue() > known; ++k) {
                if (widths[k].type() == QTextLength::VariableLength) {
                    widths[k] = QTextLength(whole.type(), (whole.rawValue() - known) / open);
                }
            }
        }
    }
    qreal percent = 0;
    for (const QTextLength& w : widths) {
        if (w.type() != QTextLength::PercentageLength) {
            return widths;
        }
        percent += w.rawValue();
    }
    // Columns of 30 and 30 percent become 50 and 50. A table without columns reaches this with a
    // sum of 0, which must not be divided by.
    if (table.BestWidth != 0 && percent > 0) {
        for (QTextLength& w : widths) {
            w = QTextLength(QTextLength::PercentageLength, w.rawValue() * 100 / percent);
        }
    }
    return widths;
}

// Adds before rounding: two columns of 33.4 percent give -67, not -66. The span must be at least
// 1, as the result reads the first column's type.
int32_t SpannedWidth(const QList<QTextLength>& widths, int first, int span) {
    qreal sum = 0;
    for (int c = first; c < first + span; ++c) {
        if (c >= widths.size() || widths[c].type() == QTextLength::VariableLength
            || widths[c].type() != widths[first].type()) {
            return 0;
        }
        sum += widths[c].rawValue();
    }
    return WidthOfLength(QTextLength(widths[first].type(), sum));
}

bool HidesCellSides(const TRVTableItemInfo& table) {
    for (const TRVTableRow& row : table.Rows) {
        for (const auto& cell : row.Cells) {
            if (cell && BorderBits(cell->VisibleBorders) != 15) {
                return true;
            }
        }
    }
    return false;
}

QTextFrameFormat::BorderStyle ShownBorderStyle(TRVTableBorderStyle style) {
    switch (style) {
    case rvtbColor:
        return QTextFrameFormat::BorderStyle_Solid;
    case rvtbLowered:
    // Both lowered styles show alike, so the way back through StoredBorderStyle yields rvtbLowered
    // for either.
    case rvtbLoweredColor:
        return QTextFrameFormat::BorderStyle_Inset;
    default:
        return QTextFrameFormat::BorderStyle_Outset;
    }
}

TRVTableBorderStyle StoredBorderStyle(QTextFrameFormat::BorderStyle style) {
    switch (style) {
    case QTextFrameFormat::BorderStyle_Outset:
        return rvtbRaised;
    case QTextFrameFormat::BorderStyle_Inset:
        return rvtbLowered;
    default:
        return rvtbColor;
    }
}

// An invalid colour stands for no background; the brush's colour alone would not tell, as an empty
// brush still has one.
QColor ShownBackground(const QTextFormat& f) {
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
        ? f.background().color()
        : QColor();
}

QTextTableFormat TableFormatOf(const TRVTableItemInfo& table) {
    QTextTableFormat tf;
    tf.setBorder(table.BorderWidth);
    // Qt has one spacing for both directions, so the larger is shown.
    tf.setCellSpacing(std::max(table.CellHSpacing, table.CellVSpacing));
    tf.setCellPadding(table.CellPadding());
    if (const QColor c = DocumentColor(table.BorderColor); c.isValid()) {
        tf.setBorderBrush(c);
    }
    tf.setBorderStyle(ShownBorderStyle(table.BorderStyle));
    if (const QColor c = DocumentColor(table.Color); c.isValid() && table.Color != clWindow) {
        tf.setBackground(c);
    }
    if (table.BestWidth != 0) {
        tf.setWidth(LengthOfWidth(table.BestWidth));
    }
    tf.setColumnWidthConstraints(ColumnWidths(table));
    tf.setBorderCollapse(HidesCellSides(table));
    return tf;
}

void TakeTableFormat(const QTextTableFormat& shown, TRVTableItemInfo& table) {
    // Taken before any field changes, so each comparison is against the table as it was. Spacings
    // of 2 and 4 show as 4 and survive untouched; an edit to 6 sets both to 6.
    const QTextTableFormat held = TableFormatOf(table);
    if (shown.border() != held.border()) {
        table.BorderWidth = table.CellBorderWidth
            = static_cast<int32_t>(std::lround(shown.border()));
    }
    if (const QColor c = CellBorderBrush(shown).color(); c != CellBorderBrush(held).color()) {
        // Must be tested before BorderColor is overwritten: cell borders follow the new colour
        // only if they shared the old one.
        if (table.CellBorderColor == table.BorderColor) {
            table.CellBorderColor = DocumentColorValue(c);
        }
        table.BorderColor = DocumentColorValue(c);
    }
    if (shown.borderStyle() != held.borderStyle()) {
        table.BorderStyle = StoredBorderStyle(shown.borderStyle());
    }
    if (shown.cellSpacing() != held.cellSpacing()) {
        table.CellHSpacing = table.CellVSpacing
            = static_cast<int32_t>(std::lround(shown.cellSpacing()));
    }
    if (shown.cellPadding() != held.cellPadding()) {
        table.SetCellPadding(static_cast<int32_t>(std::lround(shown.cellPadding())));
    }
    if (const QColor c = ShownBackground(shown); c != ShownBackground(held)) {
        table.Color = c.isValid() ? DocumentColorValue(c) : clWindow;
    }
}

} // namespace plat::bridge

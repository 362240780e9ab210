#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewBridgeParts.h"

#include "document/RVCodePages.h"
#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QDataStream>
#include <QIODevice>

#include <atomic>
#include <unordered_map>

namespace plat::bridge {

Place PlaceOf(uint8_t flags) {
    return (flags & ContinuesPara) ? Place::Continued
        : (flags & NewLine)        ? Place::Line
                                   : Place::Paragraph;
}

QByteArray Bytes(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string Std(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

bool IsStructural(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\t' || u == 0x2028 || u == 0x2029 || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1
        || u == u'\r' || u == u'\n' || u == 0;
}

QString Decode(const TCustomRVData& data, const TCustomRVItemInfo& item, int32_t styleNo) {
    const std::u16string units = item.Has(Utf16Text)
        ? Utf16BytesToUnits(item.ItemText)
        : Utf16BytesToUnits(AnsiToUtf16(data.GetStyleCodePage(styleNo), item.ItemText));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QString AnsiText(int codePage, std::string_view bytes) {
    if (IsAsciiInCodePage(codePage, bytes)) {
        // Each byte is its character: links and hints mostly are.
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::u16string units = Utf16BytesToUnits(AnsiToUtf16(codePage, bytes));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QString Displayed(QString text) {
    for (QChar& c : text) {
        if (IsStructural(c)) {
            c = QChar(0xFFFD);
        }
    }
    return text;
}

std::string Utf16Of(const QString& text) {
    return Utf16UnitsToBytes(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

std::string TextAnsi(int codePage, const QString& text) {
    return Utf16ToAnsi(codePage, Utf16Of(text));
}

QByteArray CheckpointBytes(const TRVCPInfo& cp) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << Bytes(cp.Name) << cp.Tag.has_value() << Bytes(cp.Tag.value_or("")) << cp.RaiseEvent
      << cp.Persistent;
    return out;
}

std::unique_ptr<TRVCPInfo> CheckpointOf(const QByteArray& bytes) {
    QDataStream s(bytes);
    QByteArray name, tag;
    bool hasTag = false;
    auto cp = std::make_unique<TRVCPInfo>();
    s >> name >> hasTag >> tag >> cp->RaiseEvent >> cp->Persistent;
    if (s.status() != QDataStream::Ok) {
        return nullptr;
    }
    cp->Name = Std(name);
    if (hasTag) {
        cp->Tag = Std(tag);
    }
    return cp;
}

QByteArray DocumentValues(const TCustomRichView& view) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << view.Color << view.LeftMargin << view.RightMargin << view.TopMargin << view.BottomMargin
      << view.MinTextWidth << view.MaxTextWidth << static_cast<int>(view.BiDiMode)
      << static_cast<int>(view.Background.Style) << bool(view.Background.Image);
    if (view.Background.Image) {
        s << Bytes(view.Background.Image->ClassName()) << Bytes(view.Background.Image->Data());
    }
    const TCustomRVData& d = view.RVData;
    s << bool(d.NotAddedCP) << (d.NotAddedCP ? CheckpointBytes(*d.NotAddedCP) : QByteArray())
      << d.FirstParaAborted << d.LastParaAborted << d.FirstMarkerListNo << d.FirstMarkerLevel
      << static_cast<int>(d.DocProperties.size());
    for (const std::string& p : d.DocProperties) {
        s << Bytes(p);
    }
    return out;
}

void RestoreDocumentValues(const QByteArray& bytes, TCustomRichView& view) {
    QDataStream s(bytes);
    int bidi = 0, backStyle = 0, props = 0;
    bool hasImage = false, hasCp = false;
    s >> view.Color >> view.LeftMargin >> view.RightMargin >> view.TopMargin >> view.BottomMargin
        >> view.MinTextWidth >> view.MaxTextWidth >> bidi >> backStyle >> hasImage;
    view.BiDiMode = static_cast<TRVBiDiMode>(bidi);
    view.Background.Style = static_cast<TBackgroundStyle>(backStyle);
    view.Background.Image.reset();
    if (hasImage) {
        QByteArray cls, data;
        s >> cls >> data;
        view.Background.Image = std::make_shared<TGraphic>(Std(cls), Std(data));
    }
    QByteArray cp;
    TCustomRVData& d = view.RVData;
    s >> hasCp >> cp >> d.FirstParaAborted >> d.LastParaAborted >> d.FirstMarkerListNo
        >> d.FirstMarkerLevel >> props;
    d.NotAddedCP = hasCp ? CheckpointOf(cp) : nullptr;
    d.DocProperties.clear();
    for (int i = 0; i < props && s.status() == QDataStream::Ok; ++i) {
        QByteArray p;
        s >> p;
        d.DocProperties.push_back(Std(p));
    }
}

uint32_t ItemOptions(uint32_t options) {
    return options
        & ~(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveBack | rvfoSaveLayout
            | rvfoSaveDocProperties);
}

QByteArray ItemRecord(const TCustomRVData& data, int index, uint32_t options) {
    plat::MemoryStream stream;
    TRVFWriteSettings settings;
    settings.Options = ItemOptions(options);
    settings.Mode = TRVFSaveMode::Selection;
    settings.Range = { index, 0, index, 1 };
    if (!WriteRvfRecords(data, stream, settings)) {
        return {};
    }
    return Bytes(stream.Bytes());
}

// Style sheets of the cells: they name the view's sheet.

void PointAtStyle(TCustomRVData& data, TRVStyle* style) {
    data.Style = style;
    for (auto& item : data.Items) {
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
            for (TRVTableRow& row : table->Rows) {
                for (auto& cell : row.Cells) {
                    if (cell) {
                        PointAtStyle(*cell, style);
                    }
                }
            }
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get())) {
            if (note->Document) {
                PointAtStyle(*note->Document, style);
            }
        }
    }
}

int BorderBits(const TRVBooleanRect& sides) {
    return (sides.Left ? 1 : 0) | (sides.Top ? 2 : 0) | (sides.Right ? 4 : 0)
        | (sides.Bottom ? 8 : 0);
}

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
    const int32_t whole = std::max(1, qRound(std::min<qreal>(value, 1e9)));
    return length.type() == QTextLength::PercentageLength ? -whole : whole;
}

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
            const int span = std::min(cell->ColSpan, static_cast<int32_t>(table.ColCount() - c));
            qreal known = 0;
            int open = 0;
            for (int k = c; k < c + span; ++k) {
                if (widths[k].type() == whole.type()) {
                    known += widths[k].rawValue();
                } else if (widths[k].type() == QTextLength::VariableLength) {
                    ++open;
                }
            }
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
    if (table.BestWidth != 0 && percent > 0) {
        for (QTextLength& w : widths) {
            w = QTextLength(QTextLength::PercentageLength, w.rawValue() * 100 / percent);
        }
    }
    return widths;
}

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

QColor ShownBackground(const QTextFormat& f) {
    return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
        ? f.background().color()
        : QColor();
}

QTextTableFormat TableFormatOf(const TRVTableItemInfo& table) {
    QTextTableFormat tf;
    tf.setBorder(table.BorderWidth);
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
    const QTextTableFormat held = TableFormatOf(table);
    if (shown.border() != held.border()) {
        table.BorderWidth = table.CellBorderWidth
            = static_cast<int32_t>(std::lround(shown.border()));
    }
    if (const QColor c = CellBorderBrush(shown).color(); c != CellBorderBrush(held).color()) {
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

QString ObjectCaption(const TCustomRVItemInfo& item, const TCustomRVData& data) {
    if (const auto* label = dynamic_cast<const TRVLabelItemInfo*>(&item)) {
        const std::u16string units = Utf16BytesToUnits(
            AnsiToUtf16(data.GetStyleCodePage(label->TextStyleNo), label->Text));
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    }
    switch (item.StyleNo) {
    case snControl:
        return QStringLiteral("[control]");
    case snBreak:
        return {};
    default:
        return QStringLiteral("[?]");
    }
}

} // namespace plat::bridge

namespace plat {

QString RichViewItemText(const TCustomRVData& data, const TCustomRVItemInfo& item) {
    return bridge::Decode(data, item, item.StyleNo);
}

} // namespace plat

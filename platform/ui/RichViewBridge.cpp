#include "platform/ui/RichViewBridge.h"

#include "document/RVCodePages.h"
#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewCheckBox.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QDataStream>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <atomic>
#include <unordered_map>

namespace plat {

namespace {

// The item flags that say where an item stands; kept as stored while the place is the same.
constexpr uint8_t kPlaceFlags = ContinuesPara | NewLine | PageBreak;

enum class Place { Paragraph, Line, Continued };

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

// Characters that Qt reads as structure; a text holding them keeps its stored bytes.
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

// The view's own values that the document carries besides its items.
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

// Single items travel as their own RVF records, without styles: they come back into the
// same style sheet, so their style numbers stay valid.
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
void PointAtStyle(TCustomRVData& data, TRVStyle* style);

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
    return (sides.Left ? 1 : 0) | (sides.Top ? 2 : 0) | (sides.Right ? 4 : 0) | (sides.Bottom ? 8 : 0);
}

// A width of the document: above 0 pixels, below 0 a percentage of the room, 0 none.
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

// What each column of a table is laid out with: the width of its first cell that spans it
// alone and has one, else its share of a merged cell's width. Percentages of a table that
// has a width of its own share that width as a whole, as the table fills it however they
// were rounded.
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

// The width of columns [first, first + span) when they all have one of one kind, else 0.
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

// Qt draws a cell's own sides only where the table's borders collapse; a table whose cells
// all show every side keeps its grid and its spacing.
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

// How a table of the model shows: its frame, spacing, padding, colours and widths.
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

// What the editor changed of a table's frame, spacing, padding and colours reaches the
// model; what it left shows as the model has it and stays.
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

} // namespace

QString RichViewItemText(const TCustomRVData& data, const TCustomRVItemInfo& item) {
    return Decode(data, item, item.StyleNo);
}

// ---------------------------------------------------------------------------------------
// Model to document

struct RichViewFiller::Impl {
    const TCustomRichView& view;
    QTextDocument& doc;
    std::vector<QTextCharFormat> charFormats;
    // The same with the seam mark: made once, so that a run reuses a format Qt already knows.
    std::vector<QTextCharFormat> seamFormats;
    std::vector<QTextBlockFormat> blockFormats;
    std::map<std::pair<int, int>, QTextList*> lists;
    bool seam_ = false;
    // The top-level walk.
    QTextCursor cursor;
    bool blockFresh = true;
    int next = 0;

    Impl(const TCustomRichView& v, QTextDocument& d)
        : view(v)
        , doc(d) {
        const TRVStyle& style = view.Style;
        for (int i = 0; i < style.TextStyles.Count(); ++i) {
            QTextCharFormat f = CharFormatOfStyle(style.TextStyles[i]);
            f.setProperty(rvpStyleNo, i);
            charFormats.push_back(f);
            f.setProperty(rvpSeam, 1);
            seamFormats.push_back(f);
        }
        for (int i = 0; i < style.ParaStyles.Count(); ++i) {
            QTextBlockFormat f = BlockFormatOfPara(style.ParaStyles[i]);
            f.setProperty(rvpParaNo, i);
            blockFormats.push_back(f);
        }
        doc.clear();
        // What carries no font of its own (an empty cell, the line Qt keeps before a table)
        // shows in the first style, in every view alike.
        if (style.TextStyles.Count() > 0) {
            doc.setDefaultFont(charFormats.front().font());
        }
        QTextFrameFormat root = doc.rootFrame()->frameFormat();
        root.setProperty(rvpDocument, DocumentValues(view));
        root.setLeftMargin(view.LeftMargin);
        root.setRightMargin(view.RightMargin);
        root.setTopMargin(view.TopMargin);
        root.setBottomMargin(view.BottomMargin);
        if (const QColor c = DocumentColor(view.Color); c.isValid()) {
            root.setBackground(c);
        }
        doc.rootFrame()->setFrameFormat(root);
        cursor = QTextCursor(&doc);
    }

    QTextCharFormat CharFormat(int32_t styleNo) const {
        if (styleNo >= 0 && static_cast<size_t>(styleNo) < charFormats.size()) {
            return charFormats[static_cast<size_t>(styleNo)];
        }
        QTextCharFormat f;
        f.setProperty(rvpStyleNo, styleNo);
        return f;
    }

    QTextBlockFormat BlockFormat(int32_t paraNo) const {
        if (paraNo >= 0 && static_cast<size_t>(paraNo) < blockFormats.size()) {
            return blockFormats[static_cast<size_t>(paraNo)];
        }
        QTextBlockFormat f;
        f.setProperty(rvpParaNo, paraNo);
        return f;
    }

    // Full-line items stand in paragraphs of their own, whatever their flags say.
    static bool StartsParagraph(const TCustomRVData& data, int index) {
        const TCustomRVItemInfo& item = data.Item(index);
        return index == 0 || item.IsFullLine() || data.Item(index - 1).IsFullLine()
            || (!item.Has(ContinuesPara) && !item.Has(NewLine));
    }

    // Starts the paragraph of the item; a fresh block (the first of a cell, the one after a
    // table) is taken rather than a new one made.
    void StartBlock(QTextCursor& cur, bool& fresh, const QTextBlockFormat& bf,
        const QTextCharFormat& charFormat) {
        if (fresh) {
            cur.setBlockFormat(bf);
            QTextCharFormat cellFormat = cur.blockCharFormat();
            if (cellFormat.isTableCellFormat()) {
                // The first block's character format is the cell's own: it only learns the
                // style of an empty run.
                for (int id : { rvpStyleNo, rvpTag, rvpHint, rvpCheckpoint, rvpFlags, rvpUtf16, rvpSeam }) {
                    if (charFormat.hasProperty(id)) {
                        cellFormat.setProperty(id, charFormat.property(id));
                    }
                }
                cur.setBlockCharFormat(cellFormat);
            } else {
                cur.setBlockCharFormat(charFormat);
            }
            fresh = false;
        } else {
            cur.insertBlock(bf, charFormat);
        }
    }

    QTextCharFormat TextFormat(const TCustomRVData& data, const TCustomRVItemInfo& item,
        int index, QString& text) {
        // Two runs of one style side by side stay two: their formats differ in the seam.
        const bool joins = index > 0 && !StartsParagraph(data, index) && !item.Has(NewLine)
            && data.Item(index - 1).StyleNo == item.StyleNo;
        seam_ = joins && !seam_;
        const bool known = item.StyleNo >= 0 && static_cast<size_t>(item.StyleNo) < charFormats.size();
        QTextCharFormat f = known && seam_ ? seamFormats[static_cast<size_t>(item.StyleNo)]
                                           : CharFormat(item.StyleNo);
        if (seam_ && !known) {
            f.setProperty(rvpSeam, 1);
        }
        if (item.Has(Utf16Text)) {
            f.setProperty(rvpUtf16, true);
        }
        if (!item.Has(Utf16Text)
            && IsAsciiInCodePage(data.GetStyleCodePage(item.StyleNo), item.ItemText)) {
            // Each byte is its character: nothing to convert or check.
            text = QString::fromLatin1(item.ItemText.data(), static_cast<qsizetype>(item.ItemText.size()));
            return FinishTextFormat(item, f, data);
        }
        text = Decode(data, item, item.StyleNo);
        const QString shown = Displayed(text);
        bool exact = shown == text;
        if (exact && !item.Has(Utf16Text)) {
            exact = Utf16ToAnsi(data.GetStyleCodePage(item.StyleNo), Utf16Of(text)) == item.ItemText;
        }
        if (!exact) {
            f.setProperty(rvpTextBytes, Bytes(item.ItemText));
            text = shown;
        }
        return FinishTextFormat(item, f, data);
    }

    QTextCharFormat FinishTextFormat(
        const TCustomRVItemInfo& item, QTextCharFormat& f, const TCustomRVData& data) {
        if (item.Tag) {
            f.setProperty(rvpTag, Bytes(*item.Tag));
            if (f.isAnchor()) {
                f.setAnchorHref(AnsiText(data.GetStyleCodePage(item.StyleNo), *item.Tag));
            }
        }
        if (!item.Hint.empty()) {
            f.setProperty(rvpHint, Bytes(item.Hint));
            f.setToolTip(AnsiText(data.GetStyleCodePage(item.StyleNo), item.Hint));
        }
        if (item.Checkpoint) {
            f.setProperty(rvpCheckpoint, CheckpointBytes(*item.Checkpoint));
            f.setAnchorNames({ AnsiText(data.GetStyleCodePage(item.StyleNo), item.Checkpoint->Name) });
        }
        return f;
    }

    QTextCharFormat ObjectFormat(const TCustomRVData& data, const TCustomRVItemInfo& item,
        int index) {
        if (const auto* control = dynamic_cast<const TRVControlItemInfo*>(&item)) {
            if (const auto* box = dynamic_cast<const TRVCheckBoxControl*>(control->Control.get())) {
                QTextCharFormat f = CharFormat(0);
                f.setObjectType(kRichViewObjectType);
                f.setProperty(rvpObjectKind, kCheckBoxKind);
                f.setProperty(rvpObjectText, AnsiText(data.GetStyleCodePage(-1), box->Caption));
                f.setProperty(rvpChecked, box->Checked);
                return f;
            }
        }
        const QByteArray record = ItemRecord(data, index, view.RVFOptions);
        const auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(&item);
        const TGraphicClass* cls = pic && pic->Image ? FindGraphicClass(pic->Image->ClassName()) : nullptr;
        if (cls && cls->Format && cls->Format[0] != 0) {
            QTextImageFormat f;
            // Names stay unique across documents, so that pasted pictures never collide.
            static std::atomic<int> counter { 0 };
            const QString name = QStringLiteral("%1:%2").arg(kRichViewImageScheme).arg(++counter);
            doc.addResource(QTextDocument::ImageResource, QUrl(name), GraphicImage(*pic->Image));
            f.setName(name);
            if (pic->ImageWidth > 0) {
                f.setWidth(pic->ImageWidth);
            }
            if (pic->ImageHeight > 0) {
                f.setHeight(pic->ImageHeight);
            }
            f.setProperty(rvpItemBytes, record);
            f.setProperty(rvpObjectKind, item.StyleNo);
            if (item.Tag && item.StyleNo == snHotPicture) {
                f.setAnchor(true);
                f.setAnchorHref(AnsiText(data.GetStyleCodePage(-1), *item.Tag));
            }
            return f;
        }
        QTextCharFormat f;
        f.setObjectType(kRichViewObjectType);
        f.setProperty(rvpItemBytes, record);
        f.setProperty(rvpObjectKind, item.StyleNo);
        f.setProperty(rvpObjectText, ObjectCaption(item, data));
        if (pic && pic->Image) {
            f.setProperty(rvpObjectText, QStringLiteral("[picture]"));
        }
        return f;
    }

    QTextBlockFormat ParagraphFormat(const TCustomRVItemInfo& item) const {
        QTextBlockFormat bf = BlockFormat(item.ParaNo);
        if (item.Has(PageBreak)) {
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        }
        return bf;
    }

    // The paragraph of a list marker keeps the marker in its format, and joins a list that is
    // there already through it, so that the paragraph's format is set once.
    QTextList* MarkParagraph(const TCustomRVData& data, int index, QTextBlockFormat& bf) {
        const auto& marker = static_cast<const TRVMarkerItemInfo&>(data.Item(index));
        bf.setProperty(rvpMarkerBytes, ItemRecord(data, index, view.RVFOptions));
        bf.setProperty(rvpFlags, marker.ItemOptions & kPlaceFlags);
        QTextList* list = lists[{ marker.ListNo, marker.Level }];
        if (list) {
            bf.setObjectIndex(list->objectIndex());
        }
        return list;
    }

    // The first paragraph of its list makes the list.
    void StartList(const TCustomRVData& data, int index, QTextBlock block) {
        const auto& marker = static_cast<const TRVMarkerItemInfo&>(data.Item(index));
        QTextListFormat lf;
        lf.setIndent(marker.Level + 1);
        lf.setStyle(QTextListFormat::ListDisc);
        if (marker.ListNo >= 0 && marker.ListNo < view.Style.ListStyles.Count()) {
            const TRVListInfo& info = view.Style.ListStyles[marker.ListNo];
            if (marker.Level < info.Levels.Count()) {
                switch (info.Levels[marker.Level].ListType) {
                case rvlstDecimal:
                    lf.setStyle(QTextListFormat::ListDecimal);
                    break;
                case rvlstLowerAlpha:
                    lf.setStyle(QTextListFormat::ListLowerAlpha);
                    break;
                case rvlstUpperAlpha:
                    lf.setStyle(QTextListFormat::ListUpperAlpha);
                    break;
                case rvlstLowerRoman:
                    lf.setStyle(QTextListFormat::ListLowerRoman);
                    break;
                case rvlstUpperRoman:
                    lf.setStyle(QTextListFormat::ListUpperRoman);
                    break;
                default:
                    break;
                }
            }
        }
        lf.setProperty(rvpListNo, marker.ListNo);
        lf.setProperty(rvpListLevel, marker.Level);
        lists[{ marker.ListNo, marker.Level }] = QTextCursor(block).createList(lf);
    }

    void Table(const TCustomRVData& data, int index, QTextCursor& cur) {
        const auto& table = static_cast<const TRVTableItemInfo&>(data.Item(index));
        const int rows = table.RowCount();
        const int cols = table.ColCount();
        QTextTableFormat tf = TableFormatOf(table);
        tf.setProperty(rvpItemBytes, ItemRecord(data, index, view.RVFOptions));
        if (table.Has(PageBreak)) {
            tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        }
        const bool ownSides = tf.borderCollapse();
        const QBrush sideBrush = CellBorderBrush(tf);
        QTextTable* qt = cur.insertTable(rows, cols, tf);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const TRVTableCellData* cell = table.Cell(r, c);
                if (cell && (cell->ColSpan > 1 || cell->RowSpan > 1)) {
                    qt->mergeCells(r, c, std::min(cell->RowSpan, rows - r),
                        std::min(cell->ColSpan, cols - c));
                }
            }
        }
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const TRVTableCellData* cell = table.Cell(r, c);
                if (!cell) {
                    continue;
                }
                QTextTableCell qcell = qt->cellAt(r, c);
                QTextTableCellFormat cf = qcell.format().toTableCellFormat();
                cf.setProperty(rvpCellOrigin, (r << 16) | c);
                cf.setProperty(rvpCellVAlign, int(cell->VAlign));
                cf.setProperty(rvpCellBorders, BorderBits(cell->VisibleBorders));
                if (const QColor bg = DocumentColor(cell->Color); bg.isValid()) {
                    cf.setBackground(bg);
                }
                const TRVCellVAlign va
                    = cell->VAlign == rvcVDefault ? table.Rows[static_cast<size_t>(r)].VAlign : cell->VAlign;
                cf.setVerticalAlignment(va == rvcMiddle ? QTextCharFormat::AlignMiddle
                        : va == rvcBottom              ? QTextCharFormat::AlignBottom
                                                       : QTextCharFormat::AlignTop);
                if (ownSides) {
                    SetCellBorderBits(cf, BorderBits(cell->VisibleBorders), table.CellBorderWidth, sideBrush);
                }
                qcell.setFormat(cf);
                QTextCursor cc = qcell.firstCursorPosition();
                bool fresh = true;
                Items(*cell, 0, cell->ItemCount(), cc, fresh);
            }
        }
        cur = qt->lastCursorPosition();
        cur.movePosition(QTextCursor::NextCharacter);
    }

    // Items [from, to) of a document at the cursor.
    void Items(const TCustomRVData& data, int from, int to, QTextCursor& cur, bool& fresh) {
        // The style of the paragraph the first item continues, when it continues one.
        int start = from > 0 ? from - 1 : 0;
        while (start > 0 && !StartsParagraph(data, start)) {
            --start;
        }
        int32_t paraNo = from > 0 ? data.Item(start).ParaNo : 0;
        for (int i = from; i < to; ++i) {
            const TCustomRVItemInfo& item = data.Item(i);
            // A table is a full-line item: the cast is asked only of those.
            if (const auto* t
                = item.IsFullLine() ? dynamic_cast<const TRVTableItemInfo*>(&item) : nullptr;
                t && t->RowCount() > 0 && t->ColCount() > 0) {
                // Qt puts a table after the block at the cursor; the block after it is new. A
                // block made for the table alone shows in the first style, as a new line does.
                if (fresh && !cur.blockCharFormat().isTableCellFormat()) {
                    cur.setBlockCharFormat(CharFormat(0));
                }
                Table(data, i, cur);
                fresh = true;
                continue;
            }
            QString text;
            QTextCharFormat f;
            // Asked once per item: every rule below turns on where paragraphs start.
            const bool starts = StartsParagraph(data, i);
            const int count = data.ItemCount();
            const bool nextStarts = i + 1 >= count || StartsParagraph(data, i + 1);
            const bool listMarker = item.StyleNo == snListMarker && starts;
            const bool afterListMarker = i > 0 && data.Item(i - 1).StyleNo == snListMarker
                && StartsParagraph(data, i - 1);
            if (item.IsText()) {
                f = TextFormat(data, item, i, text);
                // Look past a slice's end: the next slice continues this line.
                const bool lineEnds = nextStarts || data.Item(i + 1).Has(NewLine);
                const bool wholeLine = (starts && lineEnds) || (afterListMarker && nextStarts);
                if (text.isEmpty() && !wholeLine) {
                    // An empty run inside a line has no text to carry it: a zero-width object does.
                    f.setObjectType(kRichViewObjectType);
                    f.setProperty(rvpObjectKind, kEmptyRunKind);
                    text = QString(QChar::ObjectReplacementCharacter);
                }
            } else if (item.StyleNo == snTab) {
                f = CharFormat(item.AssociatedTextStyleNo());
                f.setProperty(rvpItemBytes, ItemRecord(data, i, view.RVFOptions));
                f.setProperty(rvpObjectKind, int(snTab));
                text = QStringLiteral("\t");
            } else if (!listMarker) {
                f = ObjectFormat(data, item, i);
                text = QString(QChar::ObjectReplacementCharacter);
            }
            // Flags that say more than the item's place are kept with it.
            const uint8_t placed = starts ? (item.ItemOptions & PageBreak)
                : item.Has(NewLine)       ? NewLine
                                          : ContinuesPara;
            if (!listMarker && (item.ItemOptions & kPlaceFlags) != placed) {
                f.setProperty(rvpFlags, item.ItemOptions & kPlaceFlags);
            }
            if (starts) {
                paraNo = item.ParaNo;
            } else if (item.ParaNo != paraNo) {
                // Stored inside a paragraph of another style; kept while the paragraph is.
                f.setProperty(rvpItemParaNo, item.ParaNo);
            }
            if (starts) {
                QTextBlockFormat bf = ParagraphFormat(item);
                const bool joined = listMarker && MarkParagraph(data, i, bf);
                StartBlock(cur, fresh, bf, listMarker ? CharFormat(0) : f);
                if (listMarker && !joined) {
                    StartList(data, i, cur.block());
                }
            } else if (item.IsText() && text.isEmpty() && afterListMarker
                && f.objectType() == QTextFormat::NoObject) {
                // The empty run of a list paragraph lives in the block's format.
                cur.setBlockCharFormat(f);
            } else if (item.Has(NewLine)) {
                // The break and the run in one insertion: they share the format.
                text.prepend(QChar::LineSeparator);
            }
            if (!text.isEmpty()) {
                cur.insertText(text, f);
            }
        }
    }
};

RichViewFiller::RichViewFiller(const TCustomRichView& view, QTextDocument& doc)
    : impl_(std::make_unique<Impl>(view, doc)) { }

RichViewFiller::~RichViewFiller() = default;

bool RichViewFiller::Fill(int count, int budgetMs, int maxChars) {
    Impl& d = *impl_;
    const int total = d.view.RVData.ItemCount();
    const int to = d.next + std::min(std::max(count, 1), total - d.next);
    QElapsedTimer clock;
    clock.start();
    const int from = d.doc.characterCount();
    d.cursor.beginEditBlock();
    // In small steps, so that a slice ends when its time or its characters are up whatever
    // its items hold.
    constexpr int kStep = 16;
    while (d.next < to) {
        const int stop = std::min(to, d.next + kStep);
        d.Items(d.view.RVData, d.next, stop, d.cursor, d.blockFresh);
        d.next = stop;
        if ((budgetMs >= 0 && clock.elapsed() >= budgetMs)
            || (maxChars >= 0 && d.doc.characterCount() - from >= maxChars)) {
            break;
        }
    }
    d.cursor.endEditBlock();
    if (Done()) {
        d.doc.clearUndoRedoStacks();
        d.doc.setModified(false);
    }
    return !Done();
}

bool RichViewFiller::Done() const {
    return impl_->next >= impl_->view.RVData.ItemCount();
}

int RichViewFiller::ItemsDone() const {
    return impl_->next;
}

void RichViewToDocument(const TCustomRichView& view, QTextDocument& doc) {
    RichViewFiller filler(view, doc);
    filler.Fill(view.RVData.ItemCount());
}

// ---------------------------------------------------------------------------------------
// Document to model

namespace {

class ModelBuilder {
public:
    ModelBuilder(const QTextDocument& doc, TCustomRichView& view)
        : doc_(doc)
        , view_(view)
        , scratchStyle_(view.Style) { }

    // False when the document changed while pause processed events: the model is then
    // incomplete.
    bool Build(const std::function<void()>& pause) {
        const QTextFrameFormat root = doc_.rootFrame()->frameFormat();
        const QByteArray values = root.property(rvpDocument).toByteArray();
        view_.RVData.Clear();
        if (!values.isEmpty()) {
            RestoreDocumentValues(values, view_);
        }
        const QColor shown = root.background().color();
        if (root.hasProperty(QTextFormat::BackgroundBrush) ? shown != DocumentColor(view_.Color)
                                                          : DocumentColor(view_.Color).isValid()) {
            view_.Color = DocumentColorValue(root.hasProperty(QTextFormat::BackgroundBrush) ? shown : QColor());
        }
        bool changed = false;
        // A document tells of changes once it has a layout, which a shown one always has.
        if (pause) {
            doc_.documentLayout();
        }
        const QMetaObject::Connection watch = pause
            ? QObject::connect(&doc_, &QTextDocument::contentsChange, [&changed] { changed = true; })
            : QMetaObject::Connection();
        const QTextFrame::iterator begin = doc_.rootFrame()->begin();
        const QTextFrame::iterator end = doc_.rootFrame()->end();
        for (auto it = begin; it != end; ++it) {
            Item(it, begin, end, view_.RVData);
            if (pause) {
                pause();
                if (changed) {
                    break; // where it stood is gone
                }
            }
        }
        QObject::disconnect(watch);
        // Sequences and notes came back one by one; their numbers follow the whole again.
        RVNumberSequences(view_.RVData);
        return !changed;
    }

private:
    void Item(const QTextFrame::iterator& it, const QTextFrame::iterator& begin,
        const QTextFrame::iterator& end, TCustomRVData& out) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                Table(*table, out);
            } else {
                Frame(frame->begin(), frame->end(), out);
            }
        } else if (!IsStructuralBlock(it, begin, end)) {
            Block(it.currentBlock(), out);
        }
    }

    void Frame(QTextFrame::iterator begin, QTextFrame::iterator end, TCustomRVData& out) {
        for (auto it = begin; it != end; ++it) {
            Item(it, begin, end, out);
        }
    }

    static bool IsTable(const QTextFrame::iterator& it) {
        return qobject_cast<QTextTable*>(it.currentFrame()) != nullptr;
    }

    // The empty blocks Qt keeps beside a table for its own sake, which hold nothing of the
    // model: before a table that starts a frame, after one that ends it, between two tables.
    // An empty paragraph a person made elsewhere is one of theirs.
    static bool IsStructuralBlock(const QTextFrame::iterator& it, const QTextFrame::iterator& begin,
        const QTextFrame::iterator& end) {
        const QTextBlock block = it.currentBlock();
        if (block.length() > 1 || block.blockFormat().hasProperty(rvpParaNo) || block.textList()) {
            return false;
        }
        QTextFrame::iterator next = it;
        ++next;
        const bool tableAfter = next != end && IsTable(next);
        QTextFrame::iterator previous = it;
        const bool tableBefore = it != begin && IsTable(--previous);
        return (it == begin && tableAfter) || (next == end && tableBefore)
            || (tableBefore && tableAfter);
    }

    // A format of the document gives the same style each time while the sheet holds the
    // style it names; the sheet only grows, so the answer is kept by the format's number.
    // A format made here has no number (-1).
    template <class Find> static int Kept(std::unordered_map<int, int>& kept, int formatIndex, Find find) {
        if (const auto it = kept.find(formatIndex); it != kept.end()) {
            return it->second;
        }
        bool keep = true;
        const int found = find(keep);
        if (keep && formatIndex >= 0) {
            kept.emplace(formatIndex, found);
        }
        return found;
    }

    int ParaOf(const QTextBlockFormat& format, int formatIndex) {
        return Kept(paraOfFormat_, formatIndex, [&](bool& keep) { return ParaOf(format, keep); });
    }

    int ParaOf(const QTextBlockFormat& format, bool& keep) {
        const int base = format.intProperty(rvpParaNo);
        TParaInfos& paras = view_.Style.ParaStyles;
        if (paras.Count() == 0) {
            paras.Add();
        }
        const int baseNo = base >= 0 && base < paras.Count() ? base : 0;
        keep = base == baseNo || !format.hasProperty(rvpParaNo);
        if (format.hasProperty(rvpParaNo) || !HasBlockLook(format)) {
            if (SameBlockLook(format, BlockFormatOfPara(paras[baseNo])) || !HasBlockLook(format)) {
                return format.hasProperty(rvpParaNo) ? base : 0;
            }
        }
        const TParaInfo wanted = ParaOfBlockFormat(format, paras[baseNo]);
        return FindOrAdd(paras, wanted);
    }

    static bool HasBlockLook(const QTextBlockFormat& f) {
        for (int id : { int(QTextFormat::BlockAlignment), int(QTextFormat::BlockLeftMargin),
                 int(QTextFormat::BlockRightMargin), int(QTextFormat::TextIndent),
                 int(QTextFormat::BlockTopMargin), int(QTextFormat::BlockBottomMargin),
                 int(QTextFormat::LineHeight), int(QTextFormat::BackgroundBrush),
                 int(QTextFormat::BlockNonBreakableLines) }) {
            if (f.hasProperty(id)) {
                return true;
            }
        }
        return false;
    }

    static bool HasCharLook(const QTextCharFormat& f) {
        for (int id : { int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize),
                 int(QTextFormat::FontWeight), int(QTextFormat::FontItalic),
                 int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut),
                 int(QTextFormat::ForegroundBrush), int(QTextFormat::BackgroundBrush),
                 int(QTextFormat::IsAnchor), int(QTextFormat::FontPixelSize) }) {
            if (f.hasProperty(id)) {
                return true;
            }
        }
        return false;
    }

    template <class Infos, class Info> static int FindOrAdd(Infos& infos, const Info& wanted) {
        for (int i = 0; i < infos.Count(); ++i) {
            if (infos[i].EqualsStyle(wanted, false, true)) {
                return i;
            }
        }
        infos.Add() = wanted;
        return infos.Count() - 1;
    }

    // Text that carries no font of its own shows in the document's default font: the model
    // must say so, or it comes back in another one.
    QTextCharFormat Shown(const QTextCharFormat& format) const {
        if (format.isTableCellFormat()) {
            return format;
        }
        QTextCharFormat shown = format;
        const QFont font = doc_.defaultFont();
        if (!shown.hasProperty(QTextFormat::FontFamilies)) {
            shown.setFontFamilies({ font.family() });
        }
        if (!shown.hasProperty(QTextFormat::FontPointSize)
            && !shown.hasProperty(QTextFormat::FontPixelSize) && font.pointSizeF() > 0) {
            shown.setFontPointSize(font.pointSizeF());
        }
        return shown;
    }

    // An indent Qt keeps in steps (a paragraph taken out of a list keeps the list's) is part
    // of the paragraph's distance from the margin.
    QTextBlockFormat Shown(const QTextBlockFormat& format) const {
        if (format.indent() == 0) {
            return format;
        }
        QTextBlockFormat shown = format;
        shown.setLeftMargin(format.leftMargin() + format.indent() * doc_.indentWidth());
        shown.clearProperty(QTextFormat::BlockIndent);
        return shown;
    }

    int StyleOf(const QTextCharFormat& shownFormat, int formatIndex) {
        return Kept(styleOfFormat_, formatIndex, [&](bool& keep) { return StyleOf(shownFormat, keep); });
    }

    int StyleOf(const QTextCharFormat& shownFormat, bool& keep) {
        const QTextCharFormat format = Shown(shownFormat);
        TFontInfos& styles = view_.Style.TextStyles;
        if (styles.Count() == 0) {
            styles.Add();
        }
        const int base = format.hasProperty(rvpStyleNo) ? format.intProperty(rvpStyleNo) : 0;
        if (format.isTableCellFormat() || (!format.hasProperty(rvpStyleNo) && !HasCharLook(format))) {
            return base;
        }
        const int baseNo = base >= 0 && base < styles.Count() ? base : 0;
        keep = base == baseNo || !format.hasProperty(rvpStyleNo);
        QTextCharFormat styleFormat = CharFormatOfStyle(styles[baseNo]);
        if (base == baseNo && SameCharLook(format, styleFormat)
            && format.isAnchor() == styleFormat.isAnchor()) {
            return base;
        }
        if (base != baseNo && format.hasProperty(rvpStyleNo)) {
            return base; // a style number the sheet does not hold stays as it was read
        }
        TFontInfo wanted = StyleOfCharFormat(format, styles[baseNo]);
        wanted.Jump = format.isAnchor();
        if (wanted.Jump && !styles[baseNo].Jump) {
            wanted.JumpCursor = crJump;
        }
        if (wanted.EqualsStyle(styles[baseNo], false, true)) {
            return baseNo;
        }
        return FindOrAdd(styles, wanted);
    }

    std::unique_ptr<TCustomRVItemInfo> Clone(const QByteArray& record) {
        if (record.isEmpty()) {
            return nullptr;
        }
        TCustomRVData scratch;
        scratch.Style = &scratchStyle_;
        TRVFReadSettings settings;
        settings.Options = ItemOptions(view_.RVFOptions);
        const TRVFReadStatus status = InsertRvf(scratch, std::string_view(record.constData(),
            static_cast<size_t>(record.size())), 0, false, settings, {});
        if (!status.Success || scratch.Items.empty()) {
            return nullptr;
        }
        std::unique_ptr<TCustomRVItemInfo> item = std::move(scratch.Items.front());
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
            for (TRVTableRow& row : table->Rows) {
                for (auto& cell : row.Cells) {
                    if (cell) {
                        PointAtStyle(*cell, &view_.Style);
                    }
                }
            }
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get()); note && note->Document) {
            PointAtStyle(*note->Document, &view_.Style);
        }
        return item;
    }

    // A paragraph of a document: its list marker, then its runs, tabs, line breaks and
    // objects.
    void Block(const QTextBlock& block, TCustomRVData& out) {
        const QTextBlockFormat bf = Shown(block.blockFormat());
        const int paraNo = ParaOf(bf, block.blockFormatIndex());
        paraKept_ = bf.hasProperty(rvpParaNo) && bf.intProperty(rvpParaNo) == paraNo;
        blockCharFormat_ = block.charFormat();
        blockCharFormatIndex_ = block.charFormatIndex();
        paraStart_ = true;
        newLine_ = false;
        pageBreak_ = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        lastCheckpoint_.clear();
        if (QTextList* list = block.textList()) {
            std::unique_ptr<TCustomRVItemInfo> marker = Clone(bf.property(rvpMarkerBytes).toByteArray());
            auto* m = dynamic_cast<TRVMarkerItemInfo*>(marker.get());
            const QTextListFormat lf = list->format();
            if (!m) {
                marker = std::make_unique<TRVMarkerItemInfo>();
                m = static_cast<TRVMarkerItemInfo*>(marker.get());
                m->ListNo = lf.hasProperty(rvpListNo) ? lf.intProperty(rvpListNo) : ListFor(lf);
                m->Level = lf.hasProperty(rvpListLevel) ? lf.intProperty(rvpListLevel)
                                                         : std::max(0, lf.indent() - 1);
            }
            Append(std::move(marker), paraNo, out, &bf);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            Fragment(fragment.text(), fragment.charFormat(), fragment.charFormatIndex(), paraNo, out);
        }
        if (paraStart_ || newLine_ || (!out.Items.empty() && out.Items.back()->StyleNo == snListMarker)) {
            // An empty paragraph or line is an empty run in the block's style.
            EmptyRun(paraNo, out);
        }
    }

    int ListFor(const QTextListFormat& lf) {
        TRVListInfos& lists = view_.Style.ListStyles;
        const bool numbered = lf.style() == QTextListFormat::ListDecimal;
        for (int i = 0; i < lists.Count(); ++i) {
            if (lists[i].Levels.Count() > 0
                && (lists[i].Levels[0].ListType == rvlstDecimal) == numbered) {
                return i;
            }
        }
        TRVListInfo& info = lists.Add();
        TRVListLevel& level = info.Levels.Add();
        level.ListType = numbered ? rvlstDecimal : rvlstBullet;
        level.FormatString = numbered ? "%0:s." : "\xB7";
        level.LeftIndent = 24;
        level.FirstIndent = 0;
        level.MarkerIndent = 0;
        return lists.Count() - 1;
    }

    void Append(std::unique_ptr<TCustomRVItemInfo> item, int paraNo, TCustomRVData& out,
        const QTextFormat* format = nullptr) {
        item->ParaNo = paraNo;
        if (format && format->hasProperty(rvpItemParaNo) && !paraStart_ && paraKept_) {
            item->ParaNo = format->intProperty(rvpItemParaNo);
        }
        const uint8_t placed = static_cast<uint8_t>((!paraStart_ && !newLine_ ? ContinuesPara : 0)
            | (!paraStart_ && newLine_ ? NewLine : 0) | (paraStart_ && pageBreak_ ? PageBreak : 0));
        uint8_t flags = placed;
        if (format && format->hasProperty(rvpFlags)) {
            // Flags as stored where they mean the same place (the first item's always do).
            const auto stored = static_cast<uint8_t>(format->intProperty(rvpFlags));
            const bool first = out.Items.empty() || out.Items.back()->IsFullLine() || item->IsFullLine();
            if ((first || PlaceOf(stored) == PlaceOf(placed))
                && (!paraStart_ || (stored & PageBreak) == (placed & PageBreak))) {
                flags = stored;
            }
        }
        item->ItemOptions = static_cast<uint8_t>((item->ItemOptions & ~kPlaceFlags) | flags);
        paraStart_ = false;
        newLine_ = false;
        out.Items.push_back(std::move(item));
    }

    // An empty run in the style of the line's break, or of the block on its first line.
    void EmptyRun(int paraNo, TCustomRVData& out) {
        Text(QString(), newLine_ ? lineFormat_ : blockCharFormat_,
            newLine_ ? lineFormatIndex_ : blockCharFormatIndex_, paraNo, out);
    }

    void Text(const QString& text, const QTextCharFormat& f, int formatIndex, int paraNo, TCustomRVData& out) {
        const int styleNo = StyleOf(f, formatIndex);
        auto item = std::make_unique<TRVTextItemInfo>(styleNo);
        const QByteArray stored = f.property(rvpTextBytes).toByteArray();
        const bool utf16 = f.boolProperty(rvpUtf16);
        const int codePage = out.GetStyleCodePage(styleNo);
        if (!stored.isEmpty() && styleNo == f.intProperty(rvpStyleNo)) {
            TRVTextItemInfo probe(styleNo);
            probe.ItemText = Std(stored);
            probe.Set(Utf16Text, utf16);
            if (Displayed(Decode(out, probe, styleNo)) == text) {
                item->ItemText = probe.ItemText;
                item->Set(Utf16Text, utf16);
            }
        }
        if (item->ItemText.empty()) {
            const std::string units = Utf16Of(text);
            const bool unicodeStyle = styleNo >= 0 && styleNo < view_.Style.TextStyles.Count()
                && view_.Style.TextStyles[styleNo].Unicode;
            std::string ansi;
            if (!utf16 && !unicodeStyle) {
                ansi = Utf16ToAnsi(codePage, units);
            }
            if (!utf16 && !unicodeStyle && AnsiToUtf16(codePage, ansi) == units) {
                item->ItemText = std::move(ansi);
            } else {
                // Text the style's code page cannot hold is kept as Unicode, never as '?', in a
                // Unicode twin of its style: a reader keeps Unicode only in such a style.
                item->ItemText = units;
                item->Set(Utf16Text, true);
                if (!unicodeStyle && styleNo >= 0 && styleNo < view_.Style.TextStyles.Count()) {
                    TFontInfo twin = view_.Style.TextStyles[styleNo];
                    twin.Unicode = true;
                    item->StyleNo = FindOrAdd(view_.Style.TextStyles, twin);
                }
            }
        }
        ApplyExtras(*item, f, codePage);
        Append(std::move(item), paraNo, out, &f);
    }

    void ApplyExtras(TCustomRVItemInfo& item, const QTextCharFormat& f, int codePage) {
        if (f.hasProperty(rvpTag)) {
            item.Tag = Std(f.property(rvpTag).toByteArray());
        }
        if (f.isAnchor() && !f.anchorHref().isEmpty()) {
            const QString shown = item.Tag ? AnsiText(codePage, *item.Tag) : QString();
            if (shown != f.anchorHref()) {
                item.Tag = TextAnsi(codePage, f.anchorHref());
            }
        }
        if (f.hasProperty(rvpHint)) {
            item.Hint = Std(f.property(rvpHint).toByteArray());
        }
        if (f.hasProperty(rvpCheckpoint)) {
            const QByteArray cp = f.property(rvpCheckpoint).toByteArray();
            // A run split by an edit keeps its checkpoint on its first part.
            if (cp != lastCheckpoint_) {
                item.Checkpoint = CheckpointOf(cp);
            }
            lastCheckpoint_ = cp;
        } else {
            lastCheckpoint_.clear();
        }
    }

    void Fragment(const QString& text, const QTextCharFormat& f, int formatIndex, int paraNo, TCustomRVData& out) {
        qsizetype start = 0;
        auto flush = [&](qsizetype end) {
            if (end > start) {
                Text(text.mid(start, end - start), f, formatIndex, paraNo, out);
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c == 0x2028) {
                flush(i);
                if (paraStart_ || newLine_) {
                    // A line with nothing on it is an empty run in its break's style.
                    EmptyRun(paraNo, out);
                }
                newLine_ = true;
                lineFormat_ = f;
                lineFormatIndex_ = formatIndex;
                start = i + 1;
            } else if (c == u'\t') {
                flush(i);
                Tab(f, formatIndex, paraNo, out);
                start = i + 1;
            } else if (c == 0xFFFC) {
                flush(i);
                Object(f, paraNo, out);
                start = i + 1;
            }
        }
        flush(text.size());
    }

    void Tab(const QTextCharFormat& f, int formatIndex, int paraNo, TCustomRVData& out) {
        std::unique_ptr<TCustomRVItemInfo> tab;
        if (f.intProperty(rvpObjectKind) == snTab) {
            tab = Clone(f.property(rvpItemBytes).toByteArray());
        }
        if (!tab) {
            tab = std::make_unique<TRVTabItemInfo>();
        }
        const int styleNo = StyleOf(f, formatIndex);
        if (!f.hasProperty(rvpItemBytes) || styleNo != tab->AssociatedTextStyleNo()) {
            tab->SetAssociatedTextStyleNo(styleNo);
        }
        Append(std::move(tab), paraNo, out, &f);
    }

    void Object(const QTextCharFormat& f, int paraNo, TCustomRVData& out) {
        if (f.intProperty(rvpObjectKind) == kEmptyRunKind) {
            QTextCharFormat run = f;
            run.setObjectType(QTextFormat::NoObject);
            Text(QString(), run, -1, paraNo, out);
            return;
        }
        std::unique_ptr<TCustomRVItemInfo> item;
        if (f.intProperty(rvpObjectKind) != snTab) {
            item = Clone(f.property(rvpItemBytes).toByteArray());
        }
        if (!item && f.isImageFormat()) {
            item = ForeignPicture(f.toImageFormat());
        }
        if (!item) {
            return;
        }
        if (item->StyleNo == snHotPicture && f.isAnchor()) {
            ApplyExtras(*item, f, out.GetStyleCodePage(-1));
        }
        Append(std::move(item), paraNo, out, &f);
    }

    // A picture that came from outside (pasted, dropped, imported) is stored as PNG.
    std::unique_ptr<TCustomRVItemInfo> ForeignPicture(const QTextImageFormat& f) {
        const QVariant res = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage image = res.value<QImage>();
        if (image.isNull()) {
            image = QImage::fromData(res.toByteArray());
        }
        if (image.isNull() || IsUnreadPicture(image)) {
            return nullptr;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        auto item = std::make_unique<TRVGraphicItemInfo>();
        item->Image = std::make_shared<TGraphic>("TPNGObject", Std(png));
        if (f.width() > 0) {
            item->ImageWidth = static_cast<int32_t>(f.width());
        }
        if (f.height() > 0) {
            item->ImageHeight = static_cast<int32_t>(f.height());
        }
        return item;
    }

    static void CopyCellValues(const TRVTableCellData& from, TRVTableCellData& to) {
        to.Color = from.Color;
        to.BorderColor = from.BorderColor;
        to.BorderLightColor = from.BorderLightColor;
        to.BestWidth = from.BestWidth;
        to.BestHeight = from.BestHeight;
        to.VisibleBorders = from.VisibleBorders;
        to.VAlign = from.VAlign;
        to.BackgroundImage = from.BackgroundImage;
        to.BackgroundStyle = from.BackgroundStyle;
        to.BackgroundImageFileName = from.BackgroundImageFileName;
        to.Hint = from.Hint;
    }

    void Table(QTextTable& qt, TCustomRVData& out) {
        const QTextTableFormat tf = qt.format();
        std::unique_ptr<TCustomRVItemInfo> cloned = Clone(tf.property(rvpItemBytes).toByteArray());
        std::unique_ptr<TRVTableItemInfo> table(dynamic_cast<TRVTableItemInfo*>(cloned.get()));
        if (table) {
            cloned.release();
        } else {
            table = std::make_unique<TRVTableItemInfo>();
        }
        TakeTableFormat(tf, *table);
        std::vector<TRVTableRow> prototype = std::move(table->Rows);
        const int rows = qt.rows();
        const int cols = qt.columns();
        table->Rows.clear();
        table->Rows.resize(static_cast<size_t>(rows));
        int protoRow = -1;
        for (int r = 0; r < rows; ++r) {
            TRVTableRow& row = table->Rows[static_cast<size_t>(r)];
            row.Cells.resize(static_cast<size_t>(cols));
            bool rowValues = false;
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell qcell = qt.cellAt(r, c);
                if (qcell.row() != r || qcell.column() != c) {
                    continue;
                }
                auto cell = std::make_unique<TRVTableCellData>();
                cell->Style = &view_.Style;
                cell->Items.clear();
                const QTextTableCellFormat cf = qcell.format().toTableCellFormat();
                if (cf.hasProperty(rvpCellOrigin)) {
                    const int origin = cf.intProperty(rvpCellOrigin);
                    const size_t pr = static_cast<size_t>(origin >> 16);
                    const size_t pc = static_cast<size_t>(origin & 0xFFFF);
                    if (pr < prototype.size()) {
                        if (!rowValues) {
                            row.VAlign = prototype[pr].VAlign;
                            row.PageBreakBefore = prototype[pr].PageBreakBefore;
                            rowValues = true;
                            protoRow = static_cast<int>(pr);
                        }
                        if (pc < prototype[pr].Cells.size() && prototype[pr].Cells[pc]) {
                            CopyCellValues(*prototype[pr].Cells[pc], *cell);
                        }
                    }
                }
                const QColor bg = cf.hasProperty(QTextFormat::BackgroundBrush) ? cf.background().color() : QColor();
                if (bg != DocumentColor(cell->Color)) {
                    cell->Color = DocumentColorValue(bg);
                }
                if (cf.hasProperty(rvpCellVAlign)) {
                    cell->VAlign = static_cast<TRVCellVAlign>(cf.intProperty(rvpCellVAlign) & 3);
                }
                if (cf.hasProperty(rvpCellBorders)) {
                    const int bits = cf.intProperty(rvpCellBorders);
                    cell->VisibleBorders.Left = bits & 1;
                    cell->VisibleBorders.Top = bits & 2;
                    cell->VisibleBorders.Right = bits & 4;
                    cell->VisibleBorders.Bottom = bits & 8;
                }
                cell->ColSpan = qcell.columnSpan();
                cell->RowSpan = qcell.rowSpan();
                Frame(qcell.begin(), qcell.end(), *cell);
                if (cell->Items.empty()) {
                    auto empty = std::make_unique<TRVTextItemInfo>(0);
                    cell->Items.push_back(std::move(empty));
                }
                row.Cells[static_cast<size_t>(c)] = std::move(cell);
            }
            if (!rowValues && static_cast<size_t>(protoRow + 1) < prototype.size()) {
                // A row of covered cells only: the row after the last one placed.
                ++protoRow;
                row.VAlign = prototype[static_cast<size_t>(protoRow)].VAlign;
                row.PageBreakBefore = prototype[static_cast<size_t>(protoRow)].PageBreakBefore;
            }
        }
        if (const int32_t width = WidthOfLength(tf.width()); width != table->BestWidth) {
            table->BestWidth = width;
        }
        // Widths given in the editor (a new table's columns) reach the cells, a merged cell
        // taking its columns' sum; a column laid out with what its cells hold keeps them as
        // they were.
        const QList<QTextLength> shown = tf.columnWidthConstraints();
        const QList<QTextLength> held = ColumnWidths(*table);
        bool widthsChanged = false;
        for (int c = 0; c < cols && c < shown.size(); ++c) {
            const int32_t width = WidthOfLength(shown[c]);
            if (width == WidthOfLength(held.value(c))) {
                continue;
            }
            widthsChanged = true;
            for (TRVTableRow& row : table->Rows) {
                if (TRVTableCellData* cell = row.Cells[static_cast<size_t>(c)].get(); cell && cell->ColSpan == 1) {
                    cell->BestWidth = width;
                }
            }
        }
        for (int r = 0; r < rows && widthsChanged; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (TRVTableCellData* cell = table->Cell(r, c); cell && cell->ColSpan > 1) {
                    cell->BestWidth = SpannedWidth(shown, c, cell->ColSpan);
                }
            }
        }
        table->SelectedCells.reset();
        paraStart_ = true;
        newLine_ = false;
        pageBreak_ = tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        const int32_t paraNo = table->ParaNo;
        Append(std::move(table), paraNo, out);
    }

    const QTextDocument& doc_;
    TCustomRichView& view_;
    // Single items are read into a copy of the sheet, which their records never change.
    TRVStyle scratchStyle_;
    bool paraStart_ = true;
    bool newLine_ = false;
    bool pageBreak_ = false;
    QByteArray lastCheckpoint_;
    QTextCharFormat lineFormat_;
    int lineFormatIndex_ = -1;
    QTextCharFormat blockCharFormat_;
    int blockCharFormatIndex_ = -1;
    // The styles found for the document's formats, by their numbers.
    std::unordered_map<int, int> paraOfFormat_;
    std::unordered_map<int, int> styleOfFormat_;
    bool paraKept_ = false;
};

} // namespace

void DocumentToRichView(const QTextDocument& doc, TCustomRichView& view, const std::function<void()>& pause) {
    // A document changed between slices is read again whole, with no pauses.
    if (!ModelBuilder(doc, view).Build(pause)) {
        ModelBuilder(doc, view).Build({});
    }
}

} // namespace plat

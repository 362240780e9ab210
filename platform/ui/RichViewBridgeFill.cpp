// The model into the shown document.
#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewBridgeShared.h"

#include "document/RVCodePages.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/ui/RichViewCheckBox.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <atomic>
#include <unordered_map>

namespace plat {

using namespace bridge;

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

    // A list marker shows in the font of its paragraph's first text, else in the first style.
    QTextCharFormat MarkerFormat(const TCustomRVData& data, int marker) const {
        const int text = marker + 1;
        if (text < data.ItemCount() && !StartsParagraph(data, text) && data.Item(text).IsText()) {
            return CharFormat(data.Item(text).StyleNo);
        }
        return CharFormat(0);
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
                for (int id :
                    { rvpStyleNo, rvpTag, rvpHint, rvpCheckpoint, rvpFlags, rvpUtf16, rvpSeam }) {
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

    QTextCharFormat TextFormat(
        const TCustomRVData& data, const TCustomRVItemInfo& item, int index, QString& text) {
        // Two runs of one style side by side stay two: their formats differ in the seam.
        const bool joins = index > 0 && !StartsParagraph(data, index) && !item.Has(NewLine)
            && data.Item(index - 1).StyleNo == item.StyleNo;
        seam_ = joins && !seam_;
        const bool known
            = item.StyleNo >= 0 && static_cast<size_t>(item.StyleNo) < charFormats.size();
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
            text = QString::fromLatin1(
                item.ItemText.data(), static_cast<qsizetype>(item.ItemText.size()));
            return FinishTextFormat(item, f, data);
        }
        text = Decode(data, item, item.StyleNo);
        const QString shown = Displayed(text);
        bool exact = shown == text;
        if (exact && !item.Has(Utf16Text)) {
            exact
                = Utf16ToAnsi(data.GetStyleCodePage(item.StyleNo), Utf16Of(text)) == item.ItemText;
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
            f.setAnchorNames(
                { AnsiText(data.GetStyleCodePage(item.StyleNo), item.Checkpoint->Name) });
        }
        return f;
    }

    QTextCharFormat ObjectFormat(
        const TCustomRVData& data, const TCustomRVItemInfo& item, int index) {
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
        const TGraphicClass* cls
            = pic && pic->Image ? FindGraphicClass(pic->Image->ClassName()) : nullptr;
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
                    qt->mergeCells(
                        r, c, std::min(cell->RowSpan, rows - r), std::min(cell->ColSpan, cols - c));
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
                const TRVCellVAlign va = cell->VAlign == rvcVDefault
                    ? table.Rows[static_cast<size_t>(r)].VAlign
                    : cell->VAlign;
                cf.setVerticalAlignment(va == rvcMiddle ? QTextCharFormat::AlignMiddle
                        : va == rvcBottom               ? QTextCharFormat::AlignBottom
                                                        : QTextCharFormat::AlignTop);
                if (ownSides) {
                    SetCellBorderBits(
                        cf, BorderBits(cell->VisibleBorders), table.CellBorderWidth, sideBrush);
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
            const bool afterListMarker
                = i > 0 && data.Item(i - 1).StyleNo == snListMarker && StartsParagraph(data, i - 1);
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
                StartBlock(cur, fresh, bf, listMarker ? MarkerFormat(data, i) : f);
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

} // namespace plat

// The shown document back into the model.
#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewBridgeShared.h"

#include "document/RVCodePages.h"
#include "document/RVFReader.h"
#include "document/RVGraphic.h"
#include "document/RVGraphicClasses.h"
#include "document/RVTable.h"
#include "document/RichView.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/TableCells.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <atomic>
#include <unordered_map>

namespace plat {

using namespace bridge;

namespace {

// Walks the frames, tables and blocks of a QTextDocument in order and rebuilds the items of a
// TCustomRichView from them. Build restores the view-wide values, then hands each child of the
// root frame to Item, which leads on to Table, Frame or Block; a table cell runs through Frame
// again with the cell as its output. Block cuts its fragments into text, tabs and objects, and
// what they yield goes through Append, which sets paragraph number and place flags from shared
// state such as paraStart_ and newLine_. Looks are matched to styles of the view's sheet, which
// grows when none fits.
class ModelBuilder {
public:
    // Both arguments are held by reference and must outlive the builder. The sheet is copied here,
    // before Build adds styles to the view's own.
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
        } else {
            // A page read from elsewhere keeps the margins it shows in.
            view_.LeftMargin = static_cast<int32_t>(std::lround(root.leftMargin()));
            view_.RightMargin = static_cast<int32_t>(std::lround(root.rightMargin()));
            view_.TopMargin = static_cast<int32_t>(std::lround(root.topMargin()));
            view_.BottomMargin = static_cast<int32_t>(std::lround(root.bottomMargin()));
        }
        // The colour is replaced only where it would show differently: with a brush set, when the
        // two colours differ; without one, when view_.Color still shows a colour. A stored value
        // that already shows the same stays as it is.
        const QColor shown = root.background().color();
        if (root.hasProperty(QTextFormat::BackgroundBrush) ? shown != DocumentColor(view_.Color)
                                                           : DocumentColor(view_.Color).isValid()) {
            view_.Color = DocumentColorValue(
                root.hasProperty(QTextFormat::BackgroundBrush) ? shown : QColor());
        }
        bool changed = false;
        // A document tells of changes once it has a layout, which a shown one always has.
        if (pause) {
            // The result is not used: asking for the layout makes Qt create one if the document
            // has none yet.
            doc_.documentLayout();
        }
        // Without a pause nothing can edit the document in between, so there is no watch, and
        // disconnecting the empty Connection later does nothing.
        const QMetaObject::Connection watch = pause
            ? QObject::connect(
                &doc_, &QTextDocument::contentsChange, [&changed] { changed = true; })
            : QMetaObject::Connection();
        const QTextFrame::iterator begin = doc_.rootFrame()->begin();
        const QTextFrame::iterator end = doc_.rootFrame()->end();
        for (auto it = begin; it != end; ++it) {
            Item(it, begin, end, view_.RVData);
            if (pause) {
                pause();
                // Tested before the loop advances, because an edit may have invalidated the
                // iterator.
                if (changed) {
                    break; // where it stood is gone
                }
            }
        }
        // The slot writes to the local variable changed, so it must be gone before Build returns.
        QObject::disconnect(watch);
        // Sequences and notes came back one by one; their numbers follow the whole again.
        RVNumberSequences(view_.RVData);
        return !changed;
    }

private:
    // Handles one child of a frame. begin and end are passed along because a block can be judged
    // structural only from its neighbours in the same frame.
    void Item(const QTextFrame::iterator& it, const QTextFrame::iterator& begin,
        const QTextFrame::iterator& end, TCustomRVData& out) {
        if (QTextFrame* frame = it.currentFrame()) {
            if (auto* table = qobject_cast<QTextTable*>(frame)) {
                Table(*table, out);
            } else {
                // A frame that is not a table leaves no item of its own; its contents join the
                // surrounding output.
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
        // At a block currentFrame() is null, and qobject_cast turns that into null, so blocks
        // simply answer false.
        return qobject_cast<QTextTable*>(it.currentFrame()) != nullptr;
    }

    // The empty blocks Qt keeps beside a table for its own sake, which hold nothing of the
    // model: before a table that starts a frame, after one that ends it, between two tables.
    // An empty paragraph a person made elsewhere is one of theirs.
    static bool IsStructuralBlock(const QTextFrame::iterator& it, const QTextFrame::iterator& begin,
        const QTextFrame::iterator& end) {
        const QTextBlock block = it.currentBlock();
        // A block's length counts its paragraph separator, so an empty one has length 1. An empty
        // block that names a paragraph style or belongs to a list is content all the same.
        if (block.length() > 1 || block.blockFormat().hasProperty(rvpParaNo) || block.textList()) {
            return false;
        }
        QTextFrame::iterator next = it;
        ++next;
        const bool tableAfter = next != end && IsTable(next);
        QTextFrame::iterator previous = it;
        // The copy is stepped back only after the test against begin has passed, so it never moves
        // before the frame's start.
        const bool tableBefore = it != begin && IsTable(--previous);
        // For example, the empty block in "table, empty, table" is structural, while the one in
        // "text, empty, table" is kept: it neither starts the frame nor has a table before it.
        return (it == begin && tableAfter) || (next == end && tableBefore)
            || (tableBefore && tableAfter);
    }

    // A format of the document gives the same style each time while the sheet holds the
    // style it names; the sheet only grows, so the answer is kept by the format's number.
    // A format made here has no number (-1).
    template <class Find>
    static int Kept(std::unordered_map<int, int>& kept, int formatIndex, Find find) {
        if (const auto it = kept.find(formatIndex); it != kept.end()) {
            return it->second;
        }
        // find may clear this when its answer could change as the sheet grows; the result is then
        // returned but not remembered.
        bool keep = true;
        const int found = find(keep);
        if (keep && formatIndex >= 0) {
            kept.emplace(formatIndex, found);
        }
        return found;
    }

    // The map is keyed by the number of the block's own format, even though the format passed in
    // has been through Shown; the same number gives the same result there while the document's
    // indent width stands.
    int ParaOf(const QTextBlockFormat& format, int formatIndex) {
        return Kept(paraOfFormat_, formatIndex, [&](bool& keep) { return ParaOf(format, keep); });
    }

    int ParaOf(const QTextBlockFormat& format, bool& keep) {
        const int base = format.intProperty(rvpParaNo);
        TParaInfos& paras = view_.Style.ParaStyles;
        // Guarantees that index 0 exists, since it is the fallback base below.
        if (paras.Count() == 0) {
            paras.Add();
        }
        // A number outside the sheet is compared against style 0 instead, and the answer is not
        // kept, because the sheet may later grow to hold that number. With base 7 and three
        // styles, baseNo is 0 and keep is false.
        const int baseNo = base >= 0 && base < paras.Count() ? base : 0;
        keep = base == baseNo || !format.hasProperty(rvpParaNo);
        if (format.hasProperty(rvpParaNo) || !HasBlockLook(format)) {
            // If the look matches the base style, or the format sets no look at all, the number it
            // names is returned unchanged, even one beyond the sheet. A format with neither number
            // nor look gets style 0.
            if (SameBlockLook(format, BlockFormatOfPara(paras[baseNo])) || !HasBlockLook(format)) {
                return format.hasProperty(rvpParaNo) ? base : 0;
            }
        }
        // The look was changed, or came without a style number: a style is derived from the base
        // and looked up before being added.
        const TParaInfo wanted = ParaOfBlockFormat(format, paras[baseNo]);
        return FindOrAdd(paras, wanted);
    }

    // Lists the properties that make a paragraph count as having a look of its own. A format
    // carrying only others keeps the number it names, or style 0, and adds nothing to the sheet.
    static bool HasBlockLook(const QTextBlockFormat& f) {
        for (int id : { int(QTextFormat::BlockAlignment), int(QTextFormat::BlockLeftMargin),
                 int(QTextFormat::BlockRightMargin), int(QTextFormat::TextIndent),
                 int(QTextFormat::BlockTopMargin), int(QTextFormat::BlockBottomMargin),
                 int(QTextFormat::LineHeight), int(QTextFormat::BackgroundBrush),
                 int(QTextFormat::BlockNonBreakableLines), int(rvpParaBorder),
                 int(rvpBackOffsets) }) {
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

    // Returns the first equal style, or appends wanted at the end. Existing indexes never shift,
    // which the numbers already written into items and the kept maps depend on.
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
        // A size in pixels counts as a size too. pointSizeF() is -1 for a font set in pixels, and
        // then no size is added.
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
        // With a left margin of 10, an indent of 2 and an indent width of 40 the margin becomes
        // 90. The step indent is cleared afterwards so that it does not count twice.
        shown.setLeftMargin(format.leftMargin() + format.indent() * doc_.indentWidth());
        shown.clearProperty(QTextFormat::BlockIndent);
        return shown;
    }

    int StyleOf(const QTextCharFormat& shownFormat, int formatIndex) {
        return Kept(
            styleOfFormat_, formatIndex, [&](bool& keep) { return StyleOf(shownFormat, keep); });
    }

    int StyleOf(const QTextCharFormat& shownFormat, bool& keep) {
        const QTextCharFormat format = Shown(shownFormat);
        TFontInfos& styles = view_.Style.TextStyles;
        if (styles.Count() == 0) {
            styles.Add();
        }
        const int base = format.hasProperty(rvpStyleNo) ? format.intProperty(rvpStyleNo) : 0;
        // A table cell's format describes the cell rather than a run, so it yields the number it
        // names, or 0, and no style is derived from it.
        if (format.isTableCellFormat()
            || (!format.hasProperty(rvpStyleNo) && !HasCharLook(format))) {
            return base;
        }
        // Same fallback as in ParaOf: an unknown number is measured against style 0 and its answer
        // is not kept.
        const int baseNo = base >= 0 && base < styles.Count() ? base : 0;
        keep = base == baseNo || !format.hasProperty(rvpStyleNo);
        QTextCharFormat styleFormat = CharFormatOfStyle(styles[baseNo]);
        // The anchor state is compared apart from the look, so turning a run into a link, or back,
        // leads to another style even if it looks the same.
        if (base == baseNo && SameCharLook(format, styleFormat)
            && format.isAnchor() == styleFormat.isAnchor()) {
            return base;
        }
        if (base != baseNo && format.hasProperty(rvpStyleNo)) {
            return base; // a style number the sheet does not hold stays as it was read
        }
        TFontInfo wanted = StyleOfCharFormat(format, styles[baseNo]);
        wanted.Jump = format.isAnchor();
        // A base that is already a jump style does not have its cursor overwritten here.
        if (wanted.Jump && !styles[baseNo].Jump) {
            wanted.JumpCursor = crJump;
        }
        // The base is tried before the search, because FindOrAdd returns the first equal style:
        // where the sheet holds duplicates, the run stays with its own.
        if (wanted.EqualsStyle(styles[baseNo], false, true)) {
            return baseNo;
        }
        return FindOrAdd(styles, wanted);
    }

    // Rebuilds one item from its stored RVF record by reading it into a scratch list and taking
    // the first item out. Returns null for an empty record, a failed read or a read that gave no
    // items, so callers need a fallback.
    std::unique_ptr<TCustomRVItemInfo> Clone(const QByteArray& record) {
        if (record.isEmpty()) {
            return nullptr;
        }
        TCustomRVData scratch;
        scratch.Style = &scratchStyle_;
        TRVFReadSettings settings;
        settings.Options = ItemOptions(view_.RVFOptions);
        const TRVFReadStatus status = InsertRvf(scratch,
            std::string_view(record.constData(), static_cast<size_t>(record.size())), 0, false,
            settings, {});
        if (!status.Success || scratch.Items.empty()) {
            return nullptr;
        }
        std::unique_ptr<TCustomRVItemInfo> item = std::move(scratch.Items.front());
        // Cells and notes hold documents of their own that were read against the scratch sheet.
        // They are pointed at the view's sheet because scratchStyle_ goes away with the builder
        // while the item lives on in the model.
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item.get())) {
            for (TRVTableRow& row : table->Rows) {
                for (auto& cell : row.Cells) {
                    // Positions covered by a merged cell may be null.
                    if (cell) {
                        PointAtStyle(*cell, &view_.Style);
                    }
                }
            }
        } else if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item.get());
                   note && note->Document) {
            PointAtStyle(*note->Document, &view_.Style);
        }
        return item;
    }

    // A paragraph of a document: its list marker, then its runs, tabs, line breaks and
    // objects.
    void Block(const QTextBlock& block, TCustomRVData& out) {
        const QTextBlockFormat bf = Shown(block.blockFormat());
        const int paraNo = ParaOf(bf, block.blockFormatIndex());
        // True if the paragraph still resolves to the style number stored with it; Append restores
        // an item's own paragraph number only then.
        paraKept_ = bf.hasProperty(rvpParaNo) && bf.intProperty(rvpParaNo) == paraNo;
        blockCharFormat_ = block.charFormat();
        blockCharFormatIndex_ = block.charFormatIndex();
        paraStart_ = true;
        newLine_ = false;
        pageBreak_ = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        // Cleared for each block, so a checkpoint with the same bytes in the next paragraph is not
        // taken for the tail of a split run.
        lastCheckpoint_.clear();
        if (QTextList* list = block.textList()) {
            std::unique_ptr<TCustomRVItemInfo> marker
                = Clone(bf.property(rvpMarkerBytes).toByteArray());
            // Null both when there was no usable record and when the record held some other kind
            // of item; either way a new marker is made from the list format.
            auto* m = dynamic_cast<TRVMarkerItemInfo*>(marker.get());
            const QTextListFormat lf = list->format();
            if (!m) {
                marker = std::make_unique<TRVMarkerItemInfo>();
                m = static_cast<TRVMarkerItemInfo*>(marker.get());
                m->ListNo = lf.hasProperty(rvpListNo) ? lf.intProperty(rvpListNo) : ListFor(lf);
                // Qt counts list indents from 1 and the model counts levels from 0: indent 3 gives
                // level 2, and an indent of 0 is held at level 0.
                m->Level = lf.hasProperty(rvpListLevel) ? lf.intProperty(rvpListLevel)
                                                        : std::max(0, lf.indent() - 1);
            }
            Append(std::move(marker), paraNo, out, &bf);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            Fragment(
                fragment.text(), fragment.charFormat(), fragment.charFormatIndex(), paraNo, out);
        }
        // paraStart_ still set means nothing was appended, which also covers a block whose objects
        // were all dropped; newLine_ still set means the text ended in a line break. Otherwise the
        // last item belongs to this block, so testing it for a marker is sound.
        if (paraStart_ || newLine_
            || (!out.Items.empty() && out.Items.back()->StyleNo == snListMarker)) {
            // An empty paragraph or line is an empty run in the block's style.
            EmptyRun(paraNo, out);
        }
    }

    // Picks the first list style whose first level agrees on being decimal or not; finer
    // differences between formats are not compared. Styles without levels are passed over, and a
    // one-level style is added when none fits.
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

    // Takes ownership of the item and puts it at the end of out. The place flags come from
    // paraStart_, newLine_ and pageBreak_, so the caller must have set these for the current
    // position first.
    void Append(std::unique_ptr<TCustomRVItemInfo> item, int paraNo, TCustomRVData& out,
        const QTextFormat* format = nullptr) {
        item->ParaNo = paraNo;
        // An item inside a paragraph may carry a paragraph number other than the first item's. It
        // is restored only while the paragraph keeps its stored style; after a restyle all its
        // items take the new number.
        if (format && format->hasProperty(rvpItemParaNo) && !paraStart_ && paraKept_) {
            item->ParaNo = format->intProperty(rvpItemParaNo);
        }
        // The three cases exclude each other: a paragraph's first item gets PageBreak or nothing,
        // the first after a line break gets NewLine, and others get ContinuesPara.
        const uint8_t placed = static_cast<uint8_t>((!paraStart_ && !newLine_ ? ContinuesPara : 0)
            | (!paraStart_ && newLine_ ? NewLine : 0) | (paraStart_ && pageBreak_ ? PageBreak : 0));
        uint8_t flags = placed;
        if (format && format->hasProperty(rvpFlags)) {
            // Flags as stored where they mean the same place (the first item's always do).
            const auto stored = static_cast<uint8_t>(format->intProperty(rvpFlags));
            const bool first
                = out.Items.empty() || out.Items.back()->IsFullLine() || item->IsFullLine();
            // Stored flags lose to the computed ones once an edit has moved the item. A run that
            // used to begin a paragraph and now follows another run after a join has a different
            // place, so placed is used. At a paragraph start the page break must agree as well.
            if ((first || PlaceOf(stored) == PlaceOf(placed))
                && (!paraStart_ || (stored & PageBreak) == (placed & PageBreak))) {
                flags = stored;
            }
        }
        item->ItemOptions = static_cast<uint8_t>((item->ItemOptions & ~kPlaceFlags) | flags);
        // Reset only now, since the flags above were computed from them. pageBreak_ can stay set
        // because it counts only together with paraStart_.
        paraStart_ = false;
        newLine_ = false;
        out.Items.push_back(std::move(item));
    }

    // An empty run in the style of the line's break, or of the block on its first line.
    void EmptyRun(int paraNo, TCustomRVData& out) {
        Text(QString(), newLine_ ? lineFormat_ : blockCharFormat_,
            newLine_ ? lineFormatIndex_ : blockCharFormatIndex_, paraNo, out);
    }

    void Text(const QString& text, const QTextCharFormat& f, int formatIndex, int paraNo,
        TCustomRVData& out) {
        const int styleNo = StyleOf(f, formatIndex);
        auto item = std::make_unique<TRVTextItemInfo>(styleNo);
        const QByteArray stored = f.property(rvpTextBytes).toByteArray();
        const bool utf16 = f.boolProperty(rvpUtf16);
        const int codePage = out.GetStyleCodePage(styleNo);
        // The stored bytes are reused only if the run still has its stored style and they decode
        // to exactly the text shown. This keeps an untouched run byte for byte, while an edited
        // one is encoded anew below.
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
            // Converting there and back shows whether the code page holds the text. With a Western
            // code page "é" survives the trip, but a Cyrillic letter does not come back the same
            // and the run goes to the Unicode branch.
            if (!utf16 && !unicodeStyle && AnsiToUtf16(codePage, ansi) == units) {
                item->ItemText = std::move(ansi);
            } else {
                // Text the style's code page cannot hold is kept as Unicode, never as '?', in a
                // Unicode twin of its style: a reader keeps Unicode only in such a style.
                item->ItemText = units;
                item->Set(Utf16Text, true);
                // The twin is copied into a local first, because FindOrAdd may grow the list it
                // came from. The number changes on the item alone; styleNo and codePage still
                // describe the original style for the extras below.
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
        // The stored tag is set first and replaced only if the link's address no longer matches
        // its text, so an unedited link keeps its exact bytes.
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
            // Only directly following runs are compared. A run without a checkpoint clears the
            // memory, so a later run with equal bytes gets its own.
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

    // Splits a fragment at the characters that stand for something other than text. "ab", a tab
    // and "c" give Text("ab"), Tab and then Text("c") from the final flush; flush skips empty
    // stretches, so neighbouring special characters make no empty items.
    void Fragment(const QString& text, const QTextCharFormat& f, int formatIndex, int paraNo,
        TCustomRVData& out) {
        qsizetype start = 0;
        auto flush = [&](qsizetype end) {
            if (end > start) {
                Text(text.mid(start, end - start), f, formatIndex, paraNo, out);
            }
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // U+2028 is the line separator Qt uses for a break inside a paragraph.
            if (c == 0x2028) {
                flush(i);
                // Flags still set after the flush mean that this line received no item. A block of
                // just two breaks thus gives three empty runs: one at each break and one from the
                // end of Block.
                if (paraStart_ || newLine_) {
                    // A line with nothing on it is an empty run in its break's style.
                    EmptyRun(paraNo, out);
                }
                // Must follow EmptyRun, which reads the previous line's state and clears the flag
                // through Append.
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
        // The record is read only if the format says it describes a tab; any other tab character
        // gets a new item.
        if (f.intProperty(rvpObjectKind) == snTab) {
            tab = Clone(f.property(rvpItemBytes).toByteArray());
        }
        if (!tab) {
            tab = std::make_unique<TRVTabItemInfo>();
        }
        const int styleNo = StyleOf(f, formatIndex);
        // A tab restored from its record is left alone while its style number still matches.
        if (!f.hasProperty(rvpItemBytes) || styleNo != tab->AssociatedTextStyleNo()) {
            tab->SetAssociatedTextStyleNo(styleNo);
        }
        Append(std::move(tab), paraNo, out, &f);
    }

    void Object(const QTextCharFormat& f, int paraNo, TCustomRVData& out) {
        // This object stands in for an empty run, which Qt's text could not hold by itself. The
        // object type is removed so that the format reads as plain text, and the index is -1
        // because the altered copy is not one of the document's numbered formats.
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
        // An object with neither a readable record nor a usable picture leaves no item, and the
        // place flags stay as they were for the next one.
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
        // The resource may be a decoded QImage or the encoded file bytes; the second form is tried
        // when the first gives no image.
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
        // A size is stored only if the format sets one; otherwise the item keeps its initial
        // values.
        if (f.width() > 0) {
            item->ImageWidth = static_cast<int32_t>(f.width());
        }
        if (f.height() > 0) {
            item->ImageHeight = static_cast<int32_t>(f.height());
        }
        return item;
    }

    // Copies a cell's own settings but neither its items nor its spans: Table takes those from the
    // document, where they may have been edited.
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
        // For a moment two pointers hold the same object, so cloned must release it once the cast
        // succeeds. If the cast fails, cloned still owns the item and frees it.
        std::unique_ptr<TRVTableItemInfo> table(dynamic_cast<TRVTableItemInfo*>(cloned.get()));
        if (table) {
            cloned.release();
        } else {
            table = std::make_unique<TRVTableItemInfo>();
        }
        TakeTableFormat(tf, *table);
        // The stored rows serve as a source of values only. The new grid is sized from the
        // document, which may have gained or lost rows and columns.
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
                // For a position covered by a merge, cellAt returns the merged cell itself, whose
                // row and column differ. The slot stays null, so the cell is built once, at its
                // top left corner.
                if (qcell.row() != r || qcell.column() != c) {
                    continue;
                }
                auto cell = std::make_unique<TRVTableCellData>();
                cell->Style = &view_.Style;
                cell->Items.clear();
                const QTextTableCellFormat cf = qcell.format().toTableCellFormat();
                if (cf.hasProperty(rvpCellOrigin)) {
                    const int origin = cf.intProperty(rvpCellOrigin);
                    // The origin packs the stored row above the low 16 bits and the column within
                    // them: row 2, column 3 is 0x20003. Both are checked against the prototype
                    // before use.
                    const size_t pr = static_cast<size_t>(origin >> 16);
                    const size_t pc = static_cast<size_t>(origin & 0xFFFF);
                    if (pr < prototype.size()) {
                        // The first cell with a valid origin decides the row's values; later cells
                        // in the row do not override them.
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
                const QColor bg = cf.hasProperty(QTextFormat::BackgroundBrush)
                    ? cf.background().color()
                    : QColor();
                // As with the page colour, the stored value is replaced only if it would show
                // differently.
                if (bg != DocumentColor(cell->Color)) {
                    cell->Color = DocumentColorValue(bg);
                }
                if (cf.hasProperty(rvpCellVAlign)) {
                    cell->VAlign = static_cast<TRVCellVAlign>(cf.intProperty(rvpCellVAlign) & 3);
                }
                if (cf.hasProperty(rvpCellBorders)) {
                    // One bit for each side: 5, for instance, shows the left and right borders and
                    // hides the other two.
                    const int bits = cf.intProperty(rvpCellBorders);
                    cell->VisibleBorders.Left = bits & 1;
                    cell->VisibleBorders.Top = bits & 2;
                    cell->VisibleBorders.Right = bits & 4;
                    cell->VisibleBorders.Bottom = bits & 8;
                }
                cell->ColSpan = qcell.columnSpan();
                cell->RowSpan = qcell.rowSpan();
                Frame(qcell.begin(), qcell.end(), *cell);
                // Keeps a cell from being left without items, as when its blocks were all skipped;
                // it gets an empty run in style 0.
                if (cell->Items.empty()) {
                    auto empty = std::make_unique<TRVTextItemInfo>(0);
                    cell->Items.push_back(std::move(empty));
                }
                row.Cells[static_cast<size_t>(c)] = std::move(cell);
            }
            // If row 0 came from stored row 0 and row 1 has no origin, row 1 takes stored row 1.
            // Row 2 then sets protoRow from its own origin again.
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
        // Computed from the rebuilt cells and compared in model units. value(c) gives a default
        // length where the list is shorter than the table.
        const QList<QTextLength> held = ColumnWidths(*table);
        bool widthsChanged = false;
        for (int c = 0; c < cols && c < shown.size(); ++c) {
            const int32_t width = WidthOfLength(shown[c]);
            if (width == WidthOfLength(held.value(c))) {
                continue;
            }
            widthsChanged = true;
            for (TRVTableRow& row : table->Rows) {
                // Covered slots are null, and merged cells wait for the next loop, which needs the
                // widths of all their columns.
                if (TRVTableCellData* cell = row.Cells[static_cast<size_t>(c)].get();
                    cell && cell->ColSpan == 1) {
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
        // Set after the cells are filled, because reading their blocks changes the same three
        // fields. The table then counts as a paragraph of its own.
        paraStart_ = true;
        newLine_ = false;
        pageBreak_ = tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        // Read before the call, since the pointer is moved from in the argument list.
        const int32_t paraNo = table->ParaNo;
        Append(std::move(table), paraNo, out);
    }

    const QTextDocument& doc_;
    TCustomRichView& view_;
    // Single items are read into a copy of the sheet, which their records never change.
    TRVStyle scratchStyle_;
    // True until the current paragraph has received its first item.
    bool paraStart_ = true;
    // True from a line break until the next item is appended.
    bool newLine_ = false;
    bool pageBreak_ = false;
    QByteArray lastCheckpoint_;
    // Format of the latest line break, read by EmptyRun only while newLine_ is set.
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

void DocumentToRichView(
    const QTextDocument& doc, TCustomRichView& view, const std::function<void()>& pause) {
    // A document changed between slices is read again whole, with no pauses.
    if (!ModelBuilder(doc, view).Build(pause)) {
        ModelBuilder(doc, view).Build({});
    }
}

} // namespace plat

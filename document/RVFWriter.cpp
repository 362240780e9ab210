#include "document/RVFWriter.h"

#include "document/RVCodePages.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVGraphic.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr char kRangeOutside[] = "The range to write does not lie in the document";

// Room for one item's header, its line ends and a short tail; the records before the
// items (styles, layout) fit in the room of a few items.
constexpr size_t kItemRoom = 64;
constexpr size_t kLeadRoom = 4096;

// About what writing a whole document takes: each item's room and text, hex UTF-16
// text twice over. Picture data and nested documents are not counted.
size_t EstimatedSize(const TCustomRVData& document, bool binary) {
    size_t bytes = kLeadRoom;
    for (const auto& item : document.Items) {
        const bool hex = !binary && item->Has(Utf16Text);
        bytes += kItemRoom + item->ItemText.size() * (hex ? 2 : 1);
    }
    return bytes;
}

// A write into an empty stream takes its room at once: a buffer grown by doubling is
// copied at every step and touches about twice the pages the document needs.
void ReserveRoom(plat::MemoryStream& stream, size_t bytes) {
    std::string room;
    room.reserve(bytes);
    stream.SetBytes(std::move(room)); // the moved string keeps its capacity
}

void PutLe32(std::string& bytes, int32_t value) {
    char b[4];
    std::memcpy(b, &value, 4);
    bytes.append(b, 4);
}

// Offsets at the start and the end of an item (see TRVItemRange).
int StartOffset(const TCustomRVItemInfo& item) {
    return item.IsText() ? 1 : 0;
}

int EndOffset(const TCustomRVItemInfo& item) {
    if (!item.IsText()) {
        return 1;
    }
    const size_t bytes = item.ItemText.size();
    return static_cast<int>(item.Has(Utf16Text) ? bytes / 2 : bytes) + 1;
}

// In page modes a list marker restarts its list at the number it shows, so that the page
// numbers on its own; the marker gets its own values back afterwards.
class MarkerRestart {
public:
    MarkerRestart(TCustomRVItemInfo& item, bool pageSave)
        : marker_(pageSave && item.StyleNo == snListMarker ? dynamic_cast<TRVMarkerItemInfo*>(&item)
                                                           : nullptr) {
        if (marker_) {
            startFrom_ = marker_->StartFrom;
            reset_ = marker_->Reset;
            marker_->StartFrom = marker_->Counter;
            marker_->Reset = true;
        }
    }
    ~MarkerRestart() {
        if (marker_) {
            marker_->StartFrom = startFrom_;
            marker_->Reset = reset_;
        }
    }
    MarkerRestart(const MarkerRestart&) = delete;
    MarkerRestart& operator=(const MarkerRestart&) = delete;

private:
    TRVMarkerItemInfo* marker_;
    int32_t startFrom_ = 0;
    bool reset_ = false;
};

class RecordWriter {
public:
    RecordWriter(const TCustomRVData& doc, plat::MemoryStream& stream, const TRVFWriteSettings& s,
        TRVStyle* style)
        : doc_(doc)
        , stream_(stream)
        , settings_(s)
        , style_(style)
        , env_ { style, false, (s.Options & rvfoUseStyleNames) != 0, s.Options } {
        env_.PageSave = PageSave();
    }

    void Write();

private:
    using Mode = TRVFSaveMode;

    bool Option(uint32_t option) const { return (settings_.Options & option) != 0; }
    bool Binary() const { return Option(rvfoSaveBinary); }
    bool PageSave() const {
        return settings_.Mode == Mode::Page || settings_.Mode == Mode::PagePart;
    }
    const TCustomRVItemInfo& At(int index) const { return *doc_.Items[static_cast<size_t>(index)]; }
    void Line(std::string_view line) { RVFWriteLine(stream_, line); }
    // A data line: a binary block under rvfoSaveBinary, else one hex line.
    void Data(const std::string& bytes);
    void BlockRecordHeader(int kind);
    void WriteBackground();
    void WriteStyles(int kind, TCollection& styles);
    void WriteLayout(const TRVLayoutInfo& layout);
    void WritePageLayout(const TRVItemRange& page, TRVLayoutInfo& layout) const;
    void WriteMarkers(int pageStart);
    void WriteDocProperties();
    void WriteCheckpoint(const TRVCPInfo& cp);
    TRVItemRange CheckedRange() const;
    void WriteItems();
    bool CanJoin(const TCustomRVItemInfo& item) const;
    void StartGroup(const TCustomRVItemInfo& item, bool pageFirst);
    void FlushGroup();
    void WriteRunHeader(const TCustomRVItemInfo& tpl, int32_t styleNo, size_t lines, int32_t paraNo,
        uint8_t flags, int saveType);
    void WriteRunLine(std::string_view text, bool utf16, int saveType);
    void WritePart(const TCustomRVItemInfo& item, int32_t styleNo, std::string_view text,
        bool fromStart, bool pageFirst);
    void WriteNonText(TCustomRVItemInfo& item, bool pageFirst);
    bool AtParagraphEdge(int index, bool atStart) const;

    const TCustomRVData& doc_;
    plat::MemoryStream& stream_;
    const TRVFWriteSettings& settings_;
    TRVStyle* style_;
    TRVFItemEnv env_;
    // The pending text-run group: its first item gives style, flags, tag, hint and
    // checkpoint; the paragraph to write is kept beside it.
    std::vector<const TCustomRVItemInfo*> group_;
    int32_t groupParaNo_ = 0;
};

void RecordWriter::Data(const std::string& bytes) {
    if (Binary()) {
        const int64_t placeholder = RVFBeginBlock(stream_);
        stream_.Write(bytes);
        RVFEndBlock(stream_, placeholder);
    } else {
        RVFWriteHexLine(stream_, bytes);
    }
}

void RecordWriter::BlockRecordHeader(int kind) {
    Line("-9 2 0 0 " + std::to_string(Binary() ? rvfsBinary : rvfsPlain) + " 0 "
        + std::to_string(kind));
}

void RecordWriter::WriteBackground() {
    const TRVBackground& back = *settings_.Background;
    const std::string tail = std::to_string(back.Style) + ' ' + std::to_string(settings_.Color);
    if (!back.Image || back.Style == bsNoBitmap) {
        Line("-7 0 -1 0 0 0 " + tail);
        return;
    }
    Line("-7 2 0 0 " + std::to_string(Binary() ? rvfsBinary : rvfsPlain) + " 0 " + tail);
    Line("TBitmap");
    Data(back.Image->Data());
}

void RecordWriter::WriteStyles(int kind, TCollection& styles) {
    BlockRecordHeader(kind);
    Line(style_->Name);
    plat::MemoryStream collection;
    TWriter writer(collection);
    writer.PutCollection(styles);
    Data(collection.Bytes());
}

void RecordWriter::WriteLayout(const TRVLayoutInfo& layout) {
    const bool full = doc_.IsMainDocument;
    const bool continuation = layout.FirstParaAborted || layout.LastParaAborted;
    std::string block;
    PutLe32(block, full ? 0 : 1);
    PutLe32(block, (full ? 25 : 0) + (continuation ? 16 : 0));
    if (full) {
        for (int32_t v : { layout.LeftMargin, layout.RightMargin, layout.TopMargin,
                 layout.BottomMargin, layout.MinTextWidth, layout.MaxTextWidth }) {
            PutLe32(block, v);
        }
        block += static_cast<char>(layout.BiDiMode);
    }
    if (continuation) {
        PutLe32(block, layout.FirstParaAborted ? 1 : 0);
        PutLe32(block, layout.LastParaAborted ? 1 : 0);
        PutLe32(block, layout.FirstMarkerListNo);
        PutLe32(block, layout.FirstMarkerLevel);
    }
    BlockRecordHeader(3);
    Line("");
    Data(block);
}

// A page carries where it cuts its paragraphs: inside one at its start (with the list
// marker of that paragraph) and at its end.
void RecordWriter::WritePageLayout(const TRVItemRange& r, TRVLayoutInfo& layout) const {
    const TCustomRVItemInfo& first = At(r.StartItemNo);
    const TCustomRVItemInfo& last = At(r.EndItemNo);
    layout.FirstParaAborted = r.StartOffs > StartOffset(first) || first.Has(ContinuesPara);
    layout.LastParaAborted = r.EndOffs < EndOffset(last)
        || (r.EndItemNo + 1 < doc_.ItemCount() && At(r.EndItemNo + 1).Has(ContinuesPara));
    layout.FirstMarkerListNo = -1;
    if (layout.FirstParaAborted) {
        int start = r.StartItemNo;
        while (start > 0 && At(start).Has(ContinuesPara)) {
            --start;
        }
        if (const auto* marker = At(start).StyleNo == snListMarker
                ? dynamic_cast<const TRVMarkerItemInfo*>(&At(start))
                : nullptr) {
            layout.FirstMarkerListNo = marker->ListNo;
            layout.FirstMarkerLevel = marker->Level;
        }
    }
}

// The list-numbering state before the page: the markers that come before it.
void RecordWriter::WriteMarkers(int pageStart) {
    std::string block;
    std::string markers;
    int32_t count = 0;
    for (int i = 0; i < pageStart; ++i) {
        if (At(i).StyleNo != snListMarker) {
            continue;
        }
        if (const auto* m = dynamic_cast<const TRVMarkerItemInfo*>(&At(i))) {
            PutLe32(markers, m->ListNo);
            PutLe32(markers, m->Level);
            markers += static_cast<char>(m->Reset ? 1 : 0);
            PutLe32(markers, m->StartFrom);
            PutLe32(markers, m->Counter);
            ++count;
        }
    }
    PutLe32(block, 0);
    PutLe32(block, count);
    BlockRecordHeader(6);
    Line("");
    Data(block + markers);
}

void RecordWriter::WriteDocProperties() {
    Line("-9 " + std::to_string(doc_.DocProperties.size()) + " 0 0 0 0 5");
    for (const std::string& text : doc_.DocProperties) {
        Line(RVFEscape(text));
    }
    Line("-9 0 0 0 0 0 7"); // the system keeps no document parameters
}

void RecordWriter::WriteCheckpoint(const TRVCPInfo& cp) {
    Line("-2 1 0 0 0 " + RVFTagText(cp.Tag) + ' ' + (cp.RaiseEvent ? "1" : "0") + ' '
        + (cp.Persistent ? "1" : "0"));
    Line(RVFEscape(cp.Name));
}

bool RecordWriter::CanJoin(const TCustomRVItemInfo& item) const {
    if (group_.empty() || !item.IsText() || item.Has(ContinuesPara) || item.Checkpoint) {
        return false;
    }
    const TCustomRVItemInfo& first = *group_.front();
    return item.StyleNo == first.StyleNo && item.ParaNo == groupParaNo_
        && item.ItemOptions == first.ItemOptions && item.Tag == first.Tag
        && item.Hint == first.Hint;
}

void RecordWriter::StartGroup(const TCustomRVItemInfo& item, bool pageFirst) {
    group_.push_back(&item);
    groupParaNo_ = item.Has(ContinuesPara) && !pageFirst ? -1 : item.ParaNo;
}

void RecordWriter::WriteRunHeader(const TCustomRVItemInfo& tpl, int32_t styleNo, size_t lines,
    int32_t paraNo, uint8_t flags, int saveType) {
    RVFWriteHeaderLine(stream_,
        RVFStyleRefOf(TRVFStyleKind::Text, styleNo, style_, env_.UseStyleNames),
        static_cast<int64_t>(lines),
        RVFStyleRefOf(TRVFStyleKind::Para, paraNo, style_, env_.UseStyleNames),
        static_cast<uint8_t>(flags & 0x0F), saveType, tpl.Tag,
        tpl.Hint.empty() ? std::nullopt : std::optional<std::string>(RVFQuotedEscaped(tpl.Hint)));
}

void RecordWriter::WriteRunLine(std::string_view text, bool utf16, int saveType) {
    if (!utf16) {
        RVFWriteLine(stream_, text);
    } else if (saveType == rvfsHexUtf16) {
        Line(RVFBytesToHex(text)); // the run's UTF-16 bytes, two digits each
    } else {
        RVFWriteUtf16Line(stream_, text);
    }
}

void RecordWriter::FlushGroup() {
    if (group_.empty()) {
        return;
    }
    const TCustomRVItemInfo& first = *group_.front();
    if (first.Checkpoint) {
        WriteCheckpoint(*first.Checkpoint);
    }
    const bool utf16 = first.Has(Utf16Text);
    const int saveType = utf16 && !Binary() ? rvfsHexUtf16 : rvfsPlain;
    WriteRunHeader(first, first.StyleNo, group_.size(), groupParaNo_, first.ItemOptions, saveType);
    for (const TCustomRVItemInfo* item : group_) {
        WriteRunLine(item->ItemText, utf16, saveType);
    }
    group_.clear();
}

// A one-line run of part of an item: of a text item's text, or of the (empty) selected part
// of an item with an associated text style, in that style.
void RecordWriter::WritePart(const TCustomRVItemInfo& item, int32_t styleNo, std::string_view text,
    bool fromStart, bool pageFirst) {
    FlushGroup();
    if (fromStart && item.Checkpoint) {
        WriteCheckpoint(*item.Checkpoint);
    }
    const bool unicodeStyle = style_ && styleNo >= 0 && styleNo < style_->TextStyles.Count()
        && style_->TextStyles[styleNo].Unicode;
    uint8_t flags = item.ItemOptions;
    if (unicodeStyle) {
        flags |= Utf16Text;
    }
    const bool utf16 = (flags & Utf16Text) != 0;
    const int saveType = utf16 && !Binary() ? rvfsHexUtf16 : rvfsPlain;
    const int32_t paraNo = (!fromStart || item.Has(ContinuesPara)) && !pageFirst ? -1 : item.ParaNo;
    WriteRunHeader(item, styleNo, 1, paraNo, flags, saveType);
    WriteRunLine(text, utf16, saveType);
}

void RecordWriter::WriteNonText(TCustomRVItemInfo& item, bool pageFirst) {
    FlushGroup();
    if (item.Checkpoint) {
        WriteCheckpoint(*item.Checkpoint);
    }
    const bool continues = item.Has(ContinuesPara) && !pageFirst;
    const MarkerRestart restart(item, PageSave());
    item.WriteRvfRecord(stream_, env_, continues, continues ? -1 : item.ParaNo);
}

// An item with an associated text style at a range's edge still carries its paragraph
// there: at the start when it ends its paragraph, at the end when it starts one.
bool RecordWriter::AtParagraphEdge(int index, bool atStart) const {
    if (atStart) {
        return index + 1 == doc_.ItemCount() || !At(index + 1).Has(ContinuesPara);
    }
    return !At(index).Has(ContinuesPara);
}

TRVItemRange RecordWriter::CheckedRange() const {
    const int count = doc_.ItemCount();
    if (settings_.Mode != Mode::Selection && settings_.Mode != Mode::Page) {
        return { 0, StartOffset(At(0)), count - 1, EndOffset(At(count - 1)) };
    }
    const TRVItemRange& r = settings_.Range;
    const bool inside = r.StartItemNo >= 0 && r.StartItemNo <= r.EndItemNo && r.EndItemNo < count
        && r.StartOffs >= StartOffset(At(r.StartItemNo))
        && r.StartOffs <= EndOffset(At(r.StartItemNo)) && r.EndOffs >= StartOffset(At(r.EndItemNo))
        && r.EndOffs <= EndOffset(At(r.EndItemNo))
        && (r.StartItemNo < r.EndItemNo || r.StartOffs <= r.EndOffs);
    if (!inside) {
        throw ERichViewError(kRangeOutside);
    }
    return r;
}

void RecordWriter::WriteItems() {
    const TRVItemRange r = CheckedRange();
    if (settings_.Mode == Mode::Selection && r.StartItemNo == r.EndItemNo
        && !At(r.StartItemNo).IsText() && At(r.StartItemNo).WriteRvfSelection(stream_, env_)) {
        return;
    }
    bool lastWhole = true;
    for (int i = r.StartItemNo; i <= r.EndItemNo; ++i) {
        const TCustomRVItemInfo& item = At(i);
        const bool first = i == r.StartItemNo;
        const bool last = i == r.EndItemNo;
        const bool pageFirst = first && settings_.Mode == Mode::Page;
        const int from = first ? r.StartOffs : StartOffset(item);
        const int to = last ? r.EndOffs : EndOffset(item);
        const bool whole = from == StartOffset(item) && to == EndOffset(item);
        lastWhole = whole;
        if (item.IsText() && !whole) {
            const size_t unit = item.Has(Utf16Text) ? 2 : 1;
            const std::string_view text(item.ItemText);
            WritePart(item, item.StyleNo,
                text.substr((from - 1) * unit, static_cast<size_t>(to - from) * unit), from == 1,
                pageFirst);
        } else if (item.IsText()) {
            if (!CanJoin(item)) {
                FlushGroup();
                StartGroup(item, pageFirst);
            } else {
                group_.push_back(&item);
            }
        } else if (whole) {
            // The document is not changed for good: see MarkerRestart.
            WriteNonText(*doc_.Items[static_cast<size_t>(i)], pageFirst);
        } else if (const int32_t styleNo = item.AssociatedTextStyleNo();
                   styleNo >= 0 && AtParagraphEdge(i, from != 0)) {
            WritePart(item, styleNo, {}, from == 0, pageFirst);
        }
    }
    FlushGroup();
    if (r.EndItemNo + 1 == doc_.ItemCount() && lastWhole && doc_.NotAddedCP) {
        WriteCheckpoint(*doc_.NotAddedCP);
    }
}

void RecordWriter::Write() {
    const TRVItemRange& range = settings_.Range;
    if (settings_.Mode == Mode::Selection && range.Document && range.Document != &doc_) {
        // The selection lies in a nested document (a table cell): it alone is written.
        TRVFWriteSettings nested = settings_;
        nested.Range.Document = nullptr;
        RecordWriter(*range.Document, stream_, nested,
            range.Document->Style ? range.Document->Style : style_)
            .Write();
        return;
    }
    if (doc_.Items.empty()) {
        return;
    }
    Line(kRVFVersionLine);
    const bool selection = settings_.Mode == Mode::Selection;
    if (!selection && Option(rvfoSaveBack) && settings_.Background) {
        WriteBackground();
    }
    if ((doc_.IsMainDocument || selection) && style_) {
        if (Option(rvfoSaveTextStyles)) {
            WriteStyles(1, style_->TextStyles);
        }
        if (Option(rvfoSaveParaStyles) && doc_.IsMainDocument) {
            WriteStyles(2, style_->ParaStyles);
            WriteStyles(4, style_->ListStyles);
        }
        if (Option(rvfoSaveDocProperties) && settings_.Mode != Mode::Page) {
            WriteDocProperties();
        }
    }
    std::optional<TRVLayoutInfo> layout;
    if (settings_.Layout) {
        layout = *settings_.Layout;
    }
    if (settings_.Mode == Mode::Page && layout) {
        const TRVItemRange page = CheckedRange();
        WritePageLayout(page, *layout);
        if (doc_.IsMainDocument) {
            WriteMarkers(page.StartItemNo);
        }
    }
    if (!selection && Option(rvfoSaveLayout) && layout) {
        WriteLayout(*layout);
    }
    WriteItems();
}

} // namespace

bool WriteRvfRecords(const TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFWriteSettings& settings, std::string* error) {
    try {
        if (stream.Size() == 0 && settings.Mode == TRVFSaveMode::Whole) {
            ReserveRoom(stream, EstimatedSize(document, (settings.Options & rvfoSaveBinary) != 0));
        }
        RecordWriter(document, stream, settings, document.Style).Write();
        return true;
    } catch (const std::exception& e) {
        if (error) {
            *error = e.what();
        }
        return false;
    }
}

bool WriteSubDocument(
    const TCustomRVData& document, plat::MemoryStream& stream, uint32_t options, bool pageSave) {
    TRVFWriteSettings settings;
    settings.Options = options & ~rvfoSaveBack;
    settings.Mode = pageSave ? TRVFSaveMode::PagePart : TRVFSaveMode::Whole;
    try {
        const int64_t placeholder = RVFBeginBlock(stream);
        if (!WriteRvfRecords(document, stream, settings)) {
            return false;
        }
        RVFEndBlock(stream, placeholder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

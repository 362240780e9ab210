#include "document/RVFWriter.h"

#include "document/RVCodePages.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVGraphic.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

#include <cstring>
#include <vector>

namespace {

void PutLe32(std::string& bytes, int32_t value) {
    char b[4];
    std::memcpy(b, &value, 4);
    bytes.append(b, 4);
}

class RecordWriter {
public:
    RecordWriter(const TCustomRVData& doc, plat::MemoryStream& stream, const TRVFWriteSettings& s)
        : doc_(doc)
        , stream_(stream)
        , settings_(s)
        , env_ { doc.Style, false, (s.Options & rvfoUseStyleNames) != 0 } { }

    void Write();

private:
    bool Option(uint32_t option) const { return (settings_.Options & option) != 0; }
    bool Binary() const { return Option(rvfoSaveBinary); }
    void Line(const std::string& line) { RVFWriteLine(stream_, line); }
    // A data line: a binary block under rvfoSaveBinary, else one hex line.
    void Data(const std::string& bytes);
    void BlockRecordHeader(int kind);
    void WriteBackground();
    void WriteStyles(int kind, TCollection& styles);
    void WriteLayout(const TRVLayoutInfo& layout);
    void WriteDocProperties();
    void WriteCheckpoint(const TRVCPInfo& cp);
    bool CanJoin(const TCustomRVItemInfo& item) const;
    void FlushGroup();

    const TCustomRVData& doc_;
    plat::MemoryStream& stream_;
    const TRVFWriteSettings& settings_;
    TRVFItemEnv env_;
    // The pending text-run group: its first item gives style, paragraph, flags, tag, hint
    // and checkpoint.
    std::vector<const TCustomRVItemInfo*> group_;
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
    Line(doc_.Style->Name);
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
    return !first.Has(ContinuesPara) && item.StyleNo == first.StyleNo && item.ParaNo == first.ParaNo
        && item.ItemOptions == first.ItemOptions && item.Tag == first.Tag
        && item.Hint == first.Hint;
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
    const int32_t paraNo = first.Has(ContinuesPara) ? -1 : first.ParaNo;
    std::string header
        = RVFStyleRefText(TRVFStyleKind::Text, first.StyleNo, doc_.Style, env_.UseStyleNames) + ' '
        + std::to_string(group_.size()) + ' '
        + RVFStyleRefText(TRVFStyleKind::Para, paraNo, doc_.Style, env_.UseStyleNames) + ' '
        + std::to_string(first.ItemOptions & 0x0F) + ' ' + std::to_string(saveType) + ' '
        + RVFTagText(first.Tag);
    if (!first.Hint.empty()) {
        header += ' ' + RVFQuotedEscaped(first.Hint);
    }
    Line(header);
    for (const TCustomRVItemInfo* item : group_) {
        if (!utf16) {
            Line(item->ItemText);
        } else if (saveType == rvfsHexUtf16) {
            Line(RVFUtf16ToHex(Utf16BytesToUnits(item->ItemText)));
        } else {
            RVFWriteUtf16Line(stream_, item->ItemText);
        }
    }
    group_.clear();
}

void RecordWriter::Write() {
    if (doc_.Items.empty()) {
        return;
    }
    Line(std::string(kRVFVersionLine));
    if (Option(rvfoSaveBack) && settings_.Background) {
        WriteBackground();
    }
    if (doc_.IsMainDocument && doc_.Style) {
        TRVStyle& style = *doc_.Style;
        if (Option(rvfoSaveTextStyles)) {
            WriteStyles(1, style.TextStyles);
        }
        if (Option(rvfoSaveParaStyles)) {
            WriteStyles(2, style.ParaStyles);
            WriteStyles(4, style.ListStyles);
        }
        if (Option(rvfoSaveDocProperties)) {
            WriteDocProperties();
        }
    }
    if (Option(rvfoSaveLayout) && settings_.Layout) {
        WriteLayout(*settings_.Layout);
    }
    for (const auto& item : doc_.Items) {
        if (CanJoin(*item)) {
            group_.push_back(item.get());
            continue;
        }
        FlushGroup();
        if (item->IsText()) {
            group_.push_back(item.get());
            continue;
        }
        if (item->Checkpoint) {
            WriteCheckpoint(*item->Checkpoint);
        }
        const bool continues = item->Has(ContinuesPara);
        item->WriteRvfRecord(stream_, env_, continues, continues ? -1 : item->ParaNo);
    }
    FlushGroup();
    if (doc_.NotAddedCP) {
        WriteCheckpoint(*doc_.NotAddedCP);
    }
}

} // namespace

bool WriteRvfRecords(const TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFWriteSettings& settings, std::string* error) {
    try {
        RecordWriter(document, stream, settings).Write();
        return true;
    } catch (const std::exception& e) {
        if (error) {
            *error = e.what();
        }
        return false;
    }
}

bool WriteSubDocument(const TCustomRVData& document, plat::MemoryStream& stream, uint32_t options) {
    TRVFWriteSettings settings;
    settings.Options = options & ~rvfoSaveBack;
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

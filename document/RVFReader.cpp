#include "document/RVFReader.h"

#include "document/RVCodePages.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFValues.h"
#include "document/RVGraphic.h"
#include "document/Reader.h"
#include "platform/core/MemoryStream.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr uint8_t kCollectionMarker = 14;
// A short text run's record (its header, text and line ends) takes about this many bytes;
// an empty document reserves its items from it rather than growing the list a step at a time.
constexpr size_t kBytesPerItemGuess = 64;

// A failed read with its reason; caught once at the top of the read.
struct ReadFault {
    std::string Why;
};

[[noreturn]] void Fail(std::string why) {
    throw ReadFault { std::move(why) };
}

int32_t Int32At(std::string_view bytes, size_t pos) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + pos, 4);
    return static_cast<int32_t>(v);
}

// Decodes a layout block (without its length field) into the record.
void DecodeLayout(std::string_view block, TRVLayoutInfo& layout) {
    if (block.size() < 8) {
        Fail(rvmsg::SInvalidRvfFormat);
    }
    const int32_t kind = Int32At(block, 0);
    int64_t size = Int32At(block, 4);
    size_t pos = 8;
    if (kind == 0) {
        if (size < 25 || block.size() < pos + 25) {
            Fail(rvmsg::SInvalidRvfFormat);
        }
        layout.LeftMargin = Int32At(block, pos);
        layout.RightMargin = Int32At(block, pos + 4);
        layout.TopMargin = Int32At(block, pos + 8);
        layout.BottomMargin = Int32At(block, pos + 12);
        layout.MinTextWidth = Int32At(block, pos + 16);
        layout.MaxTextWidth = Int32At(block, pos + 20);
        layout.BiDiMode = static_cast<uint8_t>(block[pos + 24]);
        pos += 25;
        size -= 25;
    }
    if (size > 15) {
        if (block.size() < pos + 16) {
            Fail(rvmsg::SInvalidRvfFormat);
        }
        layout.FirstParaAborted = Int32At(block, pos) != 0;
        layout.LastParaAborted = Int32At(block, pos + 4) != 0;
        layout.FirstMarkerListNo = Int32At(block, pos + 8);
        layout.FirstMarkerLevel = Int32At(block, pos + 12);
    }
    layout.Loaded = true; // whatever size remains is room for later additions
}

int32_t MapIndex(const std::optional<std::vector<int>>& map, int32_t index, bool& beyond) {
    beyond = false;
    if (!map) {
        return index;
    }
    if (index < static_cast<int32_t>(map->size())) {
        return (*map)[static_cast<size_t>(index)];
    }
    beyond = true;
    return index;
}

class RecordReader {
public:
    RecordReader(TCustomRVData& doc, std::string_view data, bool takeOver,
        const TRVFReadSettings& settings, const TRVFReadTargets& targets, int depth,
        const TRVFStyleMaps* maps)
        : doc_(doc)
        , lines_(data)
        , takeOver_(takeOver)
        , settings_(settings)
        , targets_(targets)
        , depth_(depth)
        , maps_(maps ? *maps : TRVFStyleMaps {}) { }

    TRVFReadStatus Run(int position);

private:
    enum class State { Header, Lines, Skip };

    bool Option(uint32_t option) const { return (settings_.Options & option) != 0; }
    bool Convert() const { return Option(rvfoConvUnknownStylesToZero); }
    int TextStyleCount() const { return doc_.Style ? doc_.Style->TextStyles.Count() : 0; }
    int ParaStyleCount() const { return doc_.Style ? doc_.Style->ParaStyles.Count() : 0; }
    int ListStyleCount() const { return doc_.Style ? doc_.Style->ListStyles.Count() : 0; }
    TRVFItemEnv Env() {
        return { doc_.Style, header_.Utf8Names, false, settings_.Options, &record_ };
    }
    void Warn(uint8_t bit) { status_.Warnings |= bit; }

    void Loop();
    void ProcessLine(std::string_view line);
    void ParseRvfHeader(std::string_view line);
    bool MapTextStyle(int32_t& index, bool associated);
    void InsertRvfItem(std::optional<std::string_view> line);
    void ReadDocRecordLine(std::string_view line);
    void ReadBackgroundLine(std::string_view line);
    void ReadStyles(int kind, std::string_view bytes);
    std::string BlockBytes(std::string_view line) const;
    void AfterLine();
    void FinishMarkerParagraph();

    TCustomRVData& doc_;
    TRVFLineReader lines_;
    bool takeOver_;
    const TRVFReadSettings& settings_;
    const TRVFReadTargets& targets_;
    int depth_;
    TRVFReadStatus status_;
    TRVFHeader header_;
    State state_ = State::Header;
    int insertIndex_ = 0;
    std::unique_ptr<TRVCPInfo> pending_;
    bool pendingIsTrailing_ = false;
    TRVFStyleMaps maps_;
    bool numbered_ = false;
    // The items of this read; each outlives it on its own.
    TRVItemArena arena_;
    TRVFRecordState record_ { header_, lines_.Mode, status_.Warnings, doc_, settings_, depth_,
        maps_ };
};

TRVFReadStatus RecordReader::Run(int position) {
    insertIndex_ = std::clamp(position, 0, doc_.ItemCount());
    const bool atEnd = insertIndex_ == doc_.ItemCount();
    if (atEnd && doc_.NotAddedCP) {
        pending_ = std::move(doc_.NotAddedCP);
        pendingIsTrailing_ = true;
    }
    doc_.RvfReadWarnings = 0;
    // Only an empty document: repeated inserts into a large one must keep the list's growth.
    if (doc_.Items.empty()) {
        doc_.Items.reserve(lines_.Remaining() / kBytesPerItemGuess);
    }
    if (takeOver_) {
        doc_.DocProperties.clear();
    }
    const TRVItemArena::Filling filling(arena_);
    try {
        if (depth_ > kMaxRvfNesting) {
            Fail("Documents nested too deep");
        }
        Loop();
        if (state_ != State::Header) {
            Fail("The data ends inside a record");
        }
    } catch (const ReadFault& fault) {
        status_.Success = false;
        status_.Error = fault.Why;
    } catch (const std::exception& e) {
        status_.Success = false;
        status_.Error = e.what();
    }
    FinishMarkerParagraph();
    if (depth_ == 0 && numbered_) {
        RVNumberSequences(doc_);
    }
    // A checkpoint after the last item read stays as the trailing checkpoint.
    if (pending_ && ((status_.Success && atEnd) || pendingIsTrailing_)) {
        doc_.NotAddedCP = std::move(pending_);
    }
    doc_.RvfReadWarnings = status_.Warnings;
    return status_;
}

void RecordReader::Loop() {
    while (!lines_.AtEnd()) {
        std::string_view line;
        if (!lines_.ReadLine(line)) {
            Fail("A line runs past the end of the data");
        }
        ProcessLine(line);
        if (!lines_.SkipLineEnd()) {
            Fail("No CR LF before a binary block or UTF-16 lines");
        }
    }
}

void RecordReader::ProcessLine(std::string_view line) {
    switch (state_) {
    case State::Header:
        ParseRvfHeader(line);
        if (header_.StyleNo == snVersion
            && !IsKnownRvfVersion(header_.Version, header_.SubVersion)) {
            status_.UnknownVersion = true;
        }
        if (header_.LineCount == 0) {
            InsertRvfItem(std::nullopt);
        } else if (header_.Item || header_.StyleNo == snCheckpoint
            || header_.StyleNo == snBackground || header_.StyleNo == snDocRecord) {
            state_ = State::Lines;
            if (header_.Item && (header_.ItemFlags & Utf16Text) != 0
                && header_.SaveType != rvfsHexUtf16) {
                lines_.Mode = TRVFLineMode::Utf16Next;
            }
        } else {
            state_ = State::Skip;
        }
        return;
    case State::Skip:
        if (header_.LineIndex + 2 == header_.LineCount && header_.SaveType == rvfsBinary) {
            lines_.Mode = TRVFLineMode::BinaryNext;
        }
        if (header_.LineIndex + 1 == header_.LineCount) {
            InsertRvfItem(std::nullopt);
        }
        break;
    case State::Lines:
        if (header_.StyleNo == snDocRecord) {
            ReadDocRecordLine(line);
        } else if (header_.StyleNo == snBackground) {
            ReadBackgroundLine(line);
        } else if (header_.StyleNo == snCheckpoint) {
            if (!pending_) {
                pending_ = std::make_unique<TRVCPInfo>();
                pending_->Name = RVFUnescape(line, header_.Utf8Names);
                pending_->Tag = std::move(header_.CheckpointTag);
                header_.CheckpointTag.reset();
                pending_->RaiseEvent = header_.CheckpointRaiseEvent != 0;
                pending_->Persistent = header_.CheckpointPersistent != 0;
            }
        } else if (header_.StyleNo >= 0) {
            InsertRvfItem(line);
        } else {
            if (!header_.Item->ReadRvfDataLine(line, Env(), header_.LineIndex)) {
                Fail("An item refused its line");
            }
            if (header_.LineIndex + 1 == header_.LineCount) {
                InsertRvfItem(std::nullopt);
            }
        }
        break;
    }
    AfterLine();
}

void RecordReader::AfterLine() {
    if (++header_.LineIndex < header_.LineCount) {
        return;
    }
    state_ = State::Header;
    header_.Item.reset();
    if (lines_.Mode == TRVFLineMode::Utf16) {
        lines_.Mode = TRVFLineMode::Utf16Last;
    }
}

// Beyond the map a text run takes the view's style 0; the text style of a tab, label or
// note takes the file's style 0, mapped.
bool RecordReader::MapTextStyle(int32_t& index, bool associated) {
    bool beyond = false;
    index = MapIndex(maps_.Text, index, beyond);
    if (beyond) {
        Warn(rvfwConvUnknownStyles);
        if (!Convert()) {
            return false;
        }
        index = associated && !maps_.Text->empty() ? (*maps_.Text)[0] : 0;
    }
    if (index >= TextStyleCount() || index < 0) {
        Warn(rvfwConvUnknownStyles);
        if (!Convert()) {
            return false;
        }
        index = 0;
    }
    return true;
}

void RecordReader::ParseRvfHeader(std::string_view line) {
    std::string_view tail;
    if (!RVFParseHeaderLine(line, header_, doc_.Style, tail) || header_.LineCount < 0) {
        Fail("A header does not parse");
    }
    const int32_t styleNo = header_.StyleNo;
    header_.Item.reset();
    if (styleNo != snCheckpoint && styleNo != snBackground && styleNo != snVersion
        && styleNo != snDocRecord) {
        header_.Item = CreateItemByStyleNo(styleNo, &arena_);
    }
    TCustomRVItemInfo* item = header_.Item.get();
    if (styleNo >= 0 && styleNo != kUnmappedStyleNo && !header_.StyleByName) {
        int32_t mapped = styleNo;
        if (!MapTextStyle(mapped, false)) {
            Fail("A text style index is out of range");
        }
        header_.StyleNo = mapped;
        item->StyleNo = mapped;
    }
    if (item && header_.ParaNo >= 0 && !header_.ParaByName) {
        bool beyond = false;
        header_.ParaNo = MapIndex(maps_.Para, header_.ParaNo, beyond);
        if (beyond) {
            Warn(rvfwConvUnknownStyles);
            Fail("A paragraph index is beyond the loaded styles");
        }
        if (header_.ParaNo >= ParaStyleCount()) {
            Warn(rvfwConvUnknownStyles);
            if (!Convert()) {
                Fail("A paragraph style index is out of range");
            }
            header_.ParaNo = 0;
        }
    }
    TRVFTokens tokens(tail);
    if (styleNo == snBackground) {
        int32_t style = 0;
        int32_t color = 0;
        if (!tokens.Number(style) || !tokens.Number(color)) {
            Fail("A background record lacks its style or colour");
        }
        if (Option(rvfoLoadBack) && takeOver_) {
            if (targets_.Color) {
                *targets_.Color = color;
            }
            if (targets_.Background) {
                targets_.Background->Style = static_cast<TBackgroundStyle>(style & 0xFF);
                targets_.Background->Image.reset();
            }
        }
        return;
    }
    if (!item) {
        return;
    }
    item->ItemOptions = header_.ItemFlags;
    if (header_.Tag) {
        item->Tag = header_.Tag; // a new item has none
    }
    if (item->IsText()) {
        if (!tokens.AtEnd()) {
            std::string hint;
            if (!tokens.Quoted(hint)) {
                Fail("A text run's hint is not quoted");
            }
            item->Hint = RVFUnescape(hint, header_.Utf8Names);
        }
        return;
    }
    bool byName = false;
    if (!item->ReadRvfTail(tokens, Env(), byName)) {
        Fail("An item's header tail does not parse");
    }
    header_.StyleByName = byName;
}

void RecordReader::InsertRvfItem(std::optional<std::string_view> line) {
    const int32_t styleNo = header_.StyleNo;
    if (styleNo == snBackground || styleNo == snVersion || styleNo == snDocRecord
        || styleNo == snCheckpoint) {
        return;
    }
    if (!header_.Item) {
        pending_.reset(); // the record gave no item to bind it to
        pendingIsTrailing_ = false;
        return;
    }
    std::unique_ptr<TCustomRVItemInfo> item;
    if (header_.Item->IsText()) {
        if (!line) {
            return; // a text run without lines adds nothing
        }
        if (header_.LineIndex + 1 == header_.LineCount) {
            item = std::move(header_.Item); // the last line takes the template itself
        } else {
            const TCustomRVItemInfo& tpl = *header_.Item;
            item.reset(new (arena_) TRVTextItemInfo(tpl.StyleNo));
            item->ItemOptions = tpl.ItemOptions;
            item->Tag = tpl.Tag;
            item->Hint = tpl.Hint;
        }
    } else {
        item = std::move(header_.Item);
        if (int32_t assoc = item->AssociatedTextStyleNo(); assoc >= 0 && !header_.StyleByName) {
            if (!MapTextStyle(assoc, true)) {
                return; // dropped, the read goes on
            }
            item->SetAssociatedTextStyleNo(assoc);
        }
        if (!item->IsValidAfterReading()) {
            return;
        }
    }
    auto& items = doc_.Items;
    if (header_.ParaNo == -1 && insertIndex_ > 0
        && !items[static_cast<size_t>(insertIndex_ - 1)]->IsFullLine()) {
        item->Set(ContinuesPara, true);
        item->ParaNo = items[static_cast<size_t>(insertIndex_ - 1)]->ParaNo;
    } else {
        item->Set(ContinuesPara, false);
        item->ParaNo = header_.ParaNo < 0 ? 0 : header_.ParaNo;
    }
    if (pending_) {
        item->Checkpoint = std::move(pending_);
        pendingIsTrailing_ = false;
    }
    if (item->IsText()) {
        // The line is the text as stored unless it is hex or in the other encoding.
        std::string_view text = *line;
        std::string converted;
        if (item->Has(Utf16Text) && header_.SaveType == rvfsHexUtf16) {
            converted = RVFHexToText(text);
            text = converted;
        }
        const bool unicodeStyle
            = item->StyleNo < TextStyleCount() && doc_.Style->TextStyles[item->StyleNo].Unicode;
        if (item->Has(Utf16Text) && !unicodeStyle) {
            converted = Utf16ToAnsi(doc_.GetStyleCodePage(item->StyleNo), text);
            text = converted;
            item->Set(Utf16Text, false);
            Warn(rvfwConvFromUnicode);
        } else if (!item->Has(Utf16Text) && unicodeStyle) {
            converted = AnsiToUtf16(doc_.GetStyleCodePage(item->StyleNo), text);
            text = converted;
            item->Set(Utf16Text, true);
            Warn(rvfwConvToUnicode);
        }
        item->ItemText = TRVText(text); // made at its length, not grown from empty
    }
    if (auto* marker
        = item->StyleNo == snListMarker ? static_cast<TRVMarkerItemInfo*>(item.get()) : nullptr;
        marker && marker->ListNo >= 0 && !header_.StyleByName) {
        bool beyond = false;
        marker->ListNo = MapIndex(maps_.List, marker->ListNo, beyond);
        if (beyond) {
            Warn(rvfwConvUnknownStyles);
            marker->ListNo = 0;
        }
        if (marker->ListNo >= ListStyleCount()) {
            Warn(rvfwConvUnknownStyles);
            marker->ListNo = ListStyleCount() > 0 ? 0 : -1;
        }
    }
    // Only sequences, notes and tables (whose cells may hold them) change the numbering.
    numbered_ = numbered_ || item->StyleNo == snTable || item->StyleNo <= snSequence;
    items.insert(items.begin() + insertIndex_, std::move(item));
    ++insertIndex_;
    ++status_.ItemsRead;
}

void RecordReader::FinishMarkerParagraph() {
    auto& items = doc_.Items;
    if (insertIndex_ == 0 || insertIndex_ > doc_.ItemCount()) {
        return;
    }
    const TCustomRVItemInfo& before = *items[static_cast<size_t>(insertIndex_ - 1)];
    if (before.StyleNo != snListMarker
        || (insertIndex_ < doc_.ItemCount()
            && items[static_cast<size_t>(insertIndex_)]->Has(ContinuesPara))) {
        return;
    }
    // No paragraph ends with its marker.
    auto text = std::make_unique<TRVTextItemInfo>(0);
    text->Set(ContinuesPara, true);
    text->ParaNo = before.ParaNo;
    text->Set(Utf16Text, TextStyleCount() > 0 && doc_.Style->TextStyles[0].Unicode);
    items.insert(items.begin() + insertIndex_, std::move(text));
}

std::string RecordReader::BlockBytes(std::string_view line) const {
    std::optional<std::string> bytes = TRVFRecordState::BodyBytes(header_, line);
    if (!bytes) {
        Fail("Bad hex data");
    }
    return std::move(*bytes);
}

void RecordReader::ReadDocRecordLine(std::string_view line) {
    const int kind = header_.RecordKind;
    if (header_.LineIndex == 0 && header_.SaveType == rvfsBinary && header_.LineCount > 1) {
        lines_.Mode = TRVFLineMode::BinaryNext;
    }
    if (kind == 5 || kind == 7) {
        if (kind == 5 && takeOver_ && Option(rvfoLoadDocProperties)) {
            doc_.DocProperties.push_back(RVFUnescape(line, header_.Utf8Names));
        }
        return; // no document-parameter object takes kind 7
    }
    if (header_.LineIndex != 1) {
        return;
    }
    if (kind == 1 || kind == 2 || kind == 4) {
        ReadStyles(kind, line);
    } else if (kind == 3 && targets_.Layout && takeOver_ && Option(rvfoLoadLayout)) {
        DecodeLayout(BlockBytes(line), *targets_.Layout);
        TRVLayoutInfo& layout = *targets_.Layout;
        if (layout.FirstMarkerListNo >= 0) {
            bool beyond = false;
            layout.FirstMarkerListNo = MapIndex(maps_.List, layout.FirstMarkerListNo, beyond);
        }
    }
    // Kind 6: the documents keep no list of markers.
}

void RecordReader::ReadStyles(int kind, std::string_view line) {
    const TRVFReaderStyleMode mode
        = kind == 1 ? settings_.TextStylesMode : settings_.ParaStylesMode;
    if (mode == rvf_sIgnore || doc_.Style == nullptr) {
        return;
    }
    const std::string bytes = BlockBytes(line);
    if (bytes.empty()) {
        return;
    }
    if (static_cast<uint8_t>(bytes[0]) != kCollectionMarker) {
        Fail("A style collection does not start with its marker");
    }
    TReader reader { std::string_view(bytes) };
    reader.OnReadError = [this](const std::string&) {
        Warn(rvfwUnknownStyleProperties);
        return true;
    };
    TRVStyle& style = *doc_.Style;
    auto apply = [&](auto& current, auto& loaded, std::optional<std::vector<int>>& map,
                     const std::vector<int>* textMap) {
        reader.GetCollection(loaded);
        if (loaded.Count() == 0) {
            return;
        }
        if (takeOver_) {
            current = std::move(loaded);
        } else if (!map) {
            map.emplace();
            current.MergeStyles(loaded, textMap, *map);
        }
    };
    if (kind == 1) {
        TFontInfos loaded;
        apply(style.TextStyles, loaded, maps_.Text, nullptr);
    } else if (kind == 2) {
        TParaInfos loaded;
        apply(style.ParaStyles, loaded, maps_.Para, maps_.Text ? &*maps_.Text : nullptr);
    } else {
        TRVListInfos loaded;
        loaded.RVData = &doc_;
        apply(style.ListStyles, loaded, maps_.List, nullptr);
        style.ListStyles.RVData = &doc_;
    }
}

void RecordReader::ReadBackgroundLine(std::string_view line) {
    if (header_.LineIndex == 0) {
        if (header_.SaveType == rvfsBinary && header_.LineCount > 1) {
            lines_.Mode = TRVFLineMode::BinaryNext;
        }
        return;
    }
    if (header_.LineIndex != 1 || !Option(rvfoLoadBack)) {
        return;
    }
    auto image = std::make_shared<const TGraphic>("TBitmap", BlockBytes(line));
    if (targets_.Background) {
        targets_.Background->Image = std::move(image);
    }
}

} // namespace

void TRVFRecordState::BlockFollows(int lineIndex) {
    if (Header.SaveType == rvfsBinary && lineIndex + 2 == Header.LineCount) {
        LineMode = TRVFLineMode::BinaryNext;
    }
}

std::optional<std::string> TRVFRecordState::BodyBytes(
    const TRVFHeader& header, std::string_view line) {
    if (header.SaveType == rvfsBinary) {
        return std::string(line);
    }
    return RVFHexToBytes(line);
}

TRVFReadStatus InsertRvf(TCustomRVData& document, std::string_view data, int position,
    bool takeOver, const TRVFReadSettings& settings, const TRVFReadTargets& targets, int depth,
    const TRVFStyleMaps* maps) {
    return RecordReader(document, data, takeOver, settings, targets, depth, maps).Run(position);
}

TRVFReadStatus ReadRvf(TCustomRVData& document, std::string_view data,
    const TRVFReadSettings& settings, const TRVFReadTargets& targets, int depth,
    const TRVFStyleMaps* maps) {
    document.Clear();
    return InsertRvf(document, data, 0, true, settings, targets, depth, maps);
}

TRVFReadStatus ReadSubDocument(TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFReadSettings& settings, int depth, const TRVFStyleMaps& maps) {
    int32_t length = 0;
    if (stream.Remaining() < 4 || stream.Read(&length, 4) != 4 || length < 0
        || length > stream.Remaining()) {
        TRVFReadStatus failed;
        failed.Success = false;
        failed.Error = "A nested document is longer than the data";
        return failed;
    }
    // The nested read only looks at the bytes, and the stream outlives it.
    const std::string_view bytes
        = std::string_view(stream.Bytes())
              .substr(static_cast<size_t>(stream.Position()), static_cast<size_t>(length));
    stream.Seek(stream.Position() + length);
    TRVLayoutInfo layout;
    TRVFReadTargets targets;
    targets.Layout = &layout;
    const TRVFReadStatus status = ReadRvf(document, bytes, settings, targets, depth + 1, &maps);
    if (layout.Loaded) {
        document.FirstParaAborted = layout.FirstParaAborted;
        document.FirstMarkerListNo = layout.FirstParaAborted ? layout.FirstMarkerListNo : -1;
        document.FirstMarkerLevel = layout.FirstParaAborted ? layout.FirstMarkerLevel : -1;
        document.LastParaAborted = layout.LastParaAborted;
    }
    return status;
}

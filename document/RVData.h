#pragma once

#include "document/Persistent.h"
#include "document/RVItem.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TRVStyle;

// Reading warnings (a set, cleared at the start of every read).
enum TRVFReadWarning : uint8_t {
    rvfwUnknownPicFmt = 1,
    rvfwUnknownCtrls = 2,
    rvfwConvUnknownStyles = 4,
    rvfwConvLargeImageIdx = 8,
    rvfwConvToUnicode = 16,
    rvfwConvFromUnicode = 32,
    rvfwInvalidPicture = 64,
    rvfwUnknownStyleProperties = 128,
};

// Where a text splits into items: after a paragraph break the next piece starts a
// paragraph; after a line break it starts a new line inside the same paragraph.
struct TRVTextPiece {
    std::string Text;
    enum Break : uint8_t { None, Paragraph, Line } Before = None;
};
// CR LF, CR, LF (and U+2029 in UTF-16) end a paragraph, U+2028 a line; zero bytes or
// units are dropped. UTF-16 text is UTF-16LE bytes.
std::vector<TRVTextPiece> SplitLineBreaks(std::string_view text, bool utf16);

// A document: the ordered items of a view's main document, a table cell or a note.
class TCustomRVData : public TPersistent {
public:
    TCustomRVData();
    ~TCustomRVData() override;
    TCustomRVData(const TCustomRVData&) = delete;
    TCustomRVData& operator=(const TCustomRVData&) = delete;

    int ItemCount() const { return static_cast<int>(Items.size()); }
    TCustomRVItemInfo& Item(int index) { return *Items.at(static_cast<size_t>(index)); }
    const TCustomRVItemInfo& Item(int index) const { return *Items.at(static_cast<size_t>(index)); }
    void Clear();

    // 0 without a style sheet; the style sheet's DefCodePage for a negative index or a
    // style with the default character set; else the code page of the style's charset.
    int GetStyleCodePage(int styleNo) const;

    // Adds text in the given styles at the end, as one text item per paragraph or line:
    // the first continues the current paragraph when continuePara is set.
    void addText(
        std::string_view text, int32_t styleNo, int32_t paraNo, bool utf16, bool continuePara);

    // The view's style sheet; not owned.
    TRVStyle* Style = nullptr;
    std::vector<std::unique_ptr<TCustomRVItemInfo>> Items;
    // A checkpoint stored after the last item.
    std::unique_ptr<TRVCPInfo> NotAddedCP;
    // A nested document may start or end in the middle of a paragraph.
    bool FirstParaAborted = false;
    int32_t FirstMarkerListNo = -1;
    int32_t FirstMarkerLevel = -1;
    bool LastParaAborted = false;
    std::vector<std::string> DocProperties;
    uint8_t RvfReadWarnings = 0;
    // The view's own main document (table cells and notes are not).
    bool IsMainDocument = false;
};

// A stretch of a document's items, from an offset in the first to an offset in the last.
// A text item's offsets run from 1 (before its first character) to its length + 1 (after
// its last); a non-text item's are 0 (before it) and 1 (after it).
struct TRVItemRange {
    int StartItemNo = 0;
    int StartOffs = 0;
    int EndItemNo = 0;
    int EndOffs = 0;
    // The document the indexes refer to when it lies nested in an item of the written one
    // (a selection inside a table cell); none for the written document itself.
    const TCustomRVData* Document = nullptr;
};

// The nested document of a footnote or endnote.
class TRVSubData : public TCustomRVData { };
class TRVNoteData : public TRVSubData { };

// The layout values that a document carries for its view.
struct TRVLayoutInfo {
    int32_t LeftMargin = 0;
    int32_t RightMargin = 0;
    int32_t TopMargin = 0;
    int32_t BottomMargin = 0;
    int32_t MinTextWidth = 0;
    int32_t MaxTextWidth = 0;
    uint8_t BiDiMode = 0;
    bool FirstParaAborted = false;
    bool LastParaAborted = false;
    int32_t FirstMarkerListNo = -1;
    int32_t FirstMarkerLevel = 0;
    bool Loaded = false;
};

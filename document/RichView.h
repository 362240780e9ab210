#pragma once

#include "document/RVData.h"
#include "document/RVStyle.h"

#include <memory>
#include <string>

namespace plat {
class MemoryStream;
}
struct TRVFReadStatus;

// Document options that the reader and writer obey.
enum TRVFOption : uint32_t {
    rvfoSavePicturesBody = 1u << 0,
    rvfoSaveControlsBody = 1u << 1,
    rvfoIgnoreUnknownPicFmt = 1u << 2,
    rvfoIgnoreUnknownCtrls = 1u << 3,
    rvfoConvUnknownStylesToZero = 1u << 4,
    rvfoConvLargeImageIdxToZero = 1u << 5,
    rvfoSaveBinary = 1u << 6,
    rvfoUseStyleNames = 1u << 7,
    rvfoSaveBack = 1u << 8,
    rvfoLoadBack = 1u << 9,
    rvfoSaveTextStyles = 1u << 10,
    rvfoSaveParaStyles = 1u << 11,
    rvfoSaveLayout = 1u << 12,
    rvfoLoadLayout = 1u << 13,
    rvfoSaveDocProperties = 1u << 14,
    rvfoLoadDocProperties = 1u << 15,
};
// The options of every view of the system that holds log bodies.
inline constexpr uint32_t kLogBodyRvfOptions = rvfoSavePicturesBody | rvfoSaveControlsBody
    | rvfoSaveBinary | rvfoSaveBack | rvfoLoadBack | rvfoSaveTextStyles | rvfoSaveParaStyles
    | rvfoSaveLayout | rvfoLoadLayout;

enum TRVFReaderStyleMode : uint8_t { rvf_sIgnore, rvf_sInsertMap, rvf_sInsertMerge };

enum TBackgroundStyle : uint8_t {
    bsNoBitmap,
    bsStretched,
    bsTiled,
    bsTiledAndScrolled,
    bsCentered,
    bsTopLeft,
    bsTopRight,
    bsBottomLeft,
    bsBottomRight,
};

struct TRVBackground {
    TBackgroundStyle Style = bsNoBitmap;
    std::shared_ptr<const TGraphic> Image;
};

// What a rich-text view holds, without the widget: its main document, its style sheet,
// colour, background, layout values and document options. Widgets show it through the
// view layer; text is decoded only there.
class TCustomRichView {
public:
    TCustomRichView() {
        RVData.Style = &Style;
        RVData.IsMainDocument = true;
    }
    TCustomRichView(const TCustomRichView&) = delete;
    TCustomRichView& operator=(const TCustomRichView&) = delete;

    // Reading replaces the document, its styles, colour, background and layout; the status
    // tells a damaged document from a whole one. Reads from the stream's position to its end.
    TRVFReadStatus ReadRvfStream(plat::MemoryStream& stream);
    // A file that cannot be opened gives a failed status.
    TRVFReadStatus ReadRvfFile(const std::string& fileName);
    // Reads into the document at an item position, merging the loaded styles.
    TRVFReadStatus InsertRvfStream(plat::MemoryStream& stream, int position);
    void ApplyLayoutInfo(const TRVLayoutInfo& layout);
    TRVLayoutInfo MakeLayoutInfo() const;
    // The whole document, or only the selection when one is given (how the view finds it
    // is the view's business).
    bool WriteRvfStream(plat::MemoryStream& stream, const TRVItemRange* selection = nullptr) const;
    // The file is replaced only by a complete document: a failed write keeps the old one.
    bool WriteRvfFile(const std::string& fileName, const TRVItemRange* selection = nullptr) const;

    TCustomRVData RVData;
    TRVStyle Style;
    int32_t Color = clNone;
    TRVBackground Background;
    int32_t LeftMargin = 0;
    int32_t RightMargin = 0;
    int32_t TopMargin = 0;
    int32_t BottomMargin = 0;
    int32_t MinTextWidth = 0;
    int32_t MaxTextWidth = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    uint32_t RVFOptions = kLogBodyRvfOptions;
    TRVFReaderStyleMode RVFTextStylesReadMode = rvf_sInsertMerge;
    TRVFReaderStyleMode RVFParaStylesReadMode = rvf_sInsertMerge;
};

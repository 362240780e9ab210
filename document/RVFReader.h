#pragma once

#include "document/RichView.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class MemoryStream;
}

// What one read reports: a damaged document (Success false: the items read before the
// fault stay in the document) is told apart from a whole one, with the reading warnings.
struct TRVFReadStatus {
    bool Success = true;
    uint8_t Warnings = 0;
    int ItemsRead = 0;
    // The version line names a format newer than this reader's, which read it as its own.
    bool UnknownVersion = false;
    // Why a read failed; empty on success.
    std::string Error;
    bool Damaged() const { return !Success; }
};

// The document options and style read modes a read obeys.
struct TRVFReadSettings {
    uint32_t Options = kLogBodyRvfOptions;
    TRVFReaderStyleMode TextStylesMode = rvf_sInsertMerge;
    TRVFReaderStyleMode ParaStylesMode = rvf_sInsertMerge;
};

// What a read may change besides the document; each is optional.
struct TRVFReadTargets {
    int32_t* Color = nullptr;
    TRVBackground* Background = nullptr;
    TRVLayoutInfo* Layout = nullptr;
};

// The versions this reader knows: up to 1.3, the one the writer emits.
constexpr bool IsKnownRvfVersion(int32_t version, int32_t subVersion) {
    return version >= 0 && version <= 1 && subVersion >= 0 && subVersion <= 3;
}

// Nested documents (table cells, notes) read at most this deep.
inline constexpr int kMaxRvfNesting = 16;

// Reads the records into the document at position (clamped to the item count); takeOver
// replaces the style sheet's collections with loaded ones, otherwise they are merged and
// the read items renumbered. A nested document is read at depth + 1 with the maps of the
// read around it.
TRVFReadStatus InsertRvf(TCustomRVData& document, std::string_view data, int position,
    bool takeOver, const TRVFReadSettings& settings, const TRVFReadTargets& targets, int depth = 0,
    const TRVFStyleMaps* maps = nullptr);
// Clears the document, then inserts at 0 taking styles over.
TRVFReadStatus ReadRvf(TCustomRVData& document, std::string_view data,
    const TRVFReadSettings& settings, const TRVFReadTargets& targets, int depth = 0,
    const TRVFStyleMaps* maps = nullptr);
// A table cell's document: a 32-bit length and that many bytes from the stream's position,
// read with a fresh layout record whose paragraph-continuation part is applied.
TRVFReadStatus ReadSubDocument(TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFReadSettings& settings, int depth, const TRVFStyleMaps& maps);

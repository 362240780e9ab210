#pragma once

#include "document/RichView.h"

#include <cstdint>
#include <string>

namespace plat {
class MemoryStream;
}

// What a write puts around the items; layout and background are optional.
struct TRVFWriteSettings {
    uint32_t Options = kLogBodyRvfOptions;
    const TRVLayoutInfo* Layout = nullptr;
    const TRVBackground* Background = nullptr;
    int32_t Color = clNone;
};

// Writes the whole document at the stream's position: nothing for a document without
// items, else the version line, the document records and the items, consecutive equal
// paragraphs grouped into one text-run record. False, with the reason in error, when
// writing raised an error; what was written stays in the stream.
bool WriteRvfRecords(const TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFWriteSettings& settings, std::string* error = nullptr);
// A table cell's document: a 32-bit length, then the document written with no layout, no
// background and colour none.
bool WriteSubDocument(const TCustomRVData& document, plat::MemoryStream& stream, uint32_t options);

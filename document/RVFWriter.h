#pragma once

#include "document/RichView.h"

#include <cstdint>
#include <string>

namespace plat {
class MemoryStream;
}

// How much of a document one write covers.
enum class TRVFSaveMode : uint8_t {
    Whole,
    // The range: a selection, without background and layout.
    Selection,
    // The range as one page of a paginated view: the layout record tells whether the page
    // starts or ends inside a paragraph, list markers restart at the numbers they show.
    Page,
    // A nested document (a table cell) written while a page is written.
    PagePart,
};

// What a write puts around the items; layout and background are optional.
struct TRVFWriteSettings {
    uint32_t Options = kLogBodyRvfOptions;
    const TRVLayoutInfo* Layout = nullptr;
    const TRVBackground* Background = nullptr;
    int32_t Color = clNone;
    TRVFSaveMode Mode = TRVFSaveMode::Whole;
    // The selection or the page; the whole document in the other modes.
    TRVItemRange Range;
};

// Writes the document, or the range its mode asks for, at the stream's position: nothing
// for a document without items, else the version line, the document records and the
// items, consecutive equal paragraphs grouped into one text-run record; a text item only
// partly in the range is written as a one-line run of its part. False, with the reason in
// error, when writing raised an error (a range outside the document included); what was
// written stays in the stream.
bool WriteRvfRecords(const TCustomRVData& document, plat::MemoryStream& stream,
    const TRVFWriteSettings& settings, std::string* error = nullptr);
// A table cell's document: a 32-bit length, then the document written with no layout, no
// background and colour none, as a part of a page while a page is written.
bool WriteSubDocument(const TCustomRVData& document, plat::MemoryStream& stream, uint32_t options,
    bool pageSave = false);

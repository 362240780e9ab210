#pragma once

#include "document/RichView.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rvftest {

// Every stored field of the document's items and its trailing checkpoint, one item per
// line, so that two documents compare by text and a failure shows where they differ.
std::string Describe(const TCustomRVData& doc);
// The view's own stored values (colour, background, margins) and its style counts.
std::string DescribeView(const TCustomRichView& view);

// A view with text styles (0 default code page, 1 cp1251, 2 UTF-16), paragraph styles
// and list styles, as the generated documents use them.
void AddStyles(TCustomRichView& view, int paraStyles = 3, int listStyles = 2);

// A seeded random document: paragraph and run mixes, tags with CR LF and quotes, hints,
// checkpoints (also trailing), UTF-16 and cp1251 runs, list markers, breaks and tabs,
// pictures, labels, sequences, and footnotes and endnotes (their documents holding note
// references), numbered as a read numbers them.
void Generate(TCustomRichView& view, uint32_t seed, int paragraphs);

// A tiny picture of the class encoded now in its format ("png", "jpeg", "bmp", "ico"), or
// for "gif", which Qt only reads, written by hand.
std::shared_ptr<const TGraphic> EncodedPicture(const char* className, const char* format);

} // namespace rvftest

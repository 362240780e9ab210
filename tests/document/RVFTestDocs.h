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
// checkpoints (also trailing), UTF-16 and cp1251 runs, list markers, breaks and tabs.
void Generate(TCustomRichView& view, uint32_t seed, int paragraphs);

} // namespace rvftest

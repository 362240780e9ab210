#pragma once

#include "document/RVTable.h"
#include "document/RichView.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace rvftest {

// Every stored value of a table: its properties, rows, spans and cells with their
// documents, so that two tables compare by text.
std::string DescribeTable(const TRVTableItemInfo& table);

// A random table for the round trip: random properties and row values, merged cells, and
// cells holding small documents in the view's styles, some with tables nested up to depth
// levels deep.
std::unique_ptr<TRVTableItemInfo> GenerateTable(
    TCustomRichView& view, std::mt19937& rng, int32_t paraNo, int depth = 2);

} // namespace rvftest

#pragma once

// The peer's reading of the formula grid save (8,48): "VERSION", "CNT", then per container
// its project, number and values.

#include "tests/peer/PeerCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

struct FormulaSaveRow {
    int32_t prjNo = 0;
    int32_t no = 0;
    std::string values;
};

struct FormulaSave {
    int32_t version = 0;
    std::vector<FormulaSaveRow> rows;
};

// Nothing unless the parameters hold exactly "VERSION", "CNT" and that many rows.
std::optional<FormulaSave> DecodeFormulaSave(const Packet& request);

} // namespace peer

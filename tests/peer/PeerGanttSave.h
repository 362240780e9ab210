#pragma once

// The peer's reading of the Gantt save (8,18): "CNT", then ten untagged fields per container.

#include "tests/peer/PeerCodec.h"
#include "tests/peer/ProjectInfoGen.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

struct GanttSaveTarget {
    int32_t prjNo = 0;
    int32_t no = 0;
    std::string start; // 8 digits
    std::string end;
    bool useWorkingDays = false;
    uint16_t workingDays = 0;
    bool useActual = false;
    std::string actualEnd;
    uint16_t actualDays = 0;
    uint8_t type = 0;
};

// Nothing unless the parameters hold exactly "CNT" and that many containers, each field of
// its kind in order.
std::optional<std::vector<GanttSaveTarget>> DecodeGanttSave(const Packet& request);
// The saved values become the container's.
void ApplyGanttSave(const GanttSaveTarget& target, ContainerSpec& container);

} // namespace peer

/*
 * Decodes the Gantt save into one target per container and copies such a target into a container's
 * date fields. The total number of fields is settled first, so the row loop can index without
 * further checks.
 */
#include "tests/peer/PeerGanttSave.h"

namespace peer {

std::optional<std::vector<GanttSaveTarget>> DecodeGanttSave(const Packet& request) {
    const auto fields = ParseRecord(request.params.value_or(std::string()));
    if (!fields || fields->empty()) {
        return std::nullopt;
    }
    const Field& count = fields->front();
    // A negative count is refused before the cast to size_t would turn it into a huge number. A
    // count of 2 needs 1 + 10 * 2 = 21 fields.
    if (count.tagKind != 1 || count.name != "CNT" || count.type != TypeInteger || count.AsInt() < 0
        || fields->size() != 1 + 10 * static_cast<size_t>(count.AsInt())) {
        return std::nullopt;
    }
    // The kinds in the order of the indexes f[0] to f[9] read below; the two must change together.
    static constexpr uint8_t kinds[10] = { TypeInteger, TypeInteger, TypeDate, TypeDate, TypeBool,
        TypeWord, TypeBool, TypeDate, TypeWord, TypeByte };
    std::vector<GanttSaveTarget> targets;
    for (size_t at = 1; at < fields->size(); at += 10) {
        const Field* f = &(*fields)[at];
        for (int i = 0; i < 10; ++i) {
            // One field of the wrong kind drops the whole save, including rows already read.
            if (f[i].tagKind != 0 || f[i].type != kinds[i]) {
                return std::nullopt;
            }
        }
        GanttSaveTarget t;
        t.prjNo = static_cast<int32_t>(f[0].AsInt());
        t.no = static_cast<int32_t>(f[1].AsInt());
        t.start = f[2].AsText();
        t.end = f[3].AsText();
        t.useWorkingDays = f[4].AsInt() != 0;
        t.workingDays = static_cast<uint16_t>(f[5].AsInt());
        t.useActual = f[6].AsInt() != 0;
        t.actualEnd = f[7].AsText();
        t.actualDays = static_cast<uint16_t>(f[8].AsInt());
        t.type = static_cast<uint8_t>(f[9].AsInt());
        targets.push_back(std::move(t));
    }
    return targets;
}

// Project and container number are not copied: the caller has to pick the container that matches
// them.
void ApplyGanttSave(const GanttSaveTarget& t, ContainerSpec& c) {
    c.startDate = t.start;
    c.endDate = t.end;
    c.useWorkingDays = t.useWorkingDays;
    c.workingDays = t.workingDays;
    c.useActual = t.useActual;
    c.actualEndDate = t.actualEnd;
    c.actualDays = t.actualDays;
    c.dateKind = t.type;
}

} // namespace peer

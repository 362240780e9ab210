#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>

// Reads up to count untagged sub-records from the reply's position, each into a new entry
// (its ReadFromStream over the sub-record). The count is the server's word: the reply's end,
// or a field there that is tagged or not a sub-record, ends the run.
// The field at the record's position has no tag: it belongs to a run of untagged entries,
// not to the named fields after it.
inline bool AtUntaggedField(const TStreamData& record) {
    const std::string_view bytes = record.Stream().Bytes();
    const auto at = static_cast<size_t>(record.Position());
    return at < bytes.size() && (static_cast<uint8_t>(bytes[at]) >> 5) == stkNone;
}

// One untagged field through read; false when none stands there or when it is of another
// type, which the read leaves where it is (a loop over a server's count must end there).
template <class Read>
bool ReadUntagged(TStreamData& record, Read read) {
    if (!AtUntaggedField(record)) {
        return false;
    }
    const int64_t at = record.Position();
    read();
    return record.Position() != at;
}

// Each entry made by make (a pointer that owns it), read, then given to keep.
template <class Make, class Keep>
void ReadRepoSubRecordsMadeBy(TStreamData& reply, int64_t count, Make make, Keep keep) {
    for (int64_t i = 0; i < count && AtUntaggedField(reply); ++i) {
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            return;
        }
        TStreamData record(bytes);
        auto entry = make();
        entry->ReadFromStream(record);
        keep(std::move(entry));
    }
}

template <class Entry, class Keep>
void ReadRepoSubRecords(TStreamData& reply, int64_t count, Keep keep) {
    ReadRepoSubRecordsMadeBy(
        reply, count, [] { return std::make_unique<Entry>(); }, std::move(keep));
}

#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>

// Reads up to count untagged sub-records from the reply's position, each into a new entry
// (its ReadFromStream over the sub-record). The count is the server's word: the reply's end,
// or a field there that is not a sub-record, ends the run.
template <class Entry, class Keep>
void ReadRepoSubRecords(TStreamData& reply, int64_t count, Keep keep) {
    for (int64_t i = 0; i < count && !reply.AtEnd(); ++i) {
        plat::MemoryStream bytes;
        if (!reply.ReadStream(bytes)) {
            return;
        }
        TStreamData record(bytes);
        auto entry = std::make_unique<Entry>();
        entry->ReadFromStream(record);
        keep(std::move(entry));
    }
}

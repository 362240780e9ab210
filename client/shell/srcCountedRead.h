#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <utility>

// Reads the entries of a count that came from a file or the server: read() reads one
// entry at the record's position and returns it, keep() takes it. The loop ends at the end
// of the record and at an entry that consumed no byte (a field of another kind there), so
// a damaged count can neither spin nor fill memory with empty entries.
template <class Read, class Keep>
void ReadCountedEntries(TStreamData& data, int64_t count, Read read, Keep keep) {
    for (int64_t i = 0; i < count && !data.AtEnd(); ++i) {
        const int64_t start = data.Position();
        auto entry = read();
        if (data.Position() == start) {
            return;
        }
        keep(std::move(entry));
    }
}

// Reading a settings-sized record in the order it was written: by name against by
// position. Names are checked at the position first, so the two should stay close.
#include "foundation/Unit_Strm.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writer, reader and item count share this number, so one pass reads exactly the fields that were
// written.
constexpr int FieldCount = 500;

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < FieldCount; ++i) {
        char buf[16];
        // Three padded digits give names of equal length, FIELD_000 to FIELD_499: nine characters
        // and the terminator, which fit the 16 bytes.
        std::snprintf(buf, sizeof buf, "FIELD_%03d", i);
        names.emplace_back(buf);
    }
    return names;
}

// The type of field i depends on i % 6 alone, and ReadField repeats the same cases. Both switches
// must change together, since a read by position has no name to go by. Field 8, for example, gives
// 8 % 6 = 2 and is a byte holding 8.
void Build(TStreamData& r, const std::vector<std::string>& names) {
    for (int i = 0; i < FieldCount; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        switch (i % 6) {
        case 0:
            r.WriteIntegerByName(i * 1000, name);
            break;
        case 1:
            r.WriteWordByName(static_cast<uint16_t>(i), name);
            break;
        case 2:
            // The cast keeps the low eight bits: field 260 stores 4.
            r.WriteByteByName(static_cast<uint8_t>(i), name);
            break;
        case 3:
            r.WriteBoolByName(i % 2 == 0, name);
            break;
        case 4:
            r.WriteStringByName("value of " + name, name);
            break;
        default:
            r.WriteDateTimeByName(45356.5 + i, name);
            break;
        }
    }
}

// Reads field i by its name or, with byName off, as the next field (id -1).
int64_t ReadField(TStreamData& r, int i, const std::string& name, bool byName) {
    switch (i % 6) {
    case 0:
        return byName ? r.ReadIntegerByName(name) : r.ReadInteger();
    case 1:
        return byName ? r.ReadWordByName(name) : r.ReadWord();
    case 2:
        return byName ? r.ReadByteByName(name) : r.ReadByte();
    case 3:
        return byName ? r.ReadBoolByName(name) : r.ReadBool();
    case 4:
        // The length stands in for the text, so that a string field adds to the sum like a number.
        return static_cast<int64_t>(
            byName ? r.ReadStringByName(name).size() : r.ReadString().size());
    default:
        return static_cast<int64_t>(byName ? r.ReadDateTimeByName(name) : r.ReadDateTime());
    }
}

void ReadAll(benchmark::State& state, bool byName) {
    const std::vector<std::string> names = Names();
    TStreamData r;
    Build(r, names);
    for (auto _ : state) {
        // The record is built once, outside the timed loop. Without the rewind a second pass by
        // position would start behind the last field.
        r.Rewind();
        int64_t sum = 0;
        for (int i = 0; i < FieldCount; ++i) {
            sum += ReadField(r, i, names[static_cast<size_t>(i)], byName);
        }
        // Using the sum keeps the compiler from dropping the reads.
        benchmark::DoNotOptimize(sum);
    }
    // Counts fields and not passes, so the reported rate is per field read.
    state.SetItemsProcessed(state.iterations() * FieldCount);
}

void BM_ReadInOrderByName(benchmark::State& state) {
    ReadAll(state, true);
}
void BM_ReadInOrderByPosition(benchmark::State& state) {
    ReadAll(state, false);
}

} // namespace

BENCHMARK(BM_ReadInOrderByName);
BENCHMARK(BM_ReadInOrderByPosition);
BENCHMARK_MAIN();

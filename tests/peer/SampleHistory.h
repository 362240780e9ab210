#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

namespace sample {
// The Apollo container whose history is empty; every other sample container has
// HistoryEntries, and one made since the start none.
constexpr int32_t EmptyHistoryTaskNo = 2;
constexpr int HistoryEntries = 12;
} // namespace sample

struct HistoryEntry {
    int32_t no = 0;
    std::string date; // YYYYMMDDhhnnss
    std::string user;
    std::string description; // lines end in CR LF
};

// The sample history of a container.
std::vector<HistoryEntry> SampleHistory(int32_t taskNo);
// The (8,53) reply parameters: "CNT", then each entry's four untagged fields.
std::string HistoryReply(const std::vector<HistoryEntry>& entries);

// (8,53) lists and (8,54) deletes the history of Apollo's containers, which the peer keeps
// as the deletes change it; another project gets status -1.
void InstallSampleHistory(TestPeer& peer);

} // namespace peer

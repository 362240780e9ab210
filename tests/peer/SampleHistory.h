#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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

// The history of Apollo's containers as the peer keeps it: the sample's, less what was
// deleted, and what was done to them since the start, noted as it is done.
class HistoryBook {
public:
    std::vector<HistoryEntry> Of(int32_t taskNo);
    // Today, by the sample user of that number.
    void Note(int32_t taskNo, int32_t userNo, const std::string& description);
    // Every entry, or those numbered.
    void Delete(int32_t taskNo, bool all, const std::vector<int64_t>& numbers);

private:
    std::vector<HistoryEntry>& keptLocked(int32_t taskNo);

    std::mutex mutex_;
    std::map<int32_t, std::vector<HistoryEntry>> kept_;
    int32_t nextNo_ = 1000;
};

// (8,53) lists and (8,54) deletes the history of Apollo's containers in the book; another
// project gets status -1.
void InstallSampleHistory(
    TestPeer& peer, std::shared_ptr<HistoryBook> book = std::make_shared<HistoryBook>());

} // namespace peer

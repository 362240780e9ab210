#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peer {

// Every user's memos for the run of the peer, as the memo commands change them.
class MemoStore {
public:
    struct Memo {
        int32_t no = 0;
        std::string title;
        std::string date; // 14 digits
        int32_t order = 0;
        std::string look; // header fields 5 to 17, as sent
        std::string text; // the lines, each followed by CR LF
    };

    // The list in the order the client shows it: the highest order first.
    std::vector<Memo> List(int32_t userNo) const;
    void Put(int32_t userNo, Memo memo);
    // The new memo with its number, order and date.
    Memo Add(int32_t userNo, Memo memo, const std::string& now);
    // The new date; nothing for a memo the user does not have.
    std::optional<std::string> Modify(int32_t userNo, Memo memo, const std::string& now);
    std::optional<Memo> Find(int32_t userNo, int32_t no) const;
    void Delete(int32_t userNo, const std::vector<int32_t>& numbers);
    // Renumbers as the server does when a memo moves above (up) or below its target.
    bool Move(int32_t userNo, int32_t sourceNo, int32_t targetNo, bool up);

private:
    mutable std::mutex mutex_;
    std::map<int32_t, std::vector<Memo>> memos_;
    int32_t next_ = 100;
};

// The 14 digits of a local time.
std::string DigitsOf(std::time_t when);

// One memo header as the wire carries it: the 17 untagged fields.
std::string MemoRecord(const MemoStore::Memo& memo);

// alice's "Call bob" (a once alarm long past) and "Plan week" (weekly), "Stand-up" whose
// once alarm rings at alarmDigits, and a memo each for bob and carol, with their texts.
std::shared_ptr<MemoStore> SampleMemoStore(const std::string& alarmDigits);

// Answers (9,1) ... (9,7) from the store for the user of each request.
void InstallSampleMemos(TestPeer& peer, std::shared_ptr<MemoStore> store);

} // namespace peer

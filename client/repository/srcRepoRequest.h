#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TSockThread;

// The request packet of a worker made (7, sub) with the main project number as "PRJNO";
// the rest of its fields go into the record returned.
TStreamData& NewRepoRequest(TSockThread* thread, uint16_t sub, int32_t mainPrjNo);

// What a failed repository request writes: the command's name for a failed send, the
// operation for status -34 and for any other status, and the failure box's text.
struct TRepoRequestTexts {
    std::string command;
    std::string loginOperation;
    std::string operation;
    std::string failureText;
    // When set, status -41 logs and shows this instead.
    std::string notFoundText;
    // When set, status -41 logs and shows what it makes of the reply (an "IDX" names the
    // directory).
    std::function<std::string(TStreamData& reply)> NotFoundOf;
};

// The -41 text "Directory does not exist (%s)" naming the entry at the reply's "IDX"; a
// negative one names belowZero, or without it the first entry.
std::function<std::string(TStreamData& reply)> NotFoundAtIndex(
    std::vector<std::string> names, std::optional<std::string> belowZero);

// Directories a request names: "CNT", then each one's root number and numbers path. A
// target has `dir`, `rootNo` and `numbers`.
template <class Target>
void WriteDirTargets(TStreamData& request, const std::vector<Target>& targets) {
    request.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    for (const Target& target : targets) {
        request.WriteInteger(target.rootNo);
        request.WriteString(target.numbers);
    }
}
// The -41 text naming the target at the reply's "IDX".
template <class Target>
std::function<std::string(TStreamData& reply)> TargetNotFound(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& target : targets) {
        names.push_back(target.dir->Name);
    }
    return NotFoundAtIndex(std::move(names), std::nullopt);
}

// Sends the request and reads the reply into the thread's reply packet, rewound; false,
// with the failure's log line and box, unless the reply's status is 1.
bool RepoExchange(TSockThread* thread, const TRepoRequestTexts& texts);

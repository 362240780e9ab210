#pragma once

#include "client/session/srcWorkerExchange.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TSockThread;

inline constexpr char SelectOther[] = "Please Select Other Directory";
inline constexpr char LoadServerCaption[] = "Load Server (This may take several minutes)...";

// The status line of a worker that runs in the progress window; nothing for another.
void SetTransferStatus(TSockThread* thread, const std::string& text);

// The request packet of a worker made (7, sub) with the main project number as "PRJNO";
// the rest of its fields go into the record returned.
TStreamData& NewRepoRequest(TSockThread* thread, uint16_t sub, int32_t mainPrjNo);

// Status -41 reported as the text given, in the log and the box.
TStatusFailure RepoNotFound(std::string text);
// Status -41 reported as "Directory does not exist (%s)" naming the entry at the reply's
// "IDX"; a negative one names belowZero, or without it the first entry.
TStatusFailure NotFoundAtIndex(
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
// Status -41 reported naming the target at the reply's "IDX".
template <class Target> TStatusFailure TargetNotFound(const std::vector<Target>& targets) {
    std::vector<std::string> names;
    for (const Target& target : targets) {
        names.push_back(target.dir->Name);
    }
    return NotFoundAtIndex(std::move(names), std::nullopt);
}

#pragma once

// Where logs go in a container's list, as a server orders them: the manifest logs first, then
// the threads, each thread's first log followed by its replies.

#include "tests/peer/SampleLogs.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace peer {

// The index after the log at index and the replies below it (the logs that follow it in its
// thread at a greater depth).
size_t EndOfReplies(const std::vector<SampleLog>& list, size_t index);

// Puts the group (logs in list order, numbered) into the list. At a target of the group's
// kind: 'U' above the target, 'D' after the target and its replies, 'R' there as replies to
// the target. Without one a reply goes to the end of its thread when the list holds it, and
// anything else after the last log of its kind. Depths and thread numbers follow the place:
// a log of depth 0 starts a thread of its own. Each thread's reply sequence is its order.
void PlaceLogs(std::vector<SampleLog>& list, std::vector<SampleLog> group,
    const std::optional<LogPosition>& at);

} // namespace peer

#pragma once

// The peer's side of the log search (8,47): reading the request and making the reply.

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace peer {

using TaskPair = std::pair<int32_t, int32_t>; // project number, container number

struct TaskLogSearchRequest {
    std::vector<int32_t> projects; // "PRJNOS", a long string of numbers joined by ","
    std::string logOpt; // the bytes of the "LOG_OPT" sub-record
};

// Nothing unless the request holds both fields with their types and PRJNOS parses.
std::optional<TaskLogSearchRequest> DecodeTaskLogSearch(const Packet& request);

// "TASK_CNT", then the pairs untagged.
Packet TaskLogSearchReply(int8_t status, const std::vector<TaskPair>& pairs);

// Answers with the pairs of the projects the request names, in the given order; a request
// it cannot read is answered with status -1.
TestPeer::Responder TaskLogSearchResponder(std::vector<TaskPair> logsFound);

} // namespace peer

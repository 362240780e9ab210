/*
 * Reads the log filter's request, a comma-separated project list with log criteria, and builds the
 * reply of project and container pairs. The responder here answers from a list fixed at its
 * creation: it checks that the request can be decoded and filters by project, but does not
 * evaluate the criteria.
 */
#include "tests/peer/PeerTaskSearch.h"

#include <algorithm>
#include <charconv>

namespace peer {

namespace {

constexpr uint16_t CmdProject = 8;
constexpr uint16_t SubSearchTaskLog = 47;

// Empty text is a valid empty list, while an empty part is an error: "12,7" gives 12 and 7, but
// "12,,7" and "12," give nothing.
std::optional<std::vector<int32_t>> ParseNumbers(const std::string& text) {
    std::vector<int32_t> numbers;
    if (text.empty()) {
        return numbers;
    }
    size_t at = 0;
    for (;;) {
        // Without a further comma, find returns npos, which min turns into the end of the text.
        const size_t comma = std::min(text.find(',', at), text.size());
        int32_t value = 0;
        const char* first = text.data() + at;
        const char* last = text.data() + comma;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // from_chars stops at the first character that does not fit, so the end pointer must be
        // compared to refuse "7x". Numbers beyond 32 bits are reported through ec.
        if (first == last || ec != std::errc() || ptr != last) {
            return std::nullopt;
        }
        numbers.push_back(value);
        if (comma == text.size()) {
            return numbers;
        }
        at = comma + 1;
    }
}

} // namespace

std::optional<TaskLogSearchRequest> DecodeTaskLogSearch(const Packet& request) {
    if (request.mainCmd != CmdProject || request.subCmd != SubSearchTaskLog || !request.params) {
        return std::nullopt;
    }
    const auto fields = ParseRecord(*request.params);
    if (!fields) {
        return std::nullopt;
    }
    const Field* prjNos = FindNamed(*fields, "PRJNOS");
    const Field* logOpt = FindNamed(*fields, "LOG_OPT");
    if (!prjNos || prjNos->type != 8 || !logOpt || logOpt->type != 17) {
        return std::nullopt;
    }
    auto projects = ParseNumbers(prjNos->AsText());
    if (!projects) {
        return std::nullopt;
    }
    return TaskLogSearchRequest { std::move(*projects), logOpt->AsRecord() };
}

Packet TaskLogSearchReply(int8_t status, const std::vector<TaskPair>& pairs) {
    RecordWriter w;
    // The count is written even when it is 0, as in the failure reply.
    w.Integer(static_cast<int32_t>(pairs.size()), "TASK_CNT");
    for (const auto& [prjNo, taskNo] : pairs) {
        w.Integer(prjNo).Integer(taskNo);
    }
    Packet reply;
    reply.mainCmd = CmdProject;
    reply.subCmd = SubSearchTaskLog;
    reply.status = status;
    reply.params = w.Bytes();
    return reply;
}

TestPeer::Responder TaskLogSearchResponder(std::vector<TaskPair> logsFound) {
    return [logsFound = std::move(logsFound)](const Packet& request) -> Script {
        const auto asked = DecodeTaskLogSearch(request);
        if (!asked) {
            return { Step::Reply(TaskLogSearchReply(-1, {})) };
        }
        std::vector<TaskPair> pairs;
        // Walks the stored pairs, not the asked numbers, so their order is kept and a project
        // asked for twice does not double its pairs.
        std::copy_if(
            logsFound.begin(), logsFound.end(), std::back_inserter(pairs), [&](const TaskPair& p) {
                return std::find(asked->projects.begin(), asked->projects.end(), p.first)
                    != asked->projects.end();
            });
        return { Step::Reply(TaskLogSearchReply(1, pairs)) };
    };
}

} // namespace peer

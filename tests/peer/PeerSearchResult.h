#pragma once

// The peer's side of the search window: its project list (11,1) and its search (11,2).

#include "tests/peer/PeerTaskSearch.h"
#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace peer {

struct SearchResultRequest {
    bool task = false;
    bool log = false;
    std::vector<int32_t> projects; // "PROJ": a count, then the numbers, untagged
    std::optional<std::string> logOpt; // the bytes of "LOG_OPT" when sent
};

// Nothing unless "TASK", "LOG" and "PROJ" are there with their types and PROJ is whole.
std::optional<SearchResultRequest> DecodeSearchResult(const Packet& request);
// The keywords (the second field) of a log-criteria record; nothing when it is damaged.
std::optional<std::vector<std::string>> LogOptionKeywords(const std::string& logOpt);

struct SearchProject {
    int32_t prjNo;
    std::string info; // "PrjInfo", "USERS" and "TASKS"
};
// "TASK_CNT" with its pairs, then "PRJ_CNT" with each project's number and record.
Packet SearchResultReply(
    int8_t status, const std::vector<TaskPair>& pairs, const std::vector<SearchProject>& projects);

// A searchable project as the list (11,1) sends it.
struct SearchListEntry {
    int32_t prjNo;
    int32_t mainPrjNo;
    std::string name;
    bool enabled;
};
Packet SearchProjectListReply(int8_t status, const std::vector<SearchListEntry>& projects);

class LogStore;

// The stand-alone peer: (11,1) lists the sample projects; (11,2) sends the asked projects'
// containers and, with log criteria, the containers with a log whose title holds a keyword;
// (8,47) sends those containers alone. Given what "Apollo" holds now, its containers are
// those, else the sample's; given a log store, its logs, else the sample's.
void InstallSampleSearch(TestPeer& peer,
    std::function<std::vector<ContainerSpec>()> liveApollo = {},
    std::shared_ptr<LogStore> logs = {});

} // namespace peer

#pragma once

#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace peer {

// One row of the server's project list.
struct ProjectListEntry {
    int32_t prjNo = 0;
    int32_t mainPrjNo = 0;
    int32_t prjOrder = 0;
    int32_t subOrder = 0;
    std::string name;
    bool enabled = true;
    uint8_t status = 0;
};

// The 11 untagged fields of a project record, and the 13 of a project-list record.
std::string ProjectDataRecord(const ProjectListEntry& entry);
std::string ProjectListItemRecord(const ProjectListEntry& entry);
// The body of a good (8,1) reply: "TOTAL", "ROWS", the records, then "DELETED" with its date,
// "CNT" and the pairs. Dates are 14 digits YYYYMMDDhhnnss.
std::string ProjectListReply(int32_t total, const std::vector<ProjectListEntry>& rows,
    const std::string& delDate, const std::vector<std::pair<int32_t, int32_t>>& deleted);

namespace sample {
// The rows of the Projects page unless asked for another number: three pages of 20.
constexpr int ListedProjects = 45;
} // namespace sample

// The sample's projects in list order: "Apollo" with its child "Apollo Lander", a disabled
// project, "Saturn", then generated main projects up to count rows.
std::vector<ProjectListEntry> SampleProjectList(int count);
// The project of that number as a list names it now; none for one it does not hold.
using ProjectLookup = std::function<std::optional<ProjectListEntry>(int32_t prjNo)>;
// The sample list of ListedProjects rows, as it stands before any request changed it.
std::optional<ProjectListEntry> FindSampleProject(int32_t prjNo);
// The sample list of count rows, kept in memory: (8,1) answers it page by page with the
// pairs given as "DELETED", (8,36) and (8,37) move its rows, (8,3) adds to it and the
// delete chain (8,39), (7,19), (8,40), (8,41) removes from it, all on this peer; (11,1)
// lists it for the search windows. The lookup finds its projects as they stand, so that
// the servers that open them agree with the list.
ProjectLookup InstallSampleProjectList(
    TestPeer& peer, int count, std::vector<std::pair<int32_t, int32_t>> deleted = {});

} // namespace peer

#pragma once

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace peer {

namespace sample {
// Beside "Apollo": its sub-project "Apollo Lander", a disabled project and a project of
// 100,000 containers.
constexpr int32_t LanderPrjNo = 2;
constexpr int32_t DisabledPrjNo = 3;
constexpr int32_t LargePrjNo = 4;
} // namespace sample

// A sample project the main peer names: its main project, and whether it may be opened.
struct SampleProjectEntry {
    int32_t prjNo;
    int32_t mainPrjNo;
    bool enabled;
};
// None for a project the sample does not have.
std::optional<SampleProjectEntry> FindSampleProject(int32_t prjNo);

// The containers of sample project "Apollo": five levels below its root, bob's entries on
// some branches, mini-tree roots and both icon modes.
ProjectInfo SampleApolloInfo();

// The body of a good (8,2) reply: "NOW", "DELETED" ("DEL_DATE", "CNT", the numbers untagged)
// and "TASKS" (the project-information record). Dates are 14 digits YYYYMMDDhhnnss.
std::string ProjectInfoReply(const std::string& projectInfo, const std::vector<int32_t>& deleted,
    const std::string& delDate, const std::string& now = "20240315102030");

// A category of a sample project and its members.
struct SampleCategory {
    int32_t number;
    uint16_t kind; // 0 public
    std::string name;
    std::vector<int32_t> members;
};
// "Apollo"'s public category 12 "Milestones" and private category 40 "My Work".
std::vector<SampleCategory> SampleApolloCategories();

// The project peer's answers for "Apollo" (project 1), held in memory and changed by the
// requests it answers: (8,2) with its containers and no deletions, (8,25) its categories,
// (8,21) their members, (8,26) and (8,28) add and remove members, (8,22), (8,23) and (8,24)
// make, rename and delete categories, (8,45) and (8,46) set and clear mini-tree roots,
// (8,12) is taken, (8,11) replaces a container's own entries, (8,18) keeps the Gantt values
// sent; (8,15) deletes a container without sub-containers (-42 otherwise), (8,32) renames,
// (8,29) marks read or unread, (8,44) is taken and (8,33) gets no answer. Any other project:
// (8,2) is refused as disabled (-35), the rest with -1. Returns what "Apollo" holds now.
std::function<std::vector<ContainerSpec>()> InstallSampleProjectInfo(TestPeer& peer);

} // namespace peer

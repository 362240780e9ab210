#pragma once

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace peer {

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

// The project peer's answers for "Apollo" (project 1): (8,2) with its containers and no
// deletions, (8,25) its categories and (8,21) their members. Any other project: (8,2) is
// refused as disabled (-35), (8,25) and (8,21) with -1.
void InstallSampleProjectInfo(TestPeer& peer);

} // namespace peer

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

// (8,2) on the project peer: "Apollo" ("PRJNO" 1, "PARENT" 1) with its containers and no
// deletions; any other project is refused as disabled (-35).
void InstallSampleProjectInfo(TestPeer& peer);

} // namespace peer

#pragma once

#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/SampleProjectList.h"
#include "tests/peer/SampleRights.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace peer {

class LogStore;

namespace sample {
// Beside "Apollo": its sub-project "Apollo Lander", a disabled project and a project of
// 100,000 containers.
constexpr int32_t LanderPrjNo = 2;
constexpr int32_t DisabledPrjNo = 3;
constexpr int32_t LargePrjNo = 4;
// The first container of a sub-project such as "Apollo Lander": after its main project's.
constexpr int32_t SubProjectFirstNo = 1001;
} // namespace sample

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

// The project peer's answers, held in memory and changed by the requests it answers. (8,2)
// opens an enabled project the list names (the sample's unless given) with its containers
// and no deletions; "Apollo" is the sample's, another a small tree made on its first
// opening; a project not listed or disabled is refused as disabled (-35). The containers are
// the store's, which the property dialogs' responders change too: (8,45) and (8,46) set and
// clear mini-tree roots, (8,18) keeps the Gantt values and (8,48) the formula values sent,
// (8,4) adds, (8,16) moves and (8,31) changes containers, (8,15) deletes one without
// sub-containers (-42 otherwise), (8,32) renames, (8,29) marks read or unread, (8,44) is
// taken and (8,33) gets no answer. For "Apollo" alone: (8,25) its categories, (8,21) their
// members, (8,26) and (8,28) add and remove members, (8,22), (8,23) and (8,24) make, rename
// and delete categories, (8,12) is taken and (8,11) replaces a container's own entries.
// With the log store the counts of "Apollo"'s containers follow its logs; with the rights,
// an "Apollo" container a user may not add, change, move or delete is refused (-1) and left
// as it was. Returns what "Apollo" holds now.
std::function<std::vector<ContainerSpec>()> InstallSampleProjectInfo(TestPeer& peer,
    std::shared_ptr<ProjectStore> store = std::make_shared<ProjectStore>(),
    ProjectLookup listed = {}, std::shared_ptr<LogStore> logs = nullptr, RightsOf rights = {});

// "Apollo"'s containers as the store holds them now. With the log store each counts the
// logs its list holds, so that every view of a container shows one count.
std::vector<ContainerSpec> ApolloNow(
    const ProjectStore& store, const std::shared_ptr<LogStore>& logs);

} // namespace peer

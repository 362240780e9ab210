#pragma once

// Who may do what to a project's containers and their logs, as the server decides it before it
// changes anything: each user's rights on a container from the entries on it and the
// inheritable ones above it, by the same rules the client shows them with.

#include "tests/peer/ProjectInfoGen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace peer {

class ProjectStore;

// The rights by their index in the 24-character string (position index + 12).
enum class TaskRight { TC, TM, TD, MR, MC, IA, ID, IR, IM, AU, AD, IP, GR };

bool Grants(const std::string& rights, TaskRight right);

// The rights of the user (a member of the groups) on the container: the entries that apply to
// him there and the inheritable ones on its ancestors, the best kind of entry deciding and
// several of that kind each taking away what it does not grant.
std::string EffectiveRights(const std::vector<ContainerSpec>& tasks,
    const std::vector<EntrySpec>& entries, int32_t userNo, const std::set<int32_t>& groups,
    int32_t taskNo);

// A user's rights on a container of "Apollo" as it stands now; every right for alice, the
// administrator. Empty (no check) where a test's peer keeps no containers.
using RightsOf = std::function<std::string(int32_t userNo, int32_t taskNo)>;
RightsOf ApolloRights(std::shared_ptr<const ProjectStore> store);

// The log rules, for a log of that kind that is the user's own or another's: writing a new
// one, changing it (title, body, priority, place), deleting it, reading it.
bool MayWriteLog(const std::string& rights, bool manifest);
bool MayChangeLog(const std::string& rights, bool manifest, bool own);
bool MayDeleteLog(const std::string& rights, bool manifest, bool own);
bool MayReadLog(const std::string& rights, bool manifest, bool own);

// The container rules: a new container needs TC and IP on its parent; changing one TM, or TC
// on the user's own; deleting one TM, or TD on his own.
bool MayCreateContainer(const std::string& parentRights);
bool MayChangeContainer(const std::string& rights, bool own);
bool MayDeleteContainer(const std::string& rights, bool own);

} // namespace peer

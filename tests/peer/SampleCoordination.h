#pragma once

// The peer's side of the coordination window: the members' containers (10,1), the stored
// member orders (10,2) and the projects' data and entries (10,3).

#include "tests/peer/ProjectInfoGen.h"
#include "tests/peer/TestPeer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace peer {

struct TeamTasksRequest {
    std::vector<int32_t> users; // "USERS", in the order sent
    std::vector<int32_t> groups; // "GROUPS"
};
// Nothing unless "USERS" and "GROUPS" are long strings of decimal numbers joined by ",".
std::optional<TeamTasksRequest> DecodeTeamTasks(const Packet& request);

struct PermissionRequest {
    bool permit = false;
    std::vector<int32_t> projects;
};
// Nothing unless "PERMIT" is a bool and "PRJNOS" a short string of numbers.
std::optional<PermissionRequest> DecodePermission(const Packet& request);

struct ReorderEntry {
    bool isNew = false;
    int32_t prjNo = 0;
    int32_t taskNo = 0;
    int32_t order = 0;
};
struct ReorderRequest {
    int32_t userNo = 0;
    std::vector<ReorderEntry> entries;
};
// Nothing unless "USER_NO", "CNT" and exactly CNT groups of bool and three integers follow.
std::optional<ReorderRequest> DecodeReorder(const Packet& request);

// A container as a member's list holds it: the record, its project and ancestor path.
struct TeamTaskSpec {
    ContainerSpec task;
    int32_t prjNo = 0;
    std::string path; // "0|3|" for a container under container 3
};
// "TASKS" ("CNT" and the records) and "ORDERS" ("CNT" and user, project, container, order).
Packet TeamTasksReply(int8_t status, const std::vector<TeamTaskSpec>& tasks,
    const std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>& orders);

struct PermitProject {
    int32_t prjNo;
    int32_t mainPrjNo;
    std::string name;
    std::string host;
    int32_t port;
};
struct PermitEntry {
    int32_t prjNo;
    EntrySpec entry;
};
// "PRJCNT" and the projects; with entries, "PERMITCNT" and the entries.
Packet PermissionReply(int8_t status, const std::vector<PermitProject>& projects,
    const std::optional<std::vector<PermitEntry>>& entries);

// The sample's member orders, changed by (10,2).
class CoordinationStore {
public:
    void Apply(const ReorderRequest& request);
    // user, project, container, order of the users asked, by user.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> OrdersOf(
        const std::vector<int32_t>& users) const;

private:
    mutable std::mutex lock_;
    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> orders_;
};

// The team tasks of the sample's members in "Apollo" and "Apollo Lander": bob's and carol's
// own (some ordered, one virtual, one on hold, one finished) and one of the group of all
// users, which bob, in both teams, gets twice.
std::vector<TeamTaskSpec> SampleTeamTasks();

// The stand-alone peer: (10,1) sends the sample team tasks of the users and groups asked with
// the stored orders, (10,2) stores an order, (10,3) sends the projects on this peer's address
// and, when asked, "Apollo"'s entries and one of every type. With liveApollo, the containers
// made in "Apollo" since the start join their owners' lists.
void InstallSampleCoordination(TestPeer& peer, std::shared_ptr<CoordinationStore> store,
    std::function<std::vector<ContainerSpec>()> liveApollo = {});

} // namespace peer

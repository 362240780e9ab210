#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcTeams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStreamData;

// What the coordination view's load and reorder send and read, as plain data: the worker
// builds it while the teams stay untouched, the GUI thread takes it in after the run.

// One membership as the load sees it, taken on the GUI thread before the run: members of
// all teams in team order and member order.
struct TCoordMember {
    int32_t UserNo = 0;
    std::vector<int32_t> Groups; // with ancestors, aliases and group 1
};

// "USERS" (every membership, so a user in two teams twice) and "GROUPS" (each group once).
struct TTeamTaskQuery {
    std::string Users;
    std::string Groups;
};
TTeamTaskQuery BuildTeamTaskQuery(const std::vector<TCoordMember>& members);
void WriteTeamTaskRequest(TStreamData& params, const TTeamTaskQuery& query);

// The containers of a load: one list per membership (same order as the members given) and
// the permit trees that their rights live on.
struct TTeamTaskLoad {
    std::unique_ptr<TPermitTreeList> Trees = std::make_unique<TPermitTreeList>();
    std::vector<std::vector<std::unique_ptr<TTeamTask>>> Tasks;
};

// Reads "TASKS" and "ORDERS" of a (10,1) reply. A group owner's container goes to every
// membership whose groups hold it, a user owner's to the user's first membership; the
// member order values go to the first membership too. Lists come back sorted. Counts are
// limits: reading stops at the end of a sub-record. False without "TASKS".
bool ReadTeamTasksReply(
    TStreamData& params, const std::vector<TCoordMember>& members, TTeamTaskLoad& load);
// No order value first, then larger values first, ties by name in natural order.
void SortTeamTaskList(std::vector<std::unique_ptr<TTeamTask>>& tasks);

// "PRJNOS" is a short string: the project numbers go in as many lists of whole numbers,
// each at most limit characters, as they need.
std::vector<std::string> SplitProjectNumbers(const TPermitTreeList& trees, size_t limit = 255);
void WritePermissionRequest(TStreamData& params, bool permit, const std::string& prjNos);
// Reads a (10,3) reply into the trees: project data by "PRJCNT"; with entries (non-
// administrators) the "PERMITCNT" entries that can apply to the user: modifiers always,
// user entries of the user, group entries of the user's own groups.
void ReadPermissionReply(
    TStreamData& params, TPermitTreeList& trees, bool withEntries, const TLoginIdentity& login);
// Every tree's entries indexed, loaded into its nodes and the nodes' rights computed.
void CalcPermitTrees(TPermitTreeList& trees, const TLoginIdentity& login);

// One entry of a stored order.
struct TReorderEntry {
    bool New = false; // the container had no member order value before
    int32_t PrjNo = 0;
    int32_t TaskNo = 0;
    int32_t Order = 0;
    bool operator==(const TReorderEntry&) const = default;
};
struct TReorderPlan {
    std::vector<TTeamTask*> Order; // the member's whole list in its new order
    std::vector<TReorderEntry> Entries; // only the values that change
};
// The member's list without the moved containers, the moved block put in above or below
// the anchor, then the values n..1 from the first to the last.
TReorderPlan PlanReorder(const TTeamMember& member, const TTeamTask* anchor,
    const std::vector<TTeamTask*>& moved, bool below);
// "USER_NO", "CNT", then the entries untagged.
void WriteReorderRequest(
    TStreamData& params, int32_t userNo, const std::vector<TReorderEntry>& entries);

// The keys of "Reorder by": 1 name, 2 icon, 3 Gantt date. Ascending order for a stable sort.
enum TTeamTaskSortKey { tskName = 1, tskIcon = 2, tskGanttDate = 3 };
bool TeamTaskLess(const TTeamTask& a, const TTeamTask& b, int key);
void SortTeamTasksBy(std::vector<TTeamTask*>& tasks, int key);

// The states the view shows at start: all but On Hold of each level and states 24-26.
constexpr uint32_t InitialShownStates = 0x087DF7DF;
// Tag 5 stands for the On Hold stage of all four levels.
uint32_t ToggleShownState(uint32_t shown, int tag, bool on);
bool IsStateShown(uint32_t shown, int state);

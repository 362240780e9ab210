/*
 * Turns the members into a team-task query, decodes the replies into task lists and permission
 * trees, and plans and sorts the order of tasks. ReadTeamTasksReply fills one list per member, at
 * the member's own index, and creates the project trees on the way. SplitProjectNumbers then lists
 * those trees' projects for the permission requests, ReadPermissionReply fills the trees that
 * exist, and CalcPermitTrees evaluates them, so the calls must run in that order. PlanReorder
 * works on a member's finished list and yields the entries that WriteReorderRequest sends. An
 * Order of 0 means throughout that a task has no stored place.
 */
#include "client/tasks/srcCoordinateData.h"

#include "foundation/TaskStates.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"

#include <algorithm>
#include <cmath>

namespace {

// The states that filter tag 5 switches together: bits 5, 11, 17 and 23.
constexpr uint32_t OnHoldStates = (1u << 5) | (1u << 11) | (1u << 17) | (1u << 23);

// Puts a comma before each number but the first: 7 and then 12 give "7,12".
void AppendNumber(std::string& text, int32_t value) {
    if (!text.empty()) {
        text += ',';
    }
    text += std::to_string(value);
}

// The next whole entry of a counted list: false at the end or at a damaged one.
bool ReadTeamTask(TStreamData& record, TTeamTask& task) {
    // A read that moves nothing counts as damage, so a count larger than the data cannot produce a
    // run of empty tasks.
    const int64_t before = record.Position();
    task.ReadFromStream(record);
    return record.Position() != before && record.LastLookup() == TLookupResult::Found;
}

// Stops at the first failed read. Values before it are already written, so a caller has to discard
// the array on false.
bool ReadInts(TStreamData& record, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        values[i] = record.ReadInteger();
        if (record.LastLookup() != TLookupResult::Found) {
            return false;
        }
    }
    return true;
}

// The lists own their tasks, and a group's task stands in several lists with a different Order in
// each, so every list needs its own object.
std::unique_ptr<TTeamTask> CopyOf(const TTeamTask& task) {
    auto copy = std::make_unique<TTeamTask>();
    copy->Assign(task);
    return copy;
}

// The two dates the Gantt key compares; false for containers without dates.
bool GanttDates(const TTeamTask& task, double& start, double& end) {
    switch (task.DateKind) {
    case dkPeriod:
    case dkPeriodBlock:
        start = task.StartDate;
        end = task.EndDate;
        return true;
    case dkPoint:
        start = task.StartDate;
        // A point lasts to the final millisecond of its day: a start of 45000.25 gives an end of
        // 45001 less one millisecond.
        end = std::floor(task.StartDate) + 1.0 - 1.0 / 86400000.0;
        return true;
    default:
        return false;
    }
}

} // namespace

// Users are listed as they come, groups once at their first appearance. Member 3 with groups 10
// and 11 and member 4 with groups 11 and 12 give Users "3,4" and Groups "10,11,12".
TTeamTaskQuery BuildTeamTaskQuery(const std::vector<TCoordMember>& members) {
    TTeamTaskQuery query;
    std::vector<int32_t> groups;
    for (const TCoordMember& member : members) {
        AppendNumber(query.Users, member.UserNo);
        for (int32_t group : member.Groups) {
            if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
                groups.push_back(group);
                AppendNumber(query.Groups, group);
            }
        }
    }
    return query;
}

void WriteTeamTaskRequest(TStreamData& params, const TTeamTaskQuery& query) {
    params.WriteLongStringByName(query.Users, "USERS");
    params.WriteLongStringByName(query.Groups, "GROUPS");
}

// Tasks without a place come first, by name, then the placed ones from the highest Order down: 0,
// 3, 0, 7 becomes 0, 0, 7, 3.
void SortTeamTaskList(std::vector<std::unique_ptr<TTeamTask>>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) {
        if ((a->Order == 0) != (b->Order == 0)) {
            return a->Order == 0;
        }
        if (a->Order != b->Order) {
            return a->Order > b->Order;
        }
        return CompareNatural(a->Name, b->Name) < 0;
    });
}

// Returns false and leaves load untouched when the reply has no TASKS. load.Trees must be set
// beforehand. A damaged entry only ends the reading: the tasks before it are kept and the result
// is still true.
bool ReadTeamTasksReply(
    TStreamData& params, const std::vector<TCoordMember>& members, TTeamTaskLoad& load) {
    plat::MemoryStream taskBytes;
    if (!params.ReadStreamByName(taskBytes, "TASKS")) {
        return false;
    }
    load.Tasks.clear();
    load.Tasks.resize(members.size());
    TStreamData tasks(taskBytes);
    const int32_t count = tasks.ReadIntegerByName("CNT");
    // The members of the previous owner of each kind, looked up again only when it changes.
    int32_t lastUser = 0;
    int lastUserIndex = -1;
    // Tells an owner number 0 from the initial 0 of lastUser, which would otherwise pass as
    // already looked up.
    bool userKnown = false;
    int32_t lastGroup = 0;
    std::vector<size_t> groupMembers;
    bool groupKnown = false;
    for (int32_t i = 0; i < count && !tasks.AtEnd(); ++i) {
        TTeamTask scratch;
        if (!ReadTeamTask(tasks, scratch)) {
            break;
        }
        // A place belongs to one member's list, so it comes from ORDERS below; a task not named
        // there keeps 0.
        scratch.Order = 0;
        // Runs before the owner is matched, so the path enters the project's tree even if no
        // member receives the task.
        scratch.PermitTree = load.Trees->GetProjectTree(scratch.PrjNo);
        scratch.PermitNode = scratch.PermitTree->AddPath(
            load.Trees->SplitPath(scratch.GetPath()), scratch.OwnerNo, scratch.OwnerIsGroup);
        // A group's task is copied to each member whose Groups contain it; a user's task goes to
        // one list at most.
        if (scratch.OwnerIsGroup) {
            if (!groupKnown || scratch.OwnerNo != lastGroup) {
                groupMembers.clear();
                for (size_t m = 0; m < members.size(); ++m) {
                    const auto& g = members[m].Groups;
                    if (std::find(g.begin(), g.end(), scratch.OwnerNo) != g.end()) {
                        groupMembers.push_back(m);
                    }
                }
                lastGroup = scratch.OwnerNo;
                groupKnown = true;
            }
            for (size_t m : groupMembers) {
                load.Tasks[m].push_back(CopyOf(scratch));
            }
        } else {
            if (!userKnown || scratch.OwnerNo != lastUser) {
                const auto found = std::find_if(members.begin(), members.end(),
                    [&](const TCoordMember& m) { return m.UserNo == scratch.OwnerNo; });
                // The -1 is remembered too, so a run of tasks of an unknown user is skipped
                // without searching again.
                lastUserIndex = found != members.end() ? int(found - members.begin()) : -1;
                lastUser = scratch.OwnerNo;
                userKnown = true;
            }
            if (lastUserIndex >= 0) {
                load.Tasks[size_t(lastUserIndex)].push_back(CopyOf(scratch));
            }
        }
    }

    plat::MemoryStream orderBytes;
    // Without ORDERS every Order stays 0 and the lists come out sorted by name alone.
    if (params.ReadStreamByName(orderBytes, "ORDERS")) {
        TStreamData orders(orderBytes);
        const int32_t entries = orders.ReadIntegerByName("CNT");
        int32_t lastUserNo = 0;
        int memberIndex = -1;
        bool known = false;
        for (int32_t i = 0; i < entries && !orders.AtEnd(); ++i) {
            // Holds user, project, task and Order. With 3, 20, 5, 8, task 5 of project 20 gets
            // Order 8 in user 3's list, while copies under other members keep theirs.
            int32_t e[4];
            if (!ReadInts(orders, e, 4)) {
                break;
            }
            if (!known || e[0] != lastUserNo) {
                const auto found = std::find_if(members.begin(), members.end(),
                    [&](const TCoordMember& m) { return m.UserNo == e[0]; });
                memberIndex = found != members.end() ? int(found - members.begin()) : -1;
                lastUserNo = e[0];
                known = true;
            }
            if (memberIndex < 0) {
                continue;
            }
            for (auto& task : load.Tasks[size_t(memberIndex)]) {
                if (task->PrjNo == e[1] && task->No == e[2]) {
                    task->Order = e[3];
                    break;
                }
            }
        }
    }
    // Has to follow the ORDERS pass, because the sort reads the Order values set there.
    for (auto& list : load.Tasks) {
        SortTeamTaskList(list);
    }
    return true;
}

// The limit counts characters, commas included. With limit 7, projects 12, 345 and 67 give
// "12,345" and "67", as adding the third would need 9. A number longer than the limit still gets a
// list of its own, and no trees give no lists.
std::vector<std::string> SplitProjectNumbers(const TPermitTreeList& trees, size_t limit) {
    std::vector<std::string> lists;
    std::string current;
    for (int i = 0; i < trees.Count(); ++i) {
        const std::string number = std::to_string(trees.GetItem(i)->PrjNo);
        if (!current.empty() && current.size() + 1 + number.size() > limit) {
            lists.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before reuse.
            current.clear();
        }
        AppendNumber(current, trees.GetItem(i)->PrjNo);
    }
    if (!current.empty()) {
        lists.push_back(std::move(current));
    }
    return lists;
}

void WritePermissionRequest(TStreamData& params, bool permit, const std::string& prjNos) {
    params.WriteBoolByName(permit, "PERMIT");
    params.WriteStringByName(prjNos, "PRJNOS");
}

// Reads the project heads first and, if withEntries is set, the permission entries after them.
// Damaged data ends the reading, and what was stored before it stays.
void ReadPermissionReply(
    TStreamData& params, TPermitTreeList& trees, bool withEntries, const TLoginIdentity& login) {
    const int32_t projects = params.ReadIntegerByName("PRJCNT");
    for (int32_t i = 0; i < projects && !params.AtEnd(); ++i) {
        int32_t numbers[2];
        if (!ReadInts(params, numbers, 2)) {
            return;
        }
        std::string name = params.ReadString();
        std::string host = params.ReadString();
        const int32_t port = params.ReadInteger();
        if (params.LastLookup() != TLookupResult::Found) {
            return;
        }
        // A project without a tree is dropped only here, after its fields were read, so that the
        // next record starts at the right position.
        if (TTaskPermitTree* tree = trees.GetItem(trees.IndexOf(numbers[0]))) {
            tree->MainPrjNo = numbers[1];
            tree->SvrInfo.Host = std::move(host);
            tree->SvrInfo.Port = port;
            tree->PrjName = std::move(name);
        }
    }
    if (!withEntries) {
        return;
    }
    const int32_t entries = params.ReadIntegerByName("PERMITCNT");
    TTaskPermitTree* tree = nullptr;
    int32_t lastPrjNo = 0;
    bool looked = false;
    for (int32_t i = 0; i < entries && !params.AtEnd(); ++i) {
        int32_t e[4];
        if (!ReadInts(params, e, 4)) {
            return;
        }
        std::string rights = params.ReadString();
        if (params.LastLookup() != TLookupResult::Found) {
            return;
        }
        // The first entry of a project's run clears the tree, so a reply replaces old entries
        // instead of adding to them. Entries of one project must therefore stand together: in 20,
        // 20, 21, 20 the last would clear the first two.
        if (!looked || e[0] != lastPrjNo) {
            tree = trees.GetItem(trees.IndexOf(e[0]));
            if (tree) {
                tree->Entries().Clear();
            }
            lastPrjNo = e[0];
            // A project without a tree is looked up again by the next entry.
            looked = tree != nullptr;
        }
        if (!tree) {
            continue;
        }
        auto entry = std::make_unique<TPrjUser>();
        entry->OwnerNo = e[1];
        entry->MemberNo = e[2];
        // Clamped because EntryType is one byte: a plain cast would turn 260 into 4, while this
        // stores 255.
        entry->EntryType = static_cast<uint8_t>(std::clamp(e[3], 0, 255));
        entry->Rights = std::move(rights);
        // Tests the unclamped type. Types 4 to 6 are kept whatever their member number, type 1
        // only for the login's own user number, types 2 and 3 only for a group the login is in;
        // the rest are dropped.
        const bool applies = (e[3] >= 4 && e[3] <= 6) || (e[3] == 1 && e[2] == login.UserNo)
            || ((e[3] == 2 || e[3] == 3) && login.InGroup(e[2]));
        if (applies) {
            tree->Entries().Add(std::move(entry));
        }
    }
}

// Call it once the permission replies are read, since it works on the entries present at that
// moment. In each tree the entries are indexed and loaded before the calculation starts at the
// root.
void CalcPermitTrees(TPermitTreeList& trees, const TLoginIdentity& login) {
    TCalcPermission calculator(login);
    for (int i = 0; i < trees.Count(); ++i) {
        TTaskPermitTree* tree = trees.GetItem(i);
        tree->Entries().BuildIndex();
        tree->LoadAllEntries(login);
        calculator.CalcPermitTree(&tree->Root());
    }
}

// Takes the moved tasks out and puts them back as one block beside the anchor, in the sequence
// given. The tasks themselves are not changed. With A, B, C, D at Orders 4, 3, 2, 1, moving D
// above B gives A, D, B, C; A keeps 4, so the entries are D 3, B 2 and C 1.
TReorderPlan PlanReorder(const TTeamMember& member, const TTeamTask* anchor,
    const std::vector<TTeamTask*>& moved, bool below) {
    TReorderPlan plan;
    const auto isMoved = [&](const TTeamTask* t) {
        return std::find(moved.begin(), moved.end(), t) != moved.end();
    };
    // Stays 0 when the anchor is null or not in this member's list, which puts the block at the
    // top.
    size_t insertAt = 0;
    for (int i = 0; i < member.GetTaskCount(); ++i) {
        TTeamTask* task = member.GetTask(i);
        if (!isMoved(task)) {
            plan.Order.push_back(task);
        }
        if (task == anchor) {
            // A moved anchor stands where it was; a kept one is the last kept so far.
            insertAt = isMoved(task) ? plan.Order.size() : plan.Order.size() - 1 + (below ? 1 : 0);
        }
    }
    plan.Order.insert(plan.Order.begin() + std::ptrdiff_t(insertAt), moved.begin(), moved.end());
    const int32_t n = static_cast<int32_t>(plan.Order.size());
    for (int32_t p = 0; p < n; ++p) {
        TTeamTask* task = plan.Order[size_t(p)];
        // Numbers run from n at the top to 1 at the bottom, matching the descending sort and never
        // reaching 0. A task without a place thus always differs and gets an entry marked as new.
        if (task->Order != n - p) {
            plan.Entries.push_back({ task->Order == 0, task->PrjNo, task->No, n - p });
        }
    }
    return plan;
}

void WriteReorderRequest(
    TStreamData& params, int32_t userNo, const std::vector<TReorderEntry>& entries) {
    params.WriteIntegerByName(userNo, "USER_NO");
    params.WriteIntegerByName(static_cast<int32_t>(entries.size()), "CNT");
    for (const TReorderEntry& entry : entries) {
        // The fields after CNT carry no names, so the reader can tell them apart only by this
        // sequence.
        params.WriteBool(entry.New);
        params.WriteInteger(entry.PrjNo);
        params.WriteInteger(entry.TaskNo);
        params.WriteInteger(entry.Order);
    }
}

bool TeamTaskLess(const TTeamTask& a, const TTeamTask& b, int key) {
    const int names = CompareNatural(a.Name, b.Name);
    switch (key) {
    case tskName:
        // Equal names fall back to the status value.
        return names != 0 ? names < 0 : a.Status < b.Status;
    case tskIcon: {
        const int x = GetTaskStateRank(a.Status, 99);
        const int y = GetTaskStateRank(b.Status, 99);
        return x != y ? x < y : names < 0;
    }
    case tskGanttDate: {
        double as = 0, ae = 0, bs = 0, be = 0;
        const bool ad = GanttDates(a, as, ae);
        const bool bd = GanttDates(b, bs, be);
        if (ad != bd) {
            // A task with dates goes before one without.
            return ad;
        }
        if (ad) {
            constexpr double Millisecond = 1.0 / 86400000.0;
            // Dates are fractions of days, so starts less than a millisecond apart count as equal.
            if (std::fabs(as - bs) >= Millisecond) {
                return as < bs;
            }
            if (std::fabs(ae - be) >= Millisecond) {
                // With equal starts the later end goes first: a period ending at 45005 precedes
                // one ending at 45002.
                return ae > be;
            }
        }
        return names < 0;
    }
    default:
        // An unknown key makes all tasks equal, so the stable sort leaves their sequence as it
        // was.
        return false;
    }
}

void SortTeamTasksBy(std::vector<TTeamTask*>& tasks, int key) {
    std::stable_sort(tasks.begin(), tasks.end(),
        [key](const TTeamTask* a, const TTeamTask* b) { return TeamTaskLess(*a, *b, key); });
}

// Tag 5 changes all four on-hold bits, any other tag from 0 to 31 just its own. From 0, tag 5 on
// sets bits 5, 11, 17 and 23; tag 11 off then clears bit 11 alone. Other tags return shown
// unchanged.
uint32_t ToggleShownState(uint32_t shown, int tag, bool on) {
    uint32_t bits = 0;
    if (tag == 5) {
        bits = OnHoldStates;
    } else if (tag >= 0 && tag < 32) {
        bits = 1u << tag;
    }
    return on ? (shown | bits) : (shown & ~bits);
}

bool IsStateShown(uint32_t shown, int state) {
    // The range is tested first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined; such states count as not shown.
    return state >= 0 && state < 32 && (shown & (1u << state)) != 0;
}

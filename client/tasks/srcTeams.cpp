/*
 * Keeps the teams, their members and the members' tasks as a tree in which each level owns the
 * next through unique pointers, while user records and permit nodes are only borrowed. The tree is
 * either read from a server reply or built locally as one team holding the signed-in user. Lookups
 * hand out raw pointers, which stay valid while lists grow or are sorted but end when the owning
 * list is cleared or replaced. Positions, by contrast, change with every sort that reorders a
 * list, so they should not be kept. Group numbers must be filled per member before members can be
 * collected by group.
 */
#include "client/tasks/srcTeams.h"

#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"

#include <algorithm>
#include <limits>

namespace {

// A count from the server is a limit, not a promise: reading stops at the end of the
// record and at an entry whose fields are not there.
template <class Entry, class Keep> void ReadEntries(TStreamData& record, int32_t count, Keep keep) {
    // With a count of 5 but only three complete entries, three are kept. A negative count reads
    // nothing. The lookup state is tested after the whole entry has been read, so a cut-off last
    // entry is dropped rather than kept half filled.
    for (int32_t i = 0; i < count && !record.AtEnd(); ++i) {
        auto entry = std::make_unique<Entry>();
        entry->ReadFromStream(record);
        if (record.LastLookup() != TLookupResult::Found) {
            break;
        }
        keep(std::move(entry));
    }
}

// Order 0 stands for "none" and sorts before every order value.
int64_t OrderKey(const TTeamTask& task) {
    // The wider type leaves room for a key above every 32-bit order. Since larger keys come first,
    // orders 5, 0 and 9 sort as 0, 9, 5, and negative orders come last.
    return task.Order == 0 ? std::numeric_limits<int64_t>::max() : task.Order;
}

// Null when there is no user tree. A member read for such a number stays in its team with a null
// User, and its caption becomes "Unknown".
TMessengerUser* FindUser(const TTeamsLogin& login, int32_t userNo) {
    return login.Users ? login.Users->FindUser(userNo) : nullptr;
}

} // namespace

std::string TTeamTask::GetRights() const {
    return PermitNode ? PermitNode->Rights : std::string(NoRights);
}

void TTeamTask::SetRights(std::string_view rights) {
    // The rights are written to the shared node, so every task that points to the same node reads
    // the new value. Without a node the call changes nothing, and GetRights goes on returning
    // NoRights.
    if (PermitNode) {
        PermitNode->Rights = rights;
    }
}

int32_t TTeamTask::GetMainPrjNo() const {
    return PermitTree ? PermitTree->MainPrjNo : 0;
}

std::string TTeamTask::GetPath() const {
    // With AncestorPath "4|" and No 9 the result is "4|9|".
    return AncestorPath + std::to_string(No) + "|";
}

// The pointers are copied as they are, so both tasks share one permit node. Copying Member does
// not put this task into that member's list; AddTask does that and sets Member again.
void TTeamTask::Assign(const TTeamTask& other) {
    TTeamTaskData::Assign(other);
    Order = other.Order;
    PermitTree = other.PermitTree;
    PermitNode = other.PermitNode;
    Member = other.Member;
}

void TTeamMember::FillGroups(TRoleGroupTree& groups) {
    // The test is on the pointer, not on the contents: a member found to be in no group counts as
    // filled too. Later changes in the group tree do not reach a member that is already filled.
    if (groups_) {
        return;
    }
    groups_ = std::make_unique<TIntArray>();
    groups.CollectUserGroups(UserNo, *groups_, false);
}

std::string TTeamMember::GetCaption() const {
    return User ? User->UserID + " (" + User->Name + ")" : std::string("Unknown");
}

TTeamTask* TTeamMember::GetTask(int index) const {
    return index >= 0 && index < GetTaskCount() ? tasks_[size_t(index)].get() : nullptr;
}

TTeamTask* TTeamMember::AddTask(std::unique_ptr<TTeamTask> task) {
    if (!task) {
        return nullptr;
    }
    // Must come before the move, which leaves the local pointer empty.
    task->Member = this;
    tasks_.push_back(std::move(task));
    return tasks_.back().get();
}

int TTeamMember::FindTask(int32_t prjNo, int32_t containerNo) const {
    // Both numbers have to match, as the project is part of what identifies a container here. The
    // position holds only until the list is sorted or cleared.
    const auto found = std::find_if(tasks_.begin(), tasks_.end(),
        [&](const auto& task) { return task->GetPrjNo() == prjNo && task->No == containerNo; });
    return found != tasks_.end() ? static_cast<int>(found - tasks_.begin()) : -1;
}

void TTeamMember::SortTasks() {
    std::stable_sort(tasks_.begin(), tasks_.end(), [](const auto& a, const auto& b) {
        const int64_t x = OrderKey(*a);
        const int64_t y = OrderKey(*b);
        return x != y ? x > y : CompareNatural(a->Name, b->Name) < 0;
    });
}

TTeamMember* TTeam::AddMember(std::unique_ptr<TTeamMember> member) {
    if (!member) {
        return nullptr;
    }
    members_.push_back(std::move(member));
    return members_.back().get();
}

TTeamMember* TTeam::GetMember(int index) const {
    return index >= 0 && index < GetMemberCount() ? members_[size_t(index)].get() : nullptr;
}

int TTeam::IndexOfMember(int32_t userNo) const {
    const auto found = std::find_if(members_.begin(), members_.end(),
        [userNo](const auto& member) { return member->UserNo == userNo; });
    return found != members_.end() ? static_cast<int>(found - members_.begin()) : -1;
}

void TTeam::Sort() {
    std::stable_sort(members_.begin(), members_.end(), [](const auto& a, const auto& b) {
        return CompareNatural(a->GetUserId(), b->GetUserId()) < 0;
    });
    for (const auto& member : members_) {
        member->SortTasks();
    }
}

std::unique_ptr<TTeams> Teams;

bool TTeams::Load(TSockClient& connection, int32_t groupNo, TCmdPacket& request, TCmdPacket& reply,
    const TTeamsLogin& login) {
    if (login.CanChangeOwners) {
        return LoadFromServer(connection, groupNo, request, reply, login);
    }
    // This path cannot fail, so the old teams may go first. Clearing them frees their members and
    // tasks, and with that ends all pointers to them.
    ClearTeams();
    auto member = std::make_unique<TTeamMember>();
    member->TeamNo = 0;
    member->UserNo = login.UserNo;
    member->User = login.User;
    auto team = std::make_unique<TTeam>();
    team->AddMember(std::move(member));
    AddTeam(std::move(team));
    // The coordinators of an earlier sign-in point into a user tree that is gone.
    coordinators_.clear();
    if (login.User) {
        coordinators_.push_back(login.User);
    }
    return true;
}

bool TTeams::LoadFromServer(TSockClient& connection, int32_t groupNo, TCmdPacket& request,
    TCmdPacket& reply, const TTeamsLogin& login) {
    request.Init(2, 5);
    request.GetParams().WriteIntegerByName(groupNo, "GRPNO");
    // The request is not touched again after sending, which is what lets the caller pass one
    // packet as both request and reply.
    if (connection.SendPacket(request) != 1) {
        WriteLog("Error - Send SUB_LOGIN_COORDINATE_TEAMS CMD", 3);
        return false;
    }
    const int received = connection.ReceivePacket(reply);
    // The order of the tests matters: the parameters are checked for null before they are used,
    // and ReadFromReply, the only step that changes the teams, runs last and only for a reply with
    // status 1.
    if (received != 1 || reply.Status != 1 || !reply.Params
        || !ReadFromReply(*reply.Params, login)) {
        WriteLog("Error : Load Coordinate Teams", 3);
        return false;
    }
    return true;
}

bool TTeams::ReadFromReply(TStreamData& params, const TTeamsLogin& login) {
    plat::MemoryStream teamBytes;
    plat::MemoryStream coordinatorBytes;
    if (!params.ReadStreamByName(teamBytes, "TEAMS")
        || !params.ReadStreamByName(coordinatorBytes, "COORDINATORS")) {
        return false;
    }
    // Built apart and swapped in whole.
    TTeams fresh;
    TStreamData teams(teamBytes);
    // Teams are read before members because each member is attached to a team already in the new
    // list.
    ReadEntries<TTeam>(teams, teams.ReadIntegerByName("TEAM_CNT"),
        [&fresh](std::unique_ptr<TTeam> team) { fresh.AddTeam(std::move(team)); });
    TTeam* hint = nullptr;
    ReadEntries<TTeamMember>(
        teams, teams.ReadIntegerByName("MEMBER_CNT"), [&](std::unique_ptr<TTeamMember> member) {
            member->User = FindUser(login, member->UserNo);
            // The hint is the team of the last attached member, so a run of members of one team
            // costs one search. A member whose team number is unknown is dropped when its pointer
            // goes out of scope.
            if (TTeam* team = fresh.FindTeam(member->TeamNo, hint)) {
                team->AddMember(std::move(member));
                hint = team;
            }
        });
    fresh.Sort();

    TStreamData coordinators(coordinatorBytes);
    const int32_t count = coordinators.ReadIntegerByName("CNT");
    for (int32_t i = 0; i < count && !coordinators.AtEnd(); ++i) {
        const int32_t userNo = coordinators.ReadInteger();
        if (coordinators.LastLookup() != TLookupResult::Found) {
            break;
        }
        // A number without a user record is skipped and reading goes on, unlike a failed read,
        // which ends the loop.
        if (TMessengerUser* user = FindUser(login, userNo)) {
            fresh.coordinators_.push_back(user);
        }
    }
    if (login.User) {
        fresh.coordinators_.push_back(login.User);
    }

    // The old teams move into the local object and are freed when it goes out of scope, so team,
    // member and task pointers taken before a successful load must not be used after it.
    teams_.swap(fresh.teams_);
    coordinators_.swap(fresh.coordinators_);
    return true;
}

TTeam* TTeams::GetTeam(int index) const {
    return index >= 0 && index < GetTeamCount() ? teams_[size_t(index)].get() : nullptr;
}

TTeam* TTeams::AddTeam(std::unique_ptr<TTeam> team) {
    if (!team) {
        return nullptr;
    }
    teams_.push_back(std::move(team));
    return teams_.back().get();
}

TTeam* TTeams::FindTeam(int32_t teamNo, TTeam* hint) const {
    // The hint is used without checking that it belongs to this list, so it must be null or a
    // living team of it.
    if (hint && hint->TeamNo == teamNo) {
        return hint;
    }
    const auto found = std::find_if(teams_.begin(), teams_.end(),
        [teamNo](const auto& team) { return team->TeamNo == teamNo; });
    return found != teams_.end() ? found->get() : nullptr;
}

TTeamMember* TTeams::FindMember(int32_t userNo) const {
    for (const auto& team : teams_) {
        // A missing member gives position -1, which GetMember turns into null, so the search moves
        // on to the next team.
        if (TTeamMember* member = team->GetMember(team->IndexOfMember(userNo))) {
            return member;
        }
    }
    return nullptr;
}

void TTeams::CollectMembersInGroup(std::vector<TTeamMember*>& list, int32_t groupNo) const {
    list.clear();
    for (const auto& team : teams_) {
        for (int i = 0; i < team->GetMemberCount(); ++i) {
            TTeamMember* member = team->GetMember(i);
            // Members whose groups were never filled are passed over, so FillGroups has to run
            // first.
            if (member->GetGroups() && member->GetGroups()->IndexOf(groupNo) >= 0) {
                list.push_back(member);
            }
        }
    }
}

void TTeams::ClearAllTasks() {
    for (const auto& team : teams_) {
        for (int i = 0; i < team->GetMemberCount(); ++i) {
            team->GetMember(i)->ClearTasks();
        }
    }
}

TMessengerUser* TTeams::GetCoordinator(int index) const {
    return index >= 0 && index < GetCoordinatorCount() ? coordinators_[size_t(index)] : nullptr;
}

void TTeams::Sort() {
    std::stable_sort(teams_.begin(), teams_.end(),
        [](const auto& a, const auto& b) { return CompareNatural(a->TeamName, b->TeamName) < 0; });
    for (const auto& team : teams_) {
        team->Sort();
    }
}

#pragma once

#include "client/tasks/srcCalcPermission.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcPrjDataTask.h"
#include "foundation/srcPrjDataTeam.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCmdPacket;
class TMessengerTree;
class TMessengerUser;
class TRoleGroupTree;
class TSockClient;
class TStreamData;
class TTeamMember;

// A container in a member's list. Its rights live on its node of the project's permit tree.
class TTeamTask : public TTeamTaskData {
public:
    std::string GetRights() const override;
    void SetRights(std::string_view rights) override;
    TPrjSvc* GetPrjSvc() const override { return PermitTree; }
    int32_t GetMainPrjNo() const override;
    // The ancestor path, the container's number and "|".
    std::string GetPath() const;
    void Assign(const TTeamTask& other);

    int32_t Order = 0; // the member's order for it; 0 none, larger first
    TTaskPermitTree* PermitTree = nullptr; // not owned
    TTaskPermitNode* PermitNode = nullptr; // not owned
    TTeamMember* Member = nullptr; // the member whose list holds it
};

class TTeamMember : public TTeamMemberData {
public:
    // The member's groups, computed once.
    void FillGroups(TRoleGroupTree& groups);
    // None until FillGroups.
    const TIntArray* GetGroups() const { return groups_.get(); }
    // "<ID> (<name>)", or "Unknown" without a linked user.
    std::string GetCaption() const;

    TTeamTask* GetTask(int index) const;
    int GetTaskCount() const { return static_cast<int>(tasks_.size()); }
    // The member owns the task from then on.
    TTeamTask* AddTask(std::unique_ptr<TTeamTask> task);
    void ClearTasks() { tasks_.clear(); }
    int FindTask(int32_t prjNo, int32_t containerNo) const;
    // Tasks without an order first, then larger orders; equal orders by name.
    void SortTasks();

private:
    std::vector<std::unique_ptr<TTeamTask>> tasks_;
    std::unique_ptr<TIntArray> groups_;
};

class TTeam : public TTeamData {
public:
    TTeamMember* AddMember(std::unique_ptr<TTeamMember> member);
    void ClearMembers() { members_.clear(); }
    int GetMemberCount() const { return static_cast<int>(members_.size()); }
    TTeamMember* GetMember(int index) const;
    int IndexOfMember(int32_t userNo) const;
    // Members by user ID, then each member's tasks.
    void Sort();

private:
    std::vector<std::unique_ptr<TTeamMember>> members_;
};

// Who is signing in, as the teams need it.
struct TTeamsLogin {
    const TMessengerTree* Users = nullptr; // the organisation user tree
    TMessengerUser* User = nullptr; // the signed-in user's record in it
    int32_t UserNo = 0;
    bool CanChangeOwners = false;
};

// The coordinator's teams with their members, and the coordinators (the signed-in user
// last), for the whole program.
class TTeams {
public:
    TTeams() = default;
    TTeams(const TTeams&) = delete;
    TTeams& operator=(const TTeams&) = delete;

    // A user who may not change owners gets one team of his own; the others ask the
    // server. The request and reply may be one packet.
    bool Load(TSockClient& connection, int32_t groupNo, TCmdPacket& request, TCmdPacket& reply,
        const TTeamsLogin& login);
    // (2,5). On any failure the teams stay as they were.
    bool LoadFromServer(TSockClient& connection, int32_t groupNo, TCmdPacket& request,
        TCmdPacket& reply, const TTeamsLogin& login);
    // The reply's parameters; false, changing nothing, without its two sub-records.
    bool ReadFromReply(TStreamData& params, const TTeamsLogin& login);

    TTeam* GetTeam(int index) const;
    int GetTeamCount() const { return static_cast<int>(teams_.size()); }
    TTeam* AddTeam(std::unique_ptr<TTeam> team);
    void ClearTeams() { teams_.clear(); }
    // Teams and coordinators: at sign-out, when the user tree they point into is emptied.
    void Clear() {
        teams_.clear();
        coordinators_.clear();
    }
    TTeam* FindTeam(int32_t teamNo, TTeam* hint) const;
    TTeamMember* FindMember(int32_t userNo) const;
    // Members whose filled group numbers hold the group.
    void CollectMembersInGroup(std::vector<TTeamMember*>& list, int32_t groupNo) const;
    void ClearAllTasks();

    TMessengerUser* GetCoordinator(int index) const;
    int GetCoordinatorCount() const { return static_cast<int>(coordinators_.size()); }

    // Teams by name, then their members and tasks.
    void Sort();

private:
    std::vector<std::unique_ptr<TTeam>> teams_;
    std::vector<TMessengerUser*> coordinators_; // in the user tree; not owned
};

// The teams of the run: the main window creates them at start-up and frees them at exit.
extern std::unique_ptr<TTeams> Teams;

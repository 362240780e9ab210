#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTaskBase;

// The rules of the container commands that need no window.

// What a request says of a container, taken on the GUI thread before its run.
struct TTaskKey {
    int32_t PrjNo = 0;
    int32_t MainPrjNo = 0;
    int32_t No = 0;
    double Modified = 0;
    int32_t OwnerNo = 0;
    bool OwnerIsGroup = false;
    std::string Name;
};
TTaskKey TaskKeyOf(const TTaskBase& task);
std::vector<TTaskKey> TaskKeysOf(const std::vector<TTaskBase*>& tasks);

// A selected container is deleted when it has a project server to go to, is not the
// project's own root (0) and the user may delete it.
bool IsDeleteTarget(const TTaskBase& task, int32_t userNo, std::string_view userId);

// "Mark as Unread" only for what changed at most this many whole days before the reference.
inline constexpr int MarkUnreadDays = 30;
bool MayMarkUnread(double modified, double reference);

// The typed name decoded; refused is what may not stand in a name (a backslash, which
// joins names into paths, or a control character), empty when the name may be sent.
struct TRenameText {
    std::string Name;
    std::string Refused;
};
TRenameText CheckRenameText(std::string_view typed);

// Who may move a container to the top of the coordination list.
struct TTopCoordinateUser {
    int32_t UserNo = 0;
    bool IsAdmin = false;
    bool CanChangeOwners = false;
    bool IsTopCoordinator = false;
    std::vector<int32_t> OwnGroups;
};
// ownerInTeams: the container's owner is a member of one of the user's coordinated teams.
bool IsTopCoordinateTarget(
    const TTaskBase& task, const TTopCoordinateUser& user, bool ownerInTeams);

// The owner a new container starts with.
struct TDefaultOwner {
    int32_t No = 0;
    std::string ID;
    bool IsGroup = false;
    friend bool operator==(const TDefaultOwner&, const TDefaultOwner&) = default;
};
// The nearest container at or above the parent that hands its owner down (none: nullptr);
// without one the template's owner for a user who may change owners, else the user.
TDefaultOwner DefaultOwner(const TTaskBase* copyOwnerTask, const TTaskBase& templateTask,
    bool canChangeOwners, int32_t userNo, const std::string& userId);

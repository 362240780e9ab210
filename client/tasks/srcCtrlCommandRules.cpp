/*
 * Decides, from values handed in, which containers a command may touch and what it may write,
 * without a dialog or a server request of its own. Key building, delete, unread, rename,
 * top-of-coordinate and default-owner rules stand independently, so callers can use them in any
 * order.
 */
#include "client/tasks/srcCtrlCommandRules.h"

#include "foundation/Unit_EncDec.h"
#include "foundation/srcPrjDataTask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TTaskKey TaskKeyOf(const TTaskBase& task) {
    return { task.GetPrjNo(), task.GetMainPrjNo(), task.No, task.LastLogDate, task.OwnerNo,
        task.OwnerIsGroup, task.Name };
}

// Keys keep the order of the tasks, one for one; every pointer must be non-null.
std::vector<TTaskKey> TaskKeysOf(const std::vector<TTaskBase*>& tasks) {
    std::vector<TTaskKey> keys;
    for (const TTaskBase* task : tasks) {
        keys.push_back(TaskKeyOf(*task));
    }
    return keys;
}

bool IsDeleteTarget(const TTaskBase& task, int32_t userNo, std::string_view userId) {
    const TPrjSvc* prj = task.GetPrjSvc();
    return prj && !prj->SvrInfo.Host.empty() && task.No != 0 && task.CanDelete(userNo, userId);
}

// Part days are dropped, so 2.9 days count as 2; a modification later than the reference gives a
// negative number and passes.
bool MayMarkUnread(double modified, double reference) {
    return std::floor(reference - modified) <= MarkUnreadDays;
}

TRenameText CheckRenameText(std::string_view typed) {
    // Decoded first: "%5C" must not slip a backslash past the check.
    TRenameText result { PercentDecode(typed), {} };
    // The unsigned cast keeps UTF-8 bytes above 127 from turning negative and being taken for
    // control characters.
    const auto bad = std::find_if(result.Name.begin(), result.Name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c == '\\' || b < 32 || b == 127;
    });
    if (bad == result.Name.end()) {
        return result;
    }
    if (*bad == '\\') {
        result.Refused = "\\";
    } else {
        // Room for the percent sign, two hex digits and the terminator: a line feed is reported as
        // "%0A".
        char code[4];
        std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(*bad));
        result.Refused = code;
    }
    return result;
}

bool IsTopCoordinateTarget(
    const TTaskBase& task, const TTopCoordinateUser& user, bool ownerInTeams) {
    if (user.IsAdmin) {
        return true;
    }
    if (user.CanChangeOwners && ownerInTeams) {
        return true;
    }
    if (!user.IsTopCoordinator) {
        return false;
    }
    // OwnerNo is a user or a group number depending on OwnerIsGroup, so user 7 must not match
    // group 7.
    if (!task.OwnerIsGroup) {
        return task.OwnerNo == user.UserNo;
    }
    return std::find(user.OwnGroups.begin(), user.OwnGroups.end(), task.OwnerNo)
        != user.OwnGroups.end();
}

// An owner handed down wins even without the right to change owners; the template's owner needs
// that right, otherwise the user becomes owner.
TDefaultOwner DefaultOwner(const TTaskBase* copyOwnerTask, const TTaskBase& templateTask,
    bool canChangeOwners, int32_t userNo, const std::string& userId) {
    const TTaskBase* from = copyOwnerTask ? copyOwnerTask
        : canChangeOwners                 ? &templateTask
                                          : nullptr;
    if (from) {
        return { from->OwnerNo, from->OwnerID, from->OwnerIsGroup };
    }
    return { userNo, userId, false };
}

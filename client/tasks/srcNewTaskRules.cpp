/*
 * Holds the container dialog's logic that needs no window: texts, date defaults, request
 * parameters and the name check. A modification runs in two halves: WriteModifyContainersParams
 * packs the record and one entry per target and fills flags, then ApplyModifyContainers copies the
 * changed properties into the local tasks. Both halves need the same bits, record, target order
 * and flags, or the local tasks would differ from what was sent.
 */
#include "client/tasks/srcNewTaskRules.h"

#include "client/session/srcTaskClassID.h"
#include "client/tasks/srcChangeTaskIcon.h"
#include "foundation/TaskStates.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/AnsiCodec.h"

#include <cmath>

const TPropertyRequestTexts& AddProjectTexts() {
    static const TPropertyRequestTexts texts { "New Project", "Add New Projet Error - Not Login",
        "Error - Receive New Project Data Number", "Error - Sending New Project Data",
        "Fail adding new project" };
    return texts;
}

const TPropertyRequestTexts& ModifyContainersTexts() {
    static const TPropertyRequestTexts texts { "Modify Container", "Modify Task Error - Not Login",
        "Error - Receive Modifying Task Data", "Error - Sending Modifying Task Data",
        "Update Fail!" };
    return texts;
}

const std::vector<TLogExpirationChoice>& LogExpirationChoices() {
    static const std::vector<TLogExpirationChoice> choices {
        { "None", 0 },
        { "1 Day", 1 },
        { "3 Days", 3 },
        { "1 Week", 7 },
        { "2 Weeks", 14 },
        { "1 Month", 30 },
        { "2 Months", 60 },
        { "3 Months", 90 },
        { "6 Months", 180 },
        { "1 Year", 365 },
        { "2 Years", 730 },
        { "3 Years", 1095 },
        { "Custom", -1 },
    };
    return choices;
}

// The search stops before the last entry, so the -1 of "Custom" is not compared but reached as the
// fallback. For example, 7 gives index 3 ("1 Week"), while 45 matches nothing and gives 12
// ("Custom").
int LogExpirationIndex(int days) {
    const auto& choices = LogExpirationChoices();
    const int custom = static_cast<int>(choices.size()) - 1;
    for (int i = 0; i < custom; ++i) {
        if (choices[static_cast<std::size_t>(i)].days == days) {
            return i;
        }
    }
    return custom;
}

TDateTime NewTaskStartDate(TDateTime now) {
    // Dropping the time of day makes the result a midnight. For example, 45290.6 becomes 45290,
    // whose remainder by 7 is 0, a Saturday, so the result is 45292, a Monday.
    const double day = std::floor(now);
    // Day 0, 1899-12-30, was a Saturday.
    const long long weekday = static_cast<long long>(day) % 7;
    // The remainder keeps the sign of the day in C++, so a Sunday before day 0 gives -6 where a
    // later one gives 1.
    const int shift = weekday == 0 || weekday == -7 ? 2 : (weekday == 1 || weekday == -6 ? 1 : 0);
    return day + shift;
}

// A day has 86400000 milliseconds, so the added fraction is 86399999 of them: 23:59:59.999. Any
// time already in the argument is floored away first.
TDateTime EndOfDay(TDateTime day) {
    return std::floor(day) + (86400000.0 - 1) / 86400000.0;
}

void WriteAddProjectParams(TStreamData& params, int32_t parentPrjNo, const TTaskInfoData& record) {
    params.WriteIntegerByName(parentPrjNo, "PNO");
    // The record goes into a stream of its own and is embedded under one name, so its fields stay
    // apart from the outer parameters.
    TStreamData info;
    record.WriteToStream(info);
    params.WriteStreamByName(info.Stream(), "INFO");
}

void WriteModifyContainersParams(TStreamData& params, uint32_t bits, const TTaskInfoData& record,
    const TTaskClassIDList& classes, const TTaskClassID* chosen,
    const std::vector<TTaskBase*>& targets, std::vector<bool>& flags) {
    // One boolean per bit, lowest first, for bits 0 to 17. The position alone tells which property
    // a flag belongs to, so a change to the bit order or the count changes the layout of the
    // request.
    for (int bit = 0; bit < NewTaskBitCount; ++bit) {
        params.WriteBool((bits & (1u << bit)) != 0);
    }
    TStreamData info;
    record.WriteToStream(info);
    params.WriteStreamByName(info.Stream(), "INFO");
    params.WriteIntegerByName(static_cast<int32_t>(targets.size()), "CNT");
    // Depends on the bits and the new status only, so one value serves all targets.
    const bool active = IsStateChangedToActive(bits, record.Status);
    // Emptied first, so that flags[i] belongs to targets[i] even when the caller passes a used
    // vector.
    flags.clear();
    for (const TTaskBase* task : targets) {
        const bool fieldGroup = FieldGroupFlag(classes, task->ClassID, chosen);
        // A set bit is not enough: the flag is true only where the value really differs from the
        // target's own. With the name bit set and a new name "B", a target already called "B" gets
        // false.
        const bool name = (bits & ntbName) && record.Name != task->Name;
        const bool owner = (bits & ntbOwner)
            && (record.OwnerNo != task->OwnerNo || record.OwnerIsGroup != task->OwnerIsGroup);
        flags.push_back(fieldGroup);
        // These values carry no names, so their order is the format. The owner written is the one
        // the target has now; the new owner travels in the record.
        params.WriteInteger(task->GetPrjNo());
        params.WriteInteger(task->GetMainPrjNo());
        params.WriteInteger(task->No);
        params.WriteInteger(task->OwnerNo);
        params.WriteBool(task->OwnerIsGroup);
        params.WriteBool(fieldGroup);
        params.WriteBool(name);
        params.WriteBool(active);
        params.WriteBool(owner);
        // The target's present name follows only when its name flag is true, so a reader must look
        // at that flag to find where the next target begins.
        if (name) {
            params.WriteString(task->Name);
        }
    }
}

// Run this only after the request has succeeded, because it overwrites the present names and
// owners that WriteModifyContainersParams compares against. The change time is set on each target,
// even with no bit set.
void ApplyModifyContainers(uint32_t bits, const TTaskInfoData& record, TDateTime now,
    const std::vector<TTaskBase*>& targets, const std::vector<bool>& flags) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        TTaskBase& task = *targets[i];
        task.LastLogDate = now;
        if (bits & ntbName) {
            task.Name = record.Name;
        }
        if (bits & ntbOwner) {
            task.OwnerNo = record.OwnerNo;
            task.OwnerID = record.OwnerID;
            task.OwnerIsGroup = record.OwnerIsGroup;
        }
        if (bits & ntbCoordinator) {
            task.CoordinatorNo = record.CoordinatorNo;
            task.CoordinatorID = record.CoordinatorID;
        }
        if (bits & ntbCopyOwner) {
            task.CopyOwnerToChild = record.CopyOwnerToChild;
        }
        // Only tree containers carry the supportive icon and the icon mode.
        auto* container = dynamic_cast<TTaskInfo*>(&task);
        if ((bits & ntbSupportiveIcon) && container) {
            container->SupportiveIcon = record.SupportiveIcon;
        }
        if (bits & ntbStatus) {
            task.Status = record.Status;
        }
        if (bits & ntbClass) {
            task.ClassID = record.ClassID;
            // The class changes on each target, but the class data only where the field-group flag
            // computed for the request was true. A target without a flag keeps its own data.
            if (i < flags.size() && flags[i]) {
                task.ClassData = record.ClassData;
            }
        }
        if ((bits & ntbIconMode) && container) {
            container->StatusIconMode = record.StatusIconMode;
        }
        if (bits & ntbFontColor) {
            task.FontColor = record.FontColor;
        }
        if (bits & ntbBgColor) {
            task.BgColor = record.BgColor;
        }
        if (bits & ntbDateKind) {
            task.DateKind = record.DateKind;
        }
        if (bits & ntbStartDate) {
            task.StartDate = record.StartDate;
        }
        if (bits & ntbEndDate) {
            task.EndDate = record.EndDate;
        }
        if (bits & ntbDateDisplay) {
            task.DateDisplay = record.DateDisplay;
        }
        if (bits & ntbShowNumber) {
            task.ShowNumber = record.ShowNumber;
        }
        if (bits & ntbLogExpiration) {
            task.LogExpirationDays = record.LogExpirationDays;
        }
        if (bits & ntbVirtual) {
            task.Virtual = record.Virtual;
        }
    }
}

// Returns the whole offending character, so a caller can show it. An empty name passes, since the
// loop does not run.
QString ForbiddenNameCharacter(const QString& name) {
    for (int i = 0; i < name.size(); ++i) {
        // A character outside the basic plane takes two QChar units and has to be tested as a
        // pair, since half of one cannot be converted. A high surrogate at the very end is tested
        // alone.
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString character = name.mid(i, length);
        if (character == QLatin1String("\\") || !plat::AnsiCodec::FromUnicode(character)) {
            return character;
        }
        // Skips the second half of a pair; the loop's own step covers the first.
        i += length - 1;
    }
    return {};
}

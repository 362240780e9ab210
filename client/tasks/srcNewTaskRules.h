#pragma once

#include "client/tasks/srcPropertyRequest.h"
#include "foundation/Unit_Strm.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class TStreamData;
class TTaskBase;
class TTaskClassID;
class TTaskClassIDList;
class TTaskInfoData;

// The change bits of the container dialog: which properties the user changed.
enum TNewTaskBit : uint32_t {
    ntbName = 1u << 0,
    ntbOwner = 1u << 1,
    ntbCoordinator = 1u << 2,
    ntbCopyOwner = 1u << 3,
    ntbSupportiveIcon = 1u << 4,
    ntbStatus = 1u << 5,
    ntbClass = 1u << 6,
    ntbIconMode = 1u << 7,
    ntbFontColor = 1u << 8,
    ntbBgColor = 1u << 9,
    ntbDateKind = 1u << 10,
    ntbStartDate = 1u << 11,
    ntbEndDate = 1u << 12,
    ntbDateDisplay = 1u << 13,
    ntbShowNumber = 1u << 14,
    ntbLogExpiration = 1u << 15,
    ntbVirtual = 1u << 16,
};
constexpr int NewTaskBitCount = 18;

// The log expiration choices: "None" 0 days up to "3 Years", then "Custom".
struct TLogExpirationChoice {
    const char* caption;
    int days;
};
const std::vector<TLogExpirationChoice>& LogExpirationChoices();
// The entry that shows the days: the one with exactly that value, else "Custom" (the last).
int LogExpirationIndex(int days);

// A new project or container starts today, or on Monday when today is a Saturday or Sunday.
TDateTime NewTaskStartDate(TDateTime now);
// The last millisecond of the day.
TDateTime EndOfDay(TDateTime day);

// The progress captions and failure texts of (8,3) and (8,31).
const TPropertyRequestTexts& AddProjectTexts();
const TPropertyRequestTexts& ModifyContainersTexts();

// The (8,3) parameters: the parent project and the new project's record.
void WriteAddProjectParams(TStreamData& params, int32_t parentPrjNo, const TTaskInfoData& record);

// The (8,31) parameters for the targets; each target's field-group flag goes to flags too,
// for the reply. chosen is the class picked in the dialog (none: no class).
void WriteModifyContainersParams(TStreamData& params, uint32_t bits, const TTaskInfoData& record,
    const TTaskClassIDList& classes, const TTaskClassID* chosen,
    const std::vector<TTaskBase*>& targets, std::vector<bool>& flags);
// A status-1 reply applied to the targets: the change time, then what the bits name.
void ApplyModifyContainers(uint32_t bits, const TTaskInfoData& record, TDateTime now,
    const std::vector<TTaskBase*>& targets, const std::vector<bool>& flags);

// The first character that a container name may not hold: "\" (it separates the names of a
// path) or one the code page has no byte for. Empty when the name is good.
QString ForbiddenNameCharacter(const QString& name);

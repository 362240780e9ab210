#pragma once

#include "foundation/srcPrjDataLog.h"
#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Who may delete a log: a manifest log needs MC; an interaction log IM, or ID for one's own.
bool MayDeleteLog(const TTaskLogHead& head, bool mc, bool id, bool im, int32_t userNo);

// The enabled and visible states of the log list's menu, from the selection, the log
// buttons and the task clipboard.
struct TLogPopupInput {
    // The selected rows in list order; the first is the selected row.
    std::vector<const TTaskLogHead*> Selected;
    bool NewEnabled = false;
    bool ModifyEnabled = false;
    bool ReplyEnabled = false;
    bool DeleteEnabled = false;
    bool RefreshEnabled = false;
    bool ClipEmpty = true;
    bool ClipHoldsContainers = false;
};
struct TLogPopupState {
    bool AddNew = false;
    bool Modify = false;
    bool Rename = false;
    bool Reply = false;
    bool Delete = false;
    bool Cut = false;
    bool Copy = false;
    bool PasteEnabled = false;
    bool PasteOnTopVisible = false;
    bool PasteDirectionVisible = false;
    bool PasteUpDown = false;
    bool PasteReplyVisible = false;
    bool ChangePriority = false;
    bool MarkRead = false;
    bool ReloadPreview = false;
    bool operator==(const TLogPopupState&) const = default;
};
TLogPopupState LogPopupState(const TLogPopupInput& input);

// A top-level interaction log: the only kind that has a priority of its own.
inline bool HasOwnPriority(const TTaskLogHead& head) {
    return !head.Manifest && head.ReplyLevel() == 0;
}
// The selected logs whose priority would change.
std::vector<const TTaskLogHead*> PriorityTargets(const std::vector<const TTaskLogHead*>& selected, uint8_t priority);
// The selected logs not read yet.
std::vector<const TTaskLogHead*> UnreadLogs(const std::vector<const TTaskLogHead*>& selected);

// The typed title as sent: "%" and two hex digits become that byte, then blanks go.
std::string RenameTitle(std::string_view typed);

// The request records; "PRJNO" and "TASKNO" open each of them.
void WriteRenameLogParams(TStreamData& params, int32_t prjNo, int32_t taskNo, int32_t logNo, std::string_view title);
void WriteDeleteLogParams(TStreamData& params, int32_t prjNo, int32_t mainPrjNo, int32_t taskNo,
    const std::vector<int32_t>& logNos);
void WritePriorityParams(TStreamData& params, int32_t prjNo, int32_t taskNo, uint8_t priority,
    const std::vector<const TTaskLogHead*>& logs);
void WriteMarkReadParams(TStreamData& params, int32_t prjNo, int32_t taskNo, const std::vector<const TTaskLogHead*>& logs);
void WriteReorderParams(TStreamData& params, int32_t prjNo, int32_t taskNo, uint16_t orderType);

// A drop of the selected rows on a target row inside the list: the rows that move, in list
// order. A reply that follows its selected parent moves with it and is left out. The check
// refuses a row by returning false; the walk then gives up and nothing moves.
std::vector<const TTaskLogHead*> LogsToReorder(const std::vector<const TTaskLogHead*>& rows,
    const std::vector<bool>& selected, const TTaskLogHead* target,
    const std::function<bool(const TTaskLogHead& row)>& canReorder);

// The rename box's place in the list, from the title cell's columns and the log's depth.
struct TRenameBoxPlace {
    int Left = 0;
    int Width = 0;
};
TRenameBoxPlace RenameBoxPlace(int rowLeft, int column0, int column1, int column2, int imageWidth, int replyLevel);

/*
 * Holds the rules behind the log list's operations, apart from any window. One group decides what
 * the menu offers, another narrows the selected rows to those an operation concerns, and the Write
 * functions put the outcome into a request record without sending it. Nothing is kept between
 * calls. The row lists hold borrowed pointers, so the log heads must outlive the results.
 */
#include "client/detail/srcLogOperationRules.h"

#include "foundation/Unit_EncDec.h"

#include <algorithm>

bool MayDeleteLog(const TTaskLogHead& head, bool mc, bool id, bool im, int32_t userNo) {
    // Returns outright, so neither IM nor being the author lets anyone delete a manifest log.
    if (head.Manifest) {
        return mc;
    }
    return im || (id && head.AuthorNo == userNo);
}

TLogPopupState LogPopupState(const TLogPopupInput& input) {
    TLogPopupState s;
    const bool sel = !input.Selected.empty();
    // Null when nothing is selected; each use below is guarded by sel.
    const TTaskLogHead* first = sel ? input.Selected.front() : nullptr;
    s.AddNew = input.NewEnabled;
    s.Modify = sel && input.ModifyEnabled;
    s.Rename = s.Modify;
    s.Reply = sel && input.ReplyEnabled;
    s.Delete = sel && input.DeleteEnabled;
    s.Cut = s.Copy = sel;
    s.PasteEnabled = !input.ClipEmpty;
    // Exactly one of the two paste forms is visible in either branch. With containers on the
    // clipboard the first row's kind decides, otherwise just whether there is a selection.
    if (sel && input.ClipHoldsContainers) {
        s.PasteOnTopVisible = first->Manifest;
        s.PasteDirectionVisible = !first->Manifest;
    } else {
        s.PasteOnTopVisible = !sel;
        s.PasteDirectionVisible = sel;
    }
    s.PasteUpDown = sel && first->ReplySeq == 0;
    s.PasteReplyVisible = sel && !first->Manifest;
    // One qualifying row is enough to offer the entry; PriorityTargets later leaves out the rest
    // of a mixed selection.
    s.ChangePriority = std::any_of(input.Selected.begin(), input.Selected.end(),
        [](const TTaskLogHead* h) { return HasOwnPriority(*h); });
    s.MarkRead = sel;
    s.ReloadPreview = input.RefreshEnabled;
    return s;
}

std::vector<const TTaskLogHead*> PriorityTargets(const std::vector<const TTaskLogHead*>& selected, uint8_t priority) {
    std::vector<const TTaskLogHead*> logs;
    // Asking for priority 2 on top-level interaction logs with 1, 2 and 2 returns the first alone.
    // The result may be empty.
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(logs),
        [priority](const TTaskLogHead* h) { return HasOwnPriority(*h) && h->LogIcon() != priority; });
    return logs;
}

std::vector<const TTaskLogHead*> UnreadLogs(const std::vector<const TTaskLogHead*>& selected) {
    std::vector<const TTaskLogHead*> logs;
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(logs), [](const TTaskLogHead* h) { return !h->Read; });
    return logs;
}

std::string RenameTitle(std::string_view typed) {
    // Decoding comes before trimming so that encoded blanks go too: "%20Plan%20" becomes " Plan "
    // and then "Plan".
    const std::string text = PercentDecode(typed);
    // The unsigned parameter matters: as a negative signed char, a byte above 127 would count as
    // blank. Control characters are trimmed along with spaces.
    const auto blank = [](unsigned char c) { return c <= ' '; };
    const auto begin = std::find_if_not(text.begin(), text.end(), blank);
    const auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For an all-blank title the forward search stops at the end and the backward one at the
    // start, so the range is reversed and must not be used to build a string.
    return begin < end ? std::string(begin, end) : std::string();
}

void WriteRenameLogParams(TStreamData& params, int32_t prjNo, int32_t taskNo, int32_t logNo, std::string_view title) {
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(taskNo, "TASKNO");
    params.WriteIntegerByName(logNo, "LOGNO");
    params.WriteStringByName(title, "TITLE");
}

void WriteDeleteLogParams(TStreamData& params, int32_t prjNo, int32_t mainPrjNo, int32_t taskNo,
    const std::vector<int32_t>& logNos) {
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(mainPrjNo, "PARENT");
    params.WriteIntegerByName(taskNo, "TASKNO");
    // The count goes first as 0 and is set once the list is written.
    params.WriteWordByName(0, "CNT");
    uint16_t count = 0;
    for (int32_t logNo : logNos) {
        params.WriteInteger(logNo);
        ++count;
    }
    // The log numbers carry no names of their own, so a reader needs this count to know how many
    // follow it.
    params.SetWordByName(count, "CNT");
}

void WritePriorityParams(TStreamData& params, int32_t prjNo, int32_t taskNo, uint8_t priority,
    const std::vector<const TTaskLogHead*>& logs) {
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(taskNo, "TASKNO");
    params.WriteWordByName(priority, "PRIORITY");
    // An integer here, whereas the delete record stores its "CNT" as a word; a reader has to match
    // each width. It counts logs, not values: two logs give 2 followed by four integers.
    params.WriteIntegerByName(static_cast<int32_t>(logs.size()), "CNT");
    for (const TTaskLogHead* h : logs) {
        params.WriteInteger(h->LogNo);
        params.WriteInteger(h->RefLogNo);
    }
}

void WriteMarkReadParams(TStreamData& params, int32_t prjNo, int32_t taskNo, const std::vector<const TTaskLogHead*>& logs) {
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(taskNo, "TASKNO");
    params.WriteIntegerByName(static_cast<int32_t>(logs.size()), "CNT");
    for (const TTaskLogHead* h : logs) {
        params.WriteInteger(h->LogNo);
        // Each entry pairs the log number with its update time, in that order.
        params.WriteDateTime(h->Updated);
    }
}

void WriteReorderParams(TStreamData& params, int32_t prjNo, int32_t taskNo, uint16_t orderType) {
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(taskNo, "TASKNO");
    params.WriteWordByName(orderType, "ORDTYPE");
}

std::vector<const TTaskLogHead*> LogsToReorder(const std::vector<const TTaskLogHead*>& rows,
    const std::vector<bool>& selected, const TTaskLogHead* target,
    const std::function<bool(const TTaskLogHead& row)>& canReorder) {
    std::vector<const TTaskLogHead*> moving;
    int32_t prevRef = -1;
    int32_t prevLevel = -1;
    for (size_t i = 0; i < rows.size() && i < selected.size(); ++i) {
        const TTaskLogHead* row = rows[i];
        // The target is passed over without consulting canReorder, so it can neither move nor
        // block the drop.
        if (!selected[i] || row == target) {
            continue;
        }
        // The comparison is with the last row that moves, not the last one seen. With levels 0, 1
        // and 2 of one thread selected, only level 0 is kept, as both replies are deeper than it.
        // Levels 1 and 1 are both kept, being siblings. A reply left out here is not put to
        // canReorder either.
        if (!moving.empty() && row->RefLogNo == prevRef && row->ReplyLevel() > prevLevel) {
            continue;
        }
        if (!canReorder(*row)) {
            // Rows accepted earlier are discarded as well, so a drop is all or nothing.
            return {};
        }
        moving.push_back(row);
        prevRef = row->RefLogNo;
        prevLevel = row->ReplyLevel();
    }
    return moving;
}

TRenameBoxPlace RenameBoxPlace(int rowLeft, int column0, int column1, int column2, int imageWidth, int replyLevel) {
    // With an image width of 16, level 0 indents by 22 and level 2 by 16 + 32 + 9 = 57. The indent
    // is added to the left and taken from the width, so the right edge stays at the title column's
    // end at any depth: for columns 20, 30 and 200 from 0, level 0 gives 72 and 178, level 2 gives
    // 107 and 143, both ending at 250.
    const int indent = replyLevel == 0 ? imageWidth + 6 : replyLevel * 8 + 2 * imageWidth + 9;
    return { rowLeft + column0 + column1 + indent, column2 - indent };
}

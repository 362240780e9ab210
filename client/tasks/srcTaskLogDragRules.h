#pragma once

// The rules of moving, reordering and copying logs and of pasting containers as logs, with
// no window: the rights each step needs, how a list of logs is reduced, the new headers of
// copies, and the bodies of the four requests.

#include "foundation/srcPrjDataLog.h"
#include "foundation/srcPrjDataTask.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TStreamData;

// Empty when the user may take the log out of the source and place it in the target;
// otherwise the refusal box's text.
std::string LogMoveRefusal(
    const TTaskBase& source, const TTaskLogHead& log, const TTaskBase& target, int32_t userNo);
// Empty when the log may go next to the drop-target log (none: no position) with the rights.
std::string LogReorderRefusal(
    const std::string& rights, const TTaskLogHead& log, const TTaskLogHead* dropTarget);
// Empty when the user may read the log in the source and write it into the target.
std::string LogCopyRefusal(
    const TTaskBase& source, const TTaskBase& target, const TTaskLogHead& log, int32_t userNo);

// The logs a move sends: walking the list from its last entry to its first, a log of the same
// thread as the one walked just before it goes with that one. List order is kept.
std::vector<TTaskLogHead*> ReduceMovedThreads(const std::vector<TTaskLogHead*>& list);

// The logs a reorder within their container sends, in walk order (the list from its last
// entry to its first): the drop target and replies that travel with their thread are left
// out; every other log must pass the check. Nothing when one does not.
std::optional<std::vector<TTaskLogHead*>> ReorderedLogs(const std::vector<TTaskLogHead*>& list,
    const TTaskLogHead* dropTarget, const std::function<bool(const TTaskLogHead&)>& check);

// The headers the copies get, one per source log in the given order (the list from its last
// entry to its first): a copy onto a manifest log is a manifest log with its own colours,
// otherwise consecutive logs of one thread keep the thread's shape.
std::vector<TTaskLogHead> CopiedLogHeads(const std::vector<const TTaskLogHead*>& sources,
    bool manifest, const std::string& authorId, int32_t authorNo);
constexpr int32_t ManifestCopyBgColor = 16507646;

// The priority of the log a pasted container becomes: its status in status-icon mode,
// otherwise "Not Used".
uint8_t PastedContainerPriority(const TTaskInfoData& container);
constexpr uint8_t NotUsedPriority = 24;

// Where the new logs go: after the target container's address, the drop-target log and the
// source. Project numbers and addresses of target and source.
struct TLogTransfer {
    std::string TargetHost;
    int32_t TargetPort = 0;
    int32_t TargetPrjNo = 0;
    int32_t TargetMainPrjNo = 0;
    int32_t TargetTaskNo = 0;
    // Without a drop-target log the position fields stay out.
    const TTaskLogHead* DropTarget = nullptr;
    char Direction = 'U';
    int32_t SrcPrjNo = 0;
    int32_t SrcMainPrjNo = 0;
};

// What a good reply of a move, copy or paste says of the containers' logs.
struct TLogCounts {
    int32_t TargetCount = 0;
    TDateTime TargetDate = 0;
    // Moves only.
    bool HasSource = false;
    int32_t SourceCount = 0;
    TDateTime SourceDate = 0;
    // The counts and dates, and both containers unread.
    void ApplyTo(TTaskBase& target, TTaskBase* source) const;
};
// Nothing when a field is missing or of another kind.
std::optional<TLogCounts> ReadLogCounts(TStreamData& reply, bool withSource);

// (8,17): the logs in list order.
void WriteMoveLogsRequest(TStreamData& params, const TLogTransfer& move, int32_t srcTaskNo,
    const std::vector<TTaskLogHead*>& logs);
// (8,13) for one log placed next to the drop-target log.
void WriteReorderLogRequest(TStreamData& params, char direction, int32_t prjNo, int32_t taskNo,
    const TTaskLogHead& dropTarget, const TTaskLogHead& log);
// (8,55): each source log (the list from its last entry to its first) with its new header.
void WriteCopyLogsRequest(TStreamData& params, const TLogTransfer& copy, int32_t srcTaskNo,
    bool attach, const std::vector<const TTaskLogHead*>& sources,
    const std::vector<TTaskLogHead>& heads);
// (8,56): the containers from the list's last entry to its first.
void WritePasteContainersRequest(TStreamData& params, const TLogTransfer& paste, bool cut,
    const std::vector<const TTaskInfoData*>& containers);

/*
 * Judges whether logs may be moved, reordered or copied, trims the picked lists and turns the
 * result into request bodies. The refusal functions answer with an empty string for yes and with
 * the message text for no. The list functions hand back the same header pointers they were given,
 * so the headers must outlive the result. The request writers take a TLogTransfer and share small
 * helpers, which keeps the target, position and source fields in one order. After a reply,
 * ReadLogCounts checks the numbers and ApplyTo puts them into the containers. Nothing is
 * remembered between calls.
 */
#include "client/tasks/srcTaskLogDragRules.h"

#include "foundation/TaskRights.h"
#include "foundation/Unit_Strm.h"

#include <algorithm>

namespace {

bool Grants(const TTaskBase& task, int right) {
    return HasRight(task.GetRights(), right);
}

std::string Naming(const std::string& head, const TTaskBase& task, const TTaskLogHead& log) {
    return head + "\r\nTask : " + task.Name + "\r\n" + "Log : " + log.Title;
}

// The fields (8,17), (8,55) and (8,56) share up to the position.
void WriteTarget(TStreamData& params, const TLogTransfer& t) {
    params.WriteStringByName(t.TargetHost, "SVRADDR");
    params.WriteIntegerByName(t.TargetPort, "SVRPORT");
    params.WriteIntegerByName(t.TargetPrjNo, "TAR_PRJNO");
    params.WriteIntegerByName(t.TargetMainPrjNo, "TAR_PARENT");
    params.WriteIntegerByName(t.TargetTaskNo, "TAR_TASKNO");
}

void WritePosition(TStreamData& params, const TLogTransfer& t, bool withManifest) {
    // REORDER is written in either case. When it is false no further position field follows, so
    // Direction has no effect without a drop-target log.
    params.WriteBoolByName(t.DropTarget != nullptr, "REORDER");
    if (!t.DropTarget) {
        return;
    }
    params.WriteCharByName(t.Direction, "REORDER_TYPE");
    if (withManifest) {
        params.WriteBoolByName(t.DropTarget->Manifest, "TAR_LOG_MANIFEST");
    }
    params.WriteIntegerByName(t.DropTarget->LogNo, "TAR_LOGNO");
}

void WriteSource(TStreamData& params, const TLogTransfer& t) {
    params.WriteIntegerByName(t.SrcPrjNo, "SRC_PRJNO");
    params.WriteIntegerByName(t.SrcMainPrjNo, "SRC_PARENT");
}

} // namespace

std::string LogMoveRefusal(
    const TTaskBase& source, const TTaskLogHead& log, const TTaskBase& target, int32_t userNo) {
    const bool own = log.AuthorNo == userNo;
    const bool mayDelete = Grants(source, trID) || Grants(source, trIM);
    // The insert right trIA is enough only for the user's own logs; placing someone else's log
    // needs trIM on the target. If both sides refuse, the source's message is the one returned.
    const bool mayPlace = Grants(target, trIM) || (own && Grants(target, trIA));
    if (!mayDelete) {
        return Naming("Cannot move Container.\r\nYou don't have a Delete Permission", source, log);
    }
    if (!mayPlace) {
        return Naming("Cannot move Container.\r\nYou don't have a Manage Permission", target, log);
    }
    return {};
}

std::string LogReorderRefusal(
    const std::string& rights, const TTaskLogHead& log, const TTaskLogHead* dropTarget) {
    // A manifest log and an ordinary log can't stand next to each other. Without a drop target
    // this test is skipped and the log's own kind alone picks the right: trMC for manifest logs,
    // trIM for the others.
    if (dropTarget && dropTarget->Manifest != log.Manifest) {
        return "Cannot move Container Logs.";
    }
    if (log.Manifest) {
        return HasRight(rights, trMC) ? std::string() : "Sorry, You don't have MC permission";
    }
    return HasRight(rights, trIM) ? std::string() : "Sorry, You don't have IM permission";
}

std::string LogCopyRefusal(
    const TTaskBase& source, const TTaskBase& target, const TTaskLogHead& log, int32_t userNo) {
    // Authorship is passed along with both read rights, and CanReadLog weighs them by the log's
    // kind. A log that can't be read is reported before any trouble with the target.
    const bool readable = CanReadLog(
        log.Manifest, Grants(source, trMR), Grants(source, trIR), log.AuthorNo == userNo);
    const bool placeable = Grants(target, log.Manifest ? trMR : trIR);
    if (!readable) {
        return Naming("Cannot copy Container Logs.\r\nYou don't have read permission", source, log);
    }
    if (!placeable) {
        return Naming(
            "Cannot copy Container Logs.\r\nYou don't have write permission", target, log);
    }
    return {};
}

std::vector<TTaskLogHead*> ReduceMovedThreads(const std::vector<TTaskLogHead*>& list) {
    std::vector<bool> keep(list.size(), true);
    // Only neighbours are compared, so the last entry of each run of equal RefLogNo stays. With
    // RefLogNo 7, 7, 9, 7 the first entry is dropped and 7, 9, 7 remain. The condition i-- > 1
    // lets empty and one-entry lists pass through without a comparison.
    for (std::size_t i = list.size(); i-- > 1;) {
        // Entry i-1 is walked right after entry i.
        if (list[i - 1]->RefLogNo == list[i]->RefLogNo) {
            keep[i - 1] = false;
        }
    }
    std::vector<TTaskLogHead*> kept;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (keep[i]) {
            kept.push_back(list[i]);
        }
    }
    return kept;
}

std::optional<std::vector<TTaskLogHead*>> ReorderedLogs(const std::vector<TTaskLogHead*>& list,
    const TTaskLogHead* dropTarget, const std::function<bool(const TTaskLogHead&)>& check) {
    std::vector<TTaskLogHead*> kept;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TTaskLogHead* log = *it;
        // The LogNo comparison also catches a drop target that is a separate copy of the listed
        // header, where the pointers differ.
        if (log == dropTarget || (dropTarget && log->LogNo == dropTarget->LogNo)) {
            continue;
        }
        // The comparison is with the last kept log, not the last walked one. If one thread is
        // walked with depths 0, 1, 2, only depth 0 is kept; walked as 2, 1, 0, all three are kept,
        // since none is deeper than the one before it.
        if (!kept.empty() && log->RefLogNo == kept.back()->RefLogNo
            && log->ReplyDepth > kept.back()->ReplyDepth) {
            continue;
        }
        // Skipped logs never reach the check. One refusal discards the logs already kept, so the
        // caller gets either the full set or nothing; an empty list is still a valid result.
        if (!check(*log)) {
            return std::nullopt;
        }
        kept.push_back(log);
    }
    return kept;
}

std::vector<TTaskLogHead> CopiedLogHeads(const std::vector<const TTaskLogHead*>& sources,
    bool manifest, const std::string& authorId, int32_t authorNo) {
    std::vector<TTaskLogHead> heads;
    const TTaskLogHead* previous = nullptr;
    for (const TTaskLogHead* source : sources) {
        TTaskLogHead head;
        head.Files.Clear();
        head.Title = source->Title;
        head.Priority = source->Priority;
        head.AuthorID = authorId;
        head.AuthorNo = authorNo;
        head.Manifest = manifest;
        head.FontColor = manifest ? 0 : source->FontColor;
        head.BgColor = manifest ? ManifestCopyBgColor : source->BgColor;
        head.RefLogNo = 0;
        // Threads are recognised by the sources' RefLogNo because the new heads all carry 0. A
        // manifest copy never enters this branch, so each one starts at sequence and depth 0.
        if (!manifest && previous && previous->RefLogNo == source->RefLogNo) {
            const TTaskLogHead& before = heads.back();
            head.ReplySeq = before.ReplySeq + 1;
            head.ReplyDepth = before.ReplyDepth;
            // Depth moves by at most one step per log, whatever the gap in the source, and stays
            // at 1 or more within a thread. Source depths 0, 2, 3, 1 become 0, 1, 2, 1 with
            // sequences 0, 1, 2, 3.
            if (previous->ReplyDepth < source->ReplyDepth) {
                ++head.ReplyDepth;
            } else if (previous->ReplyDepth > source->ReplyDepth) {
                --head.ReplyDepth;
            }
            head.ReplyDepth = std::max(head.ReplyDepth, 1);
        } else {
            head.ReplySeq = 0;
            head.ReplyDepth = 0;
        }
        heads.push_back(head);
        previous = source;
    }
    return heads;
}

uint8_t PastedContainerPriority(const TTaskInfoData& container) {
    return container.StatusIconMode ? container.Status : NotUsedPriority;
}

void TLogCounts::ApplyTo(TTaskBase& target, TTaskBase* source) const {
    target.LogCount = TargetCount;
    target.LastLogDate = TargetDate;
    target.Read = false;
    // The source changes only if the reply carried its counts and the caller passed a container;
    // otherwise it keeps its count, date and read mark.
    if (HasSource && source) {
        source->LogCount = SourceCount;
        source->LastLogDate = SourceDate;
        source->Read = false;
    }
}

std::optional<TLogCounts> ReadLogCounts(TStreamData& reply, bool withSource) {
    TLogCounts counts;
    bool complete = true;
    // LastLookup speaks only of the latest read, so this must run after every single field. Once
    // complete is false it stays false.
    const auto found = [&] { complete = complete && reply.LastLookup() == TLookupResult::Found; };
    if (withSource) {
        counts.HasSource = true;
        counts.SourceCount = reply.ReadIntegerByName("SRC_COUNT");
        found();
        counts.SourceDate = reply.ReadDateTimeByName("SRC_DATE");
        found();
    }
    counts.TargetCount = reply.ReadIntegerByName("TAR_COUNT");
    found();
    counts.TargetDate = reply.ReadDateTimeByName("TAR_DATE");
    found();
    // Negative counts are rejected like missing fields. Without source fields SourceCount is still
    // its initial 0 and passes.
    if (!complete || counts.TargetCount < 0 || counts.SourceCount < 0) {
        return std::nullopt;
    }
    return counts;
}

void WriteMoveLogsRequest(TStreamData& params, const TLogTransfer& move, int32_t srcTaskNo,
    const std::vector<TTaskLogHead*>& logs) {
    WriteTarget(params, move);
    WritePosition(params, move, true);
    WriteSource(params, move);
    params.WriteIntegerByName(srcTaskNo, "SRC_TASKNO");
    params.WriteIntegerByName(static_cast<int32_t>(logs.size()), "SRC_LOG_CNT");
    for (const TTaskLogHead* log : logs) {
        // These pairs have no names, so their order and SRC_LOG_CNT are all that delimits them.
        // The thread's RefLogNo is sent rather than LogNo, which is why ReduceMovedThreads leaves
        // one entry per run.
        params.WriteInteger(log->RefLogNo);
        params.WriteBool(log->Manifest);
    }
}

void WriteReorderLogRequest(TStreamData& params, char direction, int32_t prjNo, int32_t taskNo,
    const TTaskLogHead& dropTarget, const TTaskLogHead& log) {
    params.WriteCharByName(direction, "Type");
    params.WriteIntegerByName(prjNo, "PRJNO");
    params.WriteIntegerByName(taskNo, "TASKNO");
    // The flag comes from the drop target but holds for both logs, since LogReorderRefusal turns
    // down a pair of different kinds. LOGNO1 is the log being placed, LOGNO2 the one it goes next
    // to.
    params.WriteBoolByName(dropTarget.Manifest, "MANIFEST");
    params.WriteIntegerByName(log.LogNo, "LOGNO1");
    params.WriteIntegerByName(dropTarget.LogNo, "LOGNO2");
}

void WriteCopyLogsRequest(TStreamData& params, const TLogTransfer& copy, int32_t srcTaskNo,
    bool attach, const std::vector<const TTaskLogHead*>& sources,
    const std::vector<TTaskLogHead>& heads) {
    WriteTarget(params, copy);
    params.WriteBoolByName(attach, "ATTACH");
    WritePosition(params, copy, false);
    WriteSource(params, copy);
    params.WriteIntegerByName(srcTaskNo, "SRC_TASKNO");
    params.WriteIntegerByName(static_cast<int32_t>(sources.size()), "SRC_LOG_CNT");
    // SRC_LOG_CNT above announces the number of sources, so heads must have an entry for each, in
    // the same order, as CopiedLogHeads produces them. Each header is wrapped in a stream of its
    // own after its source number.
    for (std::size_t i = 0; i < sources.size() && i < heads.size(); ++i) {
        params.WriteInteger(sources[i]->LogNo);
        TStreamData head;
        heads[i].WriteToStream(head);
        params.WriteStream(head.Stream());
    }
}

void WritePasteContainersRequest(TStreamData& params, const TLogTransfer& paste, bool cut,
    const std::vector<const TTaskInfoData*>& containers) {
    params.WriteBoolByName(cut, "DEL");
    WriteTarget(params, paste);
    WritePosition(params, paste, false);
    WriteSource(params, paste);
    params.WriteIntegerByName(static_cast<int32_t>(containers.size()), "SRC_TASK_CNT");
    // The entries must not be null, as each is dereferenced here. Fields within an entry are
    // unnamed and rely on their order.
    for (auto it = containers.rbegin(); it != containers.rend(); ++it) {
        const TTaskInfoData& c = **it;
        TStreamData entry;
        entry.WriteInteger(c.No);
        entry.WriteString(c.Name);
        entry.WriteInteger(c.FontColor);
        entry.WriteInteger(c.BgColor);
        entry.WriteByte(PastedContainerPriority(c));
        params.WriteStream(entry.Stream());
    }
}

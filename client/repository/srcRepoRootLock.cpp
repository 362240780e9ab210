#include "client/repository/srcRepoRootLock.h"

#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoSubRecords.h"
#include "client/repository/srcRepoTree.h"
#include "client/repository/srcRepoUI.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int StatusNotLogin = -34;

} // namespace

TLockChange LockChangeKind(
    bool sameProject, const TRepoRootInfo* root, bool locked, bool administrator) {
    if (!sameProject || !root || root->Locked == locked) {
        return TLockChange::Ignore;
    }
    return locked && root->Active && !administrator ? TLockChange::CloseRoot
                                                    : TLockChange::Repaint;
}

std::string LockChangeLine(const std::string& rootName, bool locked) {
    return (locked ? "Locked Repository : [" : "Unlocked Repository : [") + rootName + "]";
}

TDirCheckTick DirChangeCheckStep(int tickCount, const TDirCheckTickState& state) {
    if (!state.Enabled) {
        return { 0, false };
    }
    const int count = tickCount + 1;
    if (!state.WindowVisible || state.Busy || state.QueueRunning || count <= state.Interval) {
        return { count, false };
    }
    // The count starts again after every attempt, also when a check was still running.
    return { 0, !state.CheckRunning };
}

TDirCheckRequest CollectCheckDirectories(const TRepoDirTree& serverTree) {
    TDirCheckRequest out;
    int32_t lastRoot = -1;
    bool first = true;
    std::vector<TRepoDirNode*> open;
    for (TRepoDirNode* root = serverTree.FirstRoot(); root; root = root->NextSibling()) {
        open.push_back(root);
        while (!open.empty()) {
            TRepoDirNode* node = open.back();
            open.pop_back();
            for (TRepoDirNode* c = node->LastChild(); c; c = c->PrevSibling()) {
                open.push_back(c);
            }
            const TRepoDirInfo* dir = node->Record();
            if (!dir || dir->NeedsReload() || !dir->RootInfo) {
                continue;
            }
            const int32_t rootNo = dir->RootInfo->No;
            out.Entries.push_back({ rootNo, dir->No, dir->LoadTime });
            if (rootNo != lastRoot) {
                out.Roots += (out.Roots.empty() ? "" : ",") + std::to_string(rootNo);
                lastRoot = rootNo;
            }
            out.Dirs += (first ? "" : ",") + std::to_string(dir->No);
            out.Last = first ? dir->LoadTime : std::min(out.Last, dir->LoadTime);
            first = false;
        }
    }
    return out;
}

std::vector<TDirChange> ReadDirChanges(TStreamData& reply) {
    std::vector<TDirChange> out;
    reply.Rewind();
    const int32_t count = reply.ReadIntegerByName("CNT");
    for (int32_t i = 0; i < count; ++i) {
        TDirChange change;
        if (!ReadUntagged(reply, [&] { change.RootNo = reply.ReadInteger(); })
            || !ReadUntagged(reply, [&] { change.DirNo = reply.ReadInteger(); })
            || !ReadUntagged(reply, [&] { change.ChangeTime = reply.ReadDateTime(); })) {
            break;
        }
        out.push_back(change);
    }
    return out;
}

int FlagChangedDirectories(TRepoUIProc& ui, const std::vector<TDirChange>& changes) {
    int flagged = 0;
    for (const TDirChange& change : changes) {
        TRepoDirNode* root = ui.FindRootNode(change.RootNo);
        TRepoDirNode* node = root ? ui.FindServerDirNode(root, change.RootNo, change.DirNo) : nullptr;
        TRepoDirInfo* dir = node ? node->Record() : nullptr;
        // Only the flag: the shown list stays until the directory is selected again.
        if (dir && !dir->NeedsReload() && dir->LoadTime < change.ChangeTime) {
            dir->Stale = true;
            ++flagged;
        }
    }
    return flagged;
}

bool CheckDirectoryChangesJob(TSockThread* thread, int32_t mainPrjNo,
    const TDirCheckRequest& request, std::vector<TDirChange>& changes) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (request.Empty()) {
        return false;
    }
    if (!ConnectWorker(thread)) {
        return false;
    }
    TStreamData& params = NewRepoRequest(thread, 22, mainPrjNo);
    params.WriteLongStringByName(request.Roots, "ROOTS");
    params.WriteLongStringByName(request.Dirs, "DIRS");
    params.WriteDateTimeByName(request.Last, "LAST");
    TSockClient& client = *thread->GetSockClient();
    bool done = false;
    if (client.SendPacket(*thread->GetRequestPacket()) != 1) {
        WriteLog("Error - Send : SUB_REPO_CHK_DIR_CHANGE", LogError);
    } else {
        TCmdPacket& reply = *thread->GetReplyPacket();
        reply.GetParams().Clear();
        client.ReceivePacket(reply);
        if (reply.Status == 1) {
            changes = ReadDirChanges(reply.GetParams());
            TTransThread::SetResult(thread, TTransThread::resDone);
            done = true;
        } else if (reply.Status == StatusNotLogin) {
            WriteLog("Not Login Error : SUB_REPO_CHK_DIR_CHANGE", LogError);
        } else {
            WriteLog("Error - Receive : SUB_REPO_CHK_DIR_CHANGE", LogError);
        }
    }
    thread->Disconnect();
    return done;
}

bool SetRootLockedJob(
    TSockThread* thread, int32_t mainPrjNo, const TRepoRootInfo& root, bool locked) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return false;
    }
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 24);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(mainPrjNo, "MAINPRJNO");
    params.WriteIntegerByName(root.No, "ROOTNO");
    params.WriteBoolByName(locked, "LOCKED");
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " Comand - Prj No: %d, Root No: %d", mainPrjNo, root.No);
    const std::string sent = std::string("Send SUB_REPO_LOCK") + numbers;
    const bool done = WorkerExchange(thread,
        { .Operation = std::string("Recv SUB_REPO_LOCK") + numbers,
            .FailText = "Cannot Lock",
            .LoginOperation = sent,
            .SendLine = "Error : " + sent,
            .StatusFailure = RepoNotFound("Directory does not exist (" + root.Name + ")") });
    if (done) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
    return done;
}

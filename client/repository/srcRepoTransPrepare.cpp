// The prepare step of a queue run: every row finds its server and local directory, and
// the missing ones are made, server directories top-down, before any file moves. It runs
// on the request runner's job thread while the views wait with the busy counter raised.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/srcClientSock.h"

#include <cerrno>

#include <vector>

namespace {

void ShowPath(TSockThread* thread, const std::string& path) {
    if (auto* trans = dynamic_cast<TTransThread*>(thread)) {
        trans->ShowFileName(path);
    }
}

void SortChildren(TRepoDirNode* parent) {
    parent->SortSubtree(
        [](const TRepoDirNode* a, const TRepoDirNode* b) { return TRepoUIProc::CompareDirs(a, b) < 0; });
}

// From the node upwards, the nodes without a twin, topmost first, and the first ancestor
// that has one.
std::vector<TRepoDirNode*> UnpairedChain(TRepoDirNode* node, TRepoDirNode*& anchor) {
    std::vector<TRepoDirNode*> chain;
    for (anchor = node; anchor && !anchor->Record()->GetTwinDir(); anchor = anchor->Parent()) {
        chain.insert(chain.begin(), anchor);
    }
    return chain;
}

} // namespace

void TRepoTransQueue::PrepareJob(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TTransThread::SetResult(thread, TTransThread::resDone);
    // Rows the user adds meanwhile wait for the next run's prepare step.
    std::vector<TRepoTransQueueItem*> rows;
    {
        std::lock_guard lock(takeMutex_);
        for (const auto& owned : rows_) {
            rows.push_back(owned.get());
        }
    }
    TTransDirInfo last;
    bool any = false;
    for (TRepoTransQueueItem* each : rows) {
        TRepoTransQueueItem& row = *each;
        row.SetStatus(rtsWaiting);
        row.Cause = 0;
        row.ServerDir = nullptr;
        row.LocalDir = nullptr;
        row.Prepared = false;
        if (any && row.RootNo == last.RootNo && row.RelPath == last.NamesPath) {
            row.ServerDir = last.ServerDir;
            row.LocalDir = last.LocalDir;
            if (row.DirNo <= 0) {
                row.DirNo = last.DirNo;
            }
            row.Prepared = true;
            continue;
        }
        const bool serverSide = row.Kind == rtkMakeServerDir || row.Kind == rtkUpload;
        if (!(serverSide ? PrepareServerDirectory(thread, row) : PrepareLocalDirectory(thread, row))) {
            TTransThread::SetResult(thread, TTransThread::resFailed);
            break;
        }
        any = true;
        row.Prepared = true;
        last = { row.RootNo, row.DirNo, row.RelPath, row.ServerDir, row.LocalDir };
    }
    thread->Disconnect();
}

TRepoDirNode* TRepoTransQueue::prepareRoot(TSockThread* thread, const TRepoTransQueueItem& row) {
    TRepoDirNode* rootNode = ui_.FindRootNode(row.RootNo);
    if (!rootNode) {
        ui_.AddLogLine("Not Found Repository Root : [" + row.RootName + "]", TRepoLogColour::Red,
            thread);
    }
    return rootNode;
}

bool TRepoTransQueue::PrepareServerDirectory(TSockThread* thread, TRepoTransQueueItem& row) {
    TRepoDirNode* rootNode = prepareRoot(thread, row);
    if (!rootNode) {
        return false;
    }
    if (TRepoDirNode* server = TRepoUIProc::FindNodeByPath(rootNode, row.RelPath)) {
        row.ServerDir = server->Record();
        row.LocalDir = server->Record()->GetTwinDir();
        if (row.DirNo <= 0) {
            row.DirNo = server->Record()->No;
        }
        return true;
    }
    TRepoDirNode* localRoot = TwinNodeOf(rootNode->Record());
    TRepoDirNode* local = localRoot ? TRepoUIProc::FindNodeByPath(localRoot, row.RelPath) : nullptr;
    if (!local) {
        ui_.AddLogLine("Not Found Repository Directory : [" + row.RootName + "] " + row.RelPath,
            TRepoLogColour::Red, thread);
        return false;
    }
    row.LocalDir = local->Record();
    row.ServerDir = local->Record()->GetTwinDir();
    if (!row.ServerDir) {
        ShowPath(thread, row.RelPath);
        row.ServerDir = AddServerTwinDirectories(thread, row.LocalDir);
    }
    if (row.ServerDir && row.DirNo <= 0) {
        row.DirNo = row.ServerDir->No;
    }
    return row.ServerDir != nullptr;
}

bool TRepoTransQueue::PrepareLocalDirectory(TSockThread* thread, TRepoTransQueueItem& row) {
    TRepoDirNode* rootNode = prepareRoot(thread, row);
    if (!rootNode) {
        return false;
    }
    TRepoDirNode* server = TRepoUIProc::FindNodeByPath(rootNode, row.RelPath);
    if (!server) {
        ui_.AddLogLine("Not Found Repository Directory : [" + row.RootName + "] " + row.RelPath,
            TRepoLogColour::Red, thread);
        return false;
    }
    row.ServerDir = server->Record();
    row.LocalDir = server->Record()->GetTwinDir();
    if (!row.LocalDir) {
        row.LocalDir = AddLocalTwinDirectories(row.ServerDir);
    }
    if (!row.LocalDir) {
        return true;
    }
    // The paired folder as it is named on disk, also in other letter case.
    const auto folder = TRepoUIProc::GetLocalFolder(FullNodeOf(row.LocalDir));
    if (!folder) {
        ui_.AddLogLine("Not Found Repository Directory : [" + row.RootName + "] "
                + PrintableRepoName(row.RelPath),
            TRepoLogColour::Red, thread);
        return false;
    }
    ShowPath(thread, *folder);
    if (!FolderExists(*folder)) {
        const std::string shown = LocalNameToRepo(*folder).value_or(PrintableRepoName(*folder));
        if (!thread->GetSockClient()->ForceDirs(*folder)) {
            const int cause = errno;
            // Nothing can arrive there: the run stops with the reason, its rows waiting.
            ui_.AddLogLine("Cannot create directory : [" + row.RootName + "] " + shown + " ("
                    + SystemErrorText(cause) + ")",
                TRepoLogColour::Red, thread);
            return false;
        }
        ui_.AddLogLine("Create New Directory : [" + row.RootName + "] " + shown,
            TRepoLogColour::Olive, thread);
    }
    return true;
}

TRepoDirInfo* TRepoTransQueue::AddServerTwinDirectories(TSockThread* thread, TRepoDirInfo* local) {
    TRepoDirNode* anchor = nullptr;
    const std::vector<TRepoDirNode*> chain = UnpairedChain(FullNodeOf(local), anchor);
    TRepoDirNode* parentNode = anchor ? TwinNodeOf(anchor->Record()) : nullptr;
    if (!parentNode || chain.empty()) {
        return nullptr;
    }
    TRepoRootInfo* root = TRepoUIProc::GetRootNode(parentNode)->Record()->RootInfo;
    std::string names = TRepoUIProc::GetNamesPath(parentNode);
    std::string numbers = TRepoUIProc::GetNumbersPath(parentNode);
    TRepoDirInfo* deepest = nullptr;
    for (TRepoDirNode* localNode : chain) {
        TRepoDirInfo* localDir = localNode->Record();
        TRepoDirInfo* made = MakeServerDirectory(
            thread, *root, names, numbers, localDir->Name, parentNode->Record());
        if (!made) {
            break;
        }
        localDir->OwnerNo = made->OwnerNo;
        localDir->OwnerID = made->OwnerID;
        TRepoDirNode* node = ui_.AddFullNode(false, parentNode, std::unique_ptr<TRepoDirInfo>(made));
        SortChildren(parentNode);
        ui_.PairDirectory(node, false);
        names += made->Name + "\\";
        numbers += std::to_string(made->No) + "\\";
        parentNode = node;
        deepest = made;
        treesChanged_ = true;
    }
    return deepest;
}

TRepoDirInfo* TRepoTransQueue::AddLocalTwinDirectories(TRepoDirInfo* server) {
    TRepoDirNode* anchor = nullptr;
    const std::vector<TRepoDirNode*> chain = UnpairedChain(FullNodeOf(server), anchor);
    TRepoDirNode* parentNode = anchor ? TwinNodeOf(anchor->Record()) : nullptr;
    if (!parentNode || chain.empty()) {
        return nullptr;
    }
    TRepoDirInfo* deepest = nullptr;
    for (TRepoDirNode* serverNode : chain) {
        if (!IsAcceptedRepoName(serverNode->Record()->Name)) {
            break;
        }
        auto copy = std::make_unique<TRepoDirInfo>();
        copy->Assign(*serverNode->Record());
        TRepoDirNode* node = ui_.AddFullNode(true, parentNode, std::move(copy));
        SortChildren(parentNode);
        ui_.PairDirectory(node, true);
        parentNode = node;
        deepest = node->Record();
        treesChanged_ = true;
    }
    return deepest;
}

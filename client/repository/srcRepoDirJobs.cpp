// The directory commands of the queue: the selected directories of one side (or both) are
// listed and their files become rows. The job's thread fetches listings; records, trees and
// the queue change on the GUI thread.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/repository/srcRepoTransQueueItem.h"
#include "client/repository/srcRepoTreeView.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/TreeNodes.h"

#include <QTreeView>

#include <set>

namespace {

bool MayWrite(const std::string& rights) {
    return HasRepoPermission(rights, rpAF) || HasRepoPermission(rights, rpWF)
        || HasRepoPermission(rights, rpCR);
}

TRepoDirInfo* CurrentDir(QTreeView* tree) {
    return DirOfIndex(tree->currentIndex());
}

// The selected nodes in tree order.
std::vector<TRepoDirNode*> SelectedNodes(QTreeView* tree) {
    std::set<TRepoDirNode*> chosen;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows()) {
        if (TRepoDirNode* n = FullNodeOf(DirOfIndex(i))) {
            chosen.insert(n);
        }
    }
    std::vector<TRepoDirNode*> ordered;
    if (chosen.empty()) {
        return ordered;
    }
    TRepoDirNode* first = TRepoUIProc::GetRootNode(*chosen.begin());
    while (first->PrevSibling()) {
        first = first->PrevSibling();
    }
    for (TRepoDirNode* n = first; n; n = NextNodeInTreeOrder(n)) {
        if (chosen.count(n)) {
            ordered.push_back(n);
        }
    }
    return ordered;
}

} // namespace

void TRepoTransQueue::runDirectoryJob(const TSvrInfo& server,
    std::function<void(TSockThread*)> work) {
    const bool start = takeStartAtOnce();
    SortByColumn(4);
    ui_.BeginBusy();
    setState(qsPreparing);
    const uint8_t result = RunJob ? RunJob("Load Files...", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TTransThread::SetResult(t, TTransThread::resDone);
        work(t);
        t->Disconnect();
    })
                                  : TTransThread::resFailed;
    if (View) {
        View->tvFilteredSvrDir->viewport()->update();
    }
    ui_.EndBusy();
    setState(qsIdle);
    ShowProgress();
    if (ShowStatusPage) {
        ShowStatusPage(result == TTransThread::resDone ? 1 : 0);
    }
    if (start) {
        Start(server, ParallelCount ? ParallelCount() : 1);
    }
}

void TRepoTransQueue::EnqueueUploadDirs(const TSvrInfo& server, bool smart) {
    const auto nodes = View ? SelectedNodes(View->tvFilteredLocDir) : std::vector<TRepoDirNode*> {};
    if (nodes.empty()) {
        ErrorBox(SelectOther);
        return;
    }
    runDirectoryJob(server, [&](TSockThread* t) {
        for (TRepoDirNode* n : nodes) {
            if (!QueueUploadDirectory(t, n, smart)) {
                break;
            }
        }
    });
}

void TRepoTransQueue::EnqueueDownloadDirs(const TSvrInfo& server, bool smart) {
    const auto nodes = View ? SelectedNodes(View->tvFilteredSvrDir) : std::vector<TRepoDirNode*> {};
    if (nodes.empty()) {
        ErrorBox(SelectOther);
        return;
    }
    runDirectoryJob(server, [&](TSockThread* t) {
        for (TRepoDirNode* n : nodes) {
            if (!QueueDownloadDirectory(t, n, smart)) {
                break;
            }
        }
    });
}

void TRepoTransQueue::EnqueueSyncDirs(const TSvrInfo& server) {
    const auto servers = View ? SelectedNodes(View->tvFilteredSvrDir) : std::vector<TRepoDirNode*> {};
    const auto locals = View ? SelectedNodes(View->tvFilteredLocDir) : std::vector<TRepoDirNode*> {};
    if (servers.empty() && locals.empty()) {
        ErrorBox(SelectOther);
        return;
    }
    runDirectoryJob(server, [&](TSockThread* t) {
        // A pair selected on both sides is synchronised once.
        std::vector<TRepoDirNode*> work;
        std::set<TRepoDirNode*> processed;
        for (TRepoDirNode* n : servers) {
            processed.insert(n);
            if (TwinNodeOf(n->Record())) {
                work.push_back(n);
            } else if (!QueueDownloadDirectory(t, n, false)) {
                return;
            }
        }
        for (TRepoDirNode* n : locals) {
            if (TRepoDirNode* twin = TwinNodeOf(n->Record())) {
                if (processed.insert(twin).second) {
                    work.push_back(twin);
                }
            } else if (!QueueUploadDirectory(t, n, false)) {
                return;
            }
        }
        for (TRepoDirNode* n : work) {
            if (!QueueSyncDirectory(t, n)) {
                return;
            }
        }
    });
}

bool TRepoTransQueue::listPair(TSockThread* thread, TRepoDirInfo* server, TRepoDirInfo* local) {
    TRepoDirInfo* shownServer = View ? CurrentDir(View->tvFilteredSvrDir) : nullptr;
    TRepoDirInfo* shownLocal = View ? CurrentDir(View->tvFilteredLocDir) : nullptr;
    if (server && server != shownServer && server->NeedsReload()
        && !LoadServerFiles(thread, *server, TRepoUIProc::GetNamesPath(FullNodeOf(server)))) {
        return false;
    }
    bool ok = true;
    thread->SyncMethod([&] {
        if (local && local != shownLocal) {
            ok = ReadLocalFiles(*local, TRepoUIProc::GetNamesPath(FullNodeOf(local)));
        }
        if (ok && server && local) {
            TRepoUIProc::PairFileLists(server, local);
        }
    });
    return ok;
}

bool TRepoTransQueue::QueueUploadDirectory(TSockThread* thread, TRepoDirNode* node, bool smart) {
    TRepoDirInfo* local = node->Record();
    TRepoRootInfo* root = local->RootInfo;
    std::string rights;
    thread->SyncMethod([&] { rights = UploadRights(*local); });
    const std::string relPath = TRepoUIProc::GetNamesPath(node);
    if (!root || !MayWrite(rights)) {
        ui_.AddLogLine("Skip Upload Directory (No AF,WF or CR permission) : [" + (root ? root->Name : "")
                + "] " + relPath,
            TRepoLogColour::Red, thread);
        TTransThread::SetResult(thread, TTransThread::resFailed);
        return true;
    }
    SetTransferStatus(thread, local->Name);
    TRepoDirInfo* twin = local->GetTwinDir();
    if (!listPair(thread, twin, local)) {
        TTransThread::SetResult(thread, TTransThread::resFailed);
        return false;
    }
    thread->SyncMethod([&] {
        std::vector<TRepoFileInfo*> files;
        CollectFiles(*local, files);
        if (smart) {
            RemoveFilesInStates(files, { 2 });
        }
        if (!twin && files.empty()) {
            if (const auto folder = TRepoUIProc::GetLocalFolder(node)) {
                AddItem(*root, 0, nullptr, rtkMakeServerDir, *folder, relPath);
            }
            return;
        }
        bool skipped = false;
        queueUploads(*local, std::move(files), rights, skipped);
        if (skipped) {
            TTransThread::SetResult(thread, TTransThread::resFailed);
        }
    });
    return true;
}

bool TRepoTransQueue::QueueDownloadDirectory(TSockThread* thread, TRepoDirNode* node, bool smart) {
    TRepoDirInfo* server = node->Record();
    TRepoRootInfo* root = server->RootInfo;
    const std::string relPath = TRepoUIProc::GetNamesPath(node);
    SetTransferStatus(thread, server->Name);
    const auto addFolderRow = [&] {
        if (root && !server->GetTwinDir()) {
            if (const auto folder = TRepoUIProc::GetDownloadFolder(node)) {
                AddItem(*root, server->No, nullptr, rtkMakeLocalDir, *folder, relPath);
            }
        }
    };
    if (!root || !HasRepoPermission(server->Permissions, rpRF)) {
        const bool wf = root && HasRepoPermission(server->Permissions, rpWF);
        if (wf) {
            thread->SyncMethod(addFolderRow);
        } else {
            TTransThread::SetResult(thread, TTransThread::resFailed);
        }
        ui_.AddLogLine(std::string(wf ? "Skip Download Files (No RF permission) : [" : "Skip Download Directory (No permission) : [")
                + (root ? root->Name : "") + "] " + relPath,
            TRepoLogColour::Red, thread);
        return true;
    }
    if (!listPair(thread, server, server->GetTwinDir())) {
        TTransThread::SetResult(thread, TTransThread::resFailed);
        return false;
    }
    thread->SyncMethod([&] {
        std::vector<TRepoFileInfo*> files;
        CollectFiles(*server, files);
        if (smart) {
            RemoveFilesInStates(files, { 2 });
        }
        if (files.empty()) {
            addFolderRow();
            return;
        }
        queueDownloads(*server, files);
    });
    return true;
}

bool TRepoTransQueue::QueueSyncDirectory(TSockThread* thread, TRepoDirNode* node) {
    TRepoDirInfo* server = node->Record();
    TRepoDirInfo* local = server->GetTwinDir();
    const std::string& rights = server->Permissions;
    if (!local || !server->RootInfo || !HasRepoPermission(rights, rpRF) || !MayWrite(rights)) {
        ui_.AddLogLine("Skip Synchronize Directory (No permission) : ["
                + (server->RootInfo ? server->RootInfo->Name : "") + "] " + TRepoUIProc::GetNamesPath(node),
            TRepoLogColour::Red, thread);
        TTransThread::SetResult(thread, TTransThread::resFailed);
        return true;
    }
    SetTransferStatus(thread, local->Name);
    if (!listPair(thread, server, local)) {
        TTransThread::SetResult(thread, TTransThread::resFailed);
        return false;
    }
    thread->SyncMethod([&] {
        std::vector<TRepoFileInfo*> downloads;
        CollectNewerFiles(*server, downloads);
        if (!downloads.empty()) {
            queueDownloads(*server, downloads);
        }
        std::vector<TRepoFileInfo*> uploads;
        CollectNewerFiles(*local, uploads);
        bool skipped = false;
        if (!uploads.empty()) {
            queueUploads(*local, std::move(uploads), rights, skipped);
        }
        if (skipped) {
            TTransThread::SetResult(thread, TTransThread::resFailed);
        }
    });
    return true;
}

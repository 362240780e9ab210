// The file commands of the Repository tab that fill the transfer queue, and the
// collectors they share with the tab's other commands.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTransQueue.h"
#include "client/session/srcErrMsgBox.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {

TRepoDirInfo* CurrentDir(QTreeView* tree) {
    return DirOfIndex(tree->currentIndex());
}

bool MayUpload(const std::string& rights) {
    return HasRepoPermission(rights, rpAF) || HasRepoPermission(rights, rpWF)
        || HasRepoPermission(rights, rpCR);
}

} // namespace

std::string TRepoTransQueue::UploadRights(const TRepoDirInfo& local) {
    if (const TRepoDirInfo* twin = local.GetTwinDir()) {
        return twin->Permissions;
    }
    // A folder not on the server yet: what its closest paired ancestor lets one create.
    for (TRepoDirNode* n = FullNodeOf(&local); n; n = n->Parent()) {
        if (const TRepoDirInfo* twin = n->Record()->GetTwinDir()) {
            return TRepoUIProc::CanCreateBelow(*twin) ? twin->Permissions
                                                      : std::string(NoRepoPermissions);
        }
    }
    return std::string(NoRepoPermissions);
}

void TRepoTransQueue::GetSelectedFiles(QTreeView* list, std::vector<TRepoFileInfo*>& out) const {
    auto* model = static_cast<TRepoFileListModel*>(list->model());
    std::vector<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const TRepoFileRow* r = model->RowAt(row);
        if (r != nullptr && !r->IsPrefix()) {
            if (auto file = r->File.lock()) {
                out.push_back(file.get());
            }
        }
    }
}

void TRepoTransQueue::GetSelectedPrefixes(
    QTreeView* list, std::vector<TRepoFilePrefix*>& out) const {
    auto* model = static_cast<TRepoFileListModel*>(list->model());
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
        const TRepoFileRow* r = model->RowAt(index.row());
        if (r != nullptr && r->IsPrefix()) {
            if (auto prefix = r->Prefix.lock()) {
                out.push_back(prefix.get());
            }
        }
    }
}

void TRepoTransQueue::CollectFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out) {
    if (!dir.HasFileList()) {
        return;
    }
    TRepoFileList& list = dir.GetFileList();
    for (int i = 0; i < list.FileCount(); ++i) {
        if (TRepoFileInfo* file = list.GetFile(i); !ui_.Filter.Applied || ui_.Filter.MatchFile(*file)) {
            out.push_back(file);
        }
    }
}

void TRepoTransQueue::CollectNewerFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out) {
    CollectFiles(dir, out);
    RemoveFilesInStates(out, { 1, 2 });
}

void TRepoTransQueue::CollectUnpairedFiles(TRepoDirInfo& dir, std::vector<TRepoFileInfo*>& out) {
    CollectFiles(dir, out);
    std::erase_if(out, [](const TRepoFileInfo* f) { return f->Twin() != nullptr; });
}

void TRepoTransQueue::RemoveFilesInStates(
    std::vector<TRepoFileInfo*>& files, std::initializer_list<uint8_t> states) {
    std::erase_if(files, [&](const TRepoFileInfo* f) {
        return std::find(states.begin(), states.end(), f->SyncStatus) != states.end();
    });
}

bool TRepoTransQueue::DropForbiddenUploads(std::vector<TRepoFileInfo*>& files,
    const std::string& rights, const TRepoDirInfo* server, const std::string& rootName,
    const std::string& relPath) {
    const bool af = HasRepoPermission(rights, rpAF);
    const bool wf = HasRepoPermission(rights, rpWF);
    const bool mf = HasRepoPermission(rights, rpMF);
    const bool cr = HasRepoPermission(rights, rpCR);
    static const TRepoDirInfo noDirectory;
    const TRepoDirInfo& dir = server ? *server : noDirectory;
    bool skipped = false;
    std::erase_if(files, [&](TRepoFileInfo* file) {
        const TRepoFileInfo* twin = file->Twin();
        const bool allowed = twin ? ui_.CanReplace(mf, wf, twin->OwnerNo, file->Name, dir, cr)
                                  : ui_.CanUploadNew(af, file->Name, dir, cr);
        file->ChangeOwner = allowed && cr && twin != nullptr;
        if (!allowed) {
            ui_.AddLogLine("Skip Uploade File (No permission) : [" + rootName + "] " + relPath
                    + file->Name,
                TRepoLogColour::Red);
            skipped = true;
        }
        return !allowed;
    });
    return skipped;
}

void TRepoTransQueue::SelectRows(bool local, const std::vector<TRepoFileInfo*>& files) {
    TRepoFileListModel& model = local ? View->LocFiles : View->SvrFiles;
    QItemSelectionModel* selection = (local ? View->lvLocRepo : View->lvSvrRepo)->selectionModel();
    QItemSelection rows;
    for (const TRepoFileInfo* file : files) {
        if (const int row = file ? model.RowOf(file) : -1; row >= 0) {
            rows.select(model.index(row, 0), model.index(row, model.columnCount() - 1));
        }
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
}

void TRepoTransQueue::SelectTwinRows(bool local, const std::vector<TRepoFileInfo*>& files) {
    std::vector<TRepoFileInfo*> twins;
    for (TRepoFileInfo* file : files) {
        twins.push_back(file->Twin());
    }
    SelectRows(local, twins);
}

bool TRepoTransQueue::takeStartAtOnce() {
    const bool start = StartAtOnce;
    StartAtOnce = false;
    if (OnStartAtOnceCleared) {
        OnStartAtOnceCleared();
    }
    return start;
}

void TRepoTransQueue::queueUploads(TRepoDirInfo& local, std::vector<TRepoFileInfo*> files,
    const std::string& rights, bool& skipped) {
    TRepoRootInfo* root = local.RootInfo;
    const std::string relPath = TRepoUIProc::GetNamesPath(FullNodeOf(&local));
    TRepoDirInfo* twin = local.GetTwinDir();
    skipped = DropForbiddenUploads(files, rights, twin, root->Name, relPath) || skipped;
    if (View) {
        SelectRows(true, files);
        SelectTwinRows(false, files);
    }
    const auto folder = TRepoUIProc::GetLocalFolder(FullNodeOf(&local));
    AddFiles(*root, twin ? twin->No : 0, files, rtkUpload, relPath, folder);
}

void TRepoTransQueue::afterEnqueue(const TSvrInfo& server, bool logPage, bool start) {
    ShowProgress();
    if (ShowStatusPage) {
        ShowStatusPage(logPage ? 0 : 1);
    }
    if (start) {
        Start(server, ParallelCount ? ParallelCount() : 1);
    }
}

void TRepoTransQueue::EnqueueUploadFiles(const TSvrInfo& server, bool smart) {
    const bool start = takeStartAtOnce();
    TRepoDirInfo* local = View ? CurrentDir(View->tvFilteredLocDir) : nullptr;
    if (!local || !local->RootInfo || View->lvLocRepo->selectionModel()->selectedRows().isEmpty()) {
        return;
    }
    const std::string rights = UploadRights(*local);
    if (!MayUpload(rights)) {
        ErrorBox(NoPermission);
        return;
    }
    SortByColumn(4);
    std::vector<TRepoFileInfo*> files;
    GetSelectedFiles(View->lvLocRepo, files);
    if (smart) {
        RemoveFilesInStates(files, { 2 });
    }
    bool skipped = false;
    queueUploads(*local, std::move(files), rights, skipped);
    afterEnqueue(server, skipped, start);
}

void TRepoTransQueue::EnqueueDownloadFiles(const TSvrInfo& server, bool smart) {
    const bool start = takeStartAtOnce();
    TRepoDirInfo* dir = View ? CurrentDir(View->tvFilteredSvrDir) : nullptr;
    if (!dir || !dir->RootInfo) {
        ErrorBox("Please select directory");
        return;
    }
    if (!HasRepoPermission(dir->Permissions, rpRF)) {
        ErrorBox("Sorry, You do not have RF Permission : (" + dir->Name + ")");
        return;
    }
    std::vector<TRepoFileInfo*> files;
    GetSelectedFiles(View->lvSvrRepo, files);
    if (files.empty()) {
        ErrorBox("Please Select File");
        return;
    }
    SortByColumn(4);
    if (smart) {
        RemoveFilesInStates(files, { 2 });
    }
    queueDownloads(*dir, files);
    afterEnqueue(server, false, start);
}

void TRepoTransQueue::queueDownloads(TRepoDirInfo& server, const std::vector<TRepoFileInfo*>& files) {
    if (View) {
        SelectRows(false, files);
        SelectTwinRows(true, files);
    }
    const std::string relPath = TRepoUIProc::GetNamesPath(FullNodeOf(&server));
    // Into the paired folder as it is named on disk; without one, where the prepare step
    // will make it.
    const auto folder = TRepoUIProc::GetDownloadFolder(FullNodeOf(&server));
    if (!folder) {
        ui_.AddLogLine("Cannot queue (name not allowed here) : [" + server.RootInfo->Name + "] "
                + relPath,
            TRepoLogColour::Red);
        return;
    }
    AddFiles(*server.RootInfo, server.No, files, rtkDownload, relPath, folder);
}

void TRepoTransQueue::EnqueueSyncFiles(const TSvrInfo& serverInfo) {
    const bool start = takeStartAtOnce();
    TRepoDirInfo* local = View ? CurrentDir(View->tvFilteredLocDir) : nullptr;
    TRepoDirInfo* server = View ? CurrentDir(View->tvFilteredSvrDir) : nullptr;
    if (!local || !server || !local->RootInfo || !server->RootInfo) {
        return;
    }
    std::vector<TRepoFileInfo*> downs;
    std::vector<TRepoFileInfo*> ups;
    GetSelectedFiles(View->lvSvrRepo, downs);
    GetSelectedFiles(View->lvLocRepo, ups);
    if (downs.empty() && ups.empty()) {
        ErrorBox("Please Select File");
        return;
    }
    const std::string rights = UploadRights(*local);
    if (!MayUpload(rights) || !HasRepoPermission(rights, rpRF)) {
        ErrorBox(NoPermission);
        return;
    }
    SortByColumn(4);
    // Only what is newer or alone on its side moves.
    RemoveFilesInStates(downs, { 1, 2 });
    RemoveFilesInStates(ups, { 1, 2 });
    queueDownloads(*server, downs);
    bool skipped = false;
    queueUploads(*local, std::move(ups), rights, skipped);
    afterEnqueue(serverInfo, skipped, start);
}

// The server tree's directory commands: create, rename, move, delete and change owner,
// with the checks that run before anything is sent.
#include "client/repository/srcRepoServerDirs.h"

#include "client/detail/srcUserListView.h"
#include "client/repository/srcRepoDeleteDirs.h"
#include "client/repository/srcRepoDirExpiration.h"
#include "client/repository/srcRepoDraw.h"
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoRequest.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepoTreeView.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcInput.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcSelectOwner.h"
#include "client/tasks/srcTeams.h"
#include "client/tasks/srcUserIcons.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/SafePathComponent.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/ViewDrag.h"

#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QStandardItem>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

namespace {

constexpr char SelectDirectory[] = "Please select directory";
constexpr char NoPermissionOf[] = "Sorry, You do not have ";

bool AskYes(const std::string& text) {
    return ShowMessageBox(plat::AnsiCodec::ToUnicode(text), QString::fromLatin1(CaptionQuestion),
               MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

std::string PermissionRefusal(const char* codes, const std::string& name) {
    return std::string(NoPermissionOf) + codes + " Permission : (" + name + ")";
}

std::string RootName(const TRepoDirNode* node) {
    const TRepoRootInfo* root = node->Record()->RootInfo;
    return root ? root->Name : std::string();
}

bool IsBelow(const TRepoDirNode* node, const TRepoDirNode* ancestor) {
    for (const TRepoDirNode* n = node; n; n = n->Parent()) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

// A local twin and what lies below it lose their pairing and the server owner.
void UnpairLocalTwin(TRepoUIProc& ui, TRepoDirNode* serverNode) {
    if (TRepoDirNode* twin = TwinNodeOf(serverNode->Record())) {
        ui.UnpairSubtree(twin, true, true);
        const TRepoDirNode* end = NextNodeAfterSubtree(twin);
        for (TRepoDirNode* n = twin; n && n != end; n = NextNodeInTreeOrder(n)) {
            n->Record()->OwnerNo = -1;
            n->Record()->OwnerID = "Unknown";
        }
    }
}

// Drops a visible node with everything below it; the records stay with the full tree.
void DropVisibleNode(TRepoVisibleTree& tree, TRepoDirInfo* dir) {
    QStandardItem* item = ItemOfDir(dir);
    if (!item) {
        return;
    }
    tree.DropChildren(item);
    QStandardItem* parent = item->parent() ? item->parent() : tree.Model().invisibleRootItem();
    dir->ViewNode = nullptr;
    parent->removeRow(item->row());
}

} // namespace

TDirDeleteCollection CollectDirectoriesToDelete(
    TRepoDirTree& tree, const std::function<bool(const TRepoDirInfo&)>& mayManage) {
    TDirDeleteCollection out;
    TRepoDirNode* n = tree.FirstRoot();
    while (n) {
        if (!n->Selected || !n->Record()->ViewNode) {
            n = NextNodeInTreeOrder(n);
            continue;
        }
        const std::string root = "[" + RootName(n) + "] ";
        if (!n->Parent()) {
            out.SkipLines.push_back("Cannnot Delete Root Directory (" + n->Text() + ")");
            n = NextNodeInTreeOrder(n);
            continue;
        }
        TRepoDirNode* after = NextNodeAfterSubtree(n);
        if (mayManage && !mayManage(*n->Record())) {
            out.SkipLines.push_back(
                "Skip Delete Directory (No permission) : " + root + TRepoUIProc::GetNamesPath(n));
            n = after;
            continue;
        }
        const size_t hiddenBefore = out.HiddenLines.size();
        bool refused = false;
        for (TRepoDirNode* c = n->FirstChild(); c && c != after; c = NextNodeInTreeOrder(c)) {
            if (mayManage && !mayManage(*c->Record())) {
                out.SkipLines.push_back("Skip Delete Directory (No permission) : " + root
                    + TRepoUIProc::GetNamesPath(c));
                refused = true;
            } else if (!c->Record()->ViewNode) {
                out.HiddenLines.push_back(root + TRepoUIProc::GetNamesPath(c));
            }
        }
        if (refused) {
            out.HiddenLines.resize(hiddenBefore);
        } else {
            out.Nodes.push_back(n);
        }
        n = after;
    }
    return out;
}

std::string CheckDirectoryMove(const std::vector<TRepoDirNode*>& selected, TRepoDirNode* target,
    const std::function<bool(const TRepoDirInfo&)>& mayManage) {
    if (selected.empty() || !target) {
        return SelectOther;
    }
    for (TRepoDirNode* n : selected) {
        if (mayManage
            && n->Record()->RootInfo != target->Record()->RootInfo) {
            return "Can not move Directory (" + n->Text() + " : not same repository)";
        }
        if (mayManage && !mayManage(*n->Record())) {
            return PermissionRefusal("MD or CD", n->Text());
        }
        if (IsBelow(target, n)) {
            return "Cannot Move : " + n->Text();
        }
        for (TRepoDirNode* c = target->FirstChild(); c; c = c->NextSibling()) {
            if (SameRepoName(c->Text(), n->Text())) {
                return "Cannot Move : " + n->Text() + "\nSame Directory exists already";
            }
        }
    }
    return {};
}

std::optional<std::string> TypedRepoName(const QString& text) {
    auto bytes = plat::AnsiCodec::FromUnicode(text);
    if (!bytes || !plat::IsSafePathComponent(*bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// --- commands --------------------------------------------------------------------------

std::vector<TRepoDirNode*> TRepoProcess::markSelection(bool local) {
    TRepoDirTree& full = RepoUI->FullTree(local);
    for (TRepoDirNode* n = full.FirstRoot(); n; n = NextNodeInTreeOrder(n)) {
        n->Selected = false;
    }
    std::vector<TRepoDirNode*> selected;
    if (!view_) {
        return selected;
    }
    QTreeView* tree = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows()) {
        if (TRepoDirNode* n = FullNodeOf(DirOfIndex(i))) {
            n->Selected = true;
            selected.push_back(n);
        }
    }
    return selected;
}

bool TRepoProcess::refuseTypedName(const std::optional<std::string>& name) {
    if (name) {
        return false;
    }
    ErrorBox(RefusedNameText);
    return true;
}

void TRepoProcess::CreateServerDirectory() {
    TRepoDirNode* node = FullNodeOf(selectedDir(false));
    if (!node) {
        ErrorBox(SelectDirectory);
        return;
    }
    if (!TRepoUIProc::CanCreateBelow(*node->Record())) {
        ErrorBox("You don't have a Create or Inherit Permission");
        return;
    }
    const auto typed = AskDirectoryName ? AskDirectoryName() : askName();
    if (!typed) {
        return;
    }
    const auto name = TypedRepoName(*typed);
    if (refuseTypedName(name)) {
        return;
    }
    TRepoRootInfo* root = node->Record()->RootInfo;
    const std::string names = TRepoUIProc::GetNamesPath(node);
    const std::string numbers = TRepoUIProc::GetNumbersPath(node);
    TRepoDirInfo* parent = node->Record();
    std::unique_ptr<TRepoDirInfo> made;
    const uint8_t result = runJob("Create New Directory", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        made.reset(Queue->MakeServerDirectory(t, *root, names, numbers, *name, parent));
        t->Disconnect();
        if (made) {
            TTransThread::SetResult(t, TTransThread::resDone);
        }
    });
    if (result == TTransThread::resDone && made) {
        TRepoDirNode* child = RepoUI->AddFullNode(false, node, std::move(made));
        RepoUI->PairDirectory(child, false);
        if (QStandardItem* item = ItemOfDir(parent)) {
            view_->SvrTree.AddVisibleNode(item, item->data(RepoStateRole).toInt() == 4 ? 2 : -1,
                *child->Record());
            item->sortChildren(0);
            view_->tvFilteredSvrDir->expand(item->index());
        }
        node->SortSubtree([](const TRepoDirNode* a, const TRepoDirNode* b) {
            return TRepoUIProc::CompareDirs(a, b) < 0;
        });
    } else if (view_) {
        view_->tsRepoStatus->setCurrentIndex(0);
    }
    if (view_) {
        view_->LocTree.RefreshIcons();
        view_->tvFilteredSvrDir->setFocus();
    }
}

std::optional<QString> TRepoProcess::askName() {
    TfrmInput form(nullptr);
    form.SetTitle(QStringLiteral("Create New Directory"), QStringLiteral("Please Insert Name"));
    form.SetValue(QString());
    if (form.ShowPseudoModal() != mrOk) {
        return std::nullopt;
    }
    return form.GetValue();
}

std::optional<std::pair<int32_t, std::string>> TRepoProcess::askOwner(int32_t ownerNo) {
    static const plat::ImageList images = MakeUserIconList();
    TCtrlMainServices* services = CtrlMainServices();
    TfrmSelectOwner picker(nullptr, services ? services->RoleGroups() : nullptr, &images);
    picker.Prepare(Teams.get(), ownerNo, false);
    if (picker.ShowPseudoModal() != mrOk) {
        return std::nullopt;
    }
    return std::pair { picker.OwnerNo, picker.OwnerID };
}

std::string TRepoProcess::RenameServerDirectory(TRepoDirInfo* dir, const QString& newText) {
    TRepoDirNode* node = FullNodeOf(dir);
    const std::string oldName = dir ? dir->Name : std::string();
    if (newText.isEmpty() || !node) {
        if (!node && !newText.isEmpty()) {
            ErrorBox(SelectDirectory);
        }
        return oldName;
    }
    const auto name = TypedRepoName(newText);
    if (refuseTypedName(name)) {
        return oldName;
    }
    if (!node->Parent() || CompareNatural(*name, oldName) == 0) {
        return oldName;
    }
    if (!RepoUI->CanManageDirectory(*dir)) {
        ErrorBox(PermissionRefusal("MD or CD", oldName));
        return oldName;
    }
    // Another directory of that name, whatever its letter case: the server would hold two.
    for (TRepoDirNode* c = node->Parent()->FirstChild(); c; c = c->NextSibling()) {
        if (c != node && SameRepoName(c->Text(), *name)) {
            ErrorBox("Same Directory exists already");
            return oldName;
        }
    }
    const TRepoRootInfo* root = dir->RootInfo;
    const std::string rootName = root ? root->Name : std::string();
    const int32_t rootNo = root ? root->No : 0;
    const int32_t dirNo = dir->No;
    const std::string parentNames = TRepoUIProc::GetNamesPath(node->Parent());
    const std::string parentNumbers = TRepoUIProc::GetNumbersPath(node->Parent());
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    const std::string newName = *name;
    const uint8_t result = runJob("Rename Directory", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TStreamData& p = NewRepoRequest(t, 13, mainPrjNo);
        p.WriteIntegerByName(rootNo, "ROOTNO");
        p.WriteIntegerByName(dirNo, "DIRNO");
        p.WriteStringByName(parentNumbers, "PARENT_PATH");
        p.WriteStringByName(oldName, "OLD_NAME");
        p.WriteStringByName(newName, "NEW_NAME");
        const TRequestTexts texts { .Command = "SUB_REPO_RENAME_REPO_DIR",
            .Operation = "Rename Directory : " + oldName,
            .FailText = "Cannot modify",
            .StatusFailure = RepoNotFound("Directory does not exist (" + oldName + ")") };
        if (WorkerExchange(t, texts)) {
            const std::string line = "Rename Directory : [" + rootName + "] " + parentNames + " ("
                + oldName + " -> " + newName + ")";
            WriteLog(line, LogInfo);
            RepoUI->AddLogLine(line, TRepoLogColour::Green, t);
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    if (result != TTransThread::resDone) {
        return oldName;
    }
    RepoUI->SetDirectoryName(*dir, false, newName);
    if (QStandardItem* item = ItemOfDir(dir)) {
        item->setText(plat::AnsiCodec::ToUnicode(newName));
    }
    if (view_) {
        view_->LocTree.RefreshIcons();
        view_->SvrTree.RefreshIcons();
        ServerDirSelected(dir);
        view_->tvFilteredSvrDir->setFocus();
    }
    return newName;
}

void TRepoProcess::MoveServerDirectories(TRepoDirInfo* targetDir) {
    TRepoDirNode* target = FullNodeOf(targetDir);
    std::vector<TRepoDirNode*> selected = markSelection(false);
    if (selected.empty() || !target) {
        ErrorBox(SelectOther);
        return;
    }
    if (!TRepoUIProc::CanCreateBelow(*targetDir)) {
        ErrorBox(PermissionRefusal("CD and IP", targetDir->Name));
        return;
    }
    const std::string refusal = CheckDirectoryMove(selected, target,
        [this](const TRepoDirInfo& d) { return RepoUI->CanManageDirectory(d); });
    if (!refusal.empty()) {
        ErrorBox(refusal);
        return;
    }
    if (!AskYes("Would you like to move directories?")) {
        return;
    }
    std::stable_sort(selected.begin(), selected.end(),
        [](TRepoDirNode* a, TRepoDirNode* b) { return a->Level() < b->Level(); });
    std::vector<TRepoDirNode*> moved;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if ((*it)->Parent()) {
            moved.push_back(*it);
        }
    }
    const std::string rootName = RootName(target);
    const int32_t rootNo = targetDir->RootInfo ? targetDir->RootInfo->No : 0;
    const std::string targetNames = TRepoUIProc::GetNamesPath(target);
    const std::string targetNumbers = TRepoUIProc::GetNumbersPath(target);
    std::vector<std::string> numbers;
    std::vector<std::string> names;
    for (TRepoDirNode* n : moved) {
        numbers.push_back(TRepoUIProc::GetNumbersPath(n));
        names.push_back(n->Text());
    }
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    view_->ClearFileLists();
    RepoUI->BeginBusy();
    const uint8_t result = runJob("Move", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TCmdPacket& request = *t->GetRequestPacket();
        request.Init(7, 9);
        TStreamData& p = request.GetParams();
        p.WriteIntegerByName(mainPrjNo, "PRJPNO");
        p.WriteIntegerByName(rootNo, "ROOTNO");
        p.WriteLongStringByName(rootName, "ROOTNAME");
        p.WriteLongStringByName(targetNumbers, "TAR_PATH");
        p.WriteIntegerByName(static_cast<int32_t>(selected.size()), "CNT");
        for (const std::string& path : numbers) {
            p.WriteString(path);
        }
        TRequestTexts texts { "SUB_REPO_MOVE_REPO_DIR", {},
            "Send Move Server Dir Comand :" + targetNames, "Cannot Move" };
        texts.StatusFailure = NotFoundAtIndex(names, targetNames);
        if (WorkerExchange(t, texts)) {
            // Only the model moves here; the views follow on the GUI thread.
            for (TRepoDirNode* n : moved) {
                UnpairLocalTwin(*RepoUI, n);
                RepoUI->UnpairSubtree(n, false, true);
                n->MoveTo(target);
                const std::string line = "Move Directory : [" + rootName + "] \"" + n->Text()
                    + "\" to \"" + targetNames + "\"";
                WriteLog(line, LogInfo);
                RepoUI->AddLogLine(line, TRepoLogColour::Green, t);
            }
            RepoUI->PairSubtree(target, false);
            target->SortSubtree([](const TRepoDirNode* a, const TRepoDirNode* b) {
                return TRepoUIProc::CompareDirs(a, b) < 0;
            });
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    if (result == TTransThread::resDone && view_) {
        rebuildRootViews(TRepoUIProc::GetRootNode(target));
    }
    RepoUI->EndBusy();
    if (view_) {
        ServerDirSelected(selectedDir(false));
        view_->tvFilteredSvrDir->setFocus();
    }
}

bool TRepoProcess::CollectDirectoriesToDelete(bool local, std::vector<TRepoDirNode*>& nodes) {
    markSelection(local);
    std::function<bool(const TRepoDirInfo&)> mayManage;
    if (!local) {
        mayManage = [this](const TRepoDirInfo& d) { return RepoUI->CanManageDirectory(d); };
    }
    TDirDeleteCollection found = ::CollectDirectoriesToDelete(RepoUI->FullTree(local), mayManage);
    for (const std::string& line : found.SkipLines) {
        RepoUI->AddLogLine(line, TRepoLogColour::Red);
    }
    if (!found.SkipLines.empty() && view_) {
        view_->tsRepoStatus->setCurrentIndex(0);
    }
    nodes = std::move(found.Nodes);
    if (nodes.empty()) {
        ErrorBox(SelectOther);
        return false;
    }
    if (found.HiddenLines.empty()) {
        return AskYes("Total " + std::to_string(nodes.size())
            + " Directories will be deleted\n\nWould you like to delete Directories & Files?");
    }
    if (ConfirmHiddenDirs) {
        return ConfirmHiddenDirs(found.HiddenLines);
    }
    TfrmDeleteRepoSubDirs form(view_);
    form.SetHiddenDirs(found.HiddenLines);
    return form.exec() == QDialog::Accepted;
}

void TRepoProcess::DeleteServerDirectories() {
    std::vector<TRepoDirNode*> nodes;
    if (!CollectDirectoriesToDelete(false, nodes)) {
        return;
    }
    if (view_->tsRepository->currentIndex() == 1) {
        view_->tsRepository->setCurrentIndex(0);
    }
    view_->lvRepoUsers->clear();
    std::vector<std::string> paths;
    for (TRepoDirNode* n : nodes) {
        paths.push_back(TRepoUIProc::GetNamesPath(n));
    }
    RepoUI->BeginBusy();
    view_->tvFilteredSvrDir->clearSelection();
    const uint8_t result = runJob("Delete", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        for (size_t i = nodes.size(); i-- > 0;) {
            SetTransferStatus(t, "Delete (" + nodes[i]->Text() + ")");
            if (!DeleteServerDirectory(t, nodes[i], paths[i])) {
                break;
            }
            t->SyncMethod([this, n = nodes[i]] {
                UnpairLocalTwin(*RepoUI, n);
                if (view_) {
                    DropVisibleNode(view_->SvrTree, n->Record());
                }
                RepoUI->DeleteSubtree(n, true);
            });
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    RepoUI->EndBusy();
    if (!view_) {
        return;
    }
    view_->LocTree.RefreshIcons();
    if (result == TTransThread::resDone) {
        if (TRepoDirInfo* server = selectedDir(false)) {
            ServerDirSelected(server);
        } else {
            LocalDirSelected(selectedDir(true));
        }
    }
}

bool TRepoProcess::DeleteServerDirectory(
    TSockThread* thread, TRepoDirNode* node, const std::string& namesPath) {
    TSockClient* client = thread->GetSockClient();
    if (!client || !client->IsConnected()) {
        return false;
    }
    const std::string rootName = RootName(node);
    const TRepoRootInfo* root = node->Record()->RootInfo;
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 3);
    TStreamData& p = request.GetParams();
    p.WriteIntegerByName(mainPrjNo, "MAINPRJNO");
    p.WriteIntegerByName(root ? root->No : 0, "ROOTNO");
    p.WriteLongStringByName(rootName, "ROOTNAME");
    p.WriteLongStringByName(TRepoUIProc::GetNumbersPath(node), "PATH_NO");
    const std::string operation = "Send Delete Server Directory Command Prj#" + std::to_string(mainPrjNo);
    if (!WorkerExchange(thread,
            { .Command = "SUB_REPO_DEL_REPO_DIR",
                .Operation = operation,
                .FailText = "Cannot delete",
                .StatusFailure
                = RepoNotFound("Directory does not exist (" + node->Text() + ")") })) {
        return false;
    }
    const std::string line = "Delete Directory : [" + rootName + "] " + namesPath;
    WriteLog(line, LogInfo);
    RepoUI->AddLogLine(line, TRepoLogColour::Green, thread);
    return true;
}

void TRepoProcess::CleanUpServer() {
    std::vector<TRepoDirNode*> selected = markSelection(false);
    if (selected.empty()) {
        ErrorBox("Please Select Other Directory");
        return;
    }
    if (ShowMessageBox(
            QStringLiteral(
                "Total %1 Directories will be cleaned up\n\nWould you like to clean up?\n"
                "An unknown Directory or file will be deleted")
                .arg(selected.size()),
            QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    if (view_->tsRepository->currentIndex() == 1) {
        view_->tsRepository->setCurrentIndex(0);
    }
    view_->lvRepoUsers->clear();
    view_->ClearFileLists();
    std::vector<TRepoDirNode*> nodes;
    for (TRepoDirNode* n = RepoUI->FullTree(false).FirstRoot(); n; n = NextNodeInTreeOrder(n)) {
        if (n->Selected) {
            nodes.push_back(n);
        }
    }
    RepoUI->BeginBusy();
    runJob("Clean Up", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TTransThread::SetResult(t, TTransThread::resDone);
        showStatusPage(0, t);
        const size_t count = nodes.size();
        size_t k = 0;
        for (auto it = nodes.rbegin(); it != nodes.rend() && !t->Terminated(); ++it) {
            TRepoDirNode* n = *it;
            SetTransferStatus(t,
                "Clean Up Directory : " + n->Text() + " (" + std::to_string(++k) + "/"
                    + std::to_string(count) + ")");
            TRepoDirInfo* server = n->Record();
            const std::string path = TRepoUIProc::GetNamesPath(n);
            const std::string skip
                = "Skip Delete Directory (No permission) : [" + RootName(n) + "] " + path;
            if (TRepoDirInfo* local = server->GetTwinDir()) {
                if (!HasRepoPermission(server->Permissions, rpWF)) {
                    RepoUI->AddLogLine(skip, TRepoLogColour::Red, t);
                    continue;
                }
                if (!Queue->LoadServerFiles(t, *server, path)) {
                    break;
                }
                // The lists are shared with the GUI: pair and pick there, delete here.
                std::vector<TRepoFileInfo*> unknown;
                bool read = false;
                t->SyncMethod([&] {
                    read = Queue->ReadLocalFiles(
                        *local, TRepoUIProc::GetNamesPath(FullNodeOf(local)));
                    if (read) {
                        TRepoUIProc::PairFileLists(server, local);
                        Queue->CollectUnpairedFiles(*server, unknown);
                    }
                });
                if (read && !unknown.empty()
                    && !DeleteServerFilesRequest(t, *server, {}, unknown, path)) {
                    break;
                }
            } else if (!n->Parent()) {
                RepoUI->AddLogLine(
                    "Cannnot Delete Root Directory (" + n->Text() + ")", TRepoLogColour::Red, t);
            } else if (n->HasChildren()) {
                // Sub-directories the filter hides count too: none goes unseen with its parent.
                RepoUI->AddLogLine(
                    "Can not Delete (it has a sub directory) : [" + RootName(n) + "] " + path,
                    TRepoLogColour::Red, t);
            } else if (RepoUI->CanManageDirectory(*server)) {
                if (!DeleteServerDirectory(t, n, path)) {
                    break;
                }
            } else {
                RepoUI->AddLogLine(skip, TRepoLogColour::Red, t);
            }
        }
        t->Disconnect();
    });
    RepoUI->EndBusy();
    if (view_) {
        ServerDirSelected(selectedDir(false));
    }
}

void TRepoProcess::ChangeDirectoryOwner() {
    TRepoDirInfo* dir = ownerChangeDir();
    if (!dir) {
        return;
    }
    int32_t ownerNo = dir->OwnerNo;
    std::string ownerId = dir->OwnerID;
    if (AskDirectoryOwner) {
        if (!AskDirectoryOwner(*dir, ownerNo, ownerId)) {
            return;
        }
    } else if (const auto picked = askOwner(ownerNo)) {
        ownerNo = picked->first;
        ownerId = picked->second;
    } else {
        return;
    }
    markSelection(false);
    // Collected on the GUI thread: the worker gets plain values.
    struct Target {
        TRepoDirInfo* dir;
        int32_t rootNo;
        std::string numbers, names, rootName, oldOwner;
    };
    std::vector<Target> targets;
    TRepoDirTree& full = RepoUI->FullTree(false);
    bool skipped = false;
    for (TRepoDirNode* n = full.FirstRoot(); n; n = NextNodeInTreeOrder(n)) {
        if (!n->Selected || !n->Record()->ViewNode) {
            continue;
        }
        const std::string rootName = RootName(n);
        if (!n->Parent()) {
            RepoUI->AddLogLine("Skip Change Directory Owner (Repository Root) : [" + rootName + "]",
                TRepoLogColour::Red);
            skipped = true;
        } else if (!HasRepoPermission(n->Record()->Permissions, rpMD)) {
            RepoUI->AddLogLine("Skip Change Directory Owner (No permission) : [" + rootName + "] "
                    + TRepoUIProc::GetNamesPath(n),
                TRepoLogColour::Red);
            skipped = true;
        } else {
            targets.push_back({ n->Record(), n->Record()->RootInfo->No,
                TRepoUIProc::GetNumbersPath(n), TRepoUIProc::GetNamesPath(n), rootName,
                n->Record()->OwnerID });
        }
    }
    if (skipped) {
        view_->tsRepoStatus->setCurrentIndex(0);
    }
    if (targets.empty()) {
        return;
    }
    const int32_t mainPrjNo = RepoUI->GetMainPrjNo();
    const uint8_t result = runJob("Change Ownership", [&](TSockThread* t) {
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (!ConnectWorker(t)) {
            return;
        }
        TStreamData& p = NewRepoRequest(t, 20, mainPrjNo);
        p.WriteIntegerByName(ownerNo, "NEW_USER_NO");
        p.WriteStringByName(ownerId, "NEW_USER_ID");
        WriteDirTargets(p, targets);
        TRequestTexts texts { "SUB_REPO_OWNER_REPO_DIR", {}, "Change Directory Owner",
            "Cannot modify" };
        texts.StatusFailure = TargetNotFound(targets);
        if (WorkerExchange(t, texts)) {
            for (const Target& target : targets) {
                RepoUI->AddLogLine("Change Directory Owner : [" + target.rootName + "] "
                        + target.names + " (" + target.oldOwner + " -> " + ownerId + ")",
                    TRepoLogColour::Green, t);
            }
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    });
    if (result == TTransThread::resDone) {
        for (const Target& target : targets) {
            for (TRepoDirInfo* d : { target.dir, target.dir->GetTwinDir() }) {
                if (d) {
                    d->OwnerNo = ownerNo;
                    d->OwnerID = ownerId;
                }
            }
        }
    }
    if (view_) {
        ServerDirSelected(selectedDir(false));
    }
}

void TRepoProcess::ChangeDirectoryExpiration() {
    if (!selectedDir(false)) {
        ErrorBox(SelectDirectory);
        return;
    }
    markSelection(false);
    TfrmRepoDirExpiration form(view_, *RepoUI);
    const bool prepared = form.Prepare();
    if (view_ && !prepared) {
        view_->tsRepoStatus->setCurrentIndex(0);
    }
    if (!prepared || !(ShowExpiration ? ShowExpiration(form) : form.exec() == QDialog::Accepted)) {
        return;
    }
    const int32_t days = form.Days();
    const std::string text = form.Text();
    runJob("Change Directory Expiration",
        [&form, days, text](TSockThread* t) { form.ChangeExpirationJob(t, days, text); });
    if (view_) {
        view_->tvFilteredSvrDir->viewport()->update();
    }
}

void TRepoProcess::ServerTreeDragDrop(QObject* source, const QPoint& pos) {
    dropOnTree(false, source, pos);
}

void TRepoProcess::dropOnTree(bool local, QObject* source, const QPoint& pos) {
    if (!view_) {
        return;
    }
    QTreeView* tree = local ? view_->tvFilteredLocDir : view_->tvFilteredSvrDir;
    QTreeView* list = local ? view_->lvLocRepo : view_->lvSvrRepo;
    if (source != tree && source != list) {
        return;
    }
    QScrollBar* svrBar = view_->lvSvrRepo->verticalScrollBar();
    QScrollBar* locBar = view_->lvLocRepo->verticalScrollBar();
    const int svrTop = svrBar->value();
    const int locTop = locBar->value();
    TRepoDirInfo* target = DirOfIndex(tree->indexAt(pos));
    if (source == tree) {
        local ? MoveLocalDirectories(target) : MoveServerDirectories(target);
    } else {
        local ? MoveLocalFiles(target) : MoveServerFiles(target);
    }
    if (!view_) {
        return;
    }
    view_->ClearFileLists();
    if (local) {
        LocalDirSelected(selectedDir(true));
    } else {
        ServerDirSelected(selectedDir(false));
    }
    // The scroll bars clamp a top row the shorter list no longer has.
    svrBar->setValue(svrTop);
    locBar->setValue(locTop);
    (local ? view_->tvFilteredSvrDir : view_->tvFilteredLocDir)->viewport()->update();
    tree->setFocus();
}

void TRepoProcess::ShowDropMenu(const QStringList& paths) {
    DroppedFiles.assign(paths.begin(), paths.end());
    if (!view_ || DroppedFiles.empty()) {
        return;
    }
    QMenu popDropFilesFrom(view_);
    QAction* move = popDropFilesFrom.addAction(QStringLiteral("Move Files"));
    QAction* copy = popDropFilesFrom.addAction(QStringLiteral("Copy Files"));
    QAction* chosen = popDropFilesFrom.exec(QCursor::pos());
    if (chosen == move || chosen == copy) {
        CopyDroppedFiles(chosen == move);
        RefreshLocalFiles();
    }
    DroppedFiles.clear();
}

void TRepoProcess::connectDirectoryCommands() {
    TRepoTabPage* v = view_;
    const auto on = [v](QAction* action, std::function<void()> run) {
        QObject::connect(action, &QAction::triggered, v, std::move(run));
    };
    on(v->piCreateSvrDir, [this] { CreateServerDirectory(); });
    on(v->piRenameSvrDir, [this] { EditNodeName(selectedDir(false), false); });
    on(v->piDelSvrDir, [this] { DeleteServerDirectories(); });
    on(v->piChangeDirOwner, [this] { ChangeDirectoryOwner(); });
    on(v->piSvrDirExpiration, [this] { ChangeDirectoryExpiration(); });
    on(v->piSvrCleanUp, [this] { CleanUpServer(); });
    auto* delegate = static_cast<TRepoGatedDelegate*>(v->tvFilteredSvrDir->itemDelegate());
    delegate->OnEdited = [this](const QModelIndex& index, const QString& text) {
        ResetEditRequest();
        RenameServerDirectory(DirOfIndex(index), text);
    };
    const auto dirJob = [v](QToolButton* button, std::initializer_list<QAction*> items,
                            std::function<void()> run) {
        button->setEnabled(true);
        QObject::connect(button, &QToolButton::clicked, v, run);
        for (QAction* a : items) {
            QObject::connect(a, &QAction::triggered, v, run);
        }
    };
    dirJob(v->btnUpDirs, { v->piUpRepo }, [this] { Queue->EnqueueUploadDirs(Server, false); });
    dirJob(v->btnSmartUpDir, { v->piSmartUploadDir }, [this] { Queue->EnqueueUploadDirs(Server, true); });
    dirJob(v->btnDownDirs, { v->piDownRepo }, [this] { Queue->EnqueueDownloadDirs(Server, false); });
    dirJob(v->btnSmartDownDir, { v->piSmartDownloadDir }, [this] { Queue->EnqueueDownloadDirs(Server, true); });
    dirJob(v->btnSyncDirs, { v->piSyncRepo, v->piSyncRepo2 }, [this] { Queue->EnqueueSyncDirs(Server); });
    QObject::connect(v->btnCreateSvrDir, &QToolButton::clicked, v, [this] { CreateServerDirectory(); });
    QObject::connect(v->btnDelSvrDir, &QToolButton::clicked, v, [this] { DeleteServerDirectories(); });
    QObject::connect(v->btnDelLocDir, &QToolButton::clicked, v, [this] { DeleteLocalDirectories(); });
    const auto createLocal = [this] {
        TRepoDirInfo* dir = selectedDir(true);
        if (!dir) {
            ErrorBox(SelectDirectory);
            return;
        }
        if (const auto name = AskDirectoryName ? AskDirectoryName() : askName()) {
            CreateLocalDirectory(dir, *name);
        }
    };
    on(v->piCreateLocDir, createLocal);
    QObject::connect(v->btnCreateLocDir, &QToolButton::clicked, v, createLocal);
    on(v->piRenameLocDir, [this] { EditNodeName(selectedDir(true), true); });
    on(v->piDeleteLocDir, [this] { DeleteLocalDirectories(); });
    on(v->piLocCleanUp, [this] { CleanUpLocal(); });
    on(v->piDeleteLocFile, [this] { DeleteLocalFiles(); });
    QObject::connect(v->btnDeleteLocFile, &QToolButton::clicked, v, [this] { DeleteLocalFiles(); });
    on(v->piRenameLocFile, [this] {
        const QModelIndexList rows = view_->lvLocRepo->selectionModel()->selectedRows();
        if (!rows.isEmpty()) {
            EditFileName(true, rows.front().row());
        }
    });
    static_cast<TRepoGatedDelegate*>(v->tvFilteredLocDir->itemDelegate())->OnEdited
        = [this](const QModelIndex& index, const QString& text) {
              ResetEditRequest();
              RenameLocalDirectory(DirOfIndex(index), text);
          };
    static_cast<TRepoGatedDelegate*>(v->lvLocRepo->itemDelegate())->OnEdited
        = [this](const QModelIndex& index, const QString& text) {
              ResetEditRequest();
              RenameLocalFile(index.row(), text);
          };
    localDrop_ = new TDropFiles(v->lvLocRepo);
    localDrop_->OnDropFiles = [this](const QStringList& paths) { ShowDropMenu(paths); };
    plat::ViewDrag* drag = plat::ViewDrag::Of(v->tvFilteredSvrDir);
    drag->OnDragOver
        = [this](QObject*, QObject* source, QPoint pos, plat::TDragState, bool& accept) {
              accept = view_ && (source == view_->tvFilteredSvrDir || source == view_->lvSvrRepo)
                  && view_->tvFilteredSvrDir->indexAt(pos).isValid();
          };
    drag->OnDragDrop = [this](QObject*, QObject* source, QPoint pos) { ServerTreeDragDrop(source, pos); };
    plat::ViewDrag::Of(v->lvSvrRepo)->AutoDrag = true;
    plat::ViewDrag::Of(v->tvFilteredLocDir)->AutoDrag = true;
    plat::ViewDrag::Of(v->lvLocRepo)->AutoDrag = true;
    plat::ViewDrag* localDrag = plat::ViewDrag::Of(v->tvFilteredLocDir);
    localDrag->OnDragOver = [this](QObject*, QObject* source, QPoint pos, plat::TDragState, bool& accept) {
        accept = view_ && (source == view_->tvFilteredLocDir || source == view_->lvLocRepo)
            && view_->tvFilteredLocDir->indexAt(pos).isValid();
    };
    localDrag->OnDragDrop = [this](QObject*, QObject* source, QPoint pos) { LocalTreeDragDrop(source, pos); };
}

#include "client/tasks/srcSearchCtrl.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcAdvSearch.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "client/tasks/srcDetailWindowRoles.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTaskTreeProc.h"
#include "client/tasks/srcTaskTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "platform/core/MemoryStream.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr uint16_t CmdSearch = 11;
constexpr uint16_t SubSearchGetResult = 2;
constexpr char FailureText[] = "Search Fail!";

} // namespace

void PruneFullTree(TTaskFullTree& tree) {
    TTaskFullNode* node = tree.LastNode();
    while (node) {
        TTaskFullNode* previous = PrevNodeInTreeOrder(node);
        if (!node->HasChildren() && node->StateIndex == tnsPlain) {
            tree.Delete(node);
        }
        node = previous;
    }
}

int CountMatches(TTaskViewTree& displayed, TTaskViewNode*& first) {
    int count = 0;
    first = nullptr;
    for (TTaskViewNode* node = displayed.FirstRoot(); node; node = NextNodeInTreeOrder(node)) {
        const TTaskFullNode* full = node->Record() ? FullNodeOf(*node->Record()) : nullptr;
        if (full && full->StateIndex == tnsMatch) {
            node->StateIndex = tnsMatch;
            ++count;
            first = first ? first : node;
        }
    }
    return count;
}

TSearchReply ReadSearchReply(TStreamData& params) {
    TSearchReply reply;
    reply.Found = ReadTaskPairs(params);
    const int32_t count = params.ReadIntegerByName("PRJ_CNT");
    for (int32_t i = 0; i < count && !params.AtEnd(); ++i) {
        const int32_t prjNo = params.ReadInteger();
        if (params.LastLookup() != TLookupResult::Found) {
            break;
        }
        auto bytes = std::make_unique<plat::MemoryStream>();
        if (!params.ReadStream(*bytes)) {
            break;
        }
        reply.Projects.emplace_back(prjNo, std::move(bytes));
    }
    return reply;
}

TfrmSearchCtrl::TfrmSearchCtrl(QWidget* parent)
    : TfrmCtrl(parent)
    , option_(std::make_unique<TSearchPrjOption>(
          MainConnection() ? MainConnection()->UserID : std::string()))
    , treeProc_(std::make_unique<TTaskTreeProc>()) {
    setWindowTitle(QStringLiteral("Search"));
    AttachTreeBuilder(treeProc_.get());
    const auto button = [this](const char* text, const char* hint) {
        auto* b = new QToolButton(pnlQuickSearchTop);
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(hint));
        pnlQuickSearchTop->layout()->addWidget(b);
        return b;
    };
    btnAdvSearch = button("Advanced...", "Advanced...");
    btnSearch = button("Search", "Search from all projects");
    connect(btnAdvSearch, &QToolButton::clicked, this, [this] { btnAdvSearchClick(); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { QuickSearch(); });
    // Enter in a text box searches, as in the other task-tree windows.
    for (QComboBox* box : { cmbTaskName, cmbOwnerID, cmbCoordinatorID }) {
        OnEnterIn(box, [this] { QuickSearch(); });
    }
    piGotoTask = popCtrlTasks->addAction(QStringLiteral("Go to Container"));
    connect(piGotoTask, &QAction::triggered, this, [this] { piGotoTaskClick(); });
    connect(tvCtrlTasks, &QTreeView::expanded, this,
        [this](const QModelIndex& i) { mirrorExpanded(TTaskTreeModel::NodeOf(i), true); });
    connect(tvCtrlTasks, &QTreeView::collapsed, this,
        [this](const QModelIndex& i) { mirrorExpanded(TTaskTreeModel::NodeOf(i), false); });
    connect(hcTask, &QHeaderView::sectionClicked, this, [this](int section) {
        treeProc_->SortByColumn(section);
        treeProc_->DisplayedTree().SortAll(
            [this](TTaskViewNode* a, TTaskViewNode* b) { return treeProc_->Compare(a, b); });
    });
    pnlFilteredCaption->setText(QString::fromStdString(treeProc_->GetStatusText(0)));
}

TfrmSearchCtrl::~TfrmSearchCtrl() {
    BeginBusy();
    ClearResults();
}

void TfrmSearchCtrl::mirrorExpanded(TTaskViewNode* node, bool expanded) {
    if (IsBusy() || !node || !node->Record()) {
        return;
    }
    if (TTaskFullNode* full = FullNodeOf(*node->Record())) {
        full->Expanded = expanded;
    }
}

void TfrmSearchCtrl::OpenView() {
    TSockClient* main = MainConnection();
    if (!main) {
        return;
    }
    TfrmProgress progress;
    TDetailWindowRoles* detail = DetailWindow;
    const auto before = [detail](TSockThread*) {
        if (detail) {
            detail->DisablePanels();
        }
    };
    const auto after = [detail](TSockThread*) {
        if (detail) {
            detail->EnablePanels();
        }
    };
    if (RunTransferOnMain(
            &progress, *main, "Preparing...",
            [this](TSockThread* thread) { LookupProjectServer(thread); }, before, after, nullptr)
        != TTransThread::resDone) {
        return;
    }
    const bool admin = ClientConfig && ClientConfig->IsAdmin;
    TCtrlMainServices* services = CtrlMainServices();
    const std::string linked = services ? services->LinkedProjectNumbers() : std::string();
    RunTransferOnServer(
        &progress, ProjectServer, "Preparing...",
        [this, admin, linked](TSockThread* thread) {
            projects_.Load(thread, admin, linked);
        },
        before, after, nullptr);
}

void TfrmSearchCtrl::QuickSearch() {
    if (projects_.Count() == 0) {
        ShowMessageBox(QStringLiteral("Sorry, You don't have a Permission"),
            QStringLiteral("Error"), MB_ICONSTOP);
        return;
    }
    projects_.SelectAll();
    if (ReadQuickSearch(*option_)) {
        RunSearch();
    }
}

void TfrmSearchCtrl::btnAdvSearchClick() {
    const std::unique_ptr<TfrmAdvSearch> dialog
        = TfrmAdvSearch::CreateForSearch(this, projects_, *option_);
    if (dialog->ShowPseudoModal() != mrOk) {
        return;
    }
    dialog->StoreProjectSelection();
    dialog->ReadOption(*option_);
    RunSearch();
}

void TfrmSearchCtrl::RunSearch() {
    option_->Evaluate();
    option_->Results().Clear();
    // Without criteria the last result stays: nothing is cleared and nothing is asked.
    if (!option_->IsActive() || !DetailWindow) {
        return;
    }
    TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    if (TaskClipBoard) {
        TaskClipBoard->ForgetSource(this);
    }
    BeginBusy();
    ClearResults();
    pnlFilteredCaption->setText(QString::fromStdString(treeProc_->GetStatusText(0)));
    TDetailWindowRoles* detail = DetailWindow;
    RunTransferOnServer(
        nullptr, ProjectServer, "Searching...",
        [this](TSockThread* thread) { SearchWorker(thread); },
        [detail](TSockThread*) { detail->DisablePanels(); },
        [this, detail](TSockThread*) {
            TakeSearchResult();
            detail->EnablePanels();
        },
        nullptr);
    treeProc_->BuildMiniTree();
    EndBusy();
    ApplyFilter();
    SelectionChanged(nullptr);
}

void TfrmSearchCtrl::SearchWorker(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    RefreshClassFile(thread);
    if (!ConnectWorker(thread)) {
        return;
    }
    // What the request needs is read on the GUI thread, which waits meanwhile.
    TStreamData logOpt;
    std::vector<int32_t> prjNos;
    bool taskOn = false;
    bool logOn = false;
    thread->SyncMethod([&] {
        taskOn = option_->TaskOption.Enabled;
        logOn = option_->LogOption.Enabled;
        if (logOn) {
            option_->LogOption.SaveToStream(logOpt);
        }
        for (int i = 0; i < projects_.Count(); ++i) {
            if (projects_.GetItem(i)->Selected) {
                prjNos.push_back(projects_.GetItem(i)->PrjNo);
            }
        }
    });
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(CmdSearch, SubSearchGetResult);
    TStreamData& params = request.GetParams();
    params.WriteBoolByName(taskOn, "TASK");
    params.WriteBoolByName(logOn, "LOG");
    TStreamData prj;
    prj.WriteInteger(static_cast<int32_t>(prjNos.size()));
    for (int32_t no : prjNos) {
        prj.WriteInteger(no);
    }
    params.WriteStreamByName(prj.Stream(), "PROJ");
    if (logOn) {
        params.WriteStreamByName(logOpt.Stream(), "LOG_OPT");
    }
    TCmdPacket& reply = *thread->GetReplyPacket();
    if (WorkerExchange(thread, { "SUB_SCH_GET_RESULT", {}, "Search", FailureText })) {
        TStreamData& body = reply.GetParams();
        body.Rewind();
        TSearchReply result = ReadSearchReply(body);
        auto tree = std::make_unique<TTaskFullTree>();
        std::vector<std::unique_ptr<TPrjSvc>> strangers;
        std::vector<int32_t> unknown;
        for (auto& [prjNo, bytes] : result.Projects) {
            TStreamData record(*bytes);
            TPrjSvc* svc = projects_.FindByProjectNo(prjNo);
            if (!svc) {
                // Not searchable here: its server is asked for below like an unnamed one.
                strangers.push_back(std::make_unique<TPrjSvc>());
                strangers.back()->PrjNo = strangers.back()->MainPrjNo = prjNo;
                svc = strangers.back().get();
            }
            if ((svc->SvrInfo.Host.empty() || svc->SvrInfo.Port <= 0)
                && std::find(unknown.begin(), unknown.end(), prjNo) == unknown.end()) {
                unknown.push_back(prjNo);
            }
            record.Rewind();
            if (TTaskInfo* root = TTaskTreeProc::LoadProject(*tree, svc, record, login_)) {
                if (TTaskFullNode* node = FullNodeOf(*root)) {
                    node->Expanded = true;
                }
            }
        }
        // The detail window sends to a found container's own project server: one the list
        // did not name is asked of the main server before anything is shown.
        std::vector<std::pair<int32_t, TProjectServers>> servers;
        if (!unknown.empty()) {
            servers = LookUpProjectServers(thread, unknown);
        }
        const auto named = [&strangers, this](int32_t prjNo) -> TPrjSvc* {
            for (const auto& s : strangers) {
                if (s->PrjNo == prjNo) {
                    return s.get();
                }
            }
            return projects_.FindByProjectNo(prjNo);
        };
        thread->SyncMethod([&] {
            for (const auto& [prjNo, found] : servers) {
                if (TPrjSvc* svc = named(prjNo)) {
                    svc->SvrInfo = found.Project;
                    svc->MainPrjNo = found.MainPrjNo > 0 ? found.MainPrjNo : svc->MainPrjNo;
                }
            }
            loadedTree_ = std::move(tree);
            loadedStrangers_ = std::move(strangers);
            loadedFound_ = std::move(result.Found);
        });
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}

void TfrmSearchCtrl::TakeSearchResult() {
    if (!loadedTree_) {
        return;
    }
    treeProc_->TakeFullTree(std::move(loadedTree_));
    strangers_ = std::move(loadedStrangers_);
    option_->Results() = std::move(loadedFound_);
    option_->MarkTree(treeProc_->FullTree());
    PruneFullTree(treeProc_->FullTree());
    option_->Results().Clear();
    loadedFound_.Clear();
}

void TfrmSearchCtrl::ClearResults() {
    BeginBusy();
    ClearDisplayedTree();
    treeProc_->Clear();
    strangers_.clear();
    EndBusy();
}

void TfrmSearchCtrl::ApplyFilter() {
    if (DetailWindow) {
        TellRowFollowers(*DetailWindow, &TTreeRowFollower::SavePending);
    }
    DisplayResults();
}

void TfrmSearchCtrl::DisplayResults() {
    HideRenameEditor(false);
    if (IsBusy() || !tvMiniTree->FirstSelectedNode()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    BeginBusy();
    ClearDisplayedTree();
    tvCtrlTasks->hide();
    treeProc_->BuildDisplayedTree(DeepestLevel);
    TTaskTreeModel& shown = treeProc_->DisplayedTree();
    TTaskViewNode* first = nullptr;
    shown.BeginUpdate();
    FilteredCount = CountMatches(shown.EditTree(), first);
    shown.EndUpdate();
    ShowTreeCounts();
    // Sorted before it is shown: filling the detail window below lets the tree paint, and
    // rows sorted after that would move under the user's first click.
    shown.SortAll([this](TTaskViewNode* a, TTaskViewNode* b) { return treeProc_->Compare(a, b); });
    if (first) {
        SelectTaskNode(first);
    }
    tvCtrlTasks->ScrollNodeToThird(first);
    tvCtrlTasks->show();
    EndBusy();
    SelectionChanged(nullptr);
    FitHeaderSections(true, false);
    QApplication::restoreOverrideCursor();
}

void TfrmSearchCtrl::UpdateTaskPopup(TTaskViewNode*) {
    piClearChanges->setVisible(true);
    piTopOfCoordinate->setVisible(ClientConfig && ClientConfig->IsTopCoordinator);
    piChangeOwner->setEnabled(ClientConfig && ClientConfig->CanChangeOwners);
    piGotoTask->setVisible(true);
}

int32_t TfrmSearchCtrl::GetMiniTreeGeneration() {
    return treeProc_->MiniTreeGeneration;
}

bool TfrmSearchCtrl::IsCounted(const TTaskViewNode* node) {
    return node && node->StateIndex > 3;
}

TTaskInfo* TfrmSearchCtrl::FindTask(int32_t prjNo, int32_t taskNo) {
    TTaskInfo* found = nullptr;
    treeProc_->FullTree().ForEach([&](TTaskFullNode* node) {
        const TTaskInfo* r = node->Record();
        if (r && r->No == taskNo && r->PrjSvc && r->PrjSvc->PrjNo == prjNo) {
            found = node->Record();
        }
        return found == nullptr;
    });
    return found;
}

void TfrmSearchCtrl::tvCtrlTasksDblClick() {
    TfrmCtrl::tvCtrlTasksDblClick();
    piGotoTaskClick();
}

void TfrmSearchCtrl::piGotoTaskClick() {
    const std::string address = GetSelectedTaskAddress();
    TCtrlMainServices* services = CtrlMainServices();
    if (services && !address.empty()) {
        services->GoToAddress(address);
    }
}

// The Repository tab's links to its transfer queue: the queue page, the file commands and
// what the queue asks of the tab.
#include "client/repository/srcRepoQueueModel.h"
#include "client/repository/srcRepoQueuePage.h"
#include "client/repository/srcRepoTabPage.h"
#include "client/repository/srcRepository.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcTransProgress.h"
#include "platform/core/AnsiCodec.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

// Joins the transfer queue to the tab in both directions. The queue receives callbacks through
// which it sets buttons, shows progress, runs jobs on the server and has trees and file lists
// refreshed; the page's buttons, menu actions and row drops call the queue's operations. The
// controller's view_, Queue and Server are shared by both halves, and Queue and view_ have to
// exist before the call. Callbacks that touch the tab first test whether it is still there, since
// the queue decides when they run.
void TRepoProcess::connectQueue() {
    TRepoTabPage* v = view_;
    TRepoQueuePage* q = v->pgRepoQueue;
    TRepoTransQueue& queue = *Queue;
    q->SetModel(&queue.Model());
    // Taken after the model is set, because a Qt view gets a new selection model together with a
    // new model.
    queue.SetSelectionModel(q->lvRepoQueue->selectionModel());
    queue.View = v;

    // A QPointer turns null when the page is destroyed, so callbacks holding it can tell.
    const QPointer<TRepoTabPage> page = v;
    // Reordering, deleting and clearing follow the start flag: they are off while a run can be
    // stopped but not started.
    queue.SetButtons = [q](bool start, bool stop) {
        q->btnStartRepoTrans->setEnabled(start);
        q->btnStopRepoTrans->setEnabled(stop);
        for (QWidget* w : { static_cast<QWidget*>(q->btnRepoQueueMoveUp),
                 static_cast<QWidget*>(q->btnRepoQueueMoveDown) }) {
            w->setEnabled(start);
        }
        for (QAction* a :
            { q->piRepoQueueMoveUp, q->piRepoQueueMoveDown, q->piRepoQueueDel, q->piRepoQueueClear }) {
            a->setEnabled(start);
        }
    };
    // Only the tab's own controls: the window's panels hold the queue page with Stop.
    queue.SetControlsEnabled = [this](bool on) {
        if (view_) {
            view_->SetViewsEnabled(on);
            view_->SetControlsEnabled(on);
        }
    };
    // Unlike runJob, this does not switch off the window's panels, so Stop stays within reach.
    // Busy keeps the directory handlers quiet until the job's result is back.
    queue.RunJob = [this](const std::string& caption, std::function<void(TSockThread*)> work) {
        RepoUI->BeginBusy();
        const uint8_t result
            = RunTransferOnServer(nullptr, Server, caption, std::move(work), {}, {}, nullptr);
        RepoUI->EndBusy();
        return result;
    };
    queue.ShowStatusPage = [page](int index) {
        if (page) {
            page->SelectStatusTab(index);
        }
    };
    queue.RepaintTrees = [this](bool rebuilt) {
        if (!view_) {
            return;
        }
        if (rebuilt) {
            // New directories join the views; the selection stays where the user left it.
            TRepoDirInfo* server = selectedDir(false);
            TRepoDirInfo* local = selectedDir(true);
            RepoUI->BeginBusy();
            view_->SvrTree.RebuildVisibleTree();
            view_->LocTree.RebuildVisibleTree();
            selectVisible(false, server);
            selectVisible(true, local);
            RepoUI->EndBusy();
        }
        view_->SvrTree.RefreshIcons();
        view_->LocTree.RefreshIcons();
    };
    queue.OnProgress = [q](const std::string& files, const std::string& size, int percent) {
        q->ShowProgress(plat::AnsiCodec::ToUnicode(files), plat::AnsiCodec::ToUnicode(size), percent);
    };
    // Called as soon as OnProgress is set, so the page shows the queue's figures from the start.
    queue.ShowProgress();
    // Without a configuration one worker is used.
    queue.ParallelCount = [] { return ClientConfig ? int(ClientConfig->RepoTransCount) : 1; };
    queue.ReloadFileLists = [this] {
        if (!view_) {
            return;
        }
        // Refilling the lists would lose the scroll positions, so they are saved here and put back
        // after the fill.
        const int svrTop = view_->lvSvrRepo->verticalScrollBar()->value();
        const int locTop = view_->lvLocRepo->verticalScrollBar()->value();
        TRepoDirInfo* server = selectedDir(false);
        TRepoDirInfo* local = selectedDir(true);
        RepoUI->BeginBusy();
        // The pair again, the server side first: a run may have made the twin.
        if (server && server->GetTwinDir()) {
            local = server->GetTwinDir();
            selectVisible(true, local);
        } else if (!server && local && local->GetTwinDir()) {
            server = local->GetTwinDir();
            selectVisible(false, server);
        }
        if (server) {
            // The forced load asks the server even if the list counts as fresh, since the run may
            // have changed it.
            LoadServerFilesIfNeeded(FullNodeOf(server), true);
        }
        if (local) {
            Queue->ReadLocalFiles(*local, TRepoUIProc::GetNamesPath(FullNodeOf(local)));
        }
        // The current directories of the two trees need not belong together, and only the files of
        // true twins may be matched.
        if (server && local && server->GetTwinDir() == local) {
            TRepoUIProc::PairFileLists(server, local);
        }
        view_->FillFileLists(server, local);
        view_->lvSvrRepo->verticalScrollBar()->setValue(svrTop);
        view_->lvLocRepo->verticalScrollBar()->setValue(locTop);
        view_->SvrTree.RefreshIcons();
        RepoUI->EndBusy();
    };
    queue.QueueShown = [page] {
        return page && page->isVisible() && page->tsRepoStatus->currentIndex() == 1;
    };
    // The starting state: Start and the editing commands are on, Stop is off.
    queue.SetButtons(true, false);

    const auto start = [this] {
        // Read at each start, so a changed setting takes effect with the next run.
        if (ClientConfig) {
            Queue->BackRepoFile = ClientConfig->BackRepoFile;
        }
        Queue->Start(Server, Queue->ParallelCount());
    };
    QObject::connect(q->btnStartRepoTrans, &QToolButton::clicked, v, start);
    QObject::connect(q->btnStopRepoTrans, &QToolButton::clicked, v, [this] { Queue->Stop(); });
    QObject::connect(q->btnRepoQueueMoveUp, &QToolButton::clicked, v, [this] { Queue->MoveSelectedUp(); });
    QObject::connect(q->btnRepoQueueMoveDown, &QToolButton::clicked, v, [this] { Queue->MoveSelectedDown(); });
    QObject::connect(q->piRepoQueueMoveUp, &QAction::triggered, v, [this] { Queue->MoveSelectedUp(); });
    QObject::connect(q->piRepoQueueMoveDown, &QAction::triggered, v, [this] { Queue->MoveSelectedDown(); });
    QObject::connect(q->piRepoQueueDel, &QAction::triggered, v, [this] { Queue->DeleteSelected(); });
    QObject::connect(q->piRepoQueueClear, &QAction::triggered, v, [this] { Queue->Clear(); });
    QObject::connect(q->lvRepoQueue, &QWidget::customContextMenuRequested, v,
        [q](const QPoint& at) { q->popRepoQueue->exec(q->lvRepoQueue->viewport()->mapToGlobal(at)); });
    QObject::connect(q->lvRepoQueue->header(), &QHeaderView::sectionClicked, v,
        [this](int column) { Queue->SortByColumn(column); });
    QObject::connect(q, &TRepoQueuePage::RowDropped, v, [this, q](int dragRow, int dropRow) {
        Queue->QueueDragDrop(dragRow, dropRow);
        // The drop by itself moves nothing: the menu asks for above or below. exec() returns null
        // when the menu is dismissed, and then the order stays as it is.
        QAction* chosen = q->popMoveQueueItem->exec(QCursor::pos());
        if (chosen == q->piDropRepoQueueMoveUp || chosen == q->piDropRepoQueueMoveDown) {
            Queue->MoveDraggedItem(chosen == q->piDropRepoQueueMoveUp);
        }
    });

    QObject::connect(v->piUpRepoFile, &QAction::triggered, v, [this] { Queue->EnqueueUploadFiles(Server, false); });
    QObject::connect(v->piSmartUploadFile, &QAction::triggered, v, [this] { Queue->EnqueueUploadFiles(Server, true); });
    QObject::connect(v->piDownRepoFile, &QAction::triggered, v, [this] { Queue->EnqueueDownloadFiles(Server, false); });
    QObject::connect(v->piSmartDownloadFile, &QAction::triggered, v, [this] { Queue->EnqueueDownloadFiles(Server, true); });
    // Each file list has its own synchronise action; both run the same command.
    for (QAction* sync : { v->piSyncRepoFile, v->piSyncRepoFile2 }) {
        QObject::connect(sync, &QAction::triggered, v, [this] { Queue->EnqueueSyncFiles(Server); });
    }
}

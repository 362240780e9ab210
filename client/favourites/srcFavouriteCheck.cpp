// The change check of the favourites: the request, the rebuild from its answer, the alerts,
// the changes history and My Containers.
#include "client/favourites/srcFavouriteProc.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/tasks/srcCtrlRules.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"

#include <QMenu>

#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Compares the items themselves, not their pointers, through the items' own operator<. Equal items
// keep their order.
void SortItems(QList<QTreeWidgetItem*>& items) {
    std::stable_sort(items.begin(), items.end(),
        [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return *a < *b; });
}

// Sorted while it is not in the tree, which then has nothing to tell its views. Children
// that came in order (changes mostly do) stay where they are.
void SortDetached(QTreeWidgetItem* item) {
    // Each child is compared with the one before it, after that child's own subtree has been
    // sorted. One pair out of order is enough to have the whole level taken out, sorted and put
    // back.
    bool sorted = true;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->childCount() > 0) {
            SortDetached(child);
        }
        sorted = sorted && (i == 0 || !(*child < *item->child(i - 1)));
    }
    if (!sorted) {
        QList<QTreeWidgetItem*> children = item->takeChildren();
        SortItems(children);
        item->addChildren(children);
    }
}

} // namespace

// Called on each tick and by the user's command. With FavouriteAlertTime 10, ten ticks only count
// and the eleventh sends. An asked check skips the count and restarts it, so the next automatic
// one is a full interval away.
void TFavouriteProc::CheckChanges(bool asked) {
    if (!asked && ++checkCounter_ <= config_.FavouriteAlertTime) {
        return;
    }
    SendChangeCheck(asked);
    checkCounter_ = 0;
}

// Sends what the check depends on: whether the user asked, whether he is an administrator, and his
// groups as comma text. The answer is not awaited here; HandleChangeCheckReply takes it when it
// arrives.
void TFavouriteProc::SendChangeCheck(bool asked) {
    const TLoginIdentity& login = window_.Login();
    TIntArray groups;
    for (const int32_t groupNo : login.GroupNos) {
        groups.Add(groupNo);
    }
    TCmdPacket packet(3, 11);
    TStreamData& params = packet.GetParams();
    params.WriteBoolByName(asked, "RES");
    params.WriteBoolByName(login.IsAdmin, "ADMIN");
    params.WriteLongStringByName(groups.ToCommaText(), "GRPNO");
    // A failed send says nothing: the next tick or "Check Changes" tries again.
    window_.SendOnMain(packet);
}

// Rebuilds the tree and My Containers from one answer, then raises the alerts. Both lists are
// built anew, so item pointers from before this call must not be used after it.
void TFavouriteProc::HandleChangeCheckReply(TCmdPacket& packet) {
    TChangeCheckReply reply;
    ReadChangeCheckReply(packet.GetParams(), window_.Login(), reply);
    // Damage is logged but does not stop the rebuild: what could be read is shown.
    for (const std::string& fault : reply.Faults) {
        WriteLog("Favourites : the change check answer is damaged - " + fault, 3);
    }
    tree_->setUpdatesEnabled(false);
    ClearTree();
    // Pointers to nodes the tree owns, good only until the next rebuild; they serve the alerts
    // below and are not kept.
    std::vector<TFavouriteItem*> newChanges;
    loadSet(reply.Public, true, newChanges);
    loadSet(reply.Own, false, newChanges);
    // The roots join the links that found no group at the top, all expanded.
    QList<QTreeWidgetItem*> top = tree_->invisibleRootItem()->takeChildren();
    // A root can be null, because loadSet makes none for a set without HasRoot.
    for (TFavouriteItem* root : { publicRoot_, ownRoot_ }) {
        if (root != nullptr) {
            top.append(root);
        }
    }
    SortItems(top);
    tree_->addTopLevelItems(top);
    // Comes after the items are in the tree, since the expanded state belongs to the view and
    // detached items have none.
    tree_->expandAll();
    tree_->setUpdatesEnabled(true);
    const bool alerting = reply.Res || config_.FavouriteAlert;
    if (alerting) {
        alertFavourites(newChanges);
    }
    // Runs even when no alert is wanted, as it fills the list too; its count then decides on the
    // "no new changes" message.
    const int newContainers = loadMyContainers(std::move(reply.MyTasks), reply.Res);
    // Set only after both lists are loaded: they compare their times with the previous answer's.
    // Set earlier, it would make this answer's changes look already seen.
    lastNow_ = reply.Now;
    // Only an asked check reports that nothing was found; an automatic one stays silent.
    if (reply.Res && newChanges.empty() && newContainers == 0) {
        alert(QString(), QStringLiteral("There are no new changes"));
    }
}

// Builds one set's subtree, groups first, so that the links can find their group node, and sorts
// it once at the end.
void TFavouriteProc::loadSet(
    TFavouriteSetData& set, bool isPublic, std::vector<TFavouriteItem*>& newChanges) {
    if (!set.HasRoot) {
        return;
    }
    TFavouriteItem* root = makeRoot(isPublic);
    for (auto& group : set.Groups) {
        AddGroupNode(root, std::move(group))->setIcon(0, mainIcon(fiGroupOpen));
    }
    TFavouriteItem* groupNode = nullptr;
    for (TFavouriteLinkEntry& entry : set.Links) {
        // The node found for the previous link is passed back in. The group number is read before
        // the next line moves the link away; after that only entry.Changes is still used.
        groupNode = FindGroupNode(groupNode, entry.Link->GroupNo, isPublic);
        TFavouriteItem* linkNode = AddLinkNode(groupNode, std::move(entry.Link));
        loadChanges(linkNode, entry, newChanges);
    }
    SortDetached(root);
}

// Turns a link's changes into child nodes and collects the new ones. The nodes are made without a
// parent and attached in one go.
void TFavouriteProc::loadChanges(TFavouriteItem* linkNode, TFavouriteLinkEntry& entry,
    std::vector<TFavouriteItem*>& newChanges) {
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(static_cast<qsizetype>(entry.Changes.size()));
    for (auto& change : entry.Changes) {
        // Flag and text are taken first, because the node then takes over the change and the
        // pointer here becomes null.
        const bool isNew = IsNewChange(change->ChangeTime, lastNow_);
        const QString text = ChangeNodeText(*change);
        auto* node = new TFavouriteItem(flChange, nullptr, std::move(change));
        node->setText(0, text);
        node->setIcon(0, mainIcon(isNew ? fiNewChange : fiSeenChange));
        if (isNew) {
            newChanges.push_back(node);
        }
        nodes.append(node);
    }
    linkNode->addChildren(nodes);
}

// Shows an alert and remembers it. Entries whose message has since been destroyed are dropped
// first, so the list does not grow with each check.
void TFavouriteProc::alert(const QString& title, const QString& text, TAlertClickHandler handler) {
    std::erase_if(alerts_, [](const QPointer<TAlertMsg>& a) { return a.isNull(); });
    // No message may come back, and then there is nothing to remember.
    if (TAlertMsg* shown = window_.Alert(this, title, text, std::move(handler))) {
        alerts_.emplace_back(shown);
    }
}

// One new change gets an alert that leads to it, several get one alert that leads to the tab, and
// none gets nothing here.
void TFavouriteProc::alertFavourites(const std::vector<TFavouriteItem*>& newChanges) {
    if (newChanges.size() == 1) {
        TFavouriteItem* node = newChanges.front();
        tree_->setCurrentItem(node);
        // The click can come long after the node is gone, so the handler carries a copy of the
        // change instead of the node's pointer. The guarded self covers the window being destroyed
        // in between.
        const TTaskChangeLogData change = *node->Change();
        QPointer<TFavouriteProc> self(this);
        alert(QStringLiteral("Favourites"), NewChangesText(change.TaskName),
            [self, change](TStreamData*) {
                // The tree may have been rebuilt since: find the change again.
                if (!self) {
                    return;
                }
                if (TFavouriteItem* now
                    = self->findChange(change.PrjNo, change.TaskNo, change.ChangeTime)) {
                    self->tree_->setCurrentItem(now);
                }
                // Opens the container even if its change is no longer in the tree; only the
                // selection is skipped.
                self->OpenContainer(change.PrjNo, change.TaskNo, false, true, change.ChangeTime);
            });
    } else if (newChanges.size() > 1) {
        QPointer<TFavouriteProc> self(this);
        alert(QStringLiteral("Favourites"),
            QStringLiteral("There are %1 new Changes\r\nunder Favourite Containers")
                .arg(newChanges.size()),
            [self](TStreamData*) {
                if (self) {
                    self->window_.ShowConsoleTab(0);
                    self->window_.RestoreFromTray();
                }
            });
    }
}

// Finds a change by project, container and exact time, as node pointers do not survive a rebuild.
// Groups and links have no change and are passed over; null means no match.
TFavouriteItem* TFavouriteProc::findChange(int32_t prjNo, int32_t taskNo, TDateTime time) const {
    for (TFavouriteItem* item : allItems()) {
        const TTaskChangeLogData* change = item->Change();
        if (change && change->PrjNo == prjNo && change->TaskNo == taskNo
            && change->ChangeTime == time) {
            return item;
        }
    }
    return nullptr;
}

// Moves a container's changes from the tree to the history and marks its My Containers row as
// read.
void TFavouriteProc::MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) {
    // Taken once, so rows moved together carry the same time.
    const TDateTime added = plat::Now();
    for (TFavouriteItem* item : allItems()) {
        const TTaskChangeLogData* change = item->Change();
        if (change && change->PrjNo == prjNo && change->TaskNo == taskNo) {
            // The history row takes over the change before the node is deleted. Inserting at the
            // top puts the last one moved first.
            auto* row = new TChangeHistoryItem(item->TakeChange(), added);
            row->setIcon(0, mainIcon(fiHistory));
            history_->insertTopLevelItem(0, row);
            delete item;
        }
    }
    // Finds unread rows only, so a container already marked, or not shown, is left as it is.
    if (TMyContainerItem* row = findMyContainer(prjNo, taskNo)) {
        row->SetState(1);
        myTasks_->viewport()->update();
    }
}

// Copies fresh log counts into the matching containers. The counts go straight into the tasks, so
// the view is asked to repaint at the end.
void TFavouriteProc::ApplyLogCounts(const TTaskBase& changed) {
    for (int i = 0; i < myTasks_->topLevelItemCount(); ++i) {
        auto* row = static_cast<TMyContainerItem*>(myTasks_->topLevelItem(i));
        if (row->Task().PrjNo == changed.GetPrjNo() && row->Task().No == changed.No) {
            TakeLogCounts(changed, row->Task());
        }
    }
    // Those beyond the rows shown come in with the same counts when the setting shows more.
    for (const std::unique_ptr<TTeamTask>& task : unshownMyTasks_) {
        if (task->PrjNo == changed.GetPrjNo() && task->No == changed.No) {
            TakeLogCounts(changed, *task);
        }
    }
    myTasks_->viewport()->update();
}

// Finds an unread row only: a container in state 1 gives null, just like one that is not in the
// list.
TMyContainerItem* TFavouriteProc::findMyContainer(int32_t prjNo, int32_t taskNo) const {
    for (int i = 0; i < myTasks_->topLevelItemCount(); ++i) {
        auto* row = static_cast<TMyContainerItem*>(myTasks_->topLevelItem(i));
        if (row->State() == 0 && row->Task().PrjNo == prjNo && row->Task().No == taskNo) {
            return row;
        }
    }
    return nullptr;
}

void TFavouriteProc::DeleteSelectedChanges() {
    tree_->setUpdatesEnabled(false);
    // The selection comes as a separate list, so deleting while walking it is fine. Selected
    // groups and links are skipped; change nodes are made without children, so deleting one takes
    // no other selected item with it.
    for (QTreeWidgetItem* item : tree_->selectedItems()) {
        if (static_cast<TFavouriteItem*>(item)->Level() == flChange) {
            delete item;
        }
    }
    tree_->setUpdatesEnabled(true);
}

QString TFavouriteProc::ChangeHintText(const TTaskChangeLogData& change) {
    return QStringLiteral("Name : ") + plat::FromAnsi(change.TaskName)
        + QStringLiteral("\r\nHierarchy : ") + plat::FromAnsi(change.Hierarchy)
        + QStringLiteral("\r\nChanged : ") + LongChangeTime(change.ChangeTime)
        + QStringLiteral("\r\n\r\n(Double Click to Open)");
}

// The changes history -------------------------------------------------------------------------

void TFavouriteProc::OpenSelectedChangeHistory(bool newWindow) {
    // Gives null when the history has no current row.
    auto* row = dynamic_cast<TChangeHistoryItem*>(history_->currentItem());
    if (row == nullptr) {
        return;
    }
    const TTaskChangeLogData& change = row->Change();
    // A cancelled opening also returns false, but the user knows about that, so only a real miss
    // gets the message.
    if (!OpenContainer(change.PrjNo, change.TaskNo, newWindow, true, change.ChangeTime)
        && !openCancelled_) {
        window_.MessageBox(QStringLiteral("Not found"), QStringLiteral("Error"), MB_ICONWARNING);
    }
}

void TFavouriteProc::DeleteSelectedChangeHistory() {
    // Goes from the end, because taking a row shifts those below it. With rows 1 and 2 selected,
    // row 2 goes first and row 1 keeps its index.
    for (int i = history_->topLevelItemCount() - 1; i >= 0; --i) {
        if (history_->topLevelItem(i)->isSelected()) {
            delete history_->takeTopLevelItem(i);
        }
    }
}

// My Containers -------------------------------------------------------------------------------

int TFavouriteProc::loadMyContainers(std::vector<std::unique_ptr<TTeamTask>> tasks, bool asked) {
    // The old rows go first; the containers are then sorted and split into those shown and those
    // held back. Returns the number of new containers among the shown ones, whether or not an
    // alert is raised.
    myTasks_->clear();
    SortMyContainers(tasks);
    // The setting is raised to at least 0 before the cast, since a negative value would turn into
    // a huge unsigned one. With 30 containers and a setting of 10, ten become rows and twenty are
    // held back.
    const size_t shown = std::min(tasks.size(), size_t(std::max(0, config_.MyTaskCnt)));
    std::vector<const TMyContainerItem*> fresh;
    QList<QTreeWidgetItem*> rows;
    for (size_t i = 0; i < shown; ++i) {
        const bool read = tasks[i]->Read;
        // New means unread and logged after the previous answer. Like the read flag, it is taken
        // before the task moves into the row.
        const bool changed = !read && tasks[i]->LastLogDate > lastNow_;
        auto* row = new TMyContainerItem(std::move(tasks[i]), read ? 1 : 0);
        if (changed) {
            fresh.push_back(row);
        }
        rows.append(row);
    }
    myTasks_->addTopLevelItems(rows);
    FitMyContainersColumn();
    // The rest keeps its sorted order, on which ApplyMyTasksCount relies when it shows more.
    // Whatever an earlier answer left here is replaced.
    unshownMyTasks_.assign(std::make_move_iterator(tasks.begin() + static_cast<ptrdiff_t>(shown)),
        std::make_move_iterator(tasks.end()));
    const int count = static_cast<int>(fresh.size());
    if (!asked && !config_.FavouriteAlert) {
        return count;
    }
    QPointer<TFavouriteProc> self(this);
    if (count == 1) {
        // Numbers, not the row, go into the handler, as a later answer may delete the row before
        // the click.
        const int32_t prjNo = fresh.front()->Task().PrjNo;
        const int32_t taskNo = fresh.front()->Task().No;
        alert(QStringLiteral("Coordinate"), NewChangesText(fresh.front()->Task().Name),
            [self, prjNo, taskNo](TStreamData*) {
                if (!self) {
                    return;
                }
                // If the container has been read or has left the list since, the click does
                // nothing.
                if (TMyContainerItem* row = self->findMyContainer(prjNo, taskNo)) {
                    self->myTasks_->setCurrentItem(row);
                    self->OpenMyContainer(row);
                }
            });
    } else if (count > 1) {
        alert(QStringLiteral("Coordinate"),
            QStringLiteral("My %1 Containers\r\nhave new Changes").arg(count),
            [self](TStreamData*) {
                if (self) {
                    self->window_.ShowCoordinateTab(0);
                    self->window_.RestoreFromTray();
                }
            });
    }
    return count;
}

// Fits the rows to a changed setting without asking the server. Shown rows followed by
// unshownMyTasks_ always form one sorted sequence, and only the border between them moves.
void TFavouriteProc::ApplyMyTasksCount() {
    const int wanted = std::max(0, config_.MyTaskCnt);
    while (myTasks_->topLevelItemCount() > wanted) {
        std::unique_ptr<QTreeWidgetItem> row(
            myTasks_->takeTopLevelItem(myTasks_->topLevelItemCount() - 1));
        // Rows leave from the end and enter at the front, so the order holds: with A, B, C, D and
        // a setting of 2, D goes in first and C lands before it. The emptied row is deleted at the
        // end of each pass.
        unshownMyTasks_.insert(
            unshownMyTasks_.begin(), static_cast<TMyContainerItem&>(*row).TakeTask());
    }
    QList<QTreeWidgetItem*> rows;
    size_t taken = 0;
    // The new rows are not in the list yet, so they are counted separately.
    while (myTasks_->topLevelItemCount() + rows.size() < wanted
        && taken < unshownMyTasks_.size()) {
        std::unique_ptr<TTeamTask>& task = unshownMyTasks_[taken++];
        const int state = task->Read ? 1 : 0;
        rows.append(new TMyContainerItem(std::move(task), state));
    }
    // The first entries were moved out and are now null; they must go before anything walks the
    // list again.
    unshownMyTasks_.erase(
        unshownMyTasks_.begin(), unshownMyTasks_.begin() + static_cast<ptrdiff_t>(taken));
    myTasks_->addTopLevelItems(rows);
    FitMyContainersColumn();
}

void TFavouriteProc::UpdateMyContainersMenu(bool overRow) {
    // Hides every action first, so the two set below are the only ones shown, whatever an earlier
    // use of the menu left visible.
    for (QAction* item : popFavourite->actions()) {
        item->setVisible(false);
    }
    piGotoTask->setVisible(true);
    piGotoTask->setEnabled(overRow);
    piCheckChanges->setVisible(true);
    piCheckChanges->setEnabled(true);
}

void TFavouriteProc::PopupMyContainersMenu(const QPoint& pos) {
    // Both itemAt and the mapping below work in viewport coordinates, so pos must be given in
    // them.
    UpdateMyContainersMenu(myTasks_->itemAt(pos) != nullptr);
    popFavourite->popup(myTasks_->viewport()->mapToGlobal(pos));
}

// Sets the column to the list's width, less the scroll bar if the rows will not fit. A call made
// while one is running returns at once, so setting the width cannot start another round.
void TFavouriteProc::FitMyContainersColumn() {
    if (fitting_) {
        return;
    }
    fitting_ = true;
    int width = myTasks_->width() - 4;
    const int rowHeight = myTasks_->topLevelItemCount() > 0
        ? myTasks_->visualItemRect(myTasks_->topLevelItem(0)).height()
        : 0;
    // The first row's height stands for all: 30 rows of 20 pixels need 600, so a viewport of 400
    // leaves room for a scroll bar.
    if (rowHeight * myTasks_->topLevelItemCount() > myTasks_->viewport()->height()) {
        width -= myTasks_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    myTasks_->setColumnWidth(0, std::max(0, width));
    fitting_ = false;
}

// Opens the row's container and marks it as read only if that worked.
void TFavouriteProc::OpenMyContainer(TMyContainerItem* row) {
    if (row == nullptr) {
        return;
    }
    // Copied now, because the row itself may no longer exist once the container is open.
    const int32_t prjNo = row->Task().PrjNo;
    const int32_t taskNo = row->Task().No;
    if (!OpenContainer(prjNo, taskNo, false, true, row->Task().LastLogDate)) {
        if (!openCancelled_) {
            window_.MessageBox(
                QStringLiteral("Cannot Find!"), QStringLiteral("Error"), MB_ICONERROR);
        }
        return;
    }
    // Opening runs requests, during which an answer may have refilled the list.
    if (TMyContainerItem* unread = findMyContainer(prjNo, taskNo)) {
        unread->SetState(1);
        myTasks_->viewport()->update();
    }
}

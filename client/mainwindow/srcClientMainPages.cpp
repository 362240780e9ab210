// The main window's body page: the address box, the consoles and the opened detail windows.
#include "client/mainwindow/srcClientMain.h"
#include "client/mainwindow/srcMainPages.h"
#include "client/session/srcAddrStack.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcSessionWindows.h"
#include "client/tasks/srcPrjList.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TaskIcons.h"
#include "platform/ui/ViewDrag.h"
#include "platform/ui/ZQSpliter.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace {

// The type is tested before the cast, since only key events are QKeyEvent. Qt gives the main key
// and the keypad key different codes, and both count.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The images come first because the stack is given a raw pointer to them. pagesEventFilter takes
// the presence of addressHistory_ as the sign that the pages are ready, so it is created last.
void TfrmMain::initPages() {
    taskImages_ = std::make_unique<plat::ImageList>(plat::MakeTaskIconList());
    addrStack_ = std::make_unique<TAddrStack>(this, taskImages_.get());
    addrStack_->OnBackClick = [this](QAction* item) { BackMenuClick(item); };
    addrStack_->OnForwardClick = [this](QAction* item) { ForwardMenuClick(item); };
    addressHistory_ = std::make_unique<TSavedStrings>();
}

// Takes ownership. Until a factory is set, the methods that open windows return null, except that
// OpenCoordinateView can still return a view already open.
void TfrmMain::SetDetailViewFactory(std::unique_ptr<TDetailViewFactory> factory) {
    detailFactory_ = std::move(factory);
}

bool TfrmMain::pagesEventFilter(QObject* watched, QEvent* event) {
    if (!addressHistory_) {
        return false; // events while the window is being built
    }
    // The key may arrive at the combo box or at the line edit inside it, so both are watched.
    // Returning true keeps Enter from being handled a second time.
    if ((watched == cbAddress || watched == cbAddress->lineEdit()) && isEnter(event)) {
        cbAddressKeyEnter();
        return true;
    }
    // A narrowed window takes the contact pane back to half its width.
    if (watched == tvBuddy->parentWidget() && event->type() == QEvent::Resize
        && nbcMain->currentWidget() == pgBody) {
        fitContactPane();
        return false;
    }
    if (watched == lvOpenedWins) {
        if (isEnter(event)) {
            lvOpenedWinsActivate();
            return true;
        }
        // Leaving the list hides it, for another control or another window alike, and so
        // does Escape; only its own menu keeps it.
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            showOpenedWinsPanel(false);
        }
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            showOpenedWinsPanel(false);
            return true;
        }
    }
    // A loss of focus ends here as well: the panel is hidden, but the list still gets the event
    // for its own handling.
    return false;
}

// Address box ---------------------------------------------------------------------------

void TfrmMain::cbAddressKeyEnter() {
    if (!cbAddress->isEnabled()) {
        return; // a look-up is under way
    }
    // Text that the code page cannot hold becomes an empty address, which GoToAddress turns down
    // without a message.
    GoToAddress(plat::AnsiCodec::FromUnicode(cbAddress->currentText()).value_or(""), false);
}

void TfrmMain::AddToAddressBox(const std::string& address) {
    addressHistory_->AddRecent(address);
    addressHistory_->FillComboBox(*cbAddress);
    cbAddress->setCurrentIndex(0);
}

// Needs a connection, because the entries are read for its user number. The list is emptied first
// so that nothing of an earlier user stays, and the box is left blank instead of showing an old
// address.
void TfrmMain::LoadAddressHistory() {
    addressHistory_->Clear();
    addressHistory_->LoadFromFile(ClientConfig->GetAddressListFile(), mainSock_->UserNo);
    addressHistory_->FillComboBox(*cbAddress);
    cbAddress->setCurrentIndex(-1);
    cbAddress->setEditText({});
}

// Also needs the connection, so it must run while mainSock_ still exists. Without a user folder,
// or when the folder cannot be made, nothing is written.
void TfrmMain::SaveAddressHistory() {
    const std::string folder = ClientConfig->GetUserFolder();
    if (!folder.empty() && ForceFolders(folder)) {
        addressHistory_->SaveToFile(ClientConfig->GetAddressListFile(), mainSock_->UserNo);
    }
}

// Covers the main window's box and those of the open detail windows together, since a lookup
// started from one of them must hold back the others too.
void TfrmMain::setAddressBoxesEnabled(bool enabled) {
    cbAddress->setEnabled(enabled);
    btnGo->setEnabled(enabled);
    for (TDetailView* view : detailViews_) {
        view->EnableAddressBoxes(enabled);
    }
}

// Consoles ------------------------------------------------------------------------------

void TfrmMain::SetConsoleTabs(bool administrator) {
    // Removing and adding tabs would emit currentChanged for half-built states. With the signals
    // blocked, the page has to be set by hand at the end.
    const QSignalBlocker block(tsConsole);
    while (tsConsole->count() > 0) {
        tsConsole->removeTab(0);
    }
    // The order of the tabs must follow the order of the pages in nbcConsole, because
    // tsConsoleChange uses the tab index as the page index.
    tsConsole->addTab(QStringLiteral("Favourites"));
    tsConsole->addTab(QStringLiteral("Changes History"));
    if (administrator) {
        tsConsole->addTab(QStringLiteral("Projects"));
    }
    tsConsole->setCurrentIndex(0);
    nbcConsole->setCurrentIndex(0);
    // A hidden tab bar keeps its layout's old size for it; the body is hidden at sign-in.
    tsConsole->updateGeometry();
}

// A tab bar without tabs reports -1, so the index is checked before it is used. The project list
// is loaded on first sight of its page, not at sign-in.
void TfrmMain::tsConsoleChange(int index) {
    if (index >= 0 && index < nbcConsole->count()) {
        nbcConsole->setCurrentIndex(index);
    }
    // The first showing of the Projects page loads it.
    if (prjList_ && nbcConsole->currentWidget() == pgProjects && !prjList_->Loaded) {
        prjList_->ApplyRows();
    }
}

// The list is given the connection by reference, so mainSock_ must exist before this is called.
void TfrmMain::createProjectList() {
    prjList_ = std::make_unique<TPrjList>(
        TProjectsPageControls { pgProjects, lvPrjList, seRows, cbPages, btnJumpBackPage,
            btnPrevPage, btnNextPage, btnJumpForwardPage, btnReloadPrjList, this,
            taskImages_.get() },
        *mainSock_);
    // The lambdas below keep this raw pointer, while their connections last as long as the window.
    // They count on prjList_ still holding the same object.
    TPrjList* list = prjList_.get();
    connect(btnJumpBackPage, &QToolButton::clicked, this, [list] { list->btnPrev2Click(); });
    connect(btnPrevPage, &QToolButton::clicked, this, [list] { list->btnPrevClick(); });
    connect(btnNextPage, &QToolButton::clicked, this, [list] { list->btnNextClick(); });
    connect(btnJumpForwardPage, &QToolButton::clicked, this, [list] { list->btnNext2Click(); });
    connect(btnReloadPrjList, &QToolButton::clicked, this, [list] { list->ApplyRows(); });
    connect(
        cbPages, &QComboBox::activated, this, [list](int index) { list->cbPagesChange(index); });
    connect(seRows, &QSpinBox::editingFinished, this, [this, list] {
        // editingFinished comes on Enter and also when the box loses focus. The test lets through
        // only Enter, so that leaving the box does not reload the list.
        if (seRows->hasFocus()) {
            list->ApplyRows();
        }
    });
    // Opens the project itself: no task, no jump to one, and no log entry.
    list->OnOpen
        = [this](const TPrjListItem& project) { OpenProjectDetail(project.PrjNo, -1, false, -1); };
    connect(lvPrjList, &QTreeWidget::itemDoubleClicked, this, [list](QTreeWidgetItem* item) {
        if (const TPrjListItem* project = list->Item(item->treeWidget()->indexOfTopLevelItem(item));
            project && list->OnOpen) {
            list->OnOpen(*project);
        }
    });
    lvPrjList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvPrjList, &QWidget::customContextMenuRequested, this, [this, list](QPoint pos) {
        // A click below the last row finds no item and gives row -1. The position is in viewport
        // coordinates, so the viewport does the mapping to the screen.
        list->ShowPopup(lvPrjList->indexOfTopLevelItem(lvPrjList->itemAt(pos)),
            lvPrjList->viewport()->mapToGlobal(pos));
    });
    // Rows are dragged onto rows of their own level.
    plat::ViewDrag* drag = plat::ViewDrag::Of(lvPrjList);
    drag->AutoDrag = true;
    const auto rowAt
        = [this](QPoint pos) { return lvPrjList->indexOfTopLevelItem(lvPrjList->itemAt(pos)); };
    drag->OnDragOver = [this, list, rowAt](
                           QObject*, QObject* source, QPoint pos, plat::TDragState, bool& accept) {
        // The dragged row is the tree's current item. A drag from any other widget is refused
        // before CanDropItem is asked.
        accept = source == lvPrjList
            && list->CanDropItem(
                lvPrjList->indexOfTopLevelItem(lvPrjList->currentItem()), rowAt(pos));
    };
    drag->OnDragDrop = [this, list, rowAt](QObject*, QObject*, QPoint pos) {
        // Works out both rows again in the same way as the drag-over test, so the drop acts on the
        // pair that was accepted.
        list->DropItem(lvPrjList->indexOfTopLevelItem(lvPrjList->currentItem()), rowAt(pos),
            lvPrjList->viewport()->mapToGlobal(pos));
    };
}

void TfrmMain::tsCoordinateChange(int index) {
    if (index >= 0 && index < nbcMemo->count()) {
        nbcMemo->setCurrentIndex(index);
    }
    // Picking a tab also unfolds the memo area, which would otherwise change its page out of
    // sight.
    if (spMemo->Collapsed()) {
        spMemo->Expand();
    }
}

// Opened detail windows -----------------------------------------------------------------

void TfrmMain::insertOpenedItem(int index, TDetailView* view, int imageIndex) {
    const QString caption = view->Kind() == 0 ? QStringLiteral("Coordinate")
        : view->Kind() == 1                   ? QStringLiteral("Search")
                                              : plat::FromAnsi(view->RootName());
    auto* item = new QListWidgetItem(caption);
    // A negative index stands for no image.
    if (imageIndex >= 0) {
        item->setIcon(taskImages_->Icon(imageIndex));
    } else {
        // Without an image a row keeps the image's room, as tall as the others and its
        // caption in line with theirs.
        QPixmap blank(taskImages_->Width(), taskImages_->Height());
        blank.fill(Qt::transparent);
        item->setIcon(QIcon(blank));
    }
    lvOpenedWins->insertItem(index, item);
}

void TfrmMain::AddDetailView(TDetailView* view, int imageIndex) {
    std::vector<int> kinds;
    for (const TDetailView* open : detailViews_) {
        kinds.push_back(open->Kind());
    }
    // One index serves both detailViews_ and the rows of lvOpenedWins. The two must stay in step,
    // because a row number is used directly as a view index when a window is activated or closed
    // from the list.
    const int index = DetailViewInsertIndex(kinds, view->Kind());
    detailViews_.insert(detailViews_.begin() + index, view);
    insertOpenedItem(index, view, imageIndex);
}

TDetailView* TfrmMain::OpenProjectDetail(
    int32_t prjNo, int32_t taskNo, bool gotoTask, int32_t logNo) {
    if (!detailFactory_) {
        return nullptr;
    }
    addrStack_->BeginNavigation();
    // Remembered before the load, which can process events: the user may have signed out, or
    // signed in again, by the time OpenProject returns.
    const uint64_t session = CurrentSessionNo();
    TDetailView* view = detailFactory_->CreateDetailView(2);
    openCancelled_ = false;
    // A view joins the list only after its load has succeeded in the same session. Until then no
    // other method can find it through detailViews_, and a failed one is simply released.
    if (view != nullptr && view->OpenProject(prjNo, taskNo, gotoTask, logNo)
        && sessionLasts(session)) {
        AddDetailView(view, view->RootImageIndex());
        ShowDetailView(view, true);
    } else if (view != nullptr) {
        // A load ended by the end of the session or of the program counts as cancelled.
        openCancelled_ = view->OpenCancelled() || !sessionLasts(session);
        releaseView(view);
        view = nullptr;
    }
    // Runs after a failure too. If no window is open at that point, it disables the button and
    // empties the Back and Forward history.
    UpdateOpenedButton(true);
    addrStack_->EndNavigation();
    return view;
}

TDetailView* TfrmMain::OpenSearchView() {
    if (!detailFactory_) {
        return nullptr;
    }
    const uint64_t session = CurrentSessionNo();
    TDetailView* view = detailFactory_->CreateDetailView(1);
    if (view == nullptr) {
        return nullptr;
    }
    view->OpenView();
    // OpenView gives no result to test, so the session alone decides whether the new view is kept.
    if (!sessionLasts(session)) {
        releaseView(view);
        return nullptr;
    }
    AddDetailView(view);
    UpdateOpenedButton(true);
    ShowDetailView(view, true);
    return view;
}

// There is at most one view to reuse, and it is looked for at the front of the list. A new one is
// made only when none is there.
TDetailView* TfrmMain::OpenCoordinateView() {
    TDetailView* view = CoordinateViewIndex() == 0 ? detailViews_.front() : nullptr;
    if (view == nullptr && detailFactory_) {
        const uint64_t session = CurrentSessionNo();
        view = detailFactory_->CreateDetailView(0);
        if (view != nullptr) {
            view->OpenView();
            if (sessionLasts(session)) {
                AddDetailView(view);
                UpdateOpenedButton(true);
            } else {
                releaseView(view);
                view = nullptr;
            }
        }
    }
    // The button follows the outcome, so it comes up again when nothing could be opened.
    // ShowDetailView accepts the null view of that case.
    btnOpenCoordinateView->setChecked(view != nullptr);
    ShowDetailView(view, true);
    return view;
}

// Comparing numbers also catches a session that was replaced: a load begun in session 4 is dropped
// once the current number is 5, even though someone is signed in.
bool TfrmMain::sessionLasts(uint64_t session) const {
    return session == CurrentSessionNo() && !ending_ && !destroyed_;
}

// The last step for a view, whether it was ever listed or not. Callers do not use the view
// afterwards, so anything needed from it must be read before.
void TfrmMain::releaseView(TDetailView* view) {
    // With its task-tree window, which is a window of its own.
    view->HideWindow();
    view->ReleaseSharedRows();
    ReleaseWindow(view->Window());
}

void TfrmMain::btnOpenCoordinateViewClick() {
    // The click has already switched the button when this runs: checked means open the view,
    // unchecked means close it.
    if (btnOpenCoordinateView->isChecked()) {
        OpenCoordinateView();
        return;
    }
    if (CoordinateViewIndex() == 0) {
        auto* form = qobject_cast<TMyModalParentForm*>(detailViews_.front()->Window());
        if (form != nullptr && form->HasModalChild()) {
            // A dialog is open over it: it stays, and so does the button.
            btnOpenCoordinateView->setChecked(true);
            form->SetFocus();
            return;
        }
        CloseDetailView(detailViews_.front());
    }
}

// A null view is ignored, so callers can pass on a lookup that found nothing. saveCurrent is false
// after a close, when the old window has saved its own geometry.
void TfrmMain::ShowDetailView(TDetailView* view, bool saveCurrent) {
    if (view == nullptr) {
        return;
    }
    try {
        TDetailView* previous = activeView_;
        if (saveCurrent && previous != nullptr) {
            previous->SaveGeometry();
        }
        view->LoadGeometry();
        RebuildDetailTabs(view);
        // The new window is shown before the old one is hidden, so there is no moment without a
        // detail window on the screen.
        view->ShowWindow();
        if (previous != nullptr && previous != view) {
            previous->HideWindow();
        }
        // Set only after the window has been shown. If an earlier step throws, activeView_ still
        // names the previous window.
        activeView_ = view;
        lvOpenedWins->setCurrentRow(IndexOfDetailView(view));
        if (!view->Busy()) {
            view->FocusTaskTree();
        }
    } catch (const std::exception&) {
        MessageBox(
            QStringLiteral("Exception in ShowPrjWindow"), QStringLiteral("Vantorelle"), MB_OK);
    }
}

// Tabs follow the order of detailViews_, so a tab's position equals its view's index.
void TfrmMain::RebuildDetailTabs(TDetailView* view) {
    QStringList captions;
    for (int i = 0; i < DetailViewCount(); ++i) {
        const TDetailView* open = detailViews_[static_cast<size_t>(i)];
        captions << DetailTabCaption(open->Kind(), plat::FromAnsi(open->CtrlCaption()), i);
    }
    view->SetOpenedTabs(captions, IndexOfDetailView(view));
}

void TfrmMain::CloseDetailView(TDetailView* view) {
    const int index = IndexOfDetailView(view);
    if (index < 0) {
        return;
    }
    // The view leaves both lists before anything else is done to it. If ending its runs leads back
    // here for the same view, the index is -1 and the second call returns at once.
    detailViews_.erase(detailViews_.begin() + index);
    // takeItem hands the row over to the caller, which then has to delete it.
    delete lvOpenedWins->takeItem(index);
    if (view->Kind() == 0) {
        btnOpenCoordinateView->setChecked(false);
    }
    // Whatever the window does next, it is no longer the one shown.
    const bool wasActive = view == activeView_;
    if (wasActive) {
        activeView_ = nullptr;
    }
    try {
        if (wasActive) {
            view->SaveGeometry();
        } else if (activeView_ != nullptr) {
            // A window that stays on show needs its tabs redrawn without the closed one. When the
            // active window closes, ShowDetailView rebuilds them for its successor.
            RebuildDetailTabs(activeView_);
        }
        // Its runs end first; the window goes once nothing of it is on the stack.
        view->CancelRuns();
    } catch (const std::exception&) {
        MessageBox(
            QStringLiteral("Exception in CloseDetailView"), QStringLiteral("Vantorelle"), MB_OK);
    }
    // Outside the try block, so the window goes even when saving or cancelling has thrown.
    releaseView(view);
    if (wasActive) {
        // The arguments are the old index and the count that remains: closing the last of three
        // views passes 2 and 2. With no view left, GetDetailView returns null and nothing is
        // shown.
        ShowDetailView(GetDetailView(DetailViewAfterClose(index, DetailViewCount())), false);
    }
    UpdateOpenedButton(true);
}

void TfrmMain::CloseAllDetailViews() {
    btnOpenedDetailView->setEnabled(false);
    const auto report = [this](int index) {
        MessageBox(QStringLiteral("Error - CloseAllDetailViews #%1").arg(index),
            QStringLiteral("Vantorelle"), MB_OK);
    };
    // Only the window on show has its geometry saved here; the others saved theirs when they were
    // replaced through ShowDetailView with saveCurrent set.
    if (activeView_ != nullptr) {
        try {
            activeView_->SaveGeometry();
        } catch (const std::exception&) {
            report(IndexOfDetailView(activeView_));
        }
    }
    for (int i = DetailViewCount() - 1; i >= 0; --i) {
        TDetailView* view = detailViews_[static_cast<size_t>(i)];
        // The try block is inside the loop, so one view that fails is reported and the remaining
        // ones are still released.
        try {
            view->CancelRuns();
        } catch (const std::exception&) {
            report(i);
        }
        releaseView(view);
    }
    detailViews_.clear();
    lvOpenedWins->clear();
    btnOpenCoordinateView->setChecked(false);
    activeView_ = nullptr;
    // Passing false also hides the list panel and clears the address history, which has no windows
    // left to go back to.
    UpdateOpenedButton(false);
}

// The argument is a request: the button is enabled only when at least one window is open. Callers
// can therefore pass true after any change to the list.
void TfrmMain::UpdateOpenedButton(bool enable) {
    btnOpenedDetailView->setEnabled(enable && !detailViews_.empty());
    if (!btnOpenedDetailView->isEnabled()) {
        showOpenedWinsPanel(false);
        addrStack_->Clear();
    }
}

// Looks at the front entry alone and so relies on DetailViewInsertIndex keeping a view of kind 0
// first. The result is 0 or -1.
int TfrmMain::CoordinateViewIndex() const {
    return !detailViews_.empty() && detailViews_.front()->Kind() == 0 ? 0 : -1;
}

// Compares addresses and never reads the view, so it can be asked about a pointer whose window may
// have closed meanwhile.
int TfrmMain::IndexOfDetailView(const TDetailView* view) const {
    const auto it = std::find(detailViews_.begin(), detailViews_.end(), view);
    return it == detailViews_.end() ? -1 : static_cast<int>(it - detailViews_.begin());
}

// Takes any index, including the -1 of a list without a current row, and returns null when it is
// out of range.
TDetailView* TfrmMain::GetDetailView(int index) const {
    return index >= 0 && index < DetailViewCount() ? detailViews_[static_cast<size_t>(index)]
                                                   : nullptr;
}

void TfrmMain::placeOpenedWinsPanel() {
    const QPoint below = btnOpenedDetailView->mapTo(
        pgBody, QPoint(btnOpenedDetailView->width(), btnOpenedDetailView->height()));
    // The panel's right edge lines up with the button's. With the button's lower right corner at
    // (700, 40) in a body of 800 by 600, the panel is 260 by 240 at (440, 41). In a body 200 high,
    // the height shrinks to 156.
    const int width = std::min(260, pgBody->width() - 8);
    const int height = std::min(240, pgBody->height() - below.y() - 4);
    pnlOpenedWins->setGeometry(std::max(4, below.x() - width), below.y() + 1, width, height);
}

void TfrmMain::showOpenedWinsPanel(bool shown) {
    if (!shown) {
        pnlOpenedWins->hide();
        return;
    }
    // Placed anew at each showing, since the body may have been resized while the panel was
    // hidden.
    placeOpenedWinsPanel();
    pnlOpenedWins->show();
    pnlOpenedWins->raise();
    // The list needs the focus from the start: pagesEventFilter closes the panel when the list
    // loses it.
    lvOpenedWins->setFocus();
}

void TfrmMain::btnOpenedDetailViewClick() {
    showOpenedWinsPanel(pnlOpenedWins->isHidden());
}

// The panel closes even if no row was selected.
void TfrmMain::lvOpenedWinsActivate() {
    if (TDetailView* view = GetDetailView(lvOpenedWins->currentRow())) {
        ShowDetailView(view, true);
    }
    showOpenedWinsPanel(false);
}

void TfrmMain::piCloseOpenedWinClick() {
    TDetailView* view = GetDetailView(lvOpenedWins->currentRow());
    if (view == nullptr) {
        return;
    }
    auto* form = qobject_cast<TMyModalParentForm*>(view->Window());
    // A window with a dialog open over it is left alone. A window of another form class has no
    // such test and is closed.
    if (form == nullptr || !form->HasModalChild()) {
        CloseDetailView(view);
    }
    SetFocus();
    UpdateOpenedButton(true);
}

// Contact-request windows ---------------------------------------------------------------

void TfrmMain::AddBuddyRequest(QWidget* window) {
    // Kept as a QPointer, which turns null when the window is destroyed elsewhere, so the list
    // never holds a dangling pointer.
    buddyRequests_.emplace_back(window);
}

void TfrmMain::RemoveBuddyRequest(QWidget* window) {
    // Entries whose window is already gone are cleared out on the same pass.
    std::erase_if(buddyRequests_,
        [window](const QPointer<QWidget>& kept) { return kept.isNull() || kept == window; });
}

void TfrmMain::FreeBuddyRequests() {
    // The list is moved out first, so that a RemoveBuddyRequest call made while a window closes
    // changes the member and not the vector this loop is walking.
    std::vector<QPointer<QWidget>> windows = std::move(buddyRequests_);
    buddyRequests_.clear();
    for (const QPointer<QWidget>& window : windows) {
        // A request dialog may be running its own loop: it goes once that has returned.
        ReleaseWindow(window.data());
    }
}

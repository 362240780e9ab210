// Opening in-app addresses from the main window's and the detail windows' address boxes,
// and the Back and Forward history.
#include "client/mainwindow/srcClientMain.h"
#include "client/session/srcAddrStack.h"

#include "client/detail/srcDetailView.h"
#include "client/mainwindow/srcMainPages.h"
#include "client/mainwindow/srcProjectLookup.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSavedStrings.h"
#include "client/tasks/srcSelectUser.h"
#include "foundation/AppAddress.h"
#include "platform/core/AnsiCodec.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>

namespace {

// The hourglass while an address opens.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Steps through the history (each skipped entry moves to the other menu) and opens the
// address reached; nothing when there was none.
void openHistoryStep(TfrmMain& window, QString (TAddrStack::*step)(), int steps) {
    QString address;
    for (int i = 0; i < steps; ++i) {
        // Each call overwrites the address, so just the last one reached is opened. The third menu
        // entry gives three steps, and the two addresses before it are passed over.
        address = (window.AddrStack()->*step)();
    }
    if (!address.isEmpty()) {
        // Calls Navigate and not GoToAddress: the stack has already moved, and BeforeVisit belongs
        // to a newly typed address.
        window.Navigate(plat::AnsiCodec::FromUnicode(address).value_or(""), false);
    }
}

} // namespace

// An empty address returns false without a message and leaves the history alone. An address that
// IsAppAddress does not recognise is taken as a task address and gets the task prefix in front.
bool TfrmMain::GoToAddress(const std::string& address, bool newWindow) {
    if (address.empty()) {
        return false;
    }
    const std::string full
        = IsAppAddress(address) ? address : std::string(TaskAddressPrefix) + address;
    addrStack_->BeforeVisit(plat::FromAnsi(full));
    return Navigate(full, newWindow);
}

// Shared by typed addresses and history steps. The Begin and End calls on the stack enclose the
// whole attempt; when a window has to be opened, OpenProjectDetail makes its own pair inside this
// one.
bool TfrmMain::Navigate(const std::string& address, bool newWindow) {
    const TWaitCursor wait;
    addrStack_->BeginNavigation();
    const TNavigateAddress target = SplitNavigateAddress(address);
    // Cleared here because OpenProjectDetail sets it only when it loads a window. A true left from
    // an earlier load would otherwise hide the "Cannot Find!" box when an already open window
    // lacks the task.
    openCancelled_ = false;
    bool found = false;
    if (!target.Parts.empty()) {
        found = target.Kind == akTask ? NavigateTask(target.Parts, newWindow)
                                      : NavigateRepository(target.Parts, newWindow);
    }
    if (!found) {
        // The user who cancelled the load knows why nothing opened.
        if (!openCancelled_) {
            MessageBox(QStringLiteral("Cannot Find!"), QStringLiteral("Error"),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        }
    } else if (activeView_ != nullptr) {
        // By now activeView_ is the detail window on show. It has an address box of its own, so it
        // is given the list that has just gained this address.
        AddToAddressBox(address);
        activeView_->SyncAddressHistory(AddressHistory());
    }
    addrStack_->EndNavigation();
    // Read after EndNavigation, and after a failed attempt too, so that the buttons match the
    // stack as it was left.
    if (activeView_ != nullptr) {
        activeView_->UpdateNavButtons(addrStack_->CanGoBack(), addrStack_->CanGoForward());
    }
    return found;
}

// Searches from the back, so when a project is open twice, which newWindow allows, the later entry
// in the list is taken. The window found is also shown, not just returned.
TDetailView* TfrmMain::FindProjectWindow(int32_t prjNo) {
    for (auto it = detailViews_.rbegin(); it != detailViews_.rend(); ++it) {
        if ((*it)->Kind() == 2 && (*it)->ProjectNo() == prjNo) {
            // Shown also when it is the active one: the address was typed into this window,
            // which stands in front of it.
            ShowDetailView(*it, true);
            return *it;
        }
    }
    return nullptr;
}

bool TfrmMain::NavigateTask(const std::vector<std::string>& parts, bool newWindow) {
    const std::optional<TTaskTarget> read = ReadTaskTarget(parts);
    if (!read) {
        return false;
    }
    TTaskTarget target = *read;
    // A project number of -1 means that the address did not give one. For task 250 under main
    // project 3 the lookup is asked for (3, 250); if it answers 40, the rest goes on with project
    // 40.
    if (target.PrjNo == -1) {
        target.PrjNo = FindProjectOfTask(target.MainPrjNo, target.TaskNo);
        // The session may have ended while the lookup processed events.
        if (target.PrjNo == -1 || !signedIn()) {
            return false;
        }
    }
    TDetailView* view = newWindow ? nullptr : FindProjectWindow(target.PrjNo);
    bool found = false;
    if (view != nullptr) {
        if (target.LogNo >= 0) {
            // Set before GotoTask, so that the window knows during the move that a log entry will
            // follow. It is taken back at the end, whether or not the task was found.
            view->SetLogJump(true);
        }
        found = view->GotoTask(target.TaskNo);
        // The order of the tests matters: the question appears only after a failed search, and the
        // window is looked up again after the answer because it may have been closed while the box
        // was open.
        if (!found
            && MessageBox(QStringLiteral("Sorry, can not find!\nWould you like to reload to "
                                         "search again?"),
                   QStringLiteral("Question"), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL)
                == IDYES
            && IndexOfDetailView(view) >= 0) {
            view->ReloadTasks();
            // The reload can outlast the window as well, so the list is asked again before the
            // pointer is used.
            found = IndexOfDetailView(view) >= 0 && view->GotoTask(target.TaskNo);
        }
    } else {
        view = OpenProjectDetail(target.PrjNo, target.TaskNo, true, target.LogNo);
        found = view != nullptr && view->GotoTask(target.TaskNo);
    }
    // Compares the pointer with the open windows without reading through it, so it also covers a
    // window closed during the steps above.
    if (view == nullptr || IndexOfDetailView(view) < 0) {
        return false;
    }
    if (found && target.LogNo >= 0) {
        view->GotoLog(target.LogNo);
    }
    view->SetLogJump(false);
    // The container's tabs filled under a progress window, which the desktop may have given
    // the activation back to the detail window on closing: the tree keeps the keys.
    if (found && !view->Busy()) {
        view->FocusTaskTree();
    }
    return found;
}

// Project windows serve repository addresses too. A new one opens with -1 for both task and log,
// and GotoRepositoryAddress then receives all the address parts, the project included.
bool TfrmMain::NavigateRepository(const std::vector<std::string>& parts, bool newWindow) {
    const std::optional<int32_t> prjNo = ReadRepositoryProject(parts);
    if (!prjNo) {
        return false;
    }
    TDetailView* view = newWindow ? nullptr : FindProjectWindow(*prjNo);
    if (view == nullptr) {
        view = OpenProjectDetail(*prjNo, -1, true, -1);
    }
    return view != nullptr && view->GotoRepositoryAddress(parts);
}

// Returns -1 when a lookup is already running or there is no connection, which NavigateTask treats
// as not found.
int32_t TfrmMain::FindProjectOfTask(int32_t mainPrjNo, int32_t taskNo) {
    // Events are processed during the lookup: a second Enter must not start another.
    if (findingProject_ || !mainSock_) {
        return -1;
    }
    findingProject_ = true;
    setAddressBoxesEnabled(false);
    // The leading :: picks the free function; without it the name would mean this member. The last
    // argument lets the lookup learn that the program is closing or the session is over.
    const int32_t prjNo = ::FindProjectOfTask(
        *mainSock_, mainPrjNo, taskNo,
        [this](const std::string& text, const std::string& caption) {
            MessageBox(
                plat::FromAnsi(text), plat::FromAnsi(caption), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        },
        10000, -1, [this] { return exitFlag_ || !signedIn(); });
    setAddressBoxesEnabled(true);
    findingProject_ = false;
    return prjNo;
}

// Choosing the window that is already current moves the keys to its task tree, unless it is busy.
// An index outside the list does nothing.
void TfrmMain::ActivateDetailView(int index, const QWidget* current) {
    TDetailView* view = GetDetailView(index);
    if (view == nullptr) {
        return;
    }
    if (view->Window() != current) {
        ShowDetailView(view, true);
    } else if (!view->Busy()) {
        view->FocusTaskTree();
    }
}

QMenu* TfrmMain::BackMenu() {
    return addrStack_ ? addrStack_->BackMenu() : nullptr;
}

const TRoleGroupTree* TfrmMain::RoleGroups() {
    return selectUser_ ? &selectUser_->GetRoleGroupTree() : nullptr;
}

std::vector<int32_t> TfrmMain::OwnGroups() {
    std::vector<int32_t> groups;
    if (selectUser_) {
        const TIntArray& own = selectUser_->GetOwnGroups();
        for (int i = 0; i < own.Count(); ++i) {
            groups.push_back(own.GetItem(i));
        }
    }
    return groups;
}

QMenu* TfrmMain::ForwardMenu() {
    return addrStack_ ? addrStack_->ForwardMenu() : nullptr;
}

void TfrmMain::GoBack() {
    openHistoryStep(*this, &TAddrStack::GoBack, 1);
}

void TfrmMain::GoForward() {
    openHistoryStep(*this, &TAddrStack::GoForward, 1);
}

// Row 0 is one step back, so row 2 makes three. An action that is not in the menu has index -1,
// which gives zero steps and opens nothing.
void TfrmMain::BackMenuClick(QAction* item) {
    openHistoryStep(
        *this, &TAddrStack::GoBack, addrStack_->BackMenu()->actions().indexOf(item) + 1);
}

void TfrmMain::ForwardMenuClick(QAction* item) {
    openHistoryStep(
        *this, &TAddrStack::GoForward, addrStack_->ForwardMenu()->actions().indexOf(item) + 1);
}

// Records a place already reached; nothing is opened here. The text of the box changes but its
// drop-down list does not, unlike in AddToAddressBox.
void TfrmMain::VisitAddress(
    const std::string& address, const std::string& caption, int imageIndex) {
    cbAddress->setEditText(plat::FromAnsi(address));
    addrStack_->Visit({ plat::FromAnsi(caption), plat::FromAnsi(address), imageIndex });
}

QStringList TfrmMain::AddressHistory() const {
    QStringList entries;
    for (const std::string& entry : addressHistory_->Strings) {
        entries << plat::FromAnsi(entry);
    }
    return entries;
}

bool TfrmMain::CanGoBack() const {
    return addrStack_->CanGoBack();
}

bool TfrmMain::CanGoForward() const {
    return addrStack_->CanGoForward();
}

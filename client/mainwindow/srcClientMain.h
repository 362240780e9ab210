#pragma once

#include "client/detail/srcDetailView.h"
#include "client/messaging/srcMainWindowControllers.h"
#include "client/session/srcMainSocket.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcCalcPermission.h"
#include "client/tasks/srcCtrlMainServices.h"
#include "platform/ui/FormScale.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class TPrjList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class TAddrStack;
class TAlerts;
class TMessengerTree;
class TSavedStrings;
class TZqSplitter;
class TfrmSelectUser;

namespace plat {
class ElidedLabel;
class ImageList;
class SecretStore;
class TrayIcon;
}

// Closes, as if cancelled, every box and modal dialog of the program and every pseudo-modal
// dialog over the form; whether there was any.
bool CloseModalWindows(TMyModalParentForm* form);

// The main window's first rectangle when none was saved: 386 x 694 in the form font's
// pixels, 20 from the right of the screen and 100 from the top.
QRect DefaultMainWindowRect(int screenWidth, const plat::FormScale& scale = {});

// What the password box shows when the ID box changes: the saved-password placeholder
// when the ID is the saved one and passwords are saved, else nothing.
std::string PasswordForID(bool savePW, const std::string& savedId, const std::string& id);

class TfrmMain : public TMyModalParentForm,
                 public TSignInView,
                 public TSessionMainWindow,
                 public TSockClientMain::TPushTarget,
                 public TCtrlMainServices,
                 public TDetailViewHost {
    Q_OBJECT
public:
    // The screen area the first rectangle is computed from; the primary screen's by default.
    // The saved password goes to secrets, the user's Secret Service when none is given.
    explicit TfrmMain(TMainWindowControllers* controllers = nullptr, QRect screen = {},
        std::shared_ptr<plat::SecretStore> secrets = {});
    ~TfrmMain() override;
    // Parts that need the window's own controls come after it, before the first sign-in.
    // The window keeps them past its last sign-out, which runs as it is destroyed.
    void SetControllers(std::unique_ptr<TMainWindowControllers> controllers);

    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();
    void FormDestroy();
    void FormResize();

    void btnLoginClick();
    void btnLoginCancelClick();
    void etIDChange();
    void cbAutoLoginClick();
    void cbSavePWClick();
    void tmMainTimer();
    void SetTimerInterval(int ms);
    void SetTrayIcon(int imageIndex, const QString& hint);
    void RestoreFromTray() override;
    void HideToTray();
    void LayoutSignInPage();
    static bool CanConnect(const std::string& host, int port);

    // "Logout": the memos' unsaved changes are asked about first; a Cancel keeps the sign-in.
    void LogoutClick();
    // "Exit": refused while a pseudo-modal dialog is open over the window; otherwise memos
    // and editors holding unsaved work ask first, and a Cancel keeps the program; then
    // cancels a sign-in, sets the exit flag and closes.
    void ExitClick();
    // The desktop session ends (its quit request): closing is allowed now.
    void EndSession();
    // SIGTERM, SIGINT or SIGHUP: a sign-in is cancelled, every box and dialog closed as if
    // cancelled, and the window closes once their loops have returned, writing the
    // settings as at every end.
    void EndProgram();
    bool ExitFlag() const { return exitFlag_; }

    // The detail windows come from the factory; without one, none opens.
    void SetDetailViewFactory(std::unique_ptr<TDetailViewFactory> factory);

    // Addresses. The address box keeps at most 20, most recent first, none twice (letter
    // case ignored), in "Address.lst" of the user folder between sessions.
    void AddToAddressBox(const std::string& address);
    void LoadAddressHistory();
    void SaveAddressHistory();
    // Puts "wqn:\" in front of a text without a scheme; false for an empty text.
    bool GoToAddress(const std::string& address, bool newWindow) override;
    // True when the target was found; else "Cannot Find!".
    bool Navigate(const std::string& address, bool newWindow);
    bool NavigateTask(const std::vector<std::string>& parts, bool newWindow);
    bool NavigateRepository(const std::vector<std::string>& parts, bool newWindow);
    // The project of a container from the server; the address boxes are off meanwhile.
    int32_t FindProjectOfTask(int32_t mainPrjNo, int32_t taskNo);
    // The last opened window of the project, made the active one.
    TDetailView* FindProjectWindow(int32_t prjNo);
    void GoBack() override;
    void GoForward() override;
    void BackMenuClick(QAction* item);
    void ForwardMenuClick(QAction* item);
    TAddrStack* AddrStack() const { return addrStack_.get(); }
    void cbAddressKeyEnter();

    // Opened detail windows, in list order.
    void AddDetailView(TDetailView* view, int imageIndex = -1);
    TDetailView* OpenProjectDetail(int32_t prjNo, int32_t taskNo, bool gotoTask, int32_t logNo);
    // The last OpenProjectDetail gave no window because the user cancelled its load.
    bool LastOpenCancelled() const { return openCancelled_; }
    TDetailView* OpenSearchView();
    TDetailView* OpenCoordinateView();
    void ShowDetailView(TDetailView* view, bool saveCurrent) override;
    void RebuildDetailTabs(TDetailView* view);
    void CloseDetailView(TDetailView* view) override;
    void CloseAllDetailViews();
    void UpdateOpenedButton(bool enable);
    int CoordinateViewIndex() const;
    int IndexOfDetailView(const TDetailView* view) const;
    int DetailViewCount() const override { return static_cast<int>(detailViews_.size()); }
    TDetailView* GetDetailView(int index) const override;
    void VisitAddress(
        const std::string& address, const std::string& caption, int imageIndex) override;
    QStringList AddressHistory() const override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    TDetailView* ActiveDetailView() const { return activeView_; }
    const std::vector<TDetailView*>& DetailViews() const { return detailViews_; }
    void btnOpenedDetailViewClick();
    void btnOpenCoordinateViewClick();
    void lvOpenedWinsActivate();
    void piCloseOpenedWinClick();

    // Open contact-request windows; freed at sign-out.
    void AddBuddyRequest(QWidget* window);
    void RemoveBuddyRequest(QWidget* window);
    void FreeBuddyRequests();

    void tsConsoleChange(int index);
    void createProjectList();
    void tsCoordinateChange(int index);
    // The console tabs of a signed-in user: two, and "Projects" for administrators.
    void SetConsoleTabs(bool administrator);
    // Hides the window and destroys it once nothing of it is on the stack and no worker runs
    // (the rule is stated where it is kept).
    void ReleaseWindow(QWidget* window);
    int PendingReleaseCount() const { return static_cast<int>(pendingRelease_.size()); }

    // TSignInView
    void ShowSignInInput(bool autoLogin, bool savePassword, const std::string& id,
        const std::string& password) override;
    void ShowSignInProgressPage() override;
    void SetSignInStatusText(const std::string& text) override;
    void SetSignInProgress(int64_t maximum, int64_t position) override;
    void SetCaption(const std::string& caption) override;
    void SetMainTimerInterval(int ms) override;
    void ShowSignInError(const std::string& text, const std::string& caption) override;
    void ShowSignedIn(bool administrator) override;
    void ClickSignIn() override;

    // TSessionMainWindow: the main window's own share; the session gives the later subsystems
    // theirs.
    bool LoadTeams(TSockClient& connection, int32_t teamGroupNo, TCmdPacket& packet) override;
    void ClearSessionViews() override;
    void SaveAndClearUserData() override;
    void ClearTaskClipboard() override;

    // TCtrlMainServices: what the task-tree windows borrow.
    const plat::ImageList& TaskImages() const override { return *taskImages_; }
    TSavedStrings& SearchKeywords() override { return *keywordHistory_; }
    const TMessengerTree* UserList() override { return userTree_.get(); }
    TfrmSelectUser* UserPicker() override { return selectUser_.get(); }
    std::string LinkedProjectNumbers() override {
        return controllers_ ? controllers_->GetLinkedProjectNumbers() : std::string();
    }
    void ActivateDetailView(int index, const QWidget* current) override;
    void GoToAddress(const std::string& address) override { GoToAddress(address, false); }
    QMenu* BackMenu() override;
    QMenu* ForwardMenu() override;
    const TRoleGroupTree* RoleGroups() override;
    std::vector<int32_t> OwnGroups() override;
    double ChangesCheckTime() override {
        return controllers_ ? controllers_->LastChangeCheckTime() : 0;
    }
    void MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) override {
        if (controllers_) {
            controllers_->MarkContainerChangesRead(prjNo, taskNo);
        }
    }
    TAlerts* DesktopAlerts() override { return alerts_.get(); }

    // TSockClientMain::TPushTarget
    void ShowPresence(uint8_t state, const TSockClientMain::TPresenceLook& look) override;
    void RequestContactRequests() override;
    void ShowPushBox(const std::string& text, const std::string& caption) override;
    void ShowPlainBox(const std::string& text) override;
    void ShowServerMessage(const std::string& text, double date) override;
    std::optional<std::string> CloseProjectWindow(int32_t projectNo) override;
    void BroadcastRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) override;
    void BroadcastLogCounts(const TTaskBase& changed, const TDetailView* from) override;

    TSockClientMain* MainSock() const { return mainSock_.get(); }
    TPrjList* PrjList() const { return prjList_.get(); }
    TfrmSelectUser* SelectUser() const { return selectUser_.get(); }
    TMessengerTree* UserTree() const { return userTree_.get(); }
    // The options dialog on the page, over the owner (this window when none).
    int ShowOptionsPage(int page, QWidget* owner = nullptr);
    // Who is signed in, for the effective rights; fixed from sign-in to sign-out.
    const TLoginIdentity& LoginIdentity() const { return loginIdentity_; }
    TAlerts* Alerts() const { return alerts_.get(); }
    plat::TrayIcon* Tray() const { return tray_.get(); }

    // Every box of the main window; replaceable so that a box need not block.
    std::function<int(const QString& text, const QString& caption, unsigned flags)> MessageBox;

    QStackedWidget* nbcMain;
    QWidget* pgLogin;
    QWidget* pgBody;
    QLabel* imgLoginLogo;
    QLabel* lblMainTitle;
    QLabel* lblSubTitle;
    QStackedWidget* nbcLogin;
    QWidget* pgLoginProcess;
    QLabel* lblLoginStatus;
    QPushButton* btnLoginCancel;
    QProgressBar* pgbLogin;
    QWidget* pgLoginInput;
    QLineEdit* etID;
    QLineEdit* etPW;
    QPushButton* imgLogin;
    QCheckBox* cbAutoLogin;
    QCheckBox* cbSavePW;
    QGroupBox* gbSwitchUser;
    QCheckBox* chkSwitchID;
    QLineEdit* etSwitchID;
    QComboBox* cbAddress;
    QToolButton* btnGo;
    plat::ElidedLabel* lblID;
    QLabel* imgLoginState;
    QToolButton* btnOpenedDetailView;
    QToolButton* btnOpenCoordinateView;
    QToolButton* btnOpenSearchView;
    QStatusBar* sbMain;
    QTreeWidget* tvBuddy;
    TZqSplitter* spBuddyTree;
    QTabBar* tsConsole;
    QStackedWidget* nbcConsole;
    QWidget* pgFavourite;
    QTreeWidget* tvFavourite;
    QWidget* pgHistory;
    QTreeWidget* lvChangesHistory;
    QWidget* pgProjects;
    QSpinBox* seRows;
    QComboBox* cbPages;
    QToolButton* btnJumpBackPage;
    QToolButton* btnPrevPage;
    QToolButton* btnNextPage;
    QToolButton* btnJumpForwardPage;
    QToolButton* btnReloadPrjList;
    QTreeWidget* lvPrjList;
    QTabBar* tsCoordinate;
    QStackedWidget* nbcMemo;
    QWidget* pgMyCoordinate;
    QTreeWidget* lvMyTasks;
    QWidget* pgMyMemo;
    QTreeWidget* lvMemos;
    TZqSplitter* spMemo;
    QWidget* pnlOpenedWins;
    QListWidget* lvOpenedWins;
    QMenu* pmOpenedWins;
    QAction* piCloseOpenedWin;
    QAction* piCloseAllOpenedWins;
    QTimer* tmMain;
    QMenuBar* mainMenu;
    QMenu* trayMenu;
    QAction* mnLogout;
    QAction* mnAvailable;
    QAction* mnAway;
    QAction* mnExit;
    QAction* mnRegistColors;
    QAction* mnOptions;
    QAction* mnHelp;
    QAction* mnAbout;
    QAction* trShow;
    QAction* trLogout;
    QAction* trAvailable;
    QAction* trAway;
    QAction* trExit;

    std::string CopiedTaskRights;
    std::string CopiedRepoRights;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSignInPage();
    void buildBody();
    void buildMenus();
    void buildOpenedWinsPanel();
    void initPages();
    bool pagesEventFilter(QObject* watched, QEvent* event);
    void placeOpenedWinsPanel();
    void showOpenedWinsPanel(bool shown);
    void setAddressBoxesEnabled(bool enabled);
    // The list item of each window follows the window's position.
    void insertOpenedItem(int index, TDetailView* view, int imageIndex);
    // The saved sizes of the panes and the project list's columns (FormCreate step 5), and
    // back into the positions when the window goes.
    void applyPaneSizes();
    void keepPaneSizes();
    void fitContactPane();
    void releasePending();
    // A window opened for a session is kept only while that session lasts: one that ended
    // during the window's first load takes the window with it.
    bool sessionLasts(uint64_t session) const;
    void releaseView(TDetailView* view);
    // The sign-in once the boxes' texts have passed their checks.
    void signInWith(const std::string& id, const std::string& password,
        const std::string& switchId, bool switchUser);
    // At the end: the released windows go now, unless something still uses them.
    void freePendingWindows();
    // Nothing waits below the caller: no wait, nested loop, run or sign-in.
    bool unwound() const;
    // The desktop session's quit request allows the window to close; SIGTERM, SIGINT and
    // SIGHUP end the program.
    void watchSessionEnd();
    void closeWhenUnwound();
    bool signedIn() const;
    bool letUserWorkGo();

    bool openCancelled_ = false;
    TMainWindowControllers* controllers_;
    std::unique_ptr<TMainWindowControllers> ownedParts_;
    QRect screen_;
    std::shared_ptr<plat::SecretStore> secrets_;
    // The user has been told that this desktop keeps no passwords.
    bool toldPasswordNotSaved_ = false;
    bool firstActivation_ = false;
    bool exitFlag_ = false;
    bool destroyed_ = false;
    bool contactFitQueued_ = false;
    // The program is ending: it closes as soon as nothing waits below it.
    bool ending_ = false;
    bool lettingWorkGo_ = false;
    bool inTick_ = false;
    QRect loadedRect_;
    std::unique_ptr<TfrmSelectUser> selectUser_;
    std::unique_ptr<TMessengerTree> userTree_;
    TLoginIdentity loginIdentity_;
    std::unique_ptr<TSockClientMain> mainSock_;
    std::unique_ptr<TAlerts> alerts_;
    std::unique_ptr<plat::TrayIcon> tray_;
    std::unique_ptr<TSavedStrings> keywordHistory_;
    // The Projects page's list; it goes before the connection it loads through.
    std::unique_ptr<TPrjList> prjList_;
    std::unique_ptr<plat::ImageList> taskImages_;
    std::unique_ptr<TAddrStack> addrStack_;
    std::unique_ptr<TSavedStrings> addressHistory_;
    std::unique_ptr<TDetailViewFactory> detailFactory_;
    std::vector<TDetailView*> detailViews_;
    TDetailView* activeView_ = nullptr;
    bool findingProject_ = false;
    std::vector<QPointer<QWidget>> buddyRequests_;
    std::vector<QPointer<QWidget>> pendingRelease_;
    QTimer* releaseTimer_;
};

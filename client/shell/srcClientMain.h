#pragma once

#include "client/shell/srcMainSocket.h"
#include "client/shell/srcMyModalForm.h"
#include "client/tasks/srcCalcPermission.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QTreeWidget;
class TAlerts;
class TMessengerTree;
class TSavedStrings;
class TZqSplitter;
class TfrmSelectUser;

namespace plat {
class SecretStore;
class TrayIcon;
}

// Closes, as if cancelled, every box and modal dialog of the program and every pseudo-modal
// dialog over the form; whether there was any.
bool CloseModalWindows(TMyModalParentForm* form);

// The main window's first rectangle when none was saved: 386 x 694 at the right of the
// screen, 100 from the top.
QRect DefaultMainWindowRect(int screenWidth);

// What the password box shows when the ID box changes: the saved-password placeholder
// when the ID is the saved one and passwords are saved, else nothing.
std::string PasswordForID(bool savePW, const std::string& savedId, const std::string& id);

// An opened detail window as the main window sees it; the detail windows implement it.
class TDetailView {
public:
    virtual ~TDetailView() = default;
    virtual QWidget* Window() = 0;
    // 0 coordination, 1 search, 2 project.
    virtual int Kind() const = 0;
    virtual int32_t ProjectNo() const = 0;
    virtual std::string RootName() const = 0;
    virtual void ApplyRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) = 0;
    // Cancels the window's requests; its own runs return by themselves.
    virtual void CancelRuns() = 0;
};

// The controllers of the later subsystems (contacts, favourites, memos, project list, the
// options and colour dialogs) as the main window drives them. The main window runs without
// them: it then loads nothing for them and its menu items for them do nothing. The teams
// and the user picker are the main window's own.
class TMainWindowParts : public TSubsystemSessionParts, public TContactPushes {
public:
    virtual void CheckAlarms() = 0;
    virtual void CheckChanges() = 0;
    virtual void KeepAliveMessageServer() = 0;
    virtual void SendChangeCheck() = 0;
    virtual void RequestContactRequests(bool administrator) = 0;
    virtual void ShowOptions(int page) = 0;
    virtual void ShowUserColors() = 0;
};

class TfrmMain : public TMyModalParentForm,
                 public TSignInView,
                 public TSessionParts,
                 public TSockClientMain::TPushTarget {
    Q_OBJECT
public:
    // The screen area the first rectangle is computed from; the primary screen's by default.
    // The saved password goes to secrets, the user's Secret Service when none is given.
    explicit TfrmMain(TMainWindowParts* parts = nullptr, QRect screen = {},
        std::shared_ptr<plat::SecretStore> secrets = {});
    ~TfrmMain() override;
    // Parts that need the window's own controls come after it, before the first sign-in.
    // The window keeps them past its last sign-out, which runs as it is destroyed.
    void SetParts(std::unique_ptr<TMainWindowParts> parts);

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
    void RestoreFromTray();
    void HideToTray();
    void LayoutSignInPage();
    static bool CanConnect(const std::string& host, int port);

    // "Exit": cancels a sign-in, sets the exit flag and closes unless a dialog is open.
    void ExitClick();
    // The desktop session ends (its quit request): closing is allowed now.
    void EndSession();
    // SIGTERM, SIGINT or SIGHUP: a sign-in is cancelled, every box and dialog closed as if
    // cancelled, and the window closes once their loops have returned, writing the
    // settings as at every end.
    void EndProgram();
    bool ExitFlag() const { return exitFlag_; }

    // Detail windows (opened by the later pages of the main window).
    void AddDetailView(TDetailView* view);
    void CloseDetailView(TDetailView* view);
    void CloseAllDetailViews();
    const std::vector<TDetailView*>& DetailViews() const { return detailViews_; }
    // Hides the window and destroys it once nothing of it is on the stack: no dialog open
    // over it and no nested event loop running (a run, a dialog or a box).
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

    // TSessionParts: the shell's own share, then the later subsystems'.
    bool LoadContacts(TSockClient& connection, TCmdPacket& packet) override;
    bool LoadTeams(TSockClient& connection, int32_t teamGroupNo, TCmdPacket& packet) override;
    bool LoadMemoListOnLogin(TSockClient& connection, TCmdPacket& packet) override;
    void ShowMemoPane(bool visible) override;
    void SetMessageServer(const std::string& host, int32_t port) override;
    void RefreshContacts() override;
    void ConnectMessageServer() override;
    void DisconnectMessageServer() override;
    void CloseConversations() override;
    void DisableConversations() override;
    void EnableConversations() override;
    void ClearSessionViews() override;
    void SaveAndClearUserData() override;
    void ClearTaskClipboard() override;

    // TSockClientMain::TPushTarget
    void ShowPresence(uint8_t state, const TSockClientMain::TPresenceLook& look) override;
    void ContactSignedOut(int32_t userNo) override;
    void ContactStatus(int32_t userNo, uint8_t state) override;
    void ChangeCheckReply(TCmdPacket& packet) override;
    void ContactRequest(TCmdPacket& packet) override;
    void ContactsApproved(const std::vector<int32_t>& userNos) override;
    void ContactRequestTotal(int32_t count) override;
    void ContactRequestAlert(int32_t senderNo, int32_t receiverNo) override;
    void RequestContactRequests() override;
    void ContactBlocked(int32_t refNo) override;
    void ShowPushBox(const std::string& text, const std::string& caption) override;
    void ShowPlainBox(const std::string& text) override;
    void ShowServerMessage(const std::string& text, double date) override;
    std::optional<std::string> CloseProjectWindow(int32_t projectNo) override;
    void BroadcastRootLock(int32_t mainPrjNo, int32_t rootNo, bool locked) override;

    TSockClientMain* MainSock() const { return mainSock_.get(); }
    TfrmSelectUser* SelectUser() const { return selectUser_.get(); }
    TMessengerTree* UserTree() const { return userTree_.get(); }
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
    QLabel* lblID;
    QLabel* imgLoginState;
    QStatusBar* sbMain;
    // The body's panes whose sizes the window keeps; their contents come with their
    // subsystems.
    QTreeWidget* tvBuddy;
    TZqSplitter* spBuddyTree;
    QTreeWidget* lvPrjList;
    QStackedWidget* nbcMemo;
    TZqSplitter* spMemo;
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
    // The saved sizes of the panes and the project list's columns (FormCreate step 5), and
    // back into the positions when the window goes.
    void applyPaneSizes();
    void keepPaneSizes();
    void releasePending();
    // The desktop session's quit request allows the window to close; SIGTERM, SIGINT and
    // SIGHUP end the program.
    void watchSessionEnd();
    void closeWhenUnwound();
    bool signedIn() const;

    TMainWindowParts* parts_;
    std::unique_ptr<TMainWindowParts> ownedParts_;
    QRect screen_;
    std::shared_ptr<plat::SecretStore> secrets_;
    // The user has been told that this desktop keeps no passwords.
    bool toldPasswordNotSaved_ = false;
    bool firstActivation_ = false;
    bool exitFlag_ = false;
    bool destroyed_ = false;
    bool inTick_ = false;
    QRect loadedRect_;
    std::unique_ptr<TfrmSelectUser> selectUser_;
    std::unique_ptr<TMessengerTree> userTree_;
    TLoginIdentity loginIdentity_;
    std::unique_ptr<TSockClientMain> mainSock_;
    std::unique_ptr<TAlerts> alerts_;
    std::unique_ptr<plat::TrayIcon> tray_;
    std::unique_ptr<TSavedStrings> keywordHistory_;
    std::vector<TDetailView*> detailViews_;
    std::vector<QPointer<QWidget>> pendingRelease_;
    QTimer* releaseTimer_;
};

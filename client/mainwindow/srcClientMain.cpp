#include "client/mainwindow/srcClientMain.h"

#include "client/mainwindow/srcAboutBox.h"
#include "client/mainwindow/srcStartup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcAddrStack.h"
#include "client/session/srcAlert.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcPositionConfig.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSessionWindows.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcWindowPlace.h"
#include "client/tasks/srcPrjList.h"
#include "client/tasks/srcSelectUser.h"
#include "client/tasks/srcTaskClipBoard.h"
#include "client/tasks/srcTeams.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcConfFile.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/EndSignals.h"
#include "platform/core/SecretStore.h"
#include "platform/core/Synchronize.h"
#include "platform/core/TcpClient.h"
#include "platform/ui/FocusMark.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ModalBoxes.h"
#include "platform/ui/Tray.h"
#include "platform/ui/WindowFront.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

namespace {

constexpr int SignedOutIntervalMs = 30000;
// What the end of the program grants cancelled workers, within the end request's 5 s.
constexpr int EndRunsWaitMs = 3000;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A box's text in the code page the server and our files speak; nothing when a character
// has no byte there.
std::optional<std::string> ansiTrimmed(const QLineEdit* edit) {
    return plat::AnsiCodec::FromUnicode(edit->text().trimmed());
}

} // namespace

bool CloseModalWindows(TMyModalParentForm* form) {
    bool found = plat::CloseModalBoxes();
    TMyModalForm* innermost = nullptr;
    for (TMyModalParentForm* f = form; f != nullptr && f->ModalChild; f = f->ModalChild) {
        innermost = f->ModalChild;
    }
    for (TMyModalForm* child = innermost; child != nullptr;) {
        found = true;
        TMyModalParentForm* parent = child->ParentForm();
        child->SetModalResult(mrCancel);
        child = parent != form ? qobject_cast<TMyModalForm*>(parent) : nullptr;
    }
    return found;
}

QRect DefaultMainWindowRect(int screenWidth, const plat::FormScale& scale) {
    const QSize size = scale.Size(386, 694);
    return { QPoint(screenWidth - 20 - size.width(), 100), size };
}

std::string PasswordForID(bool savePW, const std::string& savedId, const std::string& id) {
    return savePW && id == savedId ? SavedPasswordPlaceholder : std::string();
}

TfrmMain::TfrmMain(
    TMainWindowControllers* controllers, QRect screen, std::shared_ptr<plat::SecretStore> secrets)
    : TMyModalParentForm(nullptr)
    , controllers_(controllers)
    , screen_(screen)
    , secrets_(secrets ? std::move(secrets) : std::make_shared<plat::LibSecretStore>())
    , releaseTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TfrmMain"));
    MessageBox = [](const QString& text, const QString& caption, unsigned flags) {
        return ShowMessageBox(text, caption, flags);
    };
    if (screen_.isNull()) {
        QScreen* primary = QGuiApplication::primaryScreen();
        // The whole screen's width, as the first-start rule counts it (not the work area).
        screen_ = primary != nullptr ? primary->geometry() : QRect(0, 0, 1024, 768);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainMenu = new QMenuBar(this);
    layout->setMenuBar(mainMenu);
    nbcMain = new QStackedWidget(this);
    layout->addWidget(nbcMain);
    buildSignInPage();
    buildBody();
    buildMenus();
    initPages();
    // The style marks a focused tree, tab bar or flat button only faintly.
    new plat::FocusMark(this);
    tmMain = new QTimer(this);
    connect(tmMain, &QTimer::timeout, this, &TfrmMain::tmMainTimer);
    releaseTimer_->setObjectName(QStringLiteral("releaseTimer"));
    releaseTimer_->setInterval(50);
    connect(releaseTimer_, &QTimer::timeout, this, &TfrmMain::releasePending);
    installEventFilter(this);
    watchSessionEnd();
    FormCreate();
}

void TfrmMain::watchSessionEnd() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { EndSession(); });
    }
    plat::WatchEndSignals(this, [this] { EndProgram(); });
}

void TfrmMain::EndProgram() {
    EndSession();
    if (mainSock_) {
        mainSock_->Abandon();
    }
    closeWhenUnwound();
}

bool TfrmMain::unwound() const {
    return plat::NothingWaits() && LiveRunCount() == 0 && !(mainSock_ && mainSock_->IsBusy())
        && !findingProject_;
}

void TfrmMain::closeWhenUnwound() {
    if (destroyed_) {
        return;
    }
    // A box, a dialog, a run or a sign-in has its own loop or wait below us, and code that
    // still uses its window waits for it to return: end them all, and close the window from
    // the program's own loop once they have returned. Nothing asks from now on.
    if (!ending_) {
        DropUserWork();
    }
    ending_ = true;
    const bool closedAny = CloseModalWindows(this);
    CancelAllRuns();
    if (mainSock_) {
        mainSock_->Abandon();
    }
    if (closedAny || !unwound()) {
        QTimer::singleShot(10, this, &TfrmMain::closeWhenUnwound);
        return;
    }
    close();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
}

void TfrmMain::SetControllers(std::unique_ptr<TMainWindowControllers> controllers) {
    ownedParts_ = std::move(controllers);
    controllers_ = ownedParts_.get();
    if (mainSock_) {
        mainSock_->SetSessionSubsystems(controllers_, controllers_);
    }
}

void TfrmMain::FormCreate() {
    exitFlag_ = false;
    CopiedTaskRights.clear();
    CopiedRepoRights.clear();

    ClientConfig = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(), secrets_);
    PositionConfig = std::make_unique<TPositionConfig>();
    TConfFiles& files = *ClientConfig->ConfFiles;
    ClientConfig->LoadFromFile(files.GetClientConfigPath());
    PositionConfig->LoadFromFile(files.GetPositionPath());
    PositionConfig->ScaleDefaults(plat::FormScaleOf(*this));

    const TSavedRect saved = PositionConfig->MainRect;
    QRect rect = SavedRectOnScreen(
        saved, DefaultMainWindowRect(screen_.width(), plat::FormScaleOf(*this)), ScreenAreas());
    if (saved.IsSaved()) {
        rect.moveTopLeft(KeepOnScreen(*this, rect, false));
    }
    loadedRect_ = rect;
    setGeometry(rect);
    applyPaneSizes();
    FormResize();
    firstActivation_ = true;

    selectUser_ = std::make_unique<TfrmSelectUser>(this);
    userTree_ = std::make_unique<TMessengerTree>(*selectUser_->tvUser);
    selectUser_->BindUserTree(*userTree_);

    OpenLog(files.GetLogsDir(), {});
    WriteLog("Start Client Application.", LogLow);
    if (!files.UserDataProblem().empty()) {
        WriteLog(files.UserDataProblem(), LogError);
        // Once the window is up, where a box belongs.
        QTimer::singleShot(0, this, [this, text = files.UserDataProblem()] {
            MessageBox(qs(text), QStringLiteral("Warning"), MB_ICONWARNING);
        });
    }

    const QString logo = qs(files.GetLoginLogoPath());
    if (QFile::exists(logo)) {
        imgLoginLogo->setPixmap(QPixmap(logo));
    }
    gbSwitchUser->setVisible(ShowSwitchUser && SwitchUserMode);

    tray_ = std::make_unique<plat::TrayIcon>(plat::MakeTrayIconList());
    tray_->SetMenu(trayMenu);
    tray_->OnRestore = [this] { RestoreFromTray(); };
    tray_->Show();

    mainSock_ = std::make_unique<TSockClientMain>(ClientConfig->Server.Host,
        ClientConfig->Server.Port, *this, *this, *ClientConfig, *userTree_,
        &selectUser_->GetRoleGroupTree(), &selectUser_->GetOwnGroups());
    mainSock_->PushTarget = this;
    mainSock_->SetSessionSubsystems(controllers_, controllers_);
    mainSock_->OnPacket = [this](TCmdPacket& packet) { mainSock_->DispatchPush(packet); };
    // Workers copy the session from it and check that it is up.
    SetMainConnection(mainSock_.get());
    mainSock_->ShowSignInPage();

    alerts_ = std::make_unique<TAlerts>();

    // The temporary folder is emptied only when the user-data folder resolved: a bare
    // relative "Temp/" would name a folder wherever the program was started.
    const std::string temp = files.GetTempDir();
    if (!files.UserDataDir().empty() && temp.size() > files.UserDataDir().size()) {
        mainSock_->DeleteDirTree(temp);
        mainSock_->ForceDirs(temp);
    }
    Teams = std::make_unique<TTeams>();
    TaskClipBoard = std::make_unique<TTaskClipBoard>();
    keywordHistory_ = std::make_unique<TSavedStrings>();
    createProjectList();
    SetCtrlMainServices(this);
    SetTimerInterval(SignedOutIntervalMs);
}

void TfrmMain::FormActivate() {
    if (!firstActivation_) {
        return;
    }
    firstActivation_ = false;
    QCoreApplication::processEvents();
    // An end request handled just now may have closed the window and freed its settings.
    if (destroyed_ || exitFlag_) {
        return;
    }
    if (ClientConfig->ALogin) {
        btnLoginClick();
    }
}

bool TfrmMain::FormCloseQuery() {
    if (exitFlag_) {
        return true;
    }
    HideToTray();
    return false;
}

void TfrmMain::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    // An editor of the session closes at its end, inside a wait below for workers (a
    // transfer queue's, say), where its question would wait for ever.
    DropUserWork();
    tmMain->stop();
    if (mainSock_) {
        mainSock_->SignOut(true);
    }
    // The sign-out released every window of the session; they go now, once the workers
    // whose end steps use them have ended.
    if (LiveRunCount() > 0) {
        CancelAllRuns();
        plat::WaitPumping([] { return LiveRunCount() == 0; }, EndRunsWaitMs, plat::NoPoll);
    }
    freePendingWindows();
    keywordHistory_.reset();
    SetMainConnection(nullptr);
    mainSock_.reset();
    userTree_.reset();
    selectUser_.reset();

    TPositionConfig& positions = *PositionConfig;
    const QRect rect = isVisible() || isMinimized() ? normalGeometry() : geometry();
    const QRect kept = rect.isValid() ? rect : loadedRect_;
    positions.MainRect = { kept.x(), kept.y(), kept.width(), kept.height() };
    keepPaneSizes();
    // A run on a folder of its own keeps it to its log's last line, then the folder goes.
    const TConfFiles files = *ClientConfig->ConfFiles;
    QDir().mkpath(qs(files.GetUserConfDir()));
    positions.SaveToFile(files.GetPositionPath());
    PositionConfig.reset();
    ClientConfig->Save();
    ClientConfig.reset();

    Teams.reset();
    TaskClipBoard.reset();
    if (CtrlMainServices() == this) {
        SetCtrlMainServices(nullptr);
    }
    alerts_.reset();
    tray_.reset();
    WriteLog("Close Client Application.", LogLow);
    if (files.UsesRunFolder()) {
        OpenLog("", "");
    }
}

void TfrmMain::FormResize() {
    if (nbcMain->currentWidget() == pgLogin) {
        LayoutSignInPage();
    }
}

void TfrmMain::LayoutSignInPage() {
    const int width = pgLogin->width();
    const auto centre
        = [width](QWidget* widget, int top) { widget->move((width - widget->width()) / 2, top); };
    centre(imgLoginLogo, 40);
    centre(lblMainTitle, 40 + imgLoginLogo->height() + 10);
    centre(lblSubTitle, lblMainTitle->y() + lblMainTitle->height() + 4);
    nbcLogin->move((width - nbcLogin->width()) / 2, pgLogin->height() - nbcLogin->height());
}

bool TfrmMain::signedIn() const {
    return mainSock_ && IsOnlineStatus(mainSock_->State());
}

void TfrmMain::btnLoginClick() {
    if (!mainSock_ || mainSock_->IsSigningIn()) {
        return;
    }
    const auto refuse = [this](const char* text, QLineEdit* focus) {
        MessageBox(QString::fromLatin1(text), QStringLiteral("Error"),
            MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
        focus->setFocus();
    };
    const std::optional<std::string> typedId = ansiTrimmed(etID);
    const std::optional<std::string> typedPassword = etPW->text() == SavedPasswordPlaceholder
        ? std::optional<std::string>(ClientConfig->GetSavedPassword())
        : ansiTrimmed(etPW);
    const std::optional<std::string> typedSwitchId = ansiTrimmed(etSwitchID);
    if (!typedId || !typedSwitchId) {
        refuse("The ID holds a character the server can not read", typedId ? etSwitchID : etID);
        return;
    }
    if (!typedPassword) {
        refuse("The password holds a character the server can not read", etPW);
        return;
    }
    const std::string& id = *typedId;
    const std::string& password = *typedPassword;
    const std::string& switchId = *typedSwitchId;
    if (id.empty()) {
        refuse("Please input your ID", etID);
        return;
    }
    if (password.empty()) {
        refuse("Please input your Password", etPW);
        return;
    }
    const bool switchUser = chkSwitchID->isChecked() && gbSwitchUser->isVisible();
    if (chkSwitchID->isChecked() && switchId.empty()) {
        refuse("Please input your ID", etSwitchID);
        return;
    }
    signInWith(id, password, switchId, switchUser);
}

void TfrmMain::signInWith(const std::string& id, const std::string& password,
    const std::string& switchId, bool switchUser) {
    if (!mainSock_->SignIn(id, password, switchId, switchUser)) {
        return;
    }
    mainSock_->SetState(mainSock_->State());
    if (controllers_ != nullptr) {
        controllers_->SendChangeCheck();
        controllers_->RequestContactRequests(ClientConfig->IsAdmin);
    }
}

void TfrmMain::btnLoginCancelClick() {
    mainSock_->CancelSignIn();
}

void TfrmMain::etIDChange() {
    const std::string shown = PasswordForID(ClientConfig->SavePW,
        plat::AnsiCodec::ToUnicode(ClientConfig->LID).toStdString(), etID->text().toStdString());
    // Asked only for the saved ID: the storage may take a moment to answer.
    etPW->setText(shown.empty() || ClientConfig->HasSavedPassword() ? qs(shown) : QString());
}

void TfrmMain::cbAutoLoginClick() {
    if (cbAutoLogin->isChecked()) {
        cbSavePW->setChecked(true);
    }
}

void TfrmMain::cbSavePWClick() {
    if (!cbSavePW->isChecked()) {
        cbAutoLogin->setChecked(false);
    }
}

void TfrmMain::tmMainTimer() {
    if (!mainSock_) {
        return;
    }
    // Moving the dots is safe anywhere, also inside a sign-in that an earlier tick started.
    if (mainSock_->State() == 2) {
        mainSock_->StepSignInText();
        return;
    }
    // Ticks also arrive inside the sign-in's and the boxes' event processing.
    if (inTick_) {
        return;
    }
    inTick_ = true;
    if (mainSock_->AutoSignInPending) {
        mainSock_->TryAutoSignIn();
        if (signedIn()) {
            mainSock_->SetState(mainSock_->State());
        }
    } else if (signedIn() && mainSock_->KeepAliveTick()) {
        mainSock_->CheckIdle(ClientConfig->SysAway);
        if (controllers_ != nullptr) {
            controllers_->CheckAlarms();
            controllers_->CheckChanges();
            controllers_->KeepAliveMessageServer();
        }
    }
    inTick_ = false;
}

void TfrmMain::SetTimerInterval(int ms) {
    tmMain->stop();
    tmMain->setInterval(ms);
    tmMain->start();
}

void TfrmMain::SetTrayIcon(int imageIndex, const QString& hint) {
    tray_->SetImage(imageIndex, hint);
}

void TfrmMain::RestoreFromTray() {
    if (HasModalChild()) {
        SetFocus();
        return;
    }
    showNormal();
    plat::RaiseAndActivate(*this);
}

void TfrmMain::HideToTray() {
    // Without a notification area a hidden window could not be found again.
    if (plat::TrayIcon::IsAvailable()) {
        hide();
    } else {
        showMinimized();
    }
}

bool TfrmMain::CanConnect(const std::string& host, int port) {
    plat::TcpClient client(host, port);
    const bool connected = client.Connect(10000) && client.Connected();
    client.Disconnect();
    return connected;
}

bool TfrmMain::letUserWorkGo() {
    if (lettingWorkGo_) {
        return false; // a second Exit while the first one's questions wait
    }
    lettingWorkGo_ = true;
    const bool gone = (controllers_ == nullptr || controllers_->LetMemosGo()) && LetUserWorkGo();
    lettingWorkGo_ = false;
    return gone;
}

void TfrmMain::LogoutClick() {
    // Each memo and editor holding unsaved work asks as at Exit, and a Cancel keeps the session
    // as it was. Then nothing of this user stays on screen for whoever signs in next, not even
    // an editor left unchanged.
    if (!letUserWorkGo()) {
        return;
    }
    DropUserWork();
    // The session may have ended while the question waited.
    if (signedIn()) {
        mainSock_->SignOut(false);
    }
}

void TfrmMain::ExitClick() {
    // An open pseudo-modal dialog over the window refuses the exit, and is brought forward: the
    // user answers it first. Marked for closing meanwhile, the window would have gone at the
    // next close without a question.
    if (HasModalChild()) {
        SetFocus();
        return;
    }
    // What the user wrote and has not saved goes only with his word: each memo and editor
    // holding some asks, and a Cancel keeps the program as it was.
    if (!ending_ && !letUserWorkGo()) {
        return;
    }
    if (mainSock_) {
        mainSock_->Abandon();
    }
    exitFlag_ = true;
    closeWhenUnwound();
}

void TfrmMain::EndSession() {
    exitFlag_ = true;
    DropUserWork();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    if (!unwound()) {
        // The desktop's quit request, say, inside a run or a sign-in: end what runs and
        // close once it has returned.
        event->ignore();
        closeWhenUnwound();
        return;
    }
    event->accept();
    FormDestroy();
    // The other windows end with the program, as it ends: quit would first close each one,
    // and one that refuses or asks (an editor with a document) would keep the program
    // running without this window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            window->hide();
        }
    }
    QCoreApplication::quit();
}

void TfrmMain::showEvent(QShowEvent* event) {
    TMyModalParentForm::showEvent(event);
    FormResize();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    TMyModalParentForm::resizeEvent(event);
    FormResize();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::WindowActivate && firstActivation_) {
        // After the activation has been delivered: the handler may block in a sign-in.
        QTimer::singleShot(0, this, &TfrmMain::FormActivate);
    }
    if (pagesEventFilter(watched, event)) {
        return true;
    }
    if (event->type() == QEvent::KeyPress
        && (watched == etID || watched == etPW || watched == etSwitchID)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnLoginClick();
            return true;
        }
    }
    return TMyModalParentForm::eventFilter(watched, event);
}

// Detail windows ------------------------------------------------------------------------

// A window, and everything it owns (its tabs, controllers, queues, and the steps and
// callbacks they handed out), is destroyed only when none of its code is on the stack and no
// worker of it still runs. A release asked for meanwhile (sign-out, Close All, exit, a close
// inside a run) is kept until the outermost wait has returned: no WaitPumping and no event
// loop beyond the program's own, no pseudo-modal dialog over the window, and no worker of the
// request runner. Until then the window stays hidden and disabled.
void TfrmMain::ReleaseWindow(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    window->hide();
    window->setEnabled(false);
    pendingRelease_.emplace_back(window);
    releaseTimer_->start();
}

void TfrmMain::releasePending() {
    if (!plat::NothingWaits() || LiveRunCount() > 0) {
        return;
    }
    // Off the list before any goes: a destroy step may wait, and this timer fires inside.
    std::vector<QPointer<QWidget>> due = std::move(pendingRelease_);
    pendingRelease_.clear();
    for (const QPointer<QWidget>& window : due) {
        if (window.isNull()) {
            continue;
        }
        auto* form = qobject_cast<TMyModalParentForm*>(window.data());
        if (form != nullptr && form->HasModalChild()) {
            pendingRelease_.push_back(window);
        } else {
            delete window.data();
        }
    }
    if (pendingRelease_.empty()) {
        releaseTimer_->stop();
    }
}

void TfrmMain::freePendingWindows() {
    releaseTimer_->stop();
    std::vector<QPointer<QWidget>> windows = std::move(pendingRelease_);
    pendingRelease_.clear();
    // Destroyed from inside a wait (never in the program, which closes from its own loop),
    // the windows are left to the end of the process rather than freed under their code.
    if (!plat::NothingWaits() || LiveRunCount() > 0) {
        WriteLog("Close Client Application: windows still in use were left", 3);
        return;
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}

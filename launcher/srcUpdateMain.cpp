/*
 * Drives the launcher window from the first connection to the start of the client. RunUpgrader
 * connects the form's socket to the main server, asking for another one while it does not answer,
 * then shows the window. Its first activation runs one sequence on the GUI thread: ask the main
 * server for the upgrade server, point the same socket there, compare versions, download, verify
 * and install. Checking and installing happen on a worker thread that hands its progress back to
 * the GUI thread. An atomic cancel flag and KeepOpen carry the outcome between the steps, the
 * buttons and the close event. Destroying the form releases the socket and the package, and then
 * starts the client whether or not an update was installed.
 */
#include "launcher/srcUpdateMain.h"

#include "foundation/Packet.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Utils.h"
#include "launcher/AppMessageBox.h"
#include "launcher/srcSetUpdateServer.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/ProcessStart.h"
#include "platform/core/Synchronize.h"
#include "platform/core/TcpClient.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/WindowState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int DefaultIdleTimeoutMs = 60000;
constexpr int ClientWidth = 358;
constexpr int ShortHeight = 140;
constexpr int TallHeight = 390;
// The install bars show done * 10000 / size + 1, which runs from 1 at the start to 10001 when
// complete, so their maximum is one above 10000.
constexpr int BarScale = 10001;
// A window manager may never activate a window that did not ask for the focus; the
// sequence then starts this long after the window was shown.
constexpr int ActivationFallbackMs = 1000;
// Progress of the install reaches the window in steps of at least this many bytes.
constexpr int64_t ProgressStep = 1 << 20;
const char ApplicationTitle[] = "Vantorelle Upgrader";

// stat follows symbolic links, so a link to a regular file counts, while a folder or a path that
// cannot be read does not.
bool fileExists(const std::string& path) {
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string connectFailText(const std::string& host, int port) {
    return "Can not connect Server (" + host + ":" + std::to_string(port) + ")";
}

// "data/maps/a.dat" gives "a.dat"; a name without a slash is returned whole.
std::string fileNameOnly(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses the area left free by panels and docks. With no primary screen the window stays where it
// is.
void centreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
}

// A QLabel left to itself guesses whether its text is rich text; plain format shows markup
// characters literally.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // member names come from the package
    return label;
}

} // namespace

// The hook is set on the class, not on one socket, so it serves each TcpClient wait in the process
// while this object lives. Handlers such as Cancel or close can therefore run in the middle of a
// socket call.
TIdAntiFreeze::TIdAntiFreeze() {
    plat::TcpClient::SetGuiWaitHook([] { QCoreApplication::processEvents(); });
}
TIdAntiFreeze::~TIdAntiFreeze() {
    plat::TcpClient::SetGuiWaitHook(nullptr);
}

// Builds the widgets in code and ends with FormCreate, which needs the widgets and confFiles_ to
// exist already. ProcessStarter is set here so that a caller can replace it before the form is
// destroyed.
TfrmUpdateMain::TfrmUpdateMain(const std::string& programDir, QWidget* parent)
    : QWidget(parent)
    , IdAntiFreeze1(std::make_unique<TIdAntiFreeze>()) {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    nbUpdate = new QStackedWidget(this);
    nbUpdate->setGeometry(0, 0, ClientWidth, ShortHeight);

    auto* pgDown = new QWidget(nbUpdate);
    pgDown->setObjectName(QStringLiteral("pgDown"));
    lblSendMsg = plainLabel({}, pgDown);
    lblSendMsg->setGeometry(16, 16, 270, 16);
    lblProgress = plainLabel(QStringLiteral("0%"), pgDown);
    lblProgress->setGeometry(290, 16, 52, 16);
    lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pbDown = new QProgressBar(pgDown);
    pbDown->setGeometry(16, 40, 326, 18);
    pbDown->setTextVisible(false);
    btnDownCancel = new QPushButton(QStringLiteral("&Cancel"), pgDown);
    btnDownCancel->setGeometry(141, 80, 75, 25);
    // Pages are later chosen by position, so the order of the addWidget calls matters: 0 is the
    // download, 1 the install, 2 the finish page.
    nbUpdate->addWidget(pgDown);

    auto* pgExtract = new QWidget(nbUpdate);
    pgExtract->setObjectName(QStringLiteral("pgExtract"));
    lblFileName = plainLabel({}, pgExtract);
    lblFileName->setGeometry(16, 10, 326, 16);
    pbExFile = new QProgressBar(pgExtract);
    pbExFile->setGeometry(16, 32, 326, 16);
    pbExFile->setTextVisible(false);
    pbExFile->setRange(0, BarScale);
    pbExTotlal = new QProgressBar(pgExtract);
    pbExTotlal->setGeometry(16, 56, 326, 16);
    pbExTotlal->setTextVisible(false);
    pbExTotlal->setRange(0, BarScale);
    btnExtractCancel = new QPushButton(QStringLiteral("&Cancel"), pgExtract);
    btnExtractCancel->setGeometry(141, 86, 75, 25);
    nbUpdate->addWidget(pgExtract);

    auto* pgFinish = new QWidget(nbUpdate);
    pgFinish->setObjectName(QStringLiteral("pgFinish"));
    lblFinish = plainLabel({}, pgFinish);
    lblFinish->setGeometry(16, 24, 326, 16);
    btnFinish = new QPushButton(QStringLiteral("&Finish"), pgFinish);
    btnFinish->setGeometry(141, 80, 75, 25);
    nbUpdate->addWidget(pgFinish);

    moDesc = new QPlainTextEdit(this);
    moDesc->setReadOnly(true);
    // The notes fill the space under the pages: 390 - 140 = 250 pixels, which show only once the
    // window has grown to TallHeight.
    moDesc->setGeometry(0, ShortHeight, ClientWidth, TallHeight - ShortHeight);
    moDesc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moDesc->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(btnDownCancel, &QPushButton::clicked, this, &TfrmUpdateMain::btnDownCancelClick);
    connect(btnExtractCancel, &QPushButton::clicked, this, &TfrmUpdateMain::btnExtractCancelClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmUpdateMain::btnFinishClick);
    finishInFront_ = new TKeepInFront(*this);

    ProcessStarter = [](const std::string& path) { RunCommandLine(path); };
    confFiles_ = programDir.empty() ? std::make_unique<TConfFiles>()
                                    : std::make_unique<TConfFiles>(programDir);
    FormCreate();
}

TfrmUpdateMain::~TfrmUpdateMain() {
    FormDestroy();
}

// A fixed size also keeps the user from resizing the window; only the code switches between the
// short and the tall layout.
void TfrmUpdateMain::setClientHeight(int height) {
    setFixedSize(ClientWidth, height);
}

// The timeout is a static setting of TSockClient, so it is not tied to this form's socket.
void TfrmUpdateMain::SetIdleTimeout(int ms) {
    TSockClient::SetGuiReadTimeout(ms);
}

void TfrmUpdateMain::FormCreate() {
    setWindowTitle(QStringLiteral("Auto Upgrader (Build : EA19-0833)"));
    lblSendMsg->setText(QStringLiteral("Check Update..."));
    moDesc->hide();
    setClientHeight(ShortHeight);
    nbUpdate->setCurrentIndex(0);
    activated_ = false;
    OpenLog(confFiles_->GetLogsDir(), {});
    // An install that a stop cut short is finished (or undone) before the version is read.
    RecoverPendingUpdate(confFiles_->ProgramDir());
    serverHistory_ = std::make_unique<TServerHistory>();
    serverHistory_->LoadMerged(confFiles_->GetAppServersPath(), confFiles_->GetUserServersPath());
    CurrentVersion = confFiles_->GetVersion();
    confFiles_->LoadConnectInfo(MainServer);
    // The socket takes its address from MainServer, so LoadConnectInfo has to run first. Nothing
    // connects here; RunUpgrader does that.
    socket_ = std::make_unique<TSockClient>(MainServer.Host, MainServer.Port);
    settings_ = LoadUpdateSettings(confFiles_->GetConfigIniPath());
    SetIdleTimeout(DefaultIdleTimeoutMs);
}

// The sequence is posted through a timer because it blocks for long and must not run inside the
// delivery of the event. Both branches may queue a call, and activation may come more than once
// before the first one runs; FormActivate lets just the first through.
bool TfrmUpdateMain::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && !activated_) {
        QTimer::singleShot(0, this, &TfrmUpdateMain::FormActivate);
    } else if (e->type() == QEvent::Show && !activated_) {
        QTimer::singleShot(ActivationFallbackMs, this, &TfrmUpdateMain::FormActivate);
    }
    return QWidget::event(e);
}

void TfrmUpdateMain::closeEvent(QCloseEvent* e) {
    // Closed while the sequence runs: it stops at its next step, nothing half-installed.
    if (busy_) {
        // The flag goes up before the disconnect, so the error that the broken connection causes
        // in the waiting step finds it set and failBox stays silent.
        cancel_.store(true);
        KeepOpen = false;
        socket_->Disconnect();
    }
    e->accept();
}

// Runs the whole sequence once and returns only when it is over, while events go on being
// processed inside its waits. busy_ marks that span for closeEvent and the install's Cancel
// button.
void TfrmUpdateMain::FormActivate() {
    if (activated_) {
        return;
    }
    activated_ = true;
    // Started by the fallback: the window manager kept the window from the activation.
    if (!isActiveWindow()) {
        bringForward();
    }
    KeepOpen = false;
    busy_ = true;
    GetUpgradeServer();
    if (!upgradeHost_.empty()) {
        CheckAndDownload();
        // Runs after failures too. CurrentVersion changes only in ShowSuccess, so an update that
        // did not go through writes the old version back and is offered again at the next start.
        confFiles_->SaveVersion(CurrentVersion);
    }
    busy_ = false;
    // KeepOpen is still true here only after an install that was not cancelled, when the finish
    // page waits for its button. Being up to date, failing and cancelling all close the window.
    if (!KeepOpen) {
        close();
    }
}

// Expects the socket to be connected to the main server already. The result is upgradeHost_,
// cleared first, so an empty host tells FormActivate to skip the update.
void TfrmUpdateMain::GetUpgradeServer() {
    upgradeHost_.clear();
    upgradePort_ = 0;
    if (!socket_->IsConnected()) {
        failBox(connectFailText(socket_->GetHost(), socket_->GetPort()), "Connect Fail");
        return;
    }
    TCmdPacket request;
    request.Init(1, 1);
    if (socket_->SendPacket(request) == trOk) {
        TCmdPacket reply;
        // Only a reply really read counts.
        if (socket_->ReceivePacket(reply) == trOk && reply.Status == 1) {
            upgradeHost_ = reply.GetParams().ReadStringByName("ADDR", "");
            upgradePort_ = reply.GetParams().ReadIntegerByName("PORT", 0);
        } else {
            failBox("Can not get an Upgrade Server Information\n"
                    "Please contact the system administrator",
                "Error");
        }
    } else {
        failBox("Can not send update information", "Error");
    }
    socket_->Disconnect();
}

// Reuses the main server's socket for the upgrade server, which is why it is disconnected before
// its host and port change. HookSocket's callbacks stay attached, so the download moves the
// progress bar.
void TfrmUpdateMain::CheckAndDownload() {
    socket_->Disconnect();
    socket_->SetHost(upgradeHost_);
    socket_->SetPort(upgradePort_);
    if (!socket_->Connect()) {
        failBox(connectFailText(upgradeHost_, upgradePort_), "Connect Fail");
        return;
    }
    TCmdPacket request;
    request.Init(1, 2);
    request.GetParams().WriteStringByName(CurrentVersion, "VERSION");
    if (socket_->SendPacket(request) != trOk) {
        failBox("Can not send update information", "Error");
        socket_->Disconnect();
        return;
    }
    TCmdPacket reply;
    if (socket_->ReceivePacket(reply) != trOk || reply.Status != 1) {
        failBox("Update Fail!", "Error");
        socket_->Disconnect();
        return;
    }
    TStreamData& params = reply.GetParams();
    ServerVersion = params.ReadStringByName("VERSION", "");
    // Any difference counts as an update, not just a higher number: with "1.3" installed, a server
    // that says "1.2" also starts a download. KeepOpen is true from here on, so each failure below
    // has to reset it.
    KeepOpen = ServerVersion != CurrentVersion;
    if (KeepOpen) {
        TStringList desc;
        params.ReadStringsByName(desc, "DESC");
        // The notes arrive as bytes in the ANSI code page and are turned into Unicode line by line
        // for the widget.
        QStringList lines;
        for (const std::string& line : desc) {
            lines << plat::AnsiCodec::ToUnicode(line);
        }
        moDesc->setPlainText(lines.join(QLatin1Char('\n')));
        moDesc->show();
        setClientHeight(TallHeight);
        // The cast reads the 32-bit value as unsigned, so a size above 2 GiB is not shown as
        // negative: -1294967296 becomes 3000000000. The number is only displayed; the limit on the
        // download comes from MaxPackageSize.
        const int64_t announced = static_cast<uint32_t>(params.ReadIntegerByName("FILESIZE", 0));
        lblSendMsg->setText(QStringLiteral("Downloading Update Files (%1)...")
                                .arg(QString::fromStdString(FormatByteSize(announced))));
        const std::string pattern = QDir::tempPath().toStdString() + "/Vnt_XXXXXX";
        // mkostemp writes the chosen name over the X characters, so it needs a writable buffer
        // that ends in a zero byte.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        packageFd_ = ::mkostemp(name.data(), O_CLOEXEC); // 0600, a new file of ours
        // Starts as a failure, so a temporary file that could not be created takes the same path
        // as a broken download.
        int result = trFileError;
        if (packageFd_ >= 0) {
            // Everything after works on the descriptor: without its name the package goes
            // with the process, however that ends, and a kill leaves nothing behind.
            ::unlink(name.data());
            PackageFile = name.data();
            result = socket_->ReceiveFile(packageFd_, settings_.MaxPackageSize);
        }
        const bool cancelled = cancel_.load();
        // The order of the tests matters: a partial or cancelled download is never verified, and
        // InstallUpdate runs only on a package that verifyPackage accepted.
        if (result == trOk && !cancelled && verifyPackage()) {
            InstallUpdate();
        } else {
            if (result != trOk) {
                // Only the download is logged here; verifyPackage writes its own line when it
                // refuses the package.
                WriteLog("Update download failed: " + std::to_string(result), 3);
            }
            failBox("Update Fail!", "Error");
            KeepOpen = false;
        }
    }
    socket_->Disconnect();
}

void TfrmUpdateMain::failBox(const std::string& text, const std::string& caption) {
    // The user who cancelled or closed the window has no failure to be told of.
    if (!cancel_.load()) {
        bringForward();
        AppMessageBox(text, caption, MB_ICONERROR);
    }
}

// A step that waits for the person brings the window in front of the one they work in: a
// click on another window while the launcher started left it under that one, its Finish
// waiting unseen.
void TfrmUpdateMain::bringForward() {
    // A window already closed or not yet shown is left alone, so a late error does not bring it
    // back.
    if (isVisible()) {
        plat::RestoreAndActivate(*this);
    }
}

// Blocks its caller until the work has ended, so the work may capture the caller's locals by
// reference. It runs off the GUI thread and must reach widgets only through plat::Queue.
void TfrmUpdateMain::runOnWorker(const std::function<void()>& work) {
    std::atomic<bool> done { false };
    std::exception_ptr error;
    std::thread worker([&] {
        // An exception leaving a thread's function would end the process, so it is carried over
        // and thrown again in the caller. error is written before done is stored, and read only
        // after the join.
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true);
    });
    plat::WaitPumping([&] { return done.load(); });
    worker.join();
    plat::RunPendingSynchronize(); // progress handed over just before the end
    if (error) {
        std::rethrow_exception(error);
    }
}

// The worker gets local copies and fills a local result, because the GUI thread handles events
// meanwhile and could touch the members. cancel_ is the one member shared with it, and it is
// atomic. package_ is replaced after the worker has ended.
bool TfrmUpdateMain::verifyPackage() {
    const std::vector<TPublicKey> keys = settings_.PublicKeys;
    const std::string version = ServerVersion;
    const int fd = packageFd_;
    const std::string programDir = confFiles_->ProgramDir();
    TPackageCheck check;
    runOnWorker([&] { check = CheckUpdatePackage(fd, keys, version, &cancel_, programDir); });
    package_ = std::move(check);
    if (!package_.Ok) {
        WriteLog("Update package refused: " + package_.Problem, 3);
    }
    return package_.Ok;
}

void TfrmUpdateMain::InstallUpdate() {
    nbUpdate->setCurrentIndex(1);
    lblFileName->clear();
    pbExFile->setValue(0);
    pbExTotlal->setValue(0);
    const std::string programDir = confFiles_->ProgramDir();
    // Stays Failed if the worker throws before assigning it, so an exception ends in the same
    // error box as a reported failure.
    TInstallResult result = TInstallResult::Failed;
    std::string problem;
    try {
        runOnWorker([&] {
            // Small steps are added up before they are posted, so the GUI queue is not flooded:
            // with chunks of 64 KiB, one update is posted for every 16, at 1 MiB.
            int64_t pending = 0;
            auto flush = [&] {
                if (pending > 0) {
                    // The count is captured by value because the queued call runs later on the GUI
                    // thread, after pending has been reset.
                    plat::Queue([this, n = pending] {
                        zmZipProgress(TZipProgressKind::ProgressUpdate, {}, n);
                    });
                    pending = 0;
                }
            };
            const TInstallProgress progress
                = [&](TZipProgressKind kind, const std::string& name, int64_t size) {
                      if (kind == TZipProgressKind::ProgressUpdate) {
                          pending += size;
                          if (pending >= ProgressStep) {
                              flush();
                          }
                          return;
                      }
                      // Bytes still held back belong to the file before this event. Posted after a
                      // NewFile, they would be counted for the new file.
                      flush();
                      plat::Queue([this, kind, name, size] { zmZipProgress(kind, name, size); });
                  };
            result = InstallUpdatePackage(package_, programDir, cancel_, progress, problem);
            // Posts the rest below one step; without it the bars could stop short of the end.
            flush();
        });
    } catch (const std::exception& e) {
        problem = e.what();
    }
    package_.Members.reset(); // the checked files not linked into place free their space
    // A cancel that came too late does not undo a finished install: ShowSuccess has already set
    // the new version, and only the waiting finish page is dropped.
    if (result == TInstallResult::Done) {
        ShowSuccess();
        if (cancel_.load()) {
            KeepOpen = false; // closed meanwhile; the new version is recorded all the same
        }
        return;
    }
    WriteLog("Update install stopped: " + problem, 3);
    // An outcome that is neither Done nor Failed gets the log line but no error box.
    if (result == TInstallResult::Failed) {
        failBox("Can not install upgrade files", "Error");
    }
    KeepOpen = false;
}

// Changes CurrentVersion in memory only; FormActivate saves it once CheckAndDownload has returned.
void TfrmUpdateMain::ShowSuccess() {
    CurrentVersion = ServerVersion;
    lblFinish->setText(QStringLiteral("Update Success! please click Finish button"));
    nbUpdate->setCurrentIndex(2);
    finishInFront_->Start();
}

// Touches widgets, so the worker reaches it through plat::Queue. Sizes in ProgressUpdate are
// increments, whereas NewFile and TotalSize2Process give full sizes and reset their counters.
void TfrmUpdateMain::zmZipProgress(
    TZipProgressKind kind, const std::string& fileName, int64_t size) {
    switch (kind) {
    case TZipProgressKind::NewFile:
        lblFileName->setText(QString::fromStdString(fileNameOnly(fileName)));
        pbExFile->setValue(1);
        fileSize_ = size;
        fileDone_ = 0;
        break;
    case TZipProgressKind::ProgressUpdate:
        fileDone_ += size;
        totalDone_ += size;
        // 500000 of 2000000 bytes give 500000 * 10000 / 2000000 + 1 = 2501 on a scale up to 10001.
        // A file of size zero shows a full bar instead of dividing by zero.
        pbExFile->setValue(
            fileSize_ == 0 ? BarScale : static_cast<int>(fileDone_ * 10000 / fileSize_ + 1));
        // Zero until a total has been announced; the overall bar then stays put.
        if (totalSize_ != 0) {
            pbExTotlal->setValue(static_cast<int>(totalDone_ * 10000 / totalSize_ + 1));
        }
        break;
    case TZipProgressKind::TotalSize2Process:
        pbExTotlal->setRange(0, BarScale);
        pbExTotlal->setValue(1);
        totalSize_ = size;
        totalDone_ = 0;
        break;
    }
}

// The callbacks capture this and write to the form's widgets, so they have to be removed before
// the form goes away; FormDestroy does that first.
void TfrmUpdateMain::HookSocket(bool on) {
    if (!on) {
        socket_->SetOnWorkBegin({});
        socket_->SetOnWork({});
        socket_->SetOnWorkEnd({});
        return;
    }
    socket_->SetOnWorkBegin([this](void*, int64_t total) { DownloadWorkBegin(total); });
    socket_->SetOnWork([this](void*, int64_t count) { DownloadWork(count); });
    socket_->SetOnWorkEnd([this](void*, int64_t) { DownloadWorkEnd(); });
}

void TfrmUpdateMain::DownloadWorkBegin(int64_t total) {
    downloadTotal_ = total;
    pbDown->setRange(0, 10000);
    pbDown->setValue(0);
}

// count is the running sum, not the last chunk: 1000 of 3000 bytes set the bar to 3333 and the
// label to 33%. With an unknown or zero total both stay at 0. The event processing lets a click on
// Cancel act between chunks.
void TfrmUpdateMain::DownloadWork(int64_t count) {
    QCoreApplication::processEvents();
    const int64_t total = downloadTotal_;
    pbDown->setValue(total > 0 ? static_cast<int>(std::min(count, total) * 10000 / total) : 0);
    const long percent = total > 0
        ? std::lround(100.0 * static_cast<double>(count) / static_cast<double>(total))
        : 0;
    lblProgress->setText(QString::number(percent) + QLatin1Char('%'));
    lblProgress->repaint();
    QCoreApplication::processEvents();
}

void TfrmUpdateMain::DownloadWorkEnd() { }

// Sets the flag before disconnecting, so the receive that breaks off leads to no error box; the
// sequence then unwinds through its normal failure path.
void TfrmUpdateMain::btnDownCancelClick() {
    cancel_.store(true);
    socket_->Disconnect();
    KeepOpen = false;
    close();
}

// Only raises the flag. The window stays open until the worker has noticed it and returned, and
// FormActivate closes it afterwards.
void TfrmUpdateMain::btnExtractCancelClick() {
    if (busy_) {
        cancel_.store(true);
    }
}

void TfrmUpdateMain::btnFinishClick() {
    close();
}

// The file has lost its name already, so closing the last descriptor is what frees its disk space.
// The -1 makes a second call harmless.
void TfrmUpdateMain::closePackage() {
    if (packageFd_ >= 0) {
        ::close(packageFd_);
        packageFd_ = -1;
    }
    PackageFile.clear();
}

// Callable directly as well as from the destructor; destroyed_ keeps the client from being started
// twice. The callbacks go before the disconnect, so none of them reaches the form during teardown.
// StartClient still needs confFiles_, which lives on until the members are destroyed.
void TfrmUpdateMain::FormDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    HookSocket(false);
    socket_->Disconnect();
    socket_.reset();
    closePackage();
    StartClient();
    serverHistory_.reset();
}

void TfrmUpdateMain::StartClient() {
    const std::string path = confFiles_->GetClientPath();
    if (!fileExists(path)) {
        AppMessageBox("Can not find Client", "Error", MB_ICONERROR);
        return;
    }
    // This runs inside the destructor, where an escaping exception would terminate the process, so
    // a failed start is shown in a box instead.
    try {
        ProcessStarter(path);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), ApplicationTitle, MB_ICONERROR);
    }
}

// Giving up in the dialog returns 0 without showing the form; the client is still started when the
// caller destroys it.
int RunUpgrader(TfrmUpdateMain& form) {
    bool connected = false;
    {
        // The inner block destroys the dialog before the main window appears.
        TfrmUpdateServer dialog;
        TSockClient& socket = form.Socket();
        for (;;) {
            socket.Connect();
            if (socket.IsConnected()) {
                // Only a server that answered enters the history, which is written to the user's
                // own list.
                form.ServerHistory().AddServer(socket.GetHost(), socket.GetPort());
                form.ServerHistory().SaveToFile(form.ConfFiles().GetUserServersPath());
                connected = true;
                break;
            }
            dialog.LoadSettings(form.MainServer, form.ServerHistory());
            centreOnScreen(dialog);
            if (dialog.exec() != QDialog::Accepted) {
                break;
            }
            form.MainServer = dialog.EnteredServer();
            socket.SetHost(form.MainServer.Host);
            socket.SetPort(form.MainServer.Port);
            // Saved before it is tried, so the next start uses the entered server even if it does
            // not answer now.
            form.ConfFiles().SaveConnectInfo(form.MainServer.Host, form.MainServer.Port);
        }
    }
    if (!connected) {
        return 0;
    }
    form.HookSocket(true);
    centreOnScreen(form);
    form.show();
    plat::ActivateWindow(form);
    return QApplication::exec();
}

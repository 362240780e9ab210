#pragma once

#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "launcher/KeepInFront.h"
#include "launcher/UpdateInstall.h"
#include "launcher/UpdateSettings.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The anti-freeze: while the GUI thread waits on a socket, events are processed between
// short slices of the wait, so the window paints and its Cancel buttons act.
class TIdAntiFreeze {
public:
    TIdAntiFreeze();
    ~TIdAntiFreeze();
    TIdAntiFreeze(const TIdAntiFreeze&) = delete;
    TIdAntiFreeze& operator=(const TIdAntiFreeze&) = delete;
};

// The launcher's window: checks the version, downloads, checks and installs an update, and
// starts the client when it is destroyed, whatever happened before.
class TfrmUpdateMain : public QWidget {
    Q_OBJECT
public:
    using TProcessStarter = std::function<void(const std::string& path)>;

    // The program folder is the running program's unless one is given.
    explicit TfrmUpdateMain(const std::string& programDir = {}, QWidget* parent = nullptr);
    ~TfrmUpdateMain() override;

    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void btnDownCancelClick();
    void btnExtractCancelClick();
    void btnFinishClick();
    void zmZipProgress(TZipProgressKind kind, const std::string& fileName, int64_t size);

    void HookSocket(bool on);
    void DownloadWorkBegin(int64_t total);
    void DownloadWork(int64_t count);
    void DownloadWorkEnd();
    void GetUpgradeServer();
    void CheckAndDownload();
    void InstallUpdate();
    void ShowSuccess();
    void StartClient();

    TConfFiles& ConfFiles() { return *confFiles_; }
    TServerHistory& ServerHistory() { return *serverHistory_; }
    TSockClient& Socket() { return *socket_; }
    TSvrInfo MainServer;
    std::string CurrentVersion;
    std::string ServerVersion;
    // The download's name in the temporary folder, given up as soon as it is made.
    std::string PackageFile;
    bool KeepOpen = false;

    // How the client is started; RunCommandLine unless a test puts its own.
    TProcessStarter ProcessStarter;
    // A download or reply read fails after this long without a byte.
    void SetIdleTimeout(int ms);

    QStackedWidget* nbUpdate;
    QPlainTextEdit* moDesc;
    QLabel* lblSendMsg;
    QLabel* lblProgress;
    QProgressBar* pbDown;
    QPushButton* btnDownCancel;
    QLabel* lblFileName;
    QProgressBar* pbExFile;
    QProgressBar* pbExTotlal;
    QPushButton* btnExtractCancel;
    QLabel* lblFinish;
    QPushButton* btnFinish;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setClientHeight(int height);
    void failBox(const std::string& text, const std::string& caption);
    void bringForward();
    // Runs the work on a worker thread while the GUI thread goes on processing events.
    void runOnWorker(const std::function<void()>& work);
    bool verifyPackage();
    void closePackage();

    std::unique_ptr<TIdAntiFreeze> IdAntiFreeze1;
    std::unique_ptr<TConfFiles> confFiles_;
    std::unique_ptr<TServerHistory> serverHistory_;
    std::unique_ptr<TSockClient> socket_;
    TUpdateSettings settings_;
    TPackageCheck package_;
    std::string upgradeHost_;
    int upgradePort_ = 0;
    int packageFd_ = -1;
    bool activated_ = false;
    bool destroyed_ = false;
    bool busy_ = false;
    std::atomic<bool> cancel_ { false };
    // The finish page asks to come forward until it has stayed in front a moment.
    TKeepInFront* finishInFront_;
    int64_t downloadTotal_ = 0;
    int64_t fileSize_ = 0;
    int64_t fileDone_ = 0;
    int64_t totalSize_ = 0;
    int64_t totalDone_ = 0;
};

// Program start after the single-instance check: the connection loop with the "Connection
// Setting" dialog, then the message loop when connected. The exit code.
int RunUpgrader(TfrmUpdateMain& form);

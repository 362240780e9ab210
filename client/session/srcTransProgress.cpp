#include "client/session/srcTransProgress.h"

#include "client/session/srcErrMsgBox.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int FileNameWidth = 280;

} // namespace

TfrmProgress::TfrmProgress(QWidget* parent)
    : QWidget(parent,
        Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , lblSendMsg(new QLabel(this))
    , lblProgress(new QLabel(QStringLiteral("0%"), this))
    , btnCancel(new QPushButton(QStringLiteral("&Cancel"), this))
    , pbTotal(new QProgressBar(this))
    , RequestPacket(std::make_unique<TCmdPacket>())
    , ReplyPacket(std::make_unique<TCmdPacket>())
    , SockClient(std::make_unique<TSockClient>(std::string(), 0))
    , InputData(std::make_unique<TStreamData>()) {
    setWindowTitle(QStringLiteral("Data Transfer Progress"));
    setFixedSize(364, 105);
    lblSendMsg->setObjectName(QStringLiteral("lblSendMsg"));
    lblSendMsg->setTextFormat(Qt::PlainText);
    // As wide as the room before the percentage, and two lines high: the longest captions
    // ("Load Server (This may take several minutes)...") are wider than one line here.
    lblSendMsg->setGeometry(12, 4, FileNameWidth + 4, 30);
    lblSendMsg->setWordWrap(true);
    lblSendMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setGeometry(300, 12, 52, 16);
    lblProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setGeometry(12, 36, 340, 20);
    pbTotal->setRange(0, 100);
    pbTotal->setValue(0);
    pbTotal->setTextVisible(false);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(144, 68, 76, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Copied now, so the worker needs no sign-in of its own.
    if (TSockClient* main = MainConnection()) {
        SockClient->CopyConnection(*main);
    }
}

TfrmProgress::~TfrmProgress() {
    // Destroyed under a running worker (its owner went first): stop it and wait, so the
    // worker never uses the packets and the client after they are gone.
    if (TTransThread* thread = Thread) {
        thread->DetachWindow();
        Thread = nullptr;
        if (thread->IsRunning()) {
            thread->Cancel();
        }
        thread->WaitFor();
    }
}

void TfrmProgress::Prepare(const std::string& host, int port, TSockThreadEvent onWork,
    TSockThreadEvent onStart, TSockThreadEvent onFinish, const TStreamData* input) {
    SockClient->SetHost(host);
    SockClient->SetPort(port);
    OnWork = std::move(onWork);
    OnStart = std::move(onStart);
    OnFinish = std::move(onFinish);
    InputData->Clear();
    if (input != nullptr) {
        InputData->Assign(input);
    }
}

void TfrmProgress::SetStatus(const QString& text) {
    lblSendMsg->setText(text);
    lblSendMsg->repaint();
}

void TfrmProgress::ShowFileName(const QString& path) {
    const QFontMetrics metrics(lblSendMsg->font());
    SetStatus(metrics.elidedText(path, Qt::ElideMiddle, FileNameWidth));
}

void TfrmProgress::ShowPercent(int percent) {
    pbTotal->setValue(percent);
    lblProgress->setText(QString::number(percent) + QLatin1Char('%'));
    lblProgress->repaint();
    lblSendMsg->repaint();
}

bool TfrmProgress::FormCloseQuery() {
    if (Thread == nullptr || !Thread->IsRunning()) {
        return true;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to cancel?"),
            QString::fromLatin1(CaptionQuestion), MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return false;
    }
    // The run may have ended while the question was open; then there is nothing to cancel.
    if (Thread != nullptr && Thread->IsRunning()) {
        Thread->Cancel();
    }
    return true;
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// Steps 2 to 5 shared by both runners: prepare, thread, status text, start step.
TTransThread* beginRun(TfrmProgress* window, const std::string& host, int port,
    const std::string& caption, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish, const TStreamData* input, bool ownWindow) {
    window->Prepare(host, port, std::move(onWork), std::move(onStart), std::move(onFinish), input);
    auto* thread = new TTransThread(window);
    thread->SetCloseWindowAtEnd(ownWindow);
    thread->SetOwnsWindow(ownWindow);
    thread->SetStatusText(caption);
    thread->Start();
    return thread;
}

} // namespace

void StartTransfer(const std::string& host, int port, const std::string& caption,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish,
    const TStreamData* input) {
    TTransThread* thread = beginRun(new TfrmProgress, host, port, caption, std::move(onWork),
        std::move(onStart), std::move(onFinish), input, true);
    thread->FreeOnTerminate = true;
    thread->Resume();
}

void StartTransferOnMain(TSockClient& main, const std::string& caption, const TStreamData* input,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish) {
    StartTransfer(main.GetHost(), main.GetPort(), caption, std::move(onWork), std::move(onStart),
        std::move(onFinish), input);
}

void StartTransferOnServer(const TSvrInfo& server, const std::string& caption,
    const TStreamData* input, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish) {
    StartTransfer(server.Host, server.Port, caption, std::move(onWork), std::move(onStart),
        std::move(onFinish), input);
}

uint8_t RunTransfer(TfrmProgress* window, const std::string& host, int port,
    const std::string& caption, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish, const TStreamData* input) {
    const bool ownWindow = window == nullptr;
    std::unique_ptr<TTransThread> thread(beginRun(ownWindow ? new TfrmProgress : window, host, port,
        caption, std::move(onWork), std::move(onStart), std::move(onFinish), input, ownWindow));
    thread->Resume();
    // Also after a cancel: only the real end of the worker lets the caller go on.
    thread->WaitFor();
    return thread->Result();
}

uint8_t RunTransferOnMain(TfrmProgress* window, TSockClient& main, const std::string& caption,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish,
    const TStreamData* input) {
    return RunTransfer(window, main.GetHost(), main.GetPort(), caption, std::move(onWork),
        std::move(onStart), std::move(onFinish), input);
}

uint8_t RunTransferOnServer(TfrmProgress* window, const TSvrInfo& server,
    const std::string& caption, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish, const TStreamData* input) {
    return RunTransfer(window, server.Host, server.Port, caption, std::move(onWork),
        std::move(onStart), std::move(onFinish), input);
}

void StartBackgroundTransfer(const std::string& host, int port, QProgressBar* bar,
    TSockThreadEvent onWork, TSockThreadEvent onDone) {
    auto* thread = new TBackgroundTrans(bar);
    thread->GetSockClient()->SetHost(host);
    thread->GetSockClient()->SetPort(port);
    thread->OnWork = std::move(onWork);
    thread->OnDone = std::move(onDone);
    thread->Resume();
}

void StartBackgroundTransferOnMain(
    TSockClient& main, QProgressBar* bar, TSockThreadEvent onWork, TSockThreadEvent onDone) {
    StartBackgroundTransfer(
        main.GetHost(), main.GetPort(), bar, std::move(onWork), std::move(onDone));
}

void StartBackgroundTransferOnServer(
    const TSvrInfo& server, QProgressBar* bar, TSockThreadEvent onWork, TSockThreadEvent onDone) {
    StartBackgroundTransfer(server.Host, server.Port, bar, std::move(onWork), std::move(onDone));
}

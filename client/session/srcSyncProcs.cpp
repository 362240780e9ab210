#include "client/session/srcSyncProcs.h"

#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/Synchronize.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// Held while a worker looks at the main connection, so the connection cannot go meanwhile.
std::mutex mainConnectionLock;
TSockClient* mainConnection = nullptr;

bool MainConnectionIsUp() {
    std::lock_guard lock(mainConnectionLock);
    return mainConnection != nullptr && mainConnection->IsConnected();
}

// GUI thread only.
std::vector<TSyncThread*> liveRuns;

void logWorkerException(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        WriteLog(std::string(where) + " : " + e.what(), 3);
    } catch (...) {
        WriteLog(std::string(where) + " : unknown exception", 3);
    }
}

} // namespace

void SetMainConnection(TSockClient* connection) {
    std::lock_guard lock(mainConnectionLock);
    mainConnection = connection;
}

TSockClient* MainConnection() {
    std::lock_guard lock(mainConnectionLock);
    return mainConnection;
}

int TransferPercent(int64_t position, int64_t total) {
    if (total <= 0 || position <= 0) {
        return 0;
    }
    if (position >= total) {
        return 100;
    }
    // 128 bits: position * 100 does not fit 64 bits for the largest counts.
    const __int128 scaled = static_cast<__int128>(position) * 100 + total / 2;
    return static_cast<int>(scaled / total);
}

// ---------------------------------------------------------------------------------------

TSyncThread::TSyncThread() {
    thread_.reset(QThread::create([this] {
        try {
            Execute();
        } catch (...) {
            logWorkerException("Worker thread");
        }
        plat::Queue([this] { threadEnded(); });
    }));
}

TSyncThread::~TSyncThread() {
    // Reached early only when an owner goes first; the end step must still run before the
    // members it uses die. Subclasses wait in their own destructors for the same reason.
    FreeOnTerminate = false;
    WaitFor();
    leaveRuns();
}

void TSyncThread::Resume() {
    started_ = true;
    if (countsAsRun_) {
        liveRuns.push_back(this);
    }
    thread_->start();
}

void TSyncThread::leaveRuns() {
    if (countsAsRun_) {
        std::erase(liveRuns, this);
    }
}

void TSyncThread::SyncMethod(const std::function<void()>& method) {
    plat::Synchronize(method);
}

void TSyncThread::WaitFor() {
    if (started_ && !*ended_) {
        // The flag, not the object: a free-on-terminate thread is gone when the wait ends.
        // The end step sets it on this thread, in work the thread hands over: no polling.
        std::shared_ptr<bool> ended = ended_;
        plat::WaitPumping([ended] { return *ended; }, -1, plat::NoPoll);
    }
}

void TSyncThread::threadEnded() {
    // Queued as the thread's last act, so the wait lasts only until it has returned.
    plat::WaitForThread(*thread_);
    // A raising finish step must not leave a waiting caller hanging.
    try {
        DoTerminate();
    } catch (...) {
        logWorkerException("Finish step");
    }
    leaveRuns();
    *ended_ = true;
    if (FreeOnTerminate) {
        delete this;
    }
}

// ---------------------------------------------------------------------------------------

TSockThread::TSockThread() = default;

void TSockThread::Disconnect() {
    if (TSockClient* client = GetSockClient()) {
        client->Disconnect();
    }
}

bool TSockThread::IsConnected() {
    TSockClient* client = GetSockClient();
    return client != nullptr && client->IsConnected();
}

// ---------------------------------------------------------------------------------------

TTransThread::TTransThread(TfrmProgress* window)
    : window_(window)
    , request_(window->RequestPacket.get())
    , reply_(window->ReplyPacket.get())
    , client_(window->SockClient.get())
    , input_(window->InputData.get()) {
    window->Thread = this;
    CountAsRun();
}

TTransThread::~TTransThread() {
    FreeOnTerminate = false;
    WaitFor();
    if (window_ != nullptr && window_->Thread == this) {
        window_->Thread = nullptr;
    }
}

TStreamData* TTransThread::GetInputData(TSockThread* thread) {
    auto* trans = dynamic_cast<TTransThread*>(thread);
    if (trans != nullptr && trans->input_ != nullptr) {
        return trans->input_;
    }
    // A routine shared with the background transfers reads an empty record there.
    thread_local TStreamData empty;
    empty.Clear();
    return &empty;
}

void TTransThread::SetResult(TSockThread* thread, uint8_t result) {
    auto* trans = dynamic_cast<TTransThread*>(thread);
    if (trans == nullptr) {
        return;
    }
    uint8_t current = trans->result_.load();
    while (current != resCancelled && !trans->result_.compare_exchange_weak(current, result)) { }
}

uint8_t TTransThread::GetResult(TSockThread* thread) {
    auto* trans = dynamic_cast<TTransThread*>(thread);
    return trans != nullptr ? trans->result_.load() : resFailed;
}

void TTransThread::SetStatusText(const std::string& text) {
    SyncMethod([this, text] {
        if (window_ != nullptr) {
            window_->SetStatus(plat::AnsiCodec::ToUnicode(text));
        }
    });
}

void TTransThread::ShowFileName(const std::string& path) {
    SyncMethod([this, path] {
        if (window_ != nullptr) {
            window_->ShowFileName(plat::AnsiCodec::ToUnicode(path));
        }
    });
}

void TTransThread::SetProgressMax(int64_t total) {
    gauge_.Begin(total);
    showPercent(0);
}

void TTransThread::SetProgressPos(int64_t position) {
    if (const int percent = gauge_.Advance(position); percent >= 0) {
        showPercent(percent);
    }
}

void TTransThread::showPercent(int percent) {
    SyncMethod([this, percent] {
        if (window_ != nullptr) {
            window_->ShowPercent(percent);
        }
    });
}

void TTransThread::Start() {
    onWork_ = window_->OnWork;
    onStart_ = window_->OnStart;
    onFinish_ = window_->OnFinish;
    running_.store(true);
    result_.store(resFailed);
    SetProgressMax(0);
    if (onStart_) {
        onStart_(this);
    }
    if (window_ != nullptr && !window_->isVisible()) {
        window_->show();
    }
}

void TTransThread::Execute() {
    client_->SetOnWorkBegin([this](void*, int64_t total) { SetProgressMax(total); });
    client_->SetOnWork([this](void*, int64_t position) { SetProgressPos(position); });
    // A request sent whole is no answer come: the bar starts again for the reply.
    client_->SetOnReadWait([this] { SetProgressMax(0); });
    try {
        if (onWork_) {
            onWork_(this);
        }
    } catch (...) {
        logWorkerException("Transfer worker");
    }
    client_->SetOnWorkBegin({});
    client_->SetOnWork({});
    client_->SetOnReadWait({});
    running_.store(false);
}

void TTransThread::Cancel() {
    cancelled_.store(true);
    Terminate();
    result_.store(resCancelled);
    running_.store(false);
    closeWindowAtEnd_ = false;
    // A blocked send or receive of the worker returns at once with an error.
    client_->Disconnect();
}

void TTransThread::CancelRun() {
    if (IsRunning()) {
        Cancel();
    }
}

void TTransThread::DoTerminate() {
    const QPointer<TfrmProgress> window = window_;
    if (window && closeWindowAtEnd_) {
        window->close();
    }
    if (onFinish_) {
        onFinish_(this);
    }
    window_ = nullptr;
    if (window) {
        window->Thread = nullptr;
        // The after step has read the packets and the input; now the window may go.
        if (ownsWindow_) {
            window->deleteLater();
        } else if (cancelled_.load()) {
            window->hide();
        }
    }
}

// ---------------------------------------------------------------------------------------

TBackgroundTrans::TBackgroundTrans(QProgressBar* bar)
    : bar_(bar)
    , client_(std::make_unique<TSockClient>(std::string(), 0))
    , request_(std::make_unique<TCmdPacket>())
    , reply_(std::make_unique<TCmdPacket>()) {
    FreeOnTerminate = true;
    CountAsRun();
    if (TSockClient* main = MainConnection()) {
        client_->CopyConnection(*main);
    }
}

void TBackgroundTrans::CancelRun() {
    Terminate();
    client_->Disconnect();
}

TBackgroundTrans::~TBackgroundTrans() {
    FreeOnTerminate = false;
    WaitFor();
}

void TBackgroundTrans::Execute() {
    const auto begin = [this](int64_t total) {
        gauge_.Begin(total);
        showPercent(0);
    };
    client_->SetOnWorkBegin([begin](void*, int64_t total) { begin(total); });
    client_->SetOnWork([this](void*, int64_t position) {
        if (const int percent = gauge_.Advance(position); percent >= 0) {
            showPercent(percent);
        }
    });
    client_->SetOnReadWait([begin] { begin(0); });
    try {
        if (OnWork) {
            OnWork(this);
        }
    } catch (...) {
        logWorkerException("Background worker");
    }
    client_->SetOnWorkBegin({});
    client_->SetOnWork({});
    client_->SetOnReadWait({});
}

void TBackgroundTrans::showPercent(int percent) {
    SyncMethod([this, percent] {
        if (bar_) {
            bar_->setRange(0, 100);
            bar_->setValue(percent);
        }
    });
}

void TBackgroundTrans::DoTerminate() {
    if (OnDone) {
        OnDone(this);
    }
}

// ---------------------------------------------------------------------------------------

int LiveRunCount() {
    return static_cast<int>(liveRuns.size());
}

void CancelAllRuns() {
    // A cancel can end a run at once and take it off the list.
    const std::vector<TSyncThread*> running = liveRuns;
    for (TSyncThread* run : running) {
        if (std::find(liveRuns.begin(), liveRuns.end(), run) != liveRuns.end()) {
            run->CancelRun();
        }
    }
}

// ---------------------------------------------------------------------------------------

TSyncMsgDlg::TSyncMsgDlg(std::string text, std::string caption, unsigned flags)
    : Caption(std::move(caption))
    , Text(std::move(text))
    , Flags(flags) {
    Event = [](TSyncProc* proc) {
        auto* dlg = static_cast<TSyncMsgDlg*>(proc);
        dlg->Result = ShowMessageBox(plat::AnsiCodec::ToUnicode(dlg->Text),
            plat::AnsiCodec::ToUnicode(dlg->Caption), dlg->Flags);
    };
}

TLabelCaptionProc::TLabelCaptionProc() {
    Event = [](TSyncProc* proc) {
        auto* self = static_cast<TLabelCaptionProc*>(proc);
        if (self->Label) {
            self->Label->setText(plat::AnsiCodec::ToUnicode(self->Text));
        }
    };
}

void TLabelCaptionProc::SetCaption(const std::string& text) {
    Text = text;
    if (Thread != nullptr) {
        RunSyncProc(Thread, *this);
    }
}

TExecDiffApp::TExecDiffApp(std::string path1, std::string path2)
    : Path1(std::move(path1))
    , Path2(std::move(path2)) {
    Event = [](TSyncProc* proc) {
        auto* self = static_cast<TExecDiffApp*>(proc);
        if (!ClientConfig) {
            return;
        }
        // Two arguments, not one command line: a file name cannot break out of its quotes.
        const auto name = [](const std::string& s) { return plat::AnsiCodec::ToUnicode(s); };
        QProcess::startDetached(
            name(ClientConfig->DiffApp), { name(self->Path1), name(self->Path2) });
    };
}

// ---------------------------------------------------------------------------------------

int SyncMessageBox(
    const std::string& text, const std::string& caption, unsigned flags, TSyncThread* thread) {
    TSyncMsgDlg dlg(text, caption, flags);
    if (thread != nullptr) {
        RunSyncProc(thread, dlg);
    } else {
        dlg.Event(&dlg);
    }
    return dlg.Result;
}

void RunSyncProc(TSyncThread* thread, TSyncProc& proc) {
    if (!proc.Event) {
        return;
    }
    proc.Thread = thread;
    const auto run = [&proc] { proc.Event(&proc); };
    if (thread != nullptr) {
        thread->SyncMethod(run);
    } else {
        plat::Synchronize(run);
    }
}

bool ConnectWorker(TSockThread* thread) {
    if (!MainConnectionIsUp()) {
        SyncMessageBox("Login Error", "Connect Fail", MB_ICONSTOP, thread);
        return false;
    }
    TSockClient* client = thread->GetSockClient();
    // A cancel that came before the connect must not leave a live connection behind: it
    // marks the thread before it shuts the socket, so one of the two checks sees it.
    if (!thread->Terminated() && client->Connect() && !thread->Terminated()) {
        return true;
    }
    if (thread->Terminated()) {
        client->Disconnect();
        return false;
    }
    char text[320];
    std::snprintf(text, sizeof text, "Can not connect Server (%s:%d)", client->GetHost().c_str(),
        client->GetPort());
    SyncMessageBox(text, "Connect Fail", MB_ICONSTOP, thread);
    return false;
}

void ReportFailure(TSockThread* thread, const std::string& logLine, const std::string& boxText) {
    WriteLog(logLine, 3);
    if (!boxText.empty()) {
        SyncMessageBox(boxText, CaptionError, MB_ICONSTOP, thread);
    }
}

void ReportSendFailure(TSockThread* thread, const std::string& command,
    const std::string& failureText, const std::string& detail) {
    ReportFailure(thread, "Error - Send " + command + " CMD" + detail, failureText);
}

void ReportReplyFailure(
    TSockThread* thread, int status, const std::string& operation, const std::string& failureText) {
    if (status == -34) {
        ReportFailure(thread, "Not Login Error : " + operation, "Login Error");
        return;
    }
    ReportFailure(thread, "Error : " + operation, failureText);
}

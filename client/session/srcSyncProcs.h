#pragma once

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QThread;
class TCmdPacket;
class TSockClient;
class TStreamData;
class TfrmProgress;
class TSockThread;

// A worker, start, finish or done routine; it counts as assigned when it holds a target.
using TSockThreadEvent = std::function<void(TSockThread* thread)>;

// The session connection whose identity every worker connection copies and whose state
// ConnectWorker checks; the main window sets it once it has created it. Null: workers carry
// an empty identity and cannot connect.
void SetMainConnection(TSockClient* connection);
TSockClient* MainConnection();

// Percentage of position in total, to the nearest whole number, within 0..100; 0 while the
// total is 0. 64-bit throughout, so files of any size show right.
int TransferPercent(int64_t position, int64_t total);

// The percentage a transfer shows. The display follows each step of the percentage, not
// every piece read from the socket, so a large file costs at most a hundred hand-offs.
class TransferGauge {
public:
    void Begin(int64_t total) {
        total_.store(total);
        shown_.store(0);
    }
    // The new percentage when it differs from the one shown, else -1.
    int Advance(int64_t position) {
        const int percent = TransferPercent(position, total_.load());
        return shown_.exchange(percent) != percent ? percent : -1;
    }

private:
    std::atomic<int64_t> total_ { 0 };
    std::atomic<int> shown_ { 0 };
};

// A thread created suspended whose steps reach the GUI thread only through Synchronize.
// Its end step (DoTerminate) runs on the GUI thread once the thread has really ended.
class TSyncThread {
public:
    TSyncThread();
    virtual ~TSyncThread();
    TSyncThread(const TSyncThread&) = delete;
    TSyncThread& operator=(const TSyncThread&) = delete;

    void Resume();
    // Marks the thread terminated; the worker looks at Terminated and stops.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // Runs the method on the GUI thread and returns when it has run.
    void SyncMethod(const std::function<void()>& method);
    // GUI thread: waits, serving hand-offs meanwhile, until the end step has run.
    void WaitFor();
    bool Ended() const { return *ended_; }
    // GUI thread: asks a running worker to stop as soon as it can; its end step still runs.
    virtual void CancelRun() { Terminate(); }

    // Set before Resume: the thread deletes itself after its end step.
    bool FreeOnTerminate = false;

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate() { }
    // Before Resume: a worker of the request runner, counted by LiveRunCount.
    void CountAsRun() { countsAsRun_ = true; }

private:
    void threadEnded();
    void leaveRuns();

    std::unique_ptr<QThread> thread_;
    std::atomic<bool> terminated_ { false };
    bool started_ = false; // GUI thread only
    bool countsAsRun_ = false;
    // GUI thread only; shared so that a wait can outlive a thread that deletes itself.
    std::shared_ptr<bool> ended_ = std::make_shared<bool>(false);
};

// A worker that talks to the server over a connection of its own.
class TSockThread : public TSyncThread {
public:
    TSockThread();

    virtual TCmdPacket* GetReplyPacket() { return nullptr; }
    virtual TCmdPacket* GetRequestPacket() { return nullptr; }
    virtual TSockClient* GetSockClient() { return nullptr; }

    void Disconnect();
    bool IsConnected();
};

// The worker under a progress window. The window outlives it: the window is removed only
// after the end step, and a window destroyed early first waits for its thread.
class TTransThread : public TSockThread {
public:
    static constexpr uint8_t resDone = 0;
    static constexpr uint8_t resFailed = 1;
    static constexpr uint8_t resCancelled = 2;

    explicit TTransThread(TfrmProgress* window);
    ~TTransThread() override;

    TCmdPacket* GetReplyPacket() override { return reply_; }
    TCmdPacket* GetRequestPacket() override { return request_; }
    TSockClient* GetSockClient() override { return client_; }

    // For worker routines, which get the thread as a TSockThread. A thread that is not a
    // TTransThread has an empty input and no result.
    static TStreamData* GetInputData(TSockThread* thread);
    // After a cancel the result stays 2.
    static void SetResult(TSockThread* thread, uint8_t result);
    static uint8_t GetResult(TSockThread* thread);

    void SetStatusText(const std::string& text);
    // The path shortened in the middle to fit 280 pixels of the status label.
    void ShowFileName(const std::string& path);
    // Any thread; the display follows on the GUI thread when the percentage changes.
    void SetProgressMax(int64_t total);
    void SetProgressPos(int64_t position);

    // GUI thread.
    void Start();
    void Cancel();
    void CancelRun() override;
    bool IsRunning() const { return running_.load(); }
    bool Cancelled() const { return cancelled_.load(); }
    uint8_t Result() const { return result_.load(); }
    void SetCloseWindowAtEnd(bool on) { closeWindowAtEnd_ = on; }
    // The runner made the window for this run: it goes with the run, also after a cancel.
    // A caller's window is only hidden, so the caller can run its next request in it.
    void SetOwnsWindow(bool on) { ownsWindow_ = on; }
    // The window is being destroyed under a running thread: never touch it again.
    void DetachWindow() { window_ = nullptr; }

protected:
    void Execute() override;
    // The finish step: also after a cancel, only once the worker has returned.
    void DoTerminate() override;

private:
    void showPercent(int percent);

    TfrmProgress* window_; // GUI thread only
    TCmdPacket* request_;
    TCmdPacket* reply_;
    TSockClient* client_;
    TStreamData* input_;
    TSockThreadEvent onWork_;
    TSockThreadEvent onStart_;
    TSockThreadEvent onFinish_;
    std::atomic<bool> running_ { false };
    std::atomic<bool> cancelled_ { false };
    std::atomic<uint8_t> result_ { resFailed };
    TransferGauge gauge_;
    bool closeWindowAtEnd_ = false;
    bool ownsWindow_ = false;
};

// The worker without a window: progress on an optional bar, OnDone on the GUI thread at the
// end, then it deletes itself with its connection and packets.
class TBackgroundTrans : public TSockThread {
public:
    explicit TBackgroundTrans(QProgressBar* bar);
    ~TBackgroundTrans() override;

    TCmdPacket* GetReplyPacket() override { return reply_.get(); }
    TCmdPacket* GetRequestPacket() override { return request_.get(); }
    TSockClient* GetSockClient() override { return client_.get(); }

    TSockThreadEvent OnWork;
    TSockThreadEvent OnDone;

    // Shuts the connection, so a blocked read returns; OnDone still runs.
    void CancelRun() override;

protected:
    void Execute() override;
    void DoTerminate() override;

private:
    void showPercent(int percent);

    QPointer<QProgressBar> bar_; // GUI thread only
    std::unique_ptr<TSockClient> client_;
    std::unique_ptr<TCmdPacket> request_;
    std::unique_ptr<TCmdPacket> reply_;
    TransferGauge gauge_;
};

// GUI thread: the request runner's workers (windowed and background) from their start until
// their end step has run. Their steps reach into the windows that started them, so no window
// goes while one runs.
int LiveRunCount();
// GUI thread: cancels every one of them (the session ends or the program does); each still
// ends with its end step, once its worker has returned.
void CancelAllRuns();

// Work a worker hands to the GUI thread; subclasses carry their own data.
class TSyncProc {
public:
    virtual ~TSyncProc() = default;

    TSyncThread* Thread = nullptr;
    std::function<void(TSyncProc* proc)> Event;
};

// A message box asked for by a worker.
class TSyncMsgDlg : public TSyncProc {
public:
    TSyncMsgDlg(std::string text, std::string caption, unsigned flags);

    int Result = 0;
    std::string Caption;
    std::string Text;
    unsigned Flags;
};

// Sets a label's caption on the GUI thread; the user sets the label and the thread.
class TLabelCaptionProc : public TSyncProc {
public:
    TLabelCaptionProc();
    void SetCaption(const std::string& text);

    std::string Text;
    QPointer<QLabel> Label;
};

// Opens the two files in the comparison program of the settings ("DIFF_APP").
class TExecDiffApp : public TSyncProc {
public:
    TExecDiffApp(std::string path1, std::string path2);

    std::string Path1;
    std::string Path2;
};

// Shows the box on the GUI thread, through the thread when one is given (a worker must give
// its own), and returns the button pressed.
int SyncMessageBox(
    const std::string& text, const std::string& caption, unsigned flags, TSyncThread* thread);
// Runs the proc's event on the GUI thread with the proc, when the event is assigned.
void RunSyncProc(TSyncThread* thread, TSyncProc& proc);
// Worker thread: false, after a box, when the main connection is down as the worker connects
// (a sign-out since the run began) or the worker's connection cannot be made.
bool ConnectWorker(TSockThread* thread);

// The failure reports of a worker routine: a level-3 log line and a stop box "Error", none
// when its text is empty (a failure only logged).
void ReportFailure(TSockThread* thread, const std::string& logLine, const std::string& boxText);
// A send that failed: "Error - Send " + command + " CMD" + detail and the failure text.
void ReportSendFailure(TSockThread* thread, const std::string& command,
    const std::string& failureText, const std::string& detail = {});
// A reply status other than 1: -34 gives "Not Login Error : " + operation and "Login Error";
// any other "Error : " + operation and the failure text.
void ReportReplyFailure(
    TSockThread* thread, int status, const std::string& operation, const std::string& failureText);

#pragma once

#include "client/session/srcSyncProcs.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class TCmdPacket;
class TSockClient;
class TStreamData;
class TTransThread;
struct TSvrInfo;

// "Data Transfer Progress": the window of one request run at a time. Not modal: the caller
// disables its own panels in its start step. Closing it while a run is going asks whether to
// cancel. Widgets only on the GUI thread; the worker reaches them through its thread.
class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    ~TfrmProgress() override;

    // The client gets host and port, the events are stored and the input record becomes a
    // copy of the caller's (empty when none is given), so the caller may free its own.
    void Prepare(const std::string& host, int port, TSockThreadEvent onWork,
        TSockThreadEvent onStart, TSockThreadEvent onFinish, const TStreamData* input);

    // Display steps of the running thread.
    void SetStatus(const QString& text);
    void ShowFileName(const QString& path);
    void ShowPercent(int percent);

    // true: the window may close (cancelling its run when the user says so).
    bool FormCloseQuery();

    QLabel* lblSendMsg;
    QLabel* lblProgress;
    QPushButton* btnCancel;
    QProgressBar* pbTotal;

    TTransThread* Thread = nullptr;
    std::unique_ptr<TCmdPacket> RequestPacket;
    std::unique_ptr<TCmdPacket> ReplyPacket;
    std::unique_ptr<TSockClient> SockClient;
    std::unique_ptr<TStreamData> InputData;
    TSockThreadEvent OnStart;
    TSockThreadEvent OnFinish;
    TSockThreadEvent OnWork;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The request runner. All entry points run on the GUI thread. The Start forms return at once
// and their window goes at the end of the run; the Run forms wait, serving the GUI thread,
// until the worker has ended and the finish step has run, and return 0 done, 1 failed or
// 2 cancelled. A window passed in stays the caller's: a cancel only hides it, and the caller
// may run its next request in it.
void StartTransfer(const std::string& host, int port, const std::string& caption,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish,
    const TStreamData* input);
void StartTransferOnMain(TSockClient& main, const std::string& caption, const TStreamData* input,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish);
void StartTransferOnServer(const TSvrInfo& server, const std::string& caption,
    const TStreamData* input, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish);

uint8_t RunTransfer(TfrmProgress* window, const std::string& host, int port,
    const std::string& caption, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish, const TStreamData* input);
uint8_t RunTransferOnMain(TfrmProgress* window, TSockClient& main, const std::string& caption,
    TSockThreadEvent onWork, TSockThreadEvent onStart, TSockThreadEvent onFinish,
    const TStreamData* input);
uint8_t RunTransferOnServer(TfrmProgress* window, const TSvrInfo& server,
    const std::string& caption, TSockThreadEvent onWork, TSockThreadEvent onStart,
    TSockThreadEvent onFinish, const TStreamData* input);

// Without a window; the bar (optional, not owned) shows the percentage of each transfer.
void StartBackgroundTransfer(const std::string& host, int port, QProgressBar* bar,
    TSockThreadEvent onWork, TSockThreadEvent onDone);
void StartBackgroundTransferOnMain(
    TSockClient& main, QProgressBar* bar, TSockThreadEvent onWork, TSockThreadEvent onDone);
void StartBackgroundTransferOnServer(
    const TSvrInfo& server, QProgressBar* bar, TSockThreadEvent onWork, TSockThreadEvent onDone);

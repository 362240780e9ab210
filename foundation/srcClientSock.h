#pragma once

#include "foundation/CmdPacket.h"
#include "foundation/Unit_Zip.h"
#include "platform/core/TcpClient.h"

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// One TCP connection to one server endpoint with the session identity that every request
// carries. A client carries one exchange at a time; Disconnect may come from any thread and
// makes a blocked transfer on another thread return.
class TSockClient {
public:
    using TNotifyEvent = std::function<void(TSockClient* sender)>;
    using TWorkEvent = std::function<void(void* data, int64_t count)>;

    TSockClient(const std::string& host, int port);
    virtual ~TSockClient();
    TSockClient(const TSockClient&) = delete;
    TSockClient& operator=(const TSockClient&) = delete;

    void Lock();
    void Unlock();

    // Disconnects first when connected (raising OnDisconnect), then connects with Nagle off.
    // A negative time-out is the default of 10 s. Never raises.
    bool Connect(int timeoutMs = -1);
    // Clears the connected flag and raises OnDisconnect on the GUI thread: at once when the
    // disconnection is seen there, else handed over without waiting.
    virtual void DoDisconnected(TSockClient* sender);
    void Disconnect();

    // Stamps the session identity into the packet and sends it; the result code.
    int SendPacket(TCmdPacket& packet, bool contentFlag = true, bool compress = true,
        const TProgressEvent& progress = {}, void* progressData = nullptr);
    // The next frame on the connection, parsed into the packet. On the GUI thread the wait
    // is bounded by GuiReadTimeout() (then trTimeout); elsewhere it waits until data comes or
    // the connection is closed.
    int ReceivePacket(
        TCmdPacket& packet, const TProgressEvent& progress = {}, void* progressData = nullptr);
    int SendFile(const std::string& path, bool compress = false,
        const TProgressEvent& progress = {}, bool contentFlag = false,
        void* progressData = nullptr, const std::function<bool()>& beforeLastPiece = {});
    // trFileError when the file cannot be created or written; an existing file is left
    // alone when the connection is down or the frame header is bad.
    int ReceiveFile(
        const std::string& path, const TProgressEvent& progress = {}, void* progressData = nullptr);
    // Into an open descriptor, refusing a body longer than maxLength; writeBack and
    // writeError as for ReceiveFileFrame.
    int ReceiveFile(int fd, int64_t maxLength, const TProgressEvent& progress = {},
        void* progressData = nullptr, bool writeBack = false, int* writeError = nullptr);

    bool IsConnected();

    std::string GetHost() const;
    void SetHost(const std::string& host);
    int GetPort() const;
    void SetPort(int port);

    // Transfer notifications, once per frame body, on the transferring thread; an empty
    // handler clears one.
    void SetOnWork(TWorkEvent handler, void* data = nullptr);
    void SetOnWorkBegin(TWorkEvent handler, void* data = nullptr);
    void SetOnWorkEnd(TWorkEvent handler, void* data = nullptr);
    // Each receive, before it waits for its frame: what a display shows of a transfer is
    // then nothing of the awaited frame, whatever the send before it reached.
    void SetOnReadWait(std::function<void()> handler) { onReadWait_ = std::move(handler); }

    // Host, port and the session identity; not the connection.
    void CopyConnection(const TSockClient& other);

    // The folder and file helpers, each under the client's lock.
    bool ForceDirs(const std::string& path);
    bool DeleteFile(const std::string& path);
    bool DeleteDirTree(const std::string& path);
    bool DeleteSubDirs(const std::string& path);

    // Bound on each wait of a read made on the GUI thread (default 30 s).
    static int GuiReadTimeout();
    static void SetGuiReadTimeout(int ms);

    std::string UserID;
    int32_t UserNo = 0;
    int32_t SessionA = 0;
    int32_t SessionB = 0;
    TNotifyEvent OnDisconnect;

protected:
    // Makes a blocked read on another thread return; the connection is then gone.
    void AbortConnection() { tcp_.Abort(); }
    uint64_t ConnectionGeneration() const { return tcp_.Generation(); }
    // No OnDisconnect from here on: the owner is going away.
    void SilenceDisconnect();

private:
    // Lets a disconnection handed to the GUI thread find out whether the client still lives.
    struct Relay {
        std::recursive_mutex mutex;
        TSockClient* client = nullptr;
    };

    int afterTransfer(int result);
    void prepareRead();
    static TProgressEvent withData(const TProgressEvent& progress, void* data);

    plat::TcpClient tcp_;
    std::function<void()> onReadWait_;
    std::atomic<bool> connected_ { false };
    std::recursive_mutex lock_;
    std::shared_ptr<Relay> relay_;
};

class TClientListenThread;

// A connection whose reader thread receives every packet the server pushes and hands each to
// the GUI thread (OnPacket), waiting until it has been handled.
class TSockClientListener : public TSockClient {
public:
    using TPacketEvent = std::function<void(TCmdPacket& packet)>;

    TSockClientListener(const std::string& host, int port);
    ~TSockClientListener() override;

    // Stops any reader thread, then starts a new one.
    void StartListen();
    // Ends the reader thread. A running reader is blocked in its read, so the connection is
    // shut down to free it; the wait keeps serving the GUI thread's hand-offs.
    void StopListen();
    TClientListenThread* ListenThread() const { return thread_.get(); }

    TPacketEvent OnPacket;

private:
    friend class TClientListenThread;
    std::unique_ptr<TClientListenThread> thread_;
};

// The reader of a listening connection; it ends when the connection goes, when the socket it
// started on is replaced, or on request.
class TClientListenThread : public QThread {
public:
    explicit TClientListenThread(TSockClientListener& listener);

    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // The packet every frame is read into; its Status tells how the thread ended.
    const TCmdPacket& Packet() const { return packet_; }
    // GUI thread: a packet of this thread is being handled right now.
    bool Delivering() const { return delivering_; }

protected:
    void run() override { Execute(); }
    void Execute();

private:
    void DeliverPacket();

    TSockClientListener& listener_;
    TCmdPacket packet_;
    const uint64_t generation_;
    std::atomic<bool> terminated_ { false };
    bool delivering_ = false;
};

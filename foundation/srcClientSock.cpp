/*
 * Wraps one TCP connection so that packets and files go out and come in with a session identity,
 * and adds a reader thread for pushed packets. A transfer prepares the read, calls the matching
 * frame function on tcp_, and passes its result through afterTransfer, which keeps connected_ in
 * step. A lost connection comes back through DoDisconnected, which moves the notice to the GUI
 * thread. The listener's thread loops over ReceivePacket and hands over one packet at a time,
 * waiting for its handler. Teardown has a fixed order: silence the notices, close the connection,
 * then end the thread.
 */
#include "foundation/srcClientSock.h"

#include "foundation/Unit_Logs.h"

#include "foundation/Packet.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/Synchronize.h"

#include <unistd.h>

namespace {
// Atomic because it may be set on one thread while a GUI read fetches it on another.
std::atomic<int> guiReadTimeoutMs { 30000 };
}

TSockClient::TSockClient(const std::string& host, int port)
    : tcp_(host, port)
    , relay_(std::make_shared<Relay>()) {
    // The relay is shared with queued disconnect notices, so its mutex and pointer can outlive
    // this object.
    relay_->client = this;
    tcp_.SetOnDisconnected([this] { DoDisconnected(this); });
}

// Silencing comes first: the Disconnect that follows would otherwise raise OnDisconnect on an
// object that is being destroyed.
TSockClient::~TSockClient() {
    SilenceDisconnect();
    tcp_.Disconnect();
}

// Taking the relay's mutex waits for a queued notice that is just running; one that runs later
// finds a null client and does nothing. The mutex is recursive because the handler may destroy the
// client, which brings the same thread back here while it holds the lock.
void TSockClient::SilenceDisconnect() {
    tcp_.SetOnDisconnected(nullptr);
    std::lock_guard lock(relay_->mutex);
    relay_->client = nullptr;
}

void TSockClient::Lock() {
    lock_.lock();
}
void TSockClient::Unlock() {
    lock_.unlock();
}

bool TSockClient::Connect(int timeoutMs) {
    connected_.store(tcp_.Connect(timeoutMs));
    return connected_.load();
}

// The flag is cleared before the handler runs, so a handler that asks IsConnected() gets false.
void TSockClient::DoDisconnected(TSockClient* sender) {
    connected_.store(false);
    if (!OnDisconnect) {
        return;
    }
    if (plat::IsGuiThread()) {
        // A copy: the handler may destroy the client.
        const TNotifyEvent handler = OnDisconnect;
        handler(sender);
        return;
    }
    // The notice holds the relay by value and tests client under the mutex before it uses sender,
    // which may be a dangling pointer by then. The lock stays held during the handler, so another
    // thread cannot finish destroying the client meanwhile.
    plat::Queue([relay = relay_, sender] {
        std::lock_guard lock(relay->mutex);
        if (relay->client != nullptr && relay->client->OnDisconnect) {
            const TNotifyEvent handler = relay->client->OnDisconnect;
            handler(sender);
        }
    });
}

void TSockClient::Disconnect() {
    tcp_.Disconnect();
}

// Replaces the sender argument with the caller's data pointer. An empty event stays empty;
// wrapping it would give a callable that throws bad_function_call when invoked.
TProgressEvent TSockClient::withData(const TProgressEvent& progress, void* data) {
    if (!progress) {
        return {};
    }
    return [progress, data](void*, bool& cancel, int64_t total, int64_t position) {
        progress(data, cancel, total, position);
    };
}

// Other failures, such as trTimeout, leave the flag set, so a caller that cannot go on after one
// must disconnect itself, as the reader thread does.
int TSockClient::afterTransfer(int result) {
    if (result == trDisconnected) {
        connected_.store(false);
    }
    return result;
}

// Must run before each receive, since the time-out depends on the calling thread: with the
// default, 30000 ms on the GUI thread and 0, no limit, elsewhere.
void TSockClient::prepareRead() {
    tcp_.SetReadTimeout(plat::IsGuiThread() ? GuiReadTimeout() : 0);
    if (onReadWait_) {
        onReadWait_();
    }
}

// The identity fields are overwritten in the caller's packet, so values set there beforehand are
// lost.
int TSockClient::SendPacket(TCmdPacket& packet, bool contentFlag, bool compress,
    const TProgressEvent& progress, void* progressData) {
    packet.UserNo = UserNo;
    packet.UserID = UserID;
    packet.SessionA = SessionA;
    packet.SessionB = SessionB;
    return afterTransfer(
        SendCmdPacket(packet, tcp_, compress, withData(progress, progressData), contentFlag));
}

int TSockClient::ReceivePacket(
    TCmdPacket& packet, const TProgressEvent& progress, void* progressData) {
    prepareRead();
    return afterTransfer(ReceiveCmdPacket(packet, tcp_, withData(progress, progressData)));
}

int TSockClient::SendFile(const std::string& path, bool compress, const TProgressEvent& progress,
    bool contentFlag, void* progressData, const std::function<bool()>& beforeLastPiece) {
    return afterTransfer(SendFileFrame(
        path, tcp_, compress, withData(progress, progressData), contentFlag, beforeLastPiece));
}

int TSockClient::ReceiveFile(
    const std::string& path, const TProgressEvent& progress, void* progressData) {
    prepareRead();
    return afterTransfer(ReceiveFileFrame(path, tcp_, withData(progress, progressData)));
}

int TSockClient::ReceiveFile(int fd, int64_t maxLength, const TProgressEvent& progress,
    void* progressData, bool writeBack, int* writeError) {
    prepareRead();
    return afterTransfer(ReceiveFileFrame(
        fd, tcp_, maxLength, withData(progress, progressData), writeBack, writeError));
}

// Both must hold: connected_ records what Connect and the transfers reported, tcp_ the state of
// the socket itself.
bool TSockClient::IsConnected() {
    return connected_.load() && tcp_.Connected();
}

std::string TSockClient::GetHost() const {
    return tcp_.Host();
}
void TSockClient::SetHost(const std::string& host) {
    tcp_.SetHost(host);
}
int TSockClient::GetPort() const {
    return tcp_.Port();
}
void TSockClient::SetPort(int port) {
    tcp_.SetPort(port);
}

namespace {
// Binds data into the handler, as the socket's event carries just the count. An empty handler must
// stay empty, for that is how an event is cleared.
plat::TcpClient::WorkEvent bindWork(TSockClient::TWorkEvent handler, void* data) {
    if (!handler) {
        return {};
    }
    return [handler = std::move(handler), data](int64_t count) { handler(data, count); };
}
} // namespace

void TSockClient::SetOnWork(TWorkEvent handler, void* data) {
    tcp_.SetOnWork(bindWork(std::move(handler), data));
}
void TSockClient::SetOnWorkBegin(TWorkEvent handler, void* data) {
    tcp_.SetOnWorkBegin(bindWork(std::move(handler), data));
}
void TSockClient::SetOnWorkEnd(TWorkEvent handler, void* data) {
    tcp_.SetOnWorkEnd(bindWork(std::move(handler), data));
}

void TSockClient::CopyConnection(const TSockClient& other) {
    SetHost(other.GetHost());
    SetPort(other.GetPort());
    UserID = other.UserID;
    UserNo = other.UserNo;
    SessionA = other.SessionA;
    SessionB = other.SessionB;
}

// The lock is recursive, so this and the helpers below also work between Lock() and Unlock() on
// the same thread.
bool TSockClient::ForceDirs(const std::string& path) {
    std::lock_guard lock(lock_);
    return ForceFolders(path);
}

bool TSockClient::DeleteFile(const std::string& path) {
    std::lock_guard lock(lock_);
    return ::unlink(path.c_str()) == 0; // a file only: remove() would take an empty folder too
}

bool TSockClient::DeleteDirTree(const std::string& path) {
    std::lock_guard lock(lock_);
    return DeleteFolderTree(path);
}

bool TSockClient::DeleteSubDirs(const std::string& path) {
    std::lock_guard lock(lock_);
    return DeleteSubfolders(path);
}

int TSockClient::GuiReadTimeout() {
    return guiReadTimeoutMs.load();
}
void TSockClient::SetGuiReadTimeout(int ms) {
    guiReadTimeoutMs.store(ms);
}

TSockClientListener::TSockClientListener(const std::string& host, int port)
    : TSockClient(host, port) { }

// The thread must be stopped here and not in the base destructor: it holds a reference to this
// listener and reads OnPacket, which are gone by then.
TSockClientListener::~TSockClientListener() {
    SilenceDisconnect();
    Disconnect();
    StopListen();
}

void TSockClientListener::StartListen() {
    StopListen();
    thread_ = std::make_unique<TClientListenThread>(*this);
    thread_->start(QThread::LowPriority);
}

// Terminate is set before the connection is aborted, so the reader, once its read returns, sees
// the flag and leaves without touching the listener. A reader that has already ended needs no
// abort, and the connection is left as it is.
void TSockClientListener::StopListen() {
    if (!thread_) {
        return;
    }
    thread_->Terminate();
    if (thread_->isRunning()) {
        AbortConnection();
    }
    if (thread_->Delivering()) {
        // Called from our own OnPacket: the thread waits for that very call to return, so it
        // cannot be waited for here. It ends right after; it is reaped once the call is over.
        plat::Queue([thread = thread_.release()] {
            plat::WaitForThread(*thread);
            delete thread;
        });
        return;
    }
    plat::WaitForThread(*thread_);
    thread_.reset();
}

// Remembers which socket the thread belongs to; after a reconnect the numbers differ and the loop
// ends instead of reading from the new connection.
TClientListenThread::TClientListenThread(TSockClientListener& listener)
    : listener_(listener)
    , generation_(listener.ConnectionGeneration()) { }

void TClientListenThread::Execute() {
    // Nothing of the listener is touched once terminated: it may be gone.
    while (!Terminated()) {
        try {
            if (!listener_.IsConnected() || listener_.ConnectionGeneration() != generation_) {
                packet_.Status = trDisconnected;
                return;
            }
            // This blocks without a time limit, as the thread is not the GUI thread; StopListen
            // frees it by aborting the connection.
            const int result = listener_.ReceivePacket(packet_);
            if (Terminated()) {
                return;
            }
            if (result == trOk) {
                // Synchronize returns after the handler has finished, so packet_ is not
                // overwritten by the next frame while it is in use.
                plat::Synchronize([this] { DeliverPacket(); });
            } else if (result != trDisconnected) {
                // After a bad frame the next one cannot be found: drop the connection and
                // let the usual lost-connection path follow, with the reason in the log.
                const std::string reason = LastFrameFault();
                WriteLog("Connection dropped for a broken frame: "
                        + (reason.empty() ? "receive error " + std::to_string(result) : reason),
                    3);
                listener_.Disconnect();
            }
        } catch (...) { }
    }
}

// Runs on the GUI thread. Terminated() is tested again because StopListen may have run between the
// receive and this call.
void TClientListenThread::DeliverPacket() {
    if (Terminated() || !listener_.OnPacket) {
        return;
    }
    // A copy: the handler may destroy the listener.
    const TSockClientListener::TPacketEvent handler = listener_.OnPacket;
    // Tells StopListen that it is being called from inside the handler. Handler exceptions are
    // swallowed, so the flag is reset on that path too.
    delivering_ = true;
    try {
        handler(packet_);
    } catch (...) { }
    delivering_ = false;
}

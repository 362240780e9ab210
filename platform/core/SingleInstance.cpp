#include "platform/core/SingleInstance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr size_t MaxEncodedName = 64;
constexpr int ShowRequestWaitMs = 1000;
const char ShowRequest[] = "show\n";

bool isOwnPrivateDir(const std::string& path, bool requireMode0700) {
    struct stat st { };
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        return false;
    }
    return !requireMode0700 || (st.st_mode & 0077) == 0;
}

} // namespace

SingleInstance::SingleInstance(const std::string& name) {
    const std::string dir = RuntimeDir();
    if (!dir.empty()) {
        const std::string base = dir + "/" + EncodeName(name);
        lockPath_ = base + ".lock";
        socketPath_ = base + ".sock";
    }
}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
    if (lockFd_ >= 0) {
        close(lockFd_); // releases the flock; the file stays for the next start
    }
}

std::string SingleInstance::EncodeName(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() > MaxEncodedName) {
        const QByteArray digest
            = QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha1)
                  .toHex()
                  .left(16);
        out = out.substr(0, MaxEncodedName - 17) + "~" + digest.toStdString();
    }
    return out;
}

std::string SingleInstance::RuntimeDir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/' && isOwnPrivateDir(xdg, false)) {
        return xdg;
    }
    const std::string fallback = "/tmp/quov-runtime-" + std::to_string(getuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Someone else may have made the folder first; only a private folder of ours will do.
    return isOwnPrivateDir(fallback, true) ? fallback : std::string();
}

bool SingleInstance::Acquire() {
    if (lockFd_ >= 0) {
        return true;
    }
    if (lockPath_.empty()) {
        return false;
    }
    const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = errno == EWOULDBLOCK;
        close(fd);
        if (heldElsewhere_) {
            askHolderToShow();
        }
        return false;
    }
    lockFd_ = fd;
    listen();
    return true;
}

void SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    // A holder killed without clean-up leaves its socket file; we hold the lock, so it is stale.
    QLocalServer::removeServer(QString::fromStdString(socketPath_));
    if (!server_->listen(QString::fromStdString(socketPath_))) {
        return; // still the only instance; a later start just cannot bring us forward
    }
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64) {
                        socket->abort();
                    }
                    return;
                }
                const bool show = socket->readLine(64) == ShowRequest;
                socket->disconnectFromServer();
                if (show && OnShowRequest) {
                    OnShowRequest();
                }
            });
        }
    });
}

bool SingleInstance::askHolderToShow() const {
    // The holder may have taken the lock a moment ago and not be listening yet.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ShowRequestWaitMs) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(socketPath_));
        if (socket.waitForConnected(ShowRequestWaitMs)) {
            socket.write(ShowRequest);
            const bool sent = socket.waitForBytesWritten(ShowRequestWaitMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(20);
    }
    return false;
}

} // namespace plat

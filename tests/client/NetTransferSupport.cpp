#include "tests/client/NetTransferSupport.h"

#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/srcClientSock.h"
#include "platform/core/Synchronize.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace nettest {

void WhenModalShows(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

bool ConnectMain(std::unique_ptr<TSockClient>& main, const peer::TestPeer& peer, int32_t userNo,
    const std::string& userId) {
    main = std::make_unique<TSockClient>(peer.Host(), peer.Port());
    main->UserNo = userNo;
    main->UserID = userId;
    const bool connected = main->Connect() && peer.WaitConnections(1);
    SetMainConnection(main.get());
    return connected;
}

std::vector<peer::Packet> RequestsOf(
    const peer::TestPeer& peer, uint16_t cmd, uint16_t sub, int firstConnection) {
    std::vector<peer::Packet> found;
    for (int c = firstConnection; c < peer.Connections(); ++c) {
        for (const peer::Received& r : peer.Journal(c)) {
            if (r.packet && r.packet->mainCmd == cmd && r.packet->subCmd == sub) {
                found.push_back(*r.packet);
            }
        }
    }
    return found;
}

std::vector<std::string> ErrorLines(const std::string& folder) {
    std::vector<std::string> lines;
    const auto files = QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const std::string text = testsupport::ReadFileBytes(file.filePath().toStdString());
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = text.substr(start, end - start);
            const size_t dash = line.find(" - ");
            if (line.rfind("[ERR] ", 0) == 0 && dash != std::string::npos) {
                lines.push_back(line.substr(dash + 3));
            }
        }
    }
    return lines;
}

bool PaneShows(const QTextEdit& pane, const QString& text) {
    return plat::WaitPumping(
        [&] { return pane.toPlainText().contains(text); }, testsupport::kHangGuardMs);
}

BoxAnswerer::BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

void BoxAnswerer::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    boxes_.push_back({ box->text().toStdString(), box->windowTitle().toStdString() });
    QAbstractButton* answer = answerWith_ != 0
        ? box->button(static_cast<QMessageBox::StandardButton>(answerWith_))
        : box->button(answerNo_ ? QMessageBox::No : QMessageBox::Yes);
    if (answer == nullptr) {
        answer = box->defaultButton();
    }
    answer->click();
}

Watchdog::Watchdog(int seconds)
    : thread_([this, seconds] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: test still running after %d s\n", seconds);
            std::abort();
        }
    }) { }

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

std::vector<TfrmProgress*> LiveProgressWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<TfrmProgress*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<TfrmProgress*>(widget)) {
            windows.push_back(window);
        }
    }
    return windows;
}

bool CancelShownProgress() {
    // The click runs the question's loop, in which other windows may go: nothing after it
    // looks at the list again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<TfrmProgress*>(widget);
            progress && progress->isVisible()) {
            progress->btnCancel->click();
            return true;
        }
    }
    return false;
}

CancelWhenAsked::CancelWhenAsked(const peer::TestPeer& server, int connection) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, &server, connection] {
        if (server.Connections() <= connection || server.Journal(connection).empty()) {
            return;
        }
        // On a busy machine the request can reach the server before the progress window
        // shows: ask again on the next tick. The click runs the question's loop, in which
        // this timer must not click again.
        timer_.stop();
        if (!CancelShownProgress()) {
            timer_.start();
        }
    });
    timer_.start();
}

} // namespace nettest

#pragma once

// Helpers of the request-runner tests: boxes answered by a timer, a heartbeat that measures
// how long the GUI thread went without processing events, a watchdog that ends a hung test.

#include "tests/peer/PeerCodec.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QString;
class QTextEdit;
class QWidget;
class TSockClient;
class TfrmProgress;
namespace peer {
class TestPeer;
}

namespace nettest {

// Answers every message box that comes up, Yes where it has Yes (No when told), else its
// default button, and records what each one said.
class BoxAnswerer {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    BoxAnswerer();
    void AnswerNo(bool no) { answerNo_ = no; }
    // Another button of the box (a QMessageBox::StandardButton), where it has one; 0 goes
    // back to Yes or No.
    void AnswerWith(int button) { answerWith_ = button; }
    const std::vector<Box>& Boxes() const { return boxes_; }

private:
    void poll();

    QTimer timer_;
    bool answerNo_ = false;
    int answerWith_ = 0;
    std::vector<Box> boxes_;
};

// Ends the test program when a test has not finished within its time: a deadlock must fail
// the run, not hang it.
class Watchdog {
public:
    explicit Watchdog(int seconds);
    ~Watchdog();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The session's main connection to the peer, its requests carrying the user's number and
// ID, made the program's main connection (a test gives it back in its TearDown); false
// unless it connected and the peer took it.
bool ConnectMain(std::unique_ptr<TSockClient>& main, const peer::TestPeer& peer,
    int32_t userNo = 0, const std::string& userId = {});

// Runs act on the next modal window once it shows, from inside its own loop.
void WhenModalShows(std::function<void(QWidget*)> act);

// The requests (cmd, sub) the peer received, connection by connection from the first given
// (0 is usually the test's own main connection), in the order they came.
std::vector<peer::Packet> RequestsOf(
    const peer::TestPeer& peer, uint16_t cmd, uint16_t sub, int firstConnection = 1);

// The messages of the error lines of the daily logs in a folder.
std::vector<std::string> ErrorLines(const std::string& folder);

// Until the pane shows the text, pumping events, up to the hang guard: a line written by
// another thread reaches it later.
bool PaneShows(const QTextEdit& pane, const QString& text);

// The progress windows alive after deferred deletions have run.
std::vector<TfrmProgress*> LiveProgressWindows();

// Clicks Cancel on the progress window that shows; false without one.
bool CancelShownProgress();

// Clicks Cancel on the shown progress window once the peer has a request on the
// connection.
class CancelWhenAsked {
public:
    CancelWhenAsked(const peer::TestPeer& server, int connection);

private:
    QTimer timer_;
};

} // namespace nettest

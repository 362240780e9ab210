#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "platform/core/Synchronize.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// What the steps of one or more runs did, in order, from whichever thread they ran on.
class StepLog {
public:
    void Add(const std::string& step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(plat::IsGuiThread() ? step : step + " (worker)");
    }
    Events Steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    mutable std::mutex mutex_;
    Events steps_;
};

// The worker routine every request follows: connect, send the log-list request, read the
// reply, report a failure, disconnect.
struct LogListWorker {
    StepLog* log;
    std::string name;
    bool dropBeforeSend = false;

    void operator()(TSockThread* t) const {
        log->Add(name + "work");
        TTransThread::SetResult(t, TTransThread::resFailed);
        if (ConnectWorker(t)) {
            exchange(t);
            t->Disconnect();
        }
        log->Add(name + "work-end");
    }

    void exchange(TSockThread* t) const {
        TCmdPacket& request = *t->GetRequestPacket();
        request.Init(8, 6);
        request.GetParams().WriteIntegerByName(5, "PRJNO");
        if (dropBeforeSend) {
            t->Disconnect();
        }
        if (t->GetSockClient()->SendPacket(request) != 1) {
            ReportSendFailure(t, "SUB_PRJ_TASK_LOGS", "Cannot load logs");
            return;
        }
        TCmdPacket& reply = *t->GetReplyPacket();
        t->GetSockClient()->ReceivePacket(reply);
        if (reply.Status == 1) {
            TTransThread::SetResult(t, TTransThread::resDone);
        } else {
            ReportReplyFailure(t, reply.Status, "Load Logs", "Cannot load logs");
        }
    }
};

peer::Packet LogListReply(int8_t status) {
    peer::Packet reply;
    reply.mainCmd = 8;
    reply.subCmd = 6;
    reply.status = status;
    reply.params = peer::RecordWriter().Integer(42, "LOG_TOTAL").Bytes();
    return reply;
}

class NetTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The first window shown loads the fonts; that must not count as a freeze.
        TfrmProgress window;
        window.show();
        window.ShowFileName(QStringLiteral("/warm/up"));
        QCoreApplication::processEvents();
    }

    void SetUp() override {
        OpenLog(logDir_.path(), "");
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7, "alice"));
        main_->SessionA = 11;
        main_->SessionB = 13;
    }

    void TearDown() override {
        SetMainConnection(nullptr);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());
    }

    TSvrInfo Server() const { return { peer_.Host(), peer_.Port() }; }

    void ScriptReply(int8_t status) {
        peer_.SetReply(8, 6, { peer::Step::Reply(LogListReply(status)) });
    }

    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir logDir_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
};

TEST_F(NetTransferTest, ScriptedReplyRunsEachStepOnceInOrder) {
    for (const bool waiting : { true, false }) {
        SCOPED_TRACE(waiting ? "RunTransfer" : "StartTransfer");
        ScriptReply(1);
        StepLog log;
        bool finished = false;
        int32_t inputSeen = -1;
        int32_t totalSeen = -1;
        uint8_t result = 9;
        const auto work = [&](TSockThread* t) {
            inputSeen = TTransThread::GetInputData(t)->ReadIntegerByName("PRJNO", -1);
            LogListWorker { &log, "" }(t);
        };
        const auto start = [&](TSockThread*) { log.Add("start"); };
        const auto finish = [&](TSockThread* t) {
            log.Add("finish");
            totalSeen = t->GetReplyPacket()->GetParams().ReadIntegerByName("LOG_TOTAL", -1);
            result = TTransThread::GetResult(t);
            finished = true;
        };
        testsupport::GuiThreadWatch watch;
        {
            // The caller's record is gone before the worker reads its copy.
            auto input = std::make_unique<TStreamData>();
            input->WriteIntegerByName(5, "PRJNO");
            if (waiting) {
                EXPECT_EQ(RunTransferOnServer(
                              nullptr, Server(), "Loading...", work, start, finish, input.get()),
                    0);
                EXPECT_TRUE(finished);
            } else {
                StartTransferOnServer(Server(), "Loading...", input.get(), work, start, finish);
                EXPECT_FALSE(finished);
            }
        }
        ASSERT_TRUE(plat::WaitPumping([&] { return finished; }, testsupport::kHangGuardMs));
        watch.Stop();

        EXPECT_EQ(
            log.Steps(), (Events { "start", "work (worker)", "work-end (worker)", "finish" }));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(inputSeen, 5);
        EXPECT_EQ(totalSeen, 42);
        EXPECT_TRUE(boxes_.Boxes().empty());
        EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
        EXPECT_TRUE(nettest::LiveProgressWindows().empty());

        // The worker's own connection carried the main connection's session, no sign-in.
        const int connection = peer_.Connections() - 1;
        ASSERT_GE(connection, 1);
        const auto sent = peer_.Journal(connection);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(sent[0].packet);
        EXPECT_EQ(sent[0].packet->userNo, 7);
        EXPECT_EQ(sent[0].packet->sessionA, 11);
        EXPECT_EQ(sent[0].packet->sessionB, 13);
        EXPECT_TRUE(peer_.WaitClosed(connection));
    }
}

TEST_F(NetTransferTest, NoInputGivesTheWorkerAnEmptyRecord) {
    ScriptReply(1);
    int64_t inputSize = -1;
    const auto work = [&](TSockThread* t) { inputSize = TTransThread::GetInputData(t)->Size(); };
    EXPECT_EQ(RunTransferOnServer(nullptr, Server(), "Loading...", work, {}, {}, nullptr), 1);
    EXPECT_EQ(inputSize, 0);
}

TEST_F(NetTransferTest, FailuresGiveOneWithTheirLogLineAndBox) {
    peer::RefusingPort refusing;
    struct Case {
        const char* name;
        int8_t status; // the reply's status
        bool dropBeforeSend; // the worker's connection is gone when it sends
        bool refused; // nothing listens on the server's port
        bool signedOut; // the main connection is down
        bool raises; // the worker routine throws
        Events errorLines;
        std::string boxText;
        std::string boxCaption;
        bool signOutAtStart = false; // the sign-out comes after the run began, before connecting
    };
    const std::string refusedText
        = "Can not connect Server (127.0.0.1:" + std::to_string(refusing.Port()) + ")";
    const Case cases[] = {
        { "server refuses", -41, false, false, false, false, { "Error : Load Logs" },
            "Cannot load logs", "Error" },
        { "not signed in", -34, false, false, false, false, { "Not Login Error : Load Logs" },
            "Login Error", "Error" },
        { "send fails", 1, true, false, false, false, { "Error - Send SUB_PRJ_TASK_LOGS CMD" },
            "Cannot load logs", "Error" },
        { "connection refused", 1, false, true, false, false, {}, refusedText, "Connect Fail" },
        { "worker raises", 1, false, false, false, true, { "Transfer worker : worker failed" }, "",
            "" },
        // Last: the main connection stays down.
        { "signed out after the run began", 1, false, false, false, false, {}, "Login Error",
            "Connect Fail", true },
        { "signed out", 1, false, false, true, false, {}, "Login Error", "Connect Fail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir caseLog;
        OpenLog(caseLog.path(), "");
        ScriptReply(c.status);
        if (c.signedOut) {
            main_->Disconnect();
        }
        const int connectionsBefore = peer_.Connections();
        const size_t boxesBefore = boxes_.Boxes().size();
        StepLog log;
        const LogListWorker worker { &log, "", c.dropBeforeSend };
        const auto work = [&](TSockThread* t) {
            if (c.raises) {
                log.Add("work");
                throw std::runtime_error("worker failed");
            }
            worker(t);
        };
        const auto finish = [&](TSockThread*) { log.Add("finish"); };
        const auto start = [&](TSockThread*) {
            if (c.signOutAtStart) {
                main_->Disconnect();
            }
        };
        const TSvrInfo server { peer_.Host(), c.refused ? refusing.Port() : peer_.Port() };

        EXPECT_EQ(
            RunTransferOnServer(nullptr, server, "Loading...", work, start, finish, nullptr), 1);

        const Events steps = log.Steps();
        EXPECT_EQ(steps.back(), "finish");
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "finish"), 1);
        EXPECT_EQ(nettest::ErrorLines(caseLog.path()), c.errorLines);
        const auto& boxes = boxes_.Boxes();
        if (c.boxText.empty()) {
            EXPECT_EQ(boxes.size(), boxesBefore);
        } else {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, c.boxText);
            EXPECT_EQ(boxes.back().caption, c.boxCaption);
        }
        if (c.signedOut || c.signOutAtStart) {
            // The request never left: no connection was even made.
            EXPECT_EQ(peer_.Connections(), connectionsBefore);
        }
    }
}

TEST_F(NetTransferTest, CancelOnASilentServerEndsTheRunAfterTheWorker) {
    // No script: the server accepts the request and never answers.
    struct Case {
        const char* name;
        bool callerWindow;
        bool answerNo;
        uint8_t result;
    };
    const Case cases[] = {
        { "own window, Yes", false, false, 2 },
        { "caller's window, Yes", true, false, 2 },
        { "caller's window, No, then the reply comes", true, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.AnswerNo(c.answerNo);
        const size_t firstBox = boxes_.Boxes().size();
        const int connection = peer_.Connections();
        QPointer<TfrmProgress> window = c.callerWindow ? new TfrmProgress : nullptr;
        StepLog log;
        int finishes = 0;
        const auto finish = [&](TSockThread*) {
            log.Add("finish");
            ++finishes;
        };
        QElapsedTimer sinceCancel;
        QTimer clicker;
        clicker.setInterval(5);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (peer_.Connections() <= connection || peer_.Journal(connection).empty()) {
                return;
            }
            clicker.stop();
            sinceCancel.start();
            if (!nettest::CancelShownProgress()) {
                sinceCancel.invalidate();
            }
            if (c.answerNo) {
                peer_.Send(connection, { peer::Step::Reply(LogListReply(1)) });
            }
        });
        clicker.start();
        testsupport::GuiThreadWatch watch;

        const uint8_t result = RunTransferOnServer(
            window, Server(), "Loading...", LogListWorker { &log, "" }, {}, finish, nullptr);

        const qint64 cancelToReturn = sinceCancel.elapsed();
        watch.Stop();
        EXPECT_EQ(result, c.result);
        ASSERT_GT(boxes_.Boxes().size(), firstBox);
        EXPECT_EQ(boxes_.Boxes()[firstBox].text, "Would you like to cancel?");
        EXPECT_EQ(boxes_.Boxes()[firstBox].caption, "Question");
        const Events steps = log.Steps();
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(steps.back(), "finish");
        EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
        if (c.answerNo) {
            // Left alone: the run went on and the caller still has its window.
            EXPECT_TRUE(window);
            delete window;
        } else {
            // Unanswered, the worker would wait for ever.
            EXPECT_LT(cancelToReturn, testsupport::kHangGuardMs);
            EXPECT_TRUE(peer_.WaitClosed(connection));
            // The after step waited for the worker's real end.
            ASSERT_GE(steps.size(), 2u);
            EXPECT_EQ(steps[steps.size() - 2], "work-end (worker)");
            if (!c.callerWindow) {
                // The runner's window goes with its run.
                EXPECT_TRUE(nettest::LiveProgressWindows().empty());
                continue;
            }
            // The caller's window is only hidden, and carries the caller's next run.
            ASSERT_TRUE(window);
            EXPECT_FALSE(window->isVisible());
            ScriptReply(1);
            int secondFinishes = 0;
            EXPECT_EQ(RunTransferOnServer(window, Server(), "Again...", LogListWorker { &log, "" },
                          {}, [&](TSockThread*) { ++secondFinishes; }, nullptr),
                0);
            EXPECT_EQ(secondFinishes, 1);
            ASSERT_TRUE(window);
            EXPECT_EQ(window->lblSendMsg->text(), QStringLiteral("Again..."));
            delete window;
            peer_.SetReply(8, 6, {}); // silent again for the next case
        }
    }
}

// The request goes out whole long before its reply comes: while the reply is awaited the
// bar shows nothing of it, not the request's 100 %.
TEST_F(NetTransferTest, TheGaugeStartsAgainWhileTheReplyIsAwaited) {
    QPointer<TfrmProgress> window = new TfrmProgress;
    std::vector<int> shown;
    QObject::connect(window->pbTotal, &QProgressBar::valueChanged,
        [&shown](int value) { shown.push_back(value); });
    bool emptyWhileWaiting = false;
    QElapsedTimer waited;
    waited.start();
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        const bool asked = peer_.Connections() > 1 && !peer_.Journal(1).empty();
        emptyWhileWaiting = asked && !shown.empty() && shown.back() == 0
            && std::find(shown.begin(), shown.end(), 100) != shown.end();
        if (emptyWhileWaiting || (asked && waited.elapsed() > 20000)) {
            answer.stop();
            peer_.Send(1, { peer::Step::Reply(LogListReply(1)) });
        }
    });
    answer.start();
    StepLog log;
    EXPECT_EQ(RunTransferOnServer(
                  window, Server(), "Loading...", LogListWorker { &log, "" }, {}, {}, nullptr),
        0);
    EXPECT_TRUE(emptyWhileWaiting);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->lblProgress->text(), QStringLiteral("100%")) << "the reply came whole";
    delete window;
}

TEST_F(NetTransferTest, WorkerHandOffsCompleteWhileTheGuiThreadWaits) {
    QLabel label;
    int ranOnGui = 0;
    int question = 0;
    int notice = 0;
    const auto work = [&](TSockThread* t) {
        t->SyncMethod([&] { ranOnGui += plat::IsGuiThread() ? 1 : 0; });
        TLabelCaptionProc caption;
        caption.Label = &label;
        caption.Thread = t;
        caption.SetCaption("Loading 3 of 5");
        question = SyncMessageBox("Overwrite?", "Question", MB_YESNO | MB_ICONQUESTION, t);
        notice = SyncMessageBox("Saved", "Information", MB_ICONINFORMATION, t);
        TTransThread::SetResult(t, TTransThread::resDone);
    };
    testsupport::GuiThreadWatch watch;

    EXPECT_EQ(RunTransferOnServer(nullptr, Server(), "Loading...", work, {}, {}, nullptr), 0);

    watch.Stop();
    EXPECT_EQ(ranOnGui, 1);
    EXPECT_EQ(label.text(), QStringLiteral("Loading 3 of 5"));
    EXPECT_EQ(question, IDYES);
    EXPECT_EQ(notice, IDOK);
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Overwrite?");
    EXPECT_EQ(boxes_.Boxes()[1].caption, "Information");
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
}

TEST_F(NetTransferTest, TenBackgroundTransfersAllFinish) {
    ScriptReply(1);
    constexpr int count = 10;
    std::vector<std::unique_ptr<QProgressBar>> bars;
    int done = 0;
    int doneOnGui = 0;
    std::vector<int> statuses;
    const auto work = [](TSockThread* t) {
        // A routine written for the request runner reads an empty input here.
        if (TTransThread::GetInputData(t)->Size() == 0 && ConnectWorker(t)) {
            TCmdPacket& request = *t->GetRequestPacket();
            request.Init(8, 6);
            t->GetSockClient()->SendPacket(request);
            t->GetSockClient()->ReceivePacket(*t->GetReplyPacket());
            t->Disconnect();
        }
    };
    testsupport::GuiThreadWatch watch;
    for (int i = 0; i < count; ++i) {
        // Every other one shows its progress on a bar.
        bars.push_back(i % 2 == 0 ? std::make_unique<QProgressBar>() : nullptr);
        StartBackgroundTransferOnServer(Server(), bars.back().get(), work, [&](TSockThread* t) {
            ++done;
            doneOnGui += plat::IsGuiThread() ? 1 : 0;
            statuses.push_back(t->GetReplyPacket()->Status);
        });
    }
    ASSERT_TRUE(plat::WaitPumping([&] { return done == count; }, 10000));
    watch.Stop();

    EXPECT_EQ(doneOnGui, count);
    EXPECT_EQ(statuses, std::vector<int>(count, 1));
    EXPECT_EQ(peer_.Connections(), 1 + count);
    for (const auto& bar : bars) {
        if (bar) {
            EXPECT_EQ(bar->value(), 100);
        }
    }
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
}

TEST_F(NetTransferTest, RunStartedFromAnAfterStepFinishesInsideIt) {
    ScriptReply(1);
    StepLog log;
    uint8_t inner = 9;
    const auto start = [&](const std::string& run) {
        return [&log, run](TSockThread*) { log.Add(run + "start"); };
    };
    const auto outerFinish = [&](TSockThread*) {
        log.Add("A:finish");
        inner = RunTransferOnServer(
            nullptr, Server(), "B", LogListWorker { &log, "B:" }, start("B:"),
            [&](TSockThread*) { log.Add("B:finish"); }, nullptr);
        log.Add("A:finish-end");
    };

    const uint8_t outer = RunTransferOnServer(
        nullptr, Server(), "A", LogListWorker { &log, "A:" }, start("A:"), outerFinish, nullptr);

    EXPECT_EQ(outer, 0);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(log.Steps(),
        (Events { "A:start", "A:work (worker)", "A:work-end (worker)", "A:finish", "B:start",
            "B:work (worker)", "B:work-end (worker)", "B:finish", "A:finish-end" }));
}

TEST(TransProgressWindow, TheLongestCaptionsShowWhole) {
    TfrmProgress window;
    const QRect label = window.lblSendMsg->geometry();
    EXPECT_FALSE(label.intersects(window.lblProgress->geometry()));
    EXPECT_FALSE(label.intersects(window.pbTotal->geometry()));
    for (const char* caption :
        { "Load Server (This may take several minutes)...", "Load Local (This may take several minutes)..." }) {
        window.SetStatus(QString::fromLatin1(caption));
        const int wrap = window.lblSendMsg->wordWrap() ? Qt::TextWordWrap : 0;
        const QRect needed = window.lblSendMsg->fontMetrics().boundingRect(
            QRect(0, 0, label.width(), 1000), wrap, window.lblSendMsg->text());
        EXPECT_LE(needed.width(), label.width()) << caption;
        EXPECT_LE(needed.height(), label.height()) << caption;
    }
}

TEST_F(NetTransferTest, WindowShowsCaptionFileNameAndFullGaugeForALargeFile) {
    constexpr int64_t size = int64_t(50) << 20; // past what 32-bit percentages survive
    peer_.SetReply(7, 6, { peer::Step::File(std::string(size, 'v')) });
    testsupport::TempDir target;
    const std::string longPath
        = "/home/somebody/Documents/Repositories/Project Alpha/Design/Drawings/Second floor/"
          "final-revision-2024.dwg";
    QPointer<TfrmProgress> window = new TfrmProgress;
    QString captionAtStart;
    QString shownName;
    const auto start = [&](TSockThread*) { captionAtStart = window->lblSendMsg->text(); };
    const auto work = [&](TSockThread* t) {
        if (!ConnectWorker(t)) {
            return;
        }
        static_cast<TTransThread*>(t)->ShowFileName(longPath);
        t->SyncMethod([&] { shownName = window->lblSendMsg->text(); });
        TCmdPacket& request = *t->GetRequestPacket();
        request.Init(7, 6);
        if (t->GetSockClient()->SendPacket(request) == 1
            && t->GetSockClient()->ReceiveFile(target.file("drawing.dwg")) == 1) {
            TTransThread::SetResult(t, TTransThread::resDone);
        }
        t->Disconnect();
    };
    testsupport::GuiThreadWatch watch;

    EXPECT_EQ(RunTransferOnServer(window, Server(), "Downloading...", work, start, {}, nullptr), 0);

    watch.Stop();
    // The caller's window stays for its next run.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Data Transfer Progress"));
    EXPECT_EQ(captionAtStart, QStringLiteral("Downloading..."));
    EXPECT_TRUE(shownName.startsWith(QStringLiteral("/home/"))) << shownName.toStdString();
    EXPECT_TRUE(shownName.endsWith(QStringLiteral(".dwg"))) << shownName.toStdString();
    EXPECT_TRUE(shownName.contains(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(window->lblSendMsg->font()).horizontalAdvance(shownName), 280);
    EXPECT_EQ(window->pbTotal->value(), 100);
    EXPECT_EQ(window->lblProgress->text(), QStringLiteral("100%"));
    EXPECT_EQ(QFileInfo(QString::fromStdString(target.file("drawing.dwg"))).size(), size);
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);

    // The run is over: closing asks nothing and only hides the caller's window.
    window->close();
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_FALSE(window->isVisible());
    delete window;
}

} // namespace

/*
 * Runs worker requests against a scripted peer and checks what each reply or failure comes to: the
 * returned result, the error lines in the log and the message boxes. The fixture sets up the main
 * connection; its Run starts a worker with a connection of its own, where the work fills the
 * request packet and hands it to the exchange. The peer answers a command pair with the steps last
 * set for it, so a test sets the script before the run. The cases of a table share one peer and
 * one box recorder, so each opens its own log and counts boxes from where the case before it
 * ended.
 */
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcAddContainer.h"
#include "client/tasks/srcCtrl.h"
#include "client/tasks/srcPropertyRequest.h"
#include "client/tasks/srcTaskLogDragProc.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataLog.h"
#include "foundation/srcPrjDataTask.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// One request helper for every subsystem: what each reply and each failure comes to.
class NetWorkerExchange : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without the main
    // connection.
    void SetUp() override { ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7, "alice")); }
    // Clears the global pointer while main_ still exists; the fixture's members are destroyed only
    // after this.
    void TearDown() override { SetMainConnection(nullptr); }

    // The work on a worker connected to the peer, under the request runner.
    void Run(const std::function<void(TSockThread*)>& work) {
        // The tests read locals that the work sets by reference right after this call, so they
        // count on it returning only when the work is over.
        RunTransferOnServer(
            nullptr, TSvrInfo { peer_.Host(), peer_.Port() }, "Working...",
            [&work](TSockThread* thread) {
                // Without a connection the work is not run at all. A test notices that only
                // through the values its locals started with.
                if (ConnectWorker(thread)) {
                    work(thread);
                    // Some work drops the connection itself, so this can be the second Disconnect
                    // of a run.
                    thread->Disconnect();
                }
            },
            TSockThreadEvent {}, TSockThreadEvent {}, nullptr);
    }
    // The texts of the boxes shown since there were that many.
    std::vector<std::string> BoxesSince(size_t count) const {
        // With 2 boxes before and 3 now, only the one at index 2 is returned; with nothing new the
        // list is empty.
        std::vector<std::string> texts;
        for (size_t i = count; i < boxes_.Boxes().size(); ++i) {
            texts.push_back(boxes_.Boxes()[i].text);
        }
        return texts;
    }

    // Declared first, so it is destroyed last and still stands while the connection and the peer
    // are torn down.
    nettest::Watchdog watchdog_ { 60 };
    peer::TestPeer peer_;
    // Declared after the peer, so the client is destroyed while its server still exists.
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
};

// Every row sends the same request and varies the scripted status and the texts, so a row shows
// which text reaches the log and which the box.
TEST_F(NetWorkerExchange, EachReplyGivesItsResultLogLineAndBox) {
    struct Case {
        const char* name;
        std::optional<int8_t> status; // none: the server never answers and the user cancels
        // The worker closes its connection before the exchange, so the send fails and the scripted
        // status is never read.
        bool dropBeforeSend;
        TRequestTexts texts;
        bool result;
        // The complete list of error lines in the log of the case; empty means that none may be
        // written.
        std::vector<std::string> errorLines;
        // Empty means that no box may appear.
        std::string box;
    };
    // Command name, suffix, operation and box text. A failed send logs "Error - Send SUB_X CMD #5"
    // from the first two, a refusal logs "Error : Do X #5" from the third.
    const TRequestTexts plain { "SUB_X", " #5", "Do X #5", "Cannot do X" };
    TRequestTexts login = plain;
    // Takes the place of the operation when the status is -34: the line becomes "Not Login Error :
    // Do X Prj#1", without the suffix.
    login.LoginOperation = "Do X Prj#1";
    TRequestTexts own = plain;
    own.SendLine = "Error - Send Command : SUB_X";
    // No value leaves the status to the general refusal texts, which is what the -42 row with
    // these texts expects.
    own.StatusFailure = [](int status, TStreamData& reply) -> std::optional<TRequestFailure> {
        if (status != -41) {
            return std::nullopt;
        }
        // The scripted reply carries IDX 2, so "Gone (2)" also shows that the callback is given
        // the fields of the reply; without them the text would be "Gone (-1)".
        const std::string text
            = "Gone (" + std::to_string(reply.ReadIntegerByName("IDX", -1)) + ")";
        return TRequestFailure { "Error : " + text, text };
    };
    TRequestTexts accepting = plain;
    // Makes -42 a success, while -41 with the same texts is still a refusal.
    accepting.Accepted = { -42 };
    // A request whose failures go to the log alone.
    const TRequestTexts quiet { "SUB_X", " #5", "Do X #5", "" };
    TRequestTexts quietOwn = quiet;
    // The table form of the callback above: -41 gets its own log line, and its empty box text
    // keeps the box away.
    quietOwn.StatusFailure = StatusFailures({ { -41, { "Error : X has children", "" } } });
    // An empty box text silences a refusal and a failed send, but not -34, whose box has a text
    // that does not come from the request.
    const Case cases[] = {
        { "done", 1, false, plain, true, {}, "" },
        { "a status that answers too", -42, false, accepting, true, {}, "" },
        { "another status of that request", -41, false, accepting, false, { "Error : Do X #5" },
            "Cannot do X" },
        { "refused, the log alone", -41, false, quiet, false, { "Error : Do X #5" }, "" },
        { "refused its own way, the log alone", -41, false, quietOwn, false,
            { "Error : X has children" }, "" },
        { "not signed in, the box all the same", -34, false, quiet, false,
            { "Not Login Error : Do X #5" }, "Login Error" },
        { "send fails, the log alone", 1, true, quiet, false, { "Error - Send SUB_X CMD #5" }, "" },
        { "refused", -41, false, plain, false, { "Error : Do X #5" }, "Cannot do X" },
        { "not signed in", -34, false, plain, false, { "Not Login Error : Do X #5" },
            "Login Error" },
        { "not signed in, its own operation", -34, false, login, false,
            { "Not Login Error : Do X Prj#1" }, "Login Error" },
        { "a status it reports its own way", -41, false, own, false, { "Error : Gone (2)" },
            "Gone (2)" },
        { "another status of that request", -42, false, own, false, { "Error : Do X #5" },
            "Cannot do X" },
        { "send fails", 1, true, plain, false, { "Error - Send SUB_X CMD #5" }, "Cannot do X" },
        { "send fails, its own line", 1, true, own, false, { "Error - Send Command : SUB_X" },
            "Cannot do X" },
        // The only box is the question before the cancel.
        { "cancelled", std::nullopt, false, own, false, {}, "Would you like to cancel?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir log;
        // A fresh log for each case, so the error lines read at the end belong to this case alone.
        OpenLog(log.path(), "");
        if (c.status) {
            peer_.SetReply(8, 7,
                { peer::Step::Reply(peer::ReplyPacket(
                    8, 7, *c.status, peer::RecordWriter().Integer(2, "IDX").Bytes())) });
        } else {
            // An empty script leaves the request unanswered, so only the cancel can end the run.
            peer_.SetReply(8, 7, {});
        }
        std::unique_ptr<nettest::CancelWhenAsked> cancel;
        if (!c.status) {
            // Made before the run, which does not return until the cancel has happened. The number
            // of connections so far is the index that the worker's connection is about to get.
            cancel = std::make_unique<nettest::CancelWhenAsked>(peer_, peer_.Connections());
        }
        const size_t boxesBefore = boxes_.Boxes().size();
        // Starts as the opposite of the expected value, so a run that never reaches the exchange
        // fails the check.
        bool result = !c.result;
        Run([&](TSockThread* thread) {
            // Has to name the same pair, 8 and 7, for which the script was set.
            thread->GetRequestPacket()->Init(8, 7);
            if (c.dropBeforeSend) {
                // The worker is connected by now, so closing here makes the send fail and not the
                // connect.
                thread->Disconnect();
            }
            result = WorkerExchange(thread, c.texts);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(nettest::ErrorLines(log.path()), c.errorLines);
        const auto& boxes = boxes_.Boxes();
        if (c.box.empty()) {
            EXPECT_EQ(boxes.size(), boxesBefore);
        } else {
            // Fatal, because back() below must not be called on an empty list.
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, c.box);
            // A cancelled case shows only the question, so its caption differs from that of a
            // failure.
            EXPECT_EQ(boxes.back().caption, c.status ? "Error" : "Question");
        }
    }
}

// The rows break the exchange at each of its stages: the first reply, the step between, the second
// reply and the wait for it. The number of frames tells how far it came.
TEST_F(NetWorkerExchange, TwoRepliesWithTheFramesBetweenThemAndEitherReplysFailure) {
    struct Case {
        const char* name;
        int8_t first;
        std::optional<int8_t> second; // none: the server never answers and the user cancels
        bool framesGo; // the step between replies sends its frames
        bool result;
        size_t frames; // that reached the server
        std::vector<std::string> errorLines;
        std::string box;
    };
    // A refused first reply keeps the step between from running, so no frame is sent. A refused
    // second reply comes when both frames have already arrived.
    const Case cases[] = {
        { "both replies", 1, 1, true, true, 2, {}, "" },
        { "the first refuses", -41, 1, true, false, 0, { "Error : Do X" }, "Cannot do X" },
        { "the second refuses", 1, -41, true, false, 2, { "Error : Do X" }, "Cannot do X" },
        { "not signed in by the second", 1, -34, true, false, 2, { "Not Login Error : Do X" },
            "Login Error" },
        { "a frame does not go", 1, 1, false, false, 0, { "Error - Send SUB_X CMD" },
            "Cannot do X" },
        { "cancelled while the second is awaited", 1, std::nullopt, true, false, 2, {},
            "Would you like to cancel?" },
    };
    testsupport::TempDir files;
    const std::vector<std::string> paths = { files.path() + "/a.txt", files.path() + "/b.txt" };
    ASSERT_TRUE(testsupport::WriteFileBytes(paths[0], "first"));
    ASSERT_TRUE(testsupport::WriteFileBytes(paths[1], "second"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir log;
        OpenLog(log.path(), "");
        // The peer's thread fills it; the test reads it once the run is over or under the lock.
        struct Frames {
            std::mutex lock;
            std::vector<std::string> bodies;
        };
        // The callback goes to a peer that outlives this pass of the loop, so it shares ownership
        // of the frames and does not refer to a local.
        auto received = std::make_shared<Frames>();
        const std::optional<int8_t> second = c.second;
        // The first reply goes out at once and has no fields. The next step waits for two files
        // and then supplies the rest of the script, so the second reply cannot overtake the
        // frames.
        peer_.SetReply(8, 7,
            { peer::Step::Reply(peer::ReplyPacket(8, 7, c.first, std::nullopt)),
                peer::Step::AfterFiles(2, [received, second](const auto& got) {
                    std::lock_guard guard(received->lock);
                    received->bodies.clear();
                    for (const auto& file : got) {
                        received->bodies.push_back(file->Bytes());
                    }
                    if (!second) {
                        // Nothing more is sent, and the worker waits until the cancel.
                        return peer::Script {};
                    }
                    return peer::Script { peer::Step::Reply(peer::ReplyPacket(
                        8, 7, *second, peer::RecordWriter().Integer(3, "IDX").Bytes())) };
                }) });
        // Returns a copy made under the lock, so the caller can use it while the peer's thread
        // goes on.
        const auto frames = [&received] {
            std::lock_guard guard(received->lock);
            return received->bodies;
        };
        // The cancel comes once the frames are there: the first reply was read by then.
        QTimer cancel;
        // Polls every 5 ms in the event loop of this thread, so it works only while the run below
        // processes events.
        cancel.setInterval(5);
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            if (!c.second && frames().size() == 2) {
                // Stopped first, so that another tick cannot begin a second cancel. If the cancel
                // did not take, the timer starts again and the next tick retries.
                cancel.stop();
                if (!nettest::CancelShownProgress()) {
                    cancel.start();
                }
            }
        });
        cancel.start();
        const size_t boxesBefore = boxes_.Boxes().size();
        bool result = !c.result;
        int betweens = 0;
        int32_t index = -1;
        Run([&](TSockThread* thread) {
            thread->GetRequestPacket()->Init(8, 7);
            const auto sendFrames = [&] {
                ++betweens;
                // A step that returns false ends the exchange like a failed send, before the
                // second reply is read.
                if (!c.framesGo) {
                    return false;
                }
                for (const std::string& path : paths) {
                    // Stops at the first file that does not go.
                    if (thread->GetSockClient()->SendFile(path) != 1) {
                        return false;
                    }
                }
                return true;
            };
            // The last argument holds two optional steps: the first, empty here, follows the send,
            // the second comes between the replies.
            result = WorkerExchange(
                thread, { "SUB_X", {}, "Do X", "Cannot do X" }, { {}, sendFrames });
            // Read inside the work, while the thread and its packet are at hand. Only the second
            // reply has IDX, so -1 means that it was not read.
            index = thread->GetReplyPacket()->GetParams().ReadIntegerByName("IDX", -1);
        });
        // In the rows without a cancel nothing else has stopped the timer.
        cancel.stop();
        EXPECT_EQ(result, c.result);
        // The step is entered once whenever the first reply is accepted, also in the row where it
        // then returns false.
        EXPECT_EQ(betweens, c.first == 1 ? 1 : 0);
        EXPECT_EQ(frames().size(), c.frames);
        if (c.result) {
            EXPECT_EQ(index, 3); // the second reply's
            EXPECT_EQ(frames(), (std::vector<std::string> { "first", "second" }));
        }
        EXPECT_EQ(nettest::ErrorLines(log.path()), c.errorLines);
        EXPECT_EQ(BoxesSince(boxesBefore),
            c.box.empty() ? std::vector<std::string> {} : std::vector<std::string> { c.box });
    }
}

// Counts the calls of the first optional step, once with the connection intact and once with it
// closed before the exchange.
TEST_F(NetWorkerExchange, TheStepAfterTheSendRunsOnlyForARequestThatWentOut) {
    peer_.SetReply(8, 7, { peer::Step::Reply(peer::ReplyPacket(8, 7, 1, std::nullopt)) });
    for (const bool drop : { false, true }) {
        SCOPED_TRACE(drop ? "the send fails" : "sent");
        int afterSend = 0;
        Run([&](TSockThread* thread) {
            thread->GetRequestPacket()->Init(8, 7);
            if (drop) {
                thread->Disconnect();
            }
            // With the second step left empty the exchange is over after one reply, which is all
            // that the script holds.
            WorkerExchange(
                thread, { "SUB_X", {}, "Do X", "Cannot do X" }, { [&] { ++afterSend; }, {} });
        });
        EXPECT_EQ(afterSend, drop ? 0 : 1);
    }
}

// Both requests go over one worker and one reply packet, so a field of the first reply could
// survive into the second.
TEST_F(NetWorkerExchange, AReplyWithoutFieldsLeavesNoneOfTheLastReplysFields) {
    peer_.SetReply(8, 6,
        { peer::Step::Reply(
            peer::ReplyPacket(8, 6, 1, peer::RecordWriter().Integer(42, "LOG_TOTAL").Bytes())) });
    // No "Param" record at all.
    peer_.SetReply(8, 7, { peer::Step::Reply(peer::ReplyPacket(8, 7, 1, std::nullopt)) });
    int32_t first = 0;
    int32_t second = 0;
    RunTransferOnServer(
        nullptr, TSvrInfo { peer_.Host(), peer_.Port() }, "Working...",
        [&](TSockThread* thread) {
            // A failed ASSERT leaves only this lambda. The checks after the run still execute, and
            // first, still 0, then differs from 42.
            ASSERT_TRUE(ConnectWorker(thread));
            // Taken once and read after both exchanges, so the packet has to keep the same
            // parameter object throughout.
            TStreamData& reply = thread->GetReplyPacket()->GetParams();
            thread->GetRequestPacket()->Init(8, 6);
            ASSERT_TRUE(WorkerExchange(thread, { "SUB_A", {}, "A", "Cannot" }));
            first = reply.ReadIntegerByName("LOG_TOTAL", -1);
            thread->GetRequestPacket()->Init(8, 7);
            ASSERT_TRUE(WorkerExchange(thread, { "SUB_B", {}, "B", "Cannot" }));
            second = reply.ReadIntegerByName("LOG_TOTAL", -1);
            thread->Disconnect();
        },
        TSockThreadEvent {}, TSockThreadEvent {}, nullptr);
    EXPECT_EQ(first, 42);
    // The default value: the 42 of the first reply must be gone although the second brought
    // nothing to replace it.
    EXPECT_EQ(second, -1);
}

} // namespace

namespace {

// The requests of the subsystems that ask through the exchange, each as its caller runs it.
class NetMovedRequests : public NetWorkerExchange { };

// Runs each request twice, first cancelled and then refused, and compares the whole list of boxes
// and of error lines, so a second report of the same failure would show.
TEST_F(NetMovedRequests, ACancelOnTheWaySaysNothingAndARefusalSaysItOnce) {
    struct Case {
        const char* name;
        uint16_t cmd;
        uint16_t sub;
        int8_t refusal;
        std::string errorLine;
        std::string box;
        std::function<void(TSockThread*)> run;
    };
    TfrmCtrl window;
    TTaskLogDragProc drag(&window);
    TTaskInfo target;
    target.No = 12;
    TTaskLogHead dropTarget;
    dropTarget.LogNo = 30;
    TTaskLogHead moved;
    moved.LogNo = 31;
    // The drag object keeps pointers to these locals, which therefore have to outlive the runs
    // below.
    drag.TargetTask = &target;
    drag.DropTargetLog = &dropTarget;
    const TPropertyRequestTexts propertyTexts { "Property", "Not Login : Property",
        "Error : Receive Property", "Error : Send Property", "Fail Property" };
    // The runs take the locals above by reference and drop the results of the requests; the log
    // and the boxes are what counts. The reordered log is refused with -34 and still expects its
    // own texts, not the general "Login Error".
    const Case cases[] = {
        { "the project server", 3, 21, -41, "Error : GET_PRJ_SERVER ", "Fail preparing",
            [](TSockThread* t) {
                TSvrInfo server;
                TfrmCtrl::RequestProjectServer(t, server);
            } },
        { "a new container", 8, 4, -41, "Error - Parent does not exist",
            "Fail adding new Container\r\nParent Container does not exist!\r\n\r\nPlease Reload "
            "Container Tree",
            [](TSockThread* t) {
                TTaskInfoData record;
                SendAddContainer(t, record, TAddContainerPlace {});
            } },
        { "a property change", 8, 25, -41, "Error : Receive Property", "Fail Property",
            [&propertyTexts](TSockThread* t) {
                TStreamData params;
                SendPropertyRequest(t, 8, 25, params, propertyTexts, {});
            } },
        { "a log reordered", 8, 13, -34, "Error - Receive SUB_PRJ_REORDER_LOG CMD",
            "Fail \"Move Container Logs\"",
            [&](TSockThread* t) { drag.SendReorderLog(moved, t); } },
    };
    for (const Case& c : cases) {
        for (const bool cancelled : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (cancelled ? ", cancelled" : ", refused"));
            testsupport::TempDir log;
            OpenLog(log.path(), "");
            if (cancelled) {
                peer_.SetReply(c.cmd, c.sub, {});
            } else {
                peer_.SetReply(c.cmd, c.sub,
                    { peer::Step::Reply(
                        peer::ReplyPacket(c.cmd, c.sub, c.refusal, std::nullopt)) });
            }
            std::unique_ptr<nettest::CancelWhenAsked> cancel;
            if (cancelled) {
                cancel = std::make_unique<nettest::CancelWhenAsked>(peer_, peer_.Connections());
            }
            const size_t boxesBefore = boxes_.Boxes().size();
            Run(c.run);
            // The worker's connection is the newest one, hence the index. Exactly one request
            // means that the cancel came after the send and that nothing was sent twice.
            ASSERT_EQ(nettest::RequestsOf(peer_, c.cmd, c.sub, peer_.Connections() - 1).size(), 1u);
            // A cancel's only box is its question.
            EXPECT_EQ(BoxesSince(boxesBefore),
                std::vector<std::string> { cancelled ? "Would you like to cancel?" : c.box });
            EXPECT_EQ(nettest::ErrorLines(log.path()),
                cancelled ? std::vector<std::string> {} : std::vector<std::string> { c.errorLine });
        }
    }
}

} // namespace

/*
 * Calls FindProjectOfTask against a TestPeer and checks what comes back for a main project and a
 * container number: the project's number, or -1 together with a message box and an error line in
 * the log. The tests never connect session_; it supplies the server's address and the user's
 * identity. The lookUp helper collects the boxes in boxes_, and log reads back what was written to
 * the temporary folder.
 */
#include "client/mainwindow/srcProjectLookup.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/peer/PeerPropertyChanges.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// A reply to the lookup command 8,42 with the given status and raw parameter bytes, for the
// scripted failures.
peer::Packet reply(int8_t status, std::string params) {
    peer::Packet p;
    p.mainCmd = 8;
    p.subCmd = 42;
    p.status = status;
    p.params = std::move(params);
    return p;
}

class NetProjectLookupTest : public ::testing::Test {
protected:
    // The user's name appears in the log line for a missing sign-in, and the number in the
    // packet's header.
    NetProjectLookupTest() {
        OpenLog(logs_.path(), "");
        session_.UserID = "alice";
        session_.UserNo = 7;
    }
    // A destructor's body runs before the members are destroyed, so the log has left the folder of
    // logs_ by the time that folder is removed.
    ~NetProjectLookupTest() override { OpenLog("", ""); }

    // Boxes are kept as "caption|text" so one comparison covers both. The wait for a reply is long
    // by default, and tests with a silent server pass a short one.
    int32_t lookUp(int32_t mainPrjNo, int32_t taskNo, int readMs = testsupport::kHangGuardMs) {
        return FindProjectOfTask(
            session_, mainPrjNo, taskNo,
            [this](const std::string& text, const std::string& caption) {
                boxes_.push_back(caption + "|" + text);
            },
            2000, readMs);
    }

    // Joins the files in the folder, so the tests need not know how the log names them.
    std::string log() const {
        std::string all;
        const QDir dir(QString::fromStdString(logs_.path()));
        for (const QString& name : dir.entryList(QDir::Files)) {
            all += ReadFileBytes(logs_.file(name.toStdString()));
        }
        return all;
    }

    TempDir logs_;
    peer::TestPeer server_;
    TSockClient session_ { server_.Host(), server_.Port() };
    std::vector<std::string> boxes_;
};

TEST_F(NetProjectLookupTest, TheSampleNamesTheProjectOfItsContainers) {
    peer::InstallSampleContainerLookup(server_);
    EXPECT_EQ(lookUp(peer::sample::ApolloMainPrjNo, 5), 1);
    EXPECT_TRUE(boxes_.empty());
    ASSERT_TRUE(server_.WaitJournal(0, 1));
    const peer::Received sent = server_.Journal(0).at(0);
    ASSERT_TRUE(sent.packet && sent.packet->params);
    EXPECT_EQ(sent.packet->mainCmd, 8);
    EXPECT_EQ(sent.packet->subCmd, 42);
    EXPECT_EQ(sent.packet->userNo, 7);
    // "MAIN_PRJ" 1, "TASKNO" 5, both int32.
    EXPECT_EQ(Hex(*sent.packet->params),
        Hex(peer::RecordWriter().Integer(1, "MAIN_PRJ").Integer(5, "TASKNO").Bytes()));
    // The connection is closed after the exchange.
    EXPECT_TRUE(server_.WaitClosed(0));

    // No sample container has number 99, so the lookup ends in -1 and the one box recorded by this
    // test.
    EXPECT_EQ(lookUp(peer::sample::ApolloMainPrjNo, 99), -1);
    EXPECT_EQ(boxes_, std::vector<std::string> { "Error|Get Project Detail Fail" });
}

TEST_F(NetProjectLookupTest, AContainerMadeSinceIsFoundInTheStore) {
    auto store = std::make_shared<peer::ProjectStore>();
    // Both installs share one store, so a container put there after the peer was set up is found
    // by the lookup.
    peer::InstallSampleProjectInfo(server_, store);
    peer::InstallSampleContainerLookup(server_, store);
    // As a New of this session adds it: the next number after the sample's.
    peer::ContainerSpec made;
    made.no = peer::sample::ApolloLastTaskNo + 1;
    made.name = "Made today";
    store->Put(peer::sample::ApolloPrjNo, made);
    struct Case {
        int32_t taskNo;
        int32_t prjNo;
    };
    for (const Case c : { Case { 5, 1 }, Case { made.no, 1 }, Case { made.no + 1, -1 } }) {
        SCOPED_TRACE(c.taskNo);
        EXPECT_EQ(lookUp(peer::sample::ApolloMainPrjNo, c.taskNo), c.prjNo);
    }
    // Three lookups but one box: the first two succeed, and only the number after the new
    // container's is unknown.
    EXPECT_EQ(boxes_, std::vector<std::string> { "Error|Get Project Detail Fail" });
}

TEST_F(NetProjectLookupTest, EachFailureHasItsLogLineAndBox) {
    struct Case {
        const char* name;
        peer::Script script;
        const char* box;
        const char* logLine;
    };
    // A usable answer, so the damaged and the dropped case fail because of the transport and not
    // of the content.
    const std::string number = peer::RecordWriter().Integer(3, "NO").Bytes();
    const std::vector<Case> cases = {
        { "not signed in", { peer::Step::Reply(reply(-34, {})) }, "Error|Login Error",
            "[ERR] Not Login Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (alice)" },
        { "other status", { peer::Step::Reply(reply(-7, {})) }, "Error|Get Project Detail Fail",
            "[ERR] Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (P:1,T:5)" },
        { "no number", { peer::Step::Reply(reply(1, {})) }, "Error|Get Project Detail Fail",
            "[ERR] Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (P:1,T:5)" },
        { "damaged", { peer::Step::Reply(reply(1, number), peer::Fault::BadMagic) },
            "Error|Get Project Detail Fail",
            "[ERR] Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (P:1,T:5)" },
        { "dropped mid-frame", { peer::Step::Reply(reply(1, number), peer::Fault::CloseInBody) },
            "Error|Get Project Detail Fail",
            "[ERR] Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (P:1,T:5)" },
        { "silence", {}, "Error|Get Project Detail Fail",
            "[ERR] Error : SUB_PRJ_FIND_PRJNO_WITH_TASK (P:1,T:5)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        if (c.script.empty()) {
            // An empty script stands for silence: the request is taken and nothing is sent back.
            server_.SetResponder(8, 42, [](const peer::Packet&) { return peer::Script {}; });
        } else {
            server_.SetReply(8, 42, c.script);
        }
        // A short limit only where silence is what is tried: a busy machine delays replies.
        EXPECT_EQ(lookUp(1, 5, c.script.empty() ? 300 : testsupport::kHangGuardMs), -1);
        EXPECT_EQ(boxes_, std::vector<std::string> { c.box });
        const std::string written = log();
        // The log is not emptied between cases as boxes_ is, so the current case's line is the
        // last one.
        const size_t last = written.rfind("[ERR]");
        ASSERT_NE(last, std::string::npos);
        // The line's date-time stands between its level and its text.
        const std::string line = written.substr(last, written.find('\r', last) - last);
        // Cuts out the date-time: from "[ERR] <time> - Error : X" it takes the first five
        // characters, "[ERR]", and what follows the dash, " Error : X", including its space.
        EXPECT_EQ(line.substr(0, 5) + line.substr(line.find(" - ") + 2), c.logLine);
    }
}

TEST_F(NetProjectLookupTest, ARefusedConnectionNamesTheServer) {
    peer::RefusingPort refusing;
    // Moves the session to a port that refuses connections; the same number must then appear in
    // the box and in the log.
    session_.SetPort(refusing.Port());
    EXPECT_EQ(lookUp(1, 5), -1);
    const std::string text
        = "Can not connect Server (127.0.0.1:" + std::to_string(refusing.Port()) + ")";
    EXPECT_EQ(boxes_, std::vector<std::string> { "Connect Fail|" + text });
    EXPECT_NE(log().find("[ERR]"), std::string::npos);
    EXPECT_NE(log().find(text), std::string::npos);
}

TEST_F(NetProjectLookupTest, TheWindowKeepsItsEventsWhileTheServerIsSilent) {
    server_.SetResponder(8, 42, [](const peer::Packet&) { return peer::Script {}; });
    testsupport::GuiThreadWatch watch;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(lookUp(1, 5, 700), -1);
    // The bound is a little under the 700 passed in, to allow for timer rounding. Without it a
    // lookup that gave up at once would also pass the freeze check.
    EXPECT_GE(clock.elapsed(), 600); // it waited for the reply's limit
    watch.Stop();
    EXPECT_LT(watch.LongestMs(), testsupport::kFreezeMs);
}

} // namespace

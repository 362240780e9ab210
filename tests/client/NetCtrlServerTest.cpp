/*
 * Runs the network jobs of TfrmCtrl, the project server lookup and the class file refresh, against
 * a scripted test peer. Most tests script the peer's reply with SetReply, hand the work to
 * RunTransferOnServer through the fixture, and then compare the result code with the window's
 * state, the message boxes and the logged error lines. The fixture installs the global
 * ClientConfig, the main connection and the log before each test, so the tests share process-wide
 * state and depend on its setup and teardown.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcCtrl.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/srcClientSock.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/TaskClassFile.h"
#include "tests/client/TextLines.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace {

using classfile::ClassRecord;
using classfile::kOldAge;
using classfile::kServerAge;

std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) {
        items.push_back(box.itemText(i).toStdString());
    }
    return items;
}

class NetCtrlServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientConfig
            = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir_.path()), nullptr);
        ClientConfig->Server = { peer_.Host(), peer_.Port() };
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        OpenLog(logs_.path(), "");
    }
    void TearDown() override {
        // The main connection is a global that outlives the fixture. It is cleared here while
        // main_ still exists, because the members are destroyed only after TearDown returns.
        SetMainConnection(nullptr);
        OpenLog("", "");
        ClientConfig.reset();
    }

    // Returns the transfer's result code. The tests expect 0 for success, 1 for a failure and 2
    // when the user cancels.
    uint8_t Run(const TSvrInfo& server, const std::function<void(TSockThread*)>& work) {
        return RunTransferOnServer(nullptr, server, "Loading...", work, {}, {}, nullptr);
    }

    // Declared first, so it is constructed before the other members and destroyed after them,
    // which keeps their setup and cleanup within its lifetime.
    nettest::Watchdog watchdog_ { 60 };
    testsupport::TempDir dir_;
    testsupport::TempDir logs_;
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
};

} // namespace

TEST_F(NetCtrlServerTest, ProjectServerLookup) {
    using namespace recbytes;
    struct Case {
        const char* name;
        peer::Step reply;
        uint8_t result;
        TSvrInfo stored;
        Lines errorLines;
        Lines boxes;
    };
    // The "another status" and "dropped inside the reply" cases carry this same valid address, so
    // an empty ProjectServer there shows that the lookup rejected the reply, not that it had
    // nothing to read.
    const std::string found = Str("10.0.0.7", "PRJ_SVR_ADDR") + Int(10105, "PRJ_SVR_PORT");
    const Case cases[] = {
        { "status 1 stores the server", peer::Step::Reply(peer::ReplyPacket(3, 21, 1, found)), 0,
            { "10.0.0.7", 10105 }, {}, {} },
        { "signed out", peer::Step::Reply(peer::ReplyPacket(3, 21, -34, std::nullopt)), 1, {},
            { "Not Login Error : GET_PRJ_SERVER " }, { "Login Error" } },
        { "another status", peer::Step::Reply(peer::ReplyPacket(3, 21, -1, found)), 1, {},
            { "Error : GET_PRJ_SERVER " }, { "Fail preparing" } },
        { "dropped inside the reply",
            peer::Step::Reply(peer::ReplyPacket(3, 21, 1, found), peer::Fault::CloseInBody), 1, {},
            { "Error : GET_PRJ_SERVER " }, { "Fail preparing" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log directory for each case keeps the error lines of earlier cases out of the
        // comparison.
        testsupport::TempDir logs;
        OpenLog(logs.path(), "");
        peer_.SetReply(3, 21, { c.reply });
        TfrmCtrl window;
        // The box list grows over the whole test, so each case compares only what was added after
        // this count. The first case adds none and the second adds one, so the third starts at
        // index 1.
        const size_t before = boxes_.Boxes().size();
        // Read before the run, the count doubles as the index of the connection the lookup is
        // about to open, and the journal is fetched by it below.
        const int connection = peer_.Connections();

        EXPECT_EQ(Run({ peer_.Host(), peer_.Port() },
                      [&window](TSockThread* t) { window.LookupProjectServer(t); }),
            c.result);

        EXPECT_EQ(window.ProjectServer.Host, c.stored.Host);
        EXPECT_EQ(window.ProjectServer.Port, c.stored.Port);
        EXPECT_EQ(nettest::ErrorLines(logs.path()), c.errorLines);
        Lines texts;
        for (size_t i = before; i < boxes_.Boxes().size(); ++i) {
            texts.push_back(boxes_.Boxes()[i].text);
            EXPECT_EQ(boxes_.Boxes()[i].caption, "Error");
        }
        EXPECT_EQ(texts, c.boxes);
        const auto journal = peer_.Journal(connection);
        ASSERT_FALSE(journal.empty());
        ASSERT_TRUE(journal[0].packet);
        // The base asks for the main server's project server only: "PRJ_VIEW" false.
        EXPECT_EQ(testsupport::Hex(journal[0].packet->params.value_or("")),
            testsupport::Hex(Bool(false, "PRJ_VIEW")));
    }
}

TEST_F(NetCtrlServerTest, SilenceEndsWithTheUsersCancelAndNoFailureBox) {
    // With no reply step scripted the lookup is left waiting, so the run ends through the cancel
    // question.
    peer_.SetReply(3, 21, {});
    TfrmCtrl window;
    nettest::CancelWhenAsked canceller(peer_, peer_.Connections());
    EXPECT_EQ(Run({ peer_.Host(), peer_.Port() },
                  [&window](TSockThread* t) { window.LookupProjectServer(t); }),
        2);
    EXPECT_EQ(window.ProjectServer.Host, "");
    // The cancel question is the only box; a cancelled lookup must not add "Fail preparing" as a
    // failed one does.
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Would you like to cancel?");
}

TEST_F(NetCtrlServerTest, RefusedConnectionStoresNothing) {
    peer::RefusingPort refusing;
    TfrmCtrl window;
    EXPECT_EQ(Run({ "127.0.0.1", refusing.Port() },
                  [&window](TSockThread* t) { window.LookupProjectServer(t); }),
        1);
    EXPECT_EQ(window.ProjectServer.Host, "");
    EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

TEST_F(NetCtrlServerTest, FailedSendIsReported) {
    // Starts with a recognisable value, so a failed request that overwrote the server would show.
    TSvrInfo server { "kept", 1 };
    // Starts true so that the check below also fails if ConnectWorker fails and the request is
    // never made.
    bool requested = true;
    const auto work = [&](TSockThread* t) {
        if (ConnectWorker(t)) {
            t->Disconnect(); // the connection is gone when the request goes out
            requested = TfrmCtrl::RequestProjectServer(t, server);
        }
    };
    EXPECT_EQ(Run({ peer_.Host(), peer_.Port() }, work), 1);
    EXPECT_FALSE(requested);
    EXPECT_EQ(server.Host, "kept");
    EXPECT_EQ(nettest::ErrorLines(logs_.path()), Lines { "Error - Send SUB_CLI_GET_PROJ_SVC" });
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Fail preparing");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Error");
}

TEST_F(NetCtrlServerTest, ClassRefreshKeepsTheChosenClass) {
    const std::string path = ClientConfig->GetClassIDFile();
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    ASSERT_TRUE(testsupport::WriteFileBytes(path, ClassRecord({ "Alpha", "Design" })));
    // The file and its age must be in place before the window is created, since the list is
    // expected to be filled right after construction.
    SetFileAge(path, kOldAge);
    TfrmCtrl window;
    ASSERT_EQ(Items(*window.cbTaskClassID), (Lines { "-- Any --", "Alpha", "Design" }));
    // Row 0 is "-- Any --", so index 2 selects "Design".
    window.cbTaskClassID->setCurrentIndex(2);

    struct Case {
        const char* name;
        peer::Step reply;
        bool done;
        Lines items;
        std::string chosen;
    };
    const std::string newer = peer::RecordWriter()
                                  .Integer(kServerAge, "FileAge")
                                  .Record(ClassRecord({ "Build", "Design" }), "Data")
                                  .Bytes();
    const std::string without = peer::RecordWriter()
                                    .Integer(kServerAge + 2, "FileAge")
                                    .Record(ClassRecord({ "Zeta" }), "Data")
                                    .Bytes();
    const Case cases[] = {
        { "a failed download keeps the list", peer::Step::Reply(peer::ReplyPacket(2, 6, 0, std::nullopt)),
            false, { "-- Any --", "Alpha", "Design" }, "Design" },
        { "a new file keeps the chosen class", peer::Step::Reply(peer::ReplyPacket(2, 6, 1, newer)), true,
            { "-- Any --", "Build", "Design" }, "Design" },
        { "a class that went falls back to any", peer::Step::Reply(peer::ReplyPacket(2, 6, 1, without)), true,
            { "-- Any --", "Zeta" }, "-- Any --" },
    };
    // The cases share one window and one class file, so their order matters: the first must leave
    // "Design" chosen for the second, and the third starts from the list the second downloaded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer_.SetReply(2, 6, { c.reply });
        // Starts as the opposite of the expected value, so work that never ran cannot pass.
        bool done = !c.done;
        std::string host;
        // The view's worker talks to its project server; the refresh borrows it.
        EXPECT_EQ(Run({ "127.0.0.2", 1 },
                      [&](TSockThread* t) {
                          done = window.RefreshClassFile(t);
                          host = t->GetSockClient()->GetHost();
                          // The work reports success itself, so the run returns 0 even when the
                          // download fails; the refresh outcome is judged by done alone.
                          TTransThread::SetResult(t, TTransThread::resDone);
                      }),
            0);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(host, "127.0.0.2") << "the worker points back at its own server";
        EXPECT_EQ(Items(*window.cbTaskClassID), c.items);
        EXPECT_EQ(window.cbTaskClassID->currentText().toStdString(), c.chosen);
    }
}

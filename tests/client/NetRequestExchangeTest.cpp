/*
 * Runs RequestExchange against a scripted test peer and checks its return value, the error lines
 * it logs and the message box the user sees. Each test first sets the peer's reply for a command
 * pair, then RunTransferOnServer calls a lambda with a TSockThread that connects, fills the
 * request packet and makes the exchange. The lambda stores its results in locals captured by
 * reference, and the test compares them once the transfer call has returned.
 */
#include "client/session/srcRequestExchange.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One request helper for every subsystem: what each reply and each failure comes to.
class NetRequestExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_, 7, "alice"));
    }
    // Runs before the fixture's members are destroyed, so the main connection is cleared while
    // main_ still exists.
    void TearDown() override { SetMainConnection(nullptr); }

    // Members are destroyed in reverse order: the client goes before the peer it talks to, and the
    // watchdog goes last, so it also covers the teardown of the others.
    nettest::Watchdog watchdog_ { 60 };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
};

TEST_F(NetRequestExchange, EachReplyGivesItsResultLogLineAndBox) {
    struct Case {
        const char* name;
        std::optional<int8_t> status; // none: the server never answers and the user cancels
        bool dropBeforeSend;
        TRequestTexts texts;
        bool result;
        // Compared as a whole list, so an empty one means that no error line may be logged.
        std::vector<std::string> errorLines;
        std::string box;
    };
    // The cases show where each text ends up: a failed send logs "Error - Send SUB_X CMD #5" from
    // the first two, a refusal logs "Error : Do X #5" from the third, and the fourth is the box
    // text.
    const TRequestTexts plain { "SUB_X", " #5", "Do X #5", "Cannot do X" };
    TRequestTexts login = plain;
    login.LoginOperation = "Do X Prj#1";
    TRequestTexts own = plain;
    own.SendLine = "Error - Send Command : SUB_X";
    // Returning nullopt leaves the status to the standard texts, so -42 still gives "Error : Do X
    // #5". For -41 the peer's IDX of 2 gives "Gone (2)" in the box and "Error : Gone (2)" in the
    // log.
    own.StatusFailure = [](int status, TStreamData& reply) -> std::optional<TRequestFailure> {
        if (status != -41) {
            return std::nullopt;
        }
        const std::string text
            = "Gone (" + std::to_string(reply.ReadIntegerByName("IDX", -1)) + ")";
        return TRequestFailure { "Error : " + text, text };
    };
    const Case cases[] = {
        { "done", 1, false, plain, true, {}, "" },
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
        OpenLog(log.path(), "");
        if (c.status) {
            peer_.SetReply(8, 7,
                { peer::Step::Reply(peer::ReplyPacket(
                    8, 7, *c.status, peer::RecordWriter().Integer(2, "IDX").Bytes())) });
        } else {
            // With no steps the peer stays silent, so the exchange can end only through the
            // cancel.
            peer_.SetReply(8, 7, {});
        }
        std::unique_ptr<nettest::CancelWhenAsked> cancel;
        if (!c.status) {
            cancel = std::make_unique<nettest::CancelWhenAsked>(peer_, peer_.Connections());
        }
        // boxes_ collects over all cases in the loop, so each case is judged by how many boxes it
        // adds.
        const size_t boxesBefore = boxes_.Boxes().size();
        // Starts as the opposite of the expected result, so a worker that returns early on a
        // failed connect cannot pass.
        bool result = !c.result;
        RunTransferOnServer(
            nullptr, TSvrInfo { peer_.Host(), peer_.Port() }, "Working...",
            [&](TSockThread* thread) {
                if (!ConnectWorker(thread)) {
                    return;
                }
                thread->GetRequestPacket()->Init(8, 7);
                // Dropping the link after a successful connect makes the send fail, not the
                // connect.
                if (c.dropBeforeSend) {
                    thread->Disconnect();
                }
                result = RequestExchange(thread, c.texts);
                thread->Disconnect();
            },
            TSockThreadEvent {}, TSockThreadEvent {}, nullptr);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(nettest::ErrorLines(log.path()), c.errorLines);
        const auto& boxes = boxes_.Boxes();
        if (c.box.empty()) {
            EXPECT_EQ(boxes.size(), boxesBefore);
        } else {
            // Must be an ASSERT, because back() on an empty list is undefined.
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, c.box);
            EXPECT_EQ(boxes.back().caption, c.status ? "Error" : "Question");
        }
    }
}

TEST_F(NetRequestExchange, AReplyWithoutFieldsLeavesNoneOfTheLastReplysFields) {
    peer_.SetReply(8, 6,
        { peer::Step::Reply(
            peer::ReplyPacket(8, 6, 1, peer::RecordWriter().Integer(42, "LOG_TOTAL").Bytes())) });
    // No "Param" record at all.
    peer_.SetReply(8, 7, { peer::Step::Reply(peer::ReplyPacket(8, 7, 1, std::nullopt)) });
    // Zero is neither expected value, so a failed ASSERT in the lambda, which leaves only the
    // lambda, also fails the checks at the end.
    int32_t first = 0;
    int32_t second = 0;
    RunTransferOnServer(
        nullptr, TSvrInfo { peer_.Host(), peer_.Port() }, "Working...",
        [&](TSockThread* thread) {
            ASSERT_TRUE(ConnectWorker(thread));
            // Both reads go through this one reference, so a field left over from the first reply
            // would show up in the second read.
            TStreamData& reply = thread->GetReplyPacket()->GetParams();
            thread->GetRequestPacket()->Init(8, 6);
            ASSERT_TRUE(RequestExchange(thread, { "SUB_A", {}, "A", "Cannot" }));
            first = reply.ReadIntegerByName("LOG_TOTAL", -1);
            thread->GetRequestPacket()->Init(8, 7);
            ASSERT_TRUE(RequestExchange(thread, { "SUB_B", {}, "B", "Cannot" }));
            // The default of -1 tells a missing field from a stale one, which would read 42.
            second = reply.ReadIntegerByName("LOG_TOTAL", -1);
            thread->Disconnect();
        },
        TSockThreadEvent {}, TSockThreadEvent {}, nullptr);
    EXPECT_EQ(first, 42);
    EXPECT_EQ(second, -1);
}

} // namespace

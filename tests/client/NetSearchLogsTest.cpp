/*
 * Runs the container log search of TSearchPrjOption against a scripted test peer and checks the
 * request bytes, the project and container pairs read from the reply, the result code, the message
 * boxes and the error log. A test sets the peer's answer to command 8/47 and calls Search, which
 * hands SearchLogs to a transfer with its own connection; the pairs then stand in
 * option_.Results(). The option, its result list and the recorded boxes are shared by the searches
 * of a test, so several cases start from what an earlier search left. The main connection and the
 * log target are global and are reset after each test.
 */
#include "client/session/srcTransProgress.h"
#include "client/tasks/srcSearchPrjOption.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcClientSock.h"
#include "foundation/srcConfFile.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/TextLines.h"
#include "tests/peer/PeerSearchResult.h"
#include "tests/peer/PeerTaskSearch.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace recbytes;
using testsupport::Hex;

namespace {

// Writes the list in its own order with a space after each pair, so 12/5 and 13/7 give "12:5 13:7
// ". Expected texts need that last space, and an empty list gives an empty text.
std::string Pairs(const TTaskNoList& list) {
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
        text += std::to_string(list.GetItem(i).PrjNo) + ":" + std::to_string(list.GetItem(i).TaskNo)
            + " ";
    }
    return text;
}

// The projects to search as the caller hands them: one untagged long string.
std::unique_ptr<TStreamData> SearchInput(const std::string& prjNos) {
    auto input = std::make_unique<TStreamData>();
    input->WriteLongString(prjNos);
    return input;
}

class NetSearchLogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nettest::ConnectMain(main_, peer_));
        // Evaluate comes after the keywords are set. The sample test at the end, which changes
        // them again, repeats both steps in this order before it searches.
        option_.LogOption.Keywords = { "roof" };
        option_.Evaluate();
    }
    // Runs before the members are destroyed, so the global pointer to main_ is cleared while main_
    // still exists. The log target is replaced too, because the temporary folder a test body
    // opened it in is gone by now.
    void TearDown() override {
        SetMainConnection(nullptr);
        OpenLog("", "");
    }

    TSvrInfo Server() const { return { peer_.Host(), peer_.Port() }; }

    // Returns the transfer's code: 0 for a finished search, 1 for a failure, 2 for a cancelled
    // one. The input is passed as a raw pointer and stays owned here until the transfer has
    // returned.
    uint8_t Search(const std::string& prjNos) {
        const auto input = SearchInput(prjNos);
        return RunTransferOnServer(
            nullptr, Server(), "Searching...", [this](TSockThread* t) { option_.SearchLogs(t); },
            {}, {}, input.get());
    }

    // Members are destroyed in reverse order: the client socket goes before the peer it talks to,
    // and the watchdog goes last, so it still stands while the others shut down.
    nettest::Watchdog watchdog_ { 60 };
    peer::TestPeer peer_;
    std::unique_ptr<TSockClient> main_;
    nettest::BoxAnswerer boxes_;
    TSearchPrjOption option_ { "alice" };
};

} // namespace

TEST_F(NetSearchLogsTest, RequestCarriesTheProjectsAndTheCriteria) {
    // The pair of project 99 is outside the projects asked for, 12 and 13, and must not turn up in
    // the result.
    peer_.SetResponder(8, 47, peer::TaskLogSearchResponder({ { 12, 5 }, { 99, 1 }, { 13, 7 } }));
    // A leftover pair, which must be gone afterwards: a search replaces the list and does not
    // append to it.
    option_.Results().Add(1, 1);

    EXPECT_EQ(Search("12,13"), 0);

    EXPECT_EQ(Pairs(option_.Results()), "12:5 13:7 ");
    EXPECT_TRUE(option_.Results().Contains(13, 7));
    EXPECT_TRUE(boxes_.Boxes().empty());
    // Connections are numbered from 0 in the order they were made, with the main one first, so the
    // last number belongs to the search. Its journal must hold the one request and nothing else.
    const int connection = peer_.Connections() - 1;
    const auto journal = peer_.Journal(connection);
    ASSERT_EQ(journal.size(), 1u);
    ASSERT_TRUE(journal[0].packet);
    const auto asked = peer::DecodeTaskLogSearch(*journal[0].packet);
    ASSERT_TRUE(asked) << "PRJNOS must be a long string and LOG_OPT a sub-record";
    EXPECT_EQ(asked->projects, (std::vector<int32_t> { 12, 13 }));
    // A date that was not set still takes its full place in the record: the length 14, then
    // fourteen digits for 1899-12-30 00:00:00.
    const std::string none = std::string { char(12), char(14) } + "18991230000000";
    // The keyword list is its count, 1, then the length byte 4 and "roof"; the list after it has
    // the count 0 and no entries. The fields have no names here, so their order alone gives them
    // meaning.
    const std::string logOpt = Bool(true) + std::string(1, char(10)) + Le32(1) + char(4) + "roof"
        + std::string(1, char(10)) + Le32(0) + Byte(0) + none + none + Int(0) + Byte(2) + Int(0);
    EXPECT_EQ(Hex(asked->logOpt), Hex(logOpt));
    // The search must close its own connection when it is done; the main connection is not looked
    // at here.
    EXPECT_TRUE(peer_.WaitClosed(connection));
}

TEST_F(NetSearchLogsTest, ReplyPairsAreReadUpToTheEndOfTheRecord) {
    struct Case {
        const char* name;
        std::string params;
        std::string pairs;
    };
    // Reading stops at TASK_CNT or at the end of the record, whichever comes first. A count of 5
    // over two pairs gives both, a count of 2 over three numbers gives 12:5 and drops the lone 13,
    // and a count of 1 leaves the second pair unread. A negative or absent count gives no pairs.
    const Case cases[] = {
        { "count past the pairs", Int(5, "TASK_CNT") + Int(12) + Int(5) + Int(13) + Int(7),
            "12:5 13:7 " },
        { "half a pair at the end", Int(2, "TASK_CNT") + Int(12) + Int(5) + Int(13), "12:5 " },
        { "count below the pairs", Int(1, "TASK_CNT") + Int(12) + Int(5) + Int(13) + Int(7),
            "12:5 " },
        { "negative count", Int(-3, "TASK_CNT") + Int(12) + Int(5), "" },
        { "no count", Int(12) + Int(5), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer::Packet reply = peer::TaskLogSearchReply(1, {});
        // Only the parameters are replaced; the packet keeps its good status of 1, so the client
        // goes on to parse them.
        reply.params = c.params;
        peer_.SetReply(8, 47, { peer::Step::Reply(reply) });
        // A count that does not fit its pairs is no failure: the code stays 0 in each case.
        EXPECT_EQ(Search("12"), 0);
        EXPECT_EQ(Pairs(option_.Results()), c.pairs);
    }
}

TEST_F(NetSearchLogsTest, FailuresLeaveTheListEmptyWithTheirBoxAndLogLine) {
    struct Case {
        const char* name;
        std::optional<peer::Step> reply; // none: the server never answers
        bool cancel;
        uint8_t result;
        Lines errorLines;
        std::vector<std::string> boxes;
    };
    const auto status = [](int8_t s) {
        // The refusing replies carry the pair 12:5 as well, so a client that read pairs without
        // looking at the status would leave a filled list and be caught.
        return peer::Step::Reply(peer::TaskLogSearchReply(s, { { 12, 5 } }));
    };
    // Status -34 has its own box and log line. The other refusal and both broken connections share
    // "Search Fail!" and one log line, and a cancel is told apart by the code 2.
    const Case cases[] = {
        { "not signed in", status(-34), false, 1,
            { "Not Login Error : Search container log - Prj:127.0.0.1" }, { "Login Error" } },
        { "other status", status(-41), false, 1, { "Error : Search container log - Prj:127.0.0.1" },
            { "Search Fail!" } },
        { "dropped inside the reply",
            peer::Step::Reply(peer::TaskLogSearchReply(1, { { 12, 5 } }), peer::Fault::CloseInBody),
            false, 1, { "Error : Search container log - Prj:127.0.0.1" }, { "Search Fail!" } },
        { "closed instead of a reply", peer::Step::Close(), false, 1,
            { "Error : Search container log - Prj:127.0.0.1" }, { "Search Fail!" } },
        // Cancelling is the user's own wish: only the question, no failure box or line.
        { "silence, cancelled", std::nullopt, true, 2, {}, { "Would you like to cancel?" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir logs;
        // A new folder for each case, so that the error lines read below come from this search
        // alone.
        OpenLog(logs.path(), "");
        if (c.reply) {
            peer_.SetReply(8, 47, { *c.reply });
        } else {
            peer_.SetReply(8, 47, {});
        }
        option_.Results().Add(12, 5); // from an earlier search
        // The answerer keeps the boxes of the earlier cases too; only those from this index on
        // belong to the present one.
        const size_t boxesBefore = boxes_.Boxes().size();
        std::optional<nettest::CancelWhenAsked> canceller;
        if (c.cancel) {
            // The number of connections so far is also the index the next one will get, which is
            // that of the search. The canceller must stand before Search is called, since that
            // call does not return while the server is silent.
            canceller.emplace(peer_, peer_.Connections());
        }

        EXPECT_EQ(Search("12"), c.result);

        EXPECT_EQ(option_.Results().Count(), 0);
        EXPECT_EQ(nettest::ErrorLines(logs.path()), c.errorLines);
        std::vector<std::string> texts;
        for (size_t i = boxesBefore; i < boxes_.Boxes().size(); ++i) {
            texts.push_back(boxes_.Boxes()[i].text);
            EXPECT_EQ(
                boxes_.Boxes()[i].caption, i == boxesBefore && c.cancel ? "Question" : "Error");
        }
        EXPECT_EQ(texts, c.boxes);
    }
}

TEST_F(NetSearchLogsTest, FailedSendIsReportedWithTheServer) {
    testsupport::TempDir logs;
    OpenLog(logs.path(), "");
    TStreamData logOpt;
    option_.LogOption.SaveToStream(logOpt);
    TTaskNoList found;
    found.Add(1, 1);
    // Starts as true, so the check for false below also proves that the worker connected and the
    // request was tried.
    bool requested = true;
    const auto work = [&](TSockThread* t) {
        if (ConnectWorker(t)) {
            t->Disconnect(); // the connection is gone when the request goes out
            // Called directly and not through SearchLogs, because the connection has to be cut
            // between connecting and sending.
            requested = TSearchPrjOption::RequestLogSearch(t, "12", logOpt, found);
        }
    };
    EXPECT_EQ(RunTransferOnServer(nullptr, Server(), "Searching...", work, {}, {}, nullptr), 1);
    EXPECT_FALSE(requested);
    EXPECT_EQ(Pairs(found), "1:1 "); // a failed step hands nothing over
    EXPECT_EQ(nettest::ErrorLines(logs.path()),
        Lines { "Error - Send SUB_PRJ_SEARCH_TASK_LOG CMD - Prj:127.0.0.1" });
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, "Search Fail!");
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Error");
}

TEST_F(NetSearchLogsTest, ARefusedConnectionAlsoEmptiesTheList) {
    peer::RefusingPort refusing;
    // The list is filled beforehand to show that it is emptied even when no request could be sent.
    // The box differs from that of a failed search: its caption is "Connect Fail", not "Error".
    option_.Results().Add(12, 5);
    const auto input = SearchInput("12");
    EXPECT_EQ(RunTransferOnServer(
                  nullptr, { peer_.Host(), refusing.Port() }, "Searching...",
                  [this](TSockThread* t) { option_.SearchLogs(t); }, {}, {}, input.get()),
        1);
    EXPECT_EQ(option_.Results().Count(), 0);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Connect Fail");
}

// The sample as the stand-alone peer serves it: the project window's own filter gets its
// answer, and each container it names lists a log that holds the word.
TEST_F(NetSearchLogsTest, TheSampleAnswersWithContainersWhoseLogListsNameTheWord) {
    // The peer and the test share one store, so the logs listed below are the ones the peer
    // searched.
    const auto logs = std::make_shared<peer::LogStore>();
    peer::InstallSampleSearch(peer_, {}, logs);
    struct Case {
        std::string keyword;
        std::string found;
    };
    // "Crew" is compared in lower case on both sides, so its case does not matter. For the last
    // word the inner loop has nothing to visit, and the empty list is the whole check.
    const Case cases[] = {
        { "budget", "1:2 1:5 " },
        { "Crew", "1:9 " },
        { "nothing like it", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        option_.LogOption.Keywords = { c.keyword };
        option_.Evaluate();
        EXPECT_EQ(Search("1"), 0);
        EXPECT_EQ(Pairs(option_.Results()), c.found);
        for (int i = 0; i < option_.Results().Count(); ++i) {
            const std::vector<peer::SampleLog> listed
                = logs->Logs(option_.Results().GetItem(i).TaskNo);
            EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const peer::SampleLog& l) {
                return peer::Lower(l.title).find(peer::Lower(c.keyword)) != std::string::npos;
            }));
        }
    }
    EXPECT_TRUE(boxes_.Boxes().empty());
}

/*
 * Checks the chat side of the client: queue items turned into records and back, the match between
 * a window's users and an item's, text split into runs, captions, and log files on disk. Expected
 * records are put together by hand from the recbytes helpers, so a writer and a reader that go
 * wrong in the same way are still caught. The packet test drives the buddy code from outside and
 * judges it by its open conversations and by the error lines it leaves. The log tests each work in
 * a temporary folder of their own.
 */
#include "client/messaging/srcBuddy.h"
#include "client/messaging/srcChatText.h"
#include "client/messaging/srcMsgQueueItem.h"
#include "client/session/MessengerTreeBuddy.h"
#include "client/session/MessengerTreeView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Unit_Logs.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/support/TestSupport.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

using namespace recbytes;

namespace {

std::string RecordBytes(TStreamData& record) {
    return record.Stream().Bytes();
}

// The record is rewound once its bytes are in, so that loading starts at the first field.
void LoadBytes(TMsgQueueItem& item, const std::string& bytes) {
    TStreamData record;
    record.Stream().SetBytes(bytes);
    record.Rewind();
    item.LoadFromStream(record);
}

} // namespace

TEST(ChatItem, StreamFormMatchesHandWrittenBytes) {
    const struct {
        const char* name;
        std::vector<int32_t> recipients;
        std::vector<int32_t> participants;
        std::string payload;
    } cases[] = {
        { "text", { 2 }, { 1, 2 }, Long("hi\r\n") },
        { "exit, nobody left", {}, { 1 }, "" },
        { "invite", { 2, 3 }, { 1, 2, 3 }, Int(1, "CNT") + Int(4) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMsgQueueItem item;
        for (int32_t no : c.recipients) {
            item.AddRecipient(no);
        }
        for (int32_t no : c.participants) {
            item.AddParticipant(no);
        }
        item.Data->Stream().SetBytes(c.payload);
        // The layout by hand: recipient count, recipients, participant count, participants, then
        // the payload wrapped by Sub. For "invite" the integers are 2, 2, 3, 3, 1, 2, 3.
        std::string expected = Int(static_cast<int64_t>(c.recipients.size()));
        for (int32_t no : c.recipients) {
            expected += Int(no);
        }
        expected += Int(static_cast<int64_t>(c.participants.size()));
        for (int32_t no : c.participants) {
            expected += Int(no);
        }
        expected += Sub(c.payload);

        TStreamData record;
        item.SaveToStream(record);
        EXPECT_EQ(testsupport::Hex(RecordBytes(record)), testsupport::Hex(expected));

        TMsgQueueItem back;
        // Old values go in first, because loading has to replace both lists and the payload; a 99
        // left in any of them fails the comparisons below.
        back.AddRecipient(99);
        back.AddParticipant(99);
        back.Data->WriteInteger(99);
        LoadBytes(back, expected);
        EXPECT_EQ(back.Recipients(), c.recipients);
        EXPECT_EQ(back.Participants(), c.participants);
        EXPECT_EQ(back.Data->Stream().Bytes(), c.payload);
    }
}

TEST(ChatItem, ForgedCountsStopAtTheRecordsEnd) {
    TMsgQueueItem item;
    // Reading on through the count would spend seconds of the thread's own time.
    const auto start = testsupport::ThreadCpuTime();
    // The count claims 2147483647 recipients but only two integers follow. Both are kept, and the
    // fields that should come after them read as none.
    LoadBytes(item, Int(0x7fffffff) + Int(5) + Int(6));
    // CPU time of this thread, not time on the clock, so other work on a busy machine does not
    // count against the limit.
    EXPECT_LT(testsupport::ThreadCpuTime() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(item.Recipients(), (std::vector<int32_t> { 5, 6 }));
    EXPECT_EQ(item.ParticipantCount(), 0);
    EXPECT_TRUE(item.Data->Stream().Bytes().empty());
}

TEST(ChatItem, WindowMatchIsTheSameSetOfUsers) {
    using Nos = std::vector<int32_t>;
    const struct {
        const char* name;
        Nos window;
        Nos item;
        bool same;
    } cases[] = {
        { "same order", { 1, 2, 3 }, { 1, 2, 3 }, true },
        { "other order", { 1, 2, 3 }, { 3, 1, 2 }, true },
        { "subset", { 1, 2, 3 }, { 1, 2 }, false },
        { "superset", { 1, 2 }, { 1, 2, 3 }, false },
        { "doubled number", { 1, 2, 3 }, { 1, 1, 2 }, false },
        { "other user", { 1, 2 }, { 1, 4 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Length and membership alone would not do: { 1, 1, 2 } is as long as { 1, 2, 3 } and
        // holds no foreign number, yet user 3 is absent.
        EXPECT_EQ(SameUserSet(c.window, c.item), c.same);
    }
}

TEST(ChatItem, ReceivedItemWithoutParticipantsIsLoggedAndDropped) {
    testsupport::TempDir logs;
    OpenLog(logs.path(), "");
    {
        // The trees are built on the widgets and the buddy code on the trees, so this order of
        // declaration lets each go before what it was built on.
        QTreeWidget contactView;
        QTreeWidget userView;
        TMessengerTree users(userView);
        TMyBuddyTree contacts(contactView, users);
        TBuddyProc buddies(contacts, users);
        TCmdPacket packet(5, 1, 2, "bob");
        // One recipient, number 1, then a participant count of 0 and the text. This is the item
        // that has to leave the error line.
        packet.GetParams().Stream().SetBytes(Int(1) + Int(1) + Int(0) + Sub(Long("hi")));
        buddies.HandleChatPacket(packet);
        // A typing notice for a set without a window opens nothing either.
        TCmdPacket typing(5, 4, 2, "bob");
        // One recipient, then participants 1 and 2. The set is not empty, so this item must add no
        // second error line.
        typing.GetParams().Stream().SetBytes(Int(1) + Int(1) + Int(2) + Int(1) + Int(2) + Sub(""));
        buddies.HandleChatPacket(typing);
        EXPECT_TRUE(buddies.Conversations().empty());
    }
    OpenLog("", "");
    const auto lines = nettest::ErrorLines(logs.path());
    // Asserted rather than expected, since the next line indexes the vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Recv Wrong Chatting Data (participants Count: 0)"), std::string::npos);
}

TEST(ChatText, WordsBecomeLinksOnlyForSafeAddresses) {
    using R = TChatRun;
    const struct {
        const char* text;
        std::vector<TChatRun> runs;
    } cases[] = {
        { "see http://x.org/a, then",
            { { R::Plain, "see ", {} }, { R::Link, "http://x.org/a", "http://x.org/a" },
                { R::Plain, ", then", {} } } },
        { "mail bob@ex.com;", { { R::Plain, "mail ", {} }, { R::Link, "bob@ex.com", "mailto:bob@ex.com" }, { R::Plain, ";", {} } } },
        { "www.ex.org", { { R::Link, "www.ex.org", "www.ex.org" } } },
        { "a\r\nb", { { R::Plain, "a", {} }, { R::NewPara, {}, {} }, { R::Plain, "b", {} } } },
        { "file:///etc/passwd", { { R::Plain, "file:///etc/passwd", {} } } },
        { "javascript:alert(1)", { { R::Plain, "javascript:alert(1)", {} } } },
        { "x@y", { { R::Plain, "x@y", {} } } },
        { "http://", { { R::Plain, "http://", {} } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitChatText(c.text), c.runs);
    }
    EXPECT_EQ(ChatLinkUrl("www.ex.org"), "http://www.ex.org");
}

TEST(ChatText, Captions) {
    // With two names the one at the given index is left out, so index 0 shows Bob. With three, all
    // are counted and listed, the one at the index too.
    EXPECT_EQ(ChatCaption({ "Alice", "Bob" }, 0), "Bob - Conversation");
    EXPECT_EQ(ChatCaption({ "Alice", "Bob" }, 1), "Alice - Conversation");
    EXPECT_EQ(ChatCaption({ "Alice", "Bob", "Carol" }, 0), "3 Participants - Alice,Bob,Carol");
}

TEST(ChatLog, DayFileNamesStayInsideTheFolder) {
    EXPECT_EQ(ChatLogFileName("2008-03-15", "alice", "bob"), "2008-03-15_[alice,bob].log");
    for (const char* id : { "../../x", "a/b", ".." }) {
        SCOPED_TRACE(id);
        const std::string name = ChatLogFileName("2008-03-15", "alice", id);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // The day and its underscore, 11 characters, must come through unchanged whatever the ID
        // holds, as the search for the newest log depends on the name's form.
        EXPECT_EQ(name.substr(0, 11), "2008-03-15_");
    }
}

TEST(ChatLog, NewestWriteWinsAndTheKeyMustFollowTheDay) {
    testsupport::TempDir dir;
    const std::string folder = dir.path();
    // Sets the file's time by hand, so that "newest" rests on known numbers and not on how fast
    // the test runs.
    auto write = [&folder](const std::string& name, long long mtime) {
        const std::string path = folder + "/" + name;
        ASSERT_TRUE(testsupport::WriteFileBytes(path, "x"));
        const struct utimbuf times { static_cast<time_t>(mtime), static_cast<time_t>(mtime) };
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    };
    write("2008-03-14_[alice,bob].log", 2000);
    write("2008-03-15_[alice,bob].log", 1000);
    write("x2008-03-15_[alice,bob].log", 3000);
    write("2008-03-16_[alice,carol].log", 4000);
    // The file named for the 14th was written at 2000 and the one for the 15th at 1000, so the
    // write time decides, not the day in the name. The files at 3000 and 4000 are newer still but
    // do not count: one has an "x" before the day, the other belongs to carol.
    EXPECT_EQ(FindNewestChatLog(folder, "alice", "bob"), folder + "/2008-03-14_[alice,bob].log");
    EXPECT_EQ(FindNewestChatLog(folder, "alice", "dave"), "");
    // An ID with '/' is found in its safe form.
    const std::string odd = ChatLogFileName("2008-03-17", "alice", "b/ob");
    write(odd, 5000);
    EXPECT_EQ(FindNewestChatLog(folder, "alice", "b/ob"), folder + "/" + odd);
}

TEST(ChatLog, AppendsWithoutRewritingAndRefusesLinks) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/day.log";
    ASSERT_TRUE(AppendChatLog(path, "one\r\n"));
    ASSERT_TRUE(AppendChatLog(path, "two\r\n"));
    EXPECT_EQ(testsupport::ReadFileBytes(path), "one\r\ntwo\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string target = dir.path() + "/target";
    ASSERT_TRUE(testsupport::WriteFileBytes(target, "keep"));
    std::filesystem::create_symlink(target, dir.path() + "/link.log");
    // A link in the log's place makes the append fail before anything reaches the file it points
    // to.
    EXPECT_FALSE(AppendChatLog(dir.path() + "/link.log", "x"));
    EXPECT_EQ(testsupport::ReadFileBytes(target), "keep");
    EXPECT_FALSE(AppendChatLog(dir.path() + "/missing/day.log", "x"));
}

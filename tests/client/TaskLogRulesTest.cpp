/*
 * Checks the rules behind a task's log list, from asking for a page to showing a log's author. A
 * list request is written, its reply is read into headers, and a rule picks the row to go to; the
 * state and list files keep this between runs, and a body file counts only if its time matches the
 * log's. Records are built or taken apart with the peer codec where possible, so a mistake shared
 * by the client's own reader and writer would still show.
 */
#include "client/detail/srcPrjTaskLogRules.h"

#include "client/session/MessengerTreeView.h"
#include "client/tasks/srcSearchOption.h"
#include "foundation/Unit_FileDir.h"
#include "platform/ui/TreeAdapter.h"
#include "tests/peer/PeerCodec.h"
#include "tests/support/TestSupport.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A head with equal no and ref starts a thread. ReplyLevel() returns a reference, so the level is
// set through the call.
TTaskLogHead Head(int32_t no, int32_t ref, int32_t level, int32_t author, bool read) {
    TTaskLogHead h;
    h.LogNo = no;
    h.RefLogNo = ref;
    h.ReplyLevel() = level;
    h.AuthorNo = author;
    h.Read = read;
    return h;
}

// Fields without a name give an empty string, and a record that cannot be parsed gives an empty
// list, so the comparison fails without a crash.
std::vector<std::string> FieldNames(const TStreamData& record) {
    std::vector<std::string> names;
    const auto fields = peer::ParseRecord(record.Stream().Bytes());
    for (const peer::Field& f : fields.value_or(std::vector<peer::Field> {})) {
        names.push_back(f.name);
    }
    return names;
}

} // namespace

TEST(TaskLogRules, RowsBoxTakesOnlyNumbersInRange) {
    // The result lies between 2 and 9999. Text that is not a whole number gives 2, spaces around a
    // number are accepted, and a number too large for an int still ends at 9999.
    const std::pair<const char*, int> cases[] = {
        { "abc", 2 }, { "20000", 9999 }, { "", 2 }, { "1", 2 }, { "25", 25 }, { "-7", 2 },
        { "99999999999999", 9999 }, { " 15 ", 15 }, { "1x", 2 },
    };
    for (const auto& [text, rows] : cases) {
        EXPECT_EQ(ValidLogRows(text), rows) << text;
    }
}

TEST(TaskLogRules, WithoutIRTheManifestLogsAreAddedToTheTotal) {
    // The last argument says whether IR is held. With it the total stands as it is; without it the
    // 5 manifest logs are added to 12.
    EXPECT_EQ(ShownLogTotal(45, 5, true), 45);
    EXPECT_EQ(ShownLogTotal(12, 5, false), 17);
}

TEST(TaskLogRules, EachRuleFindsItsRow) {
    constexpr int32_t me = 7;
    // One thread: my log, a read reply, an unread reply; then an unread log elsewhere.
    const std::vector<TTaskLogHead> thread {
        Head(10, 10, 0, me, true), Head(11, 10, 1, 8, true), Head(12, 10, 2, 9, false), Head(20, 20, 0, 8, false)
    };
    // The unread reply comes before my log: rule 1 finds nothing.
    const std::vector<TTaskLogHead> before { Head(12, 10, 2, 9, false), Head(10, 10, 0, me, true) };
    // A reply in another thread drops the candidate.
    const std::vector<TTaskLogHead> otherThread { Head(10, 10, 0, me, true), Head(31, 30, 1, 8, false) };
    // A row no deeper than my log drops it as well.
    const std::vector<TTaskLogHead> shallow { Head(10, 10, 1, me, true), Head(13, 10, 1, 8, false) };
    struct Case {
        const char* name;
        const std::vector<TTaskLogHead>* rows;
        int rule;
        // Filled in the order active reading log, last read log, my user number. Rule 0 looks at
        // the first, rule 3 at the second and rule 1 at the third.
        TLogRuleContext context;
        // An index into the rows, not a log number; -1 means that no row fits.
        int found;
    };
    const Case cases[] = {
        { "0: the active reading log", &thread, 0, { 11, -1, me }, 1 },
        { "0: none when negative", &thread, 0, { -1, 11, me }, -1 },
        { "1: an unread reply to my log", &thread, 1, { -1, -1, me }, 2 },
        { "1: nothing before my log", &before, 1, { -1, -1, me }, -1 },
        { "1: another thread drops my log", &otherThread, 1, { -1, -1, me }, -1 },
        { "1: a reply no deeper drops my log", &shallow, 1, { -1, -1, me }, -1 },
        { "2: the first unread log", &thread, 2, { -1, -1, me }, 2 },
        { "3: the last read log", &thread, 3, { -1, 20, me }, 3 },
        { "3: none for 0", &thread, 3, { -1, 0, me }, -1 },
        { "3: none for a missing file", &thread, 3, { -1, -1, me }, -1 },
        { "7: no such rule", &thread, 7, { 10, 10, me }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const TTaskLogHead*> rows;
        for (const TTaskLogHead& h : *c.rows) {
            rows.push_back(&h);
        }
        // Rule 1 on the first thread: log 10 is mine and becomes the candidate, 11 is deeper but
        // already read, and 12 is deeper and unread, so index 2 is returned.
        EXPECT_EQ(FindLogByRule(rows, c.rule, c.context), c.found);
    }
}

TEST(TaskLogRules, TheListRequestSendsTheDeletionDateOnlyWithoutASearch) {
    TSearchLogOption search("alice");
    TLogListRequest request;
    request.PrjNo = 1;
    request.MainPrjNo = 2;
    request.TaskNo = 3;
    request.MR = true;
    request.Page = 4;
    request.Rows = 10;
    const std::vector<std::string> plain { "PRJNO", "PARENT", "TASKNO", "MR", "IR", "PAGE", "ROWS", "SEARCH", "DEL_DATE" };
    TStreamData browse;
    WriteLogListRequest(browse, request, search);
    EXPECT_EQ(FieldNames(browse), plain);

    // The request's flag and the option's own switch are set together; the only change in the
    // field list is that DEL_DATE, the last one, is gone.
    request.Searching = true;
    search.Enabled = true;
    TStreamData searching;
    WriteLogListRequest(searching, request, search);
    EXPECT_EQ(FieldNames(searching), std::vector<std::string>(plain.begin(), plain.end() - 1));

    // The numbers as the server reads them: PAGE an int32, ROWS a word.
    peer::RecordWriter expected;
    expected.Integer(1, "PRJNO").Integer(2, "PARENT").Integer(3, "TASKNO").Bool(true, "MR").Bool(false, "IR");
    expected.Integer(4, "PAGE").Word(10, "ROWS");
    // Compares only the start of the record, up to ROWS, because the search record that follows is
    // not rebuilt here.
    EXPECT_EQ(searching.Stream().Bytes().substr(0, expected.Bytes().size()), expected.Bytes());
}

TEST(TaskLogRules, AListReplyIsReadWithItsDeletionsOnlyWithoutASearch) {
    peer::RecordWriter deleted;
    deleted.DateTime("20240410120000", "DEL_DATE").Integer(2, "CNT").Integer(8).Integer(9);
    TTaskLogHead manifest = Head(1, 1, 0, 7, true);
    manifest.Manifest = true;
    TStreamData h1;
    manifest.WriteToStream(h1);
    TStreamData h2;
    Head(6, 6, 0, 8, false).WriteToStream(h2);
    peer::RecordWriter reply;
    reply.DateTime("20240410120000", "LOGDATE").Integer(45, "LOG_TOTAL").Record(deleted.Bytes(), "DELETED");
    // A forged count: only what follows is read.
    reply.Integer(45, "LIST_TOTAL").Integer(1000, "ROWS").Record(h1.Stream().Bytes()).Record(h2.Stream().Bytes());

    // Both passes read the same bytes. When searching, the DELETED record is there but has to be
    // passed over, and HasDeleted tells the caller that no deletions were read, as opposed to an
    // empty list of them.
    for (const bool searching : { false, true }) {
        SCOPED_TRACE(searching);
        TStreamData params;
        params.Stream().Write(reply.Bytes());
        const TLogListReply list = ReadLogListReply(params, searching);
        EXPECT_EQ(list.LogTotal, 45);
        EXPECT_EQ(list.ListTotal, 45);
        EXPECT_EQ(list.HasDeleted, !searching);
        const std::vector<int32_t> none;
        const std::vector<int32_t> both { 8, 9 };
        EXPECT_EQ(list.Deleted, searching ? none : both);
        ASSERT_EQ(list.Heads.size(), 2u);
        EXPECT_EQ(list.Heads[1].LogNo, 6);
        EXPECT_EQ(list.ManifestCount(), 1);
    }
}

TEST(TaskLogRules, CacheFilesKeepTheirFieldsAndABadFileActsAsMissing) {
    testsupport::TempDir dir;
    const std::string state = dir.file("task_logs.dat");
    // Without a file the number is -1, which differs from the 0 of a file that lacks the field.
    EXPECT_EQ(ReadLogStateFile(state).ReadNo, -1);
    EXPECT_EQ(ReadLogStateFile(state).DeletedDate, 0);
    ASSERT_TRUE(WriteLogStateFile(state, { 45392.5, 12 }));
    EXPECT_EQ(ReadLogStateFile(state).ReadNo, 12);
    EXPECT_DOUBLE_EQ(ReadLogStateFile(state).DeletedDate, 45392.5);
    // A file without the field reads it as 0, so rule 3 finds nothing.
    TStreamData onlyDate;
    onlyDate.WriteDateTimeByName(45392.5, "DEL_DATE");
    ASSERT_TRUE(onlyDate.SaveToFile(state));
    EXPECT_EQ(ReadLogStateFile(state).ReadNo, 0);

    const std::string list = dir.file("task_logs.lst");
    EXPECT_FALSE(ReadLogListCache(list));
    TLogListCache cache;
    cache.Key = { true, false, true, true, "alice", 1, 3, 45392.5 };
    cache.Pages.SetRowsPerPage(10);
    cache.Pages.CurrentPage = 3;
    cache.Heads = { Head(1, 1, 0, 7, true), Head(6, 6, 0, 8, false) };
    TStreamData record;
    WriteLogListCache(record, cache);
    // The two nameless fields at the end are the two heads, which is why COUNT stands right before
    // them.
    const std::vector<std::string> order { "MR", "MC", "IR", "IA", "ID", "PARENT", "TASK_NO", "LOG_DATE", "PAGE", "COUNT", "", "" };
    EXPECT_EQ(FieldNames(record), order);
    ASSERT_TRUE(record.SaveToFile(list));
    const auto back = ReadLogListCache(list);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->Key == cache.Key);
    EXPECT_EQ(back->Pages.RowsPerPage, 10);
    EXPECT_EQ(back->Pages.CurrentPage, 3);
    ASSERT_EQ(back->Heads.size(), 2u);
    EXPECT_EQ(back->Heads[1].LogNo, 6);

    // Cut short, or not a record at all: as if there were no file.
    const std::string bytes = record.Stream().Bytes();
    // Five bytes less cuts into the last head. The first one is still whole, but the cache must be
    // refused altogether and not come back with one log.
    for (const std::string& bad : { bytes.substr(0, bytes.size() - 5), std::string("not a record") }) {
        ASSERT_TRUE(testsupport::WriteFileBytes(list, bad));
        EXPECT_FALSE(ReadLogListCache(list));
    }
}

TEST(TaskLogRules, ABodyIsCurrentOnlyWhenItsDosTimeMatches) {
    testsupport::TempDir dir;
    const std::string body = dir.file("logs_body.dat");
    const TDateTime updated = 45392.5; // 10/04/2024 12:00:00
    EXPECT_FALSE(BodyFileCurrent(body, updated));
    ASSERT_TRUE(testsupport::WriteFileBytes(body, "x"));
    // Writing the file changes its time, so the time has to be set after the content.
    ASSERT_TRUE(SetFileDateTime(body, updated));
    EXPECT_TRUE(BodyFileCurrent(body, updated));
    // Within the two-second step of the DOS form.
    EXPECT_TRUE(BodyFileCurrent(body, updated + 1.0 / 86400));
    EXPECT_FALSE(BodyFileCurrent(body, updated + 3.0 / 86400));
    // An empty body is not current even with the right time, so it counts like a missing one.
    ASSERT_TRUE(testsupport::WriteFileBytes(body, ""));
    ASSERT_TRUE(SetFileDateTime(body, updated));
    EXPECT_FALSE(BodyFileCurrent(body, updated));
}

// The preview's author line comes from the people tree, which may be reloaded under a log.
TEST(GuiLogAuthor, TakesTheNameFromThePeopleTreeAndLooksAgainWhenItChanged) {
    // Declared before the tree that is built on it, so that it outlives the tree.
    QTreeWidget view;
    TMessengerTree users(view);
    const auto addUser = [&users](int32_t no, const char* id, const char* name) {
        auto group = std::make_unique<TMessengerGroup>();
        group->Name = "Staff";
        auto user = std::make_unique<TMessengerUser>();
        user->Number = no;
        user->UserID = id;
        user->Name = name;
        return users.AddUser(users.AddGroup(nullptr, std::move(group)), std::move(user));
    };
    QTreeWidgetItem* bobNode = addUser(2, "bob", "Bob Baker");
    // Image 3 differs from the 6 used when no user is found, so the checks can tell the two apart.
    plat::TreeAdapter::setImages(*bobNode, 3, 3);

    TTaskLogHead head;
    head.AuthorNo = 2;
    head.AuthorID = "bob";
    const TLogAuthor noTree = LogAuthor(head, nullptr);
    EXPECT_EQ(noTree.Caption, "bob");
    EXPECT_EQ(noTree.Image, 6);
    // -2 means that nobody has looked yet, while -1, as at the end, means that a search found no
    // such user.
    EXPECT_EQ(head.AuthorIndex, -2) << "nothing is remembered without a tree";

    const TLogAuthor found = LogAuthor(head, &users);
    EXPECT_EQ(found.Caption, "bob (Bob Baker)");
    EXPECT_EQ(found.Image, 3);
    EXPECT_EQ(head.AuthorIndex, 0);

    // Reloaded: another user stands where bob stood, and bob has gone.
    users.Clear();
    // Carol now stands at index 0, the place remembered for bob. LogAuthor has to compare the user
    // found there with the log's author before using the name; otherwise bob's log would be shown
    // as hers.
    addUser(3, "carol", "Carol Clark");
    const TLogAuthor gone = LogAuthor(head, &users);
    EXPECT_EQ(gone.Caption, "bob");
    EXPECT_EQ(gone.Image, 6);
    EXPECT_EQ(head.AuthorIndex, -1);
}

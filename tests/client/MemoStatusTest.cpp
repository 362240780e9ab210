/*
 * Checks the file that keeps the place, size and open state of memo windows, and the rules for
 * once alarms and decoded alarm starts. SaveToFile puts the user number and ID before one row per
 * memo; LoadFromFile compares them with the user it is given, copies the rows to the listed memos
 * and gathers the open ones. The expected and supplied bytes are composed by hand, so saving and
 * loading are each held to the record format and not just to each other.
 */
#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoStatus.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/client/MemoStatusRow.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace recbytes;

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty
    // string, so it shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // test loads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Memo 12 gets a place and is rolled up; memo 15 keeps the defaults, which the tests expect to be
// 10, 10 and 245 by 222.
TMemoList TwoMemos() {
    TMemoList memos;
    for (int32_t no : { 12, 15 }) {
        memos.push_back(std::make_unique<TMemoHead>());
        memos.back()->MemoNo = no;
    }
    memos[0]->Left = 30;
    memos[0]->Top = 40;
    memos[0]->RolledUp = true;
    return memos;
}

TEST(MemoStatus, SavesOneRowPerMemoInListOrderIntoAFolderItMakes) {
    TempDir dir;
    const std::string path = dir.path() + "/User/alice/Memo.lst";
    ASSERT_TRUE(TMemoStatus::SaveToFile(path, TwoMemos(), "alice", 7));
    EXPECT_EQ(Hex(ReadAll(path)),
        Hex(Int(7, "USERNO") + Str("alice", "USERID") + Int(2, "CNT")
            + MemoStatusRow(12, 30, 40, 245, 222, false, true)
            + MemoStatusRow(15, 10, 10, 245, 222, false, false)));
}

TEST(MemoStatus, LoadTakesOnlyThisUsersFileAndKnownMemos) {
    TempDir dir;
    const std::string path = dir.path() + "/Memo.lst";
    // The rows stand in the order 99, 15, 12, unlike the list's 12, 15, so they can only be
    // matched by memo number.
    const std::string rows = Int(3, "CNT") + MemoStatusRow(99, 1, 2, 3, 4, true, true)
        + MemoStatusRow(15, 100, 200, 300, 150, true, true)
        + MemoStatusRow(12, 5, 6, 7, 8, false, false);
    const struct {
        std::string header;
        bool applies;
    } cases[] = {
        { Int(7, "USERNO") + Str("alice", "USERID"), true },
        { Int(8, "USERNO") + Str("alice", "USERID"), false },
        { Int(7, "USERNO") + Str("Alice", "USERID"), false }, // the ID exactly
    };
    for (const auto& c : cases) {
        WriteAll(path, c.header + rows);
        // New memos for each case, so that values taken in one cannot pass for a load in the next.
        const TMemoList memos = TwoMemos();
        TMemoStatus status;
        status.LoadFromFile(path, memos, "alice", 7);
        if (!c.applies) {
            // A refused file leaves the default place and opens nothing.
            EXPECT_EQ(memos[1]->Left, 10);
            EXPECT_EQ(status.OpenCount(), 0);
            continue;
        }
        EXPECT_EQ(memos[1]->Left, 100);
        EXPECT_EQ(memos[1]->Top, 200);
        EXPECT_EQ(memos[1]->Width, 300);
        EXPECT_EQ(memos[1]->Height, 150);
        EXPECT_TRUE(memos[1]->RolledUp);
        EXPECT_EQ(memos[0]->Left, 5);
        EXPECT_FALSE(memos[0]->RolledUp);
        ASSERT_EQ(status.OpenCount(), 1); // memo 99 is not in the list
        // Memo 15 is the only listed memo whose row says open; an index past the last open memo
        // gives null.
        EXPECT_EQ(status.GetOpenHead(0), memos[1].get());
        EXPECT_EQ(status.GetOpenHead(1), nullptr);
    }
    TMemoStatus none;
    const TMemoList memos = TwoMemos();
    none.LoadFromFile(dir.path() + "/missing.lst", memos, "alice", 7);
    EXPECT_EQ(memos[1]->Left, 10);
}

} // namespace

// A memo read from the server must not ring for a once alarm whose minute has passed.
TEST(MemoAlarm, OnlyAnArmedOnceAlarmNotLaterThanNowIsSwitchedOff) {
    const plat::TDateTime at1405 = *plat::TryEncodeDateTime({ 2026, 12, 15, 14, 5, 0, 0 });
    // The moment taken as now. A start equal to it already counts as passed, while 14:05 plus 2 /
    // 1440 of a day is 14:07, 90 seconds ahead, and stays armed. Kind 1 repeats, so its start may
    // lie 30 days back.
    const plat::TDateTime at140530 = *plat::TryEncodeDateTime({ 2026, 12, 15, 14, 5, 30, 0 });
    const struct {
        const char* name;
        bool active;
        uint8_t kind;
        plat::TDateTime start;
        bool activeAfter;
    } cases[] = {
        { "once, 30 s ago", true, 0, at1405, false },
        { "once, now", true, 0, at140530, false },
        { "once, a minute ahead", true, 0, at1405 + 2.0 / 1440, true },
        { "weekly, long ago", true, 1, at1405 - 30, true },
        { "once, not armed", false, 0, at1405, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoHead memo;
        memo.AlarmActive = c.active;
        memo.AlarmKind = c.kind;
        memo.AlarmStart = c.start;
        CheckOnceAlarmActive(memo, at140530);
        EXPECT_EQ(memo.AlarmActive, c.activeAfter);
    }

    // The decoded start follows the alarm start only while the alarm is armed.
    TMemoHead memo;
    memo.AlarmStart = at1405;
    memo.DecodeAlarmStart();
    // Not armed, so the decoded start stays at its empty value although AlarmStart is set.
    EXPECT_EQ(memo.DecodedStart, TMemoAlarmStart {});
    memo.AlarmActive = true;
    memo.DecodeAlarmStart();
    EXPECT_EQ(memo.DecodedStart, (TMemoAlarmStart { 2026, 12, 15, 14, 5 }));
}

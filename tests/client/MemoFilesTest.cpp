/*
 * Checks how memo text is turned into CR LF lines and back, and how it is cached on disk in one
 * file per memo, named by the memo number. SaveMemoText writes a record that LoadMemoText accepts
 * only for the same memo date, user ID and user number. DeleteStrayTexts then clears a folder of
 * files that belong to no memo in the list. The tests that touch the disk work in temporary
 * directories of their own.
 */
#include "client/messaging/srcMemoText.h"
#include "tests/client/ConfigRecordBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace testsupport;
using namespace recbytes;

namespace {

std::unique_ptr<TMemoHead> Memo(int32_t no, plat::TDateTime date) {
    auto memo = std::make_unique<TMemoHead>();
    memo->MemoNo = no;
    memo->Date = date;
    return memo;
}

} // namespace

TEST(MemoText, LinesTravelEachFollowedByCrLf) {
    // The table is read in both directions, so each pair proves the round trip too. A final line
    // feed opens one more, empty line: "a\n" is the two lines "a" and "", hence "a\r\n\r\n", while
    // an empty text has no line at all.
    const struct {
        std::string text;
        std::string lines;
    } cases[] = {
        { "", "" },
        { "Buy milk", "Buy milk\r\n" },
        { "Buy milk\nand bread", "Buy milk\r\nand bread\r\n" },
        { "a\n", "a\r\n\r\n" },
        { "\nb", "\r\nb\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MemoTextToLines(c.text), c.lines);
        EXPECT_EQ(MemoLinesToText(c.lines), c.text);
    }
    EXPECT_EQ(MemoLinesToText("a\nb"), "a\nb"); // bare line feeds from elsewhere
}

TEST(MemoText, CacheIsTheUsersAloneAndHoldsUserIdDateAndText) {
    TempDir dir;
    const std::string folder = dir.path() + "/Memo";
    const auto memo = Memo(12, 45000.5);
    // The Memo folder does not exist yet, so the save has to create it.
    ASSERT_TRUE(SaveMemoText(folder, *memo, "Buy milk\nand bread", "alice", 7));
    const std::string path = folder + "/12";
    EXPECT_EQ(Hex(ReadFileBytes(path)),
        Hex(Int(7, "UNO") + Str("alice", "ID") + Bytes("2C 04") + "DATE" + Bytes("0E")
            + "20230315120000" + Sub("Buy milk\r\nand bread\r\n", "TEXT")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives everyone
    // else nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string text;
    EXPECT_TRUE(LoadMemoText(folder, *memo, text, "ALICE", 7)); // the ID in any case
    EXPECT_EQ(text, "Buy milk\nand bread");
}

// A cache that is not this memo's as the server last dated it goes, and the text is fetched.
TEST(MemoText, ForeignOrOutdatedCacheIsDeleted) {
    // Each row departs from the saved memo (alice, 7, 45000.5) in one value, so each check is
    // proved alone.
    const struct {
        const char* name;
        std::string userId;
        int32_t userNo;
        plat::TDateTime date;
    } cases[] = {
        { "another user number", "alice", 8, 45000.5 },
        { "another user ID", "bob", 7, 45000.5 },
        { "another date", "alice", 7, 45001.5 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(SaveMemoText(dir.path(), *Memo(12, 45000.5), "old", "alice", 7));
        // The preset value shows that a refused load leaves the caller's text untouched.
        std::string text = "kept";
        EXPECT_FALSE(LoadMemoText(dir.path(), *Memo(12, c.date), text, c.userId, c.userNo));
        EXPECT_EQ(text, "kept");
        EXPECT_FALSE(PathExists(dir.path() + "/12"));
    }
    TempDir empty;
    std::string text;
    EXPECT_FALSE(LoadMemoText(empty.path(), *Memo(3, 0), text, "alice", 7));
}

TEST(MemoText, StrayFilesGoFoldersAndLinksStay) {
    TempDir dir;
    const std::string folder = dir.path() + "/Memo";
    std::filesystem::create_directories(folder + "/15");
    for (const char* name : { "12", "13", "notes", "012x", "-12" }) {
        ASSERT_TRUE(WriteFileBytes(folder + "/" + name, "x"));
    }
    TempDir outside;
    ASSERT_TRUE(WriteFileBytes(outside.path() + "/target", "mine"));
    // No memo 99 is listed, yet the link must stay, and so must the file it points to.
    std::filesystem::create_symlink(outside.path() + "/target", folder + "/99");
    TMemoList memos;
    memos.push_back(Memo(12, 0));
    memos.push_back(Memo(15, 0));

    DeleteStrayTexts(folder, memos);

    EXPECT_TRUE(PathExists(folder + "/12"));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/15"));
    EXPECT_TRUE(PathExists(folder + "/99"));
    EXPECT_EQ(ReadFileBytes(outside.path() + "/target"), "mine");
    for (const char* name : { "13", "notes", "012x", "-12" }) {
        EXPECT_FALSE(PathExists(folder + "/" + name)) << name;
    }
    // A folder that does not exist must be taken quietly: an exception here would fail the test.
    DeleteStrayTexts(dir.path() + "/missing", memos);
}

/*
 * Checks the rules behind log attachments: which names may become local files, when a local copy
 * is current, the size limit and duplicate names. The remaining tests pin the byte layout of the
 * requests and the round trip of a download run through its record. Expected requests are built
 * independently with a RecordWriter, so a changed field name, type or order shows up as different
 * bytes.
 */
#include "client/detail/srcLogAttachRules.h"

#include "foundation/Unit_FileDir.h"
#include "tests/peer/PeerCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(LogAttachRules, OnlyPlainFileNamesNameALocalFile) {
    // "..x" is usable because just the exact names "." and ".." mean directories. The name with a
    // zero byte needs its explicit length, or the literal would end after "a". 256 characters is
    // one more than common Linux file systems allow.
    const std::pair<std::string, bool> cases[] = {
        { "notes.txt", true }, { "..x", true }, { ".hidden", true }, { "", false }, { ".", false }, { "..", false },
        { "../x", false }, { "a/b", false }, { "a\\b", false }, { std::string("a\0b", 3), false },
        { "tab\there", false }, { std::string(256, 'n'), false },
    };
    for (const auto& [name, usable] : cases) {
        EXPECT_EQ(AttachmentLocalName(name).has_value(), usable) << name;
    }
    // The code page's text becomes the file system's.
    EXPECT_EQ(AttachmentLocalName("caf\xE9.txt"), std::optional<std::string>("caf\xC3\xA9.txt"));
}

TEST(LogAttachRules, ACurrentCopyHasTheSizeAndTheDate) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/a.txt";
    std::ofstream(path) << "12345";
    ASSERT_EQ(SetFileAge(path, 0x58842000), 0);
    EXPECT_TRUE(IsCurrentCopy(path, 5, 0x58842000));
    EXPECT_FALSE(IsCurrentCopy(path, 6, 0x58842000));
    EXPECT_FALSE(IsCurrentCopy(path, 5, 0x58842001 + 1));
    // Size 0 and date -1 resemble the results of a failed lookup, yet a missing file must not
    // count as current.
    EXPECT_FALSE(IsCurrentCopy(dir.path() + "/missing", 0, -1));
}

TEST(LogAttachRules, SizeLimitIsOneGibibyteInclusive) {
    EXPECT_FALSE(AttachSizeError(kAttachSizeLimit));
    EXPECT_FALSE(AttachSizeError(0));
    // One byte over the limit still prints as 1.00 GB, since the text has two decimals.
    EXPECT_EQ(AttachSizeError(kAttachSizeLimit + 1), std::optional<std::string>("Size(1.00 GB) have to be less 1.00 GB"));
    // A 4 GiB file no longer wraps to a few bytes.
    EXPECT_EQ(AttachSizeError((int64_t(4) << 30) + 5), std::optional<std::string>("Size(4.00 GB) have to be less 1.00 GB"));
}

TEST(LogAttachRules, DuplicatesIgnoreLetterCase) {
    // The results are positions in the first list, in its order: a.txt at 0 matches A.TXT, B.png
    // at 1 matches b.PNG, and c.doc has no partner.
    EXPECT_EQ(DuplicateRows({ "a.txt", "B.png", "c.doc" }, { "b.PNG", "x", "A.TXT" }), (std::vector<int> { 0, 1 }));
    EXPECT_TRUE(DuplicateRows({ "a.txt" }, {}).empty());
}

TEST(LogAttachRules, SubmissionAndFetchMatchTheirLayouts) {
    const TAttachTarget target { 2, 1, 3, 6 };
    TStreamData change;
    // The local path of a new file stays out of the request, which carries its name, size and
    // date.
    WriteAttachChangeParams(change, target, { { "new.txt", "/x/new.txt", 12, 0x58842000 } }, { "old.png", "b.doc" });
    peer::RecordWriter files;
    files.Integer(1, "CNT").Short("new.txt").Integer(12).Integer(0x58842000);
    peer::RecordWriter gone;
    gone.Integer(2, "CNT").Short("old.png").Short("b.doc");
    peer::RecordWriter expected;
    expected.Integer(2, "PRJNO").Integer(1, "PARENT").Integer(3, "TASK_NO").Integer(6, "LOG_NO");
    expected.Record(files.Bytes(), "NEW_FILES").Record(gone.Bytes(), "DEL_FILES");
    EXPECT_EQ(change.Stream().Bytes(), expected.Bytes());

    TStreamData list;
    WriteAttachListParams(list, target);
    peer::RecordWriter listed;
    // This layout spells TASKNO and LOGNO where the change request has TASK_NO and LOG_NO. Names
    // are part of the bytes, so the two spellings must not be unified.
    listed.Integer(2, "PRJNO").Integer(1, "PARENT").Integer(3, "TASKNO").Integer(6, "LOGNO");
    EXPECT_EQ(list.Stream().Bytes(), listed.Bytes());

    TStreamData fetch;
    WriteGetLogFileParams(fetch, target, "notes.txt");
    peer::RecordWriter fetched;
    fetched.Integer(2, "PRJNO").Integer(1, "PARENT").Integer(3, "TASKNO").Integer(6, "LOGNO").Short("notes.txt", "FILE");
    EXPECT_EQ(fetch.Stream().Bytes(), fetched.Bytes());
}

TEST(LogAttachRules, DownloadRunSurvivesItsRecord) {
    TAttachRun run;
    run.Confirm = true;
    // Over 255 characters, more than a one-byte length can count.
    run.Path = "/home/u/" + std::string(300, 'p') + "/";
    run.Target = { 2, 1, 3, 6 };
    run.Selected = 3;
    run.Names = { "a.txt", "b.png" };
    TStreamData record;
    WriteAttachRun(record, run);
    const TAttachRun back = ReadAttachRun(record);
    EXPECT_TRUE(back.Confirm);
    EXPECT_EQ(back.Path, run.Path);
    EXPECT_EQ(back.Target.LogNo, 6);
    EXPECT_EQ(back.Target.MainPrjNo, 1);
    EXPECT_EQ(back.Selected, 3);
    EXPECT_EQ(back.Names, run.Names);
}

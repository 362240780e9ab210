/*
 * Exercises the file and folder helpers on a real temporary tree: listing, deleting, moving,
 * sizes, times and the trash. Each test has its own fixture and so its own folder, fills it mostly
 * through Make, and turns short relative names into full paths with P and Ps. After deletions and
 * moves the disk is checked with lstat, so that links are seen as links. Two tests change
 * environment variables and one sets the busy cursor hook, which belong to the whole process and
 * not to the fixture.
 */
#include "foundation/Unit_FileDir.h"

#include "platform/ui/BusyCursor.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Uses lstat, so a link counts as itself: a dangling link exists, and a removed link is seen as
// gone even if its target remains.
bool Exists(const std::string& path) {
    struct stat st { };
    return lstat(path.c_str(), &st) == 0;
}

class FileDirTest : public ::testing::Test {
protected:
    // Creates the files (and their folders) below the temporary folder.
    void Make(std::initializer_list<const char*> files) {
        // A failed ASSERT in here ends only Make; the calling test goes on.
        for (const char* f : files) {
            const std::string path = tmp.file(f);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(path)).path()));
            // The content is the relative name itself, so "small" becomes a file of five bytes,
            // which the size test relies on.
            ASSERT_TRUE(WriteFileBytes(path, f));
        }
    }
    std::string P(const char* name) const { return tmp.file(name); }
    // Keeps the order given, since the listing tests compare order as well as content.
    TStringList Ps(std::initializer_list<const char*> names) const {
        TStringList out;
        for (const char* n : names) {
            out.push_back(tmp.file(n));
        }
        return out;
    }

    TempDir tmp;
};

} // namespace

TEST_F(FileDirTest, ListMatchingFilesInMaskOrder) {
    Make({ "d/b.txt", "d/a.doc", "d/A.TXT", "d/c.txt.doc", "d/README", "d/.hidden.txt",
        "d/sub/deep.txt" });
    // Masks are applied one after another, and each one's matches are sorted by byte value,
    // capitals first, although matching ignores case. "*.*" also takes README, which has no dot,
    // while the hidden file, the subfolder and its content are left out.
    const struct {
        const char* masks;
        TStringList expected;
    } cases[] = {
        { "*.txt;*.doc", Ps({ "d/A.TXT", "d/b.txt", "d/a.doc", "d/c.txt.doc" }) },
        { "*.txt;a.*",
            Ps({ "d/A.TXT", "d/b.txt", "d/A.TXT", "d/a.doc" }) }, // twice when both match
        { "*.*", Ps({ "d/A.TXT", "d/README", "d/a.doc", "d/b.txt", "d/c.txt.doc" }) },
        { "?.doc", Ps({ "d/a.doc" }) },
        { "*.t?t", Ps({ "d/A.TXT", "d/b.txt" }) },
        { "", {} },
        { "nothing*", {} },
    };
    for (const auto& c : cases) {
        TStringList list;
        ListMatchingFiles(P("d"), c.masks, list);
        EXPECT_EQ(list, c.expected) << c.masks;
    }
    // Results are appended, so a missing folder leaves the earlier entries in place.
    TStringList list = { "kept" };
    ListMatchingFiles(P("missing"), "*.*", list);
    EXPECT_EQ(list, TStringList { "kept" });
}

TEST_F(FileDirTest, RecursiveListingsOrder) {
    Make({ "r/1.txt", "r/a/2.txt", "r/a/x/3.txt", "r/b/4.txt" });
    TStringList files;
    ListFilesRecursive(P("r"), "*.txt", files, true);
    // A folder's own files come before those of its subfolders.
    EXPECT_EQ(files, Ps({ "r/1.txt", "r/a/2.txt", "r/a/x/3.txt", "r/b/4.txt" }));
    files.clear();
    ListFilesRecursive(P("r"), "*.txt", files, false);
    EXPECT_EQ(files, Ps({ "r/1.txt" }));

    TStringList folders;
    ListSubfoldersRecursive(P("r"), folders, true);
    EXPECT_EQ(folders, Ps({ "r/a/x", "r/a", "r/b" })); // deeper first
    folders.clear();
    EXPECT_EQ(ListSubfolders(P("r"), folders), 2);
    EXPECT_EQ(folders, Ps({ "r/a", "r/b" }));
    EXPECT_EQ(ListSubfolders("", folders), 0);
}

TEST_F(FileDirTest, DeleteFolderTree) {
    Make({ "t/f.txt", "t/a/g.txt", "t/a/b/h", "t/c/i" });
    EXPECT_TRUE(DeleteFolderTree(P("t")));
    EXPECT_FALSE(Exists(P("t")));
    // The tree is gone by now; a missing folder and an empty path both count as failure.
    EXPECT_FALSE(DeleteFolderTree(P("t")));
    EXPECT_FALSE(DeleteFolderTree(""));
}

TEST_F(FileDirTest, DeleteFolderTreeKeepsAHiddenFileAndWhatHoldsIt) {
    Make({ "t/a/f.txt", "t/a/b/.hidden", "t/c/g.txt" });
    // False here means partly done: the hidden file blocks its own chain of folders, yet the
    // ordinary files are deleted, even in the sibling branch t/c.
    EXPECT_FALSE(DeleteFolderTree(P("t")));
    EXPECT_TRUE(Exists(P("t/a/b/.hidden")));
    EXPECT_TRUE(Exists(P("t/a/b")));
    EXPECT_TRUE(Exists(P("t/a")));
    EXPECT_TRUE(Exists(P("t")));
    EXPECT_FALSE(Exists(P("t/a/f.txt")));
    EXPECT_FALSE(Exists(P("t/c/g.txt")));
}

TEST_F(FileDirTest, DeletesNeverFollowLinks) {
    Make({ "outside/keep.txt", "t/own.txt" });
    ASSERT_EQ(symlink(P("outside").c_str(), P("t/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(P("outside/keep.txt").c_str(), P("t/filelink").c_str()), 0);
    ASSERT_EQ(symlink(P("outside").c_str(), P("tlink").c_str()), 0);

    // A link given as the root is refused outright.
    EXPECT_FALSE(DeleteFolderTree(P("tlink")));
    EXPECT_FALSE(DeleteFolderTree(P("t"))); // the link to a folder stays, so does t
    EXPECT_TRUE(Exists(P("outside/keep.txt")));
    // A link to a file is removed like a file, without touching its target.
    EXPECT_FALSE(Exists(P("t/filelink")));
    EXPECT_FALSE(Exists(P("t/own.txt")));
    EXPECT_TRUE(Exists(P("t/dirlink")));
}

TEST_F(FileDirTest, DeleteSubfoldersKeepsTheFolderAndItsFiles) {
    Make({ "s/top.txt", "s/a/1", "s/b/c/2" });
    EXPECT_TRUE(DeleteSubfolders(P("s")));
    EXPECT_TRUE(Exists(P("s/top.txt")));
    EXPECT_FALSE(Exists(P("s/a")));
    EXPECT_FALSE(Exists(P("s/b")));
    EXPECT_FALSE(DeleteSubfolders(P("missing")));
}

TEST_F(FileDirTest, ForceFoldersReportsWhetherTheFolderExists) {
    Make({ "plain" });
    EXPECT_TRUE(ForceFolders(P("x/y/z")));
    EXPECT_TRUE(FolderExists(P("x/y/z")));
    // An existing folder is a success too, and a trailing slash does no harm.
    EXPECT_TRUE(ForceFolders(P("x/y/z/")));
    // A plain file in the middle of the path can't hold a folder.
    EXPECT_FALSE(ForceFolders(P("plain/sub")));
    EXPECT_FALSE(ForceFolders(""));
    EXPECT_FALSE(FolderExists(P("plain")));
}

TEST_F(FileDirTest, MoveFolder) {
    Make({ "old/f", "taken/g" });
    // An existing target is refused, so nothing is merged into it, and old is still there for the
    // next move.
    EXPECT_FALSE(MoveFolder(P("old"), P("taken")));
    EXPECT_TRUE(MoveFolder(P("old"), P("new")));
    EXPECT_TRUE(Exists(P("new/f")));
    // old was renamed by the move above, so there is no source left.
    EXPECT_FALSE(MoveFolder(P("old"), P("other")));
}

TEST_F(FileDirTest, FileSizes) {
    Make({ "small" });
    const std::string big = P("big");
    const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0); // sparse: 5 GiB without the disk space
    close(fd);
    EXPECT_EQ(GetFileSize64(big), 5LL << 30);
    // Only the low 32 bits are kept: 5 GiB less 4 GiB leaves 1 GiB.
    EXPECT_EQ(GetFileSize32(big), 1u << 30);
    EXPECT_EQ(GetFileSize64(P("small")), 5);
    EXPECT_EQ(GetFileSize32(P("small")), 5u);
    // Failure is -1 in the 64-bit form but 0 in the 32-bit one; a folder counts as a failure as
    // well.
    EXPECT_EQ(GetFileSize64(P("missing")), -1);
    EXPECT_EQ(GetFileSize32(P("missing")), 0u);
    EXPECT_EQ(GetFileSize64(tmp.path()), -1);
}

// One status read per entry must still give what the per-path helpers give.
TEST_F(FileDirTest, ListFolderFilesAgreesWithThePathHelpers) {
    Make({ "f/b.txt", "f/.hidden", "f/sub/inner.txt" });
    // dirlink leads to a folder and must be dropped like one, while a-link and dangling must stay,
    // so the listing has to look at what a link points to.
    ASSERT_EQ(symlink(P("f/sub").c_str(), P("f/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(P("f/b.txt").c_str(), P("f/a-link").c_str()), 0);
    ASSERT_EQ(symlink(P("f/gone").c_str(), P("f/dangling").c_str()), 0);
    // Readable or not by mode, for whoever runs the test; root also sees another's file.
    Make({ "f/no-bits", "f/write-only", "f/read-only", "f/theirs" });
    ASSERT_EQ(chmod(P("f/no-bits").c_str(), 0), 0);
    ASSERT_EQ(chmod(P("f/write-only").c_str(), 0200), 0);
    ASSERT_EQ(chmod(P("f/read-only").c_str(), 0400), 0);
    // Giving a file to another owner takes root. For other users it stays an ordinary file, so the
    // expected names don't change.
    if (getuid() == 0) {
        ASSERT_EQ(chown(P("f/theirs").c_str(), 4321, 4321), 0);
        ASSERT_EQ(chmod(P("f/theirs").c_str(), 0600), 0);
    }
    const auto files = ListFolderFiles(P("f"));
    std::vector<std::string> names;
    for (const TFolderFile& file : files) {
        names.push_back(file.Name);
        const std::string path = P("f") + "/" + file.Name;
        // The expected values come from the per-path helpers instead of constants, so the dangling
        // link is covered by whatever they report for it.
        EXPECT_EQ(file.Size, GetFileSize64(path)) << file.Name;
        TFileTime time {};
        EXPECT_EQ(file.HasTime, GetLastWriteFileTime(path, time)) << file.Name;
        if (file.HasTime) {
            EXPECT_EQ(file.WriteTime.low, time.low) << file.Name;
            EXPECT_EQ(file.WriteTime.high, time.high) << file.Name;
        }
    }
    // Byte order again, but unlike the mask listing this one includes the hidden file.
    EXPECT_EQ(names,
        (std::vector<std::string> { ".hidden", "a-link", "b.txt", "dangling", "no-bits",
            "read-only", "theirs", "write-only" }));
    EXPECT_TRUE(ListFolderFiles(P("missing")).empty());
}

// Big enough for the status reads to be split: subfolders spread through every share
// drop out, and every kept entry keeps its own size.
TEST_F(FileDirTest, ListFolderFilesOfABigFolderDropsSubfoldersInEveryShare) {
    // Indexes 0, 5000, 10000 and 15000 become folders, hence Count - 4 files. Adding 100000 gives
    // every name six digits, so name order equals number order and the index can be read back from
    // the name.
    constexpr int Count = 17000;
    std::filesystem::create_directories(P("big"));
    for (int i = 0; i < Count; ++i) {
        const std::string name = P("big") + "/" + std::to_string(100000 + i);
        if (i % 5000 == 0) {
            std::filesystem::create_directory(name);
        } else {
            std::ofstream(name) << std::string(size_t(i % 7), 'x');
        }
    }
    const auto files = ListFolderFiles(P("big"));
    ASSERT_EQ(files.size(), size_t(Count - 4));
    for (const TFolderFile& file : files) {
        // With the index taken from the name, a size attached to the wrong entry shows up: 16999
        // must have 16999 % 7 = 3 bytes. ASSERT stops at the first mismatch instead of reporting
        // thousands.
        const int i = std::stoi(file.Name) - 100000;
        ASSERT_NE(i % 5000, 0) << file.Name;
        ASSERT_EQ(file.Size, i % 7) << file.Name;
    }
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
        [](const TFolderFile& a, const TFolderFile& b) { return a.Name < b.Name; }));
}

TEST_F(FileDirTest, FileTimesUnderDaylightSaving) {
    ScopedEnv tz("TZ", "Europe/Berlin");
    Make({ "f" });
    const std::string f = P("f");
    // Packs a local time into the 32-bit DOS form, which counts seconds in twos, so the ages below
    // use even seconds to read back exactly. Both conversions are dereferenced unchecked, so the
    // time must be valid and within the DOS range.
    auto dos = [](int y, int mo, int d, int h, int mi, int s) {
        return static_cast<int32_t>(
            *plat::DateTimeToDosDateTime(*plat::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 })));
    };
    // Winter, the last step before the spring change, the first after it, summer.
    for (int32_t age : { dos(2024, 1, 15, 8, 30, 0), dos(2024, 3, 31, 1, 59, 58),
             dos(2024, 3, 31, 3, 0, 0), dos(2024, 7, 1, 12, 0, 2) }) {
        EXPECT_EQ(SetFileAge(f, age), 0);
        EXPECT_EQ(GetFileAge(f), age);
    }
    // A date-time goes through the DOS form: odd seconds round down.
    EXPECT_TRUE(SetFileDateTime(f, *plat::TryEncodeDateTime({ 2024, 7, 1, 12, 0, 5, 0 })));
    EXPECT_EQ(GetFileAge(f), dos(2024, 7, 1, 12, 0, 4));
    // DOS dates begin in 1980, so this one can't be expressed.
    EXPECT_FALSE(SetFileDateTime(f, *plat::TryEncodeDate(1979, 1, 1)));

    EXPECT_EQ(GetFileAge(P("missing")), -1);
    EXPECT_NE(SetFileAge(P("missing"), dos(2024, 1, 1, 0, 0, 0)), 0);
    // An age of 0 has month 0 and day 0, which is no date; the result is an errno value, not just
    // a flag.
    EXPECT_EQ(SetFileAge(f, 0), EINVAL);

    // The UTC file time to 100 ns, and its local date-time: 2024-10-27 00:30:00.5 UTC is
    // 02:30:00.5 summer time.
    const TFileTime ft
        = TFileTime::FromValue((1'729'989'000ULL + 11'644'473'600ULL) * 10'000'000 + 5'000'000);
    // ft counts 100 ns ticks from 1601: Unix seconds plus the 11,644,473,600 seconds from 1601 to
    // 1970, times ten million, plus 5,000,000 ticks for the half second.
    EXPECT_TRUE(SetLastWriteFileTime(f, ft));
    TFileTime read;
    EXPECT_TRUE(GetLastWriteFileTime(f, read));
    EXPECT_EQ(read, ft);
    // Berlin's clocks go back at 01:00 UTC on this day, so local 02:30 occurs twice; this is the
    // first, still two hours ahead of UTC.
    const plat::DateTimeParts local = plat::DecodeDateTime(FileTimeToLocalDateTime(read));
    EXPECT_EQ((std::vector<int> { local.year, local.month, local.day, local.hour, local.minute,
                  local.second, local.msec }),
        (std::vector<int> { 2024, 10, 27, 2, 30, 0, 500 }));
    // A value too large to convert falls back to 1900-01-01.
    EXPECT_EQ(
        FileTimeToLocalDateTime(TFileTime::FromValue(~0ULL)), *plat::TryEncodeDate(1900, 1, 1));

    // A failed read must leave the caller's variable alone; 42 is a mark that would reveal a
    // write.
    TFileTime untouched = TFileTime::FromValue(42);
    EXPECT_FALSE(GetLastWriteFileTime(P("missing"), untouched));
    EXPECT_EQ(untouched.Value(), 42u);
    EXPECT_FALSE(SetLastWriteFileTime(P("missing"), ft));
    EXPECT_TRUE(GetLastWriteFileTime(tmp.path(), untouched)); // folders have one too
}

TEST_F(FileDirTest, TrailingSlash) {
    // Despite the name, the character added is '/'. An empty path stays empty, since a slash would
    // turn it into the root.
    EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(AddTrailingBackslash(""), "");
}

TEST_F(FileDirTest, DeleteToRecycleBin) {
    // The trash folder is found through these variables, so pointing them into the temporary
    // folder keeps the test out of the user's own trash.
    ScopedEnv home("HOME", tmp.path());
    ScopedEnv data("XDG_DATA_HOME", P("data"));
    Make({ "folder/f" });
    EXPECT_TRUE(DeleteToRecycleBin(P("folder") + "/"));
    EXPECT_FALSE(Exists(P("folder")));
    EXPECT_TRUE(Exists(P("data/Trash/files/folder/f")));
    EXPECT_FALSE(DeleteToRecycleBin(P("folder")));
    EXPECT_FALSE(DeleteToRecycleBin(""));
}

// The hourglass goes up once an entry lands at index 100 of the list, on the GUI thread only,
// and is always taken down again.
TEST_F(FileDirTest, GuiLongListingShowsTheHourglassOnTheGuiThreadOnly) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(P("many"))));
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(WriteFileBytes(tmp.file("many/f" + std::to_string(1000 + i) + ".txt"), "x"));
    }
    // What counts is an entry landing exactly at index 100, not a long list: one that already
    // holds 150 entries never passes that index. The mask f1000.txt matches a single file, so
    // those rows add one entry at a chosen index.
    const struct {
        const char* name;
        const char* masks;
        size_t alreadyListed;
        bool onWorker;
        int shown;
        bool hooked = true;
    } cases[] = {
        { "150 entries", "*.txt", 0, false, 1 },
        { "the entry at index 99", "f1000.txt", 99, false, 0 },
        { "the entry at index 100", "f1000.txt", 100, false, 1 },
        { "past index 100 already", "f1000.txt", 150, false, 0 },
        { "150 entries on a worker", "*.txt", 0, true, 0 },
        { "150 entries with no cursor installed", "*.txt", 0, false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetBusyCursorHook(c.hooked ? TBusyCursorHook(&plat::BusyCursor::Hold) : nullptr);
        TStringList list(c.alreadyListed, "earlier");
        // The counter runs on across the cases, so only the difference is compared.
        const int before = plat::BusyCursor::TimesShown();
        if (c.onWorker) {
            std::thread worker([&] { ListMatchingFiles(P("many"), c.masks, list); });
            // Joined before the checks, since they read the list the worker fills.
            worker.join();
        } else {
            ListMatchingFiles(P("many"), c.masks, list);
        }
        EXPECT_EQ(plat::BusyCursor::TimesShown() - before, c.shown);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The '*' masks add all 150 files, the others just one.
        EXPECT_EQ(list.size(), c.alreadyListed + (c.masks[0] == '*' ? 150 : 1));
    }
    // The hook is global, so it is cleared for later tests. The loop above uses only EXPECT, so a
    // failed check there doesn't skip this line.
    SetBusyCursorHook(nullptr);
}

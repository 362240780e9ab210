/*
 * Checks that each state file of the client, when damaged, reads exactly like a missing one and
 * leaves one error line naming it. A table gives every file a function that produces intact bytes
 * and one that reads a path and sums up the result as a string. The loop first takes the result
 * for a missing file, then proves that the intact file gives another one, and then damages the
 * file in each way and compares. The log is opened anew around every damaged read, so its lines
 * belong to that read alone.
 */
#include "client/detail/srcPrjTaskLogRules.h"
#include "client/repository/srcRepoFilterData.h"
#include "client/repository/srcRepoUI.h"
#include "client/session/MessengerTreeRoleGroup.h"
#include "client/session/MessengerTreeView.h"
#include "client/session/srcSavedStrings.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/client/RepoFixtures.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTreeWidget>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Ways a file the program wrote is found torn after a crash, a full disk or a hand.
struct TornKind {
    const char* name;
    // Puts the damaged form at path, which the caller has cleared. It returns void because
    // ASSERT_TRUE needs that; a failed assertion leaves only this function, not the test.
    std::function<void(const std::string& path, const std::string& whole)> make;
};

const TornKind tornKinds[] = {
    { "cut in half",
        [](const std::string& path, const std::string& whole) {
            ASSERT_TRUE(WriteFileBytes(path, whole.substr(0, whole.size() / 2)));
        } },
    { "every bit flipped",
        [](const std::string& path, const std::string& whole) {
            std::string bytes = whole;
            // Flipping keeps the length, so a reader cannot notice this damage by the size.
            for (char& c : bytes) {
                c = static_cast<char>(~c);
            }
            ASSERT_TRUE(WriteFileBytes(path, bytes));
        } },
    { "empty",
        [](const std::string& path, const std::string&) {
            ASSERT_TRUE(WriteFileBytes(path, ""));
        } },
    { "a folder",
        [](const std::string& path, const std::string&) {
            // Here the path exists but cannot be read as a file.
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        } },
    { "a huge length at the end",
        [](const std::string& path, const std::string& whole) {
            // The intact record stays in front, so a reader that keeps what it took in before the
            // bad tail gives a result other than none and fails the test.
            ASSERT_TRUE(
                WriteFileBytes(path, whole + std::string("\x08\xF0\xFF\xFF\x7F", 5) + "xy"));
        } },
};

// One state file the client reads: how to write it whole, what a reader makes of it, and
// the ways of its own record to be torn besides the kinds every file has.
struct StateFile {
    const char* name;
    std::function<std::string()> whole;
    // Returning a string lets one loop compare files of quite different content. The text only has
    // to differ between an intact and a missing file.
    std::function<std::string(const std::string& path)> read;
    std::vector<TornKind> own = {};
};

TEST(StateFiles, ATornFileIsReadAsNoneAndTheLogNamesIt) {
    testsupport::TempDir state;
    TRepoUIProc repo(repotest::LoginOf(peer::sample::BobNo, "bob", false, {}), state.path());
    repo.SetProjectFolder(5);
    auto owned = std::make_unique<TRepoRootInfo>();
    owned->No = 1;
    owned->Name = "Docs";
    // The repository owns the root from here on; the plain pointer stays in use for saving and
    // loading below.
    TRepoRootInfo* root = repo.AddRoot(std::move(owned));
    // Built after the project folder is set and the root added, as the path comes from the
    // repository.
    const std::string rootFile = repo.GetRootFolder(1) + "__root__.rpo";
    QTreeWidget view;

    const StateFile files[] = {
        { "__root__.rpo",
            [&] {
                root->LocalHome = "/home/bob/Docs/";
                // EXPECT_TRUE is used because the function returns a string, and the ASSERT macros
                // compile only in functions returning void.
                EXPECT_TRUE(repo.SaveRootState(*root));
                return ReadFileBytes(rootFile);
            },
            [&](const std::string&) {
                // Cleared first, so the home left over from saving cannot pass for one that was
                // loaded. The path argument is ignored, as the repository finds the file itself.
                root->LocalHome.clear();
                return repo.LoadRootState(*root) ? root->LocalHome : std::string("none");
            },
            { { "a whole record without PATH",
                [](const std::string& path, const std::string&) {
                    // This record is well formed and names the right user, but lacks the one field
                    // the reader is after, so it must count as torn too.
                    TStreamData record;
                    record.WriteIntegerByName(peer::sample::BobNo, "USER_NO");
                    record.WriteStringByName("bob", "USER_ID");
                    ASSERT_TRUE(WriteFileBytes(path, record.Stream().Bytes()));
                } } } },
        { "__filter_preset__.dat",
            [] {
                TRepoFilters presets;
                auto preset = std::make_unique<TRepoFilterData>();
                preset->Name = "Scans";
                presets.Add(std::move(preset));
                TStreamData record;
                presets.SaveToStream(record);
                return record.Stream().Bytes();
            },
            [](const std::string& path) {
                TRepoFilters presets;
                presets.LoadFromFile(path);
                return std::to_string(presets.GetCount());
            } },
        { "log state",
            [] {
                testsupport::TempDir scratch;
                // The program's own writer produces the bytes, and they are read back before the
                // scratch folder goes away at the return.
                EXPECT_TRUE(WriteLogStateFile(scratch.file("s"), { 45000, 12 }));
                return ReadFileBytes(scratch.file("s"));
            },
            [](const std::string& path) {
                const TLogState s = ReadLogStateFile(path);
                // Both fields go into the result, so a reader that keeps just one of them from a
                // torn file is noticed.
                return std::to_string(s.DeletedDate) + "/" + std::to_string(s.ReadNo);
            } },
        { "Address.lst",
            [] {
                testsupport::TempDir scratch;
                TSavedStrings list;
                list.Strings = { "wqn:\\1", "wqr:\\Docs" };
                // The same 7 is passed again when the list is loaded.
                EXPECT_TRUE(list.SaveToFile(scratch.file("a"), 7));
                return ReadFileBytes(scratch.file("a"));
            },
            [](const std::string& path) {
                TSavedStrings list;
                list.LoadFromFile(path, 7);
                return std::to_string(list.Strings.size());
            } },
        { "Users.dat", [] { return peer::SampleUsersFile(); },
            [&](const std::string& path) {
                TMessengerTree users(view);
                // Every read uses a new tree object, so no users from an earlier read can be
                // counted.
                users.LoadFromFile(path);
                return std::to_string(users.UserCount());
            } },
        { "Groups.dat", [] { return peer::SampleGroupsFile(); },
            [&](const std::string& path) {
                TRoleGroupTree groups(&view);
                groups.LoadFromFile(path);
                return std::to_string(groups.NodeCount());
            } },
        { "Classid.dat", [] { return peer::SampleClassesFile(); },
            [](const std::string& path) {
                TTaskClassIDFile classes;
                classes.LoadFromFile(path);
                return std::to_string(classes.Classes.Count());
            } },
    };

    for (const StateFile& file : files) {
        SCOPED_TRACE(file.name);
        // Has to run before the path is cleared: for __root__.rpo, producing the bytes also writes
        // the real file, which would spoil the result for a missing one.
        const std::string whole = file.whole();
        testsupport::TempDir folder;
        const std::string path
            = file.name == std::string("__root__.rpo") ? rootFile : folder.file(file.name);
        std::remove(path.c_str());
        const std::string none = file.read(path);
        ASSERT_TRUE(WriteFileBytes(path, whole));
        // Without this check, a reader that never loads anything would pass all the comparisons
        // below.
        ASSERT_NE(file.read(path), none) << "the whole file is read";
        std::vector<TornKind> kinds(std::begin(tornKinds), std::end(tornKinds));
        kinds.insert(kinds.end(), file.own.begin(), file.own.end());
        for (const TornKind& kind : kinds) {
            SCOPED_TRACE(kind.name);
            // The previous kind may have left a folder or a file. The first call removes a folder
            // with its content, the second a file.
            QDir(QString::fromStdString(path)).removeRecursively();
            std::remove(path.c_str());
            kind.make(path, whole);
            testsupport::TempDir logs;
            OpenLog(logs.path(), "");
            // EXPECT rather than ASSERT, so that the log is still closed after a mismatch, before
            // its folder is deleted.
            EXPECT_EQ(file.read(path), none);
            OpenLog("", "");
            const std::vector<std::string> lines = nettest::ErrorLines(logs.path());
            // Must stop the test on failure, because the next line reads the first entry.
            ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
            EXPECT_NE(lines[0].find("Fail Load " + path + " : "), std::string::npos) << lines[0];
        }
        QDir(QString::fromStdString(path)).removeRecursively();
        std::remove(path.c_str());
    }
}

} // namespace

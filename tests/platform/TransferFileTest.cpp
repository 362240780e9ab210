#include "platform/core/TransferFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ReadFileBytes;
using testsupport::TakesUnnamedFiles;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

QStringList Entries(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A child process opens the file, writes part of it and is killed in the middle.
void KilledMidFile(const std::string& folder, bool named) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto file = named ? plat::TransferFile::OpenNamedIn(folder, ".~")
                          : plat::TransferFile::OpenIn(folder, ".~");
        if (file) {
            const std::string part(1 << 20, 'x');
            [[maybe_unused]] const ssize_t n = ::write(file->Fd(), part.data(), part.size());
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace

// A transfer killed in the middle of its file leaves nothing once the next one into the folder
// has begun: an unnamed file leaves nothing at all, a named one only until the sweep.
TEST(TransferFile, AKilledTransferLeavesNothing) {
    // The named case first: a file system without unnamed files skips only the other.
    for (const bool named : { true, false }) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        TempDir dir;
        ASSERT_TRUE(WriteFileBytes(dir.file(".~keeps.txt"), "not ours")); // not of the pattern
        if (!named && !TakesUnnamedFiles(dir.path())) {
            GTEST_SKIP() << "the file system of the temporary folder has no unnamed files";
        }
        KilledMidFile(dir.path(), named);
        EXPECT_EQ(Entries(dir.path()).size(), named ? 2 : 1) << Entries(dir.path()).join(' ').toStdString();
        plat::SweepStaleTransferFiles(dir.path(), ".~");
        EXPECT_EQ(Entries(dir.path()), QStringList { ".~keeps.txt" });
    }
}

// The sweep leaves the file of a transfer still under way, and a file never placed goes with
// its transfer.
TEST(TransferFile, TheSweepLeavesALiveTransferAndAnUnplacedFileGoes) {
    TempDir dir;
    {
        auto live = plat::TransferFile::OpenNamedIn(dir.path(), ".~");
        ASSERT_TRUE(live);
        ASSERT_EQ(Entries(dir.path()).size(), 1);
        plat::SweepStaleTransferFiles(dir.path(), ".~");
        EXPECT_EQ(Entries(dir.path()).size(), 1) << "a live transfer's file was swept";
    }
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// Whole, the file takes its name, replacing a file there, and nothing else stays.
TEST(TransferFile, APlacedFileTakesItsNameAndReplacesTheOldOne) {
    for (const bool named : { false, true }) {
        for (const bool replaces : { false, true }) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (replaces ? ", replaces" : ""));
            TempDir dir;
            const std::string target = dir.file("doc.txt");
            if (replaces) {
                ASSERT_TRUE(WriteFileBytes(target, "old bytes"));
            }
            auto file = named ? plat::TransferFile::OpenNamedIn(dir.path(), ".~")
                              : plat::TransferFile::OpenIn(dir.path(), ".~");
            ASSERT_TRUE(file);
            ASSERT_EQ(::write(file->Fd(), "new", 3), 3);
            ASSERT_TRUE(file->Place(target));
            EXPECT_TRUE(file->Close());
            file.reset();
            EXPECT_EQ(ReadFileBytes(target), "new");
            EXPECT_EQ(Entries(dir.path()), QStringList { "doc.txt" });
        }
    }
}

// The named file is the prefix's pattern in the folder, with or without its slash; a prefix
// that would leave the folder, or no folder, is refused before anything is made.
TEST(TransferFile, TheNameKeepsToThePrefixAndTheFolder) {
    TempDir dir;
    for (const std::string& folder : { dir.path(), dir.path() + "/" }) {
        auto file = plat::TransferFile::OpenNamedIn(folder, ".~");
        ASSERT_TRUE(file);
        const QStringList names = Entries(dir.path());
        ASSERT_EQ(names.size(), 1);
        EXPECT_TRUE(QRegularExpression(R"(^\.~[A-Za-z0-9]{6}\.tmp$)").match(names.front()).hasMatch())
            << names.front().toStdString();
    }
    for (const bool named : { false, true }) {
        for (const auto& [folder, prefix] : { std::pair { dir.path(), "../x" },
                 std::pair { dir.path(), "a/b" }, std::pair { std::string(), ".~" } }) {
            SCOPED_TRACE(folder + " " + prefix);
            errno = 0;
            auto file = named ? plat::TransferFile::OpenNamedIn(folder, prefix)
                              : plat::TransferFile::OpenIn(folder, prefix);
            EXPECT_FALSE(file);
            EXPECT_EQ(errno, EINVAL);
        }
    }
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// A file that replaces another is whole and stands beside it before the old one is put away,
// so that nothing that can still fail comes after the old file went; an old file that will
// not go stays as it was, and no file is asked about where there was none.
TEST(TransferFile, PlacingOverAFilePutsTheOldOneAwayOnlyWhenTheNewOneStandsBesideIt) {
    const struct {
        bool named;
        bool old; // a file at the target
        bool retires; // what putting it away answers
        const char* left; // the target's bytes afterwards
    } cases[] = {
        { false, false, true, "new" },
        { false, true, true, "new" },
        { true, true, true, "new" },
        { false, true, false, "old bytes" },
        { true, true, false, "old bytes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named ? "named" : "unnamed") + (c.old ? ", old file" : "")
            + (c.retires ? "" : ", kept"));
        TempDir dir;
        TempDir away;
        const std::string target = dir.file("doc.txt");
        if (c.old) {
            ASSERT_TRUE(WriteFileBytes(target, "old bytes"));
        }
        auto file = c.named ? plat::TransferFile::OpenNamedIn(dir.path(), ".~")
                            : plat::TransferFile::OpenIn(dir.path(), ".~");
        ASSERT_TRUE(file);
        ASSERT_EQ(::write(file->Fd(), "new", 3), 3);
        int asked = 0;
        QStringList beside; // what else the folder held, whole, when the old file was to go
        const auto retire = [&](const std::string& path) {
            ++asked;
            EXPECT_EQ(path, target);
            for (const QString& name : Entries(dir.path())) {
                if (name != "doc.txt") {
                    beside << name + "=" + QString::fromStdString(ReadFileBytes(dir.file(name.toStdString())));
                }
            }
            return c.retires && std::rename(path.c_str(), away.file("doc.txt").c_str()) == 0;
        };
        EXPECT_EQ(file->PlaceOver(target, retire), c.retires);
        EXPECT_TRUE(file->Close());
        file.reset();
        EXPECT_EQ(asked, c.old ? 1 : 0);
        if (c.old) {
            ASSERT_EQ(beside.size(), 1);
            EXPECT_TRUE(beside.front().endsWith("=new")) << beside.front().toStdString();
        }
        EXPECT_EQ(ReadFileBytes(target), c.left);
        EXPECT_EQ(Entries(dir.path()), QStringList { "doc.txt" });
        EXPECT_EQ(ReadFileBytes(away.file("doc.txt")), c.old && c.retires ? "old bytes" : "");
    }
}

/*
 * Checks that a file is replaced as a whole through a temporary file beside it, named after the
 * target with a leading dot and the ending .writing. The tests put a killed writer's leftover, a
 * foreign link or a folder in the way. Then they look at the target, its neighbours and the
 * temporary name: a rewrite must succeed or leave nothing behind.
 */
#include "platform/core/AtomicFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::PathExists;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A writer killed between creating its temporary file and the rename: the child takes the
// temporary file as a writer does, writes half of it and dies.
void KillAWriterHalfWay(const std::string& temp) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(temp.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd >= 0 && flock(fd, LOCK_EX) == 0 && write(fd, "half", 4) == 4) {
            // SIGKILL gives the child no chance to clean up, so the half-written file stays, while
            // its lock goes with the process.
            kill(getpid(), SIGKILL);
        }
        // Reached when a step above failed; the parent then sees a normal exit and its WIFSIGNALED
        // check fails. _exit keeps the child from running the test program's own exit handlers.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(AtomicFileTest, TheNextRewriteTakesOverWhatAKilledOneLeftAndNothingElse) {
    TempDir dir;
    const std::string target = dir.file("Client.cfg");
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    // Differs from the 0600 of the leftover, so the mode check at the end shows that the target's
    // mode outlives the rewrites.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    KillAWriterHalfWay(dir.file(".Client.cfg.writing"));
    // A fatal failure inside the helper returns from the helper alone, so the leftover is checked
    // here before going on.
    ASSERT_TRUE(PathExists(dir.file(".Client.cfg.writing")));
    // Files that are not the temporary file of this target.
    const char* others[] = { ".Position.cfg.writing", ".tmp-Ab12Cd", "Client.cfg.writing",
        ".Client.cfg.writing.bak", "Client.cfg~" };
    for (const char* other : others) {
        // Each neighbour holds its own name, so a changed or swapped file shows up below.
        ASSERT_TRUE(WriteFileBytes(dir.file(other), other));
    }

    // The first round meets the leftover, the second a clean folder. "new" is shorter than "half":
    // written over it without truncation, it would read "newf".
    for (const char* bytes : { "new", "newer" }) {
        ASSERT_TRUE(plat::WriteFileAtomic(target, bytes));
        EXPECT_EQ(ReadFileBytes(target), bytes);
        EXPECT_FALSE(PathExists(dir.file(".Client.cfg.writing")));
    }
    struct stat st { };
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    for (const char* other : others) {
        EXPECT_EQ(ReadFileBytes(dir.file(other)), other) << other;
    }
}

// Someone else's file linked under the temporary name is never written through.
TEST(AtomicFileTest, ALinkUnderTheTemporaryNameLeavesItsFileAlone) {
    // A hard link is the same file under a second name, so refusing to follow symbolic links would
    // not cover it; both kinds are tried.
    for (const bool symbolic : { false, true }) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        TempDir dir;
        const std::string victim = dir.file("victim");
        const std::string temp = dir.file(".Position.cfg.writing");
        ASSERT_TRUE(WriteFileBytes(victim, "precious"));
        ASSERT_EQ(
            symbolic ? symlink(victim.c_str(), temp.c_str()) : link(victim.c_str(), temp.c_str()),
            0);

        ASSERT_TRUE(plat::WriteFileAtomic(dir.file("Position.cfg"), "positions"));

        EXPECT_EQ(ReadFileBytes(dir.file("Position.cfg")), "positions");
        EXPECT_EQ(ReadFileBytes(victim), "precious");
        EXPECT_FALSE(PathExists(temp));
    }
}

TEST(AtomicFileTest, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string target = dir.file("Client.cfg");
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    // The folder of the first path does not exist, and the second path ends in a slash and so
    // names no file.
    EXPECT_FALSE(plat::WriteFileAtomic(dir.file("missing/Client.cfg"), "x"));
    EXPECT_FALSE(plat::WriteFileAtomic(dir.file("folder/"), "x"));
    // The target is a folder: the rename fails.
    ASSERT_EQ(mkdir(dir.file("Folder.cfg").c_str(), 0700), 0);
    EXPECT_FALSE(plat::WriteFileAtomic(dir.file("Folder.cfg"), "x"));
    // By the time the rename fails the temporary file has been written, so the failure path has to
    // remove it.
    EXPECT_FALSE(PathExists(dir.file(".Folder.cfg.writing")));
    EXPECT_EQ(ReadFileBytes(target), "old");
}

} // namespace

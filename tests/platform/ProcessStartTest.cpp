// Starting a program: the call returns at once, and a failure names the system's reason
// and the command line.
#include "platform/core/ProcessStart.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(ProcessStart, StartsWithoutWaitingAndPassesArguments) {
    testsupport::TempDir dir;
    const std::string script = dir.file("child.sh");
    const std::string release = dir.file("release");
    const std::string marker = dir.file("marker");
    // The program ends only when the test lets it.
    std::ofstream(script) << "#!/bin/sh\n" + testsupport::ShellWaitFor(release)
            + "echo \"$1\" > \"$2\".part && mv \"$2\".part \"$2\"\n";
    ::chmod(script.c_str(), 0755);
    RunCommandLine(script, { "two words", marker });
    EXPECT_FALSE(testsupport::PathExists(marker)) << "returned only after the program ended";
    ASSERT_TRUE(testsupport::WriteFileBytes(release, ""));
    for (int i = 0; i < testsupport::kHangGuardMs / 20 && !testsupport::PathExists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(testsupport::ReadFileBytes(marker), "two words\n");
}

TEST(ProcessStart, FailureTextIsTheReasonThenTheCommandLine) {
    testsupport::TempDir dir;
    const std::string notRunnable = dir.file("plain");
    std::ofstream(notRunnable) << "text";
    ::chmod(notRunnable.c_str(), 0644);
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        { dir.file("missing"), "No such file or directory" },
        { notRunnable, "Permission denied" },
    };
    for (const auto& c : cases) {
        try {
            RunCommandLine(c.path);
            ADD_FAILURE() << c.path << " started";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.reason + "\r\n" + c.path);
        }
    }
}

} // namespace

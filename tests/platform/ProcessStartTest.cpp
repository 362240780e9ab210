// Starting a program: the call returns at once, and a failure names the system's reason
// and the command line.
#include "platform/core/ProcessStart.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(ProcessStart, StartsWithoutWaitingAndPassesArguments) {
    testsupport::TempDir dir;
    const std::string script = dir.file("child.sh");
    const std::string marker = dir.file("marker");
    std::ofstream(script) << "#!/bin/sh\nsleep 2\necho \"$1\" > \"$2\"\n";
    ::chmod(script.c_str(), 0755);
    QElapsedTimer clock;
    clock.start();
    RunCommandLine(script, { "two words", marker });
    EXPECT_LT(clock.elapsed(), 1500) << "returned only after the program ended";
    // The file appears before its line is written: wait for the whole line.
    for (int i = 0; i < 400 && testsupport::ReadFileBytes(marker) != "two words\n"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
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

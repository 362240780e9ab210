/*
 * Checks the daily log writer by reading back the bytes it leaves on disk. The fixture puts a
 * fixed clock behind the log before each test, so that file names and time stamps can be compared
 * literally, and gives each test its own temporary folder. A test opens the log on that folder,
 * writes lines and reads the file named after the fake day. The clock and the open log are
 * process-wide state, so TearDown has to undo both.
 */
#include "foundation/Unit_Logs.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>

using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace {

plat::TDateTime fakeNow = 0;
plat::TDateTime FakeClock() {
    return fakeNow;
}

// The result of TryEncodeDateTime is dereferenced unchecked, so the arguments must form a real
// date.
plat::TDateTime At(int y, int mo, int d, int h, int mi, int s) {
    return *plat::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 });
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = At(2024, 3, 5, 12, 0, 0);
        SetLogClock(&FakeClock);
    }
    void TearDown() override {
        SetLogClock(nullptr);
        OpenLog("", ""); // later lines must not bring the removed folder back
    }

    TempDir tmp;
};

} // namespace

TEST_F(LogTest, LineFormatByLevel) {
    OpenLog(tmp.file("Logs"), "");
    fakeNow = At(2024, 3, 5, 7, 8, 9);
    // Levels 7 and -1 have no tag of their own, and their lines start directly with the time.
    for (int level : { 0, 1, 2, 3, 7, -1 }) {
        WriteLog("level " + std::to_string(level), level);
    }
    EXPECT_EQ(ReadFileBytes(tmp.file("Logs/20240305.log")),
        "[LOW] 2024-03-05 07:08:09  - level 0\r\n"
        "[MID] 2024-03-05 07:08:09  - level 1\r\n"
        "[HIG] 2024-03-05 07:08:09  - level 2\r\n"
        "[ERR] 2024-03-05 07:08:09  - level 3\r\n"
        "2024-03-05 07:08:09  - level 7\r\n"
        "2024-03-05 07:08:09  - level -1\r\n");
}

TEST_F(LogTest, DayChangeBetweenTwoLinesGivesTwoFiles) {
    OpenLog(tmp.path() + "/Logs/", "_cli");
    fakeNow = At(2024, 3, 5, 23, 59, 59);
    WriteLog("last of the day", 0);
    fakeNow = At(2024, 3, 6, 0, 0, 0);
    WriteLog("first of the next", 3);
    EXPECT_EQ(ReadFileBytes(tmp.file("Logs/20240305_cli.log")),
        "[LOW] 2024-03-05 23:59:59  - last of the day\r\n");
    EXPECT_EQ(ReadFileBytes(tmp.file("Logs/20240306_cli.log")),
        "[ERR] 2024-03-06 00:00:00  - first of the next\r\n");
}

TEST_F(LogTest, RemovedFolderIsCreatedAgain) {
    OpenLog(tmp.file("data/Logs"), "");
    WriteLog("before", 0);
    // Both folder levels go at once, and "before" goes with them, so the new file holds only
    // "after".
    ASSERT_TRUE(QDir(QString::fromStdString(tmp.file("data"))).removeRecursively());
    WriteLog("after", 0);
    EXPECT_EQ(ReadFileBytes(tmp.file("data/Logs/20240305.log")),
        "[LOW] 2024-03-05 12:00:00  - after\r\n");
}

TEST_F(LogTest, UnwritableFolderReturnsQuietly) {
    // Root may write anywhere; below a regular file nobody can.
    ASSERT_TRUE(testsupport::WriteFileBytes(tmp.file("plain"), ""));
    OpenLog(tmp.file("plain/Logs"), "");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(WriteLog("lost", 3));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("plain/Logs/20240305.log"), std::string::npos) << err;
}

TEST_F(LogTest, ThreadsWriteWholeLinesOnly) {
    OpenLog(tmp.file("Logs"), "");
    constexpr int Threads = 8;
    constexpr int Lines = 1000;
    const std::string padding(300, 'x');
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t, &padding] {
            for (int n = 0; n < Lines; ++n) {
                WriteLog("t" + std::to_string(t) + " n" + std::to_string(n) + " " + padding, 1);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    std::istringstream in(ReadFileBytes(tmp.file("Logs/20240305.log")));
    // getline takes the \n and leaves the \r, which the pattern therefore has to match.
    const std::regex line(R"(\[MID\] 2024-03-05 12:00:00  - t(\d) n(\d+) x{300}\r)");
    // A set of thread and line numbers: 8 threads with 1000 lines must give 8000 different pairs,
    // so a lost line shows in the size.
    std::set<std::pair<int, int>> seen;
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text.substr(0, 80);
        seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
    }
    EXPECT_EQ(seen.size(), size_t(Threads * Lines));
}

/*
 * Checks the percentage shown for a transfer and the start of an external compare program. The
 * percentage test is a table of positions and totals. The other test writes a small shell script,
 * names it as the compare program in the global configuration and reads back the arguments the
 * script received.
 */
#include "client/session/srcClientConfig.h"
#include "client/session/srcSyncProcs.h"
#include "foundation/srcConfFile.h"
#include "platform/core/Synchronize.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(TransferPercentTest, RoundsToTheNearestPercentIn64Bits) {
    constexpr int64_t MiB = int64_t(1) << 20;
    constexpr int64_t GiB = int64_t(1) << 30;
    // max / 2 times 100 does not fit in 64 bits, so the last case fails for a plain position * 100
    // / total.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t position;
        int64_t total;
        int percent;
    };
    const Case cases[] = {
        { 0, 0, 0 }, // no total yet
        { 7, 0, 0 },
        { 0, 100, 0 },
        { 1, 3, 33 },
        { 2, 3, 67 }, // nearest, not truncated
        { 1, 200, 1 }, // 0.5 rounds up
        { 30 * MiB, 50 * MiB, 60 }, // past 21 MB, where x100 leaves 32 bits
        { 3 * GiB / 2, 3 * GiB, 50 },
        { 50 * MiB, 50 * MiB, 100 },
        { 60 * MiB, 50 * MiB, 100 }, // more than announced
        { -5, 100, 0 },
        { max / 2, max, 50 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransferPercent(c.position, c.total), c.percent)
            << c.position << " of " << c.total;
    }
}

TEST(ExecDiffAppTest, PassesEachPathAsOneArgument) {
    testsupport::TempDir dir;
    const std::string script = dir.file("diff.sh");
    const std::string out = dir.file("args.txt");
    // The script writes to a temporary name and renames it at the end, so args.txt appears
    // complete or not at all and waiting for its existence is enough.
    ASSERT_TRUE(testsupport::WriteFileBytes(script,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out + ".tmp' && mv '" + out + ".tmp' '" + out
            + "'\n"));
    QFile::setPermissions(
        QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before the procedure runs, which takes the program's path from this global; the reset at
    // the end keeps it from reaching later tests.
    ClientConfig
        = std::make_unique<TClientConfig>(std::make_unique<TConfFiles>(dir.path()), nullptr);
    ClientConfig->DiffApp = script;

    // Quotes and shell signs in a server's file name stay inside its argument.
    TExecDiffApp diff("/tmp/old copy.txt", "/tmp/new\" & touch pwned; \".txt");
    RunSyncProc(nullptr, diff);

    EXPECT_TRUE(plat::WaitPumping(
        [&] { return QFile::exists(QString::fromStdString(out)); }, testsupport::kHangGuardMs));
    EXPECT_EQ(
        testsupport::ReadFileBytes(out), "/tmp/old copy.txt\n/tmp/new\" & touch pwned; \".txt\n");
    ClientConfig.reset();
}

} // namespace

/*
 * Checks a lock held by name under XDG_RUNTIME_DIR, first through its naming and folder rules,
 * then inside one process and between real ones. For the latter the test program starts itself
 * again with a filter for one disabled test, which acts as a client and reports its state as lines
 * on stdout. The parent reads those lines to know how far a client has come before it starts or
 * kills the next. The tests that take a lock point the runtime folder at a temporary one of their
 * own, so names held elsewhere on the machine do not interfere.
 */
#include "platform/core/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using plat::SingleInstance;

namespace {

const char HelperNameVar[] = "SINGLE_INSTANCE_HELPER_NAME";

// This test program run again as a client start: it prints "HELD" or "BUSY", and a holder
// then prints "SHOWN" for each show request until it is killed.
std::unique_ptr<QProcess> startClient(const std::string& runtimeDir) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(HelperNameVar, "Vantorelle_Cli_noDuplicate");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir));
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(),
        { "--gtest_also_run_disabled_tests",
            "--gtest_filter=SingleInstanceHelper.DISABLED_Client" });
    return process;
}

// Output is gathered over several reads because a line may arrive in pieces. Whatever has been
// read is used up, even beyond the line found: if "HELD\nSHOWN\n" came in one read, a wait for
// HELD would succeed and a later wait for SHOWN would miss it.
bool waitForLine(
    QProcess& process, const QByteArray& line, int timeoutMs = testsupport::kHangGuardMs) {
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < timeoutMs) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput();
        if (seen.contains(line + "\n")) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(SingleInstanceHelper, DISABLED_Client) {
    const char* name = std::getenv(HelperNameVar);
    ASSERT_NE(name, nullptr);
    SingleInstance instance(name);
    // Set before Acquire, so that a show request arriving as soon as the name is held finds its
    // handler.
    instance.OnShowRequest = [] {
        std::puts("SHOWN");
        // Stdout is a pipe here and so is buffered in blocks; without the flush the parent would
        // not see the line while the client runs.
        std::fflush(stdout);
    };
    const bool held = instance.Acquire();
    std::puts(held ? "HELD" : "BUSY");
    std::fflush(stdout);
    // Only a holder enters the event loop, and it stays there until killed. A busy client falls
    // through and exits, which the parent waits for.
    if (held) {
        QCoreApplication::exec();
    }
}

TEST(SingleInstanceTest, NameBecomesOneSafeComponent) {
    const struct {
        std::string name;
        std::string encoded;
    } cases[] = {
        { "Vantorelle_Cli_noDuplicate", "Vantorelle_Cli_noDuplicate" },
        { "Vantorelle_Cli_noDuplicate2", "Vantorelle_Cli_noDuplicate2" },
        { "Vantorelle_Cli_noDuplicate../x", "Vantorelle_Cli_noDuplicate%2E%2E%2Fx" },
        { "a b%\x01\xE9", "a%20b%25%01%E9" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SingleInstance::EncodeName(c.name), c.encoded) << c.name;
    }
    // The inputs are 226 and 227 bytes long and differ only in the last one, far past the 64 kept,
    // so cutting alone would make them equal.
    const std::string longA
        = SingleInstance::EncodeName("Vantorelle_Cli_noDuplicate" + std::string(200, 'a'));
    const std::string longB
        = SingleInstance::EncodeName("Vantorelle_Cli_noDuplicate" + std::string(200, 'a') + "b");
    EXPECT_EQ(longA.size(), 64u);
    EXPECT_NE(longA, longB); // cut names stay apart through the hash
}

TEST(SingleInstanceTest, RuntimeFolderFallsBackToPrivateTmpFolder) {
    const struct {
        const char* value;
    } unusable[] = { { "" }, { "relative/dir" }, { "/nonexistent/runtime" } };
    // The user id in the name keeps the folders of different users apart in the shared /tmp.
    const std::string fallback = "/tmp/quov-runtime-" + std::to_string(getuid());
    // A folder of a client running on this machine stays; one made here goes.
    const bool madeHere = !testsupport::PathExists(fallback);
    for (const auto& c : unusable) {
        testsupport::ScopedEnv env("XDG_RUNTIME_DIR", c.value);
        const std::string dir = SingleInstance::RuntimeDir();
        EXPECT_EQ(dir, fallback) << c.value;
        struct stat st { };
        // Unlike stat, lstat does not follow a symbolic link, so a link to a folder would fail the
        // check below.
        ASSERT_EQ(lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    if (madeHere) {
        ::rmdir(fallback.c_str());
    }
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(SingleInstance::RuntimeDir(), runtime.path());
}

TEST(SingleInstanceTest, OneHolderPerNameOthersRunBesideIt) {
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    auto first = std::make_unique<SingleInstance>("Vantorelle_Cli_noDuplicate2");
    SingleInstance other("Vantorelle_Cli_noDuplicate3");
    ASSERT_TRUE(first->Acquire());
    EXPECT_TRUE(other.Acquire());
    {
        // The name is refused within the same process too, not only to another one.
        SingleInstance second("Vantorelle_Cli_noDuplicate2");
        EXPECT_FALSE(second.Acquire());
    }
    first.reset();
    SingleInstance again("Vantorelle_Cli_noDuplicate2");
    EXPECT_TRUE(again.Acquire()) << "a released name is free again";
}

TEST(SingleInstanceTest, SecondStartEndsAndShowsFirstAndKilledHolderFreesName) {
    testsupport::TempDir runtime;
    auto first = startClient(runtime.path());
    ASSERT_TRUE(waitForLine(*first, "HELD"));

    auto second = startClient(runtime.path());
    ASSERT_TRUE(second->waitForFinished(testsupport::kHangGuardMs));
    EXPECT_TRUE(second->readAllStandardOutput().contains("BUSY\n"));
    EXPECT_TRUE(waitForLine(*first, "SHOWN"));

    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    // Waiting until the killed process is gone makes sure the system has dropped its locks before
    // the third client tries.
    ASSERT_TRUE(first->waitForFinished(testsupport::kHangGuardMs));

    auto third = startClient(runtime.path());
    EXPECT_TRUE(waitForLine(*third, "HELD")) << "the lock and stale socket of a killed holder";
    third->kill();
    third->waitForFinished(5000);
}

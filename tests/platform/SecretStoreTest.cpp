#include "platform/core/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace testsupport;

namespace {

const char* const kChildMode = "SECRET_STORE_TEST_CHILD";
const std::string kSecret = "pw \xE9-7f3c1e9a-only-in-the-keyring";

// What every store must do; run on the in-memory store here and on the Secret Service in
// a private session below.
void ExpectStoreContract(plat::SecretStore& store) {
    EXPECT_EQ(store.Lookup("svr.example:10101", "alice"), std::nullopt);

    ASSERT_TRUE(store.Store("svr.example:10101", "alice", kSecret));
    EXPECT_EQ(store.Lookup("svr.example:10101", "alice"), kSecret);
    EXPECT_EQ(store.Lookup("svr.example:10101", "Alice"), std::nullopt);
    EXPECT_EQ(store.Lookup("other.example:10101", "alice"), std::nullopt);

    ASSERT_TRUE(store.Store("svr.example:10101", "alice", "second"));
    EXPECT_EQ(store.Lookup("svr.example:10101", "alice"), "second");

    ASSERT_TRUE(store.Store("other.example:10101", "alice", "third"));
    EXPECT_TRUE(store.Remove("svr.example:10101", "alice"));
    EXPECT_EQ(store.Lookup("svr.example:10101", "alice"), std::nullopt);
    EXPECT_EQ(store.Lookup("other.example:10101", "alice"), "third");
    EXPECT_TRUE(store.Remove("svr.example:10101", "alice"));

    // IDs come in the code page's bytes ("Jos\xE9"), apart from their UTF-8 spelling.
    ASSERT_TRUE(store.Store("svr.example:10101", "Jos\xE9", "fourth"));
    EXPECT_EQ(store.Lookup("svr.example:10101", "Jos\xE9"), "fourth");
    EXPECT_EQ(store.Lookup("svr.example:10101", "Jos\xC3\xA9"), std::nullopt);
    EXPECT_TRUE(store.Remove("svr.example:10101", "Jos\xE9"));
    EXPECT_EQ(store.Lookup("svr.example:10101", "Jos\xE9"), std::nullopt);

    // Left filed so that the file search below has something to miss.
    ASSERT_TRUE(store.Store("svr.example:10101", "bob", kSecret));
}

// Every file below the folder that holds the bytes, as paths.
std::vector<std::string> FilesHolding(const QString& folder, const std::string& bytes) {
    std::vector<std::string> hits;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (ReadFileBytes(path.toStdString()).find(bytes) != std::string::npos) {
            hits.push_back(path.toStdString());
        }
    }
    return hits;
}

} // namespace

TEST(SecretStore, MemoryStoreKeepsEntriesPerServerAndAccount) {
    plat::MemorySecretStore store;
    ExpectStoreContract(store);
}

TEST(SecretStore, WithoutASessionBusNothingIsFiled) {
    TempDir dir;
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.file("no-bus"));
    plat::LibSecretStore store;
    EXPECT_FALSE(store.Store("svr.example:10101", "alice", kSecret));
    EXPECT_EQ(store.Lookup("svr.example:10101", "alice"), std::nullopt);
    EXPECT_FALSE(store.Remove("svr.example:10101", "alice"));
}

// Runs itself again inside a private D-Bus session with gnome-keyring unlocked by a known
// password, and a HOME of its own that is searched afterwards for the secret.
TEST(SecretStore, RealSecretServiceKeepsTheSecretOutOfPlainFiles) {
    if (qEnvironmentVariableIsSet(kChildMode)) {
        plat::LibSecretStore store;
        ExpectStoreContract(store);
        EXPECT_EQ(FilesHolding(qEnvironmentVariable("HOME"), kSecret), std::vector<std::string> {});
        return;
    }
    const QString runSession = QStandardPaths::findExecutable("dbus-run-session");
    const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (runSession.isEmpty() || keyring.isEmpty()) {
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    }
    TempDir home;
    const QString root = QString::fromStdString(home.path());
    for (const char* sub : { "data", "config", "cache", "run" }) {
        ASSERT_TRUE(QDir(root).mkpath(sub));
    }
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("HOME", root);
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_RUNTIME_DIR", root + "/run");
    env.insert("KEYRING_UNLOCK", "unlock-known-7");
    env.insert(kChildMode, "1");

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral(
        "printf %s \"$KEYRING_UNLOCK\" | \"$1\" --unlock --components=secrets --daemonize "
        ">/dev/null || exit 97; exec \"$0\" --gtest_filter=SecretStore."
        "RealSecretServiceKeepsTheSecretOutOfPlainFiles");
    child.start(runSession,
        { "--", "/bin/sh", "-c", script, QCoreApplication::applicationFilePath(), keyring });
    ASSERT_TRUE(child.waitForFinished(120000)) << "the private session did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // The keyring holds the secret encrypted; it must have been written where we look.
    EXPECT_FALSE(QDir(root + "/data/keyrings").isEmpty());
}

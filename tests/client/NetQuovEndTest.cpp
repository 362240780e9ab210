// A running Quov ends on SIGTERM, SIGINT and SIGHUP as on its session's end: signed in, or with
// the sign-in's error box open, it closes within seconds and writes both settings files whole.
#include "client/session/srcClientConfig.h"
#include "client/session/srcPositionConfig.h"
#include "foundation/Unit_Strm.h"
#include "foundation/srcConfFile.h"
#include "platform/core/SecretStore.h"
#include "platform/ui/FormScale.h"
#include "tests/peer/SampleContainers.h"
#include "tests/peer/SampleLogs.h"
#include "tests/peer/SampleOrganisation.h"
#include "tests/peer/SampleProjects.h"
#include "tests/peer/SampleRepository.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Everything the daily logs of a folder hold.
std::string LogText(const std::string& folder) {
    std::string text;
    const auto files = QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        text += ReadFileBytes(file.filePath().toStdString());
    }
    return text;
}

class NetQuovEndTest : public ::testing::Test {
protected:
    NetQuovEndTest()
        : dataHome_("XDG_DATA_HOME", home_.file("data")) {
        TConfFiles files;
        QDir().mkpath(QString::fromStdString(files.GetUserConfDir()));
        files.SaveConnectInfo(server_.Host(), server_.Port());
        // An automatic sign-in as alice with the password the storage of the program under
        // test holds.
        TClientConfig config(
            std::make_unique<TConfFiles>(), std::make_shared<plat::MemorySecretStore>());
        config.ALogin = true;
        config.SavePW = true;
        config.LID = "alice";
        EXPECT_TRUE(config.Save());
        clientPath_ = files.GetClientConfigPath();
        positionPath_ = files.GetPositionPath();
        logs_ = files.GetLogsDir();
        confDir_ = files.GetUserConfDir();
    }

    ~NetQuovEndTest() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    void Start(const std::string& address = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!address.empty()) {
            env.insert("QUOV_UNDER_TEST_OPEN", QString::fromStdString(address));
        }
        const std::string runtime = home_.file("run");
        mkdir(runtime.c_str(), 0700);
        env.insert("HOME", QString::fromStdString(home_.path()));
        env.insert("XDG_DATA_HOME", QString::fromStdString(home_.file("data")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home_.file("config")));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // In the sanitizer build: what the GUI libraries keep until the process is gone is
        // not what these tests look at, and would change the exit code.
        if (env.contains("ASAN_OPTIONS")) {
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        }
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::MergedChannels);
        program_.start(QStringLiteral(QUOV_UNDER_TEST), {});
        ASSERT_TRUE(program_.waitForStarted(testsupport::kHangGuardMs));
    }

    // Where this run's lines begin in the log.
    void MarkLog() { logged_ = LogText(logs_).size(); }

    // Waits, with a generous bound, until this run's part of the log holds the line.
    bool WaitForLog(const std::string& line) {
        QElapsedTimer clock;
        clock.start();
        while (LogText(logs_).find(line, logged_) == std::string::npos) {
            if (clock.elapsed() > testsupport::kHangGuardMs
                || program_.state() == QProcess::NotRunning) {
                return false;
            }
            program_.waitForReadyRead(20);
        }
        return true;
    }

    // Sends the signal; whether the program ended, as a program left waiting on a box does
    // not.
    bool EndWith(int signal) {
        ::kill(static_cast<pid_t>(program_.processId()), signal);
        return program_.waitForFinished(testsupport::kHangGuardMs);
    }

    void ExpectBothFilesWhole() {
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
        TClientConfig settings(
            std::make_unique<TConfFiles>(), std::make_shared<plat::MemorySecretStore>());
        settings.LoadFromFile(clientPath_);
        EXPECT_EQ(settings.LID, "alice");
        EXPECT_TRUE(settings.ALogin);
        TStreamData client;
        client.LoadFromFile(clientPath_);
        client.ReadStringByName("LOG_RULE"); // the last key
        EXPECT_EQ(client.LastLookup(), TLookupResult::Found);
        TStreamData positions;
        positions.LoadFromFile(positionPath_);
        // The program's font is the test's: the default width in its pixels.
        EXPECT_EQ(positions.ReadIntegerByName("MAIN_WRIGHT"),
            plat::FormScaleOf(QFontMetrics(QApplication::font())).Width(386));
        positions.ReadIntegerByName("LCW_USER"); // the last key
        EXPECT_EQ(positions.LastLookup(), TLookupResult::Found);
        // No rewrite was left half done.
        const QStringList left
            = QDir(QString::fromStdString(confDir_))
                  .entryList({ QStringLiteral(".*.writing") }, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(LogText(logs_).find("Close Client Application."), std::string::npos);
    }

    TempDir home_;
    ScopedEnv dataHome_;
    peer::TestPeer server_;
    QProcess program_;
    std::string clientPath_;
    std::string positionPath_;
    std::string logs_;
    std::string confDir_;
    size_t logged_ = 0;
};

TEST_F(NetQuovEndTest, EachEndSignalClosesASignedInClientWithItsSettingsWritten) {
    peer::InstallSampleOrganisation(server_, {});
    for (const int signal : { SIGINT, SIGHUP, SIGTERM }) {
        SCOPED_TRACE(strsignal(signal));
        QFile::remove(QString::fromStdString(positionPath_));
        MarkLog();
        Start();
        ASSERT_TRUE(WaitForLog("Login Finish")) << program_.readAll().toStdString();
        EXPECT_TRUE(EndWith(signal));
        ExpectBothFilesWhole();
        // This run's own lines: it signed out before it closed.
        const std::string run = LogText(logs_).substr(logged_);
        EXPECT_NE(run.find("LogOut ID: alice"), std::string::npos) << run;
    }
}

TEST_F(NetQuovEndTest, SigtermWhileTheSignInErrorBoxIsOpenClosesItAndEnds) {
    peer::Packet refusal;
    refusal.mainCmd = 2;
    refusal.subCmd = 1;
    refusal.status = -40;
    server_.SetReply(2, 1, { peer::Step::Reply(refusal) });
    Start();
    // The box "Login Error" follows this line at once, and waits for an answer.
    ASSERT_TRUE(WaitForLog("Login Fail : #-40")) << program_.readAll().toStdString();
    EXPECT_TRUE(EndWith(SIGTERM));
    ExpectBothFilesWhole();
}

// A project window's request waits for a server that has stopped answering: its load, or the
// body of the log it opens on. The end signal cancels it, and the program ends in time with
// its settings written.
TEST_F(NetQuovEndTest, SigtermWhileAProjectWindowWaitsForTheServerEndsInTime) {
    const struct {
        const char* name;
        uint16_t sub;
        std::string address;
    } cases[] = {
        { "project load", 2, "wqn:\\1.P1" },
        { "log preview", 7,
            "wqn:\\1." + std::to_string(peer::sample::LogsTaskNo) + "\\10" },
    };
    peer::RefusingPort noRepository;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer::InstallSampleOrganisation(server_, {});
        peer::InstallSampleContainerLookup(server_);
        peer::InstallSampleProjectLookup(server_, noRepository.Port());
        peer::InstallSampleLogs(server_, std::make_shared<peer::LogStore>());
        peer::InstallSampleProjectInfo(server_);
        auto held = std::make_shared<std::atomic<bool>>(false);
        server_.SetResponder(8, c.sub, [held](const peer::Packet&) {
            *held = true;
            return peer::Script {};
        });
        MarkLog();
        Start(c.address);
        QElapsedTimer clock;
        clock.start();
        while (!*held && clock.elapsed() < 20000 && program_.state() != QProcess::NotRunning) {
            program_.waitForReadyRead(20);
        }
        ASSERT_TRUE(*held) << program_.readAll().toStdString();
        ASSERT_TRUE(EndWith(SIGTERM)) << "still running a hang guard's time after SIGTERM";
        ExpectBothFilesWhole();
        const std::string run = LogText(logs_).substr(logged_);
        EXPECT_NE(run.find("LogOut ID: alice"), std::string::npos) << run;
    }
}

// A docked pair moved away from its default place (and wholly on the test's screen): the end
// signal writes where the two windows stand, and they stood where they were saved.
TEST_F(NetQuovEndTest, SigtermWritesWhereAProjectWindowStands) {
    peer::InstallSampleOrganisation(server_, {});
    peer::InstallSampleContainerLookup(server_);
    peer::RefusingPort noRepository;
    peer::InstallSampleProjectLookup(server_, noRepository.Port());
    peer::InstallSampleLogs(server_, std::make_shared<peer::LogStore>());
    peer::InstallSampleProjectInfo(server_);
    TPositionConfig placed;
    placed.DetailRect = { 390, 40, 400, 500 };
    placed.PrjToolRect = { 10, 40, 380, 500 };
    ASSERT_TRUE(placed.SaveToFile(positionPath_));
    MarkLog();
    Start("wqn:\\1.P1");
    ASSERT_TRUE(WaitForLog("Start Project Detail (")) << program_.readAll().toStdString();
    EXPECT_TRUE(EndWith(SIGTERM));
    ExpectBothFilesWhole();
    TPositionConfig written;
    written.LoadFromFile(positionPath_);
    // Where they stand; their sizes are at least what their controls need.
    EXPECT_EQ(
        std::make_pair(written.DetailRect.Left, written.DetailRect.Top), std::make_pair(390, 40));
    EXPECT_EQ(
        std::make_pair(written.PrjToolRect.Left, written.PrjToolRect.Top), std::make_pair(10, 40));
    EXPECT_EQ(written.PrjToolRect.Width, 380);
    EXPECT_TRUE(written.DetailDocked);
}

} // namespace

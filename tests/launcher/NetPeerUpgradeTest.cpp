// The stand-alone peer as the launcher's README command runs it: the main server names its
// upgrade server, which offers the given version, description and package.
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"
#include "tests/launcher/PackageFixture.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace launchertest;

namespace {

// The port was free when asked for; the temporary lets go of it on return so that the program can
// bind it.
int freePort() {
    peer::RefusingPort free; // bound and given back at once
    return free.Port();
}

TEST(NetPeerUpgradeProgram, NamesItsUpgradeServerAndSendsThePackageToOlderClients) {
    testsupport::TempDir dir;
    const std::string package = "PK not really a zip, only bytes to carry";
    WriteFile(dir.file("update.zip"), package);
    WriteFile(dir.file("desc.txt"), "Line one\nLine two\n");
    const int mainPort = freePort();
    const int upgradePort = freePort();
    QProcess program;
    program.start(QStringLiteral(QUOV_PEER_PROGRAM),
        { "--port", QString::number(mainPort), "--upgrade-port", QString::number(upgradePort),
            "--upgrade-version", "v2.0", "--upgrade-package",
            QString::fromStdString(dir.file("update.zip")), "--upgrade-desc",
            QString::fromStdString(dir.file("desc.txt")) });
    ASSERT_TRUE(program.waitForStarted(testsupport::kHangGuardMs));
    std::string output;
    // Waits at most 50 times 100 ms, about five seconds. The output is gathered over the rounds
    // because a line may arrive in pieces.
    for (int i = 0; i < 50 && output.find("listening") == std::string::npos; ++i) {
        program.waitForReadyRead(100);
        output += program.readAllStandardOutput().toStdString();
    }
    ASSERT_NE(output.find("upgrade server on 127.0.0.1:" + std::to_string(upgradePort)),
        std::string::npos)
        << output;

    TSockClient mainServer("127.0.0.1", mainPort);
    ASSERT_TRUE(mainServer.Connect());
    // Command (1,1) asks the main server where the upgrade server is; the answer must be the port
    // given on the command line.
    TCmdPacket lookup(1, 1);
    ASSERT_EQ(mainServer.SendPacket(lookup), trOk);
    TCmdPacket where;
    ASSERT_EQ(mainServer.ReceivePacket(where), trOk);
    EXPECT_EQ(where.Status, 1);
    EXPECT_EQ(where.GetParams().ReadStringByName("ADDR"), "127.0.0.1");
    EXPECT_EQ(where.GetParams().ReadIntegerByName("PORT"), upgradePort);

    // The versions are compared exactly: V2.0 differs from v2.0 in case alone and still gets the
    // package.
    const struct {
        const char* clientVersion;
        bool sendsPackage;
    } cases[] = { { "v1.0", true }, { "V2.0", true }, { "v2.0", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientVersion);
        // A new connection for each version, so that no bytes of an earlier package can be taken
        // for this reply.
        TSockClient upgrade("127.0.0.1", upgradePort);
        ASSERT_TRUE(upgrade.Connect());
        TCmdPacket check(1, 2);
        check.GetParams().WriteStringByName(c.clientVersion, "VERSION");
        ASSERT_EQ(upgrade.SendPacket(check), trOk);
        TCmdPacket reply;
        ASSERT_EQ(upgrade.ReceivePacket(reply), trOk);
        EXPECT_EQ(reply.GetParams().ReadStringByName("VERSION"), "v2.0");
        TStringList desc;
        reply.GetParams().ReadStringsByName(desc, "DESC");
        // The newline at the end of desc.txt adds no empty third line.
        EXPECT_EQ(desc, (TStringList { "Line one", "Line two" }));
        // The size is sent to an up-to-date client as well, so it does not tell whether a file
        // follows.
        EXPECT_EQ(
            reply.GetParams().ReadIntegerByName("FILESIZE"), static_cast<int>(package.size()));
        // The package follows the reply on the same connection without another request. Its text
        // is no zip, so equal bytes show that the peer passes the content on as it is.
        if (c.sendsPackage) {
            ASSERT_EQ(upgrade.ReceiveFile(dir.file("got.zip")), trOk);
            EXPECT_EQ(ReadFile(dir.file("got.zip")), package);
        }
    }
    program.kill();
    program.waitForFinished(5000);
}

} // namespace

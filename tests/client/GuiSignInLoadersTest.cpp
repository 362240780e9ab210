// The contact, team and memo reads at the end of a sign-in wait for a server that holds its
// reply as the other steps do: the window keeps turning, and an end request ends the sign-in
// and then the program.
#include "client/mainwindow/srcClientMain.h"
#include "client/messaging/srcMessagingControllers.h"
#include "client/session/srcClientConfig.h"
#include "foundation/srcClientSock.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/client/NetTransferSupport.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

class GuiSignInLoadersTest : public MainWindowFixture {
protected:
    ~GuiSignInLoadersTest() override { TSockClient::SetGuiReadTimeout(readTimeout_); }

    const int readTimeout_ = TSockClient::GuiReadTimeout();
};

TEST_F(GuiSignInLoadersTest, AHeldReplyKeepsTheWindowTurningAndAnEndRequestEndsIt) {
    const struct {
        const char* step;
        uint16_t mainCmd;
        uint16_t subCmd;
    } held[] = {
        { "contacts", 2, 4 },
        { "teams", 2, 5 },
        { "presence", 2, 7 },
        { "memo list", 9, 2 },
    };
    // Only the end request can end a held read in time.
    TSockClient::SetGuiReadTimeout(testsupport::kHangGuardMs + 5000);
    for (const auto& h : held) {
        SCOPED_TRACE(h.step);
        peer::InstallSampleOrganisation(server_, EncodeString("alice"));
        server_.SetResponder(h.mainCmd, h.subCmd, [](const peer::Packet&) { return peer::Script {}; });
        auto window = makeWindow();
        window->SetControllers(std::make_unique<TMessagingControllers>(
            *window->tvBuddy, *window->UserTree(), *ClientConfig));
        window->MainSock()->SetTimeouts(testsupport::kHangGuardMs, testsupport::kHangGuardMs + 5000);
        window->show();
        window->etID->setText(QStringLiteral("alice"));
        window->etPW->setText(QStringLiteral("pw"));

        std::optional<testsupport::GuiThreadWatch> watch;
        qint64 longest = -1;
        QTimer ender;
        QObject::connect(&ender, &QTimer::timeout, [&] {
            if (!watch && !nettest::RequestsOf(server_, h.mainCmd, h.subCmd, 0).empty()) {
                watch.emplace(); // from the moment the reply is held
                QTimer::singleShot(300, window.get(), [&] {
                    longest = watch->LongestMs();
                    std::raise(SIGTERM);
                });
            }
        });
        ender.start(5);
        QElapsedTimer clock;
        clock.start();
        window->btnLoginClick();
        EXPECT_LT(clock.elapsed(), testsupport::kHangGuardMs) << "the held read ended the sign-in";
        ender.stop();
        EXPECT_GE(longest, 0) << "no event ran while the reply was held";
        EXPECT_LT(longest, testsupport::kFreezeMs);
        EXPECT_EQ(window->MainSock()->State(), 1);
        EXPECT_TRUE(window->ExitFlag());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->MainSock() == nullptr; }, testsupport::kHangGuardMs));
        window.reset();
    }
}

} // namespace

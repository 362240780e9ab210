#include "platform/core/Synchronize.h"
#include "platform/core/TcpClient.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using plat::TcpClient;
using plat::TcpFailure;
using Clock = std::chrono::steady_clock;

namespace {

class NetTcpClient : public ::testing::Test {
protected:
    void SetUp() override {
        client.SetOnDisconnected([this] { ++disconnects; });
        ASSERT_TRUE(client.Connect(2000));
        ASSERT_TRUE(server.WaitConnections(1));
    }

    // Reads n bytes with a bounded wait, so a fault cannot hang the test; only a test of the
    // time-out itself gives a short one.
    TcpFailure readBounded(std::string& out, size_t n, int timeoutMs = testsupport::kHangGuardMs) {
        client.SetReadTimeout(timeoutMs);
        out.assign(n, '\0');
        auto link = client.Pin();
        return link ? link.Read(out.data(), n) : TcpFailure::Closed;
    }

    peer::TestPeer server;
    TcpClient client { server.Host(), server.Port() };
    std::atomic<int> disconnects { 0 };
};

} // namespace

TEST(NetTcpConnect, RefusedOrUnknownEndpointsFail) {
    peer::RefusingPort refusing;
    struct Case {
        const char* name;
        std::string host;
        int port;
    } cases[] = { { "refused", "127.0.0.1", refusing.Port() }, { "no port", "127.0.0.1", 0 },
        { "no host", "", 80 } };
    for (const Case& c : cases) {
        TcpClient client(c.host, c.port);
        EXPECT_FALSE(client.Connect(2000)) << c.name;
        EXPECT_FALSE(client.Connected()) << c.name;
        EXPECT_FALSE(client.Pin()) << c.name;
    }
}

TEST(NetTcpConnect, GivesUpAtItsTimeOut) {
    // A listener whose accept queue is full drops further connection attempts unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size), 0);
    ASSERT_EQ(::listen(fd, 0), 0);
    const int port = ntohs(a.sin_port);
    TcpClient fill1("127.0.0.1", port), fill2("127.0.0.1", port), late("127.0.0.1", port);
    fill1.Connect(300);
    fill2.Connect(300);
    const auto start = Clock::now();
    EXPECT_FALSE(late.Connect(300));
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    // The system alone would go on trying for minutes.
    EXPECT_LT(elapsed, std::chrono::milliseconds(testsupport::kHangGuardMs));
    ::close(fd);
}

TEST_F(NetTcpClient, ReadsExactlyAcrossSlowBytes) {
    const std::string expected = peer::EncodeFrame("slow body", 0, false);
    server.Send(0, { peer::Step::File("slow body", peer::Fault::SlowBytes) });
    std::string got;
    ASSERT_EQ(readBounded(got, expected.size()), TcpFailure::None);
    EXPECT_EQ(got, expected);
}

TEST_F(NetTcpClient, ReadTimeOutKeepsTheConnection) {
    std::string got;
    const auto start = Clock::now();
    EXPECT_EQ(readBounded(got, 1, 100), TcpFailure::TimedOut);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(testsupport::kHangGuardMs));
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(disconnects.load(), 0);
}

TEST_F(NetTcpClient, PeerCloseDropsTheConnectionOnce) {
    server.Close(0);
    std::string got;
    EXPECT_EQ(readBounded(got, 1), TcpFailure::PeerClosed);
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.Pin());
    client.Disconnect();
    EXPECT_EQ(disconnects.load(), 1);
}

TEST_F(NetTcpClient, UnreadBytesAfterThePeerClosedStillCount) {
    server.Send(0, { peer::Step::Raw("xy"), peer::Step::Close() });
    ASSERT_TRUE(server.WaitClosed(0));
    EXPECT_TRUE(client.Connected());
    std::string got;
    EXPECT_EQ(readBounded(got, 2), TcpFailure::None);
    EXPECT_EQ(got, "xy");
}

TEST_F(NetTcpClient, BlockedReadReturnsWhenCutFromAnotherThread) {
    struct Case {
        const char* name;
        void (*cut)(TcpClient&);
    } cases[] = { { "Abort", [](TcpClient& c) { c.Abort(); } },
        { "Disconnect", [](TcpClient& c) { c.Disconnect(); } } };
    for (const Case& c : cases) {
        ASSERT_TRUE(client.Connect(2000)) << c.name;
        client.SetReadTimeout(0);
        std::atomic<int> readerId { 0 };
        auto reader = std::async(std::launch::async, [this, &readerId] {
            char byte;
            auto link = client.Pin();
            readerId = testsupport::ThreadId();
            return link.Read(&byte, 1);
        });
        ASSERT_TRUE(testsupport::WaitUntilAsleep(readerId)) << c.name;
        c.cut(client);
        // Unread, the silent connection would hold the reader for ever.
        ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(testsupport::kHangGuardMs)),
            std::future_status::ready)
            << c.name;
        EXPECT_EQ(reader.get(), TcpFailure::PeerClosed) << c.name;
        EXPECT_FALSE(client.Connected()) << c.name;
    }
}

TEST_F(NetTcpClient, ExchangeStaysOnTheSocketItStartedOn) {
    auto old = client.Pin();
    ASSERT_TRUE(client.Connect(2000));
    ASSERT_TRUE(server.WaitConnections(2));
    server.Send(1, { peer::Step::Raw("new") });
    char byte;
    EXPECT_NE(old.Read(&byte, 1), TcpFailure::None);
    std::string got;
    EXPECT_EQ(readBounded(got, 3), TcpFailure::None);
    EXPECT_EQ(got, "new");
    EXPECT_EQ(client.Generation(), 2u);
}

TEST_F(NetTcpClient, SendToAClosedPeerFailsWithoutSignal) {
    server.Close(0);
    ASSERT_TRUE(server.WaitClosed(0));
    const std::string block(65536, 'x');
    TcpFailure f = TcpFailure::None;
    for (int i = 0; i < 100 && f == TcpFailure::None; ++i) {
        auto link = client.Pin();
        f = link ? link.Write(block.data(), block.size()) : TcpFailure::Closed;
    }
    EXPECT_TRUE(f == TcpFailure::Reset || f == TcpFailure::PeerClosed || f == TcpFailure::Closed)
        << static_cast<int>(f);
    EXPECT_FALSE(client.Connected());
}

TEST_F(NetTcpClient, BodyNotificationsComeOncePerBody) {
    std::vector<int64_t> begins, works, ends;
    client.SetOnWorkBegin([&](int64_t n) { begins.push_back(n); });
    client.SetOnWork([&](int64_t n) { works.push_back(n); });
    client.SetOnWorkEnd([&](int64_t n) { ends.push_back(n); });
    const std::string body(150000, 'b');
    server.Send(0, { peer::Step::Raw(body) });
    client.SetReadTimeout(testsupport::kHangGuardMs);
    std::string got;
    auto link = client.Pin();
    ASSERT_EQ(link.ReadBody(150000, [&](const char* d, size_t n) { got.append(d, n); }),
        TcpFailure::None);
    EXPECT_EQ(got, body);
    EXPECT_EQ(begins, (std::vector<int64_t> { 150000 }));
    EXPECT_EQ(works, (std::vector<int64_t> { 65535, 131070, 150000 }));
    EXPECT_EQ(ends, (std::vector<int64_t> { 150000 }));
}

TEST_F(NetTcpClient, GuiThreadWaitsRunTheHook) {
    std::atomic<int> hooked { 0 };
    TcpClient::SetGuiWaitHook([&] { ++hooked; });
    std::string got;
    EXPECT_EQ(readBounded(got, 1, 200), TcpFailure::TimedOut);
    TcpClient::SetGuiWaitHook(nullptr);
    EXPECT_GE(hooked.load(), 3);
}

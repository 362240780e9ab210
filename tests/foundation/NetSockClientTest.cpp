/*
 * Drives the socket client and its listening variant against a scripted peer that runs in the same
 * process. A test queues replies, files or faults on the peer, lets the client send or receive,
 * and compares the returned code, the packet's Status and the peer's journal of what arrived. Peer
 * connections are numbered from 0 in the order they are made, so each reconnect moves a test to
 * the next number. Read timeout, body limits and the open log are process-wide and are set back by
 * the tests that alter them, apart from the log folder. The listener tests also pump the GUI
 * thread, since deliveries run there.
 */
#include "foundation/srcClientSock.h"

#include "foundation/Packet.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Zip.h"
#include "platform/core/Synchronize.h"
#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

using peer::Fault;
using peer::Step;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;
using Clock = std::chrono::steady_clock;

namespace {

// The GUI thread is taken to be the one the application object lives in, so that object must exist
// before this is called.
bool OnGuiThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

peer::Packet Reply(uint16_t main, uint16_t sub, int8_t status = 1, std::string params = {}) {
    peer::Packet p;
    p.mainCmd = main;
    p.subCmd = sub;
    p.status = status;
    p.params = std::move(params);
    return p;
}

// A client connected to its own peer; every read on the GUI thread is bounded.
class NetSockClient : public ::testing::Test {
protected:
    void SetUp() override {
        TSockClient::SetGuiReadTimeout(2000);
        ASSERT_TRUE(client.Connect(2000));
        // Connect can return before the peer has accepted, so this wait makes sure that connection
        // 0 exists before a test addresses it.
        ASSERT_TRUE(server.WaitConnections(1));
    }
    // The timeout is static and outlives the client, so a short value set by one test would
    // otherwise reach the next.
    void TearDown() override { TSockClient::SetGuiReadTimeout(30000); }

    // Sends (8, 1) and receives its reply.
    int Exchange(TCmdPacket& reply) {
        TCmdPacket request(8, 1);
        const int sent = client.SendPacket(request);
        // If sending fails, its code is returned and the reply stays as the caller passed it in.
        return sent == trOk ? client.ReceivePacket(reply) : sent;
    }

    peer::TestPeer server;
    TSockClient client { server.Host(), server.Port() };
};

} // namespace

TEST(NetSockConnect, RefusedGivesFalseAndNoEvent) {
    peer::RefusingPort refusing;
    TSockClient client("127.0.0.1", refusing.Port());
    int disconnects = 0;
    client.OnDisconnect = [&](TSockClient*) { ++disconnects; };
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.IsConnected());
    TCmdPacket p(3, 22);
    EXPECT_EQ(client.SendPacket(p), trDisconnected);
    EXPECT_EQ(p.Status, trDisconnected);
    EXPECT_EQ(disconnects, 0);
}

TEST_F(NetSockClient, ReconnectRaisesOnDisconnectThenWorks) {
    int disconnects = 0;
    client.OnDisconnect = [&](TSockClient* sender) {
        EXPECT_EQ(sender, &client);
        ++disconnects;
    };
    // Connecting while connected drops the old connection first, and the event has already been
    // raised when Connect returns.
    ASSERT_TRUE(client.Connect());
    EXPECT_EQ(disconnects, 1);
    ASSERT_TRUE(server.WaitConnections(2));
    server.SetReply(8, 1, { Step::Reply(Reply(8, 1)) });
    TCmdPacket reply;
    EXPECT_EQ(Exchange(reply), trOk);
    // The exchange must appear in the journal of connection 1, the new one, while that of
    // connection 0 stays empty.
    EXPECT_TRUE(server.WaitJournal(1, 1));
    EXPECT_TRUE(server.Journal(0).empty());
}

TEST_F(NetSockClient, RequestCarriesTheClientsIdentityAndTheReplyIsParsed) {
    client.UserNo = 7;
    client.UserID = "alice";
    client.SessionA = 11;
    client.SessionB = -12;
    server.SetReply(
        8, 6, { Step::Reply(Reply(8, 6, -41, peer::RecordWriter().Integer(3, "ROWS").Bytes())) });
    TCmdPacket request(8, 6, 99, "mallory", 1, 2); // the caller's identity never travels
    request.GetParams().WriteIntegerByName(42, "PRJNO");
    ASSERT_EQ(client.SendPacket(request), trOk);
    // SendPacket writes into the caller's own packet: the status becomes 1, and user number 99 is
    // replaced by the client's 7.
    EXPECT_EQ(request.Status, 1);
    EXPECT_EQ(request.UserNo, 7);

    TCmdPacket reply;
    ASSERT_EQ(client.ReceivePacket(reply), trOk);
    // A negative status sent by the peer is an answer, not a transport failure: ReceivePacket
    // still returns trOk and the -41 is found in the packet only.
    EXPECT_EQ(reply.Status, -41);
    EXPECT_EQ(reply.GetParams().ReadIntegerByName("ROWS"), 3);

    const peer::Packet seen = *server.Journal(0).at(0).packet;
    EXPECT_EQ(seen.userNo, 7);
    EXPECT_EQ(seen.userId, EncodeString("alice"));
    EXPECT_EQ(seen.sessionA, 11);
    EXPECT_EQ(seen.sessionB, -12);
    const auto params = peer::ParseRecord(*seen.params);
    ASSERT_TRUE(params);
    EXPECT_EQ(peer::FindNamed(*params, "PRJNO")->AsInt(), 42);
}

TEST_F(NetSockClient, InjectedFaultsGiveTheirCodes) {
    struct Case {
        const char* name;
        Fault fault;
        int expected;
    } cases[] = {
        { "close in header", Fault::CloseInHeader, trDisconnected },
        { "close in body", Fault::CloseInBody, trReadError },
        { "bad magic", Fault::BadMagic, trBadMagic },
        { "bad check", Fault::BadCheck, trBadCheck },
        { "short body", Fault::ShortBody, trReadError },
        { "corrupt zlib", Fault::CorruptZlib, trReadError },
        { "zlib cut short", Fault::TruncatedZlib, trReadError },
        { "slow bytes", Fault::SlowBytes, trOk },
    };
    // Counts the reconnects. SetUp made one connection, so after the first case this is 1 and the
    // peer must have seen 2.
    int connection = 0;
    for (const Case& c : cases) {
        // The short body waits for bytes that never come unless the peer closes.
        server.SetReply(8, 1, { Step::Reply(Reply(8, 1), c.fault), Step::Close() });
        TCmdPacket reply;
        EXPECT_EQ(Exchange(reply), c.expected) << c.name;
        // On a failure the packet carries the same code as the return value. For the slow bytes it
        // is the status that Reply sets by default.
        EXPECT_EQ(reply.Status, c.expected) << c.name;
        // A fault can leave the stream cut off or out of step, and the script closes it in the
        // end, so each case starts on a new connection.
        ASSERT_TRUE(client.Connect(2000)) << c.name;
        ASSERT_TRUE(server.WaitConnections(++connection + 1)) << c.name;
    }
}

TEST_F(NetSockClient, OversizedBodiesAreRefused) {
    // Both limits hold for the whole process, so they are kept here and put back after the last
    // case.
    const int64_t savedWire = FrameBodyLimit();
    const int64_t savedInflate = InflateLimit();
    // 5000 equal characters shrink to a small body. That lets the last case pass the wire limit
    // and still exceed 1000 bytes when inflated.
    const std::string big(5000, 'x');
    server.SetReply(8, 1, { Step::Reply(Reply(8, 1, 1, peer::RecordWriter().Long(big).Bytes())) });
    struct Case {
        const char* name;
        int64_t wire, inflated;
        int expected;
    } cases[] = { { "within both", savedWire, savedInflate, trOk },
        { "over the wire limit", 10, savedInflate, trReadError },
        { "over the inflated limit", savedWire, 1000, trReadError } };
    int connection = 0;
    for (const Case& c : cases) {
        SetFrameBodyLimit(c.wire);
        SetInflateLimit(c.inflated);
        TCmdPacket reply;
        EXPECT_EQ(Exchange(reply), c.expected) << c.name;
        ASSERT_TRUE(client.Connect(2000));
        ASSERT_TRUE(server.WaitConnections(++connection + 1));
    }
    SetFrameBodyLimit(savedWire);
    SetInflateLimit(savedInflate);
}

namespace {

// A zlib stream of n MiB of zero bytes, small on the wire and huge inflated. Each MiB is
// deflated once after a full flush, which leaves nothing for the next to refer to, and then
// repeated; the trailer's check is that of two MiB, which no refused inflation reaches.
std::string DeflatedZeroMiBs(int n) {
    z_stream z {};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::string zeros(size_t(1) << 20, '\0');
    const auto piece = [&](int flush) {
        // The buffer has room for the whole compressed piece plus a flush marker, so one deflate
        // call takes all the input and no loop is needed.
        std::string out(deflateBound(&z, zeros.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(zeros.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(deflate(&z, flush), Z_STREAM_ERROR);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::string stream = piece(Z_FULL_FLUSH);
    // The first piece also holds the zlib header, which may occur only once, so it is the second
    // piece that gets repeated.
    const std::string again = piece(Z_FULL_FLUSH);
    // With n = 1024 the stream is the first piece, 1022 repeats and the finishing piece, 1024 MiB
    // in all. n must be at least 2, because the first and last pieces are always written.
    for (int i = 2; i < n; ++i) {
        stream += again;
    }
    stream += piece(Z_FINISH);
    deflateEnd(&z);
    return stream;
}

// The most memory the process held since the last call, in bytes above what it holds now;
// nothing where the system cannot reset its high-water mark.
std::optional<int64_t> ResetPeakResident() {
    // On Linux, writing 5 here resets the peak resident size to the current one. The temporary
    // stream is closed at the end of the statement, so the write has happened before status is
    // read.
    std::ofstream("/proc/self/clear_refs") << "5";
    int64_t resident = -1;
    int64_t peak = -1;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The number follows the six characters of the label and is given in kB.
            resident = std::atoll(line.c_str() + 6) * 1024;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::atoll(line.c_str() + 6) * 1024;
        }
    }
    // Right after a reset the peak should lie next to the current size. A gap of more than 4 MiB
    // means that the reset had no effect, and a measurement would then include older peaks.
    if (resident < 0 || peak < 0 || peak > resident + (int64_t(4) << 20)) {
        return std::nullopt;
    }
    // The caller gets the current resident size as a base line, to be subtracted from a later
    // PeakResident.
    return resident;
}

int64_t PeakResident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atoll(line.c_str() + 6) * 1024;
        }
    }
    return -1;
}

} // namespace

// A reply of 1 MB that would inflate to 1 GiB is refused once its output passes the limit,
// holding no more than the limit and one step of output on the way.
TEST_F(NetSockClient, AForgedHugeInflationCostsAtMostTheLimitAndAStep) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#endif
#endif
    const std::string body = DeflatedZeroMiBs(1024);
    // Length and check value are correct for this body, so the header passes and the refusal has
    // to come from the inflation itself.
    const std::string frame = peer::EncodeHeader({ peer::Magic, int64_t(body.size()),
                                  peer::CheckOf(peer::Magic, int64_t(body.size())), 1, 1 })
        + body;
    const struct {
        const char* name;
        uint16_t main, sub;
    } replies[] = { { "sign-in", 2, 1 }, { "user list", 2, 2 }, { "repository listing", 7, 4 } };
    int connection = 0;
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        server.SetReply(r.main, r.sub, { Step::Raw(frame) });
        TCmdPacket request(r.main, r.sub);
        ASSERT_EQ(client.SendPacket(request), trOk);
        // Taken anew for each reply and after the stream has been built, so that neither the
        // building nor an earlier reply counts in the peak.
        const std::optional<int64_t> before = ResetPeakResident();
        if (!before) {
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        }
        TCmdPacket reply;
        EXPECT_EQ(client.ReceivePacket(reply), trReadError);
        const int64_t peak = PeakResident() - *before;
        std::printf("peak above the start for the %s reply of %zu bytes: %lld (limit %lld)\n",
            r.name, body.size(), static_cast<long long>(peak),
            static_cast<long long>(InflateLimit()));
        // The limit, one step of 1 MiB, the body off the wire and a MiB for the rest.
        EXPECT_LE(peak, InflateLimit() + (int64_t(2) << 20) + int64_t(body.size()));
        ASSERT_TRUE(client.Connect(2000));
        ASSERT_TRUE(server.WaitConnections(++connection + 1));
    }
}

TEST_F(NetSockClient, GuiThreadReadTimesOutAndKeepsTheConnection) {
    // No reply is set on the peer, so the read has nothing to receive and must end by this limit.
    // The lower bound of 100 ms below leaves some slack for timer precision.
    TSockClient::SetGuiReadTimeout(150);
    TCmdPacket reply;
    const auto start = Clock::now();
    EXPECT_EQ(Exchange(reply), trTimeout);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_LT(elapsed, std::chrono::milliseconds(testsupport::kHangGuardMs));
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(NetSockClient, WorkerReadWaitsUntilDisconnectedFromAnotherThread) {
    TSockClient::SetGuiReadTimeout(50); // not for workers
    std::atomic<int> workerId { 0 };
    auto worker = std::async(std::launch::async, [this, &workerId] {
        workerId = testsupport::ThreadId();
        TCmdPacket reply;
        return client.ReceivePacket(reply);
    });
    // The worker publishes its thread id and then blocks in the read. Waiting until it sleeps
    // makes Disconnect meet a read in progress and not one still about to start.
    ASSERT_TRUE(testsupport::WaitUntilAsleep(workerId));
    // Six times the GUI thread's limit, and still reading.
    EXPECT_EQ(worker.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    client.Disconnect();
    ASSERT_EQ(worker.wait_for(std::chrono::milliseconds(testsupport::kHangGuardMs)),
        std::future_status::ready);
    EXPECT_EQ(worker.get(), trDisconnected);
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(NetSockClient, SendToAClosedPeerFailsAndTheProcessLives) {
    server.Close(0);
    ASSERT_TRUE(server.WaitClosed(0));
    TCmdPacket p(3, 22);
    p.GetParams().WriteLongStringByName(std::string(200000, 'x'), "PAD");
    int result = trOk;
    // The kernel may still accept data for a connection whose other end is gone, and the error
    // shows only on a later send. Hence up to 20 attempts, stopping at the first failure.
    for (int i = 0; i < 20 && result == trOk; ++i) {
        result = client.SendPacket(p);
    }
    // Which error comes up depends on timing, so any negative code will do, but the packet must
    // carry the same one.
    EXPECT_LT(result, 0);
    EXPECT_EQ(p.Status, result);
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(NetSockClient, ReceiveFileLeavesAnExistingFileAloneUnlessAFrameArrives) {
    TempDir dir;
    const std::string path = dir.file("target.bin");
    const std::string followUp = "the next packet still reads";
    struct Case {
        const char* name;
        bool connected;
        peer::Script script;
        std::string target;
        int expected;
        std::string content; // of the target afterwards
    } cases[] = {
        { "no connection", false, {}, path, trDisconnected, "old" },
        { "bad header", true, { Step::File("new", Fault::BadMagic) }, path, trBadMagic, "old" },
        { "received", true, { Step::File("new") }, path, trOk, "new" },
        { "cannot create", true, { Step::File("new") }, dir.file("missing/target.bin"), trFileError,
            "" },
    };
    // Here the counter is also the index of the connection in use: 0 for the first case, 1 after
    // the first reconnect.
    int connection = 0;
    for (const Case& c : cases) {
        // The target is written afresh for each case, so "old" afterwards means that this very
        // call left it alone.
        ASSERT_TRUE(WriteFileBytes(path, "old"));
        if (!c.connected) {
            client.Disconnect();
        }
        server.Send(connection, c.script);
        server.Send(connection, { Step::Reply(Reply(8, 2, 1)) });
        EXPECT_EQ(client.ReceiveFile(c.target), c.expected) << c.name;
        if (c.target == path) {
            EXPECT_EQ(ReadFileBytes(path), c.content) << c.name;
        }
        // In both outcomes the frame has been read to its end, even if its content could not be
        // stored, so the packet queued behind it must be next in the stream.
        if (c.expected == trOk || c.expected == trFileError) {
            TCmdPacket next;
            EXPECT_EQ(client.ReceivePacket(next), trOk) << c.name;
            EXPECT_EQ(next.SubCmd, 2) << c.name;
        }
        ASSERT_TRUE(client.Connect(2000));
        ASSERT_TRUE(server.WaitConnections(++connection + 1));
    }
}

// /dev/full refuses every write with "No space left on device".
TEST_F(NetSockClient, AFileFrameIntoAFullDiskNamesTheCauseAndKeepsTheConnectionInStep) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "no /dev/full here";
    }
    // The packet follows directly behind the 200000 content bytes. If the client stopped reading
    // at the failed write, the next read would take an 'f' for the start of a header.
    server.Send(0, { Step::File(std::string(200000, 'f')), Step::Reply(Reply(8, 2, 1)) });
    int error = 0;
    EXPECT_EQ(client.ReceiveFile(fd, 1 << 20, {}, nullptr, false, &error), trFileError);
    ::close(fd);
    EXPECT_EQ(error, ENOSPC);
    TCmdPacket next;
    EXPECT_EQ(client.ReceivePacket(next), trOk);
    EXPECT_EQ(next.SubCmd, 2);
}

TEST_F(NetSockClient, FilesTravelPlainWithOneWorkCycleEach) {
    TempDir dir;
    const std::string content(150000, 'f');
    ASSERT_TRUE(WriteFileBytes(dir.file("up.bin"), content));
    std::vector<std::pair<char, int64_t>> events;
    int tag = 0;
    // Makes one handler for each kind of event. The kind is captured by value because the
    // parameter is gone when the handler runs, while events and tag live as long as the test.
    auto record = [&](char kind) {
        return [&, kind](void* data, int64_t n) {
            EXPECT_EQ(data, &tag);
            events.emplace_back(kind, n);
        };
    };
    client.SetOnWorkBegin(record('b'), &tag);
    client.SetOnWork(record('w'), &tag);
    client.SetOnWorkEnd(record('e'), &tag);
    // The work events carry running totals in steps of 65535: 65535, then 131070, then the last
    // 18930 bytes bring it to 150000. Sending and receiving must both give this sequence.
    const std::vector<std::pair<char, int64_t>> cycle
        = { { 'b', 150000 }, { 'w', 65535 }, { 'w', 131070 }, { 'w', 150000 }, { 'e', 150000 } };

    ASSERT_EQ(client.SendFile(dir.file("up.bin")), trOk);
    ASSERT_TRUE(server.WaitJournal(0, 1));
    const peer::Received up = server.Journal(0)[0];
    EXPECT_EQ(up.content, 0);
    EXPECT_EQ(up.compressed, 0);
    EXPECT_EQ(up.Content(), content);
    EXPECT_EQ(events, cycle);

    // Cleared so that the events of the download are compared alone.
    events.clear();
    server.Send(0, { Step::File(content) });
    ASSERT_EQ(client.ReceiveFile(dir.file("down.bin")), trOk);
    EXPECT_EQ(ReadFileBytes(dir.file("down.bin")), content);
    EXPECT_EQ(events, cycle);

    // A missing file is noticed before anything is sent: the connection stays up, and the journal
    // still holds one entry at the end of the test.
    EXPECT_EQ(client.SendFile(dir.file("absent.bin")), trFileError);
    EXPECT_TRUE(client.IsConnected());
    client.Disconnect();
    EXPECT_EQ(client.SendFile(dir.file("up.bin")), trDisconnected);
    EXPECT_EQ(server.Journal(0).size(), 1u);
}

// The resident memory of this process (the peer runs in it), in bytes.
int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    // The second number in statm is the resident size in pages, so it is scaled by the page size.
    return resident * ::sysconf(_SC_PAGESIZE);
}

// A file frame larger than any packet, as an attachment of a log near the client's 1 GiB
// limit: the peer takes it whole without holding it in memory, and sends it back the same.
TEST_F(NetSockClient, AFileFrameBeyondAPacketsCapGoesToThePeerAndBackInPieces) {
    TempDir dir;
    constexpr int64_t Size = int64_t(300) << 20;
    const std::string up = dir.file("up.bin");
    {
        // Sparse but for a mark at each end.
        const int fd = ::open(up.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
        // Writing at Size - 4 stretches the file to 300 MiB and leaves a hole in between, so the
        // test needs hardly any disk space for it.
        ASSERT_EQ(::pwrite(fd, "tail", 4, Size - 4), 4);
        ::close(fd);
    }
    const int64_t before = ResidentBytes();
    ASSERT_EQ(client.SendFile(up), trOk);
    ASSERT_TRUE(server.WaitJournal(0, 1));
    const peer::Received frame = server.Journal(0)[0];
    ASSERT_TRUE(frame.file);
    EXPECT_EQ(frame.file->Size(), Size);
    // Client and peer share this process, so the bound covers both ends. Holding the 300 MiB frame
    // in memory on either side would go far past 64 MiB.
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20) << "held in memory";
    char mark[4];
    ASSERT_EQ(frame.file->ReadAt(Size - 4, mark, 4), 4);
    EXPECT_EQ(std::string(mark, 4), "tail");

    server.Send(0, { Step::File(frame.file) });
    const std::string down = dir.file("down.bin");
    ASSERT_EQ(client.ReceiveFile(down), trOk);
    EXPECT_EQ(static_cast<int64_t>(QFileInfo(QString::fromStdString(down)).size()), Size);
    const int fd = ::open(down.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char ends[8];
    ASSERT_EQ(::pread(fd, ends, 4, 0), 4);
    ASSERT_EQ(::pread(fd, ends + 4, 4, Size - 4), 4);
    ::close(fd);
    EXPECT_EQ(std::string(ends, 8), "headtail");
    EXPECT_LT(ResidentBytes() - before, int64_t(64) << 20);
}

TEST_F(NetSockClient, CopyConnectionTakesIdentityNotConnection) {
    client.UserNo = 3;
    client.UserID = "bob";
    client.SessionA = 5;
    client.SessionB = 6;
    // Host and port are deliberately different from the client's, so the comparisons below show
    // that CopyConnection replaces them.
    TSockClient copy("elsewhere", 1);
    copy.CopyConnection(client);
    EXPECT_EQ(copy.GetHost(), server.Host());
    EXPECT_EQ(copy.GetPort(), server.Port());
    EXPECT_EQ(copy.UserID, "bob");
    EXPECT_EQ(copy.UserNo, 3);
    EXPECT_EQ(copy.SessionA, 5);
    EXPECT_EQ(copy.SessionB, 6);
    EXPECT_FALSE(copy.IsConnected());
    EXPECT_TRUE(copy.Connect(2000));
}

TEST_F(NetSockClient, FolderHelpersRunWhileTheCallerHoldsTheLock) {
    TempDir dir;
    const std::string deep = dir.file("a/b/c");
    // The lock is held on another thread so that a helper which waits for it shows up as a timeout
    // here. The whole chain stays on that one thread, which owns the lock.
    auto done = std::async(std::launch::async, [&] {
        client.Lock();
        // The order matters, as each step needs what the one before left: the folders before the
        // file, the file before its removal, and the subfolders go before the tree.
        const bool ok = client.ForceDirs(deep) && WriteFileBytes(deep + "/f", "x")
            && client.DeleteFile(deep + "/f") && !client.DeleteFile(deep) // a folder is no file
            && client.DeleteSubDirs(dir.file("a")) && client.DeleteDirTree(dir.file("a"));
        client.Unlock();
        return ok;
    });
    ASSERT_EQ(done.wait_for(std::chrono::milliseconds(testsupport::kHangGuardMs)),
        std::future_status::ready);
    EXPECT_TRUE(done.get());
}

namespace {

// A listening client on its own peer, with every delivery and disconnection recorded.
class NetListener : public ::testing::Test {
protected:
    void SetUp() override { Listen(); }

    // A new listener on a new connection of the peer.
    void Listen() {
        // The assignment destroys a previous listener. The handlers are set before Connect and
        // StartListen, so no push can arrive without one.
        listener = std::make_unique<TSockClientListener>(server.Host(), server.Port());
        listener->OnPacket = [this](TCmdPacket& p) {
            // Once false it stays false, so a single call on a wrong thread is still seen at the
            // end.
            allOnGui = allOnGui && OnGuiThread();
            delivered.push_back(p.GetParams().ReadIntegerByName("N"));
        };
        listener->OnDisconnect = [this](TSockClient*) {
            allOnGui = allOnGui && OnGuiThread();
            ++disconnects;
        };
        // The number of connections so far is the index that the next one will get.
        connection = server.Connections();
        ASSERT_TRUE(listener->Connect(2000));
        ASSERT_TRUE(server.WaitConnections(connection + 1));
        listener->StartListen();
    }

    static Step Push(int n, Fault fault = Fault::None) {
        return Step::Reply(Reply(3, 7, 1, peer::RecordWriter().Integer(n, "N").Bytes()), fault);
    }

    bool WaitListenerEnded(int timeoutMs = testsupport::kHangGuardMs) {
        // There is no thread when the listener is not listening, and that counts as not ended.
        TClientListenThread* t = listener->ListenThread();
        return t != nullptr && plat::WaitForThread(*t, timeoutMs);
    }

    peer::TestPeer server;
    std::unique_ptr<TSockClientListener> listener;
    int connection = 0;
    std::vector<int> delivered;
    int disconnects = 0;
    bool allOnGui = true;
};

} // namespace

TEST_F(NetListener, PushesArriveInOrderOnTheGuiThreadWhileKeepAlivesGoOut) {
    peer::Script burst;
    for (int n = 1; n <= 1000; ++n) {
        burst.push_back(Push(n));
    }
    server.Send(0, burst);
    int keepAlives = 0;
    QTimer timer;
    // The timer fires while WaitPumping runs the event loop, so the keep-alives go out in between
    // the deliveries. Only sends that succeeded are counted, and the peer must receive at least
    // that many.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TCmdPacket keepAlive(3, 22);
        if (listener->SendPacket(keepAlive) == trOk) {
            ++keepAlives;
        }
    });
    timer.start(1);
    EXPECT_TRUE(plat::WaitPumping([&] { return delivered.size() >= 1000; }, 10000));
    timer.stop();
    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(delivered, expected);
    EXPECT_TRUE(allOnGui);
    ASSERT_GT(keepAlives, 0);
    ASSERT_TRUE(server.WaitJournal(0, static_cast<size_t>(keepAlives)));
    for (const peer::Received& r : server.Journal(0)) {
        ASSERT_TRUE(r.packet);
        EXPECT_EQ(r.packet->subCmd, 22);
    }
}

TEST_F(NetListener, ServerCloseEndsTheListenerWithoutDelivery) {
    server.Close(0);
    ASSERT_TRUE(WaitListenerEnded());
    EXPECT_EQ(listener->ListenThread()->Packet().Status, trDisconnected);
    EXPECT_TRUE(delivered.empty());
    // The listening thread has ended by now, but its event is still to run on the GUI thread,
    // which therefore has to be pumped.
    EXPECT_TRUE(plat::WaitPumping([&] { return disconnects == 1; }, testsupport::kHangGuardMs));
    EXPECT_TRUE(allOnGui);
    EXPECT_FALSE(listener->IsConnected());
}

// The daily log's lines about dropped connections, in the order written.
std::vector<std::string> DropLines(const std::string& folder) {
    std::vector<std::string> lines;
    // QDir sorts by name by default, and the log names begin with the date, so a run across
    // midnight still gives its lines in order.
    const auto files = QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const std::string text = ReadFileBytes(file.filePath().toStdString());
        size_t start = 0;
        // Only lines closed by \r\n are looked at; adding 2 steps over that pair.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = text.substr(start, end - start);
            const size_t at = line.find("Connection dropped");
            if (at != std::string::npos) {
                lines.push_back(line.substr(at));
            }
        }
    }
    return lines;
}

TEST_F(NetListener, BadFramesDropTheConnectionWithTheReasonInOneLogLine) {
    const int64_t savedLimit = FrameBodyLimit();
    const struct {
        const char* name;
        Fault fault;
        int64_t bodyLimit;
        const char* reason; // nullptr: any reason
    } cases[] = {
        { "bad magic", Fault::BadMagic, savedLimit, "bad magic number in the frame header" },
        { "bad check", Fault::BadCheck, savedLimit, "bad check value in the frame header" },
        { "damaged zlib", Fault::CorruptZlib, savedLimit,
            "the compressed frame body does not inflate" },
        { "length beyond the limit", Fault::None, 8, nullptr },
        // The next frame's bytes are read as the rest of the body.
        { "short body", Fault::ShortBody, savedLimit, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir logs;
        OpenLog(logs.path(), "");
        // Set before the listener reads its first header; under it even the first push is
        // too long.
        SetFrameBodyLimit(c.bodyLimit);
        Listen();
        delivered.clear();
        disconnects = 0;
        // The fault sits in the second frame. Push 1 must arrive, and 3 and 4 must not, although
        // they are intact, since nothing behind a broken frame is delivered. With the limit of 8
        // even push 1 is refused.
        server.Send(connection, { Push(1), Push(2, c.fault), Push(3), Push(4) });
        ASSERT_TRUE(WaitListenerEnded());
        // The limit may go back only after the reader has ended, or it could read the frames under
        // the normal limit.
        SetFrameBodyLimit(savedLimit);
        EXPECT_TRUE(plat::WaitPumping([&] { return disconnects == 1; }, testsupport::kHangGuardMs));
        EXPECT_EQ(
            delivered, c.bodyLimit == savedLimit ? std::vector<int> { 1 } : std::vector<int> {});
        // The packet reports a plain disconnection whatever was wrong with the frame; the cause is
        // found in the log line alone.
        EXPECT_EQ(listener->ListenThread()->Packet().Status, trDisconnected);
        EXPECT_TRUE(allOnGui);
        EXPECT_TRUE(server.WaitClosed(connection));
        const std::vector<std::string> lines = DropLines(logs.path());
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
        const std::string prefix = "Connection dropped for a broken frame: ";
        ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        if (c.reason != nullptr) {
            EXPECT_EQ(lines[0].substr(prefix.size()), c.reason);
        } else if (c.bodyLimit != savedLimit) {
            // The text is checked only in part, up to where the length would follow. For the short
            // body no reason is checked, as it depends on how the bytes of the next frame are
            // read.
            EXPECT_NE(lines[0].find("frame length "), std::string::npos) << lines[0];
        }
    }
}

TEST_F(NetListener, DestroyedInTheMiddleOfABurstReturnsQuickly) {
    struct Case {
        const char* name;
        bool fromOwnHandler;
    } cases[] = { { "between deliveries", false }, { "inside its own OnPacket", true } };
    for (const Case& c : cases) {
        // The first case uses the listener from SetUp. Each case destroys its listener, so the
        // next one needs a new listener on a new connection.
        if (!listener) {
            Listen();
        }
        delivered.clear();
        bool destroyNow = false;
        size_t deliveredBefore = 0;
        std::chrono::nanoseconds took {};
        auto destroy = [&] {
            const auto start = Clock::now();
            listener.reset();
            took = Clock::now() - start;
            // Taken after the destruction, so anything delivered while it ran is included and only
            // later deliveries would raise the count.
            deliveredBefore = delivered.size();
        };
        listener->OnPacket = [&](TCmdPacket& p) {
            delivered.push_back(p.GetParams().ReadIntegerByName("N"));
            if (delivered.size() == 10) {
                // The cast to void gives both branches the same type. The flag only asks for the
                // destruction, which then happens in the pumping condition, outside any handler.
                c.fromOwnHandler ? destroy() : void(destroyNow = true);
            }
        };
        peer::Script burst;
        for (int n = 1; n <= 5000; ++n) {
            burst.push_back(Push(n));
        }
        server.Send(connection, burst);
        EXPECT_TRUE(plat::WaitPumping(
            [&] {
                if (destroyNow) {
                    // Cleared first, so the destruction runs once.
                    destroyNow = false;
                    destroy();
                }
                return listener == nullptr;
            },
            testsupport::kHangGuardMs))
            << c.name;
        EXPECT_LT(took, std::chrono::milliseconds(testsupport::kHangGuardMs)) << c.name;
        // What a reader freed late had handed over stays quiet.
        plat::RunPendingSynchronize();
        QCoreApplication::processEvents();
        EXPECT_GE(deliveredBefore, 10u) << c.name;
        // Queued calls and events have just been run, so a delivery left over from the destroyed
        // listener would have raised the count.
        EXPECT_EQ(delivered.size(), deliveredBefore) << c.name;
    }
}

TEST_F(NetListener, StopListenFreesAReaderBlockedOnASilentServer) {
    const auto start = Clock::now();
    // No frame was sent, so the reader sits in a blocking read. StopListen must free it, and
    // afterwards both the thread and the connection are gone.
    listener->StopListen();
    // The silent server would hold the reader for ever.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(testsupport::kHangGuardMs));
    EXPECT_EQ(listener->ListenThread(), nullptr);
    EXPECT_FALSE(listener->IsConnected());
}

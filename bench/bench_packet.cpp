// Packet costs against their floors: (a) a 200-entry record through build, compress, frame,
// inflate and parse of the packet against zlib alone on the same bytes; (b) a keep-alive-sized
// exchange over loopback through TSockClient against a plain-socket ping-pong of the same bytes.
#include "foundation/Packet.h"
#include "foundation/srcClientSock.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr int Entries = 200;

struct Entry {
    std::string name, owner, notes;
};

// The texts of the entries, made once: only writing them into the record is timed.
const std::vector<Entry>& Entries200() {
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> list;
        for (int i = 0; i < Entries; ++i) {
            const std::string n = std::to_string(i * 7919);
            list.push_back(
                { "Container " + n + " of the quarterly plan", "user" + std::to_string(i % 17),
                    "Notes " + n + ": " + std::string(180, char('a' + i % 26)) + " reviewed by "
                        + std::to_string(i % 5) });
        }
        return list;
    }();
    return entries;
}

void BuildRecord(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    params.Clear();
    params.WriteIntegerByName(Entries, "CNT");
    int i = 0;
    for (const Entry& e : Entries200()) {
        params.WriteInteger(i);
        params.WriteString(e.name);
        params.WriteString(e.owner);
        params.WriteDateTime(45000.25 + i);
        params.WriteLongString(e.notes);
        params.WriteInteger(i % 28);
        params.WriteBool(i % 3 == 0);
        ++i;
    }
}

int64_t ParseRecord(TCmdPacket& packet) {
    TStreamData& params = packet.GetParams();
    params.Rewind();
    int64_t sum = params.ReadIntegerByName("CNT");
    for (int i = 0; i < Entries; ++i) {
        sum += params.ReadInteger();
        sum += static_cast<int64_t>(params.ReadString().size());
        sum += static_cast<int64_t>(params.ReadString().size());
        sum += static_cast<int64_t>(params.ReadDateTime());
        sum += static_cast<int64_t>(params.ReadLongString().size());
        sum += params.ReadInteger();
        sum += params.ReadBool() ? 1 : 0;
    }
    return sum;
}

std::string BodyBytes() {
    TCmdPacket packet(8, 6);
    BuildRecord(packet);
    TStreamData record;
    WritePacketBody(packet, record);
    return record.Stream().Bytes();
}

// One round of the packet layer: the body built from the packet, compressed and framed, the
// frame's body inflated and parsed back into a packet.
void PacketRound(TCmdPacket& out, TCmdPacket& in) {
    TStreamData body;
    WritePacketBody(out, body);
    plat::MemoryStream packed;
    CompressStream(body.Stream(), packed);
    const auto header = EncodeFrameHeader(packed.Size(), true, true);
    std::string frame(header.data(), header.size());
    frame += packed.Bytes();
    const TFrameHeader h = DecodeFrameHeader(frame.data());
    TStreamData received;
    DecodeFrameBody(frame.substr(FrameHeaderSize), h.CompressedFlag, received.Stream());
    ReadPacketBody(in, received);
}

void BM_RecordThroughThePacketLayer(benchmark::State& state) {
    TCmdPacket out(8, 6), in;
    BuildRecord(out);
    for (auto _ : state) {
        PacketRound(out, in);
        benchmark::DoNotOptimize(in.GetParams().Size());
    }
    state.counters["body_bytes"] = static_cast<double>(BodyBytes().size());
}
BENCHMARK(BM_RecordThroughThePacketLayer);

// The same with the record's 1,401 fields written and read every round (the record codec's
// share, for context).
void BM_RecordWithItsFields(benchmark::State& state) {
    TCmdPacket out(8, 6), in;
    for (auto _ : state) {
        BuildRecord(out);
        PacketRound(out, in);
        benchmark::DoNotOptimize(ParseRecord(in));
    }
}
BENCHMARK(BM_RecordWithItsFields);

// The floor: level-1 deflate and inflate of the same body bytes with streams set up once and
// reset for every round, into buffers allocated once.
void BM_RecordZlibAlone(benchmark::State& state) {
    const std::string body = BodyBytes();
    std::string packed(compressBound(static_cast<uLong>(body.size())), '\0');
    std::string plain(body.size(), '\0');
    z_stream d {}, i {};
    deflateInit(&d, 1);
    inflateInit(&i);
    for (auto _ : state) {
        deflateReset(&d);
        d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        d.avail_in = static_cast<uInt>(body.size());
        d.next_out = reinterpret_cast<Bytef*>(packed.data());
        d.avail_out = static_cast<uInt>(packed.size());
        deflate(&d, Z_FINISH);
        inflateReset(&i);
        i.next_in = reinterpret_cast<Bytef*>(packed.data());
        i.avail_in = static_cast<uInt>(packed.size() - d.avail_out);
        i.next_out = reinterpret_cast<Bytef*>(plain.data());
        i.avail_out = static_cast<uInt>(plain.size());
        inflate(&i, Z_FINISH);
        benchmark::DoNotOptimize(plain.data());
    }
    deflateEnd(&d);
    inflateEnd(&i);
}
BENCHMARK(BM_RecordZlibAlone);

bool ReadExact(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
        == static_cast<ssize_t>(bytes.size());
}

std::string FrameOf(TCmdPacket& packet) {
    TStreamData body;
    WritePacketBody(packet, body);
    plat::MemoryStream packed;
    CompressStream(body.Stream(), packed);
    const auto header = EncodeFrameHeader(packed.Size(), true, true);
    return std::string(header.data(), header.size()) + packed.Bytes();
}

// Answers every frame on one accepted connection with the same prebuilt reply frame.
class Responder {
public:
    explicit Responder(std::string reply)
        : reply_(std::move(reply)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(listen_, 1) != 0
            || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
            throw std::runtime_error("responder: no socket");
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Responder() {
        ::shutdown(listen_, SHUT_RDWR); // frees an accept that never got its client
        thread_.join();
        ::close(listen_);
    }
    int Port() const { return port_; }

private:
    void serve() {
        const int fd = ::accept(listen_, nullptr, nullptr);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char header[FrameHeaderSize];
        std::string body;
        while (ReadExact(fd, header, sizeof header)) {
            body.resize(static_cast<size_t>(DecodeFrameHeader(header).BodyLength));
            if (!ReadExact(fd, body.data(), body.size()) || !WriteAll(fd, reply_)) {
                break;
            }
        }
        ::close(fd);
    }

    std::string reply_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TCmdPacket& KeepAlive() {
    static TCmdPacket packet(3, 22, 12, "user12", 1234567, 89);
    return packet;
}

std::string ReplyFrame() {
    TCmdPacket reply(3, 22, 0, "", 1234567, 89);
    return FrameOf(reply);
}

void BM_KeepAliveThroughTSockClient(benchmark::State& state) {
    Responder responder(ReplyFrame());
    TSockClient client("127.0.0.1", responder.Port());
    client.UserNo = 12;
    client.UserID = "user12";
    client.SessionA = 1234567;
    client.SessionB = 89;
    if (!client.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    TCmdPacket reply;
    for (auto _ : state) {
        if (client.SendPacket(KeepAlive()) != trOk || client.ReceivePacket(reply) != trOk) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    client.Disconnect();
}
BENCHMARK(BM_KeepAliveThroughTSockClient)->UseRealTime();

void BM_KeepAlivePlainSockets(benchmark::State& state) {
    const std::string reply = ReplyFrame();
    const std::string request = FrameOf(KeepAlive());
    Responder responder(reply);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(responder.Port()));
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("no connection");
        ::close(fd);
        return;
    }
    std::string in(reply.size(), '\0');
    for (auto _ : state) {
        if (!WriteAll(fd, request) || !ReadExact(fd, in.data(), in.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_KeepAlivePlainSockets)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

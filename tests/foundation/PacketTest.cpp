#include "foundation/Packet.h"

#include "tests/peer/TestPeer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// The worked example: a compressed packet body of 100 bytes, check value 628.
const char* const Example = "10 82 77 00  00 00 00 00  64 00 00 00 00 00 00 00  74 02 00 00"
                            "  01  01  00 00";

} // namespace

TEST(Frame, HeaderOfTheWorkedExample) {
    const auto bytes = EncodeFrameHeader(100, true, true);
    EXPECT_EQ(Hex({ bytes.data(), bytes.size() }), Hex(Bytes(Example)));

    const auto seen = peer::DecodeHeader(Bytes(Example));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->check, 628u);
    EXPECT_EQ(seen->length, 100);

    const TFrameHeader h = DecodeFrameHeader(Bytes(Example).data());
    EXPECT_EQ(h.BodyLength, 100);
    EXPECT_EQ(h.CheckValue, 628u);
    EXPECT_EQ(h.ContentFlag, 1);
    EXPECT_EQ(h.CompressedFlag, 1);
}

TEST(Frame, HeaderChecks) {
    const int64_t fileMax = FrameFileLimit - 1;
    struct Case {
        const char* name;
        const char* hex; // magic, reserved, length, check; the flags do not matter
        int64_t maxLength;
        int expected;
    } cases[] = {
        { "example", Example, fileMax, trOk },
        { "magic off", "11 82 77 00 00000000 6400000000000000 74020000 0101 0000", fileMax,
            trBadMagic },
        { "check one too high", "10 82 77 00 00000000 6400000000000000 75020000 0101 0000", fileMax,
            trBadCheck },
        { "reserved bytes ignored", "10 82 77 00 FFFFFFFF 6400000000000000 74020000 0000 FFFF",
            fileMax, trOk },
        { "negative length", "10 82 77 00 00000000 FFFFFFFFFFFFFFFF 0F020000 0101 0000", fileMax,
            trReadError },
        { "2^31", "10 82 77 00 00000000 0000008000000000 10020000 0000 0000", fileMax,
            trReadError },
        { "2^31 - 1", "10 82 77 00 00000000 FFFFFF7F00000000 0F020000 0000 0000", fileMax, trOk },
        { "sum past 2^63 wraps negative",
            "10 82 77 00 00000000 FBFFFFFFFFFFFF7F 0B020000 0000 0000", fileMax, trBadCheck },
        { "64 MiB in memory", "10 82 77 00 00000000 0000000400000000 10020000 0101 0000",
            int64_t(64) << 20, trOk },
        { "64 MiB + 1 in memory", "10 82 77 00 00000000 0100000400000000 11020000 0101 0000",
            int64_t(64) << 20, trReadError },
    };
    for (const Case& c : cases) {
        const std::string bytes = Bytes(c.hex);
        ASSERT_EQ(bytes.size(), FrameHeaderSize) << c.name;
        EXPECT_EQ(CheckFrameHeader(DecodeFrameHeader(bytes.data()), c.maxLength), c.expected)
            << c.name;
        const auto seen = peer::DecodeHeader(bytes);
        EXPECT_EQ(seen->check == peer::CheckOf(peer::Magic, seen->length), c.expected != trBadCheck)
            << c.name;
    }
    EXPECT_EQ(FrameBodyLimit(), int64_t(64) << 20);
}

TEST(Frame, BodyDecoding) {
    const std::string zipped = peer::Deflate("ABC");
    struct Case {
        const char* name;
        std::string wire;
        uint8_t compressed;
        int expected;
        std::string body;
    } cases[] = {
        { "plain", "ABC", 0, trOk, "ABC" },
        { "CompressedFlag 2 is plain", "ABC", 2, trOk, "ABC" },
        { "empty", "", 0, trOk, "" },
        { "compressed", zipped, 1, trOk, "ABC" },
        { "not zlib", "ABC", 1, trReadError, "" },
        { "zlib cut short", zipped.substr(0, zipped.size() - 3), 1, trReadError, "" },
    };
    for (const Case& c : cases) {
        plat::MemoryStream target("old");
        EXPECT_EQ(DecodeFrameBody(c.wire, c.compressed, target), c.expected) << c.name;
        EXPECT_EQ(target.Bytes(), c.body) << c.name;
        EXPECT_EQ(target.Position(), 0) << c.name;
    }
}

// Short bodies repeat (a keep-alive): each decodes to its own bytes, whether it came just
// before, came with another between, or is new.
TEST(Frame, RepeatedBodiesDecodeToTheirOwnBytes) {
    const std::string first = peer::Deflate("keep-alive");
    const std::string second = peer::Deflate("keep-alive 2");
    const std::pair<std::string, std::string> sequence[] = {
        { first, "keep-alive" },
        { first, "keep-alive" },
        { second, "keep-alive 2" },
        { first, "keep-alive" },
        { first.substr(0, first.size() - 2), "" },
        { first, "keep-alive" },
    };
    for (const auto& [wire, body] : sequence) {
        plat::MemoryStream target("old");
        EXPECT_EQ(DecodeFrameBody(wire, 1, target), body.empty() ? trReadError : trOk) << body;
        EXPECT_EQ(target.Bytes(), body);
        EXPECT_EQ(target.Position(), 0);
    }
}

namespace {

class NetFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.Connect(2000));
        ASSERT_TRUE(server.WaitConnections(1));
        client.SetReadTimeout(testsupport::kHangGuardMs); // a fault must not hang the test
    }

    std::string readRest(size_t n) {
        std::string rest(n, '\0');
        auto link = client.Pin();
        EXPECT_EQ(link.Read(rest.data(), n), plat::TcpFailure::None);
        return rest;
    }

    peer::TestPeer server;
    plat::TcpClient client { server.Host(), server.Port() };
};

} // namespace

TEST_F(NetFrame, FramesFromTheWire) {
    struct Case {
        const char* name;
        const char* hex; // header, then body
        int expected;
        std::string body;
        std::string left; // what the failed receive left unread
    } cases[] = {
        { "length 0", "10 82 77 00 00000000 0000000000000000 10020000 01 00 0000", trOk, "", "" },
        { "CompressedFlag 2", "10 82 77 00 00000000 0300000000000000 13020000 01 02 0000 414243",
            trOk, "ABC", "" },
        { "check off by one", "10 82 77 00 00000000 0300000000000000 14020000 01 00 0000 414243",
            trBadCheck, "", "ABC" },
        { "bad magic", "10 82 77 01 00000000 0300000000000000 13020000 01 00 0000 414243",
            trBadMagic, "", "ABC" },
    };
    for (const Case& c : cases) {
        const std::string bytes = Bytes(c.hex);
        const auto seen = peer::DecodeHeader(bytes);
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(bytes.size(), FrameHeaderSize + static_cast<size_t>(seen->length)) << c.name;

        server.Send(0, { peer::Step::Raw(bytes + "ZZ") });
        plat::MemoryStream target;
        EXPECT_EQ(ReceiveFrame(target, client), c.expected) << c.name;
        if (c.expected == trOk) {
            EXPECT_EQ(target.Bytes(), c.body) << c.name;
        }
        EXPECT_EQ(readRest(c.left.size() + 2), c.left + "ZZ") << c.name;
    }
}

TEST_F(NetFrame, PlainBodyWithContentFlagZeroIsStillAPacket) {
    // The seven fixed fields (25 bytes), uncompressed, content flag 0.
    const std::string frame = Bytes("10 82 77 00 00000000 1900000000000000 29020000 00 00 0000"
                                    "03 02 00  03 01 00  02 E1  04 07 00 00 00  07 00"
                                    "  04 04 03 02 01  04 FF FF FF FF");
    const auto seen = peer::DecodeHeader(frame);
    ASSERT_EQ(seen->check, peer::CheckOf(peer::Magic, 25));
    ASSERT_TRUE(peer::DecodePacket(frame.substr(FrameHeaderSize)));

    server.Send(0, { peer::Step::Raw(frame) });
    TCmdPacket p;
    ASSERT_EQ(ReceiveCmdPacket(p, client), trOk);
    EXPECT_EQ(p.MainCmd, 2);
    EXPECT_EQ(p.Status, -31);
    EXPECT_EQ(p.SessionA, 0x01020304);
}

TEST_F(NetFrame, SentPacketIsOneCompressedFrame) {
    TCmdPacket p(3, 22);
    p.Status = -4;
    p.GetParams().WriteIntegerByName(5, "N");
    ASSERT_EQ(SendCmdPacket(p, client, true), trOk);
    EXPECT_EQ(p.Status, trOk);
    ASSERT_TRUE(server.WaitJournal(0, 1));
    const peer::Received got = server.Journal(0)[0];
    EXPECT_EQ(got.content, 1);
    EXPECT_EQ(got.compressed, 1);
    ASSERT_TRUE(got.packet);
    EXPECT_EQ(got.packet->subCmd, 22);
    EXPECT_EQ(Hex(*got.packet->params), Hex(Bytes("24 01 4E 05 00 00 00")));
}

// The same short packet again, another between and a long one: each frame holds its own
// packet, compressed.
TEST_F(NetFrame, RepeatedPacketsGoOutAsTheirOwnFrames) {
    const std::string longText(5000, 'x');
    const std::string texts[] = { "a", "a", "b", "a", longText, longText, "a" };
    for (const std::string& text : texts) {
        TCmdPacket p(3, 22);
        p.GetParams().WriteStringByName(text.substr(0, 200), "T");
        p.GetParams().WriteLongStringByName(text, "L");
        ASSERT_EQ(SendCmdPacket(p, client, true), trOk);
    }
    ASSERT_TRUE(server.WaitJournal(0, std::size(texts)));
    const std::vector<peer::Received> got = server.Journal(0);
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].compressed, 1);
        ASSERT_TRUE(got[i].packet);
        TStreamData params;
        params.Stream().SetBytes(*got[i].packet->params);
        EXPECT_EQ(params.ReadStringByName("T"), texts[i].substr(0, 200));
        EXPECT_EQ(params.ReadLongStringByName("L"), texts[i]);
    }
}

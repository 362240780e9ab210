/*
 * Checks how a TCmdPacket turns into body bytes and back, against bytes written by hand and
 * against a second decoder in the peer code. A body is seven tagged fields in fixed order,
 * optionally followed by a "Param" field that carries the parameter record. The helpers pass
 * packets through an in-memory TStreamData, so no connection is needed. Later tests cover the
 * encoded user ID, reuse of a packet and damaged input.
 */
#include "foundation/CmdPacket.h"

#include "foundation/Unit_EncDec.h"
#include "tests/peer/PeerCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// main 2, sub 1, status -31, user 7, no user ID, session 0x01020304 and -1: the seven fields.
const char* const FixedFields = "03 02 00  03 01 00  02 E1  04 07 00 00 00  07 00"
                                "  04 04 03 02 01  04 FF FF FF FF";

// Status is set after Init because Init puts it back to 1. As one signed byte -31 is 256 - 31 =
// 225, the E1 in FixedFields.
void FillFixed(TCmdPacket& p) {
    p.Init(2, 1, 7, "", 0x01020304, -1);
    p.Status = -31;
}

std::string BodyOf(const TCmdPacket& p) {
    TStreamData record;
    WritePacketBody(p, record);
    return record.Stream().Bytes();
}

void ReadBody(TCmdPacket& p, const std::string& bytes) {
    TStreamData record;
    record.Stream().SetBytes(bytes);
    ReadPacketBody(p, record);
}

} // namespace

// GetParams creates the record on first use, and from then on a Param field is written even if
// nothing was put in. The field is a name, a four-byte little-endian size and the content: the
// integer "N" takes 7 bytes, hence 07 00 00 00.
TEST(CmdPacket, BodyBytesAsLaidOut) {
    struct Case {
        const char* name;
        std::function<void(TCmdPacket&)> params;
        std::string expected;
    } cases[] = {
        { "never asked for: seven fields only", [](TCmdPacket&) {}, Bytes(FixedFields) },
        { "asked for, left empty: a Param of size 0", [](TCmdPacket& p) { p.GetParams(); },
            Bytes(FixedFields) + Bytes("31 05 50 61 72 61 6D  00 00 00 00") },
        { "one named integer", [](TCmdPacket& p) { p.GetParams().WriteIntegerByName(5, "N"); },
            Bytes(FixedFields) + Bytes("31 05 50 61 72 61 6D  07 00 00 00  24 01 4E 05 00 00 00") },
    };
    for (const Case& c : cases) {
        TCmdPacket p;
        FillFixed(p);
        c.params(p);
        const std::string body = BodyOf(p);
        EXPECT_EQ(Hex(body), Hex(c.expected)) << c.name;

        // The peer's own reading of the same bytes.
        const auto seen = peer::DecodePacket(body);
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(seen->mainCmd, 2);
        EXPECT_EQ(seen->subCmd, 1);
        EXPECT_EQ(seen->status, -31);
        EXPECT_EQ(seen->userNo, 7);
        EXPECT_EQ(seen->sessionA, 0x01020304);
        EXPECT_EQ(seen->sessionB, -1);
        // An absent record and an empty one must stay distinguishable at the far end.
        EXPECT_EQ(seen->params.has_value(), p.HasParams()) << c.name;

        // And the hand-written bytes read back into a packet.
        TCmdPacket back;
        ReadBody(back, c.expected);
        EXPECT_EQ(back.MainCmd, 2);
        EXPECT_EQ(back.SubCmd, 1);
        EXPECT_EQ(back.Status, -31);
        EXPECT_EQ(back.UserNo, 7);
        EXPECT_EQ(back.SessionA, 0x01020304);
        EXPECT_EQ(back.SessionB, -1);
        EXPECT_EQ(back.HasParams(), p.HasParams()) << c.name;
    }
}

TEST(CmdPacket, UserIdTravelsScrambled) {
    TCmdPacket p(3, 22, 9, "alice");
    const std::string wireId = EncodeString("alice");
    ASSERT_FALSE(wireId.empty());
    // The length goes out as a single byte, so a longer encoded ID could not be expressed in the
    // bytes built below.
    ASSERT_LE(wireId.size(), 255u);
    const std::string expected = Bytes("03 03 00  03 16 00  02 01  04 09 00 00 00  07")
        + char(wireId.size()) + wireId + Bytes("04 00 00 00 00  04 00 00 00 00");
    EXPECT_EQ(Hex(BodyOf(p)), Hex(expected));
    EXPECT_EQ(peer::DecodePacket(expected)->userId, wireId);

    TCmdPacket back;
    ReadBody(back, expected);
    EXPECT_EQ(back.UserID, "alice");
}

// Matters when a packet object is reused for reading: a body that ends after seven fields leaves
// the previous record alone, but a further field without a Param clears it.
TEST(CmdPacket, ReceivedBodyDecidesAboutTheOldParameterRecord) {
    const std::string param = Bytes("31 05 50 61 72 61 6D  07 00 00 00  24 01 4E 02 00 00 00");
    const std::string other = Bytes("24 01 58 03 00 00 00"); // a named integer "X", not Param
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> paramsAfter; // nothing: the old record stays
    } cases[] = {
        { "seven fields only: old record kept", Bytes(FixedFields), std::nullopt },
        { "with Param: replaced", Bytes(FixedFields) + param, Bytes("24 01 4E 02 00 00 00") },
        { "more fields but no Param: emptied", Bytes(FixedFields) + other, std::string() },
    };
    for (const Case& c : cases) {
        TCmdPacket p;
        p.GetParams().WriteIntegerByName(1, "OLD");
        const std::string old = p.GetParams().Stream().Bytes();
        ReadBody(p, c.body);
        ASSERT_TRUE(p.HasParams()) << c.name;
        EXPECT_EQ(Hex(p.GetParams().Stream().Bytes()), Hex(c.paramsAfter.value_or(old))) << c.name;
    }
}

TEST(CmdPacket, InitResetsStatusAndEmptiesTheRecordItKeeps) {
    TCmdPacket p(8, 6);
    p.Status = -4;
    TStreamData* params = &p.GetParams();
    params->WriteIntegerByName(1, "ROWS");
    p.Init(8, 7);
    EXPECT_EQ(p.Status, 1);
    // Init empties the record in place, so a reference taken earlier from GetParams still refers
    // to the packet's record.
    EXPECT_EQ(&p.GetParams(), params);
    EXPECT_EQ(p.GetParams().Size(), 0);

    TCmdPacket fresh;
    fresh.Init(1, 2);
    EXPECT_FALSE(fresh.HasParams());
}

TEST(CmdPacket, DamagedBodiesReadAsDefaults) {
    TCmdPacket cut;
    cut.UserNo = 99;
    // Two of the four bytes are there; the number becomes 0 instead of keeping the earlier 99.
    ReadBody(cut, Bytes("03 02 00  03 01 00  02 E1  04 07 00")); // ends inside the user number
    EXPECT_EQ(cut.Status, -31);
    EXPECT_EQ(cut.UserNo, 0);
    EXPECT_EQ(cut.UserID, "");

    TCmdPacket overlong; // a Param whose size runs past the end
    // The size claims 255 bytes and one follows; the record is created but stays empty, and the
    // fields before it keep their values.
    ReadBody(overlong, Bytes(FixedFields) + Bytes("31 05 50 61 72 61 6D  FF 00 00 00  24"));
    EXPECT_EQ(overlong.SessionB, -1);
    ASSERT_TRUE(overlong.HasParams());
    EXPECT_EQ(overlong.GetParams().Size(), 0);
}

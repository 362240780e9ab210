/*
 * Fills a command packet and moves it to and from a flat record. The write and read functions must
 * keep the same fields in the same order and widths, because the fixed fields carry no names in
 * the record. The parameter stream is created on first use and comes last, so a packet without one
 * simply ends after the fixed fields.
 */
#include "foundation/CmdPacket.h"

namespace {
constexpr std::string_view ParamName = "Param";
}

TCmdPacket::TCmdPacket(uint16_t mainCmd, uint16_t subCmd, int32_t userNo, std::string_view userId,
    int32_t sessionA, int32_t sessionB) {
    Init(mainCmd, subCmd, userNo, userId, sessionA, sessionB);
}

TCmdPacket::~TCmdPacket() = default;

void TCmdPacket::Init(uint16_t mainCmd, uint16_t subCmd, int32_t userNo, std::string_view userId,
    int32_t sessionA, int32_t sessionB) {
    MainCmd = mainCmd;
    SubCmd = subCmd;
    Status = 1;
    UserNo = userNo;
    UserID = std::string(userId);
    SessionA = sessionA;
    SessionB = sessionB;
    // A reused packet keeps its stream, now empty, so WritePacketBody still adds a parameter entry
    // for it.
    if (Params) {
        Params->Clear();
    }
}

TStreamData& TCmdPacket::GetParams() {
    if (!Params) {
        Params = std::make_unique<TStreamData>();
    }
    return *Params;
}

void WritePacketBody(const TCmdPacket& packet, TStreamData& record) {
    // Whatever the record held before is dropped.
    record.Clear();
    record.WriteWord(packet.MainCmd);
    record.WriteWord(packet.SubCmd);
    record.WriteByte(static_cast<uint8_t>(packet.Status));
    record.WriteInteger(packet.UserNo);
    record.WriteEncString(packet.UserID);
    record.WriteInteger(packet.SessionA);
    record.WriteInteger(packet.SessionB);
    if (packet.Params) {
        record.WriteStreamByName(packet.Params->Stream(), ParamName);
    }
}

void ReadPacketBody(TCmdPacket& packet, TStreamData& record) {
    record.Rewind();
    packet.MainCmd = record.ReadWord();
    packet.SubCmd = record.ReadWord();
    // The cast brings back the sign: -1 is written as the byte 255 and read as -1 again.
    packet.Status = static_cast<int8_t>(record.ReadByte());
    packet.UserNo = record.ReadInteger();
    packet.UserID = record.ReadEncString();
    packet.SessionA = record.ReadInteger();
    packet.SessionB = record.ReadInteger();
    // No bytes left means that the packet was written without parameters.
    if (record.AtEnd()) {
        return;
    }
    TStreamData& params = packet.GetParams();
    // GetParams may return a stream that was already filled, so it is emptied before reading into
    // it.
    params.Clear();
    record.ReadStreamByName(params.Stream(), ParamName);
}

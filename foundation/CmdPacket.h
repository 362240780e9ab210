#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One request, reply or push. The identity fields are stamped by the connection that sends
// the packet; what a caller puts there does not reach the wire.
class TCmdPacket {
public:
    TCmdPacket(uint16_t mainCmd = 0, uint16_t subCmd = 0, int32_t userNo = 0,
        std::string_view userId = {}, int32_t sessionA = 0, int32_t sessionB = 0);
    virtual ~TCmdPacket();
    TCmdPacket(const TCmdPacket&) = delete;
    TCmdPacket& operator=(const TCmdPacket&) = delete;

    // Sets the fields and Status 1; an existing parameter record is emptied, not dropped.
    void Init(uint16_t mainCmd, uint16_t subCmd, int32_t userNo = 0, std::string_view userId = {},
        int32_t sessionA = 0, int32_t sessionB = 0);

    // The parameter record, created empty on the first call; from then on the packet body
    // carries it, even empty.
    TStreamData& GetParams();
    bool HasParams() const { return Params != nullptr; }

    uint16_t MainCmd = 0;
    uint16_t SubCmd = 0;
    // 1 when created; after a send the send's result; after a receive the received status or
    // the negative transport code.
    int8_t Status = 1;
    int32_t UserNo = 0;
    std::string UserID;
    int32_t SessionA = 0;
    int32_t SessionB = 0;
    std::unique_ptr<TStreamData> Params;
};

// Empties the record and writes the packet body: seven untagged fields, then "Param" when the
// packet has a parameter record.
void WritePacketBody(const TCmdPacket& packet, TStreamData& record);
// Reads the seven fields in order; when more follows, the parameter record is replaced by
// the "Param" sub-record (empty when there is none), else it is left as it was.
void ReadPacketBody(TCmdPacket& packet, TStreamData& record);

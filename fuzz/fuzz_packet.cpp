// Frame headers and packet bodies from outside: the header check, the body decoding (inflate
// with its limits) and the packet reader, over arbitrary bytes.
#include "foundation/Packet.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool limited = [] {
        // Small limits keep each input fast; the checks are the same at any size.
        SetFrameBodyLimit(int64_t(1) << 20);
        SetInflateLimit(int64_t(4) << 20);
        return true;
    }();
    (void)limited;
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The whole input as a packet body.
    {
        TStreamData record;
        record.Stream().SetBytes(input);
        TCmdPacket packet;
        ReadPacketBody(packet, record);
    }

    // The input as a frame: header, then as much body as the header allows.
    if (size < FrameHeaderSize) {
        return 0;
    }
    const TFrameHeader header = DecodeFrameHeader(input.data());
    if (CheckFrameHeader(header, FrameBodyLimit()) != trOk
        || header.BodyLength > static_cast<int64_t>(size - FrameHeaderSize)) {
        return 0;
    }
    TStreamData record;
    if (DecodeFrameBody(input.substr(FrameHeaderSize, static_cast<size_t>(header.BodyLength)),
            header.CompressedFlag, record.Stream())
        == trOk) {
        TCmdPacket packet;
        packet.GetParams().WriteIntegerByName(1, "OLD");
        ReadPacketBody(packet, record);
        if (packet.HasParams()) {
            packet.GetParams().ReadIntegerByName("N");
        }
    }
    return 0;
}

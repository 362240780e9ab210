#pragma once

#include "foundation/CmdPacket.h"
#include "foundation/Unit_Zip.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/TcpClient.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Results of the transport, returned by every send and receive and left in a packet's Status
// after a failure.
enum TTransportResult : int {
    trOk = 1,
    trFileError = -1, // the file of a file frame could not be opened, created or written
    trDisconnected = -2, // no connection, reset, closed, or closed by the peer
    trSendError = -3,
    trReadError = -4, // also a short, damaged or oversized body
    trTimeout = -5,
    trBadMagic = -20,
    trBadCheck = -21,
};

constexpr uint32_t FrameMagic = 0x00778210;
constexpr size_t FrameHeaderSize = 24;
// File frames stream to disk and may reach just below this on the wire.
constexpr int64_t FrameFileLimit = int64_t(1) << 31;

// The frame header; all integers little-endian.
struct TFrameHeader {
    uint32_t Magic = FrameMagic;
    int64_t BodyLength = 0;
    uint32_t CheckValue = 0;
    uint8_t ContentFlag = 0;
    uint8_t CompressedFlag = 0;
};

// (Magic + BodyLength) mod 1024 on 64-bit values.
uint32_t FrameCheckValue(uint32_t magic, int64_t bodyLength);
std::array<char, FrameHeaderSize> EncodeFrameHeader(
    int64_t bodyLength, bool contentFlag, bool compressed);
TFrameHeader DecodeFrameHeader(const char* bytes);
// trOk when a body of this header may be read, else trBadMagic, trBadCheck or trReadError
// (a negative length, or one above maxLength).
int CheckFrameHeader(const TFrameHeader& header, int64_t maxLength);
// Why the last frame received on this thread was broken, in a few words; empty when it was
// whole or the connection was simply gone.
std::string LastFrameFault();

// Most bytes a frame body held in memory may have on the wire (default 64 MiB; the bound
// after inflation is InflateLimit()). A longer body is refused with trReadError before
// anything is allocated.
int64_t FrameBodyLimit();
void SetFrameBodyLimit(int64_t bytes);

// The record bytes of an in-memory body: inflated when compressedFlag is 1, else taken as
// they are. trReadError for a body that does not inflate whole or inflates past the limit.
int DecodeFrameBody(std::string wire, uint8_t compressedFlag, plat::MemoryStream& target,
    const TProgressEvent& progress = {});

// One frame each. The progress event, when given, follows the compression of the body; the
// connection's work notifications follow the body on the wire.
int SendFrame(plat::MemoryStream& stream, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress = {}, bool contentFlag = true);
int ReceiveFrame(
    plat::MemoryStream& stream, plat::TcpClient& connection, const TProgressEvent& progress = {});

// Status holds the result after a send, and after a failed receive.
int SendCmdPacket(TCmdPacket& packet, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress = {}, bool contentFlag = true);
int ReceiveCmdPacket(
    TCmdPacket& packet, plat::TcpClient& connection, const TProgressEvent& progress = {});

// trDisconnected without opening the file when not connected; trFileError, with nothing
// sent, when it cannot be opened.
// beforeLastPiece, when given, runs before the last piece of an uncompressed body goes; false
// cuts the frame there (trFileError, connection closed), so the peer never gets it whole.
int SendFileFrame(const std::string& path, plat::TcpClient& connection, bool compress,
    const TProgressEvent& progress = {}, bool contentFlag = false,
    const std::function<bool()>& beforeLastPiece = {});
// Checks the connection and the header before it creates (replaces) the file, so a failure
// there leaves an existing file alone. A file that cannot be created or written gives
// trFileError after the body has been read to its end, so the connection stays in step.
int ReceiveFileFrame(
    const std::string& path, plat::TcpClient& connection, const TProgressEvent& progress = {});
// The same into an open descriptor, from its position, for a body of at most maxLength
// bytes (after inflation too); a longer frame is refused with trReadError. With writeBack
// the disk starts writing the bytes as they come, for a caller that flushes the file at its
// end. With trFileError, writeError (when given) takes the system's error number of the
// write that failed.
int ReceiveFileFrame(int fd, plat::TcpClient& connection, int64_t maxLength,
    const TProgressEvent& progress = {}, bool writeBack = false, int* writeError = nullptr);

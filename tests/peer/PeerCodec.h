#pragma once

// The test peer's own reading of the wire: frames, tagged records and packets, written apart
// from the client's code so that a fault there cannot hide behind the same fault here.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peer {

// The default limit of the waits for what a client does: only a hang outlasts it, however
// busy the machine.
constexpr int WaitLimitMs = 30000;

constexpr uint32_t Magic = 0x00778210;
constexpr size_t HeaderSize = 24;

struct FrameHeader {
    uint32_t magic = Magic;
    int64_t length = 0;
    uint32_t check = 0;
    uint8_t content = 1;
    uint8_t compressed = 1;
};

uint32_t CheckOf(uint32_t magic, int64_t length);
std::string EncodeHeader(const FrameHeader& header);
// Nothing when fewer than 24 bytes are given.
std::optional<FrameHeader> DecodeHeader(std::string_view bytes);
// A whole frame: header with the right check value, then the body (deflated when asked).
std::string EncodeFrame(std::string_view body, uint8_t content, bool compress);

std::string Deflate(std::string_view bytes);
// Nothing unless the bytes are one complete zlib stream of at most limit bytes.
std::optional<std::string> Inflate(std::string_view bytes, size_t limit = size_t(256) << 20);

// One field of a tagged record. value holds the value bytes as they stand after the tag
// (length prefixes included), so any field can be written back unchanged.
struct Field {
    uint8_t type = 0;
    uint8_t tagKind = 0; // 0 none, 1 name, 2 one-byte id, 3 two-byte id
    std::string name;
    int id = -1;
    std::string value;

    int64_t AsInt() const; // Byte, Word, Integer, Boolean: little-endian
    std::string AsText() const; // ShortString kinds and LongString: the text
    std::string AsRecord() const; // SubRecord: the nested bytes
};

// Nothing when a field runs past the end.
std::optional<std::vector<Field>> ParseRecord(std::string_view bytes);
const Field* FindNamed(const std::vector<Field>& fields, std::string_view name);
// The named field's number, or def when the record has none of that name.
int64_t NamedValue(const std::vector<Field>& fields, std::string_view name, int64_t def = -1);

// ASCII lower case, for the searches that ignore case.
std::string Lower(std::string text);

// The field types the peer reads by number.
constexpr uint8_t TypeByte = 2;
constexpr uint8_t TypeWord = 3;
constexpr uint8_t TypeInteger = 4;
constexpr uint8_t TypeBool = 5;
constexpr uint8_t TypeLongString = 8;
constexpr uint8_t TypeDate = 13;

// Builds a record field by field, untagged or named.
class RecordWriter {
public:
    RecordWriter& Byte(uint8_t v, std::string_view name = {});
    RecordWriter& Word(uint16_t v, std::string_view name = {});
    RecordWriter& Integer(int32_t v, std::string_view name = {});
    RecordWriter& Bool(bool v, std::string_view name = {});
    RecordWriter& Short(std::string_view text, std::string_view name = {});
    // An EncodedString field holding already scrambled text.
    RecordWriter& Encoded(std::string_view wireText, std::string_view name = {});
    RecordWriter& Long(std::string_view text, std::string_view name = {});
    // A DateTime field from its 14 digits YYYYMMDDhhnnss.
    RecordWriter& DateTime(std::string_view digits, std::string_view name = {});
    RecordWriter& Record(std::string_view bytes, std::string_view name = {});
    // Field bytes written by hand, for kinds the writer has no method for.
    RecordWriter& Raw(std::string_view fieldBytes) {
        bytes_.append(fieldBytes);
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

private:
    void head(uint8_t type, std::string_view name);
    std::string bytes_;
};

// A command packet as it travels: userId is the scrambled text of the wire.
struct Packet {
    uint16_t mainCmd = 0;
    uint16_t subCmd = 0;
    int8_t status = 1;
    int32_t userNo = 0;
    std::string userId;
    int32_t sessionA = 0;
    int32_t sessionB = 0;
    std::optional<std::string> params; // the "Param" record, when present
};

std::string EncodePacket(const Packet& packet);
// The local date-time now as the 14 digits YYYYMMDDhhnnss of a DateTime field.
std::string NowDigits();
// The same for a moment in Unix seconds.
std::string DigitsAt(std::time_t moment);
// Nothing unless the body starts with the seven fields in order.
std::optional<Packet> DecodePacket(std::string_view body);
// A reply of a command with a status and the parameters.
Packet ReplyPacket(
    uint16_t mainCmd, uint16_t subCmd, int8_t status, std::optional<std::string> params);
// The answer to a request: its command and user, the status and the parameters.
Packet ReplyTo(const Packet& request, int8_t status, std::optional<std::string> params);

} // namespace peer

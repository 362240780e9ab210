#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TDateTime = plat::TDateTime;
using TStringList = std::vector<std::string>;

// Field type codes of the tagged record (low 5 bits of a field header).
enum TStreamFieldType : uint8_t {
    sftNone = 0,
    sftChar = 1,
    sftByte = 2,
    sftWord = 3,
    sftInteger = 4,
    sftBoolean = 5,
    sftShortString = 6,
    sftEncodedString = 7,
    sftLongString = 8,
    sftReserved9 = 9,
    sftStringList = 10,
    sftReserved11 = 11,
    sftDateTime = 12,
    sftDate = 13,
    sftReserved14 = 14,
    sftReserved15 = 15,
    sftSubRecord16 = 16,
    sftSubRecord = 17,
    sftReserved18 = 18,
};

// Tag kinds (high 3 bits of a field header).
enum TStreamTagKind : uint8_t {
    stkNone = 0,
    stkName = 1,
    stkId8 = 2,
    stkId16 = 3,
};

enum class TLookupResult { Found, WrongType, WrongTag, NotFound };

// The self-describing record of typed fields: packet bodies, parameters and most files.
// Readers never raise and never touch a byte outside the record.
class TStreamData {
public:
    TStreamData();
    // A record over a stream owned by the caller, who keeps it alive.
    explicit TStreamData(plat::MemoryStream& stream);
    virtual ~TStreamData();
    TStreamData(const TStreamData&) = delete;
    TStreamData& operator=(const TStreamData&) = delete;

    plat::MemoryStream& Stream() { return *stream_; }
    const plat::MemoryStream& Stream() const { return *stream_; }

    void Clear();
    void Rewind();
    void SeekEnd();
    bool AtEnd() const;
    int64_t Size() const;
    int64_t Position() const;
    void Assign(const TStreamData* other);
    // A missing, empty or unreadable file leaves the record empty.
    void LoadFromFile(const std::string& path);
    // Writes a temporary file beside the target and renames it into place; false on error.
    bool SaveToFile(const std::string& path) const;

    // Writers: id -1 / an empty name write an untagged field.
    void WriteByte(uint8_t value, int id = -1);
    void WriteUInt8(uint8_t value, int id = -1);
    void WriteWord(uint16_t value, int id = -1);
    void WriteInteger(int32_t value, int id = -1);
    void WriteBool(bool value, int id = -1);
    void WriteString(std::string_view value, int id = -1);
    void WriteEncString(std::string_view value, int id = -1);
    void WriteLongString(std::string_view value, int id = -1);
    void WriteStrings(const TStringList& list, int id = -1);
    void WriteDateTime(TDateTime value, int id = -1);
    void WriteDate(TDateTime value, int id = -1);
    // Writes the stream's size and its whole content; leaves that stream at its end.
    void WriteStream(plat::MemoryStream& stream, int id = -1);

    void WriteCharByName(char value, std::string_view name);
    void WriteByteByName(uint8_t value, std::string_view name);
    void WriteWordByName(uint16_t value, std::string_view name);
    void WriteIntegerByName(int32_t value, std::string_view name);
    void WriteUInt32ByName(uint32_t value, std::string_view name);
    void WriteBoolByName(bool value, std::string_view name);
    void WriteStringByName(std::string_view value, std::string_view name);
    void WriteEncStringByName(std::string_view value, std::string_view name);
    void WriteLongStringByName(std::string_view value, std::string_view name);
    void WriteDateTimeByName(TDateTime value, std::string_view name);
    void WriteDateByName(TDateTime value, std::string_view name);
    void WriteStreamByName(plat::MemoryStream& stream, std::string_view name);

    // Readers: id -1 asks for the next field; a missing field gives the default.
    uint8_t ReadByte(int id = -1, uint8_t def = 0);
    uint8_t ReadUInt8(int id = -1, uint8_t def = 0);
    uint16_t ReadWord(int id = -1, uint16_t def = 0);
    uint16_t ReadUInt16(int id = -1, uint16_t def = 0);
    int32_t ReadInteger(int id = -1, int32_t def = 0);
    uint32_t ReadUInt32(int id = -1, uint32_t def = 0);
    bool ReadBool(int id = -1, bool def = false);
    std::string ReadString(int id = -1, std::string_view def = {});
    std::string ReadEncString(int id = -1, std::string_view def = {});
    std::string ReadLongString(int id = -1, std::string_view def = {});
    // Clears the list, then fills it when the field is found.
    void ReadStrings(TStringList& list, int id = -1);
    TDateTime ReadDateTime(int id = -1, TDateTime def = 0);
    TDateTime ReadDate(int id = -1, TDateTime def = 0);
    // Empties the target, copies the sub-record into it when found and rewinds it.
    bool ReadStream(plat::MemoryStream& target, int id = -1);

    uint8_t ReadByteByName(std::string_view name, uint8_t def = 0);
    uint16_t ReadWordByName(std::string_view name, uint16_t def = 0);
    int32_t ReadIntegerByName(std::string_view name, int32_t def = 0);
    uint32_t ReadUInt32ByName(std::string_view name, uint32_t def = 0);
    bool ReadBoolByName(std::string_view name, bool def = false);
    std::string ReadStringByName(std::string_view name, std::string_view def = {});
    std::string ReadEncStringByName(std::string_view name, std::string_view def = {});
    TDateTime ReadDateTimeByName(std::string_view name, TDateTime def = 0);
    bool ReadStreamByName(plat::MemoryStream& target, std::string_view name);
    void ReadStringsByName(TStringList& list, std::string_view name);

    // Update the named field in place, or append it when the record has none.
    void SetIntegerByName(int32_t value, std::string_view name);
    void SetWordByName(uint16_t value, std::string_view name);
    void SetStringByName(std::string_view value, std::string_view name);

    TLookupResult LastLookup() const { return lastLookup_; }

private:
    struct Field;
    std::unique_ptr<plat::MemoryStream> owned_;
    plat::MemoryStream* stream_;
    TLookupResult lastLookup_ = TLookupResult::NotFound;
};

// Clears the list and reads an int32 count followed by that many short strings from the
// stream's position; stops at the end of the stream.
void StreamReadStrings(plat::MemoryStream& stream, TStringList& list);

#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Outcome of the last lookup. WrongType: the field with the id or name holds another
// kind. WrongTag: only the field at the position had the kind, under another tag.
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
    // A missing, empty or unreadable file leaves the record empty; false when the file
    // could not be read, errno saying why.
    bool LoadFromFile(const std::string& path);
    // Every field from the start to the end is of a known kind and there in full: a record
    // cut short or with a damaged length or kind is not, nor an empty one.
    bool IsWhole() const;
    // Writes a temporary file beside the target and renames it into place; false on error,
    // errno saying which.
    bool SaveToFile(const std::string& path) const;

    // Writers: id -1 / an empty name write an untagged field. A short string is written up
    // to its first NUL and cut at 255 bytes; an encoded string whose number text would
    // not fit is written empty.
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

    // Readers: id -1 asks for the next field; a missing field gives the default. A date
    // text that is not valid digits gives the default (an empty date-time text gives 0).
    // A damaged field (a length or count past the end, or negative) reads as missing and
    // moves the position to the end, so a walk in order stops there.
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
    std::string ReadLongStringByName(std::string_view name, std::string_view def = {});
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
    struct Key;
    // Reads the field that starts at pos; false at the end or when its tag runs past it.
    static bool FieldAt(std::string_view bytes, int64_t pos, Field& field);
    // The first field from `from` to the end, then from the start up to `from`, that the
    // key's search accepts. A damaged field ends either part of the walk.
    bool Search(const Key& key, int64_t from, Field& found) const;
    // The field a read asks for. Found: the position moves past it. Damaged: the position
    // moves to the end. Otherwise it stays.
    bool Find(uint8_t type, const Key& key, Field& found);
    template <class R, class D>
    R ReadValue(uint8_t type, const Key& key, D def, R (*decode)(std::string_view, D));
    void WriteField(uint8_t type, const Key& key, std::string_view value);
    // Puts the named field in place of the one found by name, keeping the bytes after it,
    // or appends it; the position ends after it. Returns where a replaced field starts.
    std::optional<int64_t> PutByName(uint8_t type, std::string_view name, std::string_view value);

    std::unique_ptr<plat::MemoryStream> owned_;
    plat::MemoryStream* stream_;
    TLookupResult lastLookup_ = TLookupResult::NotFound;
};

// Reads up to count entries that follow one another in the record: read() reads one at
// the record's position and returns it, keep() takes it. The record ending, or an entry
// that consumes no byte (none of its fields there), ends the list, so a forged count
// neither spins nor allocates. Returns how many were read.
template <class Read, class Keep>
int32_t ReadCountedEntries(TStreamData& record, int32_t count, Read read, Keep keep) {
    int32_t i = 0;
    for (; i < count && !record.AtEnd(); ++i) {
        const int64_t before = record.Position();
        auto entry = read();
        if (record.Position() == before) {
            break;
        }
        keep(std::move(entry));
    }
    return i;
}

// The same for entries that read themselves: each is a new Entry whose ReadFromStream
// reads it, handed to keep() as a std::unique_ptr<Entry>.
template <class Entry, class Keep>
int32_t ReadCountedEntries(TStreamData& record, int32_t count, Keep keep) {
    return ReadCountedEntries(
        record, count,
        [&record] {
            auto entry = std::make_unique<Entry>();
            entry->ReadFromStream(record);
            return entry;
        },
        std::move(keep));
}

// Clears the list and reads an int32 count followed by that many short strings from the
// stream's position; stops at the end of the stream.
void StreamReadStrings(plat::MemoryStream& stream, TStringList& list);

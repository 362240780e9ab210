#include "foundation/Unit_Strm.h"

#include "foundation/Unit_EncDec.h"
#include "platform/core/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t MaxShortString = 255;

template <class T> T LoadLE(std::string_view bytes, size_t at = 0) {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(bytes[at + i])) << (8 * i));
    }
    return static_cast<T>(v);
}

template <class T> std::string StoreLE(T value) {
    using U = std::make_unsigned_t<T>;
    const U v = static_cast<U>(value);
    std::string out(sizeof(T), '\0');
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

// A short string holds the text up to its first NUL, at most 255 bytes.
std::string ShortStringBytes(std::string_view text) {
    text = text.substr(0, std::min(text.find('\0'), MaxShortString));
    std::string out(1, static_cast<char>(text.size()));
    out.append(text);
    return out;
}

// An encoded text that a short string cannot hold is written empty: the field stays, so
// positional reads after it still line up.
std::string EncStringBytes(std::string_view value) {
    const std::string encoded = EncodeString(value);
    return ShortStringBytes(encoded.size() > MaxShortString ? std::string() : encoded);
}

std::string LongStringBytes(std::string_view value) {
    return StoreLE(static_cast<int32_t>(value.size())).append(value);
}

bool SameType(uint8_t a, uint8_t b) {
    const auto norm = [](uint8_t t) { return t == sftSubRecord16 ? uint8_t(sftSubRecord) : t; };
    return norm(a) == norm(b);
}

// Byte for byte, inline, for two texts of one size: names are a few bytes long, and a call
// to the library's comparison costs more than comparing them eight bytes at a time.
bool SameBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    const auto word = [](std::string_view text, size_t at) {
        uint64_t w;
        std::memcpy(&w, text.data() + at, sizeof w);
        return w;
    };
    if (n < sizeof(uint64_t)) {
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    for (size_t i = 0; i + sizeof(uint64_t) < n; i += sizeof(uint64_t)) {
        if (word(a, i) != word(b, i)) {
            return false;
        }
    }
    return word(a, n - sizeof(uint64_t)) == word(b, n - sizeof(uint64_t));
}

// A name is nearly always asked for as it was written: the plain comparison settles that
// at once, and only a name that differs somewhere is compared letter by letter.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (SameBytes(a, b)) {
        return true;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(
        a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Width of `count` short strings from `at`, or nothing when they run past the end.
std::optional<int64_t> ShortStringsWidth(std::string_view bytes, int64_t at, int64_t count) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (count > size - at) {
        return std::nullopt; // each string takes at least its length byte
    }
    int64_t p = at;
    for (int64_t i = 0; i < count; ++i) {
        if (p >= size) {
            return std::nullopt;
        }
        p += 1 + static_cast<unsigned char>(bytes[static_cast<size_t>(p)]);
        if (p > size) {
            return std::nullopt;
        }
    }
    return p - at;
}

// Width of the value of a field of `type` whose value starts at `at`; nothing when the
// value runs past the end of the record or declares a negative length or count.
std::optional<int64_t> ValueWidth(uint8_t type, std::string_view bytes, int64_t at) {
    const int64_t remaining = static_cast<int64_t>(bytes.size()) - at;
    const auto fixed = [&](int64_t n) -> std::optional<int64_t> {
        return n <= remaining ? std::optional<int64_t>(n) : std::nullopt;
    };
    const auto prefixed = [&](int64_t prefix, int64_t n) -> std::optional<int64_t> {
        return n < 0 ? std::nullopt : fixed(prefix + n);
    };
    const size_t a = static_cast<size_t>(at);
    switch (type) {
    case sftChar:
    case sftByte:
    case sftBoolean:
        return fixed(1);
    case sftWord:
        return fixed(2);
    case sftInteger:
        return fixed(4);
    case sftReserved15:
        return fixed(10);
    case sftReserved18:
        return fixed(16);
    case sftShortString:
    case sftEncodedString:
    case sftDateTime:
    case sftDate:
    case sftReserved14:
        return remaining < 1 ? std::nullopt : prefixed(1, static_cast<unsigned char>(bytes[a]));
    case sftLongString:
    case sftSubRecord16:
    case sftSubRecord:
        return remaining < 4 ? std::nullopt : prefixed(4, LoadLE<int32_t>(bytes, a));
    case sftReserved9:
        return remaining < 2 ? std::nullopt : prefixed(2, LoadLE<uint16_t>(bytes, a));
    case sftStringList:
    case sftReserved11: {
        const int64_t prefix = type == sftStringList ? 4 : 2;
        if (remaining < prefix) {
            return std::nullopt;
        }
        const int64_t count
            = prefix == 4 ? LoadLE<int32_t>(bytes, a) : int64_t(LoadLE<uint16_t>(bytes, a));
        const auto width = count < 0 ? std::nullopt : ShortStringsWidth(bytes, at + prefix, count);
        return width ? std::optional<int64_t>(prefix + *width) : std::nullopt;
    }
    default:
        return 0;
    }
}

// Fills the list from an int32 count and that many short strings; stops at the end of
// the bytes. Returns how many bytes it used (all of them when the list is cut short).
size_t ParseStrings(std::string_view bytes, TStringList& list) {
    list.clear();
    if (bytes.size() < 4) {
        return bytes.size();
    }
    const int32_t count = LoadLE<int32_t>(bytes);
    size_t p = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (p >= bytes.size() || p + 1 + static_cast<unsigned char>(bytes[p]) > bytes.size()) {
            return bytes.size();
        }
        const size_t n = static_cast<unsigned char>(bytes[p]);
        list.emplace_back(bytes.substr(p + 1, n));
        p += 1 + n;
    }
    return p;
}

// Value decoders: each gets the whole value of an intact field of its kind.
uint8_t DecodeByte(std::string_view v, uint8_t) {
    return static_cast<uint8_t>(v[0]);
}
uint16_t DecodeWord(std::string_view v, uint16_t) {
    return LoadLE<uint16_t>(v);
}
int32_t DecodeInteger(std::string_view v, int32_t) {
    return LoadLE<int32_t>(v);
}
bool DecodeBool(std::string_view v, bool) {
    return v[0] != 0;
}
std::string DecodeShortString(std::string_view v, std::string_view) {
    return std::string(v.substr(1));
}
std::string DecodeEncString(std::string_view v, std::string_view) {
    return DecodeString(v.substr(1));
}
std::string DecodeLongString(std::string_view v, std::string_view) {
    return std::string(v.substr(4));
}
// An empty date-time text is the zero date-time; any other unreadable text the default.
TDateTime DecodeDateTimeText(std::string_view v, TDateTime def) {
    return v.size() == 1 ? 0 : plat::ParseDateText(v.substr(1)).value_or(def);
}
// Only the date-time form takes a time of day: a date reads its first eight characters.
TDateTime DecodeDateText(std::string_view v, TDateTime def) {
    return plat::ParseDateText(v.substr(1).substr(0, 8)).value_or(def);
}
std::optional<TStringList> DecodeStrings(std::string_view v, std::nullopt_t) {
    TStringList list;
    ParseStrings(v, list);
    return list;
}
std::optional<std::string> DecodeSubRecord(std::string_view v, std::nullopt_t) {
    return std::string(v.substr(4));
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data;
    // Read in pieces, a large file would be copied whole at every growth of the buffer.
    struct stat status { };
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
        data.reserve(static_cast<size_t>(status.st_size));
    }
    char buf[65536];
    while (true) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return n == 0 ? std::optional<std::string>(std::move(data)) : std::nullopt;
        }
        data.append(buf, static_cast<size_t>(n));
    }
}

} // namespace

struct TStreamData::Field {
    int64_t start = 0;
    uint8_t type = sftNone;
    uint8_t tagKind = stkNone;
    int id = -1;
    std::string_view name;
    std::string_view value; // the whole value; empty when damaged
    int64_t end = 0; // just past the value; the record's end when damaged
    bool intact = false;
};

// What a read asks for: an id (-1: the next field) or a name (empty: the next field).
struct TStreamData::Key {
    bool byName = false;
    int id = -1;
    std::string_view name;

    static Key Id(int id) { return { false, id, {} }; }
    static Key Name(std::string_view name) { return { true, -1, name }; }

    bool HasId(const Field& f) const {
        return (f.tagKind == stkId8 || f.tagKind == stkId16) && f.id == id;
    }
    bool HasName(const Field& f) const {
        return f.tagKind == stkName && EqualsIgnoreCase(f.name, name);
    }
    // The field at the position: an untagged field answers any id, never a name.
    bool MatchesAtPosition(const Field& f) const {
        if (byName) {
            return name.empty() || HasName(f);
        }
        return id == -1 || f.tagKind == stkNone || HasId(f);
    }
    bool Searchable() const { return byName || id != -1; }
    bool MatchesInSearch(const Field& f) const { return byName ? HasName(f) : HasId(f); }
};

bool TStreamData::FieldAt(std::string_view bytes, int64_t pos, Field& field) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (pos < 0 || pos >= size) {
        return false;
    }
    const auto byteAt = [&](int64_t i) { return static_cast<unsigned char>(bytes[size_t(i)]); };
    field = Field {};
    field.start = pos;
    field.type = byteAt(pos) & 0x1F;
    field.tagKind = byteAt(pos) >> 5;
    int64_t p = pos + 1;
    switch (field.tagKind) {
    case stkNone:
        break;
    case stkName:
        if (p >= size || p + 1 + byteAt(p) > size) {
            return false;
        }
        field.name = bytes.substr(static_cast<size_t>(p + 1), byteAt(p));
        p += 1 + byteAt(p);
        break;
    case stkId8:
        if (p + 1 > size) {
            return false;
        }
        field.id = byteAt(p);
        p += 1;
        break;
    case stkId16:
        if (p + 2 > size) {
            return false;
        }
        field.id = LoadLE<uint16_t>(bytes, static_cast<size_t>(p));
        p += 2;
        break;
    default:
        field.tagKind = stkNone; // kinds 4-7 never occur; read as untagged
        break;
    }
    const auto width = ValueWidth(field.type, bytes, p);
    field.intact = width.has_value();
    field.end = field.intact ? p + *width : size;
    if (field.intact) {
        field.value = bytes.substr(static_cast<size_t>(p), static_cast<size_t>(*width));
    }
    return true;
}

bool TStreamData::Search(const Key& key, int64_t from, Field& found) const {
    const std::string_view bytes = stream_->Bytes();
    const auto walk = [&](int64_t begin, int64_t limit) {
        Field f;
        for (int64_t p = begin; p < limit && FieldAt(bytes, p, f); p = f.end) {
            if (key.MatchesInSearch(f)) {
                found = f;
                return true;
            }
            if (!f.intact) {
                break;
            }
        }
        return false;
    };
    return walk(from, static_cast<int64_t>(bytes.size())) || walk(0, from);
}

bool TStreamData::Find(uint8_t type, const Key& key, Field& found) {
    const std::string_view bytes = stream_->Bytes();
    Field f;
    const bool atPosition = FieldAt(bytes, stream_->Position(), f) && SameType(f.type, type);
    if (!atPosition || !key.MatchesAtPosition(f)) {
        if (!key.Searchable() || !Search(key, stream_->Position(), f)) {
            lastLookup_ = atPosition ? TLookupResult::WrongTag : TLookupResult::NotFound;
            return false;
        }
        if (!SameType(f.type, type)) {
            lastLookup_ = TLookupResult::WrongType;
            return false;
        }
    }
    if (!f.intact) {
        // The record is damaged from here on: nothing further can be read in order.
        lastLookup_ = TLookupResult::NotFound;
        stream_->SeekEnd();
        return false;
    }
    lastLookup_ = TLookupResult::Found;
    stream_->Seek(f.end);
    found = f;
    return true;
}

template <class R, class D>
R TStreamData::ReadValue(uint8_t type, const Key& key, D def, R (*decode)(std::string_view, D)) {
    Field f;
    return Find(type, key, f) ? decode(f.value, def) : R(def);
}

void TStreamData::WriteField(uint8_t type, const Key& key, std::string_view value) {
    std::string field(1, static_cast<char>(type));
    if (key.byName && !key.name.empty()) {
        field[0] = static_cast<char>(type | (stkName << 5));
        field.append(ShortStringBytes(key.name));
    } else if (!key.byName && key.id != -1) {
        field[0] = static_cast<char>(type | (stkId8 << 5));
        field.push_back(static_cast<char>(key.id & 0xFF));
    }
    field.append(value);
    stream_->Write(field);
}

std::optional<int64_t> TStreamData::PutByName(
    uint8_t type, std::string_view name, std::string_view value) {
    Field f;
    if (!Find(type, Key::Name(name), f)) {
        stream_->SeekEnd();
        WriteField(type, Key::Name(name), value);
        return std::nullopt;
    }
    const std::string kept = stream_->Bytes().substr(static_cast<size_t>(f.end));
    stream_->Seek(f.start);
    WriteField(type, Key::Name(name), value);
    const int64_t fieldEnd = stream_->Position();
    stream_->Write(kept);
    stream_->SetSize(stream_->Position());
    stream_->Seek(fieldEnd);
    return f.start;
}

TStreamData::TStreamData()
    : owned_(std::make_unique<plat::MemoryStream>())
    , stream_(owned_.get()) { }

TStreamData::TStreamData(plat::MemoryStream& stream)
    : stream_(&stream) { }

TStreamData::~TStreamData() = default;

void TStreamData::Clear() {
    stream_->Clear();
}
void TStreamData::Rewind() {
    stream_->Rewind();
}
void TStreamData::SeekEnd() {
    stream_->SeekEnd();
}
bool TStreamData::AtEnd() const {
    return stream_->Position() >= stream_->Size();
}
int64_t TStreamData::Size() const {
    return stream_->Size();
}
int64_t TStreamData::Position() const {
    return stream_->Position();
}

void TStreamData::Assign(const TStreamData* other) {
    if (!other) {
        Clear();
    } else if (other != this) {
        stream_->SetBytes(other->Stream().Bytes());
    } else {
        Rewind();
    }
}

bool TStreamData::LoadFromFile(const std::string& path) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    const bool read = bytes.has_value();
    stream_->SetBytes(std::move(bytes).value_or(std::string()));
    return read;
}

bool TStreamData::IsWhole() const {
    const std::string_view bytes = stream_->Bytes();
    Field f;
    int64_t p = 0;
    for (; p < static_cast<int64_t>(bytes.size()); p = f.end) {
        // A kind no writer makes takes no bytes: the walk would go on through garbage.
        if (!FieldAt(bytes, p, f) || !f.intact || f.type == sftNone || f.type > sftReserved18) {
            return false;
        }
    }
    return p > 0;
}

bool TStreamData::SaveToFile(const std::string& path) const {
    return plat::WriteFileAtomic(path, stream_->Bytes());
}

// Writers.

void TStreamData::WriteByte(uint8_t value, int id) {
    WriteField(sftByte, Key::Id(id), std::string(1, static_cast<char>(value)));
}
void TStreamData::WriteUInt8(uint8_t value, int id) {
    WriteByte(value, id);
}
void TStreamData::WriteWord(uint16_t value, int id) {
    WriteField(sftWord, Key::Id(id), StoreLE(value));
}
void TStreamData::WriteInteger(int32_t value, int id) {
    WriteField(sftInteger, Key::Id(id), StoreLE(value));
}
void TStreamData::WriteBool(bool value, int id) {
    WriteField(sftBoolean, Key::Id(id), std::string(1, value ? '\1' : '\0'));
}
void TStreamData::WriteString(std::string_view value, int id) {
    WriteField(sftShortString, Key::Id(id), ShortStringBytes(value));
}
void TStreamData::WriteEncString(std::string_view value, int id) {
    WriteField(sftEncodedString, Key::Id(id), EncStringBytes(value));
}
void TStreamData::WriteLongString(std::string_view value, int id) {
    WriteField(sftLongString, Key::Id(id), LongStringBytes(value));
}
void TStreamData::WriteStrings(const TStringList& list, int id) {
    std::string value = StoreLE(static_cast<int32_t>(list.size()));
    for (const std::string& s : list) {
        value.append(ShortStringBytes(s));
    }
    WriteField(sftStringList, Key::Id(id), value);
}
void TStreamData::WriteDateTime(TDateTime value, int id) {
    WriteField(sftDateTime, Key::Id(id), ShortStringBytes(plat::FormatDateTimeText(value)));
}
void TStreamData::WriteDate(TDateTime value, int id) {
    WriteField(sftDate, Key::Id(id), ShortStringBytes(plat::FormatDateText(value)));
}
void TStreamData::WriteStream(plat::MemoryStream& stream, int id) {
    const std::string value = LongStringBytes(stream.Bytes());
    WriteField(sftSubRecord, Key::Id(id), value);
    stream.SeekEnd();
}

void TStreamData::WriteCharByName(char value, std::string_view name) {
    WriteField(sftChar, Key::Name(name), std::string(1, value));
}
void TStreamData::WriteByteByName(uint8_t value, std::string_view name) {
    WriteField(sftByte, Key::Name(name), std::string(1, static_cast<char>(value)));
}
void TStreamData::WriteWordByName(uint16_t value, std::string_view name) {
    WriteField(sftWord, Key::Name(name), StoreLE(value));
}
void TStreamData::WriteIntegerByName(int32_t value, std::string_view name) {
    WriteField(sftInteger, Key::Name(name), StoreLE(value));
}
void TStreamData::WriteUInt32ByName(uint32_t value, std::string_view name) {
    WriteIntegerByName(static_cast<int32_t>(value), name);
}
void TStreamData::WriteBoolByName(bool value, std::string_view name) {
    WriteField(sftBoolean, Key::Name(name), std::string(1, value ? '\1' : '\0'));
}
void TStreamData::WriteStringByName(std::string_view value, std::string_view name) {
    WriteField(sftShortString, Key::Name(name), ShortStringBytes(value));
}
void TStreamData::WriteEncStringByName(std::string_view value, std::string_view name) {
    WriteField(sftEncodedString, Key::Name(name), EncStringBytes(value));
}
void TStreamData::WriteLongStringByName(std::string_view value, std::string_view name) {
    WriteField(sftLongString, Key::Name(name), LongStringBytes(value));
}
void TStreamData::WriteDateTimeByName(TDateTime value, std::string_view name) {
    WriteField(sftDateTime, Key::Name(name), ShortStringBytes(plat::FormatDateTimeText(value)));
}
void TStreamData::WriteDateByName(TDateTime value, std::string_view name) {
    WriteField(sftDate, Key::Name(name), ShortStringBytes(plat::FormatDateText(value)));
}
void TStreamData::WriteStreamByName(plat::MemoryStream& stream, std::string_view name) {
    const std::string value = LongStringBytes(stream.Bytes());
    WriteField(sftSubRecord, Key::Name(name), value);
    stream.SeekEnd();
}

// Readers.

uint8_t TStreamData::ReadByte(int id, uint8_t def) {
    return ReadValue(sftByte, Key::Id(id), def, DecodeByte);
}
uint8_t TStreamData::ReadUInt8(int id, uint8_t def) {
    return ReadByte(id, def);
}
uint16_t TStreamData::ReadWord(int id, uint16_t def) {
    return ReadValue(sftWord, Key::Id(id), def, DecodeWord);
}
uint16_t TStreamData::ReadUInt16(int id, uint16_t def) {
    return ReadWord(id, def);
}
int32_t TStreamData::ReadInteger(int id, int32_t def) {
    return ReadValue(sftInteger, Key::Id(id), def, DecodeInteger);
}
uint32_t TStreamData::ReadUInt32(int id, uint32_t def) {
    return static_cast<uint32_t>(ReadInteger(id, static_cast<int32_t>(def)));
}
bool TStreamData::ReadBool(int id, bool def) {
    return ReadValue(sftBoolean, Key::Id(id), def, DecodeBool);
}
std::string TStreamData::ReadString(int id, std::string_view def) {
    return ReadValue(sftShortString, Key::Id(id), def, DecodeShortString);
}
std::string TStreamData::ReadEncString(int id, std::string_view def) {
    return ReadValue(sftEncodedString, Key::Id(id), def, DecodeEncString);
}
std::string TStreamData::ReadLongString(int id, std::string_view def) {
    return ReadValue(sftLongString, Key::Id(id), def, DecodeLongString);
}
void TStreamData::ReadStrings(TStringList& list, int id) {
    list = ReadValue(sftStringList, Key::Id(id), std::nullopt, DecodeStrings)
               .value_or(TStringList());
}
TDateTime TStreamData::ReadDateTime(int id, TDateTime def) {
    return ReadValue(sftDateTime, Key::Id(id), def, DecodeDateTimeText);
}
TDateTime TStreamData::ReadDate(int id, TDateTime def) {
    return ReadValue(sftDate, Key::Id(id), def, DecodeDateText);
}
bool TStreamData::ReadStream(plat::MemoryStream& target, int id) {
    auto bytes = ReadValue(sftSubRecord, Key::Id(id), std::nullopt, DecodeSubRecord);
    const bool found = bytes.has_value();
    target.SetBytes(std::move(bytes).value_or(std::string()));
    return found;
}

uint8_t TStreamData::ReadByteByName(std::string_view name, uint8_t def) {
    return ReadValue(sftByte, Key::Name(name), def, DecodeByte);
}
uint16_t TStreamData::ReadWordByName(std::string_view name, uint16_t def) {
    return ReadValue(sftWord, Key::Name(name), def, DecodeWord);
}
int32_t TStreamData::ReadIntegerByName(std::string_view name, int32_t def) {
    return ReadValue(sftInteger, Key::Name(name), def, DecodeInteger);
}
uint32_t TStreamData::ReadUInt32ByName(std::string_view name, uint32_t def) {
    return static_cast<uint32_t>(ReadIntegerByName(name, static_cast<int32_t>(def)));
}
bool TStreamData::ReadBoolByName(std::string_view name, bool def) {
    return ReadValue(sftBoolean, Key::Name(name), def, DecodeBool);
}
std::string TStreamData::ReadStringByName(std::string_view name, std::string_view def) {
    return ReadValue(sftShortString, Key::Name(name), def, DecodeShortString);
}
std::string TStreamData::ReadEncStringByName(std::string_view name, std::string_view def) {
    return ReadValue(sftEncodedString, Key::Name(name), def, DecodeEncString);
}
std::string TStreamData::ReadLongStringByName(std::string_view name, std::string_view def) {
    return ReadValue(sftLongString, Key::Name(name), def, DecodeLongString);
}
TDateTime TStreamData::ReadDateTimeByName(std::string_view name, TDateTime def) {
    return ReadValue(sftDateTime, Key::Name(name), def, DecodeDateTimeText);
}
bool TStreamData::ReadStreamByName(plat::MemoryStream& target, std::string_view name) {
    auto bytes = ReadValue(sftSubRecord, Key::Name(name), std::nullopt, DecodeSubRecord);
    const bool found = bytes.has_value();
    target.SetBytes(std::move(bytes).value_or(std::string()));
    return found;
}
void TStreamData::ReadStringsByName(TStringList& list, std::string_view name) {
    list = ReadValue(sftStringList, Key::Name(name), std::nullopt, DecodeStrings)
               .value_or(TStringList());
}

// In-place setters.

void TStreamData::SetIntegerByName(int32_t value, std::string_view name) {
    PutByName(sftInteger, name, StoreLE(value));
}
void TStreamData::SetWordByName(uint16_t value, std::string_view name) {
    PutByName(sftWord, name, StoreLE(value));
}
void TStreamData::SetStringByName(std::string_view value, std::string_view name) {
    if (const auto start = PutByName(sftShortString, name, ShortStringBytes(value))) {
        stream_->Seek(*start);
    }
}

void StreamReadStrings(plat::MemoryStream& stream, TStringList& list) {
    const std::string_view rest
        = std::string_view(stream.Bytes()).substr(static_cast<size_t>(stream.Position()));
    stream.Seek(stream.Position() + static_cast<int64_t>(ParseStrings(rest, list)));
}

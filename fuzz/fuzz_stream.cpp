// Feeds arbitrary bytes to the tagged record as if they came from the server or a file:
// every reader by id and by name from a chosen position, a walk in order, the in-place
// setters and nested sub-records. ASan/UBSan report any read outside the record.
#include "foundation/Unit_Strm.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

void CheckPosition(const TStreamData& r) {
    Check(r.Position() >= 0 && r.Position() <= r.Size());
}

void ReadById(TStreamData& r, int id) {
    TStringList list;
    plat::MemoryStream sub;
    r.ReadByte(id);
    r.ReadWord(id);
    r.ReadInteger(id);
    r.ReadUInt32(id);
    r.ReadBool(id);
    r.ReadString(id);
    r.ReadEncString(id);
    r.ReadLongString(id);
    r.ReadStrings(list, id);
    r.ReadDateTime(id);
    r.ReadDate(id);
    r.ReadStream(sub, id);
    Check(sub.Position() == 0);
    CheckPosition(r);
}

void ReadByName(TStreamData& r, std::string_view name) {
    TStringList list;
    plat::MemoryStream sub;
    r.ReadByteByName(name);
    r.ReadWordByName(name);
    r.ReadIntegerByName(name);
    r.ReadBoolByName(name);
    r.ReadStringByName(name);
    r.ReadEncStringByName(name);
    r.ReadDateTimeByName(name);
    r.ReadStringsByName(list, name);
    r.ReadStreamByName(sub, name);
    Check(sub.Position() == 0);
    CheckPosition(r);
}

// Reads each field in order with the reader its header asks for.
void Walk(TStreamData& r, int depth);

void ReadNext(TStreamData& r, int depth) {
    const auto type
        = static_cast<uint8_t>(r.Stream().Bytes()[static_cast<size_t>(r.Position())]) & 0x1F;
    TStringList list;
    plat::MemoryStream sub;
    switch (type) {
    case sftByte:
        r.ReadByte();
        break;
    case sftWord:
        r.ReadWord();
        break;
    case sftInteger:
        r.ReadInteger();
        break;
    case sftBoolean:
        r.ReadBool();
        break;
    case sftShortString:
        r.ReadString();
        break;
    case sftEncodedString:
        r.ReadEncString();
        break;
    case sftLongString:
        r.ReadLongString();
        break;
    case sftStringList:
        r.ReadStrings(list);
        break;
    case sftDateTime:
        r.ReadDateTime();
        break;
    case sftDate:
        r.ReadDate();
        break;
    case sftSubRecord16:
    case sftSubRecord:
        if (r.ReadStream(sub) && depth < 3) {
            TStreamData inner(sub);
            Walk(inner, depth + 1);
        }
        break;
    default:
        r.ReadInteger();
        break;
    }
}

void Walk(TStreamData& r, int depth) {
    r.Rewind();
    while (!r.AtEnd()) {
        const int64_t before = r.Position();
        ReadNext(r, depth);
        CheckPosition(r);
        if (r.Position() == before) {
            break; // a field the walk cannot read (another kind or no value)
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int64_t start = data[0] % (static_cast<int64_t>(bytes.size()) + 1);

    TStreamData r;
    r.Stream().SetBytes(bytes);
    for (const int id : { -1, 0, 5, 11, 300, static_cast<int>(data[0]) }) {
        r.Stream().Seek(start);
        ReadById(r, id);
    }
    for (const std::string_view name : { "", "A", "AD", "NAME", "Param", "LIST", "SUB" }) {
        r.Stream().Seek(start);
        ReadByName(r, name);
    }
    Walk(r, 0);

    plat::MemoryStream raw(bytes);
    raw.Seek(start);
    TStringList list;
    StreamReadStrings(raw, list);
    Check(raw.Position() <= raw.Size());

    r.Stream().Seek(start);
    r.SetIntegerByName(7, "A");
    r.SetWordByName(7, "AD");
    r.SetStringByName(std::string(static_cast<size_t>(data[0]), 'x'), "NAME");
    CheckPosition(r);
    r.SetStringByName("", "name");
    Walk(r, 0);
    return 0;
}

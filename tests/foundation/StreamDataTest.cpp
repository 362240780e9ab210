#include "foundation/Unit_Strm.h"

#include "foundation/Unit_EncDec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <numeric>
#include <sys/stat.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

using Read = std::function<std::string(TStreamData&)>;

std::unique_ptr<TStreamData> Record(std::string_view hex) {
    auto r = std::make_unique<TStreamData>();
    r->Stream().SetBytes(Bytes(hex));
    return r;
}

std::string HexOf(std::string_view text) {
    return Hex(text);
}

std::string Joined(const TStringList& list) {
    return std::accumulate(list.begin(), list.end(), std::string(),
        [](std::string a, const std::string& b) { return a.empty() ? b : a + "," + b; });
}

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return plat::TryEncodeDateTime({ y, mo, d, h, mi, s, 0 }).value();
}

std::string Str(int64_t v) {
    return std::to_string(v);
}

} // namespace

TEST(StreamDataLayout, WritersProduceTheDocumentedBytes) {
    plat::MemoryStream sub(Bytes("03 07 00"));
    plat::MemoryStream empty;
    struct Case {
        const char* what;
        std::function<void(TStreamData&)> write;
        std::string hex;
    };
    const Case cases[] = {
        { "worked example",
            [](TStreamData& r) {
                r.WriteWord(3);
                r.WriteInteger(1, 5);
                r.WriteBoolByName(true, "AD");
            },
            "03 03 00 44 05 01 00 00 00 25 02 41 44 01" },
        { "byte by id", [](TStreamData& r) { r.WriteByte(7, 3); }, "42 03 07" },
        { "uint8 by id", [](TStreamData& r) { r.WriteUInt8(7, 3); }, "42 03 07" },
        { "byte by name", [](TStreamData& r) { r.WriteByteByName(0xFE, "B"); }, "22 01 42 FE" },
        { "word by name", [](TStreamData& r) { r.WriteWordByName(0x1234, "W"); },
            "23 01 57 34 12" },
        { "negative integer", [](TStreamData& r) { r.WriteInteger(-2); }, "04 FE FF FF FF" },
        { "id keeps its low byte", [](TStreamData& r) { r.WriteInteger(1, 300); },
            "44 2C 01 00 00 00" },
        { "integer by name", [](TStreamData& r) { r.WriteIntegerByName(-1, "N"); },
            "24 01 4E FF FF FF FF" },
        { "uint32 by name", [](TStreamData& r) { r.WriteUInt32ByName(0xFFFFFFFFu, "N"); },
            "24 01 4E FF FF FF FF" },
        { "empty name is untagged", [](TStreamData& r) { r.WriteIntegerByName(5, ""); },
            "04 05 00 00 00" },
        { "bool false id 0", [](TStreamData& r) { r.WriteBool(false, 0); }, "45 00 00" },
        { "char by name", [](TStreamData& r) { r.WriteCharByName('x', "C"); }, "21 01 43 78" },
        { "string cut at NUL", [](TStreamData& r) { r.WriteString(std::string_view("ab\0cd", 5)); },
            "06 02 61 62" },
        { "string cut at 255", [](TStreamData& r) { r.WriteString(std::string(300, 'a')); },
            "06 FF " + HexOf(std::string(255, 'a')) },
        { "empty string by name", [](TStreamData& r) { r.WriteStringByName("", "S"); },
            "26 01 53 00" },
        { "long string", [](TStreamData& r) { r.WriteLongString("hi", 2); },
            "48 02 02 00 00 00 68 69" },
        { "long string keeps NUL and length",
            [](TStreamData& r) { r.WriteLongStringByName(std::string(300, '\0'), "L"); },
            "28 01 4C 2C 01 00 00 " + HexOf(std::string(300, '\0')) },
        { "string list",
            [](TStreamData& r) {
                r.WriteStrings({ "a", "", "bc" });
            },
            "0A 03 00 00 00 01 61 00 02 62 63" },
        { "empty string list", [](TStreamData& r) { r.WriteStrings({}, 1); }, "4A 01 00 00 00 00" },
        { "date-time", [](TStreamData& r) { r.WriteDateTime(At(2024, 3, 5, 7, 8, 9)); },
            "0C 0E " + HexOf("20240305070809") },
        { "date-time never rounds into the next day",
            [](TStreamData& r) { r.WriteDateTimeByName(At(2024, 3, 5) + 86399.9996 / 86400, "T"); },
            "2C 01 54 0E " + HexOf("20240305235959") },
        { "date by name", [](TStreamData& r) { r.WriteDateByName(At(2024, 3, 5, 7), "D"); },
            "2D 01 44 08 " + HexOf("20240305") },
        { "date by id", [](TStreamData& r) { r.WriteDate(At(1000, 1, 1), 4); },
            "4D 04 08 " + HexOf("10000101") },
        { "sub-record", [&](TStreamData& r) { r.WriteStream(sub, 17); },
            "51 11 03 00 00 00 03 07 00" },
        { "empty sub-record by name", [&](TStreamData& r) { r.WriteStreamByName(empty, "E"); },
            "31 01 45 00 00 00 00" },
        { "encoded string", [](TStreamData& r) { r.WriteEncStringByName("a", "U"); },
            "27 01 55 "
                + HexOf(std::string(1, char(EncodeString("a").size())) + EncodeString("a")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStreamData r;
        c.write(r);
        EXPECT_EQ(Hex(r.Stream().Bytes()), Hex(Bytes(c.hex)));
        EXPECT_EQ(r.Position(), r.Size());
    }
    EXPECT_EQ(sub.Position(), sub.Size()); // the written stream is left at its end
}

TEST(StreamDataLayout, EncodedTextTooLongForItsFieldIsWrittenEmpty) {
    // Every byte of this 64-character text scrambles to 112, printed as "#122": 256 characters.
    std::string text;
    for (size_t i = 0; i < 64; ++i) {
        text.push_back(static_cast<char>(ScrambleKey()[i % ScrambleKey().size()] ^ 0x70));
    }
    ASSERT_EQ(EncodeString(text).size(), 256u);
    TStreamData r;
    r.WriteEncString(text);
    r.WriteInteger(7);
    EXPECT_EQ(Hex(r.Stream().Bytes()), "07 00 04 07 00 00 00");
    r.Rewind();
    EXPECT_EQ(r.ReadEncString(-1, "def"), "");
    EXPECT_EQ(r.ReadInteger(), 7);

    TStreamData ok;
    ok.WriteEncString(text.substr(0, 63));
    ok.Rewind();
    EXPECT_EQ(ok.ReadEncString(), text.substr(0, 63));
}

TEST(StreamDataLayout, WriteInsideTheRecordOverwritesAndExtends) {
    auto r = Record("04 01 00 00 00 02 09");
    r->Stream().Seek(5);
    r->WriteWord(0x0102);
    EXPECT_EQ(Hex(r->Stream().Bytes()), "04 01 00 00 00 03 02 01");
    EXPECT_EQ(r->Position(), 8);
}

TEST(StreamDataRead, WorkedExampleReadsBackInOrder) {
    auto r = Record("03 03 00 44 05 01 00 00 00 25 02 41 44 01");
    EXPECT_EQ(r->ReadWord(), 3);
    EXPECT_EQ(r->ReadInteger(5), 1);
    EXPECT_TRUE(r->ReadBoolByName("ad"));
    EXPECT_TRUE(r->AtEnd());
    EXPECT_EQ(r->ReadWord(-1, 77), 77);
}

// A record with every reserved type, 16-bit ids, a long string and a string list between
// the fields the lookups look for.
class StreamDataLookup : public testing::Test {
protected:
    const std::vector<std::string> fields = {
        "04 0B 00 00 00", // 0 untagged Integer 11
        "44 05 0C 00 00 00", // 1 id 5 Integer 12
        "46 07 02 68 69", // 2 id 7 ShortString "hi"
        "09 02 00 AA BB", // 3 reserved 9
        "2B 03 52 53 56 02 00 01 58 00", // 4 "RSV" reserved 11
        "4E 09 02 7A 7A", // 5 id 9 reserved 14
        "0F 00 01 02 03 04 05 06 07 08 09", // 6 reserved 15
        "72 02 01 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", // 7 id 258 reserved 18
        "48 0A 05 00 00 00 68 65 6C 6C 6F", // 8 id 10 LongString
        "2A 04 4C 49 53 54 02 00 00 00 01 61 02 62 63", // 9 "LIST" StringList
        "64 2C 01 05 00 00 00", // 10 id 300 Integer 5
        "24 05 50 61 72 61 6D 2A 00 00 00", // 11 "Param" Integer 42
        "44 05 63 00 00 00", // 12 id 5 Integer 99
        "51 0B 03 00 00 00 03 07 00", // 13 id 11 SubRecord 17
        "30 03 53 55 42 02 00 00 00 AB CD", // 14 "SUB" SubRecord 16
        "25 02 41 44 01", // 15 "AD" Boolean true
        "3F 01 5A", // 16 "Z" type 31, no value
        "A4 07 00 00 00", // 17 tag kind 5: untagged
    };

    int64_t OffsetOf(size_t field) const {
        int64_t offset = 0;
        for (size_t i = 0; i < field; ++i) {
            offset += static_cast<int64_t>(Bytes(fields[i]).size());
        }
        return offset;
    }
    std::unique_ptr<TStreamData> At(size_t field) const {
        auto r = Record(std::accumulate(fields.begin(), fields.end(), std::string(),
            [](std::string a, const std::string& b) { return a + " " + b; }));
        r->Stream().Seek(OffsetOf(field));
        return r;
    }
};

TEST_F(StreamDataLookup, FindsFieldsFromAnyPositionInBothDirections) {
    using L = TLookupResult;
    struct Case {
        size_t start;
        const char* what;
        Read read;
        std::string expected;
        size_t after; // field index the position ends at
        TLookupResult lookup;
    };
    const auto sub = [](bool (TStreamData::*read)(plat::MemoryStream&, int), int id) {
        return [=](TStreamData& r) {
            plat::MemoryStream s(std::string("old"));
            return (r.*read)(s, id) ? Hex(s.Bytes()) + "@" + Str(s.Position())
                                    : "none:" + Hex(s.Bytes());
        };
    };
    const Case cases[] = {
        { 0, "untagged answers any id", [](auto& r) { return Str(r.ReadInteger(5, -1)); }, "11", 1,
            L::Found },
        { 1, "id at the position", [](auto& r) { return Str(r.ReadInteger(5)); }, "12", 2,
            L::Found },
        { 2, "duplicate id: forward first", [](auto& r) { return Str(r.ReadInteger(5)); }, "99", 13,
            L::Found },
        { 13, "duplicate id: then wraps", [](auto& r) { return Str(r.ReadInteger(5)); }, "12", 2,
            L::Found },
        { 11, "named at the position is passed over by id",
            [](auto& r) { return Str(r.ReadInteger(5)); }, "99", 13, L::Found },
        { 11, "named at the position, id absent",
            [](auto& r) { return Str(r.ReadInteger(77, -1)); }, "-1", 11, L::WrongTag },
        { 1, "16-bit id past reserved fields", [](auto& r) { return Str(r.ReadInteger(300)); }, "5",
            11, L::Found },
        { 15, "16-bit id by wrapping", [](auto& r) { return Str(r.ReadInteger(300)); }, "5", 11,
            L::Found },
        { 1, "16-bit id is not its low byte", [](auto& r) { return Str(r.ReadInteger(44, -1)); },
            "-1", 1, L::WrongTag },
        { 17, "long string by wrapping", [](auto& r) { return r.ReadLongString(10); }, "hello", 9,
            L::Found },
        { 3, "short string by wrapping", [](auto& r) { return r.ReadString(7); }, "hi", 3,
            L::Found },
        { 1, "id of another type", [](auto& r) { return Str(r.ReadInteger(7, -1)); }, "-1", 1,
            L::WrongType },
        { 1, "reserved field's id", [](auto& r) { return Str(r.ReadInteger(258, -1)); }, "-1", 1,
            L::WrongType },
        { 0, "name never takes an untagged field",
            [](auto& r) { return Str(r.ReadIntegerByName("PARAM")); }, "42", 12, L::Found },
        { 16, "name by wrapping, any case",
            [](auto& r) { return Str(r.ReadIntegerByName("param")); }, "42", 12, L::Found },
        { 11, "empty name takes the field at the position",
            [](auto& r) { return Str(r.ReadIntegerByName("")); }, "42", 12, L::Found },
        { 0, "name of another type", [](auto& r) { return Str(r.ReadIntegerByName("AD", -1)); },
            "-1", 0, L::WrongType },
        { 0, "name of a field without value",
            [](auto& r) { return Str(r.ReadIntegerByName("Z", -1)); }, "-1", 0, L::WrongType },
        { 5, "bool by name", [](auto& r) { return Str(r.ReadBoolByName("ad")); }, "1", 16,
            L::Found },
        { 18, "by name from the end", [](auto& r) { return Str(r.ReadBoolByName("AD")); }, "1", 16,
            L::Found },
        { 0, "string list by name",
            [](auto& r) {
                TStringList l { "x" };
                r.ReadStringsByName(l, "list");
                return Joined(l);
            },
            "a,bc", 10, L::Found },
        { 12, "string list by wrapping",
            [](auto& r) {
                TStringList l;
                r.ReadStringsByName(l, "LIST");
                return Joined(l);
            },
            "a,bc", 10, L::Found },
        { 0, "next field of another type",
            [](auto& r) {
                TStringList l { "x" };
                r.ReadStrings(l);
                return Joined(l);
            },
            "", 0, L::NotFound },
        { 0, "sub-record by id", sub(&TStreamData::ReadStream, 11), "03 07 00@0", 14, L::Found },
        { 14, "type 16 is read as a sub-record", sub(&TStreamData::ReadStream, -1), "AB CD@0", 15,
            L::Found },
        { 0, "sub-record by name",
            [](auto& r) {
                plat::MemoryStream s;
                return r.ReadStreamByName(s, "sub") ? Hex(s.Bytes()) : "none";
            },
            "AB CD", 15, L::Found },
        { 0, "sub-record missing empties the target", sub(&TStreamData::ReadStream, 99), "none:", 0,
            L::NotFound },
        { 17, "unknown tag kind reads as untagged", [](auto& r) { return Str(r.ReadInteger()); },
            "7", 18, L::Found },
        { 18, "next field at the end", [](auto& r) { return Str(r.ReadInteger(-1, -1)); }, "-1", 18,
            L::NotFound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = At(c.start);
        EXPECT_EQ(c.read(*r), c.expected);
        EXPECT_EQ(r->Position(), OffsetOf(c.after));
        EXPECT_EQ(r->LastLookup(), c.lookup);
    }
}

// Names of one length are compared a word at a time: those that share every word but the
// last are still told apart, by the name asked for, whichever comes first.
TEST(StreamDataRead, NamesSharingTheirFirstWordsAreToldApart) {
    const auto named = [](const std::string& name, int value) {
        return "24 " + Hex(std::string(1, char(name.size()))) + " " + HexOf(name) + " "
            + Hex(std::string(1, char(value))) + " 00 00 00 ";
    };
    const std::pair<std::string, std::string> cases[] = {
        { "ABCDEFGH1", "ABCDEFGH2" },
        { "ABCDEFGHIJKLMNO1", "ABCDEFGHIJKLMNO2" },
        { "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPR" },
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first + " beside " + second);
        const auto r = Record(named(first, 1) + named(second, 2));
        EXPECT_EQ(r->ReadIntegerByName(second, -1), 2);
        EXPECT_EQ(r->ReadIntegerByName(first, -1), 1);
    }
}

TEST(StreamDataRead, DamagedRecordsReadDefaultsAndStopAtTheirEnd) {
    struct Case {
        const char* what;
        const char* hex;
        int64_t start;
        Read read;
        std::string expected;
        int64_t after; // -1: the end of the record
    };
    const auto list = [](TStreamData& r) {
        TStringList l { "x" };
        r.ReadStrings(l);
        return Joined(l);
    };
    const auto stream = [](TStreamData& r) {
        plat::MemoryStream s(std::string("old"));
        return r.ReadStream(s) ? Hex(s.Bytes()) : "none:" + Hex(s.Bytes());
    };
    const Case cases[] = {
        { "short string past the end", "06 05 61 62", 0,
            [](auto& r) { return r.ReadString(-1, "d"); }, "d", -1 },
        { "name past the end", "26 05 41 42", 0,
            [](auto& r) { return r.ReadStringByName("AB", "d"); }, "d", 0 },
        { "integer cut short", "04 01 00", 0, [](auto& r) { return Str(r.ReadInteger(-1, -1)); },
            "-1", -1 },
        { "negative long string", "08 FF FF FF FF 41", 0,
            [](auto& r) { return r.ReadLongString(-1, "d"); }, "d", -1 },
        { "long string past the end", "08 10 00 00 00 61", 0,
            [](auto& r) { return r.ReadLongString(-1, "d"); }, "d", -1 },
        { "negative list count", "0A FF FF FF FF", 0, list, "", -1 },
        { "list count past the end", "0A 03 00 00 00 01 61", 0, list, "", -1 },
        { "list string past the end", "0A 02 00 00 00 01 61 FF 62", 0, list, "", -1 },
        { "negative sub-record size", "11 FF FF FF FF", 0, stream, "none:", -1 },
        { "sub-record past the end", "11 05 00 00 00 01 02", 0, stream, "none:", -1 },
        { "damage ends the forward scan", "08 09 00 00 00 24 01 41 05 00 00 00", 0,
            [](auto& r) { return Str(r.ReadIntegerByName("A", -1)); }, "-1", 0 },
        { "reserved field cut short ends the scan", "0F 01 02 24 01 41 05 00 00 00", 0,
            [](auto& r) { return Str(r.ReadIntegerByName("A", -1)); }, "-1", 0 },
        { "the wrap still finds fields before the damage", "24 01 41 05 00 00 00 08 FF 00 00 00", 7,
            [](auto& r) { return Str(r.ReadIntegerByName("A", -1)); }, "5", 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Record(c.hex);
        r->Stream().Seek(c.start);
        EXPECT_EQ(c.read(*r), c.expected);
        EXPECT_EQ(r->Position(), c.after < 0 ? r->Size() : c.after);
    }
}

TEST(StreamDataRead, WalkInOrderEndsAtADamagedField) {
    auto r = Record("06 01 61 06 09 62");
    TStringList read;
    for (int guard = 0; !r->AtEnd() && guard < 10; ++guard) {
        read.push_back(r->ReadString(-1, "?"));
    }
    EXPECT_EQ(Joined(read), "a,?");
}

TEST(StreamDataRead, DateTextsReadWithTheirRules) {
    const TDateTime def = -7;
    struct Case {
        std::string hex;
        bool dateOnly;
        TDateTime expected;
    };
    const Case cases[] = {
        { "0C 08 " + HexOf("20240305"), false, At(2024, 3, 5) },
        { "0C 0E " + HexOf("20240305070809"), false, At(2024, 3, 5, 7, 8, 9) },
        { "0C 0A " + HexOf("2024030507"), false, At(2024, 3, 5) },
        { "0C 00", false, 0 }, // an empty date-time is the zero date-time
        { "0C 0E " + HexOf("2024030507080x"), false, def },
        { "0C 08 " + HexOf("2024 305"), false, def },
        { "0D 08 " + HexOf("20240305"), true, At(2024, 3, 5) },
        { "0D 00", true, def },
        { "0D 08 " + HexOf("20241332"), true, def },
        { "0D 0E " + HexOf("20240305070809"), true, At(2024, 3, 5) }, // no time of day
        { "0D 0E " + HexOf("2024030507080x"), true, At(2024, 3, 5) },
        { "0D 03 " + HexOf("202"), true, def },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        auto r = Record(c.hex);
        EXPECT_EQ(c.dateOnly ? r->ReadDate(-1, def) : r->ReadDateTime(-1, def), c.expected);
        EXPECT_TRUE(r->AtEnd()); // an unreadable text still moves past its field
    }
    auto named = Record("2C 01 54 08 " + HexOf("20240305"));
    EXPECT_EQ(named->ReadDateTimeByName("t", def), At(2024, 3, 5));
}

TEST(StreamDataSet, SetStringByNameSplicesAndKeepsTheFollowingFields) {
    const std::string before = "24 01 4E 05 00 00 00"; // "N" Integer 5
    const std::string after = "0A 01 00 00 00 01 7A"; // untagged list ["z"]
    struct Case {
        std::string value;
        std::string field;
    };
    const Case cases[] = {
        { "abcdefghij", "26 04 4E 41 4D 45 0A 61 62 63 64 65 66 67 68 69 6A" },
        { "", "26 04 4E 41 4D 45 00" },
        { "xyz", "26 04 4E 41 4D 45 03 78 79 7A" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto r = Record(before + " 26 04 4E 41 4D 45 03 61 62 63 " + after);
        r->SeekEnd();
        r->SetStringByName(c.value, "NAME");
        EXPECT_EQ(Hex(r->Stream().Bytes()), Hex(Bytes(before + " " + c.field + " " + after)));
        EXPECT_EQ(r->Position(), 7); // at the start of the new field
        EXPECT_EQ(r->ReadStringByName("name"), c.value);
        TStringList l;
        r->ReadStrings(l);
        EXPECT_EQ(Joined(l), "z");
        EXPECT_EQ(r->ReadIntegerByName("N"), 5);
    }
}

TEST(StreamDataSet, SettersAppendWhenTheNamedFieldIsMissingOrOfAnotherKind) {
    const std::string base = "24 01 4E 05 00 00 00 26 01 53 01 61"; // "N" 5, "S" "a"
    struct Case {
        const char* what;
        std::function<void(TStreamData&)> set;
        std::string hex;
        int64_t position;
    };
    const Case cases[] = {
        { "integer in place, caller's name", [](auto& r) { r.SetIntegerByName(9, "n"); },
            "24 01 6E 09 00 00 00 26 01 53 01 61", 7 },
        { "integer missing", [](auto& r) { r.SetIntegerByName(9, "M"); },
            base + " 24 01 4D 09 00 00 00", 19 },
        { "integer over a string", [](auto& r) { r.SetIntegerByName(9, "S"); },
            base + " 24 01 53 09 00 00 00", 19 },
        { "word over an integer", [](auto& r) { r.SetWordByName(9, "N"); },
            base + " 23 01 4E 09 00", 17 },
        { "string missing", [](auto& r) { r.SetStringByName("v", "T"); }, base + " 26 01 54 01 76",
            17 },
        { "string over an integer", [](auto& r) { r.SetStringByName("v", "N"); },
            base + " 26 01 4E 01 76", 17 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Record(base);
        c.set(*r);
        EXPECT_EQ(Hex(r->Stream().Bytes()), Hex(Bytes(c.hex)));
        EXPECT_EQ(r->Position(), c.position);
    }
    auto word = Record("23 01 57 01 00 04 02 00 00 00");
    word->SetWordByName(0x0302, "W");
    EXPECT_EQ(Hex(word->Stream().Bytes()), "23 01 57 02 03 04 02 00 00 00");
}

TEST(StreamDataStreams, SubRecordsCopyWholeStreams) {
    plat::MemoryStream inner;
    TStreamData innerRecord(inner); // a record over the caller's stream writes into it
    innerRecord.WriteInteger(1, 2);
    EXPECT_EQ(Hex(inner.Bytes()), "44 02 01 00 00 00");
    inner.Seek(3);

    TStreamData outer;
    outer.WriteStream(inner);
    outer.WriteStream(inner, 4);
    EXPECT_EQ(inner.Position(), inner.Size());
    plat::MemoryStream none;
    outer.WriteStreamByName(none, "N");
    outer.Rewind();

    plat::MemoryStream target(std::string("stale bytes"));
    target.SeekEnd();
    ASSERT_TRUE(outer.ReadStream(target));
    EXPECT_EQ(target.Bytes(), inner.Bytes());
    EXPECT_EQ(target.Position(), 0);
    ASSERT_TRUE(outer.ReadStream(target, 4));
    TStreamData copy(target);
    EXPECT_EQ(copy.ReadInteger(2), 1);
    ASSERT_TRUE(outer.ReadStreamByName(target, "n"));
    EXPECT_EQ(target.Size(), 0);
    EXPECT_TRUE(outer.AtEnd());
}

TEST(StreamDataStreams, AssignCopiesAndRewinds) {
    auto source = Record("04 01 00 00 00");
    TStreamData r;
    r.WriteByte(1);
    r.Assign(source.get());
    EXPECT_EQ(r.Position(), 0);
    EXPECT_EQ(r.ReadInteger(), 1);
    r.Assign(nullptr);
    EXPECT_EQ(r.Size(), 0);
}

TEST(StreamDataStreams, StreamReadStringsStopsAtTheEnd) {
    struct Case {
        const char* hex;
        std::string expected;
        int64_t after;
    };
    const Case cases[] = {
        { "FF 02 00 00 00 01 61 01 62 FF", "a,b", 9 },
        { "FF 03 00 00 00 01 61 01 62", "a,b", 9 },
        { "FF 02 00 00 00 01 61 05 62", "a", 9 },
        { "FF FE FF FF FF 01 61", "", 5 },
        { "FF 01 00", "", 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        plat::MemoryStream s(Bytes(c.hex));
        s.Seek(1);
        TStringList list { "old" };
        StreamReadStrings(s, list);
        EXPECT_EQ(Joined(list), c.expected);
        EXPECT_EQ(s.Position(), c.after);
    }
}

TEST(StreamDataFiles, LoadAndSave) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Record.dat");
    TStreamData r;
    r.WriteIntegerByName(5, "A");

    r.LoadFromFile(dir.file("missing.dat"));
    EXPECT_EQ(r.Size(), 0);
    ASSERT_TRUE(r.SaveToFile(path));
    EXPECT_EQ(testsupport::ReadFileBytes(path), "");

    r.WriteIntegerByName(5, "A");
    ASSERT_TRUE(r.SaveToFile(path));
    TStreamData loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(loaded.ReadIntegerByName("A"), 5);

    loaded.LoadFromFile(dir.path()); // a folder is unreadable as a file
    EXPECT_EQ(loaded.Size(), 0);
}

TEST(StreamDataFiles, SaveReplacesWholeFilesOrNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Client.cfg");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, "old content that is longer"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    auto r = Record("02 01");
    ASSERT_TRUE(r->SaveToFile(path));
    EXPECT_EQ(Hex(testsupport::ReadFileBytes(path)), "02 01");
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    EXPECT_FALSE(r->SaveToFile(dir.file("no/such/folder.dat")));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.file("taken"))));
    EXPECT_FALSE(r->SaveToFile(dir.file("taken")));
    const QStringList left = QDir(QString::fromStdString(dir.path()))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList({ "Client.cfg", "taken" }));
}

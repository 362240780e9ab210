/*
 * Checks the reader of tagged binary property data from single values up to whole components, and
 * at the end the round trip through the writer. The inputs are hex bytes: a tag, then its payload,
 * numbers with the low byte first. Entry puts a property name before a value, and a 00 byte ends a
 * list of entries, an item or a component's children. Most success cases compare the value read,
 * and several also check how many bytes are left, since a reader that stops at the wrong byte
 * misreads whatever follows. Failures are compared by their exact message through ErrorOf.
 */
#include "tests/document/PropTestObjects.h"
#include "tests/support/TestSupport.h"

#include "document/FilerError.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Turns a raised EFilerError into its text, so that an expected failure is an ordinary string
// comparison. A call that raises nothing gives "no error", which matches none of the expected
// messages; an exception not derived from EFilerError passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EFilerError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(PropReader, IntegerTagsSignExtendAndOthersAreInvalid) {
    struct Case {
        const char* bytes;
        int64_t value;
    };
    // Tags 02, 03, 04 and 13 carry 1, 2, 4 and 8 bytes. The sign comes from the top bit of the
    // stored width: 00 80 is 0x8000, so -32768 in two bytes, but 00 80 00 00 is 32768 in four.
    const Case cases[] = {
        { "02 FF", -1 },
        { "03 00 80", -32768 },
        { "04 00 80 00 00", 32768 },
        { "13 00 00 00 80 00 00 00 00", 2147483648LL },
    };
    for (const Case& c : cases) {
        OwnedReader r(Bytes(c.bytes));
        EXPECT_EQ(r->GetInt64(), c.value) << c.bytes;
        EXPECT_EQ(r->Remaining(), 0u);
    }
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("06 01 41"))->GetInt(); }), "Invalid property value");
    // The same bytes that GetInt64 accepts above: 2147483648 is one more than a 32-bit int holds,
    // and it is refused rather than wrapped to a negative number.
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("13 00 00 00 80 00 00 00 00"))->GetInt(); }),
        "Invalid property value");
    // Only two of the four payload bytes are there. A cut value raises the error instead of giving
    // a partial number, and so does looking at the tag of empty input.
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("04 00 80"))->GetInt(); }), "Stream read error");
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes(""))->PeekTag(); }), "Stream read error");
}

TEST(PropReader, TextsAndWideTextsConvertBetweenTheirForms) {
    // The count after tag 14 is in UTF-8 bytes, not characters: five bytes give four characters,
    // because C3 A9 becomes the single byte E9. After tag 12 it counts 16-bit units, so the 1 in
    // the next check covers two bytes.
    EXPECT_EQ(OwnedReader(Bytes("14 05 00 00 00 43 61 66 C3 A9"))->GetText(), "Caf\xE9");
    EXPECT_EQ(OwnedReader(Bytes("12 01 00 00 00 E9 00"))->GetText(), "\xE9");
    // A character the system code page cannot show becomes "?".
    EXPECT_EQ(OwnedReader(Bytes("12 02 00 00 00 1F 04 40 04"))->GetText(), "??");
    EXPECT_EQ(OwnedReader(Bytes("0C 02 00 00 00 41 42"))->GetText(), "AB");
    EXPECT_EQ(OwnedReader(Bytes("06 01 E9"))->GetWideText(), u"\u00E9");
    EXPECT_EQ(OwnedReader(Bytes("14 02 00 00 00 C3 A9"))->GetWideText(), u"\u00E9");
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("07 01 41"))->GetText(); }), "Invalid property value");
    // Counts are checked against the bytes left before anything is allocated.
    EXPECT_EQ(
        ErrorOf([] { OwnedReader(Bytes("0C FF FF FF 7F 41"))->GetText(); }), "Stream read error");
    // A count of 0x80000000 units is negative as a signed 32-bit number, and its byte size, 2^32,
    // wraps to 0 in 32 bits; either slip would let it pass a check against the bytes left.
    EXPECT_EQ(
        ErrorOf([] { OwnedReader(Bytes("12 00 00 00 80"))->GetWideText(); }), "Stream read error");
    // Two units need four bytes and three are left, so the check has to compare bytes, not units.
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("12 02 00 00 00 41 00 42"))->GetWideText(); }),
        "Stream read error");
}

TEST(PropReader, FloatsIdentifiersAndBooleans) {
    EXPECT_EQ(OwnedReader(Bytes("05 00 00 00 00 00 00 00 80 FF 3F"))->GetFloat(), 1.0);
    EXPECT_EQ(OwnedReader(Bytes("15 00 00 00 00 00 00 F8 3F"))->GetFloat(), 1.5);
    EXPECT_EQ(OwnedReader(Bytes("02 03"))->GetFloat(), 3.0);
    // Currency is an integer count of ten-thousandths, so 3 becomes 30000. In the next check 2^62
    // times 10000 does not fit 64 bits, and the value is refused.
    EXPECT_EQ(OwnedReader(Bytes("02 03"))->GetCurrency(), 30000);
    EXPECT_EQ(ErrorOf([] { OwnedReader(Bytes("13 00 00 00 00 00 00 00 40"))->GetCurrency(); }),
        "Invalid property value");
    const char* idents[][2]
        = { { "00", "Null" }, { "08", "False" }, { "09", "True" }, { "0D", "nil" } };
    for (const auto& c : idents) {
        EXPECT_EQ(OwnedReader(Bytes(c[0]))->GetIdent(), c[1]);
    }
    EXPECT_TRUE(OwnedReader(Bytes("09"))->GetBool());
    // GetBool answers false for tag 02 without raising an error, even though no value byte follows
    // it here.
    EXPECT_FALSE(OwnedReader(Bytes("02"))->GetBool());
}

TEST(PropReader, PropertyEntriesSetEachKind) {
    TTestObject o;
    // Property, enumeration and set element names match whatever their case: "count", "KIND" and
    // "FSBOLD" all find their targets. A set is a run of names closed by an empty one, and the
    // last 00 closes the entry list.
    ReadEntries(Entry("Color", Bytes("07 06") + "clnone") + Entry("count", Bytes("03 2C 01"))
            + Entry("Caption", Bytes("14 02 00 00 00 C3 A9")) + Entry("Flag", Bytes("09"))
            + Entry("KIND", Bytes("07 05") + "tktwo")
            + Entry("Styles", Bytes("0B 06") + "FSBOLD" + Bytes("0B") + "fsUnderline" + Bytes("00"))
            + Entry("Sub.Left", Bytes("02 09")) + Entry("Letter", Bytes("06 00"))
            + Entry("Extra", Bytes("02 04")) + Entry("Blob", Bytes("0A 02 00 00 00 61 62"))
            + Bytes("00"),
        o);
    EXPECT_EQ(o.Color, clNone);
    EXPECT_EQ(o.Count, 300);
    EXPECT_EQ(o.Caption, "\xE9");
    EXPECT_TRUE(o.Flag);
    EXPECT_EQ(o.Kind, TTestKind::tkTwo);
    // The two names read set bits 0 and 2; bit 1 stays clear.
    EXPECT_EQ(o.Styles, 0b101u);
    EXPECT_EQ(o.Sub.Left, 9);
    EXPECT_EQ(o.Letter, 0);
    EXPECT_EQ(o.Extra, 4);
    EXPECT_EQ(o.Blob, "ab");
}

TEST(PropReader, BadEntriesRaiseTheSystemsTexts) {
    struct Case {
        std::string entry;
        const char* message;
    };
    // The prefix gives the whole path, while the reason names just the part that failed: "Nope"
    // for both Sub.Nope and Nope.Left. Count.Left differs because Count exists but has nothing
    // below it, so the path itself is invalid.
    const Case cases[] = {
        { Entry("Bogus", Bytes("02 01")),
            "Error reading TTestObject.Bogus: Property Bogus does not exist" },
        { Entry("Sub.Nope", Bytes("02 01")),
            "Error reading TTestObject.Sub.Nope: Property Nope does not exist" },
        { Entry("Nope.Left", Bytes("02 01")),
            "Error reading TTestObject.Nope.Left: Property Nope does not exist" },
        { Entry("Count.Left", Bytes("02 01")),
            "Error reading TTestObject.Count.Left: Invalid property path" },
        { Entry("Color", Bytes("07 05") + "clRot"),
            "Error reading TTestObject.Color: Invalid property value" },
        { Entry("Count", Bytes("06 01 31")),
            "Error reading TTestObject.Count: Invalid property value" },
        { Entry("Kind", Bytes("07 05") + "tkTen"),
            "Error reading TTestObject.Kind: Invalid property value" },
        { Entry("Styles", Bytes("0B 03") + "fsX" + Bytes("00")),
            "Error reading TTestObject.Styles: Invalid property value" },
        { Entry("Letter", Bytes("06 02") + "ab"),
            "Error reading TTestObject.Letter: Invalid property value" },
        { Entry("Blob", Bytes("02 01")), "Error reading TTestObject.Blob: Invalid property value" },
        { Entry("Items", Bytes("02 01")),
            "Error reading TTestObject.Items: Invalid property value" },
        { Entry("Count", Bytes("04 01")), "Error reading TTestObject.Count: Stream read error" },
    };
    for (const Case& c : cases) {
        TTestObject o;
        EXPECT_EQ(ErrorOf([&] { ReadEntries(c.entry + Bytes("00"), o); }), c.message);
    }
    // An object with a Name is reported by that name instead of its class.
    TTestObject named;
    named.Name = "Table1";
    EXPECT_EQ(ErrorOf([&] { ReadEntries(Entry("X", Bytes("00")) + Bytes("00"), named); }),
        "Error reading Table1.X: Property X does not exist");
}

TEST(PropReader, HandledErrorSkipsExactlyThatEntry) {
    // Each bad value is followed by a good entry, which must still be read.
    const std::string bad[] = {
        Entry("Bogus", Bytes("01 02 01 0B 01") + "x" + Bytes("00 00")),
        Entry("Count", Bytes("06 02") + "xy"),
        Entry("Styles", Bytes("0B 03") + "fsX" + Bytes("06") + "fsBold" + Bytes("00")),
        Entry("Items",
            Bytes("0E 01") + Entry("Nope", Bytes("02 01")) + Entry("Position", Bytes("02 03"))
                + Bytes("00 00")),
    };
    // Each failure strikes at a different depth: an unknown name before a nested list, a wrong
    // type with its text still unread, a set with elements left, an item with a further property.
    // The reader has to get past the rest of that value, or Count would not become 7.
    for (const std::string& entry : bad) {
        TTestObject o;
        std::vector<std::string> seen;
        const std::string data = entry + Entry("Count", Bytes("02 07")) + Bytes("00");
        TReader r(data);
        // Returning true marks the error as handled, so reading goes on with the next entry.
        r.OnReadError = [&](const std::string& m) {
            seen.push_back(m);
            return true;
        };
        ReadEntries(r, o);
        EXPECT_EQ(o.Count, 7) << Hex(entry);
        EXPECT_EQ(seen.size(), 1u);
        // The one byte left is the 00 that closes the list; ReadEntries stops in front of it.
        EXPECT_EQ(r.Remaining(), 1u);
    }
}

TEST(PropReader, CollectionsReplaceUnlessEmpty) {
    TTestObject o;
    o.Items.Add().Position = 1;
    // An empty collection in the data leaves the existing item in place; one with items replaces
    // what was there, so the second read ends with one item, not two.
    ReadEntries(Entry("Items", Bytes("0E 00")) + Bytes("00"), o);
    ASSERT_EQ(o.Items.Count(), 1);
    // An order value before an item is read and ignored.
    ReadEntries(
        Entry("Items", Bytes("0E 02 05 01") + Entry("Position", Bytes("02 04")) + Bytes("00 00"))
            + Bytes("00"),
        o);
    ASSERT_EQ(o.Items.Count(), 1);
    EXPECT_EQ(o.Items[0].Position, 4);
}

TEST(PropReader, ComponentsWithAndWithoutTheirObject) {
    // The two closing zeros have different jobs: the first ends the properties, the second ends
    // the list of children. Nothing remaining after the root is read shows that both were
    // consumed.
    const std::string body = Bytes("0B") + "TTestObject" + Bytes("06") + "Thing1"
        + Entry("Count", Bytes("02 02")) + Bytes("00 00");
    TTestObject o;
    const std::string root = "TPF0" + body;
    TReader r(root);
    EXPECT_EQ(r.GetRootComponent(&o), nullptr);
    EXPECT_EQ(o.Name, "Thing1");
    EXPECT_EQ(o.Count, 2);
    EXPECT_EQ(r.Remaining(), 0u);

    // The prefix byte is accepted, with the position value its flag announces.
    TTestObject p;
    // In F2 the low bits are flags: 2 announces a position, here the integer 02 03, ahead of the
    // class name. The F1 case below sets flag 1 instead, which asks for an ancestor.
    OwnedReader(Bytes("F2 02 03") + body)->GetComponent(&p);
    EXPECT_EQ(p.Count, 2);

    EXPECT_EQ(ErrorOf([&] { OwnedReader("TPF1" + body)->GetRootComponent(&o); }),
        "Invalid stream format");
    // Classes named by a document are created only from the fixed list.
    EXPECT_EQ(ErrorOf([&] { OwnedReader("TPF0" + body)->GetRootComponent(nullptr); }),
        "Class TTestObject not found");
    EXPECT_EQ(ErrorOf([&] { OwnedReader(Bytes("F1") + body)->GetComponent(nullptr); }),
        "Ancestor for 'Thing1' not found");
    // A child has no object supplied by the caller, so its class must be found by name, and the
    // outer read fails although its own object was given.
    const std::string child = Bytes("07") + "TBitmap" + Bytes("00 00 00");
    EXPECT_EQ(ErrorOf([&] {
        TTestObject q;
        OwnedReader(Bytes("0B") + "TTestObject" + Bytes("00 00") + child + Bytes("00"))
            ->GetComponent(&q);
    }),
        "Class TBitmap not found");
}

TEST(PropReader, SkipEntryValueConsumesEachTagWhole) {
    // Besides the plain values there are lists, a collection with an order value, and the tags 16
    // and FF, which are skipped as a single byte without an error.
    const char* values[] = {
        "00",
        "08",
        "09",
        "0D",
        "02 01",
        "03 01 02",
        "04 01 02 03 04",
        "05 00 00 00 00 00 00 00 80 FF 3F",
        "06 02 41 42",
        "07 01 41",
        "0A 01 00 00 00 41",
        "0B 01 41 01 42 00",
        "0C 01 00 00 00 41",
        "0F 00 00 80 3F",
        "10 01 00 00 00 00 00 00 00",
        "11 00 00 00 00 00 00 F8 3F",
        "12 01 00 00 00 41 00",
        "13 01 00 00 00 00 00 00 00",
        "14 01 00 00 00 41",
        "15 00 00 00 00 00 00 F8 3F",
        "01 02 01 06 01 41 00",
        "0E 02 07 01 04 4C 65 66 74 02 01 00 00",
        "16",
        "FF",
    };
    for (const char* v : values) {
        // The integer 42 behind each value is the marker: skipping one byte too few or too many
        // would make GetInt read something else or raise an error.
        const std::string data = Bytes(v) + Bytes("02 2A");
        TReader r(data);
        r.SkipEntryValue();
        EXPECT_EQ(r.GetInt(), 42) << v;
    }
    // B1 holds one property and an unnamed TLabel child with neither properties nor children. The
    // skip has to follow the nesting, since the child's closing zeros look just like B1's own.
    const std::string component = Bytes("07") + "TButton" + Bytes("02") + "B1"
        + Entry("Top", Bytes("02 01")) + Bytes("00") + Bytes("06") + "TLabel" + Bytes("00 00 00")
        + Bytes("00") + Bytes("02 2A");
    TReader r(component);
    r.SkipComponentBody();
    EXPECT_EQ(r.GetInt(), 42);
}

TEST(PropReader, NestingDeeperThanAnyStoredObjectIsRefused) {
    // Each 01 opens a list and each 00 closes one. kMaxDepth levels are still read to the last
    // byte; one more is refused.
    const std::string deep
        = std::string(TReader::kMaxDepth + 1, '\x01') + std::string(TReader::kMaxDepth + 1, '\x00');
    EXPECT_EQ(ErrorOf([&] { OwnedReader(deep)->SkipEntryValue(); }), "Stream nesting too deep");
    const std::string ok
        = std::string(TReader::kMaxDepth, '\x01') + std::string(TReader::kMaxDepth, '\x00');
    TReader r(ok);
    r.SkipEntryValue();
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(PropReader, ReaderOnAStreamLeavesItAfterWhatWasConsumed) {
    plat::MemoryStream s(Bytes("FF 02 05 02 06"));
    s.Seek(1);
    {
        TReader r(s);
        EXPECT_EQ(r.GetInt(), 5);
    }
    // Reading starts at position 1 and takes two bytes, so the stream stands at 3, with 02 06 left
    // for the next user. The position is checked after the reader's scope has ended.
    EXPECT_EQ(s.Position(), 3);
}

TEST(PropStream, WrittenObjectsReadBackEqual) {
    TTestObject a;
    // The values are picked to need the larger forms: -70000 does not fit 16 bits, 300 characters
    // do not fit a one-byte count, and -2^40 does not fit 32 bits.
    a.Color = 0x00A0B0C0;
    a.Count = -70000;
    a.Caption = std::string(300, 'c');
    a.Wide = u"\u65E5\u672C\u8A9E";
    a.Flag = true;
    a.Kind = TTestKind::tkThree;
    a.Styles = 0b110;
    a.Ratio = -0.1;
    a.Big = -(int64_t { 1 } << 40);
    a.Letter = 'q';
    a.Sub.Left = 3;
    a.Sub.Visible = false;
    a.Items.Add().Position = 9;
    a.Extra = 1;
    // The explicit length keeps the leading zero byte; without it the text would end there and the
    // blob would be empty.
    a.Blob = std::string("\0\1\2", 3);
    const std::string bytes = WriteObject(a);
    TTestObject b;
    ReadEntries(bytes + Bytes("00"), b);
    // Comparing the bytes covers every property that is written, but one the writer left out would
    // go unnoticed, as both outputs would lack it. The direct checks on Ratio and Wide close that
    // gap for those two.
    EXPECT_EQ(WriteObject(b), bytes);
    EXPECT_EQ(b.Ratio, -0.1);
    EXPECT_EQ(b.Wide, a.Wide);
}

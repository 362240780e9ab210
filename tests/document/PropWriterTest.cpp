/*
 * Pins the exact bytes TWriter produces, first for single values and then for whole objects. The
 * value tests run one put call on a fresh stream through Written, and the object tests go through
 * WriteObject or, for a component with its frame, PutRootComponent. Expected bytes are spelled as
 * hex text, and most comparisons turn both sides into hex so that a mismatch can be read.
 */
#include "tests/document/PropTestObjects.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// Gives each call its own stream and writer, so the result holds only the bytes of that call and
// no earlier case can shift them.
std::string Written(const std::function<void(TWriter&)>& put) {
    plat::MemoryStream s;
    TWriter w(s);
    put(w);
    return s.Bytes();
}

struct IntCase {
    int64_t value;
    const char* bytes;
};

} // namespace

// The cases sit on both sides of each signed range limit. 127 still fits one byte, but 128 would
// read back as -128 there, so it takes the two-byte form 80 00, low byte first. The same step
// recurs past 32767 and past 2147483647, and below each negative limit.
TEST(PropWriter, IntegersTakeTheShortestTag) {
    const IntCase cases[] = {
        { 0, "02 00" },
        { 127, "02 7F" },
        { -128, "02 80" },
        { 128, "03 80 00" },
        { -129, "03 7F FF" },
        { -32768, "03 00 80" },
        { 32767, "03 FF 7F" },
        { 32768, "04 00 80 00 00" },
        { -32769, "04 FF 7F FF FF" },
        { 2147483647, "04 FF FF FF 7F" },
        { -2147483648LL, "04 00 00 00 80" },
        { 2147483648LL, "13 00 00 00 80 00 00 00 00" },
        { -2147483649LL, "13 FF FF FF 7F FF FF FF FF" },
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(Hex(Written([&](TWriter& w) { w.PutInt64(c.value); })), Hex(Bytes(c.bytes)))
            << c.value;
    }
}

TEST(PropWriter, TextFormsFollowLengthAndCharacters) {
    const std::string a255(255, 'a');
    const std::string a256(256, 'a');
    // 255 is the largest length one byte can hold; one character more switches to the tag with a
    // four-byte length, where 256 is 00 01 00 00.
    EXPECT_EQ(Written([&](TWriter& w) { w.PutText(a255); }), Bytes("06 FF") + a255);
    EXPECT_EQ(Written([&](TWriter& w) { w.PutText(a256); }), Bytes("0C 00 01 00 00") + a256);
    // "Café" in the default code page 1252: the UTF-8 bytes differ from the text's own.
    EXPECT_EQ(Hex(Written([](TWriter& w) { w.PutText("Caf\xE9"); })),
        Hex(Bytes("14 05 00 00 00 43 61 66 C3 A9")));
    // Empty narrow text keeps the short form with length 0, unlike empty wide text in the table
    // below.
    EXPECT_EQ(Hex(Written([](TWriter& w) { w.PutText(""); })), "06 00");

    struct WideCase {
        std::u16string text;
        const char* bytes;
    };
    const WideCase wide[] = {
        { u"Arial", "06 05 41 72 69 61 6C" },
        // UTF-8 shorter than two bytes a unit, but not the ANSI bytes: UTF-8.
        { u"a\u00E9", "14 03 00 00 00 61 C3 A9" },
        // Three UTF-8 bytes a unit: the code units themselves.
        { u"\u65E5\u672C", "12 02 00 00 00 E5 65 2C 67" },
        // Two UTF-8 bytes a unit is not shorter either.
        { u"\u00E9", "12 01 00 00 00 E9 00" },
        { u"", "12 00 00 00 00" },
    };
    for (const WideCase& c : wide) {
        EXPECT_EQ(Hex(Written([&](TWriter& w) { w.PutWideText(c.text); })), Hex(Bytes(c.bytes)));
    }
    // Plain ASCII beyond 255 characters takes the same long form as narrow text, one byte a
    // character.
    const std::u16string long256(256, u'x');
    EXPECT_EQ(Written([&](TWriter& w) { w.PutWideText(long256); }),
        Bytes("0C 00 01 00 00") + std::string(256, 'x'));
}

TEST(PropWriter, IdentifiersSetsAndFixedWidthValues) {
    struct Case {
        std::function<void(TWriter&)> put;
        const char* bytes;
    };
    const std::string_view names[] = { "fsBold", "fsItalic", "fsUnderline" };
    // The four special words match in any of the letter cases tried and shrink to a lone tag;
    // another identifier such as clRed is stored as a short string. A set is a run of short
    // strings closed by an empty one: 0b101 has bits 0 and 2, hence fsBold, fsUnderline and a
    // final 00. PutFloat writes a ten-byte extended value, and PutCurrency stores the integer it
    // is given unscaled, 12345 being 0x3039.
    const Case cases[] = {
        { [](TWriter& w) { w.PutIdent("true"); }, "09" },
        { [](TWriter& w) { w.PutIdent("FALSE"); }, "08" },
        { [](TWriter& w) { w.PutIdent("null"); }, "00" },
        { [](TWriter& w) { w.PutIdent("NIL"); }, "0D" },
        { [](TWriter& w) { w.PutIdent("clRed"); }, "07 05 63 6C 52 65 64" },
        { [&](TWriter& w) { w.PutSet(0, names); }, "0B 00" },
        { [&](TWriter& w) { w.PutSet(0b101, names); },
            "0B 06 66 73 42 6F 6C 64 0B 66 73 55 6E 64 65 72 6C 69 6E 65 00" },
        { [](TWriter& w) { w.PutFloat(1.0); }, "05 00 00 00 00 00 00 00 80 FF 3F" },
        { [](TWriter& w) { w.PutSingle(1.0f); }, "0F 00 00 80 3F" },
        { [](TWriter& w) { w.PutCurrency(12345); }, "10 39 30 00 00 00 00 00 00" },
        { [](TWriter& w) { w.PutDate(1.5); }, "11 00 00 00 00 00 00 F8 3F" },
        { [](TWriter& w) { w.PutBool(true); }, "09" },
        { [](TWriter& w) { w.PutBytes("ab"); }, "0A 02 00 00 00 61 62" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Written(c.put)), Hex(Bytes(c.bytes)));
    }
    // A short string has one length byte, so a longer name is cut to its first 255 characters
    // without an error.
    const std::string longName(300, 'n');
    EXPECT_EQ(Written([&](TWriter& w) { w.PutShortString(longName); }),
        Bytes("FF") + std::string(255, 'n'));
}

TEST(PropWriter, PropertiesAtTheirDefaultWriteNothing) {
    TTestSub sub;
    // The empty result also shows that WriteObject adds no end marker of its own after the
    // properties.
    EXPECT_EQ(WriteObject(sub), "");
    TTestObject object;
    // Only the collection, which is always written, also when empty.
    EXPECT_EQ(Hex(WriteObject(object)), Hex(Entry("Items", Bytes("0E 00"))));
}

TEST(PropWriter, EachPropertyKindWritesItsEntry) {
    struct Case {
        std::function<void(TTestObject&)> set;
        std::string entry;
    };
    // Each case moves one property off its default. Color becomes an identifier when its value has
    // a name, else an integer: 254 has none and exceeds 127, so it takes two bytes. Count is set
    // to 0 because its default is 5. A property of Sub is written flat under the dotted name
    // Sub.Visible, and Letter is written as a text of one character.
    const Case cases[] = {
        { [](TTestObject& o) { o.Color = 255; }, Entry("Color", Bytes("07 05") + "clRed") },
        { [](TTestObject& o) { o.Color = 254; }, Entry("Color", Bytes("03 FE 00")) },
        { [](TTestObject& o) { o.Color = 0x00FF0000; }, Entry("Color", Bytes("07 06") + "clBlue") },
        { [](TTestObject& o) { o.Color = 0x123456; }, Entry("Color", Bytes("04 56 34 12 00")) },
        { [](TTestObject& o) { o.Count = 0; }, Entry("Count", Bytes("02 00")) },
        { [](TTestObject& o) { o.Caption = "Hi"; }, Entry("Caption", Bytes("06 02") + "Hi") },
        { [](TTestObject& o) { o.Wide = u"Hi"; }, Entry("Wide", Bytes("06 02") + "Hi") },
        { [](TTestObject& o) { o.Flag = true; }, Entry("Flag", Bytes("09")) },
        { [](TTestObject& o) { o.Kind = TTestKind::tkThree; },
            Entry("Kind", Bytes("07 07") + "tkThree") },
        { [](TTestObject& o) { o.Styles = 2; },
            Entry("Styles", Bytes("0B 08") + "fsItalic" + Bytes("00")) },
        { [](TTestObject& o) { o.Ratio = 1.0; },
            Entry("Ratio", Bytes("05 00 00 00 00 00 00 00 80 FF 3F")) },
        { [](TTestObject& o) { o.Big = 1; }, Entry("Big", Bytes("02 01")) },
        { [](TTestObject& o) { o.Letter = 'x'; }, Entry("Letter", Bytes("06 01") + "x") },
        { [](TTestObject& o) { o.Sub.Visible = false; }, Entry("Sub.Visible", Bytes("08")) },
        { [](TTestObject& o) { o.Extra = 300; }, Entry("Extra", Bytes("03 2C 01")) },
        { [](TTestObject& o) { o.Blob = "xyz"; }, Entry("Blob", Bytes("0A 03 00 00 00") + "xyz") },
    };
    const std::string items = Entry("Items", Bytes("0E 00"));
    for (const Case& c : cases) {
        // A fresh object for each case keeps an earlier change from adding a second entry.
        TTestObject object;
        c.set(object);
        std::string expected = c.entry;
        // Published properties come before the collection, custom ones after it.
        const bool custom = c.entry.find("Extra") != std::string::npos
            || c.entry.find("Blob") != std::string::npos;
        // The choice rests on a search through name and value together, so a published case must
        // not contain either custom name anywhere in its entry.
        expected = custom ? items + c.entry : c.entry + items;
        EXPECT_EQ(Hex(WriteObject(object)), Hex(expected));
    }
}

TEST(PropWriter, CollectionItemsWriteTheirOwnEntriesUnderAnEmptyPath) {
    TTestObject object;
    object.Items.Add().Position = 0; // no declared default: always written
    object.Items.Add().Position = 7;
    // Each item opens with 01 and closes with 00, and one more 00 closes the collection. Entry
    // names inside start afresh, so it is Position and not a path through Items.
    EXPECT_EQ(Hex(WriteObject(object)),
        Hex(Entry("Items",
            Bytes("0E 01") + Entry("Position", Bytes("02 00")) + Bytes("00 01")
                + Entry("Position", Bytes("02 07")) + Bytes("00 00"))));
}

TEST(PropWriter, ComponentWithNoPropertiesIsTwoNamesAndTwoEnds) {
    // Declares no class info of its own, so the inherited one applies and the stream names the
    // class TComponent, not TBare.
    struct TBare : TComponent {
    } bare;
    bare.Name = "Bare1";
    plat::MemoryStream s;
    TWriter w(s);
    w.PutRootComponent(bare);
    // After the signature come the class name and the component name, each with its length byte
    // (0A for ten letters, 05 for five). Name appears only there and not as a property entry. The
    // two zeros end the empty property list and the empty list of child components.
    EXPECT_EQ(Hex(s.Bytes()),
        Hex("TPF0" + Bytes("0A") + "TComponent" + Bytes("05") + "Bare1" + Bytes("00 00")));
}

/*
 * Checks the written form of documents byte by byte: how items are grouped into records, which
 * document records come before them, and what a selection or a page leaves out or changes. Tests
 * build a small document with the helpers below, write it to a memory stream and compare with a
 * literal. An item's header reads style, line count, paragraph style, options, save type and tag,
 * followed by values of its own class. For instance, 0 3 0 0 0 0 announces three lines of text in
 * style 0.
 */
#include "document/RVFWriter.h"
#include "document/RVError.h"
#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using testsupport::Bytes;

namespace {

using rvftest::VersionLine;

// The list owns the item through a pointer, so the returned reference stays good while more items
// are added, as long as the item remains in the list.
template <class T> T& Add(TCustomRVData& doc, int32_t paraNo, bool continues) {
    auto item = std::make_unique<T>();
    item->ParaNo = paraNo;
    item->Set(ContinuesPara, continues);
    T& ref = *item;
    doc.Items.push_back(std::move(item));
    return ref;
}

// Style 2 is the UTF-16 one set up by AddStyles, so text for it must be given as bytes, low byte
// first.
TCustomRVItemInfo& Text(TCustomRVData& doc, std::string text, int32_t style = 0, int32_t para = 0,
    bool continues = false) {
    doc.addText(text, style, para, style == 2, continues);
    return *doc.Items.back();
}

// Without a second argument the checkpoint has no tag, which is written as 0, unlike an empty one.
std::unique_ptr<TRVCPInfo> Cp(std::string name, std::optional<std::string> tag = {}) {
    auto cp = std::make_unique<TRVCPInfo>();
    cp->Name = std::move(name);
    cp->Tag = std::move(tag);
    return cp;
}

// The bytes are the complete expected stream. With the default options data is written in binary;
// a case that gives 0 gets hex instead.
struct WriteCase {
    const char* name;
    std::function<void(TCustomRVData&)> build;
    std::string bytes;
    uint32_t options = rvfoSaveBinary;
};

} // namespace

TEST(RVFWriter, ItemLoopAndRecords) {
    const WriteCase cases[] = {
        { "an empty document writes nothing", [](TCustomRVData&) {}, "" },
        { "three equal paragraphs make one record",
            [](TCustomRVData& d) {
                // Equal paragraphs share one header, whose second number counts them.
                Text(d, "a");
                Text(d, "b");
                Text(d, "c");
            },
            VersionLine + "0 3 0 0 0 0\r\na\r\nb\r\nc\r\n" },
        { "another paragraph style starts a record",
            [](TCustomRVData& d) {
                Text(d, "a");
                Text(d, "b", 0, 1);
            },
            VersionLine + "0 1 0 0 0 0\r\na\r\n0 1 1 0 0 0\r\nb\r\n" },
        { "a run after a tab continues its paragraph",
            [](TCustomRVData& d) {
                // The tab has no lines, so its count is 0, and its text style comes last in the
                // header. Items that continue a paragraph are written with paragraph -1 and option
                // 1.
                Text(d, "a");
                Add<TRVTabItemInfo>(d, 0, true).TextStyleNo = 1;
                Text(d, "b", 0, 0, true);
            },
            VersionLine + "0 1 0 0 0 0\r\na\r\n-12 0 -1 1 0 0 1\r\n0 1 -1 1 0 0\r\nb\r\n" },
        { "a checkpoint splits a group",
            [](TCustomRVData& d) {
                // The checkpoint is a record of its own, -2, written before the item it belongs
                // to, so b cannot join the record of a.
                Text(d, "a");
                Text(d, "b").Checkpoint = Cp("cp");
            },
            VersionLine + "0 1 0 0 0 0\r\na\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n0 1 0 0 0 0\r\nb\r\n" },
        { "tags and hints split groups and are quoted",
            [](TCustomRVData& d) {
                // The tag keeps a in a record of its own, while b and c have the same hint and
                // share one with a count of 2. Inside the quotes a quote is doubled, and CR and LF
                // become the bytes 1 and 2.
                Text(d, "a").Tag = "t \"1\"\r\n";
                Text(d, "b").Hint = "h\"";
                Text(d, "c").Hint = "h\"";
            },
            VersionLine + "0 1 0 0 0 \"t \"\"1\"\"\x01\x02\"\r\na\r\n0 2 0 0 0 0 \"h\"\"\"\r\nb\r\nc\r\n" },
        { "UTF-16 runs in binary mode are raw lines ended by U+2029",
            [](TCustomRVData& d) { Text(d, Bytes("68 00 69 00"), 2); },
            VersionLine + "2 1 0 8 0 0\r\n" + Bytes("68 00 69 00 29 20") },
        { "UTF-16 runs in hex mode are SaveType 3 lines",
            [](TCustomRVData& d) {
                // The hex follows the stored bytes, so 68 00 69 00 gives 68006900. The empty run
                // still takes a line, an empty one, and is counted.
                Text(d, Bytes("68 00 69 00"), 2);
                Text(d, "", 2);
            },
            VersionLine + "2 2 0 8 3 0\r\n68006900\r\n\r\n", 0 },
        { "trailing checkpoint after a break",
            [](TCustomRVData& d) {
                // The break's colour, style and width close its header; 536870911 is what a new
                // break has for a colour. In the checkpoint's header the last two numbers are its
                // flags, so RaiseEvent gives 1 0.
                Add<TRVBreakItemInfo>(d, 0, false);
                d.NotAddedCP = Cp("end", "t");
                d.NotAddedCP->RaiseEvent = true;
            },
            VersionLine + "-1 0 0 0 0 0 536870911 0 1\r\n-2 1 0 0 0 \"t\" 1 0\r\nend\r\n" },
        { "break properties are counted in LineCount",
            [](TCustomRVData& d) {
                // Two properties give two lines and a count of 2. The CR alone in the hint becomes
                // the byte 1, without a 2 after it.
                auto& b = Add<TRVBreakItemInfo>(d, 1, false);
                b.Color = 255;
                b.Style = 1;
                b.Width = 2;
                b.Hint = "h\r";
                b.DeleteProtect = true;
            },
            VersionLine + "-1 2 1 0 0 0 255 1 2\r\nhint=h\x01\r\nunremovable=1\r\n" },
        { "a tab stores no property lines",
            [](TCustomRVData& d) {
                // These three are set to show that none of them reaches the stream: the count
                // stays 0.
                auto& t = Add<TRVTabItemInfo>(d, 0, false);
                t.Hint = "x";
                t.DeleteProtect = true;
                t.VShift = 3;
            },
            VersionLine + "-12 0 0 0 0 0 0\r\n" },
        { "marker tail and properties",
            [](TCustomRVData& d) {
                // The header ends with list 1, level 0, start 3 and reset 1. A spacing of 0 gets
                // its line because a property is left out when it has its default value, not when
                // it is zero.
                auto& m = Add<TRVMarkerItemInfo>(d, 0, false);
                m.ListNo = 1;
                m.StartFrom = 3;
                m.Reset = true;
                m.Spacing = 0;
                m.VShiftAbs = true;
                m.NoHTMLImageSize = true;
                Text(d, "x", 0, 0, true);
            },
            VersionLine + "-11 3 0 0 0 0 1 0 3 1\r\nvshiftabs=1\r\nspacing=0\r\nnohtmlsize=1\r\n"
                + "0 1 -1 1 0 0\r\nx\r\n" },
        { "bullet and hotspot: name line, alt line counted",
            [](TCustomRVData& d) {
                // The name line is written even when empty, so the hotspot counts one line and the
                // bullet, with its alt text, two.
                Text(d, "a");
                auto& b = Add<TRVBulletItemInfo>(d, 0, true);
                b.ItemText = "bul";
                b.ImageIndex = 4;
                b.Alt = "pic";
                // NewLine does not show in the output: the bullet continues a paragraph, and its
                // options remain 1.
                b.Set(NewLine, true);
                auto& h = Add<TRVHotspotItemInfo>(d, 0, false);
                h.ImageIndex = 1;
                h.HotImageIndex = 2;
            },
            VersionLine + "0 1 0 0 0 0\r\na\r\n-6 2 -1 1 0 0 0 4\r\nbul\r\nalt=pic\r\n"
                + "-4 1 0 0 0 0 0 1 2\r\n\r\n" },
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        rvftest::AddStyles(view);
        // With just these options no styles, layout or background are written, so the expected
        // bytes go straight from the version line to the items.
        view.RVFOptions = c.options;
        c.build(view.RVData);
        plat::MemoryStream stream;
        ASSERT_TRUE(view.WriteRvfStream(stream));
        EXPECT_EQ(stream.Bytes(), c.bytes);
    }
}

TEST(RVFWriter, DocumentRecordsInOrder) {
    TCustomRichView view;
    // The options are left as a new view has them, which stores the styles, background and layout
    // too.
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    view.LeftMargin = 5;
    // Two different bytes show the order in which the number is stored: 02 01 00 00.
    view.MaxTextWidth = 0x102;
    view.BiDiMode = rvbdRightToLeft;
    view.Color = 0xFF;
    view.Background.Style = bsTiled;
    view.Background.Image = std::make_shared<const TGraphic>("TBitmap", "BM");
    view.RVData.addText("x", 0, 0, false, false);

    plat::MemoryStream binary;
    ASSERT_TRUE(view.WriteRvfStream(binary));
    const std::string& b = binary.Bytes();
    // Version, background, text, paragraph and list styles, layout, then the items.
    EXPECT_EQ(b.substr(0, 8), VersionLine);
    // The search starts from the last match, so the test fails if a record stands before the one
    // expected ahead of it. A missing one leaves the position at npos, and the later searches fail
    // as well.
    size_t at = 0;
    for (const char* head : { "-7 2 0 0 2 0 2 255\r\n", "-9 2 0 0 2 0 1\r\n", "-9 2 0 0 2 0 2\r\n",
             "-9 2 0 0 2 0 4\r\n", "-9 2 0 0 2 0 3\r\n", "0 1 0 0 0 0\r\n" }) {
        const size_t next = b.find(head, at);
        EXPECT_NE(next, std::string::npos) << head;
        at = next;
    }
    // After the class name come the length of the data, four bytes with the low one first, and the
    // two bytes BM.
    EXPECT_NE(b.find("TBitmap\r\n" + Bytes("02 00 00 00") + "BM"), std::string::npos);
    EXPECT_NE(b.find("-9 2 0 0 2 0 1\r\nRVStyle1\r\n"), std::string::npos);
    // The first length, 0x21, is 33 and counts the bytes after it: two numbers of 4 bytes and 25
    // more, which is the 0x19. Those 25 begin with the left margin 5 and end with the text width
    // 0x102 and the direction 2.
    const std::string layout = Bytes("21 00 00 00 00 00 00 00 19 00 00 00 05 00 00 00 00 00 00 00 "
                                     "00 00 00 00 00 00 00 00 00 00 00 00 02 01 00 00 02");
    EXPECT_NE(
        b.find("-9 2 0 0 2 0 3\r\n\r\n" + layout + "0 1 0 0 0 0\r\nx\r\n"), std::string::npos);

    // The same document in hex: the save type is 0 instead of 2, BM becomes 424D, and the length
    // before the data is gone, since the line's end closes it.
    view.RVFOptions &= ~rvfoSaveBinary;
    plat::MemoryStream hex;
    ASSERT_TRUE(view.WriteRvfStream(hex));
    EXPECT_NE(hex.Bytes().find("-7 2 0 0 0 0 2 255\r\nTBitmap\r\n424D\r\n"), std::string::npos);
    EXPECT_NE(
        hex.Bytes().find("-9 2 0 0 0 0 3\r\n\r\n000000001900000005000000"), std::string::npos);

    // A cell's document: length first, no background and no style records.
    TCustomRVData cell;
    cell.addText("c", 0, 0, false, false);
    plat::MemoryStream sub;
    ASSERT_TRUE(WriteSubDocument(cell, sub, kLogBodyRvfOptions));
    const std::string body = VersionLine + "0 1 0 0 0 0\r\nc\r\n";
    EXPECT_EQ(sub.Bytes(), Bytes("18 00 00 00") + body);
}

// A byte that would cut its line fails the write, wherever it stands: in a run's text, or
// in a header's tag, hint or style name (line breaks there are escaped, a zero is not).
TEST(RVFWriter, FailureIsReported) {
    // The length is given because the constructor would otherwise stop at the zero and keep just
    // the a.
    const std::string zero("a\0b", 3);
    const struct {
        const char* name;
        std::function<void(TCustomRichView&)> spoil;
        uint32_t options = kLogBodyRvfOptions;
    } cases[] = {
        { "line break in a text", [](TCustomRichView& v) { v.RVData.Item(0).ItemText = "a\nb"; } },
        { "zero in a tag", [&](TCustomRichView& v) { v.RVData.Item(0).Tag = zero; } },
        { "zero in a hint", [&](TCustomRichView& v) { v.RVData.Item(0).Hint = zero; } },
        { "zero in a tab's tag",
            [&](TCustomRichView& v) { Add<TRVTabItemInfo>(v.RVData, 0, true).Tag = zero; } },
        { "zero in a style name",
            [&](TCustomRichView& v) { v.Style.TextStyles[0].StyleName = zero; },
            kLogBodyRvfOptions | rvfoUseStyleNames },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        view.Style.TextStyles.Add();
        view.Style.ParaStyles.Add();
        view.RVData.addText("x", 0, 0, false, false);
        plat::MemoryStream whole;
        // Writing succeeds before the document is spoiled, so the failure that follows comes from
        // the spoiled value and not from the set-up.
        ASSERT_TRUE(WriteRvfRecords(view.RVData, whole, { c.options }));
        c.spoil(view);
        plat::MemoryStream stream;
        std::string error;
        EXPECT_FALSE(WriteRvfRecords(view.RVData, stream, { c.options }, &error));
        // A zero is reported with the same message as a line break.
        EXPECT_EQ(error, rvmsg::SLineBreakInLine);
    }
}

// A header too long for the writer's short buffer (a long tag) is written whole.
TEST(RVFWriter, LongHeadersAreWrittenWhole) {
    TCustomRichView view;
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    view.RVData.addText("x", 0, 0, false, false);
    const std::string tag(1000, 't');
    view.RVData.Item(0).Tag = tag;
    plat::MemoryStream stream;
    ASSERT_TRUE(WriteRvfRecords(view.RVData, stream, {}));
    // Looks for the tag together with its closing quote and the lines after it, so a tag cut short
    // would not be found.
    EXPECT_NE(stream.Bytes().find("0 1 0 0 0 \"" + tag + "\"\r\nx\r\n"), std::string::npos);
}

TEST(RVItemRegistry, RegisterAndCreate) {
    // The item is made with 0, yet it must come back with style number -300, the one it was asked
    // for.
    static const TRVItemClass custom { "TCustomItem",
        [] { return std::unique_ptr<TCustomRVItemInfo>(std::make_unique<TRVRectItemInfo>(0)); } };
    // Has the same Create as the first class but is another class, so it may not take over a
    // number already in use.
    static const TRVItemClass other { "TOtherItem", custom.Create };
    // Must come before the registration, and nothing here takes the class out again afterwards.
    EXPECT_EQ(CreateItemByStyleNo(-300), nullptr);
    RegisterItemClass(-300, custom);
    RegisterItemClass(-300, custom); // the same class again does nothing
    const auto item = CreateItemByStyleNo(-300);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->StyleNo, -300);
    EXPECT_THROW(RegisterItemClass(-300, other), ERichViewError);
    // -9 is the number that style records start with, so no item class may have it.
    EXPECT_THROW(RegisterItemClass(-9, custom), ERichViewError);
    EXPECT_THROW(RegisterItemClass(-60, custom), ERichViewError); // tables are registered
    EXPECT_EQ(CreateItemByStyleNo(snFootnote)->StyleNo, snFootnote);
}

namespace {

// Holds a selection of its own (as a table with selected cells does) when told to.
class HoldingItem : public TRVBreakItemInfo {
public:
    // The result tells the writer whether the item has written its own selection. On false nothing
    // may have been written, because the item is then written in the usual way.
    bool WriteRvfSelection(plat::MemoryStream& stream, const TRVFItemEnv&) const override {
        if (Holds) {
            stream.Write(std::string("held\r\n"));
        }
        return Holds;
    }
    bool Holds = true;
};

// The counter is set by hand, as these tests do not number the document. It is the number that
// page modes start the marker from. The marker starts a paragraph, so its text must be added as
// continuing.
TRVMarkerItemInfo& Marker(
    TCustomRVData& doc, int32_t list, int32_t level, int32_t counter, int32_t paraNo) {
    auto& m = Add<TRVMarkerItemInfo>(doc, paraNo, false);
    m.ListNo = list;
    m.Level = level;
    m.Counter = counter;
    return m;
}

// A range names the first item and offset, then the last item and offset, then perhaps a nested
// document. In a text, offsets count from 1 and the end is not included: 2 to 4 in "hello" gives
// "el". For other items 0 is before the item and 1 after it.
struct SelectionCase {
    const char* name;
    std::function<void(TCustomRVData&)> build;
    TRVItemRange range;
    std::string bytes; // empty: the write fails
    uint32_t options = rvfoSaveBinary;
};

} // namespace

TEST(RVFWriter, SelectionEdgesAndParts) {
    static TCustomRVData cell; // a table cell's document, for the nested selection
    // The document is static, so it would keep its item if the test ran again in the same process.
    cell.Clear();
    cell.addText("cell", 0, 1, false, false);
    const SelectionCase cases[] = {
        { "a part inside one item: -1, no checkpoint",
            [](TCustomRVData& d) { Text(d, "hello").Checkpoint = Cp("cp"); }, { 0, 2, 0, 4 },
            VersionLine + "0 1 -1 0 0 0\r\nel\r\n" },
        { "a part from the item's start keeps its paragraph and checkpoint",
            [](TCustomRVData& d) { Text(d, "hello", 0, 2).Checkpoint = Cp("cp"); }, { 0, 1, 0, 3 },
            VersionLine + "-2 1 0 0 0 0 0 0\r\ncp\r\n0 1 2 0 0 0\r\nhe\r\n" },
        { "partial first and last items around grouped paragraphs",
            [](TCustomRVData& d) {
                // From the c of the first run to the j of the last. The c is written with
                // paragraph -1 because its paragraph's start is not selected. The whole runs
                // between are grouped, and j, at the start of its paragraph, keeps style 1.
                Text(d, "abc");
                Text(d, "def");
                Text(d, "ghi");
                Text(d, "jkl", 0, 1);
            },
            { 0, 3, 3, 2 },
            VersionLine + "0 1 -1 0 0 0\r\nc\r\n0 2 0 0 0 0\r\ndef\r\nghi\r\n0 1 1 0 0 0\r\nj\r\n" },
        { "a UTF-16 part in binary mode",
            [](TCustomRVData& d) { Text(d, Bytes("68 00 65 00 79 00"), 2); }, { 0, 2, 0, 4 },
            VersionLine + "2 1 -1 8 0 0\r\n" + Bytes("65 00 79 00 29 20") },
        { "a UTF-16 part in hex mode",
            [](TCustomRVData& d) { Text(d, Bytes("68 00 65 00 79 00"), 2); }, { 0, 1, 0, 2 },
            VersionLine + "2 1 0 8 3 0\r\n6800\r\n", 0 },
        { "a break the selection starts after is not written",
            [](TCustomRVData& d) {
                // Offset 1 lies after the break, and offset 2 after the one letter of b.
                Text(d, "a");
                Add<TRVBreakItemInfo>(d, 0, false);
                Text(d, "b");
            },
            { 1, 1, 2, 2 }, VersionLine + "0 1 0 0 0 0\r\nb\r\n" },
        { "a break the selection ends before is not written, nor the trailing checkpoint",
            [](TCustomRVData& d) {
                // The range stops before the break, so the end of the document is not reached and
                // its checkpoint stays out.
                Text(d, "a");
                Add<TRVBreakItemInfo>(d, 0, false);
                d.NotAddedCP = Cp("end");
            },
            { 0, 1, 1, 0 }, VersionLine + "0 1 0 0 0 0\r\na\r\n" },
        { "a tab ending its paragraph at the start gives an empty run in its style",
            [](TCustomRVData& d) {
                // The next run starts a paragraph, so leaving the tab out would lose the end of
                // its own. The empty run stands for it, in the tab's text style 1.
                Text(d, "a");
                Add<TRVTabItemInfo>(d, 0, true).TextStyleNo = 1;
                Text(d, "b", 0, 1);
            },
            { 1, 1, 2, 2 }, VersionLine + "1 1 -1 1 0 0\r\n\r\n0 1 1 0 0 0\r\nb\r\n" },
        { "a tab inside its paragraph at the start is not written",
            [](TCustomRVData& d) {
                // Here b continues the tab's paragraph and can stand for it, so no empty run is
                // needed.
                Text(d, "a");
                Add<TRVTabItemInfo>(d, 0, true).TextStyleNo = 1;
                Text(d, "b", 0, 0, true);
            },
            { 1, 1, 2, 2 }, VersionLine + "0 1 -1 1 0 0\r\nb\r\n" },
        { "a tab starting its paragraph at the end gives an empty run with its paragraph",
            [](TCustomRVData& d) {
                // The selection takes in the start of paragraph 2 but not the tab. The empty run
                // keeps that start, with the tab's paragraph style, text style and checkpoint.
                Text(d, "a");
                auto& tab = Add<TRVTabItemInfo>(d, 2, false);
                tab.TextStyleNo = 1;
                tab.Checkpoint = Cp("t");
                Text(d, "x", 0, 2, true);
            },
            { 0, 1, 1, 0 },
            VersionLine + "0 1 0 0 0 0\r\na\r\n-2 1 0 0 0 0 0 0\r\nt\r\n1 1 2 0 0 0\r\n\r\n" },
        { "a selection to the end, its last item whole, writes the trailing checkpoint",
            [](TCustomRVData& d) {
                // The text has two letters, so offset 3 is its end and the item is selected whole.
                Text(d, "ab");
                d.NotAddedCP = Cp("end");
            },
            { 0, 1, 0, 3 }, VersionLine + "0 1 0 0 0 0\r\nab\r\n-2 1 0 0 0 0 0 0\r\nend\r\n" },
        { "a last item written in part writes no trailing checkpoint",
            [](TCustomRVData& d) {
                // This one also reaches the end, but its item starts at the second letter, and
                // that is enough to leave the checkpoint out.
                Text(d, "ab");
                d.NotAddedCP = Cp("end");
            },
            { 0, 2, 0, 3 }, VersionLine + "0 1 -1 0 0 0\r\nb\r\n" },
        { "an item holding the selection writes it",
            [](TCustomRVData& d) { Add<HoldingItem>(d, 0, false); }, { 0, 0, 0, 1 },
            VersionLine + "held\r\n" },
        { "an item holding none is written as usual",
            [](TCustomRVData& d) { Add<HoldingItem>(d, 0, false).Holds = false; }, { 0, 0, 0, 1 },
            VersionLine + "-1 0 0 0 0 0 536870911 0 1\r\n" },
        { "a selection in a nested document writes only that document's part",
            [](TCustomRVData& d) { Add<TRVBreakItemInfo>(d, 0, false); }, { 0, 2, 0, 4, &cell },
            VersionLine + "0 1 -1 0 0 0\r\nel\r\n" },
        { "a range past the last item fails", [](TCustomRVData& d) { Text(d, "a"); },
            { 0, 1, 1, 1 }, "" },
        { "an offset past the item's end fails", [](TCustomRVData& d) { Text(d, "a"); },
            { 0, 1, 0, 3 }, "" },
        { "a range that ends before it starts fails", [](TCustomRVData& d) { Text(d, "abc"); },
            { 0, 3, 0, 2 }, "" },
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        rvftest::AddStyles(view);
        view.RVFOptions = c.options;
        c.build(view.RVData);
        plat::MemoryStream stream;
        // The write must succeed exactly when bytes are expected; after a failure the stream's
        // content is not checked.
        EXPECT_EQ(view.WriteRvfStream(stream, &c.range), !c.bytes.empty());
        if (!c.bytes.empty()) {
            EXPECT_EQ(stream.Bytes(), c.bytes);
        }
    }
}

TEST(RVFWriter, DocumentRecordsOfEachMode) {
    TCustomRichView view;
    rvftest::AddStyles(view);
    // Without a bitmap the background record has no lines, just the style and the colour in its
    // header.
    view.Background.Style = bsNoBitmap;
    view.RVData.addText("x", 0, 0, false, false);
    TCustomRVData cell;
    cell.addText("c", 0, 0, false, false);
    const TRVLayoutInfo layout;
    struct ModeCase {
        const char* name;
        TRVFSaveMode mode;
        TRVItemRange range;
        std::vector<std::string> heads; // the headers of the document records, in order
    };
    const ModeCase cases[] = {
        { "whole", TRVFSaveMode::Whole, {},
            { "-7 0 -1 0 0 0 0 536870911", "-9 2 0 0 2 0 1", "-9 2 0 0 2 0 2", "-9 2 0 0 2 0 4",
                "-9 2 0 0 2 0 3" } },
        { "selection: no background, no layout", TRVFSaveMode::Selection, { 0, 1, 0, 2 },
            { "-9 2 0 0 2 0 1", "-9 2 0 0 2 0 2", "-9 2 0 0 2 0 4" } },
        { "selection in a cell: its text styles only", TRVFSaveMode::Selection,
            { 0, 1, 0, 2, &cell }, { "-9 2 0 0 2 0 1" } },
        { "page: markers before the layout", TRVFSaveMode::Page, { 0, 1, 0, 2 },
            { "-7 0 -1 0 0 0 0 536870911", "-9 2 0 0 2 0 1", "-9 2 0 0 2 0 2", "-9 2 0 0 2 0 4",
                "-9 2 0 0 2 0 6", "-9 2 0 0 2 0 3" } },
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRVFWriteSettings settings;
        // Both are passed in all modes, so where a record is missing the mode has left it out.
        settings.Layout = &layout;
        settings.Background = &view.Background;
        settings.Mode = c.mode;
        settings.Range = c.range;
        plat::MemoryStream stream;
        ASSERT_TRUE(WriteRvfRecords(view.RVData, stream, settings));
        std::vector<std::pair<size_t, std::string>> found;
        for (const char* head : { "-7 0 -1 0 0 0 0 536870911", "-9 2 0 0 2 0 1", "-9 2 0 0 2 0 2",
                 "-9 2 0 0 2 0 3", "-9 2 0 0 2 0 4", "-9 2 0 0 2 0 6" }) {
            // The line end is part of the search, so a longer header that begins with the same
            // numbers does not match. Six headers are looked for in each case, so one that should
            // not be there is caught as well.
            if (const size_t at = stream.Bytes().find(head + std::string("\r\n"));
                at != std::string::npos) {
                found.emplace_back(at, head);
            }
        }
        // Pairs are ordered by their first member, the position, which puts the headers in the
        // order of the stream.
        std::sort(found.begin(), found.end());
        std::vector<std::string> heads;
        for (const auto& f : found) {
            heads.push_back(f.second);
        }
        EXPECT_EQ(heads, c.heads);
    }
}

TEST(RVFWriter, PageModesRestartMarkersAndMarkCutParagraphs) {
    TCustomRichView view;
    rvftest::AddStyles(view);
    TCustomRVData& d = view.RVData;
    // The items are numbered 0 to 6: marker, one, marker, two, marker, three, four. The page below
    // runs from item 3 to item 5, so the first two markers lie before it and the third on it.
    Marker(d, 0, 1, 4, 0);
    Text(d, "one", 0, 0, true);
    Marker(d, 1, 0, 7, 1).Reset = true;
    Text(d, "two", 0, 1, true);
    TRVMarkerItemInfo& onPage = Marker(d, 0, 1, 5, 1);
    Text(d, "three", 0, 1, true);
    Text(d, "four", 0, 1);
    TRVLayoutInfo layout;
    layout.LeftMargin = 5;
    TRVFWriteSettings settings;
    // No styles and no background, so just the markers and the layout precede the items.
    settings.Options = rvfoSaveBinary | rvfoSaveLayout;
    settings.Layout = &layout;
    settings.Mode = TRVFSaveMode::Page;
    settings.Range = { 3, 2, 5, 3 }; // from inside "two" to inside "three"
    plat::MemoryStream stream;
    ASSERT_TRUE(WriteRvfRecords(d, stream, settings));
    // The two markers before the page; the page's first paragraph continues the one of
    // list 1, and its last one goes on after it.
    const std::string markers = Bytes("2A 00 00 00  00 00 00 00  02 00 00 00"
                                      "  00 00 00 00  01 00 00 00  00  01 00 00 00  04 00 00 00"
                                      "  01 00 00 00  00 00 00 00  01  01 00 00 00  07 00 00 00");
    // 0x31 is 49: two numbers of 4 bytes and the 41 (0x29) that follow. These are the 25 bytes of
    // an ordinary layout and four numbers more, 1, 1, 1 and 0. The marker block above counts 42
    // (0x2A): two numbers and two markers of 17 bytes.
    const std::string layoutBlock = Bytes("31 00 00 00  00 00 00 00  29 00 00 00  05 00 00 00"
                                          "  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
                                          "  00 00 00 00  00  01 00 00 00  01 00 00 00"
                                          "  01 00 00 00  00 00 00 00");
    // The part "wo" keeps its paragraph style 1, where a selection would write -1. The marker on
    // the page is written with start 5, its counter, and with reset on, so the page read by itself
    // shows the same number.
    EXPECT_EQ(stream.Bytes(),
        VersionLine + "-9 2 0 0 2 0 6\r\n\r\n" + markers + "-9 2 0 0 2 0 3\r\n\r\n" + layoutBlock
            + "0 1 1 1 0 0\r\nwo\r\n-11 0 1 0 0 0 0 1 5 1\r\n0 1 -1 1 0 0\r\nth\r\n");
    // The restart exists in the stream alone; the marker in the document must keep its own values.
    EXPECT_EQ(onPage.StartFrom, 1);
    EXPECT_FALSE(onPage.Reset);

    // A cell written while a page is written restarts its markers too.
    TCustomRVData part;
    Marker(part, 0, 0, 3, 0);
    Text(part, "x", 0, 0, true);
    plat::MemoryStream sub;
    ASSERT_TRUE(WriteSubDocument(part, sub, rvfoSaveBinary, true));
    // The first four bytes are the length and are skipped. The marker's counter 3 has become its
    // start, with reset on.
    EXPECT_EQ(sub.Bytes().substr(4), VersionLine + "-11 0 0 0 0 0 0 0 3 1\r\n0 1 -1 1 0 0\r\nx\r\n");
}

/*
 * Pins down the exact bytes that style collections are stored as, and what reading such bytes
 * yields. The write tests set properties, send the collection through TWriter and compare the
 * result with a stream assembled by hand from Entry, Str and OneItem. The read tests feed
 * hand-made or freshly written streams to TReader and look at the resulting styles and at the
 * messages gathered by the error hook. Order matters throughout: entries are expected in the order
 * in which the styles write them, not the order in which a test sets them.
 */
#include "tests/document/PropTestObjects.h"
#include "tests/support/TestSupport.h"

#include "document/FilerError.h"
#include "document/RVData.h"
#include "document/RVStyle.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

// The length takes a single byte, so the text may have at most 255 bytes. "Arial" becomes 06 05
// followed by its five letters.
std::string Str(const std::string& text) {
    return Bytes("06") + char(text.size()) + text;
}

std::string WriteCollection(TCollection& c) {
    plat::MemoryStream s;
    TWriter w(s);
    w.PutCollection(c);
    return s.Bytes();
}

// One collection item holding the given entries.
std::string OneItem(const std::string& entries) {
    // 01 opens the item, the first 00 ends its entries and the second 00 ends the collection. An
    // empty collection is therefore just 0E 00.
    return Bytes("0E 01") + entries + Bytes("00 00");
}

// With an error list, the hook stores each message and returns true, which lets reading go on
// after the bad entry. The final check makes sure that the collection used up the whole stream, so
// a wrong length in a hand-made stream does not go unnoticed.
void ReadCollection(
    const std::string& bytes, TCollection& c, std::vector<std::string>* errors = nullptr) {
    TReader r(bytes);
    if (errors != nullptr) {
        r.OnReadError = [errors](const std::string& m) {
            errors->push_back(m);
            return true;
        };
    }
    r.GetCollection(c);
    EXPECT_EQ(r.Remaining(), 0u);
}

} // namespace

TEST(RVStyleWrite, NewTextStyleWritesExactlyItsNameAndFont) {
    TFontInfos styles;
    styles.Add();
    // Both sides pass through Hex so that a mismatch prints as readable digits instead of raw
    // bytes.
    EXPECT_EQ(Hex(WriteCollection(styles)),
        Hex(OneItem(Entry("StyleName", Str("Font Style")) + Entry("FontName", Str("Arial")))));
}

TEST(RVStyleWrite, TextStylePropertiesInWriteOrder) {
    TFontInfos styles;
    TFontInfo& f = styles.Add();
    // An empty style name is left out of the stream, although the preset one is written.
    f.StyleName.clear();
    // Written by name, not number: 07, then the length 0F for the 15 letters of RUSSIAN_CHARSET.
    // The colour and cursor constants below follow the same pattern.
    f.Charset = 204;
    f.Size = 12;
    // A set is stored as 0B, then each member name with its length in front, then 00 as the end
    // mark.
    f.Style = SetOf({ fsBold, fsStrikeOut });
    f.Color = clRed;
    // 254 does not fit a signed byte, so it takes the two-byte form 03 with the low byte first, FE
    // 00, whereas the size 12 fits the one-byte form 02 0C.
    f.BackColor = 254;
    f.Jump = true;
    f.JumpCursor = -22;
    f.Protection = SetOf({ rvprDeleteProtect });
    f.UnderlineType = rvutDashed;
    f.Unicode = true;
    EXPECT_EQ(Hex(WriteCollection(styles)),
        Hex(OneItem(Entry("Charset", Bytes("07 0F") + "RUSSIAN_CHARSET")
            + Entry("FontName", Str("Arial")) + Entry("Size", Bytes("02 0C"))
            + Entry("Style", Bytes("0B 06") + "fsBold" + Bytes("0B") + "fsStrikeOut" + Bytes("00"))
            + Entry("Color", Bytes("07 05") + "clRed") + Entry("BackColor", Bytes("03 FE 00"))
            + Entry("Jump", Bytes("09")) + Entry("JumpCursor", Bytes("07 09") + "crSizeAll")
            + Entry("Protection", Bytes("0B 11") + "rvprDeleteProtect" + Bytes("00"))
            + Entry("UnderlineType", Bytes("07 0A") + "rvutDashed")
            + Entry("Unicode", Bytes("09")))));
}

TEST(RVStyleWrite, ParagraphWritesTabsAlwaysAndBordersSideBySide) {
    TParaInfos paras;
    paras.Add();
    const std::string name = Entry("StyleName", Str("Paragraph Style"));
    EXPECT_EQ(Hex(WriteCollection(paras)), Hex(OneItem(name + Entry("Tabs", Bytes("0E 00")))));

    // Nested objects are flattened into dotted names, and only the members that differ from their
    // defaults appear; the other three sides stay out of the stream.
    paras[0].Border.VisibleBorders.Left = false;
    paras[0].Border.BorderOffsets.Bottom = 3;
    paras[0].Background.Color = clWindow;
    TRVTabInfo& tab = paras[0].Tabs.Add();
    tab.Position = 0; // no declared default: always written
    tab.Leader = ".";
    paras[0].DefStyleNo = 2;
    EXPECT_EQ(Hex(WriteCollection(paras)),
        Hex(OneItem(name + Entry("Border.VisibleBorders.Left", Bytes("08"))
            + Entry("Border.BorderOffsets.Bottom", Bytes("02 03"))
            + Entry("Background.Color", Bytes("07 08") + "clWindow")
            + Entry("Tabs",
                Bytes("0E 01") + Entry("Position", Bytes("02 00")) + Entry("Leader", Str("."))
                    + Bytes("00 00"))
            + Entry("DefStyleNo", Bytes("02 02")))));
}

TEST(RVStyleWrite, ListLevelsWriteFormatStringsAsHexAndMarkerFontsByRule) {
    TRVListInfos lists;
    TRVListInfo& list = lists.Add();
    // 1000 is 0x03E8, stored low byte first as E8 03. The identifier follows the levels in the
    // stream although it is set before them.
    list.SetListId(1000);
    list.Levels.Add();
    const std::string name = Entry("StyleName", Str("List Style"));
    const std::string id = Entry("LstID", Bytes("03 E8 03"));
    // The one-byte format string 0xB7 and every other default: the level is empty.
    EXPECT_EQ(Hex(WriteCollection(lists)),
        Hex(OneItem(name + Entry("Levels", Bytes("0E 01 00 00")) + id)));

    TRVListLevel& level = list.Levels[0];
    level.ListType = rvlstDecimal;
    // Each byte becomes two hex digits, giving 612E62, while the wide string below uses four
    // digits per character, giving 2022.
    level.FormatString = "a.b";
    level.FormatStringW = std::u16string(1, u'\u2022');
    level.Font.emplace();
    level.Font->Name = "arial"; // compared exactly, so written
    // 10 points at 96 pixels per inch are 10 * 96 / 72 = 13.3, rounded to a height of -13, which
    // is the signed byte F3.
    level.Font->SetSize(10);
    EXPECT_EQ(Hex(WriteCollection(lists)),
        Hex(OneItem(name
            + Entry("Levels",
                Bytes("0E 01") + Entry("ListType", Bytes("07 0C") + "rvlstDecimal")
                    + Entry("Font.Height", Bytes("02 F3")) + Entry("Font.Name", Str("arial"))
                    + Entry("FormatStringWCode", Str("2022"))
                    + Entry("FormatStringCode", Str("612E62")) + Bytes("00 00"))
            + id)));
}

TEST(RVStyleWrite, MarkerFontHeightFollowsPointsAt96PixelsPerInch) {
    struct Case {
        int32_t height;
        int32_t size;
    };
    // The size is -height * 72 / 96, rounded: -11 gives 8.25 and so 8, while -10 gives 7.5 and is
    // rounded up to 8 as well. A positive height yields a negative size.
    const Case cases[]
        = { { -11, 8 }, { -10, 8 }, { -12, 9 }, { -13, 10 }, { -16, 12 }, { 11, -8 } };
    for (const Case& c : cases) {
        TRVMarkerFont f;
        f.Height = c.height;
        EXPECT_EQ(f.Size(), c.size) << c.height;
    }
    EXPECT_EQ(TRVMarkerFont().Height, -11);
}

TEST(RVStyleRead, StylesReadBackAndTolerateBadEntriesThroughTheHook) {
    TParaInfos paras;
    paras.Add().Border.Style = rvbDouble;
    paras[0].Tabs.Add().Position = 40;
    paras[0].Tabs[0].Align = rvtaCenter;
    const std::string bytes = WriteCollection(paras);
    TParaInfos back;
    ReadCollection(bytes, back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_TRUE(back[0].EqualsStyle(paras[0], false, false));
    // Writing the copy again must reproduce the stream, which also covers properties that
    // EqualsStyle ignores.
    EXPECT_EQ(WriteCollection(back), bytes);

    TFontInfos fonts;
    std::vector<std::string> errors;
    // Shadow is the one entry that is reported, and Size after it must still be read. Protection
    // names a single flag, yet three are expected in the end, and SingleSymbols passes without a
    // message. CRSIZE is accepted as another spelling of cursor -22, whatever its letter case.
    ReadCollection(
        OneItem(Entry("Protection", Bytes("0B 11") + "rvprModifyProtect" + Bytes("00"))
            + Entry("Shadow", Bytes("09")) + Entry("SingleSymbols", Bytes("09"))
            + Entry("Size", Bytes("02 0E")) + Entry("JumpCursor", Bytes("07 06") + "CRSIZE")),
        fonts, &errors);
    ASSERT_EQ(fonts.Count(), 1);
    EXPECT_EQ(
        fonts[0].Protection, SetOf({ rvprModifyProtect, rvprStyleProtect, rvprDoNotAutoSwitch }));
    EXPECT_EQ(fonts[0].Size, 14);
    EXPECT_EQ(fonts[0].JumpCursor, -22);
    EXPECT_EQ(errors,
        std::vector<std::string> {
            "Error reading TFontInfo.Shadow: Property Shadow does not exist" });
}

TEST(RVStyleRead, ListLevelPartsAreCreatedWhenRead) {
    TRVListInfos lists;
    // The block holds the class name with its length, then the data size 3 in four bytes, low byte
    // first, then the data itself.
    const std::string picture = Bytes("07") + "TBitmap" + Bytes("03 00 00 00") + "BMx";
    ReadCollection(
        OneItem(Entry("Levels",
                    Bytes("0E 01") + Entry("Font.Color", Bytes("07 05") + "clRed")
                        + Entry("Picture.Data",
                            Bytes("0A") + char(picture.size()) + Bytes("00 00 00") + picture)
                        + Entry("FormatStringCode", Str("41G2"))
                        + Entry("FormatStringCodeW", Str("x")) + Bytes("00 00"))
            + Entry("LstID", Bytes("04 00 00 00 40"))),
        lists);
    ASSERT_EQ(lists.Count(), 1);
    EXPECT_EQ(lists[0].GetListId(), 0x40000000);
    const TRVListLevel& level = lists[0].Levels[0];
    ASSERT_TRUE(level.Font.has_value());
    EXPECT_EQ(level.Font->Color, clRed);
    // Only the colour was in the stream, so the font created for it keeps its default name.
    EXPECT_EQ(level.Font->Name, "Arial");
    ASSERT_TRUE(level.Picture && level.Picture->Graphic);
    EXPECT_EQ(level.Picture->Graphic->ClassName(), "TBitmap");
    EXPECT_EQ(level.Picture->Graphic->Data(), "BMx");
    EXPECT_EQ(level.FormatString, "A"); // the hex decoder stops at the bad digit

    // Only positive identifiers are kept; another is drawn when one is needed.
    TRVListInfos negative;
    // FB is -5 as a signed byte, so this identifier is dropped.
    ReadCollection(OneItem(Entry("LstID", Bytes("02 FB"))), negative);
    EXPECT_GT(negative[0].GetListId(), 0);

    // Written back, the picture block is the same bytes.
    const std::string again = WriteCollection(lists);
    EXPECT_NE(again.find(picture), std::string::npos);

    // "ILTag" exists only while the list styles belong to a document.
    const std::string withTag = OneItem(
        Entry("Levels", Bytes("0E 01") + Entry("ILTag", Bytes("02 05")) + Bytes("00 00")));
    TRVListInfos loose;
    std::vector<std::string> errors;
    ReadCollection(withTag, loose, &errors);
    EXPECT_EQ(errors.size(), 1u);
    TRVListInfos inDoc;
    TCustomRVData document;
    // Must be set before reading, because whether the tag is accepted is decided while the entries
    // are read.
    inDoc.RVData = &document;
    // The list still holds the message from the loose collection and would spoil the check below.
    errors.clear();
    ReadCollection(withTag, inDoc, &errors);
    EXPECT_TRUE(errors.empty());
}

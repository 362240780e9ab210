/*
 * Checks the exact bytes that table and cell properties are written as, and what comes back when
 * such bytes are read. Values at their defaults are left out, so a new cell writes nothing and a
 * new table just its two separators. Lists handed to ReadEntries end with a zero byte, which
 * WriteObject does not add.
 */
#include "tests/document/PropTestObjects.h"
#include "tests/support/TestSupport.h"

#include "document/RVGraphic.h"
#include "document/RVTable.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

const std::string kSeparators = Entry("TextRowSeparator", Bytes("06 02 0D 0A"))
    + Entry("TextColSeparator", Bytes("06 02 0D 0A"));

} // namespace

TEST(RVTableProps, NewTableWritesOnlyItsSeparators) {
    TRVTableItemInfo table;
    EXPECT_EQ(Hex(WriteObject(table)), Hex(kSeparators));
    TRVTableCellData cell;
    EXPECT_EQ(WriteObject(cell), "");
}

TEST(RVTableProps, PaddingsWriteOneEntryWhenEqual) {
    struct Case {
        int32_t h, v;
        std::string entries;
    };
    // Padding 1 is the default and is not written. Equal values share CellPadding, while 2 and 3
    // need an entry each.
    const Case cases[] = {
        { 1, 1, "" },
        { 3, 3, Entry("CellPadding", Bytes("02 03")) },
        { 3, 1, Entry("CellHPadding", Bytes("02 03")) },
        { 1, 3, Entry("CellVPadding", Bytes("02 03")) },
        { 2, 3, Entry("CellHPadding", Bytes("02 02")) + Entry("CellVPadding", Bytes("02 03")) },
    };
    for (const Case& c : cases) {
        TRVTableItemInfo table;
        table.CellHPadding = c.h;
        table.CellVPadding = c.v;
        EXPECT_EQ(Hex(WriteObject(table)), Hex(kSeparators + c.entries)) << c.h << "/" << c.v;
    }
    TRVTableItemInfo table;
    // One CellPadding entry sets both directions.
    ReadEntries(Entry("CellPadding", Bytes("02 04")) + Bytes("00"), table);
    EXPECT_EQ(table.CellHPadding, 4);
    EXPECT_EQ(table.CellVPadding, 4);
    struct Mean {
        int32_t h, v, padding;
    };
    // 3 and 4 average 3.5 and give 4, but 2 and 3 average 2.5 and give 2.
    const Mean means[]
        = { { 3, 4, 4 }, { 2, 3, 2 }, { 0, 1, 0 }, { 5, 6, 6 }, { 2, 4, 3 } }; // half to even
    for (const Mean& m : means) {
        table.CellHPadding = m.h;
        table.CellVPadding = m.v;
        EXPECT_EQ(table.CellPadding(), m.padding) << m.h << "/" << m.v;
    }
}

TEST(RVTableProps, BackgroundImagesTravelAsNamedBlocks) {
    TRVTableCellData cell;
    cell.VisibleBorders.Right = false;
    cell.BackgroundImage = std::make_shared<TGraphic>("TPNGObject", "PNG");
    const std::string block = Bytes("0A 00 00 00") + "TPNGObject" + Bytes("03 00 00 00") + "PNG";
    // The block is 4 + 10 + 4 + 3 = 21 bytes. Its length goes into one byte followed by three
    // zeros, so this test data must stay below 256 bytes.
    const std::string entries = Entry("VisibleBorders.Right", Bytes("08"))
        + Entry("BackgroundImg", Bytes("0A") + char(block.size()) + Bytes("00 00 00") + block);
    EXPECT_EQ(Hex(WriteObject(cell)), Hex(entries));

    TRVTableCellData back;
    ReadEntries(entries + Bytes("00"), back);
    ASSERT_NE(back.BackgroundImage, nullptr);
    EXPECT_EQ(back.BackgroundImage->ClassName(), "TPNGObject");
    EXPECT_EQ(back.BackgroundImage->Data(), "PNG");

    // An unknown picture class leaves no image, and the entries after it still read.
    const std::string odd = Bytes("04 00 00 00") + "TWmf" + Bytes("01 00 00 00") + "x";
    TRVTableCellData other;
    // BestWidth follows the picture to show that reading resumes at the right byte: hex 32 is 50.
    ReadEntries(Entry("BackgroundImg", Bytes("0A") + char(odd.size()) + Bytes("00 00 00") + odd)
            + Entry("BestWidth", Bytes("02 32")) + Bytes("00"),
        other);
    EXPECT_EQ(other.BackgroundImage, nullptr);
    EXPECT_EQ(other.BestWidth, 50);

    // A background without image data is not written.
    TRVTableItemInfo table;
    table.BackgroundImage = std::make_shared<TGraphic>("TPNGObject", "");
    EXPECT_EQ(Hex(WriteObject(table)), Hex(kSeparators));
}

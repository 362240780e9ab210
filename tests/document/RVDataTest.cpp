/*
 * Checks how text added to a document is cut into items, and which style numbers the item factory
 * accepts. The first test passes ANSI and UTF-16 text to addText, then reads back the text, style,
 * paragraph and flags of the items. The second calls CreateItemByStyleNo, where null stands for a
 * refused number. No style sheet, view or stream is involved.
 */
#include "document/RVData.h"
#include "document/RVTable.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

TEST(RVData, LineBreaksInAddedTextBecomeItemsAndFlags) {
    TCustomRVData doc;
    doc.addText("one\r\ntwo\rthree\nfour", 0, 2, false, false);
    // The zero byte is dropped, so x, 0, y is stored as "xy". With the last argument true the item
    // continues the paragraph of "four", while the call above starts new ones.
    doc.addText(std::string("x\0y", 3), 1, 2, false, true);
    ASSERT_EQ(doc.ItemCount(), 5);
    const char* texts[] = { "one", "two", "three", "four", "xy" };
    for (int i = 0; i < doc.ItemCount(); ++i) {
        EXPECT_EQ(doc.Item(i).ItemText, texts[i]);
        EXPECT_EQ(doc.Item(i).ParaNo, 2);
    }
    EXPECT_FALSE(doc.Item(1).Has(ContinuesPara));
    EXPECT_TRUE(doc.Item(4).Has(ContinuesPara));
    EXPECT_EQ(doc.Item(4).StyleNo, 1);

    // UTF-16: U+2029 ends a paragraph, U+2028 starts a new line inside it.
    TCustomRVData wide;
    // The units are A, U+2029, B, U+2028, C, CR and LF. CR LF counts as one break.
    wide.addText(Bytes("41 00 29 20 42 00 28 20 43 00 0D 00 0A 00"), 3, 0, true, false);
    ASSERT_EQ(wide.ItemCount(), 4);
    EXPECT_EQ(Hex(wide.Item(1).ItemText), "42 00");
    EXPECT_FALSE(wide.Item(1).Has(NewLine));
    EXPECT_TRUE(wide.Item(2).Has(NewLine));
    EXPECT_FALSE(wide.Item(2).Has(ContinuesPara));
    EXPECT_TRUE(wide.Item(2).Has(Utf16Text));
    EXPECT_EQ(wide.Item(3).ItemText, ""); // the text ended with a paragraph break
}

TEST(RVData, ItemsAreCreatedForKnownStyleNumbersOnly) {
    struct Case {
        int32_t styleNo;
        bool created;
    };
    const Case cases[] = {
        { 0, true },
        { 7, true },
        { snBreak, true },
        { snPicture, true },
        { snHotspot, true },
        { snControl, true },
        { snBullet, true },
        { snHotPicture, true },
        { snListMarker, true },
        { snTab, true },
        { snTable, true },
        { snLabel, true },
        { snSequence, true },
        { snFootnote, true },
        { snEndnote, true },
        { snNoteReference, true },
        { snCheckpoint, false },
        { snBackground, false },
        { snVersion, false },
        { snDocRecord, false },
        { -13, false },
        { -201, false },
    };
    for (const Case& c : cases) {
        const auto item = CreateItemByStyleNo(c.styleNo);
        EXPECT_EQ(item != nullptr, c.created) << c.styleNo;
        if (item) {
            EXPECT_EQ(item->StyleNo, c.styleNo);
        }
    }
    EXPECT_TRUE(CreateItemByStyleNo(snTable)->IsFullLine());
    EXPECT_TRUE(CreateItemByStyleNo(snBreak)->IsFullLine());
    EXPECT_FALSE(CreateItemByStyleNo(snPicture)->IsFullLine());
    const auto note = CreateItemByStyleNo(snEndnote);
    // A new note already has its sequence name and nested document, so a caller can fill the
    // document at once.
    EXPECT_EQ(static_cast<TRVSeqItemInfo&>(*note).SeqName, "@endnote@");
    EXPECT_NE(static_cast<TCustomRVNoteItemInfo&>(*note).Document, nullptr);
}

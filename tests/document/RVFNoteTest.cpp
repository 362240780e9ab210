/*
 * Checks that labels, sequences, note references, footnotes and endnotes survive being written and
 * read, and that damaged ones fail the load or only give a warning. The round-trip tests build a
 * model view, write it, and read the bytes into a second view prepared with the same styles and
 * options, since records refer to styles by number or name. Notes hold whole documents, which are
 * written inside the outer record. The numbers that sequences and notes show are worked out by
 * RVNumberSequences and again on reading, so they follow from item order and not from stored text.
 */
#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using rvftest::BodyLine;
using rvftest::Le32;
using rvftest::ReadView;
using rvftest::UpperHex;
using rvftest::WriteView;

namespace {

using rvftest::VersionLine;
// With this option nested documents are written as blocks with a length in front; without it they
// become a line of hex digits.
constexpr uint32_t kBinary = rvfoSaveBinary;
constexpr uint32_t kPlain = 0;

// Text styles 0 and 1 ("Heading"), one paragraph style.
void PrepareWithHeading(TCustomRichView& view, uint32_t options) {
    view.Style.TextStyles.Add();
    view.Style.TextStyles.Add().StyleName = "Heading";
    view.Style.ParaStyles.Add();
    view.RVFOptions = options;
}

// The item is added directly, so unlike with addText the text is not split at line breaks.
void AddText(TCustomRVData& doc, std::string text) {
    auto item = std::make_unique<TRVTextItemInfo>(0);
    item->ItemText = std::move(text);
    doc.Items.push_back(std::move(item));
}

template <class T> T& AddItem(TCustomRVData& doc) {
    auto item = std::make_unique<T>();
    T& ref = *item;
    // Moving the pointer does not move the item, so the returned reference stays valid as the list
    // grows, until the item is removed.
    doc.Items.push_back(std::move(item));
    return ref;
}

} // namespace

TEST(RVFLabel, RecordsAreTheirOwnLinesThenTheProperties) {
    const struct {
        const char* name;
        std::function<void(TCustomRVData&)> build;
        std::string bytes;
    } cases[] = {
        { "label continuing a paragraph",
            [](TCustomRVData& doc) {
                AddText(doc, "x");
                auto& label = AddItem<TRVLabelItemInfo>(doc);
                // A continuing item has no paragraph of its own, so its header carries -1 and the
                // flag 1.
                label.Set(ContinuesPara, true);
                // The line break is written as bytes 1 and 2, which keeps the text on one line and
                // the record's line count at 7.
                label.Text = "Lab\r\nel";
                label.TextStyleNo = 1;
                label.MinWidth = 10;
                label.Alignment = 2;
                label.ProtectTextStyleNo = true;
                label.ItemText = "nm";
                label.VAlign = rvvaAbsBottom;
                label.Hint = "tip";
            },
            VersionLine + "0 1 0 0 0 0\r\nx\r\n-200 7 -1 1 0 0 3\r\nLab\x01\x02"
                + "el\r\n1\r\n10\r\n2\r\nprotect\r\nnm\r\nhint=tip\r\n" },
        { "sequence with a line break in its name",
            [](TCustomRVData& doc) {
                auto& seq = AddItem<TRVSeqItemInfo>(doc);
                seq.SeqName = "fig\r\nure";
                seq.NumberType = rvseqLowerRoman;
                seq.Reset = true;
                seq.StartFrom = 4;
                // The empty ItemText still takes a line of its own before the format, so the count
                // is 10.
                seq.FormatString = "%s.\r\n";
            },
            VersionLine + "-202 10 0 0 0 0 0\r\nfig\x01\x02"
                + "ure\r\n3\r\n1\r\n4\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\n%s.\x01\x02\r\n" },
        { "note reference",
            [](TCustomRVData& doc) {
                auto& ref = AddItem<TRVNoteReferenceItemInfo>(doc);
                ref.ItemText = "ref";
                ref.DeleteProtect = true;
            },
            VersionLine + "-205 6 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\nref\r\nunremovable=1\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView model;
        PrepareWithHeading(model, kBinary);
        c.build(model.RVData);
        // Reading numbers the sequences, so the model is numbered too before the two documents are
        // compared.
        RVNumberSequences(model.RVData);
        const std::string bytes = WriteView(model);
        EXPECT_EQ(bytes, c.bytes);

        TCustomRichView back;
        PrepareWithHeading(back, kBinary);
        const TRVFReadStatus status = ReadView(back, bytes);
        ASSERT_TRUE(status.Success) << status.Error;
        EXPECT_EQ(rvftest::Describe(back.RVData), rvftest::Describe(model.RVData));
        EXPECT_EQ(WriteView(back), bytes);
    }
}

TEST(RVFLabel, StyleLinesOnReading) {
    const auto label = [](const std::string& style, const std::string& minWidth,
                           const std::string& align, const std::string& protect) {
        return VersionLine + "-200 6 0 0 0 0 0\r\nL\r\n" + style + "\r\n" + minWidth + "\r\n" + align + "\r\n"
            + protect + "\r\nn\r\n";
    };
    // Numbers that do not parse fail the whole load; a lone minus, which a header line accepts as
    // 0, is refused in StartFrom. A wrong style does not fail it: an unknown name falls back to
    // style 0, while number 7, with only styles 0 and 1 present, drops the item and sets a
    // warning. Protection is on only for the exact lower-case word. A textStyle of -1 in the table
    // marks the dropped item.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        int32_t textStyle;
        bool protect;
    } cases[] = {
        { "numbers", label("1", "5", "1", "protect"), true, 1, true },
        { "style by name", label("\"Heading\"", "0", "0", "protect"), true, 1, true },
        { "unknown name gives style 0", label("\"Body\"", "0", "0", "no-protect"), true, 0, false },
        { "other protect text", label("0", "0", "0", "Protect"), true, 0, false },
        { "MinWidth not a number", label("0", "x", "0", "protect"), false, 0, false },
        { "alignment not a number", label("0", "0", "1.5", "protect"), false, 0, false },
        { "empty MinWidth", label("0", "", "0", "protect"), false, 0, false },
        { "text style out of range is dropped", label("7", "0", "0", "protect"), true, -1, false },
        { "sequence type not a number",
            VersionLine + "-202 10 0 0 0 0 0\r\ns\r\nx\r\n0\r\n1\r\n0\r\n0\r\n0\r\nprotect\r\n\r\n\r\n",
            false, 0, false },
        { "sequence StartFrom not a number",
            VersionLine + "-202 10 0 0 0 0 0\r\ns\r\n0\r\n0\r\n-\r\n0\r\n0\r\n0\r\nprotect\r\n\r\n\r\n",
            false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareWithHeading(view, kBinary);
        const TRVFReadStatus status = ReadView(view, c.bytes);
        EXPECT_EQ(status.Success, c.ok) << status.Error;
        if (c.ok && c.textStyle < 0) {
            EXPECT_EQ(view.RVData.ItemCount(), 0);
            EXPECT_EQ(status.Warnings, rvfwConvUnknownStyles);
        } else if (c.ok) {
            ASSERT_EQ(view.RVData.ItemCount(), 1);
            const auto& read = dynamic_cast<const TRVLabelItemInfo&>(view.RVData.Item(0));
            EXPECT_EQ(read.TextStyleNo, c.textStyle);
            EXPECT_EQ(read.ProtectTextStyleNo, c.protect);
        }
    }
}

TEST(RVFNote, NestedDocumentAsBinaryBlockOrHexLine) {
    const std::string nested = VersionLine + "0 1 0 0 0 0\r\nnote\r\n";
    // Seven lines precede the nested document: style, minimum width, alignment, protection, reset,
    // start and name. With the document that makes the 8 in the header.
    const std::string ownLines = "0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\nfn\r\n";
    for (const bool footnote : { true, false }) {
        for (const bool binary : { true, false }) {
            SCOPED_TRACE(
                std::string(footnote ? "footnote" : "endnote") + (binary ? " binary" : " hex"));
            TCustomRichView model;
            PrepareWithHeading(model, binary ? kBinary : kPlain);
            TCustomRVNoteItemInfo& note = footnote
                ? static_cast<TCustomRVNoteItemInfo&>(AddItem<TRVFootnoteItemInfo>(model.RVData))
                : AddItem<TRVEndnoteItemInfo>(model.RVData);
            note.ItemText = "fn";
            AddText(*note.Document, "note");
            RVNumberSequences(model.RVData);
            const std::string bytes = WriteView(model);
            // Save type 2 announces a four-byte length and the raw bytes with no line end after
            // them; save type 0 announces one line of upper-case hex. Either form counts as one
            // line of the 8.
            EXPECT_EQ(bytes,
                VersionLine + (footnote ? "-203" : "-204") + " 8 0 0 " + (binary ? "2" : "0") + " 0 0\r\n"
                    + ownLines
                    + (binary ? Le32(static_cast<uint32_t>(nested.size())) + nested
                              : UpperHex(nested) + "\r\n"));

            TCustomRichView back;
            PrepareWithHeading(back, model.RVFOptions);
            const TRVFReadStatus status = ReadView(back, bytes);
            ASSERT_TRUE(status.Success) << status.Error;
            EXPECT_EQ(rvftest::Describe(back.RVData), rvftest::Describe(model.RVData));
            EXPECT_EQ(WriteView(back), bytes);
        }
    }
}

TEST(RVFNote, ReferenceShowsItsNotesNumber) {
    TCustomRichView model;
    PrepareWithHeading(model, kBinary);
    AddText(*AddItem<TRVFootnoteItemInfo>(model.RVData).Document, "a");
    AddItem<TRVSeqItemInfo>(model.RVData).SeqName = "@footnote@"; // counts with the footnotes
    auto& endnote = AddItem<TRVEndnoteItemInfo>(model.RVData);
    AddText(*endnote.Document, "b");
    // Loading replaces this text with the number of the enclosing endnote, 1.
    AddItem<TRVNoteReferenceItemInfo>(*endnote.Document).Text = "stored";
    auto& footnote = AddItem<TRVFootnoteItemInfo>(model.RVData);
    // Were this type kept, the third footnote number would show as C.
    footnote.NumberType = rvseqUpperAlpha;
    // ItemText is the item's name and not its shown text, so 99 comes back while the reference
    // shows 3.
    AddItem<TRVNoteReferenceItemInfo>(*footnote.Document).ItemText = "99";

    TCustomRichView back;
    PrepareWithHeading(back, kBinary);
    ASSERT_TRUE(ReadView(back, WriteView(model)).Success);
    const auto text = [](const TCustomRVItemInfo& item) {
        return dynamic_cast<const TRVLabelItemInfo&>(item).Text;
    };
    // Items 0, 1 and 3 share the footnote sequence and get 1, 2 and 3; the endnote at 2 counts
    // separately and gets 1.
    const auto& readEnd = dynamic_cast<const TCustomRVNoteItemInfo&>(back.RVData.Item(2));
    const auto& readFoot = dynamic_cast<const TCustomRVNoteItemInfo&>(back.RVData.Item(3));
    EXPECT_EQ(text(back.RVData.Item(0)), "1");
    EXPECT_EQ(text(back.RVData.Item(1)), "2");
    EXPECT_EQ(text(readEnd), "1");
    EXPECT_EQ(text(readEnd.Document->Item(1)), "1");
    // The numbering type of a note is its class's, not stored.
    EXPECT_EQ(text(readFoot), "3");
    EXPECT_EQ(text(readFoot.Document->Item(0)), "3");
    EXPECT_EQ(readFoot.Document->Item(0).ItemText, "99");
}

TEST(RVFNote, NumberText) {
    // After z come aa, ab and so on: 26 one-letter and 676 two-letter texts make 702 the last of
    // these, zz, and 703 aaa. Roman numbers stop at 3999. Zero with letters or Roman, 4000 with
    // Roman, and an unknown type fall back to decimal.
    const struct {
        int32_t value;
        TRVSeqType type;
        const char* text;
    } cases[] = {
        { 1, rvseqDecimal, "1" },
        { -4, rvseqDecimal, "-4" },
        { 1, rvseqLowerAlpha, "a" },
        { 26, rvseqLowerAlpha, "z" },
        { 27, rvseqUpperAlpha, "AA" },
        { 702, rvseqLowerAlpha, "zz" },
        { 703, rvseqLowerAlpha, "aaa" },
        { 0, rvseqLowerAlpha, "0" },
        { 4, rvseqLowerRoman, "iv" },
        { 1994, rvseqUpperRoman, "MCMXCIV" },
        { 3999, rvseqUpperRoman, "MMMCMXCIX" },
        { 4000, rvseqUpperRoman, "4000" },
        { 0, rvseqLowerRoman, "0" },
        { 5, static_cast<TRVSeqType>(9), "5" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RVSeqNumberText(c.value, c.type), c.text) << c.value << " " << int(c.type);
    }
}

TEST(RVFNote, SequencesCountPerNameAndRestart) {
    TCustomRVData doc;
    // Name a gets 1, 2, then 10 from its restart and 11 after it; b gets 1 and 2, untouched by the
    // restart of a.
    for (const auto& [name, reset, start] : { std::tuple { "a", false, 1 }, { "b", false, 1 },
             { "a", false, 1 }, { "a", true, 10 }, { "b", false, 1 }, { "a", false, 1 } }) {
        auto& seq = AddItem<TRVSeqItemInfo>(doc);
        seq.SeqName = name;
        seq.Reset = reset;
        seq.StartFrom = start;
    }
    RVNumberSequences(doc);
    std::string texts;
    for (const auto& item : doc.Items) {
        texts += dynamic_cast<const TRVSeqItemInfo&>(*item).Text + " ";
    }
    EXPECT_EQ(texts, "1 1 2 10 2 11 ");
}

TEST(RVFNote, NotesNestedBeyondTheLimitFailTheLoad) {
    for (const int depth : { kMaxRvfNesting, kMaxRvfNesting + 1 }) {
        SCOPED_TRACE(depth);
        TCustomRichView model;
        PrepareWithHeading(model, kBinary);
        TCustomRVData* doc = &model.RVData;
        for (int level = 0; level < depth; ++level) {
            // Each note's document becomes the parent of the next level, so the text ends up
            // inside as many notes as depth says.
            doc = AddItem<TRVFootnoteItemInfo>(*doc).Document.get();
        }
        AddText(*doc, "deep");
        TCustomRichView back;
        PrepareWithHeading(back, kBinary);
        // The document one level too deep is still written; it is the read that reports the
        // failure.
        EXPECT_EQ(ReadView(back, WriteView(model)).Success, depth <= kMaxRvfNesting);
    }
}

TEST(RVFNote, DamagedNoteDocuments) {
    const std::string own = "0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\nfn\r\n";
    // The block has the right length, but its three bytes are no PNG image, so only the picture is
    // damaged and not the structure around it.
    const std::string badPicture = VersionLine + "-3 3 0 0 2 0 0\r\np\r\nTPNGObject\r\n" + Le32(3) + "bad";
    // Damage to a nested header, hex line or block length fails the outer load too. A bad picture
    // does not; its warning passes from the nested document to the outer status.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        uint8_t warnings;
    } cases[] = {
        { "bad hex", VersionLine + "-203 8 0 0 0 0 0\r\n" + own + "ZZ\r\n", false, 0 },
        { "a header that does not parse", VersionLine + "-203 8 0 0 2 0 0\r\n" + own + Le32(5) + "x y z",
            false, 0 },
        { "block longer than the data", VersionLine + "-203 8 0 0 2 0 0\r\n" + own + Le32(50) + "abc", false,
            0 },
        { "a damaged picture inside",
            VersionLine + "-203 8 0 0 2 0 0\r\n" + own + Le32(static_cast<uint32_t>(badPicture.size()))
                + badPicture,
            true, rvfwInvalidPicture },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        PrepareWithHeading(view, kBinary | rvfoSavePicturesBody);
        const TRVFReadStatus status = ReadView(view, c.bytes);
        EXPECT_EQ(status.Success, c.ok) << status.Error;
        EXPECT_EQ(status.Warnings, c.warnings);
    }
}

#include "document/RVFReader.h"
#include "document/RVFLines.h"
#include "document/RVGraphic.h"
#include "document/RVItem.h"
#include "document/RVTable.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using testsupport::Bytes;
using testsupport::Hex;

namespace {

using rvftest::VersionLine;

// UTF-16LE bytes of an ASCII text.
std::string Wide(std::string_view ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

const std::string PS = Bytes("29 20"); // U+2029

struct ReadCase {
    const char* name;
    std::string bytes;
    bool ok;
    uint8_t warnings;
    std::string items; // rvftest::Describe of the document after the read
    uint32_t extraOptions = 0;
};

} // namespace

TEST(RVFReader, RecordsAndTheirEdgeCases) {
    const ReadCase cases[] = {
        { "empty stream", "", true, 0, "" },
        { "three lines give three paragraphs", VersionLine + "0 3 1 0 0 0\r\na\r\nb\r\nc\r\n", true, 0,
            "0/1 f0 text tag=- :a\n0/1 f0 text tag=- :b\n0/1 f0 text tag=- :c\n" },
        { "LF and CR alone also end lines", VersionLine + "0 2 0 0 0 0\na\rb\n", true, 0,
            "0/0 f0 text tag=- :a\n0/0 f0 text tag=- :b\n" },
        { "unknown kind is skipped and its pending checkpoint dropped",
            VersionLine + "-2 1 0 0 0 0 0 0\r\ncp\r\n-77 2 0 0 0 0\r\nx\r\ny\r\n0 1 0 0 0 0\r\nabc\r\n", true,
            0, "0/0 f0 text tag=- :abc\n" },
        { "unknown kind without lines drops the pending checkpoint too",
            VersionLine + "-2 1 0 0 0 0 0 0\r\ncp\r\n-99 0 0 0 0 0\r\n0 1 0 0 0 0\r\nabc\r\n", true, 0,
            "0/0 f0 text tag=- :abc\n" },
        { "unknown kind with a binary last line",
            VersionLine + "-77 2 0 0 2 0\r\nname\r\n" + Bytes("03 00 00 00 0D 0A 00")
                + "0 1 0 0 0 0\r\nz\r\n",
            true, 0, "0/0 f0 text tag=- :z\n" },
        { "short last record fails and keeps what was read", VersionLine + "0 2 0 0 0 0\r\nabc\r\n", false, 0,
            "0/0 f0 text tag=- :abc\n" },
        { "ParaNo -1 after a break starts a paragraph in style 0",
            VersionLine + "-1 0 1 0 0 0 \r\n0 1 -1 0 0 0\r\nabc\r\n0 1 -1 0 0 0\r\ndef\r\n", true, 0,
            "-1/1 f0 break(536870911,0,1,dp0) tag=- :\n0/0 f0 text tag=- :abc\n"
            "0/0 f1 text tag=- :def\n" },
        { "break tail with colour, style and width",
            VersionLine + "-1 1 0 0 0 0 255 2 3\r\nunremovable=1\r\n", true, 0,
            "-1/0 f0 break(255,2,3,dp1) tag=- :\n" },
        { "break tail with one number fails", VersionLine + "-1 0 0 0 0 0 255\r\n", false, 0, "" },
        { "trailing checkpoint is kept",
            VersionLine + "0 1 0 0 0 0\r\nabc\r\n-2 1 0 0 0 \"t\" 1 0\r\nend\r\n", true, 0,
            "0/0 f0 text tag=- :abc\ntrailing cp(end,\"t\",10)\n" },
        { "checkpoint binds to the next item; a second pending one is ignored",
            VersionLine + "-2 1 0 0 0 0 0 1\r\nfirst\r\n-2 1 0 0 0 0 0 0\r\nsecond\r\n0 1 0 0 0 0\r\nx\r\n",
            true, 0, "0/0 f0 text tag=- cp(first,-,01) :x\n" },
        { "UTF-16 run into a single-byte style gives warning 32",
            VersionLine + "0 1 0 8 0 0\r\n" + Wide("hi") + PS, true, rvfwConvFromUnicode,
            "0/0 f0 text tag=- :hi\n" },
        { "single-byte run into a UTF-16 style gives warning 16", VersionLine + "2 1 0 0 0 0\r\nhi\r\n", true,
            rvfwConvToUnicode, "2/0 f8 text tag=- :h\\x00i\\x00\n" },
        { "hex UTF-16 lines, two digits a byte", VersionLine + "2 2 0 8 3 0\r\n68006900\r\n\r\n", true, 0,
            "2/0 f8 text tag=- :h\\x00i\\x00\n2/0 f8 text tag=- :\n" },
        { "no CR LF before UTF-16 lines fails", VersionLine + "2 1 0 8 0 0\n" + Wide("hi") + PS, false, 0,
            "" },
        { "tag, hint and flags of a run", VersionLine + "1 1 0 6 0 \"a\"\"b\x01\x02\" \"tip\"\r\nx\r\n", true,
            0, "1/0 f6 text tag=\"a\"b\\x0D\\x0A\" hint=tip :x\n" },
        { "text style out of range fails with warning 4", VersionLine + "3 1 0 0 0 0\r\nx\r\n", false,
            rvfwConvUnknownStyles, "" },
        { "text style out of range becomes 0 with the option", VersionLine + "9 1 0 0 0 0\r\nx\r\n", true,
            rvfwConvUnknownStyles, "0/0 f0 text tag=- :x\n", rvfoConvUnknownStylesToZero },
        { "paragraph style out of range fails", VersionLine + "0 1 3 0 0 0\r\nx\r\n", false,
            rvfwConvUnknownStyles, "" },
        { "tab takes its text style from the tail", VersionLine + "-12 0 0 0 0 0 1\r\n", true, 0,
            "-12/0 f0 tab(1) tag=- :\n" },
        { "tab with an unknown text style is dropped", VersionLine + "-12 0 0 0 0 0 7\r\n", true,
            rvfwConvUnknownStyles, "" },
        { "marker: spacing -3 and a non-number give 0; an empty run closes its paragraph",
            VersionLine + "-11 2 0 0 0 0 1 2 5 1\r\nspacing=-3\r\nvshift=x\r\n", true, 0,
            "-11/0 f0 marker(1,2,5,1,sp0,vs00,nh0) tag=- :\n0/0 f1 text tag=- :\n" },
        { "marker list index out of range becomes 0",
            VersionLine + "-11 0 0 0 0 0 5 0 1 0\r\n0 1 -1 0 0 0\r\nx\r\n", true, rvfwConvUnknownStyles,
            "-11/0 f0 marker(0,0,1,0,sp1,vs00,nh0) tag=- :\n0/0 f1 text tag=- :x\n" },
        { "bullet without an image list is dropped", VersionLine + "-6 2 0 0 0 0 0 3\r\nname\r\nalt=x\r\n",
            true, 0, "" },
        { "bad header fails", VersionLine + "zz\r\n", false, 0, "" },
        { "binary block longer than the data fails",
            VersionLine + "-9 2 0 0 2 0 1\r\nRVStyle1\r\n" + Bytes("FF 00 00 00 0E"), false, 0, "" },
        { "style collection without its marker fails",
            VersionLine + "-9 2 0 0 2 0 1\r\nRVStyle1\r\n" + Bytes("01 00 00 00 07"), false, 0, "" },
        { "full layout shorter than 25 bytes fails",
            VersionLine + "-9 2 0 0 2 0 3\r\n\r\n" + Bytes("08 00 00 00 00 00 00 00 18 00 00 00"), false, 0,
            "" },
        { "document properties are skipped", VersionLine + "-9 2 0 0 0 0 5\r\nA\r\nB\r\n", true, 0, "" },
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        rvftest::AddStyles(view, 3, 2);
        view.RVFOptions |= c.extraOptions;
        plat::MemoryStream stream(c.bytes);
        const TRVFReadStatus status = view.ReadRvfStream(stream);
        EXPECT_EQ(status.Success, c.ok) << status.Error;
        EXPECT_EQ(status.Damaged(), !c.ok);
        EXPECT_EQ(status.Warnings, c.warnings);
        EXPECT_EQ(view.RVData.RvfReadWarnings, c.warnings);
        EXPECT_EQ(rvftest::Describe(view.RVData), c.items);
    }
}

TEST(RVFReader, LayoutAndBackgroundRecords) {
    const std::string margins
        = "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00 02";
    struct Case {
        const char* name;
        std::string bytes;
        std::string view;
    };
    const Case cases[] = {
        { "size 30 leaves 5 bytes that are skipped",
            VersionLine + "-9 2 0 0 2 0 3\r\n\r\n" + Bytes("26 00 00 00 00 00 00 00 1E 00 00 00 " + margins)
                + "ABCDE",
            "color=536870911 back=0 margins=1,2,3,4,5,6,2" },
        { "hex layout",
            VersionLine + "-9 2 0 0 0 0 3\r\n\r\n"
                + "00000000190000000100000002000000030000000400000005000000060000000102\r\n",
            "color=536870911 back=0 margins=1,2,3,4,5,6,1" },
        { "background without an image is one header line", VersionLine + "-7 0 -1 0 0 0 2 255\r\n",
            "color=255 back=2 margins=0,0,0,0,0,0,0" },
        { "background with a binary image",
            VersionLine + "-7 2 0 0 2 0 1 -1\r\nTBitmap\r\n" + Bytes("02 00 00 00 41 42"),
            "color=-1 back=1:AB margins=0,0,0,0,0,0,0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomRichView view;
        plat::MemoryStream stream(c.bytes);
        const TRVFReadStatus status = view.ReadRvfStream(stream);
        EXPECT_TRUE(status.Success) << status.Error;
        const std::string got = rvftest::DescribeView(view);
        EXPECT_EQ(got.substr(0, got.find(" styles=")), c.view);
    }

    // The continuation part of a nested document's layout (size 41 with a full layout).
    TCustomRVData cell;
    const std::string nested = VersionLine + "-9 2 0 0 2 0 3\r\n\r\n"
        + Bytes("31 00 00 00 00 00 00 00 29 00 00 00 " + margins
            + " 01 00 00 00 00 00 00 00 03 00 00 00 01 00 00 00");
    std::string framed = Bytes("00 00 00 00") + nested;
    framed[0] = static_cast<char>(nested.size());
    plat::MemoryStream stream(framed);
    EXPECT_TRUE(ReadSubDocument(cell, stream, {}, 0, {}).Success);
    EXPECT_TRUE(cell.FirstParaAborted);
    EXPECT_FALSE(cell.LastParaAborted);
    EXPECT_EQ(cell.FirstMarkerListNo, 3);
    EXPECT_EQ(cell.FirstMarkerLevel, 1);
    EXPECT_EQ(stream.Remaining(), 0);

    plat::MemoryStream tooLong(Bytes("10 00 00 00 2D 38"));
    EXPECT_FALSE(ReadSubDocument(cell, tooLong, {}, 0, {}).Success);
    plat::MemoryStream tooDeep(Bytes("00 00 00 00"));
    EXPECT_FALSE(ReadSubDocument(cell, tooDeep, {}, kMaxRvfNesting, {}).Success);
}

TEST(RVFReader, LoadReplacesStylesAndInsertMergesAndRemaps) {
    // Source: styles A (default) and B (size 20); one run in each.
    TCustomRichView source;
    source.Style.TextStyles.Add();
    source.Style.TextStyles.Add().Size = 20;
    source.Style.ParaStyles.Add();
    source.RVData.addText("a", 0, 0, false, false);
    source.RVData.addText("b", 1, 0, false, false);
    plat::MemoryStream bytes;
    ASSERT_TRUE(source.WriteRvfStream(bytes));

    auto target = [] {
        auto view = std::make_unique<TCustomRichView>();
        view->Style.TextStyles.Add().Size = 30; // X
        view->Style.TextStyles.Add(); // equals A
        view->Style.ParaStyles.Add();
        view->RVData.addText("old", 0, 0, false, false);
        return view;
    };

    auto loaded = target();
    bytes.Rewind();
    ASSERT_TRUE(loaded->ReadRvfStream(bytes).Success);
    ASSERT_EQ(loaded->Style.TextStyles.Count(), 2);
    EXPECT_EQ(loaded->Style.TextStyles[0].Size, 10);
    EXPECT_EQ(loaded->Style.TextStyles[1].Size, 20);
    EXPECT_EQ(rvftest::Describe(loaded->RVData), "0/0 f0 text tag=- :a\n1/0 f0 text tag=- :b\n");

    auto inserted = target();
    bytes.Rewind();
    ASSERT_TRUE(inserted->InsertRvfStream(bytes, 1).Success);
    ASSERT_EQ(inserted->Style.TextStyles.Count(), 3);
    EXPECT_EQ(inserted->Style.TextStyles[0].Size, 30);
    EXPECT_EQ(inserted->Style.TextStyles[2].Size, 20);
    EXPECT_EQ(rvftest::Describe(inserted->RVData),
        "0/0 f0 text tag=- :old\n1/0 f0 text tag=- :a\n2/0 f0 text tag=- :b\n");

    // Beyond the file's text styles, with the conversion option: a run takes the view's
    // style 0 (X); a tab takes the file's style 0 (A, here 1).
    auto converted = target();
    converted->RVFOptions |= rvfoConvUnknownStylesToZero;
    plat::MemoryStream beyond(bytes.Bytes() + "5 1 0 0 0 0\r\ny\r\n-12 0 0 0 0 0 5\r\n");
    const TRVFReadStatus status = converted->InsertRvfStream(beyond, 1);
    ASSERT_TRUE(status.Success) << status.Error;
    EXPECT_EQ(status.Warnings, rvfwConvUnknownStyles);
    EXPECT_EQ(rvftest::Describe(converted->RVData),
        "0/0 f0 text tag=- :old\n1/0 f0 text tag=- :a\n2/0 f0 text tag=- :b\n"
        "0/0 f0 text tag=- :y\n-12/0 f0 tab(1) tag=- :\n");

    // An ignored kind leaves the style sheet alone.
    auto ignoring = target();
    ignoring->RVFTextStylesReadMode = rvf_sIgnore;
    bytes.Rewind();
    ignoring->InsertRvfStream(bytes, 1);
    EXPECT_EQ(ignoring->Style.TextStyles.Count(), 2);
}

// Cells and notes are nested documents, but their style indices are the file's too: an
// insert renumbers them with the same maps as the outer items.
TEST(RVFReader, InsertRenumbersTheStylesOfCellsAndNotes) {
    TCustomRichView source;
    source.Style.TextStyles.Add();
    source.Style.TextStyles.Add().Size = 20;
    source.Style.ParaStyles.Add();
    source.Style.ParaStyles.Add().FirstIndent = 10;
    auto styled = [](const char* text) {
        auto item = std::make_unique<TRVTextItemInfo>(1);
        item->ParaNo = 1;
        item->ItemText = text;
        return item;
    };
    auto table = std::make_unique<TRVTableItemInfo>();
    table->SetSize(1, 1);
    TRVTableCellData& cell = *table->Cell(0, 0);
    cell.Style = &source.Style;
    cell.Items.clear();
    cell.Items.push_back(styled("cell"));
    source.RVData.Items.push_back(std::move(table));
    auto note = std::make_unique<TRVFootnoteItemInfo>();
    note->Document->Style = &source.Style;
    note->Document->Items.push_back(styled("note"));
    source.RVData.Items.push_back(std::move(note));
    plat::MemoryStream bytes;
    ASSERT_TRUE(source.WriteRvfStream(bytes));

    // Both kinds move up one place and the second source style is appended.
    TCustomRichView target;
    target.Style.TextStyles.Add().Size = 30;
    target.Style.TextStyles.Add();
    target.Style.ParaStyles.Add().FirstIndent = 50;
    target.Style.ParaStyles.Add();
    bytes.Rewind();
    ASSERT_TRUE(target.InsertRvfStream(bytes, 0).Success);
    ASSERT_EQ(target.Style.TextStyles.Count(), 3);
    ASSERT_EQ(target.Style.ParaStyles.Count(), 3);
    ASSERT_EQ(target.RVData.ItemCount(), 2);
    const auto* readTable = dynamic_cast<const TRVTableItemInfo*>(&target.RVData.Item(0));
    const auto* readNote = dynamic_cast<const TRVFootnoteItemInfo*>(&target.RVData.Item(1));
    ASSERT_TRUE(readTable && readNote);
    for (const TCustomRVItemInfo* item :
        { &readTable->Cell(0, 0)->Item(0), &readNote->Document->Item(0) }) {
        SCOPED_TRACE(item->ItemText);
        EXPECT_EQ(item->StyleNo, 2);
        EXPECT_EQ(item->ParaNo, 2);
    }
}

TEST(RVFReader, FileEntryPoints) {
    testsupport::TempDir dir;
    TCustomRichView view;
    rvftest::AddStyles(view);
    view.RVData.addText("kept", 0, 0, false, false);
    const std::string path = dir.file("doc.rvf");
    ASSERT_TRUE(view.WriteRvfFile(path));
    const std::string before = testsupport::ReadFileBytes(path);

    // A document that cannot be written (a CR inside a run) keeps the old file.
    view.RVData.Item(0).ItemText = "bad\rtext";
    EXPECT_FALSE(view.WriteRvfFile(path));
    EXPECT_EQ(testsupport::ReadFileBytes(path), before);

    TCustomRichView back;
    EXPECT_TRUE(back.ReadRvfFile(path).Success);
    EXPECT_EQ(rvftest::Describe(back.RVData), "0/0 f0 text tag=- :kept\n");
    EXPECT_TRUE(back.ReadRvfFile(dir.file("missing.rvf")).Damaged());
}

// Line ends are searched a word at a time: every length around the word size, with bytes
// close to the terminators before them, must stop at the first one.
TEST(RVFReader, LineEndsAtEveryOffset) {
    for (size_t n = 0; n < 20; ++n) {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            text += "a\x8D\x8A\x01\x0E\xFF"[i % 6];
        }
        for (const std::string& end :
            { std::string("\r"), std::string("\n"), std::string(1, '\0') }) {
            SCOPED_TRACE(testing::Message() << "text length " << n << " end " << int(end[0]));
            const std::string data = text + end + "\rz";
            TRVFLineReader reader(data);
            std::string_view line;
            if (n == 0 && end[0] == '\0') {
                EXPECT_FALSE(reader.ReadLine(line)); // the format never skips a zero byte
                continue;
            }
            ASSERT_TRUE(reader.ReadLine(line));
            EXPECT_EQ(line, text);
        }
        std::string wide;
        for (size_t i = 0; i < n; ++i) {
            wide += i % 2 ? Bytes("28 20") : Bytes("29 00"); // U+2028, U+0029
        }
        for (const std::string& end : { PS, Bytes("00 00") }) {
            SCOPED_TRACE(testing::Message() << "units " << n << " end " << Hex(end));
            const std::string data = wide + end + Wide("z");
            TRVFLineReader reader(data);
            reader.Mode = TRVFLineMode::Utf16;
            std::string_view line;
            if (n == 0 && end == Bytes("00 00")) {
                EXPECT_FALSE(reader.ReadLine(line));
                continue;
            }
            ASSERT_TRUE(reader.ReadLine(line));
            EXPECT_EQ(line, wide);
        }
    }
}

// Read items and their texts share storage, yet each is owned alone: items moved to another
// document (a cut kept for undo, a paste) must outlive their read's document and the reads
// after it, in whatever order they are freed, and a text edited later keeps its own bytes.
TEST(RVFReader, ReadItemsOutliveTheDocumentTheyWereReadInto) {
    const auto document = [](char fill, int runs) {
        std::string bytes = VersionLine;
        for (int i = 0; i < runs; ++i) {
            bytes += (i % 7 == 0 ? "-12 0 -1 1 0 0 0\r\n" : "")
                + ("0 1 0 0 0 0\r\n" + std::to_string(i) + std::string(40, fill) + "\r\n");
        }
        return bytes;
    };
    constexpr int kRuns = 3000; // many blocks' worth of items
    TCustomRVData kept;
    {
        TCustomRichView first;
        rvftest::AddStyles(first);
        plat::MemoryStream bytes(document('a', kRuns));
        ASSERT_TRUE(first.ReadRvfStream(bytes).Success);
        auto& items = first.RVData.Items;
        for (size_t i = items.size(); i-- > 0;) {
            if (i % 500 == 3) {
                kept.Items.push_back(std::move(items[i]));
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    // Later reads take the memory the first document gave back.
    TCustomRichView second;
    rvftest::AddStyles(second);
    plat::MemoryStream bytes(document('b', kRuns));
    ASSERT_TRUE(second.ReadRvfStream(bytes).Success);
    ASSERT_FALSE(kept.Items.empty());
    for (const auto& item : kept.Items) {
        ASSERT_TRUE(item->IsText());
        EXPECT_EQ(item->ItemText.substr(item->ItemText.size() - 40), std::string(40, 'a'));
    }
    // Grown once the reads are over, a text takes no room of theirs.
    const std::string grown = std::string(kept.Items.back()->ItemText) + std::string(200, 'g');
    kept.Items.back()->ItemText += std::string(200, 'g');
    {
        TCustomRichView third;
        rvftest::AddStyles(third);
        plat::MemoryStream more(document('d', kRuns));
        ASSERT_TRUE(third.ReadRvfStream(more).Success);
    }
    EXPECT_EQ(kept.Items.back()->ItemText, grown);
    // A document read into another mixes both reads' items; any order of freeing holds.
    plat::MemoryStream again(document('c', 10));
    ASSERT_TRUE(InsertRvf(second.RVData, again.Bytes(), 5, false, {}, {}).Success);
    while (!kept.Items.empty()) {
        second.RVData.Items.insert(second.RVData.Items.begin() + 7, std::move(kept.Items.back()));
        kept.Items.pop_back();
    }
    EXPECT_EQ(second.RVData.Item(7).ItemText.back(), 'a');
    EXPECT_EQ(second.RVData.Item(6).ItemText.back(), 'c'); // after the inserted tab
    for (int i = second.RVData.ItemCount(); i-- > 0;) {
        second.RVData.Items.erase(second.RVData.Items.begin() + i / 2);
    }
    EXPECT_EQ(second.RVData.ItemCount(), 0);
}

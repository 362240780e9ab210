/*
 * Checks table records byte for byte: expected streams are put together from small typed pieces,
 * compared with what SaveTableRecord writes, and fed back through ReadRvf. The helpers nest: Td
 * makes a cell, Root wraps the entries into a stream, BinaryRecord puts the record lines in front,
 * and with VersionLine before it the result is a document that Read loads into a view with styles.
 * Damaged input takes the same path and must end in a failed status with a given message. Later
 * tests build models in memory instead, to check nesting, merging and selections.
 */
#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "document/RVGraphic.h"
#include "document/RVTable.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/PropTestObjects.h"
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"
#include "tests/document/RVFTestTables.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>

using testsupport::Bytes;
using testsupport::Hex;
using testsupport::ThreadCpuTime;

using rvftest::Le32;

namespace {

// Property stream pieces, typed from the tables of the format.
std::string Short(std::string_view s) {
    // The length goes into one byte, so the text can have at most 255 bytes. Short("TD") gives 02
    // 54 44, and Short("") a single 00.
    return std::string(1, static_cast<char>(s.size())) + std::string(s);
}
std::string Int8(int v) {
    // The value is cut to one signed byte, so it must lie in -128 to 127; -1 becomes 02 FF.
    return Bytes("02") + static_cast<char>(v);
}
const std::string End = Bytes("00");
const std::string List = Bytes("01");

// A cell component with its "C." entries.
std::string Td(const std::string& entries = "") {
    // A component of class TD with an empty name. The first End closes its entries, the second its
    // list of child components, which stays empty.
    return Short("TD") + Short("") + entries + End + End;
}
// The root stream of the table wrapper with its entries.
std::string Root(const std::string& entries) {
    return "TPF0" + Short("TRVTableSW") + Short("") + entries + End + End;
}
// Each value is 06, the length 2 and the bytes CR LF. The expected streams hold both entries even
// where a case sets no separator. The order of entries counts in a byte comparison:
// T.HeadingRowCount goes before these two, the paddings and C after them.
const std::string Separators = Entry("T.TextRowSeparator", Bytes("06 02 0D 0A"))
    + Entry("T.TextColSeparator", Bytes("06 02 0D 0A"));

// The document of a cell holding one run "ab": no style records, no layout.
const std::string CellDocAb = "-8 1 3\r\n0 1 0 0 0 0\r\nab\r\n";

using rvftest::VersionLine;

// A record written alone, in binary mode unless told.
std::string Save(const TRVTableItemInfo& table, const TRVTableSavePart& part = {},
    uint32_t options = kLogBodyRvfOptions) {
    plat::MemoryStream stream;
    table.SaveTableRecord(stream, TRVFItemEnv {}, options, 0, part);
    return stream.Bytes();
}
// The record of a table without name or property lines, in binary mode.
std::string BinaryRecord(const std::string& stream) {
    // The 3 counts the lines after the header: the empty name, the "1" and the data. The 2 marks
    // binary data, which is a four-byte length, lowest byte first, and then the raw stream with no
    // line end.
    return "-60 3 0 0 2 0 \r\n\r\n1\r\n" + Le32(static_cast<uint32_t>(stream.size())) + stream;
}

// A view with the test styles whose document is read from the bytes.
struct Read {
    explicit Read(const std::string& bytes) {
        // CellDocAb brings no style records, so the view gets its styles before the bytes are
        // read.
        rvftest::AddStyles(view);
        TRVFReadSettings settings;
        status = ReadRvf(view.RVData, bytes, settings, {});
    }
    TRVTableItemInfo* Table() {
        // Null unless the document holds exactly one item and that item is a table, so tests check
        // the result before using it. The view owns the table; the pointer must not outlive this
        // Read.
        return view.RVData.ItemCount() == 1 ? dynamic_cast<TRVTableItemInfo*>(&view.RVData.Item(0))
                                            : nullptr;
    }
    TCustomRichView view;
    TRVFReadStatus status;
};

// One expected stream: build shapes a new table, entries is what must stand between the header and
// the two ends that Root adds, and part picks the rows and columns to write. ASSERT_TRUE needs a
// function that returns void, which build does; a failure there leaves build, not the test.
struct GoldenCase {
    const char* name;
    std::function<void(TRVTableItemInfo&)> build;
    std::string entries;
    TRVTableSavePart part {};
};

} // namespace

TEST(RVFTable, ComponentStreamsMatchTheFormat) {
    // The C value is the row count, the column count and a list that holds column span, row span
    // and component for each cell not covered by another. With no rows, just the count 0 is
    // written.
    const std::string c11
        = Separators + Entry("C", Int8(1) + Int8(1) + List + Int8(1) + Int8(1) + Td() + End);
    const GoldenCase cases[] = {
        { "1x1 empty cell", [](TRVTableItemInfo& t) { t.SetSize(1, 1); }, c11 },
        { "zero rows", [](TRVTableItemInfo&) {}, Separators + Entry("C", Int8(0)) },
        { "1x2 merged is one entry with column span 2",
            [](TRVTableItemInfo& t) {
                // MergeCells takes row, column, column span and row span. Position (0, 1) is now
                // covered and gets no entry, so one entry with spans 2 and 1 fills both positions.
                t.SetSize(1, 2);
                ASSERT_TRUE(t.MergeCells(0, 0, 2, 1));
            },
            Separators + Entry("C", Int8(1) + Int8(2) + List + Int8(2) + Int8(1) + Td() + End) },
        { "paddings 3/3 write only CellPadding", [](TRVTableItemInfo& t) { t.SetCellPadding(3); },
            Separators + Entry("T.CellPadding", Int8(3)) + Entry("C", Int8(0)) },
        { "paddings 3/1 write only CellHPadding", [](TRVTableItemInfo& t) { t.CellHPadding = 3; },
            Separators + Entry("T.CellHPadding", Int8(3)) + Entry("C", Int8(0)) },
        { "paddings 2/3 write both",
            [](TRVTableItemInfo& t) {
                // The two paddings differ and neither is the default 1, so each gets its own
                // entry. Equal values share CellPadding, and a padding of 1 is left out, as in the
                // cases above.
                t.CellHPadding = 2;
                t.CellVPadding = 3;
            },
            Separators + Entry("T.CellHPadding", Int8(2)) + Entry("T.CellVPadding", Int8(3))
                + Entry("C", Int8(0)) },
        { "cell properties, document and rows",
            [](TRVTableItemInfo& t) {
                // CellDocAb is 25 bytes long, so C.Data carries the lengths 29 and 25: the outer
                // one also counts the four bytes of the inner one. The color is written by its
                // name, not as a number. The row lists hold one value for each written row, here 2
                // for bottom and 09 for true.
                t.SetSize(1, 1);
                TRVTableCellData& cell = *t.Cell(0, 0);
                cell.Color = 0xFF; // clRed
                cell.VAlign = rvcMiddle;
                cell.Hint = "h";
                cell.Items.front()->ItemText = "ab";
                t.Rows[0].VAlign = rvcBottom;
                t.Rows[0].PageBreakBefore = true;
            },
            Separators
                + Entry("C",
                    Int8(1) + Int8(1) + List + Int8(1) + Int8(1)
                        + Td(Entry("C.Color", Bytes("07") + Short("clRed"))
                            + Entry("C.VAlign", Bytes("07") + Short("rvcMiddle"))
                            + Entry("C.Hint", Bytes("06") + Short("h"))
                            + Entry("C.Data",
                                Bytes("0A") + Le32(4 + CellDocAb.size()) + Le32(CellDocAb.size())
                                    + CellDocAb))
                        + End)
                + Entry("RowVAlign", List + Int8(2) + End)
                + Entry("RowPageBreakBefore", List + Bytes("09") + End) },
        { "a page part writes the heading row, then the page",
            [](TRVTableItemInfo& t) {
                // The part names row 2 and column 0, yet two rows are written: heading row 0 and
                // then row 2, with row 1 left out. The row lists follow the written rows, so the
                // alignments are 1 and 0 and the page breaks 08 (false) and 09 (true).
                t.SetSize(3, 1);
                t.HeadingRowCount = 1;
                t.Rows[0].VAlign = rvcMiddle;
                t.Rows[2].PageBreakBefore = true;
            },
            Entry("T.HeadingRowCount", Int8(1)) + Separators
                + Entry("C",
                    Int8(2) + Int8(1) + List + Int8(1) + Int8(1) + Td() + Int8(1) + Int8(1) + Td()
                        + End)
                + Entry("RowVAlign", List + Int8(1) + Int8(0) + End)
                + Entry("RowPageBreakBefore", List + Bytes("08 09") + End),
            { TRVTableSavePart::Page, 2, 2, 0, 0 } },
        { "a selection writes a covering cell once, cut, without its contents",
            [](TRVTableItemInfo& t) {
                // The merged cell covers rows 0 to 1 and columns 0 to 1, and the selection is rows
                // 1 to 2 and columns 1 to 2. They share only (1, 1), so the cell shrinks to spans
                // 1 and 1 and keeps its hint, while its text and background image are not written.
                // The other three positions are plain cells.
                t.SetSize(3, 3);
                t.Cell(0, 0)->Items.front()->ItemText = "x";
                t.Cell(0, 0)->Hint = "h";
                t.Cell(0, 0)->BackgroundImage = std::make_shared<TGraphic>("TPNGObject", "PNG");
                ASSERT_TRUE(t.MergeCells(0, 0, 2, 2));
            },
            Separators
                + Entry("C",
                    Int8(2) + Int8(2) + List + Int8(1) + Int8(1)
                        + Td(Entry("C.Hint", Bytes("06") + Short("h"))) + Int8(1) + Int8(1) + Td()
                        + Int8(1) + Int8(1) + Td() + Int8(1) + Int8(1) + Td() + End),
            { TRVTableSavePart::Selection, 1, 2, 1, 2 } },
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRVTableItemInfo table;
        c.build(table);
        const std::string stream = Root(c.entries);
        EXPECT_EQ(Hex(Save(table, c.part)), Hex(BinaryRecord(stream)));
        // A page or selection holds fewer rows or columns than the table it came from, so its
        // read-back could not match that table's description.
        if (c.part.Mode != TRVTableSavePart::Whole) {
            continue;
        }
        // Read back, the record writes the same bytes again.
        Read back(VersionLine + BinaryRecord(stream));
        ASSERT_TRUE(back.status.Success) << back.status.Error;
        ASSERT_NE(back.Table(), nullptr);
        EXPECT_EQ(rvftest::DescribeTable(*back.Table()), rvftest::DescribeTable(table));
        EXPECT_EQ(Hex(Save(*back.Table())), Hex(BinaryRecord(stream)));
    }
}

TEST(RVFTable, RecordLinesInBinaryAndHexMode) {
    TRVTableItemInfo table;
    table.ItemText = "T1";
    table.BackgroundImageFileName = "c:\\x.bmp";
    table.Tag = "t";
    table.ItemOptions = PageBreak | 0x50; // bits beyond the four flags stay out of the header
    const std::string stream = Root(Separators + Entry("C", Int8(0)));
    const std::string lines = "T1\r\nfilename=c:\\x.bmp\r\n1\r\n";
    std::string digits = Hex(stream);
    // A hex record carries its digits as one unbroken run, so the spaces between bytes must go.
    std::erase(digits, ' ');
    // The line count is 4 because the file name adds a line to the name, the "1" and the data. The
    // next 2 is the page break flag, the last one marks binary data, and the tag stands in quotes
    // where an empty one gives 0.
    const std::string binary = "-60 4 0 2 2 \"t\" \r\n" + lines + Le32(stream.size()) + stream;
    // Hex mode puts 0 in place of the binary mark and needs no length, since a line end closes the
    // digits.
    const std::string hex = "-60 4 0 2 0 \"t\" \r\n" + lines + digits + "\r\n";
    EXPECT_EQ(Save(table), binary);
    EXPECT_EQ(Save(table, {}, kLogBodyRvfOptions & ~rvfoSaveBinary), hex);
    for (const std::string& record : { binary, hex }) {
        Read back(VersionLine + record);
        ASSERT_TRUE(back.status.Success) << back.status.Error;
        ASSERT_NE(back.Table(), nullptr);
        EXPECT_EQ(back.Table()->ItemText, "T1");
        EXPECT_EQ(back.Table()->BackgroundImageFileName, "c:\\x.bmp"); // kept, never opened
        EXPECT_EQ(back.Table()->Tag, "t");
        EXPECT_TRUE(back.Table()->Has(PageBreak));
    }
}

TEST(RVFTable, DamagedCellListsFailTheDocument) {
    const std::string cell = Int8(1) + Int8(1) + Td();
    struct Case {
        const char* name;
        std::string entries;
        std::string error;
    };
    // Each entry takes the next free position and covers its spans from there. In the 2x2 case the
    // second entry sits at (0, 1) and reaches down over (1, 1); the third starts at (1, 0) with
    // column span 2 and runs into that covered position. A table may lack RowVAlign, but if the
    // entry is there it needs a valid value for the row. In the last case the block has 4 bytes,
    // all used by the inner length, which claims 50 more.
    const Case cases[] = {
        { "fewer entries than cells", Entry("C", Int8(1) + Int8(2) + List + cell + End),
            "Wrong end of cells list" },
        { "more entries than cells", Entry("C", Int8(1) + Int8(1) + List + cell + cell + End),
            "Wrong end of cells list" },
        { "negative row count", Entry("C", Int8(-1) + Int8(1) + List + End),
            "Wrong end of cells list" },
        { "no columns", Entry("C", Int8(1) + Int8(0) + List + End), "Wrong end of cells list" },
        { "span past the table",
            Entry("C", Int8(1) + Int8(2) + List + Int8(3) + Int8(1) + Td() + End),
            "Invalid cell span" },
        { "span over a covered position",
            Entry("C",
                Int8(2) + Int8(2) + List + Int8(1) + Int8(1) + Td() + Int8(1) + Int8(2) + Td()
                    + Int8(2) + Int8(1) + Td() + End),
            "Invalid cell span" },
        { "row alignment out of range",
            Entry("C", Int8(1) + Int8(1) + List + cell + End)
                + Entry("RowVAlign", List + Int8(4) + End),
            "Invalid property value" },
        { "too few row alignments",
            Entry("C", Int8(1) + Int8(1) + List + cell + End) + Entry("RowVAlign", List + End),
            "Invalid property value" },
        { "cell document longer than its block",
            Entry("C",
                Int8(1) + Int8(1) + List + Int8(1) + Int8(1)
                    + Td(Entry("C.Data", Bytes("0A") + Le32(4) + Le32(50))) + End),
            "A nested document is longer than the data" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read back(VersionLine + BinaryRecord(Root(c.entries)));
        EXPECT_FALSE(back.status.Success);
        // A search rather than a comparison, so the message may have more text around the expected
        // part.
        EXPECT_NE(back.status.Error.find(c.error), std::string::npos) << back.status.Error;
    }
}

TEST(RVFTable, HostileCellCountsFailFastWithLittleMemory) {
    struct rusage before { };
    // ru_maxrss is a peak that does not go down, so the later difference shows growth beyond the
    // peak reached before this test.
    getrusage(RUSAGE_SELF, &before);
    for (const auto& [rows, cols] : { std::pair { 0x7FFFFFFF, 0x7FFFFFFF }, std::pair { 512, 512 },
             std::pair { 1, 0x7FFFFFFF } }) {
        // Type 04 carries a four-byte count, which Int8 cannot. The list after the counts is
        // empty, so the reader must notice the missing cells without first making room for them:
        // 512 by 512 alone would be 262144 cells.
        const std::string count = Bytes("04") + Le32(rows) + Bytes("04") + Le32(cols);
        const std::string document = VersionLine + BinaryRecord(Root(Entry("C", count + List + End)));
        // One untimed read first: one-time costs (static set-up, the sanitizer's first page
        // faults) are not what the bound is about. Thread CPU time: other tests do not count.
        const Read warmUp(document);
        const auto start = ThreadCpuTime();
        Read back(document);
        const auto took = ThreadCpuTime() - start;
        EXPECT_FALSE(back.status.Success) << rows << "x" << cols;
        EXPECT_LT(took, std::chrono::milliseconds(10)) << rows << "x" << cols;
    }
    struct rusage after { };
    getrusage(RUSAGE_SELF, &after);
    // The bound is 64 MiB for all reads of the loop together, the warm-up reads included.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024); // KiB
}

TEST(RVFTable, NestedTablesRoundTripWithinTheDepthLimit) {
    // A table whose only cell holds a table, levels deep; the innermost cell holds text.
    auto nested = [](TCustomRichView& view, int levels) {
        rvftest::AddStyles(view);
        TCustomRVData* doc = &view.RVData;
        // Each level is a table of one row: the right cell holds "side", the left one the next
        // level. With two levels, the left cell of the outer table holds the inner table, whose
        // left cell holds "deep".
        for (int i = 0; i < levels; ++i) {
            auto table = std::make_unique<TRVTableItemInfo>();
            table->SetSize(1, 2);
            table->Cell(0, 1)->Items.front()->ItemText = "side";
            // Taken before the table is moved into the document. Moving the unique_ptr leaves the
            // table where it is, so the pointer stays good for the next level.
            TRVTableCellData* cell = table->Cell(0, 0);
            cell->Style = &view.Style;
            // A new cell already has an item, which front() above relies on. Clearing it makes the
            // nested table, or the final text, the only content.
            cell->Clear();
            doc->Items.push_back(std::move(table));
            doc = cell;
        }
        doc->addText("deep", 1, 1, false, false);
    };
    for (const bool binary : { true, false }) {
        // Hex mode doubles the bytes at every level: the depth limit is tried in binary.
        for (const auto& [levels, ok] : { std::pair { 2, true }, std::pair { kMaxRvfNesting, true },
                 std::pair { kMaxRvfNesting + 1, false } }) {
            if (!binary && levels > 2) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << levels << (binary ? " binary" : " hex"));
            TCustomRichView model;
            nested(model, levels);
            if (!binary) {
                model.RVFOptions &= ~rvfoSaveBinary;
            }
            // Writing must succeed even one level past the limit; it is the read that refuses the
            // document, and then there is no second write to compare.
            const rvftest::TRoundTrip trip = rvftest::RoundTrip(model);
            ASSERT_EQ(trip.Status.Success, ok) << trip.Status.Error;
            if (!ok) {
                EXPECT_EQ(trip.Status.Error, "Documents nested too deep");
                continue;
            }
            EXPECT_EQ(rvftest::DescribeView(*trip.Back), rvftest::DescribeView(model));
            EXPECT_EQ(trip.Second, trip.First);
        }
    }
}

TEST(RVFTable, MergingKeepsContentAndTheTableWhole) {
    TRVTableItemInfo table;
    table.SetSize(2, 3);
    table.Cell(1, 2)->Items.front()->ItemText = "kept";
    // Row 0, column 1 with spans 2 and 2 takes in (0, 1), (0, 2), (1, 1) and (1, 2). The text is
    // not in the top left cell, so the merge is refused.
    EXPECT_FALSE(table.MergeCells(0, 1, 2, 2)); // would drop the text of (1, 2)
    EXPECT_FALSE(table.MergeCells(1, 0, 1, 2)); // leaves the table
    ASSERT_TRUE(table.MergeCells(0, 0, 2, 2));
    EXPECT_FALSE(table.MergeCells(0, 0, 3, 1)); // holds a merged cell
    int row = -1;
    int col = -1;
    ASSERT_TRUE(table.FindCellAt(1, 1, row, col));
    // Row and column are packed into one number: position (1, 1) belongs to the merged cell at (0,
    // 0), giving 0, while (1, 2) is its own cell, giving 12. Had the call left the -1 values, the
    // result would be -11.
    EXPECT_EQ(row * 10 + col, 0);
    ASSERT_TRUE(table.FindCellAt(1, 2, row, col));
    EXPECT_EQ(row * 10 + col, 12);
    // A covered position has no cell data, so code that walks the grid must expect null here.
    EXPECT_EQ(table.Cell(1, 1), nullptr);
}

TEST(RVFTable, ASelectionWritesTheSelectedCellsOnly) {
    for (const bool selected : { true, false }) {
        SCOPED_TRACE(selected ? "cells selected" : "no cells selected");
        TCustomRichView view;
        rvftest::AddStyles(view);
        view.RVFOptions = rvfoSaveBinary;
        auto table = std::make_unique<TRVTableItemInfo>();
        table->SetSize(2, 2);
        table->Cell(1, 1)->Items.front()->ItemText = "x";
        // Row 1, columns 0 to 1: the lower row, which includes the cell with "x".
        const TRVTableSavePart part { TRVTableSavePart::Selection, 1, 1, 0, 1 };
        if (selected) {
            table->SelectedCells = part;
        }
        // Made before the table is moved into the view, and with the view's own options, so that
        // both records can match byte for byte.
        const std::string record
            = Save(*table, selected ? part : TRVTableSavePart {}, rvfoSaveBinary);
        view.RVData.Items.push_back(std::move(table));
        plat::MemoryStream stream;
        // Both passes use this same range over the table, so SelectedCells alone decides whether
        // the lower row or the whole table is written.
        const TRVItemRange range { 0, 0, 0, 1 };
        ASSERT_TRUE(view.WriteRvfStream(stream, &range));
        EXPECT_EQ(Hex(stream.Bytes()), Hex(VersionLine + record));
    }
}

TEST(RVFTable, ACellDocumentNeverReplacesTheStyleSheet) {
    // The cell's document brings a style record of its own, with RVStyle1, ahead of the run "ab".
    const std::string doc = "-8 1 3\r\n-9 2 0 0 0 0 1\r\nRVStyle1\r\n0E010000\r\n"
                            "0 1 0 0 0 0\r\nab\r\n";
    const std::string data = Bytes("0A") + Le32(4 + doc.size()) + Le32(doc.size()) + doc;
    Read back(VersionLine
        + BinaryRecord(Root(Entry(
            "C", Int8(1) + Int8(1) + List + Int8(1) + Int8(1) + Td(Entry("C.Data", data)) + End))));
    ASSERT_TRUE(back.status.Success) << back.status.Error;
    // The view keeps the three styles that AddStyles gave it, and the run after the ignored style
    // record must still be read.
    EXPECT_EQ(back.view.Style.TextStyles.Count(), 3);
    ASSERT_NE(back.Table(), nullptr);
    EXPECT_EQ(back.Table()->Cell(0, 0)->Item(0).ItemText, "ab");
}

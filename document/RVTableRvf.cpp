// The table record: its lines, the "TPF0" stream of the table wrapper with the cell list
// "C" and its merge rules, the cells' nested documents and the row values.
#include "document/FilerError.h"
#include "document/RVError.h"
#include "document/RVFHeader.h"
#include "document/RVFLines.h"
#include "document/RVFReader.h"
#include "document/RVFValues.h"
#include "document/RVFWriter.h"
#include "document/RVTable.h"
#include "document/Reader.h"
#include "document/Writer.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::string_view SWrongEndOfCellsList = "Wrong end of cells list";
// A message of our own, for what no other reader refuses: a stored span that leaves the
// table or overlaps a cell.
constexpr std::string_view SInvalidCellSpan = "Invalid cell span";

// Looked up once, when the program starts. WriteRvfProps and SetTextProp share this index, so the
// line is written and recognised under one name.
const int kFileName = RVFTextPropIndex("filename");

// The constructor sets T from a reference, so the plain getter also serves where an object is
// required; the reader fills the existing table instead of making one.
constexpr TPropInfo kWrapperProps[] = {
    [] {
        TPropInfo p;
        p.Name = "T";
        p.Kind = TTypeKind::tkClass;
        p.GetObj = [](TPersistent& o) -> TPersistent* { return static_cast<TRVTableSW&>(o).T; };
        p.NeedObj = p.GetObj;
        return p;
    }(),
};

// GetObj may give null, since C is null outside the loops of WriteCells and ReadCells. NeedObj
// raises instead, so a stream that sets a cell property with no cell at hand is refused before
// anything is dereferenced.
constexpr TPropInfo kCellWrapperProps[] = {
    [] {
        TPropInfo p;
        p.Name = "C";
        p.Kind = TTypeKind::tkClass;
        p.GetObj = [](TPersistent& o) -> TPersistent* { return static_cast<TD&>(o).C; };
        p.NeedObj = [](TPersistent& o) -> TPersistent* {
            TRVTableCellData* cell = static_cast<TD&>(o).C;
            if (cell == nullptr) {
                RaiseFilerError(filermsg::SInvalidPropertyPath);
            }
            return cell;
        };
        return p;
    }(),
};

// Rows come in block order, so the heading rows of a page precede its own rows. The pointers lead
// into T->Rows and hold only until that vector changes size.
std::vector<TRVTableRow*> WrittenRows(const TRVTableSW& sw) {
    std::vector<TRVTableRow*> rows;
    for (const TRVTableSW::RowBlock& block : sw.RowBlocks) {
        for (int r = block.First; r <= block.Last; ++r) {
            rows.push_back(&sw.T->Rows[static_cast<size_t>(r)]);
        }
    }
    return rows;
}

// On a wrapper used for reading, RowBlocks is empty and the answer is false.
bool AnyWrittenRow(const TRVTableSW& sw, bool (*test)(const TRVTableRow&)) {
    const std::vector<TRVTableRow*> rows = WrittenRows(sw);
    return std::any_of(rows.begin(), rows.end(), [test](const TRVTableRow* r) { return test(*r); });
}

// Both bounds are inclusive. With a count of 0 no range passes, because last must be at least 0
// and also below count.
void CheckRange(int first, int last, int count) {
    if (first < 0 || first > last || last >= count) {
        throw ERichViewError("The saved part lies outside the table");
    }
}

// The rows and columns the part writes, as the wrapper's blocks.
void SetSaveRange(TRVTableSW& sw, const TRVTableSavePart& part) {
    // An empty table gives LastCol -1 and, for a Whole part, no row block; WriteCells then stops
    // after the row count and never uses the columns.
    const TRVTableItemInfo& table = *sw.T;
    sw.FirstCol = 0;
    sw.LastCol = table.ColCount() - 1;
    sw.Selection = part.Mode == TRVTableSavePart::Selection;
    sw.PageSave = part.Mode == TRVTableSavePart::Page;
    switch (part.Mode) {
    case TRVTableSavePart::Whole:
        if (table.RowCount() > 0) {
            sw.RowBlocks.push_back({ 0, table.RowCount() - 1 });
        }
        return;
    case TRVTableSavePart::Selection:
        CheckRange(part.FirstRow, part.LastRow, table.RowCount());
        CheckRange(part.FirstCol, part.LastCol, table.ColCount());
        sw.FirstCol = part.FirstCol;
        sw.LastCol = part.LastCol;
        sw.RowBlocks.push_back({ part.FirstRow, part.LastRow });
        return;
    case TRVTableSavePart::Page: {
        // This check must come before the clamp below, which needs an upper bound of at least 0.
        // For example, HeadingRowCount 3 with page rows 2 to 5 clamps to 2 and gives the blocks 0
        // to 1 and 2 to 5.
        CheckRange(part.FirstRow, part.LastRow, table.RowCount());
        // Heading rows that the page holds itself are not written twice.
        const int heading = std::clamp(table.HeadingRowCount, 0, part.FirstRow);
        if (heading > 0) {
            sw.RowBlocks.push_back({ 0, heading - 1 });
        }
        sw.RowBlocks.push_back({ part.FirstRow, part.LastRow });
        return;
    }
    }
}

} // namespace

const TClassInfo& TD::StaticClassInfo() {
    static const TClassInfo info("TD", &TComponent::StaticClassInfo(), kCellWrapperProps);
    return info;
}

const TClassInfo& TRVTableSW::StaticClassInfo() {
    static const TClassInfo info("TRVTableSW", &TComponent::StaticClassInfo(), kWrapperProps);
    return info;
}

void TRVTableSW::DeclareCustomProperties(TFiler& filer) {
    TComponent::DeclareCustomProperties(filer);
    // "C" is declared before the row lists because their readers walk T->Rows, which ReadCells
    // creates.
    filer.DeclareCustomProperty("C", *this, &ReadCells, &WriteCells, true);
    // The list stores no count: the reader takes one value for each row of the table and then
    // expects the end mark, so a list of another length fails. When the written rows are all
    // rvcTop the property is left out, and the rows read back keep that default.
    filer.DeclareCustomProperty(
        "RowVAlign", *this,
        [](TReader& reader, TPersistent& owner) {
            reader.GetListOpen();
            for (TRVTableRow& row : static_cast<TRVTableSW&>(owner).T->Rows) {
                const int32_t value = reader.GetInt();
                // Tested while still a 32-bit number: the enum is one byte wide, so a stored 256
                // would turn into 0, rvcTop, if it were cast first.
                if (value < rvcTop || value > rvcVDefault) {
                    RaiseFilerError(filermsg::SInvalidPropertyValue);
                }
                row.VAlign = static_cast<TRVCellVAlign>(value);
            }
            reader.GetEnd();
        },
        [](TWriter& writer, TPersistent& owner) {
            writer.PutListOpen();
            for (const TRVTableRow* row : WrittenRows(static_cast<TRVTableSW&>(owner))) {
                writer.PutInt(row->VAlign);
            }
            writer.PutEnd();
        },
        AnyWrittenRow(*this, [](const TRVTableRow& row) { return row.VAlign != rvcTop; }));
    filer.DeclareCustomProperty(
        "RowPageBreakBefore", *this,
        [](TReader& reader, TPersistent& owner) {
            reader.GetListOpen();
            for (TRVTableRow& row : static_cast<TRVTableSW&>(owner).T->Rows) {
                // The tag is peeked, not consumed, so GetBool still finds the value, and any other
                // kind of value is reported as an invalid property value.
                const TPropValueTag tag = reader.PeekTag();
                if (tag != pvTrue && tag != pvFalse) {
                    RaiseFilerError(filermsg::SInvalidPropertyValue);
                }
                row.PageBreakBefore = reader.GetBool();
            }
            reader.GetEnd();
        },
        [](TWriter& writer, TPersistent& owner) {
            writer.PutListOpen();
            for (const TRVTableRow* row : WrittenRows(static_cast<TRVTableSW&>(owner))) {
                writer.PutBool(row->PageBreakBefore);
            }
            writer.PutEnd();
        },
        AnyWrittenRow(*this, [](const TRVTableRow& row) { return row.PageBreakBefore; }));
}

// Writes the row count, the column count and a list with column span, row span and cell component
// for each entry. Positions covered by a merged cell get no entry; ReadCells works them out from
// the spans, so the two methods must keep the same order. The row count is the sum over the
// blocks: heading rows 0 to 1 and page rows 4 to 6 give 5.
void TRVTableSW::WriteCells(TWriter& writer, TPersistent& owner) {
    auto& sw = static_cast<TRVTableSW&>(owner);
    const TRVTableItemInfo& table = *sw.T;
    const auto rows = WrittenRows(sw);
    writer.PutInt(static_cast<int32_t>(rows.size()));
    // A table without rows is stored as the single number 0, with neither column count nor list;
    // ReadCells returns at the same point.
    if (rows.empty()) {
        return;
    }
    writer.PutInt(sw.LastCol - sw.FirstCol + 1);
    writer.PutListOpen();
    // Each block is treated as a table of its own. A merged cell that reaches from the heading
    // rows into the page's rows is therefore cut at the end of the first block and written again
    // at the start of the second.
    for (const RowBlock& block : sw.RowBlocks) {
        for (int r = block.First; r <= block.Last; ++r) {
            for (int i = sw.FirstCol; i <= sw.LastCol; ++i) {
                int cellRow = r;
                int cellCol = i;
                if (table.Cell(r, i) == nullptr) {
                    // A merged cell that starts above or left of the range is written once,
                    // at its first position inside the range.
                    if ((r != block.First && i != sw.FirstCol)
                        || !table.FindCellAt(r, i, cellRow, cellCol)
                        || (cellRow >= block.First && cellCol >= sw.FirstCol)
                        || r != std::max(cellRow, block.First)
                        || i != std::max(cellCol, sw.FirstCol)) {
                        continue;
                    }
                }
                TRVTableCellData* cell = table.Cell(cellRow, cellCol);
                // Spans are counted from the written position and cut at the range's edge. Take a
                // cell at row 1, column 1 with ColSpan 3 and RowSpan 4, and a range of rows 2 to 5
                // and columns 2 to 4. It is written at (2, 2) with column span min(1 + 3 - 2, 4 +
                // 1 - 2) = 2 and row span min(1 + 4 - 2, 5 + 1 - 2) = 3.
                writer.PutInt(std::min(cellCol + cell->ColSpan - i, sw.LastCol + 1 - i));
                writer.PutInt(std::min(cellRow + cell->RowSpan - r, block.Last + 1 - r));
                sw.Current.C = cell;
                // True when a selection shows just the continuation of a cell whose own corner
                // lies elsewhere. For a page or a whole table it stays false.
                sw.CurrentOutside = sw.Selection && (cellRow != r || cellCol != i);
                writer.PutComponent(sw.Current);
            }
        }
    }
    writer.PutEnd();
    sw.Current.C = nullptr;
    sw.CurrentOutside = false;
}

// Rebuilds the rows from what WriteCells stores. Any count, span or list end that does not fit
// raises an error, which leaves the table with the rows made so far.
void TRVTableSW::ReadCells(TReader& reader, TPersistent& owner) {
    auto& sw = static_cast<TRVTableSW&>(owner);
    TRVTableItemInfo& table = *sw.T;
    table.Rows.clear();
    const int32_t rowCount = reader.GetInt();
    if (rowCount == 0) {
        return;
    }
    const int32_t colCount = reader.GetInt();
    // Checked before anything is made: the counts come from outside.
    if (rowCount < 0 || colCount < 1 || int64_t { rowCount } * colCount > kMaxTableCells) {
        // The product above is taken in 64 bits, since 65536 rows by 65536 columns would overflow
        // 32. A table of 512 by 512 is exactly at the limit and passes.
        RaiseFilerError(SWrongEndOfCellsList);
    }
    // For each column, the first row below the merged cells read so far: what lies above
    // it takes no entry. Rows are made as the entries reach them.
    std::vector<int32_t> coveredUntil(static_cast<size_t>(colCount), 0);
    // An example of the covering: an entry at row 0, column 1 with column span 2 and row span 3
    // sets coveredUntil to 3 for columns 1 and 2. Column 2 of row 0 and both columns in rows 1 and
    // 2 then take no entry and stay null; row 3 reads entries there again.
    reader.GetListOpen();
    for (int r = 0; r < rowCount; ++r) {
        TRVTableRow& row = table.Rows.emplace_back();
        row.Cells.resize(static_cast<size_t>(colCount));
        for (int c = 0; c < colCount; ++c) {
            if (coveredUntil[static_cast<size_t>(c)] > r) {
                continue;
            }
            if (reader.PeekTag() == pvEnd) {
                RaiseFilerError(SWrongEndOfCellsList);
            }
            const int32_t colSpan = reader.GetInt();
            const int32_t rowSpan = reader.GetInt();
            // The limits are subtracted rather than the spans added, so a huge stored span cannot
            // overflow. The loop below relies on this test to keep its index inside coveredUntil.
            if (colSpan < 1 || rowSpan < 1 || colSpan > colCount - c || rowSpan > rowCount - r) {
                RaiseFilerError(SInvalidCellSpan);
            }
            for (int cc = c; cc < c + colSpan; ++cc) {
                // Catches a wide cell running into one that hangs down from above. If column 2 is
                // covered until row 2, an entry at row 1, column 1 with column span 2 is refused.
                if (coveredUntil[static_cast<size_t>(cc)] > r) {
                    RaiseFilerError(SInvalidCellSpan);
                }
                coveredUntil[static_cast<size_t>(cc)] = r + rowSpan;
            }
            auto& slot = row.Cells[static_cast<size_t>(c)];
            // The slot owns the cell before its component is read, so an error in the middle of
            // reading leaks nothing. Style is also set beforehand, ready for the nested document.
            slot = std::make_unique<TRVTableCellData>();
            slot->Style = sw.Record->Document.Style;
            slot->ColSpan = colSpan;
            slot->RowSpan = rowSpan;
            sw.Current.C = slot.get();
            reader.GetComponent(&sw.Current);
        }
    }
    // Entries left over after the last position are refused just like missing ones.
    if (reader.PeekTag() != pvEnd) {
        RaiseFilerError(SWrongEndOfCellsList);
    }
    reader.GetEnd();
    sw.Current.C = nullptr;
}

// Works on the cell that WriteCells has put in Current, so it may run only while that cell's
// component is being written.
void TRVTableSW::WriteCellData(plat::MemoryStream& stream, TPersistent& owner) {
    const auto& sw = static_cast<const TRVTableSW&>(owner);
    if (!WriteSubDocument(*sw.Current.C, stream, sw.Options, sw.PageSave)) {
        throw ERichViewError("A table cell's document could not be written");
    }
}

void TRVTableSW::ReadCellData(plat::MemoryStream& stream, TPersistent& owner) {
    const auto& sw = static_cast<const TRVTableSW&>(owner);
    TRVTableCellData& cell = *sw.Current.C;
    // A copy, so the changes below do not reach the settings of the surrounding document.
    TRVFReadSettings settings = sw.Record->Settings;
    // A cell's document never replaces the style sheet that the whole document uses.
    settings.TextStylesMode = rvf_sIgnore;
    settings.ParaStylesMode = rvf_sIgnore;
    const TRVFReadStatus status
        = ReadSubDocument(cell, stream, settings, sw.Record->Depth, sw.Record->Maps);
    // A cell that cannot be read ends the reading of the whole table, with the nested reader's
    // message.
    if (!status.Success) {
        throw ERichViewError(status.Error);
    }
    if (cell.Items.empty()) {
        // A cell always holds at least the empty run of a new cell.
        cell.Items.push_back(std::make_unique<TRVTextItemInfo>(0));
    }
}

// Must count exactly the lines that WriteRvfProps writes, because the record's header announces
// the number and ReadTableLine finds the data line by it.
int TRVTableItemInfo::CountRvfProps() const {
    return TRVFullLineItemInfo::CountRvfProps() + (BackgroundImageFileName.empty() ? 0 : 1);
}

void TRVTableItemInfo::WriteRvfProps(plat::MemoryStream& stream) const {
    TRVFullLineItemInfo::WriteRvfProps(stream);
    if (!BackgroundImageFileName.empty()) {
        RVFWriteLine(stream, RVFTextPropLine(RVFTextPropName(kFileName), BackgroundImageFileName));
    }
}

bool TRVTableItemInfo::SetTextProp(int index, std::string_view value) {
    if (index == kFileName) {
        BackgroundImageFileName = value;
        return true;
    }
    return TRVFullLineItemInfo::SetTextProp(index, value);
}

void TRVTableItemInfo::SaveTableRecord(plat::MemoryStream& stream, const TRVFItemEnv& env,
    uint32_t options, int32_t paraNo, const TRVTableSavePart& part) const {
    // The property writer takes objects as mutable; it only reads them.
    TRVTableSW wrapper(const_cast<TRVTableItemInfo&>(*this));
    wrapper.Options = options;
    SetSaveRange(wrapper, part);
    // The component stream is built in a buffer first. If the range is refused or a cell cannot be
    // written, the exception leaves before the caller's stream has received anything.
    plat::MemoryStream data;
    TWriter writer(data);
    writer.PutRootComponent(wrapper);

    const bool binary = (options & rvfoSaveBinary) != 0;
    // The 3 stands for the name, the "1" line and the data. With one property line the count is 4:
    // name at index 0, property at 1, "1" at 2 and data at 3.
    RVFWriteItemHeader(
        stream, *this, env, CountRvfProps() + 3, binary ? rvfsBinary : rvfsPlain, false, paraNo);
    RVFWriteLine(stream, ItemText);
    WriteRvfProps(stream);
    RVFWriteLine(stream, "1");
    if (binary) {
        const int64_t placeholder = RVFBeginBlock(stream);
        stream.Write(data.Bytes());
        RVFEndBlock(stream, placeholder);
    } else {
        RVFWriteHexLine(stream, data.Bytes());
    }
}

// Tells the lines apart by position alone: the first is the name, the last the data, the one
// before the data is skipped, and those between are properties for the base class.
void TRVTableItemInfo::ReadTableLine(
    std::string_view line, int lineIndex, TRVFRecordState& record, bool utf8Names) {
    const int lineCount = record.Header.LineCount;
    if (lineIndex == 0) {
        ItemText = line;
    } else if (lineIndex == lineCount - 1) {
        const std::optional<std::string> bytes = record.BodyBytes(line);
        if (!bytes) {
            throw ERichViewError("Bad hex data");
        }
        TRVTableSW wrapper(*this);
        // Needed before GetRootComponent, since ReadCells and ReadCellData dereference Record.
        wrapper.Record = &record;
        // Without this, a stream that holds no "C" would leave the table with its earlier rows.
        Rows.clear();
        TReader reader { std::string_view(*bytes) };
        reader.GetRootComponent(&wrapper);
    } else if (lineIndex != lineCount - 2) {
        TRVFullLineItemInfo::ReadRvfDataLine(line, { nullptr, utf8Names }, lineIndex);
    }
    // Stands outside the branches so that the skipped line reaches it too; that is the line
    // directly before a binary block.
    record.BlockFollows(lineIndex);
}

bool TRVTableItemInfo::ReadRvfDataLine(
    std::string_view line, const TRVFItemEnv& env, int lineIndex) {
    // Without a record there is no document, settings or depth for the cells, so the line is
    // declined and the table stays unchanged.
    if (env.Record == nullptr) {
        return false;
    }
    ReadTableLine(line, lineIndex, *env.Record, env.Utf8Names);
    return true;
}

void TRVTableItemInfo::WriteRvfRecord(
    plat::MemoryStream& stream, const TRVFItemEnv& env, bool, int32_t paraNo) const {
    SaveTableRecord(stream, env, env.Options, paraNo);
}

bool TRVTableItemInfo::WriteRvfSelection(plat::MemoryStream& stream, const TRVFItemEnv& env) const {
    // False means that nothing was written.
    if (!SelectedCells) {
        return false;
    }
    SaveTableRecord(stream, env, env.Options, ParaNo, *SelectedCells);
    return true;
}

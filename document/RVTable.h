#pragma once

#include "document/RVBorders.h"
#include "document/RVData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum TRVCellVAlign : uint8_t { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
enum TRVItemBackgroundStyle : uint8_t { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered };
enum TRVTableBorderStyle : uint8_t {
    rvtbRaised,
    rvtbLowered,
    rvtbColor,
    rvtbRaisedColor,
    rvtbLoweredColor,
};

// One cell of a table: its own properties (written under "C.") and its nested document.
// A new cell holds one empty text run in text style 0 and paragraph style 0.
class TRVTableCellData : public TCustomRVData {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    TRVTableCellData();
    // False for a cell that still holds only what a new cell holds.
    bool HasContent() const;

    int32_t Color = clNone;
    int32_t BorderColor = clNone;
    int32_t BorderLightColor = clNone;
    int32_t BestWidth = 0;
    int32_t BestHeight = 0;
    TRVBooleanRect VisibleBorders;
    TRVCellVAlign VAlign = rvcVDefault;
    std::shared_ptr<const TGraphic> BackgroundImage;
    TRVItemBackgroundStyle BackgroundStyle = rvbsColor;
    // Kept as data only: a document never makes the system open a file.
    std::string BackgroundImageFileName;
    std::string Hint;
    int32_t ColSpan = 1;
    int32_t RowSpan = 1;
};

struct TRVTableRow {
    // A cell covered by a merged cell is absent.
    std::vector<std::unique_ptr<TRVTableCellData>> Cells;
    TRVCellVAlign VAlign = rvcTop;
    bool PageBreakBefore = false;
};

// Which rows and columns one save of a table writes (inclusive bounds).
struct TRVTableSavePart {
    enum Kind : uint8_t {
        Whole,
        // The rectangle of the selected cells; cells starting outside it are written
        // without their contents.
        Selection,
        // The rows of one printed page, all columns, after the heading rows.
        Page,
    };
    Kind Mode = Whole;
    int FirstRow = 0;
    int LastRow = 0;
    int FirstCol = 0;
    int LastCol = 0;
};

// A table item; its properties are written under "T." of the table's component stream.
class TRVTableItemInfo : public TRVFullLineItemInfo {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    TRVTableItemInfo()
        : TRVFullLineItemInfo(snTable) { }

    // Reading sets both paddings; the value is their mean, half to even.
    int32_t CellPadding() const;
    void SetCellPadding(int32_t padding) { CellHPadding = CellVPadding = padding; }

    int RowCount() const { return static_cast<int>(Rows.size()); }
    int ColCount() const { return Rows.empty() ? 0 : static_cast<int>(Rows[0].Cells.size()); }
    // None where a merged cell covers the position.
    TRVTableCellData* Cell(int row, int col) const;
    // rowCount rows of colCount new cells, replacing the rows there were (no rows without
    // columns).
    void SetSize(int rowCount, int colCount);
    // Merges the unmerged cells of the rectangle into the cell at its top left corner;
    // false, changing nothing, when the rectangle leaves the table, holds a merged cell or
    // holds content outside its corner.
    bool MergeCells(int row, int col, int colSpan, int rowSpan);
    // The top left position of the cell that covers (row, col); false outside the table.
    bool FindCellAt(int row, int col, int& cellRow, int& cellCol) const;

    // The record: header, name, property lines, "1" and the component stream. A part that
    // does not lie inside the table raises ERichViewError.
    void SaveTableRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, uint32_t options,
        int32_t paraNo, const TRVTableSavePart& part = {}) const;
    // One line of the record after its header; asks for a binary block before the data
    // line. Raises EFilerError or ERichViewError when the line cannot be read.
    void ReadTableLine(
        std::string_view line, int lineIndex, TRVFRecordState& record, bool utf8Names);

    // The document reader's and writer's entry points: the whole table, or the selected
    // cells when a selection is written.
    bool ReadRvfDataLine(std::string_view line, const TRVFItemEnv& env, int lineIndex) override;
    void WriteRvfRecord(plat::MemoryStream& stream, const TRVFItemEnv& env, bool continuePara,
        int32_t paraNo) const override;
    bool WriteRvfSelection(plat::MemoryStream& stream, const TRVFItemEnv& env) const override;
    int CountRvfProps() const override;
    void WriteRvfProps(plat::MemoryStream& stream) const override;
    bool SetTextProp(int index, std::string_view value) override;

    uint32_t Options = 0b11111; // rvtoEditing .. rvtoColSelect
    uint32_t PrintOptions = 0b011; // rvtoHalftoneBorders, rvtoRowsSplit
    int32_t BestWidth = 0;
    int32_t Color = clWindow;
    std::shared_ptr<const TGraphic> BackgroundImage;
    TRVItemBackgroundStyle BackgroundStyle = rvbsColor;
    int32_t HeadingRowCount = 0;
    std::string TextRowSeparator = "\r\n";
    std::string TextColSeparator = "\r\n";
    int32_t BorderWidth = 0;
    int32_t BorderColor = clWindowText;
    int32_t BorderLightColor = clBtnHighlight;
    TRVTableBorderStyle BorderStyle = rvtbRaised;
    int32_t BorderVSpacing = 2;
    int32_t BorderHSpacing = 2;
    TRVBooleanRect VisibleBorders;
    int32_t CellBorderWidth = 0;
    int32_t CellBorderColor = clWindowText;
    int32_t CellBorderLightColor = clBtnHighlight;
    int32_t CellHPadding = 1;
    int32_t CellVPadding = 1;
    TRVTableBorderStyle CellBorderStyle = rvtbLowered;
    int32_t VRuleWidth = 0;
    int32_t VRuleColor = clWindowText;
    int32_t HRuleWidth = 0;
    int32_t HRuleColor = clWindowText;
    int32_t CellVSpacing = 2;
    int32_t CellHSpacing = 2;
    bool VOutermostRule = false;
    bool HOutermostRule = false;
    // The record's "filename" line; kept as data only, never opened.
    std::string BackgroundImageFileName;

    std::vector<TRVTableRow> Rows;
    // The cells the view has selected in the table (a Selection part), if any.
    std::optional<TRVTableSavePart> SelectedCells;
};

// Tables may hold at most this many positions (merged or not); a stored table that
// claims more is refused before any cell is made.
inline constexpr int64_t kMaxTableCells = 1 << 18;

// The cell wrapper: one per write or read, its property C pointed at each cell in turn.
class TD : public TComponent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    TRVTableCellData* C = nullptr;
};

// The wrapper component of one write or read of a table's component stream: the table
// as its property T, the cells as its custom property "C", the row values after them.
class TRVTableSW : public TComponent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    explicit TRVTableSW(TRVTableItemInfo& table)
        : T(&table) { }

    // The writer and reader of "C".
    static void WriteCells(TWriter& writer, TPersistent& owner);
    static void ReadCells(TReader& reader, TPersistent& owner);
    // The nested document of the cell at hand ("C.Data").
    static void WriteCellData(plat::MemoryStream& stream, TPersistent& owner);
    static void ReadCellData(plat::MemoryStream& stream, TPersistent& owner);

    TRVTableItemInfo* T;
    // Writing: the document options, the written row blocks (the heading rows of a page
    // part, then the range) and the written columns.
    struct RowBlock {
        int First;
        int Last;
    };
    uint32_t Options = 0;
    std::vector<RowBlock> RowBlocks;
    int FirstCol = 0;
    int LastCol = -1;
    bool Selection = false;
    // The cells' documents are parts of a page.
    bool PageSave = false;
    // Reading: the record read, with its document, settings and depth.
    const TRVFRecordState* Record = nullptr;
    // The cell being written or read, and whether it lies outside the written selection.
    TD Current;
    bool CurrentOutside = false;
};

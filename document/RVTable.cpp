/*
 * Stores the properties of tables and their cells and keeps the cell grid with its merged areas. A
 * merged area is held by its top left cell, whose spans cover slots that are null, so code walking
 * Rows must expect null pointers; FindCellAt finds the cell covering such a slot. Property tables
 * list the plain values, while background pictures and a cell's nested document go through the
 * blocks declared in DeclareCustomProperties. HasContent helps decide both whether a cell can be
 * merged away and whether its document is written.
 */
#include "document/RVTable.h"

#include "document/RVGraphic.h"
#include "platform/core/MemoryStream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kTableOptionNames[] = {
    "rvtoEditing",
    "rvtoRowSizing",
    "rvtoColSizing",
    "rvtoRowSelect",
    "rvtoColSelect",
    "rvtoNoCellSelect",
    "rvtoRTFSaveCellPixelBestWidth",
    "rvtoRTFAllowAutofit",
    "rvtoHideGridLines",
    "rvtoOverlappingCorners",
    "rvtoCellBelowBorders",
    "rvtoIgnoreContentWidth",
    "rvtoIgnoreContentHeight",
};
constexpr std::string_view kPrintOptionNames[] = {
    "rvtoHalftoneBorders",
    "rvtoRowsSplit",
    "rvtoWhiteBackground",
};
constexpr std::string_view kBackgroundStyleNames[] = {
    "rvbsColor",
    "rvbsStretched",
    "rvbsTiled",
    "rvbsCentered",
};
constexpr std::string_view kBorderStyleNames[] = {
    "rvtbRaised",
    "rvtbLowered",
    "rvtbColor",
    "rvtbRaisedColor",
    "rvtbLoweredColor",
};
constexpr std::string_view kCellVAlignNames[]
    = { "rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault" };

// Keeps the property name known while its getter yields no object; the picture itself goes through
// the BackgroundImg block.
constexpr TPropInfo NeverStoredPicture(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkClass;
    p.NeverStored = true;
    p.GetObj = [](TPersistent&) -> TPersistent* { return nullptr; };
    return p;
}

constexpr TPropInfo Event(std::string_view name) {
    TPropInfo p;
    p.Name = name;
    p.Kind = TTypeKind::tkMethod;
    return p;
}

using T = TRVTableItemInfo;
// In the set defaults bit n belongs to name n: 0b11111 is rvtoEditing to rvtoColSelect, and 0b011
// is rvtoHalftoneBorders with rvtoRowsSplit.
constexpr TPropInfo kTableProps[] = {
    SetProp<&T::Options>("Options", kTableOptionNames, 0b11111),
    SetProp<&T::PrintOptions>("PrintOptions", kPrintOptionNames, 0b011),
    IntProp<&T::BestWidth>("BestWidth", 0),
    IdentIntProp<&T::Color>("Color", ColorIdents(), clWindow),
    NeverStoredPicture("BackgroundImage"),
    EnumProp<&T::BackgroundStyle>("BackgroundStyle", kBackgroundStyleNames, rvbsColor),
    IntProp<&T::HeadingRowCount>("HeadingRowCount", 0),
    StrProp<&T::TextRowSeparator>("TextRowSeparator"),
    StrProp<&T::TextColSeparator>("TextColSeparator"),
    IntProp<&T::BorderWidth>("BorderWidth", 0),
    IdentIntProp<&T::BorderColor>("BorderColor", ColorIdents(), clWindowText),
    IdentIntProp<&T::BorderLightColor>("BorderLightColor", ColorIdents(), clBtnHighlight),
    EnumProp<&T::BorderStyle>("BorderStyle", kBorderStyleNames, rvtbRaised),
    IntProp<&T::BorderVSpacing>("BorderVSpacing", 2),
    IntProp<&T::BorderHSpacing>("BorderHSpacing", 2),
    ObjProp<&T::VisibleBorders>("VisibleBorders"),
    IntProp<&T::CellBorderWidth>("CellBorderWidth", 0),
    IdentIntProp<&T::CellBorderColor>("CellBorderColor", ColorIdents(), clWindowText),
    IdentIntProp<&T::CellBorderLightColor>("CellBorderLightColor", ColorIdents(), clBtnHighlight),
    // The paddings: one CellPadding entry when both are equal, else the differing ones.
    StoredWhen(IntPropNoDefault<&T::CellHPadding>("CellHPadding"),
        [](const TPersistent& o) {
            const auto& t = static_cast<const T&>(o);
            // Horizontal 3 and vertical 1 store only CellHPadding = 3; 3 and 3 store only
            // CellPadding = 3; 1 and 1 store none of the three, 1 being the default.
            return t.CellHPadding != t.CellVPadding && t.CellHPadding != 1;
        }),
    StoredWhen(IntPropNoDefault<&T::CellVPadding>("CellVPadding"),
        [](const TPersistent& o) {
            const auto& t = static_cast<const T&>(o);
            return t.CellVPadding != t.CellHPadding && t.CellVPadding != 1;
        }),
    [] {
        TPropInfo p;
        p.Name = "CellPadding";
        p.Kind = TTypeKind::tkInteger;
        p.HasDefault = true;
        p.Default = 1;
        p.Stored = [](const TPersistent& o) {
            const auto& t = static_cast<const T&>(o);
            // When the paddings differ, CellPadding() is only their rounded mean, from which they
            // could not be restored.
            return t.CellHPadding == t.CellVPadding;
        };
        p.GetOrd = [](const TPersistent& o) -> int64_t {
            return static_cast<const T&>(o).CellPadding();
        };
        p.SetOrd = [](TPersistent& o, int64_t v) {
            static_cast<T&>(o).SetCellPadding(static_cast<int32_t>(v));
        };
        return p;
    }(),
    EnumProp<&T::CellBorderStyle>("CellBorderStyle", kBorderStyleNames, rvtbLowered),
    IntProp<&T::VRuleWidth>("VRuleWidth", 0),
    IdentIntProp<&T::VRuleColor>("VRuleColor", ColorIdents(), clWindowText),
    IntProp<&T::HRuleWidth>("HRuleWidth", 0),
    IdentIntProp<&T::HRuleColor>("HRuleColor", ColorIdents(), clWindowText),
    IntProp<&T::CellVSpacing>("CellVSpacing", 2),
    IntProp<&T::CellHSpacing>("CellHSpacing", 2),
    BoolProp<&T::VOutermostRule>("VOutermostRule", false),
    BoolProp<&T::HOutermostRule>("HOutermostRule", false),
    Event("OnCellEditing"),
    Event("OnCellEndEdit"),
    Event("OnDrawBorder"),
};

using C = TRVTableCellData;
constexpr TPropInfo kCellProps[] = {
    IdentIntProp<&C::Color>("Color", ColorIdents(), clNone),
    IdentIntProp<&C::BorderColor>("BorderColor", ColorIdents(), clNone),
    IdentIntProp<&C::BorderLightColor>("BorderLightColor", ColorIdents(), clNone),
    IntProp<&C::BestWidth>("BestWidth", 0),
    IntProp<&C::BestHeight>("BestHeight", 0),
    ObjProp<&C::VisibleBorders>("VisibleBorders"),
    EnumProp<&C::VAlign>("VAlign", kCellVAlignNames, rvcVDefault),
    NeverStoredPicture("BackgroundImage"),
    EnumProp<&C::BackgroundStyle>("BackgroundStyle", kBackgroundStyleNames, rvbsColor),
    StrProp<&C::BackgroundImageFileName>("BackgroundImageFileName"),
    StrProp<&C::Hint>("Hint"),
};

// A picture object without data counts as none. The block writers below dereference
// BackgroundImage unchecked and rely on this test.
bool HasImage(const std::shared_ptr<const TGraphic>& image) {
    return image != nullptr && !image->Data().empty();
}

} // namespace

const TClassInfo& TRVTableItemInfo::StaticClassInfo() {
    static const TClassInfo info("TRVTableItemInfo", &TPersistent::StaticClassInfo(), kTableProps);
    return info;
}

// Adding as double avoids integer overflow. In the default rounding mode lrint takes halves to the
// even number: 1 and 2 give 2, and 2 and 3 also give 2.
int32_t TRVTableItemInfo::CellPadding() const {
    return static_cast<int32_t>(std::lrint((static_cast<double>(CellHPadding) + CellVPadding) / 2));
}

void TRVTableItemInfo::DeclareCustomProperties(TFiler& filer) {
    TRVFullLineItemInfo::DeclareCustomProperties(filer);
    filer.DeclareCustomBlockProperty(
        "BackgroundImg", *this,
        [](plat::MemoryStream& s, TPersistent& o) {
            static_cast<T&>(o).BackgroundImage = ReadNamedGraphic(s);
        },
        [](plat::MemoryStream& s, TPersistent& o) {
            WriteNamedGraphic(s, *static_cast<T&>(o).BackgroundImage);
        },
        HasImage(BackgroundImage));
}

// Returns null both outside the grid and for a slot covered by a merged area. The table keeps
// ownership, so the pointer is dead after SetSize or a merge that covers the cell.
TRVTableCellData* TRVTableItemInfo::Cell(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) {
        return nullptr;
    }
    return Rows[static_cast<size_t>(row)].Cells[static_cast<size_t>(col)].get();
}

// Discards the old cells with their content. Without columns no rows are made either, so
// SetSize(3, 0) leaves an empty table; a negative rowCount counts as 0.
void TRVTableItemInfo::SetSize(int rowCount, int colCount) {
    Rows.clear();
    Rows.resize(colCount > 0 ? static_cast<size_t>(std::max(rowCount, 0)) : 0);
    for (TRVTableRow& row : Rows) {
        for (int c = 0; c < colCount; ++c) {
            row.Cells.push_back(std::make_unique<TRVTableCellData>());
        }
    }
}

// The row comes before the column, but the column span before the row span. One pass checks and a
// second one changes, so a refusal leaves the table as it was. MergeCells(0, 1, 2, 2) in a 3 by 3
// grid keeps cell (0, 1) and empties (0, 2), (1, 1) and (1, 2).
bool TRVTableItemInfo::MergeCells(int row, int col, int colSpan, int rowSpan) {
    // The sums are formed in 64 bits, since a huge span added to the row or column would overflow
    // an int.
    if (row < 0 || col < 0 || colSpan < 1 || rowSpan < 1 || int64_t { row } + rowSpan > RowCount()
        || int64_t { col } + colSpan > ColCount()) {
        return false;
    }
    // Only unmerged cells merge, and only the corner may hold content: nothing is lost.
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            const TRVTableCellData* cell = Cell(r, c);
            // A null slot already belongs to another merged area, and a span above 1 marks the
            // corner of one; taking in either would make areas overlap.
            if (cell == nullptr || cell->ColSpan != 1 || cell->RowSpan != 1
                || ((r != row || c != col) && cell->HasContent())) {
                return false;
            }
        }
    }
    for (int r = row; r < row + rowSpan; ++r) {
        for (int c = col; c < col + colSpan; ++c) {
            if (r != row || c != col) {
                Rows[static_cast<size_t>(r)].Cells[static_cast<size_t>(c)].reset();
            }
        }
    }
    TRVTableCellData& corner = *Cell(row, col);
    corner.ColSpan = colSpan;
    corner.RowSpan = rowSpan;
    return true;
}

// Finds the cell that covers a position, itself or a merged one. cellRow and cellCol are written
// only on success.
bool TRVTableItemInfo::FindCellAt(int row, int col, int& cellRow, int& cellCol) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) {
        return false;
    }
    // A covering corner lies neither below nor right of the position, so the search goes up and
    // left. With a 2 by 2 area at (0, 1), a search from (1, 2) skips two null slots, then (1, 0),
    // whose span ends too early, and the null (0, 2), and stops at (0, 1), as 0 + 2 > 1 and 1 + 2
    // > 2.
    for (int r = row; r >= 0; --r) {
        for (int c = col; c >= 0; --c) {
            const TRVTableCellData* cell = Cell(r, c);
            if (cell != nullptr && r + cell->RowSpan > row && c + cell->ColSpan > col) {
                cellRow = r;
                cellCol = c;
                return true;
            }
        }
    }
    return false;
}

const TClassInfo& TRVTableCellData::StaticClassInfo() {
    static const TClassInfo info("TRVTableCellData", &TPersistent::StaticClassInfo(), kCellProps);
    return info;
}

// A new cell holds one empty text item of style 0, the state HasContent takes for empty; the two
// must agree, or fresh cells could not be merged away.
TRVTableCellData::TRVTableCellData() {
    Items.push_back(std::make_unique<TRVTextItemInfo>(0));
}

// Anything other than the single initial item counts as content, even an empty item list. The
// cell's own colours, sizes and background picture take no part.
bool TRVTableCellData::HasContent() const {
    if (Items.size() != 1 || NotAddedCP) {
        return true;
    }
    const TCustomRVItemInfo& item = *Items.front();
    return !item.IsText() || item.StyleNo != 0 || item.ParaNo != 0 || !item.ItemText.empty()
        || item.ItemOptions != 0 || item.Tag || item.Checkpoint || !item.Hint.empty();
}

void TRVTableCellData::DeclareCustomProperties(TFiler& filer) {
    TCustomRVData::DeclareCustomProperties(filer);
    // The nested document travels only inside a table's own stream, which knows the
    // document options and the reading depth.
    auto* wrapper = dynamic_cast<TRVTableSW*>(filer.Root());
    // With no table wrapper at the root this is true: the picture can still be stored, but no Data
    // block is declared. With a wrapper, CurrentOutside marks both blocks as having nothing to
    // write while they stay declared.
    const bool inside = wrapper == nullptr || !wrapper->CurrentOutside;
    if (wrapper != nullptr) {
        filer.DeclareCustomBlockProperty("Data", *wrapper, &TRVTableSW::ReadCellData,
            &TRVTableSW::WriteCellData, inside && HasContent());
    }
    filer.DeclareCustomBlockProperty(
        "BackgroundImg", *this,
        [](plat::MemoryStream& s, TPersistent& o) {
            static_cast<C&>(o).BackgroundImage = ReadNamedGraphic(s);
        },
        [](plat::MemoryStream& s, TPersistent& o) {
            WriteNamedGraphic(s, *static_cast<C&>(o).BackgroundImage);
        },
        inside && HasImage(BackgroundImage));
}

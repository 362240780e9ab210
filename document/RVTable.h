#pragma once

#include "document/RVData.h"
#include "document/RVStyleParts.h"

#include <memory>
#include <string>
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
class TRVTableCellData : public TCustomRVData {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    void DeclareCustomProperties(TFiler& filer) override;

    int32_t Color = clNone;
    int32_t BorderColor = clNone;
    int32_t BorderLightColor = clNone;
    int32_t BestWidth = 0;
    int32_t BestHeight = 0;
    TRVBooleanRect VisibleBorders;
    TRVCellVAlign VAlign = rvcVDefault;
    std::shared_ptr<const TGraphic> BackgroundImage;
    TRVItemBackgroundStyle BackgroundStyle = rvbsColor;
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
    std::string BackgroundImageFileName; // the record's "filename" line

    std::vector<TRVTableRow> Rows;
};

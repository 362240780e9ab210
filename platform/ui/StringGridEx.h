#pragma once

#include "platform/ui/ControlEvents.h"
#include "platform/ui/StringGrid.h"

// A string grid that tells whenever its column widths change.
class TStringGridEx : public plat::StringGrid {
    Q_OBJECT
public:
    explicit TStringGridEx(QWidget* parent = nullptr);

    TNotifyEvent onColumnResize;

protected:
    void ColumnWidthChanged(int col) override;
};

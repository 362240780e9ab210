#include "platform/ui/StringGridEx.h"

TStringGridEx::TStringGridEx(QWidget* parent)
    : plat::StringGrid(parent) { }

void TStringGridEx::ColumnWidthChanged(int col) {
    plat::StringGrid::ColumnWidthChanged(col);
    if (onColumnResize) {
        onColumnResize(this);
    }
}

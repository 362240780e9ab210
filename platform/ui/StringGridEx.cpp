#include "platform/ui/StringGridEx.h"

#include <QHeaderView>

TStringGridEx::TStringGridEx(QWidget* parent)
    : QTableWidget(parent) {
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (onColumnResize) {
            onColumnResize(this);
        }
    });
}

#pragma once

#include "platform/ui/ControlEvents.h"

#include <QTableWidget>

// A string grid that tells whenever its column widths change.
class TStringGridEx : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGridEx(QWidget* parent = nullptr);

    TNotifyEvent onColumnResize;
};

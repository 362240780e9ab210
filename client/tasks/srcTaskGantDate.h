#pragma once

#include "foundation/Unit_Strm.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;

// A switchable date range: "Gantt Chart Date is between " start "_" end. The pickers are
// usable only while the box is ticked.
class TfrTaskGantDate : public QWidget {
    Q_OBJECT
public:
    struct Range {
        bool ticked = false;
        TDateTime start = 0;
        TDateTime end = 0;
    };

    explicit TfrTaskGantDate(QWidget* parent = nullptr);

    void chkTaskGantDateClick();
    void Reset();
    // Not ticked: the pickers show the 30 days up to today.
    void SetRange(bool ticked, TDateTime start, TDateTime end);
    // The dates as whole days.
    Range GetRange() const;
    bool IsChecked() const;

    // Today's date-time; the local clock unless a test sets another.
    std::function<TDateTime()> Today;

    QCheckBox* chkTaskGantDate;
    QDateEdit* dtpGantStart;
    QLabel* lblDash;
    QDateEdit* dtpGantEnd;
};

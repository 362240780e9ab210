#pragma once

#include <QWidget>

class QAbstractButton;
class QAction;
class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;
namespace plat {
class GanttChart;
}

// The Gantt tab's body: the edit panel and the chart beside it. The tool buttons, the
// navigation pickers and the chart's menu belong to the window's tool bar; the window lends
// those the controller changes.
class TfrGantt : public QWidget {
    Q_OBJECT
public:
    explicit TfrGantt(QWidget* parent = nullptr);

    // Edit panel.
    QWidget* pnlGantEdit;
    QRadioButton* rdoGantTypeNone;
    QRadioButton* rdoGantTypePeriod;
    QRadioButton* rdoGantTypePoint;
    QRadioButton* rdoGantTypeBlock;
    QLabel* lblGantPlanned;
    QLabel* lblGantStart;
    QDateEdit* dtpGantTaskStart;
    QLabel* lblGantEnd;
    QDateEdit* dtpGantTaskStop;
    QCheckBox* chkGantUseWorkDays;
    QSpinBox* seGantWorkingDays;
    QCheckBox* chkGantUseActual;
    QDateEdit* dtpGantActualEnd;
    QSpinBox* seGantActualDays;
    QToolButton* btnGantTaskValues;

    plat::GanttChart* phGant;

    // The window's controls; none until the window sets them.
    QAbstractButton* btnSaveGant = nullptr; // enabled while there are changes
    QAbstractButton* chkGantEditMode = nullptr;
    QAbstractButton* chkGantSnapMode = nullptr;
    QAction* piGantEditMode = nullptr;
    QAction* piGantSnapMode = nullptr;
    QDateTimeEdit* dtpGantStart = nullptr;
    QDateTimeEdit* dtpGantStop = nullptr;
    QLabel* lblTimeLine = nullptr;

private:
    void buildEditPanel();
};

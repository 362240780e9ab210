#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QMenu;
class QRadioButton;
class QSpinBox;
class QToolButton;
namespace plat {
class GanttChart;
}

// The Gantt tab's own controls: the chart, the edit panel beside it and the tool buttons
// above. The date range pickers, the period box and the time-line label belong to the
// window's navigation bar; the window lends them here.
class TfrGantt : public QWidget {
    Q_OBJECT
public:
    explicit TfrGantt(QWidget* parent = nullptr);

    // Tool bar.
    QWidget* pnlGantToolBar;
    QToolButton* btnReloadGant;
    QToolButton* btnGantReScale;
    QToolButton* btnSaveGant;
    QCheckBox* chkGantEditMode;
    QCheckBox* chkGantSnapMode;
    QToolButton* btnGantLineUpAfter;
    QToolButton* btnGantLineUpBefore;
    QToolButton* btnGanttOption;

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
    QMenu* popGant;
    QAction* piGantEditMode;
    QAction* piGantSnapMode;

    // The window's navigation controls; none until the window sets them.
    QDateEdit* dtpGantStart = nullptr;
    QDateEdit* dtpGantStop = nullptr;
    QDateEdit* dtpGantPoint = nullptr;
    QLabel* lblTimeLine = nullptr;

private:
    void buildToolBar();
    void buildEditPanel();
};

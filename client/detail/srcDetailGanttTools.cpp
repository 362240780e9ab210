// The Gantt tab's tools on the window's tool page, and their handlers: each goes to the tab's
// controller, and does nothing while it does not exist.
#include "client/detail/srcDetailForm.h"

#include "client/detail/srcDetailRules.h"
#include "client/detail/srcDetailTabHelpers.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/FlowLayout.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>
#include <initializer_list>
#include <utility>

void TfrmDetail::buildGanttTools() {
    // The tools go on in further rows where the window is narrow, every one within reach:
    // a tool bar's extension menu cannot hold the date boxes.
    auto* bar = new QWidget(pgGanttTool);
    auto* row = new plat::FlowLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    btnReloadGant
        = DetailToolButton(bar, QStringLiteral("Reload"), QStringLiteral("Reload Gantt Chart"));
    btnGantReScale = DetailToolButton(
        bar, QStringLiteral("Rescale"), QStringLiteral("Reload Gantt Chart & Rescale"));
    btnSaveGant = DetailToolButton(bar, QStringLiteral("Save"), QStringLiteral("Save Gantt Chart"));
    btnSaveGant->setEnabled(false);
    chkGantEditMode = DetailToolButton(bar, QStringLiteral("Edit Mode"));
    chkGantEditMode->setCheckable(true);
    chkGantSnapMode = DetailToolButton(bar, QStringLiteral("Snap Mon -> Fri"));
    chkGantSnapMode->setCheckable(true);
    btnGantLineUpAfter = DetailToolButton(bar, QStringLiteral("Line-Up Start"),
        QStringLiteral("Period Bar Line-Up (Base on Start Date)"));
    btnGantLineUpBefore = DetailToolButton(bar, QStringLiteral("Line-Up End"),
        QStringLiteral("Period Bar Line-Up (Base on End Date)"));
    btnGanttOption
        = DetailToolButton(bar, QStringLiteral("Option"), QStringLiteral("Gantt Chart Option"));
    for (QWidget* widget : std::initializer_list<QWidget*> { btnReloadGant, btnGantReScale,
             btnSaveGant, chkGantEditMode, chkGantSnapMode, btnGantLineUpAfter, btnGantLineUpBefore,
             btnGanttOption }) {
        row->addWidget(widget);
    }

    const auto picker = [bar] {
        auto* edit = new QDateTimeEdit(bar);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MMM/yy (ddd)"));
        // As a date picker starts: on today, until the chart or a click sets it.
        edit->setDate(QDate::currentDate());
        return edit;
    };
    dtpGantStart = picker();
    dtpGantStop = picker();
    btnGoGantDate = DetailToolButton(bar, QStringLiteral("Go"));
    dtpGantPoint = picker();
    spePeriod = new QSpinBox(bar);
    spePeriod->setRange(1, 20);
    spePeriod->setValue(1);
    cmbPeriod = new QComboBox(bar);
    cmbPeriod->addItems({ QStringLiteral("Week(s)"), QStringLiteral("Month(s)"),
        QStringLiteral("Quater(s)"), QStringLiteral("Year(s)") });
    cmbPeriod->setCurrentIndex(1);
    btnGoGantDate2 = DetailToolButton(bar, QStringLiteral("Go"));
    lblTimeLine = new QLabel(bar);
    for (QWidget* widget : std::initializer_list<QWidget*> { dtpGantStart, dtpGantStop,
             btnGoGantDate, dtpGantPoint, spePeriod, cmbPeriod, btnGoGantDate2, lblTimeLine }) {
        row->addWidget(widget);
    }
    pgGanttTool->layout()->addWidget(bar);

    popGantScaler = new QMenu(this);
    QMenu* move = popGantScaler->addMenu(QStringLiteral("Move"));
    for (const auto& [text, days] : std::initializer_list<std::pair<const char*, int>> {
             { "+1 day", 1 }, { "+1 week", 7 }, { "+1 month", 30 }, { "+1 Quarter", 90 },
             { "-1 day", -1 }, { "-1 week", -7 }, { "-1 month", -30 }, { "-1 Quarter", -90 } }) {
        connect(move->addAction(QString::fromLatin1(text)), &QAction::triggered, this,
            [this, days = days] { GanttMoveClick(days); });
    }
    QMenu* zoom = popGantScaler->addMenu(QStringLiteral("Zoom"));
    for (const auto& [text, days] : std::initializer_list<std::pair<const char*, int>> {
             { "1 day", 1 }, { "1 week", 7 }, { "1 month", 30 }, { "1 Quarter", 90 } }) {
        connect(zoom->addAction(QString::fromLatin1(text)), &QAction::triggered, this,
            [this, days = days] { GanttZoomClick(days); });
    }
    connect(zoom->addAction(QStringLiteral("Zoom in")), &QAction::triggered, this,
        [this] { GanttZoomInOutClick(true); });
    connect(zoom->addAction(QStringLiteral("Zoom out")), &QAction::triggered, this,
        [this] { GanttZoomInOutClick(false); });
    popGant = new QMenu(this);
    piGantEditMode = popGant->addAction(QStringLiteral("Edit Mode"));
    piGantSnapMode = popGant->addAction(QStringLiteral("Snap Mon -> Fri"));
    const auto toggle = [this](bool edit) {
        if (GanttProc) {
            edit ? GanttProc->ToggleEditMode() : GanttProc->ToggleSnapMode();
        }
    };
    connect(piGantEditMode, &QAction::triggered, this, [toggle] { toggle(true); });
    connect(piGantSnapMode, &QAction::triggered, this, [toggle] { toggle(false); });
    connect(chkGantEditMode, &QToolButton::clicked, this, [toggle] { toggle(true); });
    connect(chkGantSnapMode, &QToolButton::clicked, this, [toggle] { toggle(false); });
    connect(btnGoGantDate, &QToolButton::clicked, this, [this] { btnGoGantDateClick(); });
    connect(btnGoGantDate2, &QToolButton::clicked, this, [this] { btnGoGantDate2Click(); });
    connect(btnReloadGant, &QToolButton::clicked, this, [this] {
        if (GanttProc) {
            GanttProc->Rebuild();
            GanttProc->Activate();
        }
    });
    connect(btnGantReScale, &QToolButton::clicked, this, [this] {
        if (GanttProc) {
            GanttProc->ClearRangeKept();
            GanttProc->Rebuild();
            GanttProc->Activate();
        }
    });
    connect(btnSaveGant, &QToolButton::clicked, this, [this] {
        if (GanttProc) {
            GanttProc->SavePending();
        }
    });
    connect(btnGantLineUpAfter, &QToolButton::clicked, this, [this] {
        if (GanttProc) {
            GanttProc->LineUp(true);
        }
    });
    connect(btnGantLineUpBefore, &QToolButton::clicked, this, [this] {
        if (GanttProc) {
            GanttProc->LineUp(false);
        }
    });
    connect(btnGanttOption, &QToolButton::clicked, this, [this] {
        if (env_.ShowOptions) {
            env_.ShowOptions(this, 3);
        }
    });
}

// Gantt navigation ----------------------------------------------------------------------

namespace {

double dayNumberOf(const QDateTimeEdit* edit) {
    const QDateTime when = edit->dateTime();
    return plat::FromQDate(when.date()) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

void setDayNumber(QDateTimeEdit* edit, double value) {
    const QDate day = plat::ToQDate(value);
    const double fraction = value - std::floor(value);
    edit->setDateTime(
        QDateTime(day, QTime(0, 0).addMSecs(static_cast<int>(fraction * 86400000.0))));
}

} // namespace

void TfrmDetail::btnGoGantDateClick() {
    if (GanttProc) {
        GanttProc->SetChartRange(dayNumberOf(dtpGantStart), dayNumberOf(dtpGantStop));
    }
}

void TfrmDetail::btnGoGantDate2Click() {
    if (GanttProc) {
        const TGanttRange range = GanttPeriodRange(
            dayNumberOf(dtpGantPoint), spePeriod->value(), cmbPeriod->currentIndex());
        GanttProc->SetChartRange(range.Start, range.Stop);
    }
}

void TfrmDetail::changeGanttRange(TGanttRange (*change)(const TGanttRange&, int), int value) {
    if (GanttProc) {
        const TGanttRange range
            = change({ GanttProc->ChartStart(), GanttProc->ChartStop() }, value);
        GanttProc->SetChartRange(range.Start, range.Stop);
    }
}

void TfrmDetail::GanttMoveClick(int days) {
    changeGanttRange(MoveGanttRange, days);
}

void TfrmDetail::GanttZoomClick(int days) {
    changeGanttRange(ZoomGanttRange, days);
}

void TfrmDetail::GanttZoomInOutClick(bool zoomIn) {
    changeGanttRange(
        [](const TGanttRange& range, int in) { return ZoomGanttRangeBy(range, in != 0); },
        zoomIn ? 1 : 0);
}

void TfrmDetail::SetGanttPointDate(double date) {
    setDayNumber(dtpGantPoint, date);
}

void TfrmDetail::ShowGanttTimeLine(double date) {
    lblTimeLine->setText(
        QLocale::c().toString(plat::ToQDate(date), QStringLiteral("dd MMMM yyyy (ddd)")));
}

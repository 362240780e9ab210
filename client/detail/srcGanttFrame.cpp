#include "client/detail/srcGanttFrame.h"

#include "platform/core/DateTimeQt.h"
#include "platform/ui/GanttChart.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QDateEdit* DatePicker(QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

QSpinBox* DaysBox(QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, 65535);
    return box;
}

} // namespace

TfrGantt::TfrGantt(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* body = new QHBoxLayout();
    body->setSpacing(2);
    buildEditPanel();
    body->addWidget(pnlGantEdit);
    phGant = new plat::GanttChart(this);
    // The chart's area is taller than the tree's beside it; its rows still follow the tree's
    // top row down to the tree's last page.
    phGant->SetTopReachesLastRow(true);
    // The window shows the menus of the area and the scale. The area's right-clicks reach
    // the chart itself, in the area's coordinates.
    phGant->setContextMenuPolicy(Qt::CustomContextMenu);
    phGant->ScaleBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(phGant, 1);
    layout->addLayout(body, 1);
}

void TfrGantt::buildEditPanel() {
    pnlGantEdit = new QWidget(this);
    auto* grid = new QGridLayout(pnlGantEdit);
    grid->setContentsMargins(2, 2, 2, 2);
    rdoGantTypeNone = new QRadioButton(QStringLiteral("None"), pnlGantEdit);
    rdoGantTypePeriod = new QRadioButton(QStringLiteral("Period"), pnlGantEdit);
    rdoGantTypePoint = new QRadioButton(QStringLiteral("Point"), pnlGantEdit);
    rdoGantTypeBlock = new QRadioButton(QStringLiteral("Period Block"), pnlGantEdit);
    lblGantPlanned = new QLabel(QStringLiteral("Planned"), pnlGantEdit);
    lblGantStart = new QLabel(QStringLiteral("Start"), pnlGantEdit);
    dtpGantTaskStart = DatePicker(pnlGantEdit);
    lblGantEnd = new QLabel(QStringLiteral("End"), pnlGantEdit);
    dtpGantTaskStop = DatePicker(pnlGantEdit);
    chkGantUseWorkDays = new QCheckBox(QStringLiteral("Working Days"), pnlGantEdit);
    seGantWorkingDays = DaysBox(pnlGantEdit);
    chkGantUseActual = new QCheckBox(QStringLiteral("Actual End"), pnlGantEdit);
    dtpGantActualEnd = DatePicker(pnlGantEdit);
    // A container without an actual end holds day 0: the box shows it empty, not as a date.
    dtpGantActualEnd->setMinimumDate(plat::ToQDate(0));
    dtpGantActualEnd->setSpecialValueText(QStringLiteral(" "));
    seGantActualDays = DaysBox(pnlGantEdit);
    btnGantTaskValues = new QToolButton(pnlGantEdit);
    btnGantTaskValues->setText(QStringLiteral("Apply All Values"));
    int row = 0;
    grid->addWidget(rdoGantTypeNone, row, 0);
    grid->addWidget(rdoGantTypePeriod, row++, 1);
    grid->addWidget(rdoGantTypePoint, row, 0);
    grid->addWidget(rdoGantTypeBlock, row++, 1);
    grid->addWidget(lblGantPlanned, row++, 0, 1, 2);
    grid->addWidget(lblGantStart, row, 0);
    grid->addWidget(dtpGantTaskStart, row++, 1);
    grid->addWidget(lblGantEnd, row, 0);
    grid->addWidget(dtpGantTaskStop, row++, 1);
    grid->addWidget(chkGantUseWorkDays, row, 0);
    grid->addWidget(seGantWorkingDays, row++, 1);
    grid->addWidget(chkGantUseActual, row, 0);
    grid->addWidget(dtpGantActualEnd, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Actual Days"), pnlGantEdit), row, 0);
    grid->addWidget(seGantActualDays, row++, 1);
    grid->addWidget(btnGantTaskValues, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
}

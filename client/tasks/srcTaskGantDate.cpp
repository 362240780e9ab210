#include "client/tasks/srcTaskGantDate.h"

#include "platform/core/DateTime.h"
#include "platform/core/DateTimeQt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int DefaultSpanDays = 30;

QDateEdit* MakePicker(QWidget* parent) {
    auto* picker = new QDateEdit(parent);
    picker->setDisplayFormat(QStringLiteral("dd/MMM/yy"));
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
    return picker;
}

} // namespace

TfrTaskGantDate::TfrTaskGantDate(QWidget* parent)
    : QWidget(parent)
    , Today(&plat::Now) {
    chkTaskGantDate = new QCheckBox(QStringLiteral("Gantt Chart Date is between "), this);
    dtpGantStart = MakePicker(this);
    lblDash = new QLabel(QStringLiteral("_"), this);
    dtpGantEnd = MakePicker(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chkTaskGantDate);
    layout->addWidget(dtpGantStart);
    layout->addWidget(lblDash);
    layout->addWidget(dtpGantEnd);
    layout->addStretch();
    connect(chkTaskGantDate, &QCheckBox::clicked, this, [this] { chkTaskGantDateClick(); });
}

void TfrTaskGantDate::chkTaskGantDateClick() {
    const bool on = chkTaskGantDate->isChecked();
    dtpGantStart->setEnabled(on);
    dtpGantEnd->setEnabled(on);
}

void TfrTaskGantDate::Reset() {
    chkTaskGantDate->setChecked(false);
    chkTaskGantDateClick();
}

void TfrTaskGantDate::SetRange(bool ticked, TDateTime start, TDateTime end) {
    chkTaskGantDate->setChecked(ticked);
    if (ticked) {
        dtpGantStart->setDate(plat::ToQDate(start));
        dtpGantEnd->setDate(plat::ToQDate(end));
    } else {
        const QDate today = plat::ToQDate(Today());
        dtpGantStart->setDate(today.addDays(-DefaultSpanDays));
        dtpGantEnd->setDate(today);
    }
    chkTaskGantDateClick();
}

TfrTaskGantDate::Range TfrTaskGantDate::GetRange() const {
    return { IsChecked(), plat::FromQDate(dtpGantStart->date()),
        plat::FromQDate(dtpGantEnd->date()) };
}

bool TfrTaskGantDate::IsChecked() const {
    return chkTaskGantDate->isChecked();
}

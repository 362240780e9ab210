/*
 * Ties two radio buttons, a kind box and two date pickers to the changed-date part of a search
 * option. LoadFrom or Reset sets the controls, the radio buttons decide which of them are enabled,
 * and SaveTo writes the state back.
 */
#include "client/tasks/srcChangedDateOption.h"

#include "client/tasks/srcNewTaskRules.h"
#include "client/tasks/srcSearchOption.h"
#include "platform/core/DateTime.h"
#include "platform/core/DateTimeQt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>

#include <cmath>

TChangedDateOption::TChangedDateOption(QRadioButton* kindRadio, QRadioButton* rangeRadio,
    QComboBox* kindBox, QDateEdit* startPicker, QDateEdit* endPicker, QObject* parent)
    : QObject(parent)
    , Now(&plat::Now)
    , kindRadio_(kindRadio)
    , rangeRadio_(rangeRadio)
    , kindBox_(kindBox)
    , startPicker_(startPicker)
    , endPicker_(endPicker) {
    // Qt emits clicked for user actions and not for setChecked, so code that checks a button must
    // call UpdateControls itself, as Reset and LoadFrom do.
    connect(kindRadio_, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(rangeRadio_, &QRadioButton::clicked, this, [this] { UpdateControls(); });
}

void TChangedDateOption::UpdateControls() {
    kindBox_->setEnabled(kindRadio_->isChecked());
    startPicker_->setEnabled(rangeRadio_->isChecked());
    endPicker_->setEnabled(rangeRadio_->isChecked());
}

uint8_t TChangedDateOption::GetKind() const {
    if (kindRadio_->isChecked()) {
        // A box without a current entry has index -1, which becomes kind 0 here.
        return static_cast<uint8_t>(std::max(0, kindBox_->currentIndex()));
    }
    return ckBetween;
}

void TChangedDateOption::Reset() {
    kindRadio_->setChecked(true);
    kindBox_->setCurrentIndex(0);
    UpdateControls();
}

void TChangedDateOption::LoadFrom(const TSearchOption& option) {
    if (option.ChangedKind == ckBetween) {
        rangeRadio_->setChecked(true);
        startPicker_->setDate(plat::ToQDate(option.ChangedFrom));
        endPicker_->setDate(plat::ToQDate(option.ChangedTo));
    } else {
        kindRadio_->setChecked(true);
        kindBox_->setCurrentIndex(option.ChangedKind);
        const QDate today = plat::ToQDate(Now());
        startPicker_->setDate(today);
        endPicker_->setDate(today);
    }
    UpdateControls();
}

// With a kind from the box, ChangedFrom and ChangedTo keep their earlier values; they count only
// with ckBetween.
void TChangedDateOption::SaveTo(TSearchOption& option) const {
    option.ChangedKind = GetKind();
    if (option.ChangedKind == ckBetween) {
        option.ChangedFrom = plat::FromQDate(startPicker_->date());
        option.ChangedTo = EndOfDay(plat::FromQDate(endPicker_->date()));
    }
}

#pragma once

#include "foundation/Unit_Strm.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QComboBox;
class QDateEdit;
class QRadioButton;
class TSearchOption;

// One set of changed-date controls: a kind box behind the first radio button, two day
// pickers behind the second. The controls stay the dialog's.
class TChangedDateOption : public QObject {
    Q_OBJECT
public:
    TChangedDateOption(QRadioButton* kindRadio, QRadioButton* rangeRadio, QComboBox* kindBox,
        QDateEdit* startPicker, QDateEdit* endPicker, QObject* parent = nullptr);

    void UpdateControls();
    // The box's index behind the first radio button, else the picked range's kind.
    uint8_t GetKind() const;
    void Reset();
    void LoadFrom(const TSearchOption& option);
    // The picked range runs from the start of the first day to the end of the second.
    void SaveTo(TSearchOption& option) const;

    // The local clock unless a test sets another.
    std::function<TDateTime()> Now;

private:
    QRadioButton* kindRadio_;
    QRadioButton* rangeRadio_;
    QComboBox* kindBox_;
    QDateEdit* startPicker_;
    QDateEdit* endPicker_;
};

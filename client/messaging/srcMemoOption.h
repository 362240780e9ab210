/*
 * Declares the options dialog for a memo window, the table of colour presets and the two
 * conversions between slider position and alpha. A caller fills the controls with LoadFromMemo and
 * writes them back with SaveToMemo. The click and change handlers are public, as are the controls,
 * so code outside the class can drive the dialog without real mouse events.
 */
#pragma once

#include "platform/core/DateTime.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class TfrmMemo;

// The colour presets of the options dialog: background and font colour values.
struct TMemoPreset {
    int32_t Back;
    int32_t Font;
};
extern const std::array<TMemoPreset, 10> MemoPresets;

// Alpha from the transparency position (0 to 10) and back; positions outside are clamped.
int AlphaOfTransparency(int position);
int TransparencyOfAlpha(int alpha);

// "Memo Options": the look and the alarm of one memo window, applied to it on OK.
class TfrmMemoOption : public QDialog {
    Q_OBJECT
public:
    // The clock is passed in as a function, so a caller can give the dialog a time other than that
    // of plat::Now. A non-null owner becomes the Qt parent and deletes the dialog with itself.
    explicit TfrmMemoOption(
        QWidget* owner = nullptr, std::function<plat::TDateTime()> clock = plat::Now);

    void LoadFromMemo(const TfrmMemo& window);
    // Being const, this can change the window it is given but not the colours held here.
    void SaveToMemo(TfrmMemo& window) const;

    void btnOKClick();
    void pnlColor1Click(int preset);
    void pnlFontColorClick(QPushButton* panel);
    void chkActiveClick();
    void cmbAlarmTypeChange();
    void rdoAlarmDayClick();
    void chkAllWeekdaysClick();
    void chkWeekdaysClick();
    void chkWeekendClick();
    void chkAllMonthsClick();

    // The colour panels' values.
    int32_t FontColor() const { return fontColor_; }
    int32_t BackColor() const { return backColor_; }

    QPushButton* btnOK;
    QPushButton* btnCancel;
    QTabWidget* pcOption;
    QWidget* pgGeneral;
    QWidget* pgAlarm;
    std::array<QPushButton*, 10> pnlColor {};
    QPushButton* pnlFontColor;
    QPushButton* pnlBgColor;
    QSlider* tbTransparent;
    QCheckBox* cbOnTop;
    QColorDialog* ColorDialog1;
    QCheckBox* chkActive;
    QLabel* lblAlarmDate;
    QDateEdit* dtpAlarmDate;
    QLabel* lblAlarmTime;
    QTimeEdit* dtpAlarmTime;
    QLabel* lblAlarmType;
    QComboBox* cmbAlarmType;
    QGroupBox* gbAlarm;
    QStackedWidget* nbcAlarm;
    QSpinBox* seAlarmWeekInterval;
    QCheckBox* chkAllWeekdays;
    QCheckBox* chkWeekdays;
    QCheckBox* chkWeekend;
    std::array<QCheckBox*, 7> chkDays {}; // chkMon ... chkSun
    QRadioButton* rdoAlarmDay;
    QSpinBox* seAlarmDay;
    QRadioButton* rdoAlarmWeekday;
    QComboBox* cmbAlarmWOrder;
    QComboBox* cmbAlarmWeekday;
    QCheckBox* chkAllMonths;
    // Indexed from zero, so the box for month 3 is chkMonths[2]; chkDays likewise starts with
    // Monday at 0.
    std::array<QCheckBox*, 12> chkMonths {}; // chkJan ... chkDec

private:
    void setFontColor(int32_t color);
    void setBackColor(int32_t color);
    plat::TDateTime pickedStart() const;

    std::function<plat::TDateTime()> clock_;
    // The colours are kept as plain values beside the panels, and FontColor() and BackColor()
    // return these fields without reading a widget.
    int32_t fontColor_ = 0;
    int32_t backColor_ = 0;
};

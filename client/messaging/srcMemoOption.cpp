/*
 * Builds the memo options dialog and carries settings between its controls and a memo window.
 * LoadFromMemo fills the controls before the dialog runs and SaveToMemo writes them back after it
 * is accepted, so a rejected dialog leaves the window unchanged. The two colours live in fields
 * with buttons as their swatches; the other settings live in the controls themselves. Which alarm
 * controls are enabled or shown follows from the Active box, the type list and the two monthly
 * radio buttons, and code that sets these must run their handlers itself.
 */
#include "client/messaging/srcMemoOption.h"

#include "client/messaging/srcMemoForm.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "foundation/srcConfFile.h"
#include "platform/core/DateTimeQt.h"
#include "platform/ui/ColorValue.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The order is that of the numbered buttons: entry 0 belongs to button 1. The constructor's loop
// counts to ten, and entry 0 also gives the dialog's first background.
const std::array<TMemoPreset, 10> MemoPresets = { {
    { 0x00D2EBFF, 0 },
    { 0x00CFFFEE, 0 },
    { 0x00D9D9FF, 0 },
    { 0x00E9FFDB, 0 },
    { 0x00FFDDDF, 0 },
    { 0x00FFFEDD, 0 },
    { 0x00FFE5F9, 0 },
    { 0x00D4FFFB, 0 },
    { 0x00804000, 0x00FFFFFF },
    { 0, 0x00FFFFFF },
} };

// Position 0 is the faintest note and 10 the solid one: 0 gives 55, 4 gives 135 and 10 gives 255.
// The clamp keeps the result in that range for any position.
int AlphaOfTransparency(int position) {
    return std::clamp(position, 0, 10) * 20 + 55;
}

// The reverse of AlphaOfTransparency, taken to the nearest step: alpha 200 gives 7.25, so position
// 7, which stands for 195. Alpha values below 55 end at position 0.
int TransparencyOfAlpha(int alpha) {
    return std::clamp(static_cast<int>(std::nearbyint((alpha - 55) / 20.0)), 0, 10);
}

namespace {

// The order fixes what each place in chkDays and in the weekday mask means, Monday first. The
// weekday and weekend shortcuts rely on it too.
const char* const DayNames[7] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };

QString Swatch(int32_t color) {
    return QStringLiteral("background-color: %1; border: 1px solid #808080;")
        .arg(plat::ColorFromValue(color).name());
}

} // namespace

// The controls are made first, then given defaults, then connected, and only then are the state
// handlers run, since those use controls from the whole alarm page. The clock is kept for
// btnOKClick; it must be callable when an active "Once" alarm is confirmed.
TfrmMemoOption::TfrmMemoOption(QWidget* owner, std::function<plat::TDateTime()> clock)
    : QDialog(owner)
    , clock_(std::move(clock)) {
    setWindowTitle(QStringLiteral("Memo Options"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(325, 331);

    auto* layout = new QVBoxLayout(this);
    pcOption = new QTabWidget(this);
    layout->addWidget(pcOption, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // General.
    pgGeneral = new QWidget;
    auto* general = new QVBoxLayout(pgGeneral);
    general->addWidget(new QLabel(QStringLiteral("Colors"), pgGeneral));
    auto* presets = new QGridLayout;
    for (int i = 0; i < 10; ++i) {
        auto* panel = new QPushButton(QString::number(i + 1), pgGeneral);
        panel->setObjectName(QStringLiteral("pnlColor%1").arg(i + 1));
        panel->setFixedSize(28, 24);
        panel->setStyleSheet(Swatch(MemoPresets[i].Back)
            + QStringLiteral("color: %1;").arg(plat::ColorFromValue(MemoPresets[i].Font).name()));
        // Five to a row: i = 7 lands in row 1, column 2. The click handler captures i by value, so
        // each button keeps its own preset.
        presets->addWidget(panel, i / 5, i % 5);
        pnlColor[i] = panel;
        connect(panel, &QPushButton::clicked, this, [this, i] { pnlColor1Click(i); });
    }
    general->addLayout(presets);
    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel(QStringLiteral("Font :"), pgGeneral));
    pnlFontColor = new QPushButton(pgGeneral);
    pnlFontColor->setFixedSize(40, 22);
    colours->addWidget(pnlFontColor);
    colours->addWidget(new QLabel(QStringLiteral("BG :"), pgGeneral));
    pnlBgColor = new QPushButton(pgGeneral);
    pnlBgColor->setFixedSize(40, 22);
    colours->addWidget(pnlBgColor);
    colours->addStretch(1);
    general->addLayout(colours);
    auto* transparency = new QHBoxLayout;
    transparency->addWidget(new QLabel(QStringLiteral("Transparency :"), pgGeneral));
    tbTransparent = new QSlider(Qt::Horizontal, pgGeneral);
    // The same ten steps that AlphaOfTransparency and TransparencyOfAlpha work with; a change here
    // needs both of them changed.
    tbTransparent->setRange(0, 10);
    tbTransparent->setTickPosition(QSlider::TicksBelow);
    transparency->addWidget(tbTransparent, 1);
    general->addLayout(transparency);
    cbOnTop = new QCheckBox(QStringLiteral("Always Top"), pgGeneral);
    general->addWidget(cbOnTop);
    general->addStretch(1);
    // One picker serves both the font and the background button.
    ColorDialog1 = new QColorDialog(this);
    // The page was made without a parent; the tab widget takes it over here.
    pcOption->addTab(pgGeneral, QStringLiteral("General"));

    // Alarm.
    pgAlarm = new QWidget;
    auto* alarm = new QVBoxLayout(pgAlarm);
    chkActive = new QCheckBox(QStringLiteral("Active"), pgAlarm);
    alarm->addWidget(chkActive);
    auto* when = new QGridLayout;
    lblAlarmDate = new QLabel(QStringLiteral("Start Date :"), pgAlarm);
    dtpAlarmDate = new QDateEdit(pgAlarm);
    // The C locale keeps day and month names in English whatever the system's language.
    dtpAlarmDate->setLocale(QLocale::c());
    dtpAlarmDate->setDisplayFormat(QStringLiteral("ddd, dd/MMM/yyyy"));
    dtpAlarmDate->setCalendarPopup(true);
    lblAlarmTime = new QLabel(QStringLiteral("Alarm Time :"), pgAlarm);
    dtpAlarmTime = new QTimeEdit(pgAlarm);
    dtpAlarmTime->setLocale(QLocale::c());
    dtpAlarmTime->setDisplayFormat(QStringLiteral("HH:mm"));
    lblAlarmType = new QLabel(QStringLiteral("Type :"), pgAlarm);
    cmbAlarmType = new QComboBox(pgAlarm);
    // The positions carry meaning: loading, saving and the check on OK all take 0 as once, 1 as
    // weekly and 2 as monthly.
    cmbAlarmType->addItems({ QStringLiteral("Once"), QStringLiteral("Weekly"),
        QStringLiteral("Monthly") });
    when->addWidget(lblAlarmDate, 0, 0);
    when->addWidget(dtpAlarmDate, 0, 1);
    when->addWidget(lblAlarmTime, 1, 0);
    when->addWidget(dtpAlarmTime, 1, 1);
    when->addWidget(lblAlarmType, 2, 0);
    when->addWidget(cmbAlarmType, 2, 1);
    alarm->addLayout(when);
    gbAlarm = new QGroupBox(pgAlarm);
    auto* group = new QVBoxLayout(gbAlarm);
    // Page 0 will be weekly and page 1 monthly, in the order they are added below. "Once" has no
    // page; the group box is hidden for it.
    nbcAlarm = new QStackedWidget(gbAlarm);
    group->addWidget(nbcAlarm);
    alarm->addWidget(gbAlarm);
    alarm->addStretch(1);

    auto* weekly = new QWidget;
    auto* weeklyLayout = new QVBoxLayout(weekly);
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(QStringLiteral("Every "), weekly));
    seAlarmWeekInterval = new QSpinBox(weekly);
    // The upper limit fits the byte SaveToMemo stores, and a stored 0 shows as 1.
    seAlarmWeekInterval->setRange(1, 200);
    every->addWidget(seAlarmWeekInterval);
    every->addWidget(new QLabel(QStringLiteral("Week(s) on"), weekly));
    every->addStretch(1);
    weeklyLayout->addLayout(every);
    auto* shortcuts = new QHBoxLayout;
    chkAllWeekdays = new QCheckBox(QStringLiteral("All"), weekly);
    chkWeekdays = new QCheckBox(QStringLiteral("Weekdays"), weekly);
    chkWeekend = new QCheckBox(QStringLiteral("Weekend"), weekly);
    shortcuts->addWidget(chkAllWeekdays);
    shortcuts->addWidget(chkWeekdays);
    shortcuts->addWidget(chkWeekend);
    shortcuts->addStretch(1);
    weeklyLayout->addLayout(shortcuts);
    auto* days = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        chkDays[i] = new QCheckBox(QString::fromLatin1(DayNames[i]), weekly);
        chkDays[i]->setObjectName(QStringLiteral("chk%1").arg(QString::fromLatin1(DayNames[i])));
        days->addWidget(chkDays[i], i / 4, i % 4);
    }
    weeklyLayout->addLayout(days);
    weeklyLayout->addStretch(1);
    nbcAlarm->addWidget(weekly);

    auto* monthly = new QWidget;
    auto* monthlyLayout = new QVBoxLayout(monthly);
    auto* onDay = new QHBoxLayout;
    // The two radio buttons share a parent, so Qt lets only one of them be checked; SaveToMemo
    // needs to ask just the first.
    rdoAlarmDay = new QRadioButton(QStringLiteral("Day"), monthly);
    seAlarmDay = new QSpinBox(monthly);
    seAlarmDay->setRange(1, 31);
    onDay->addWidget(rdoAlarmDay);
    onDay->addWidget(seAlarmDay);
    onDay->addWidget(new QLabel(QStringLiteral("of the month(s)"), monthly));
    onDay->addStretch(1);
    monthlyLayout->addLayout(onDay);
    auto* onWeekday = new QHBoxLayout;
    rdoAlarmWeekday = new QRadioButton(QStringLiteral("The"), monthly);
    cmbAlarmWOrder = new QComboBox(monthly);
    // The position is stored as it is, 0 to 4, unlike the weekday beside it, which is stored
    // counting from 1.
    cmbAlarmWOrder->addItems({ QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"),
        QStringLiteral("4th"), QStringLiteral("last") });
    cmbAlarmWeekday = new QComboBox(monthly);
    cmbAlarmWeekday->addItems({ QStringLiteral("Monday"), QStringLiteral("Tuesday"),
        QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
        QStringLiteral("Saturday"), QStringLiteral("Sunday") });
    onWeekday->addWidget(rdoAlarmWeekday);
    onWeekday->addWidget(cmbAlarmWOrder);
    onWeekday->addWidget(cmbAlarmWeekday);
    onWeekday->addWidget(new QLabel(QStringLiteral("of the month(s)"), monthly));
    monthlyLayout->addLayout(onWeekday);
    chkAllMonths = new QCheckBox(QStringLiteral("All"), monthly);
    monthlyLayout->addWidget(chkAllMonths);
    auto* months = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        // Month names count from 1, the boxes from 0: i = 11 asks for month 12 and goes to row 1,
        // column 5.
        chkMonths[i] = new QCheckBox(QString::fromLatin1(plat::ShortMonthName(i + 1)), monthly);
        chkMonths[i]->setObjectName(
            QStringLiteral("chk%1").arg(QString::fromLatin1(plat::ShortMonthName(i + 1))));
        months->addWidget(chkMonths[i], i / 6, i % 6);
    }
    monthlyLayout->addLayout(months);
    monthlyLayout->addStretch(1);
    nbcAlarm->addWidget(monthly);
    pcOption->addTab(pgAlarm, QStringLiteral("Alarm"));

    // FormCreate: the general page first.
    pcOption->setCurrentIndex(0);
    rdoAlarmDay->setChecked(true);
    setFontColor(0);
    setBackColor(MemoPresets[0].Back);

    connect(btnOK, &QPushButton::clicked, this, &TfrmMemoOption::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(pnlFontColor, &QPushButton::clicked, this, [this] { pnlFontColorClick(pnlFontColor); });
    connect(pnlBgColor, &QPushButton::clicked, this, [this] { pnlFontColorClick(pnlBgColor); });
    // Qt sends clicked for the user's clicks but not for setChecked, so changes made in code do
    // not reach these handlers. The type list's currentIndexChanged does fire for changes made in
    // code.
    connect(chkActive, &QCheckBox::clicked, this, &TfrmMemoOption::chkActiveClick);
    connect(cmbAlarmType, &QComboBox::currentIndexChanged, this,
        &TfrmMemoOption::cmbAlarmTypeChange);
    connect(rdoAlarmDay, &QRadioButton::clicked, this, &TfrmMemoOption::rdoAlarmDayClick);
    connect(rdoAlarmWeekday, &QRadioButton::clicked, this, &TfrmMemoOption::rdoAlarmDayClick);
    connect(chkAllWeekdays, &QCheckBox::clicked, this, &TfrmMemoOption::chkAllWeekdaysClick);
    connect(chkWeekdays, &QCheckBox::clicked, this, &TfrmMemoOption::chkWeekdaysClick);
    connect(chkWeekend, &QCheckBox::clicked, this, &TfrmMemoOption::chkWeekendClick);
    connect(chkAllMonths, &QCheckBox::clicked, this, &TfrmMemoOption::chkAllMonthsClick);
    // Brings the controls in line with the defaults: with the alarm off, date, time and type are
    // disabled and the group box is hidden.
    chkActiveClick();
    rdoAlarmDayClick();
    // At the screen's centre, not over the memo it edits as a dialog of the memo would be.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        // The dialog is not shown yet and may need more room than its set size. Centring the
        // larger of the two keeps it in the middle once it has grown.
        QRect place(QPoint(), size().expandedTo(minimumSizeHint()));
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

// SaveToMemo reads the field, not the button, so the two must change together; the same holds for
// setBackColor.
void TfrmMemoOption::setFontColor(int32_t color) {
    fontColor_ = color;
    pnlFontColor->setStyleSheet(Swatch(color));
}

void TfrmMemoOption::setBackColor(int32_t color) {
    backColor_ = color;
    pnlBgColor->setStyleSheet(Swatch(color));
}

void TfrmMemoOption::LoadFromMemo(const TfrmMemo& window) {
    setFontColor(window.FontColor());
    setBackColor(window.BackColor());
    // An alpha between two steps shows as the nearest one, and accepting the dialog then writes
    // that step's value.
    tbTransparent->setValue(TransparencyOfAlpha(window.Alpha()));
    cbOnTop->setChecked(window.OnTop);
    const TMemoAlarm& alarm = window.Alarm;
    chkActive->setChecked(alarm.Active);
    const plat::DateTimeParts start = plat::DecodeDateTime(alarm.Start);
    dtpAlarmDate->setDate(QDate(start.year, start.month, start.day));
    dtpAlarmTime->setTime(QTime(start.hour, start.minute));
    {
        // Kinds 2 and 3 both show as monthly. The signal is blocked because chkActiveClick below
        // sets the visible page once everything is filled in.
        const QSignalBlocker block(cmbAlarmType);
        cmbAlarmType->setCurrentIndex(alarm.Kind == 0 ? 0 : alarm.Kind == 1 ? 1 : 2);
    }
    seAlarmWeekInterval->setValue(alarm.WeekInterval);
    for (int i = 0; i < 7; ++i) {
        // A mask that is too short leaves the remaining days unticked: "TFT" ticks Monday and
        // Wednesday only.
        chkDays[i]->setChecked(
            static_cast<size_t>(i) < alarm.WeekdayMask.size() && alarm.WeekdayMask[i] == 'T');
    }
    (alarm.Kind == 3 ? rdoAlarmWeekday : rdoAlarmDay)->setChecked(true);
    seAlarmDay->setValue(alarm.DayOfMonth);
    // Clamped so that a stored value outside the list still selects an entry.
    cmbAlarmWOrder->setCurrentIndex(std::clamp<int>(alarm.WeekOrder, 0, 4));
    // Stored weekdays run from 1 for Monday to 7 for Sunday. A stored 0 would give -1 and is taken
    // to Monday.
    cmbAlarmWeekday->setCurrentIndex(std::clamp<int>(alarm.Weekday - 1, 0, 6));
    for (int i = 0; i < 12; ++i) {
        chkMonths[i]->setChecked(
            static_cast<size_t>(i) < alarm.MonthMask.size() && alarm.MonthMask[i] == 'T');
    }
    // The boxes were set in code, which sends no clicked signal, so the dependent controls are
    // updated by hand. chkActiveClick also brings up the page for the type.
    chkActiveClick();
    rdoAlarmDayClick();
}

plat::TDateTime TfrmMemoOption::pickedStart() const {
    const QTime time = dtpAlarmTime->time();
    // The time is added as a fraction of a day, with 1440 minutes to the day: 13:30 is 810
    // minutes, so 0.5625. Seconds are left out.
    return plat::FromQDate(dtpAlarmDate->date()) + (time.hour() * 60 + time.minute()) / 1440.0;
}

// Writes to the window only, not to its memo head. On-top is just noted in the field here;
// btnOptionClick applies it afterwards.
void TfrmMemoOption::SaveToMemo(TfrmMemo& window) const {
    window.SetColors(fontColor_, backColor_);
    window.SetAlpha(AlphaOfTransparency(tbTransparent->value()));
    window.OnTop = cbOnTop->isChecked();
    TMemoAlarm& alarm = window.Alarm;
    alarm.Active = chkActive->isChecked();
    alarm.Start = pickedStart();
    const int type = cmbAlarmType->currentIndex();
    // Monthly splits in two: 2 is a day of the month, 3 an ordered weekday such as the 2nd
    // Tuesday.
    alarm.Kind = type == 0 ? 0 : type == 1 ? 1 : rdoAlarmDay->isChecked() ? 2 : 3;
    // The details below are stored whatever the kind, so weekly and monthly choices survive a
    // switch to another type.
    alarm.WeekInterval = static_cast<uint8_t>(seAlarmWeekInterval->value());
    // Emptied first, because the loop appends. The result has seven letters, Monday first: a
    // weekend alarm gives "FFFFFTT".
    alarm.WeekdayMask.clear();
    for (const QCheckBox* day : chkDays) {
        alarm.WeekdayMask += day->isChecked() ? 'T' : 'F';
    }
    alarm.DayOfMonth = static_cast<uint8_t>(seAlarmDay->value());
    alarm.WeekOrder = static_cast<uint8_t>(cmbAlarmWOrder->currentIndex());
    // Turns the list position back into the 1 to 7 that LoadFromMemo expects.
    alarm.Weekday = static_cast<uint8_t>(cmbAlarmWeekday->currentIndex() + 1);
    // Twelve letters, January first, built in the same way.
    alarm.MonthMask.clear();
    for (const QCheckBox* month : chkMonths) {
        alarm.MonthMask += month->isChecked() ? 'T' : 'F';
    }
}

void TfrmMemoOption::btnOKClick() {
    // Only an active "Once" alarm must lie ahead; weekly and monthly ones may start in the past.
    // The start has whole minutes and an equal time is refused, so at 10:15:30 a pick of 10:15 is
    // already past.
    if (chkActive->isChecked() && cmbAlarmType->currentIndex() == 0
        && pickedStart() <= clock_()) {
        ShowMessageBox(QStringLiteral("Please change alaram date, it is already past date"),
            QString::fromLatin1(CaptionError), MB_ICONSTOP);
        // Leads the user to the date to change, as OK may have been pressed on the other page. The
        // dialog stays open because accept is not reached.
        pcOption->setCurrentWidget(pgAlarm);
        dtpAlarmDate->setFocus();
        return;
    }
    accept();
}

void TfrmMemoOption::pnlColor1Click(int preset) {
    if (preset < 0 || preset >= static_cast<int>(MemoPresets.size())) {
        return;
    }
    // A preset sets both colours, replacing ones picked by hand. The window itself changes only in
    // SaveToMemo.
    setFontColor(MemoPresets[preset].Font);
    setBackColor(MemoPresets[preset].Back);
}

void TfrmMemoOption::pnlFontColorClick(QPushButton* panel) {
    // Serves both colour buttons; any panel other than the font one counts as background.
    const bool font = panel == pnlFontColor;
    ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    ColorDialog1->setCurrentColor(plat::ColorFromValue(font ? fontColor_ : backColor_));
    // Without a client configuration the picker still works; its custom colours are just not
    // loaded or saved.
    const TConfFiles* files = ClientConfig ? ClientConfig->ConfFiles.get() : nullptr;
    if (files != nullptr) {
        files->LoadCustomColors();
    }
    const bool chosen = ColorDialog1->exec() == QDialog::Accepted;
    // Saved before the answer is looked at, so custom colours set up in a cancelled picker are
    // kept too.
    if (files != nullptr) {
        files->SaveCustomColors();
    }
    if (!chosen) {
        return;
    }
    const int32_t color = plat::ValueFromColor(ColorDialog1->selectedColor());
    font ? setFontColor(color) : setBackColor(color);
}

// Enables the date, time and type controls by the Active box. The group box depends on the type as
// well, so with the alarm on that decision is left to cmbAlarmTypeChange.
void TfrmMemoOption::chkActiveClick() {
    const bool active = chkActive->isChecked();
    for (QWidget* control : { static_cast<QWidget*>(lblAlarmDate), static_cast<QWidget*>(dtpAlarmDate),
             static_cast<QWidget*>(lblAlarmTime), static_cast<QWidget*>(dtpAlarmTime),
             static_cast<QWidget*>(lblAlarmType), static_cast<QWidget*>(cmbAlarmType) }) {
        control->setEnabled(active);
    }
    if (active) {
        cmbAlarmTypeChange();
    } else {
        gbAlarm->hide();
    }
}

void TfrmMemoOption::cmbAlarmTypeChange() {
    // The type list also signals changes made in code, and with the alarm off the group box must
    // stay hidden.
    if (!chkActive->isChecked()) {
        return;
    }
    const int type = cmbAlarmType->currentIndex();
    if (type == 0) {
        gbAlarm->hide();
        return;
    }
    // "Once" has no page, so the list is one ahead of the stack: type 1 shows page 0 and type 2
    // page 1.
    nbcAlarm->setCurrentIndex(type == 1 ? 0 : 1);
    gbAlarm->show();
}

// Connected to both radio buttons, so it asks which one is checked and not which was clicked. A
// disabled control keeps its value, and SaveToMemo still stores it.
void TfrmMemoOption::rdoAlarmDayClick() {
    const bool day = rdoAlarmDay->isChecked();
    seAlarmDay->setEnabled(day);
    cmbAlarmWOrder->setEnabled(!day);
    cmbAlarmWeekday->setEnabled(!day);
}

// The shortcut works one way: it copies its own state to the seven days, while ticking a day by
// hand leaves it as it is. The memo stores only the days.
void TfrmMemoOption::chkAllWeekdaysClick() {
    for (QCheckBox* day : chkDays) {
        day->setChecked(chkAllWeekdays->isChecked());
    }
}

void TfrmMemoOption::chkWeekdaysClick() {
    // Places 0 to 4 are Monday to Friday; Saturday and Sunday keep their state.
    for (int i = 0; i < 5; ++i) {
        chkDays[i]->setChecked(chkWeekdays->isChecked());
    }
}

void TfrmMemoOption::chkWeekendClick() {
    // Places 5 and 6 are Saturday and Sunday. Unticking the shortcut clears both.
    for (int i = 5; i < 7; ++i) {
        chkDays[i]->setChecked(chkWeekend->isChecked());
    }
}

// Like the shortcut for all days, this overwrites each month, and the box itself is not stored.
void TfrmMemoOption::chkAllMonthsClick() {
    for (QCheckBox* month : chkMonths) {
        month->setChecked(chkAllMonths->isChecked());
    }
}

/*
 * Checks the options dialog of a memo against a real memo window: what it loads, what it writes
 * back, which controls it enables and when OK is refused. Most tests build the dialog on the
 * fixture's window and call its handlers directly, without running it, so values pass from window
 * to dialog by LoadFromMemo and back by SaveToMemo. The last test goes through the window's own
 * option button and answers the dialog from a timer. Where the time matters, the dialog gets the
 * fixture's clock, which now_ sets.
 */
#include "client/messaging/srcMemoOption.h"
#include "tests/client/MemoFixture.h"
#include "tests/client/TextLines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>

using namespace memotest;

namespace {

class GuiMemoOptionTest : public MemoSession {
protected:
    // The base class is built first, so proc_ exists when the window takes it; the destructor
    // deletes the window before the base's members go.
    GuiMemoOptionTest()
        : window_(new TfrmMemo(*proc_)) { }
    ~GuiMemoOptionTest() override { delete window_; }

    // Fills in the fields of the other kinds as well, with values that differ from a blank alarm,
    // so one that is lost on the way shows up in the comparison. Weekday 4 is Thursday and
    // WeekOrder 4 is the last one in the month.
    TMemoAlarm Kind(uint8_t kind) const {
        TMemoAlarm alarm;
        alarm.Active = true;
        alarm.Kind = kind;
        alarm.Start = At(2030, 2, 14, 7, 45);
        alarm.WeekInterval = 3;
        alarm.WeekdayMask = "TFTFFFT";
        alarm.DayOfMonth = 28;
        alarm.Weekday = 4;
        alarm.WeekOrder = 4;
        alarm.MonthMask = "TFFFFFFFFFFT";
        return alarm;
    }

    TfrmMemo* window_;
};

} // namespace

TEST_F(GuiMemoOptionTest, OpensAtTheScreensCentreNotOverItsMemo) {
    // The memo sits near the top left corner, so a dialog centred on it would miss the screen's
    // centre by far more than the two pixels allowed for rounding.
    window_->setGeometry(40, 60, 250, 250);
    window_->show();
    TfrmMemoOption dialog(window_);
    const QRect screen = window_->screen()->availableGeometry();
    EXPECT_LE((dialog.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(GuiMemoOptionTest, LoadThenSaveKeepsEveryAlarmKind) {
    for (uint8_t kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(int(kind));
        window_->Alarm = Kind(kind);
        window_->SetColors(0x00FFFFFF, 0x00804000);
        // With ten equal steps from 55 to 255, 175 lies on slider position 6 (55 + 6 * 20), so it
        // comes back exactly.
        window_->SetAlpha(175);
        window_->OnTop = kind % 2 == 0;
        TfrmMemoOption dialog(window_, proc_->Clock);
        dialog.LoadFromMemo(*window_);
        // The alarm and the colours are wiped between loading and saving, so the values found
        // afterwards must have come from the dialog.
        window_->Alarm = {};
        window_->SetColors(0, 0);
        dialog.SaveToMemo(*window_);
        TMemoAlarm expected = Kind(kind);
        EXPECT_NEAR(window_->Alarm.Start, expected.Start, 1e-7);
        // Start has passed the tolerance above, so it is copied over to let the whole alarms be
        // compared for equality.
        expected.Start = window_->Alarm.Start;
        EXPECT_EQ(window_->Alarm, expected);
        EXPECT_EQ(window_->FontColor(), 0x00FFFFFF);
        EXPECT_EQ(window_->BackColor(), 0x00804000);
        EXPECT_EQ(window_->Alpha(), 175);
        EXPECT_EQ(window_->OnTop, kind % 2 == 0);
    }
}

TEST_F(GuiMemoOptionTest, MonthlyOnAWeekdayOpensOnTheWeekdayChoice) {
    window_->Alarm = Kind(3);
    TfrmMemoOption dialog(window_, proc_->Clock);
    dialog.LoadFromMemo(*window_);
    EXPECT_EQ(dialog.cmbAlarmType->currentText(), QStringLiteral("Monthly"));
    // The alarm also holds DayOfMonth 28, but kind 3 goes by week order and weekday, so the day
    // box is off and the order box is on.
    EXPECT_TRUE(dialog.rdoAlarmWeekday->isChecked());
    EXPECT_FALSE(dialog.seAlarmDay->isEnabled());
    EXPECT_TRUE(dialog.cmbAlarmWOrder->isEnabled());
    EXPECT_EQ(dialog.cmbAlarmWOrder->currentText(), QStringLiteral("last"));
    EXPECT_EQ(dialog.cmbAlarmWeekday->currentText(), QStringLiteral("Thursday"));
    // The dialog is never shown, so isVisible() would be false whatever the state; isHidden()
    // tells what was hidden on purpose.
    EXPECT_FALSE(dialog.gbAlarm->isHidden());
    EXPECT_EQ(dialog.nbcAlarm->currentIndex(), 1);
    EXPECT_EQ(dialog.pcOption->currentWidget(), dialog.pgGeneral);

    // The loaded alarm was active, so this click turns it off.
    dialog.chkActive->click();
    EXPECT_TRUE(dialog.gbAlarm->isHidden());
    EXPECT_FALSE(dialog.cmbAlarmType->isEnabled());
    EXPECT_FALSE(dialog.dtpAlarmDate->isEnabled());
}

TEST_F(GuiMemoOptionTest, OnceAlarmInThePastIsRefusedWeeklyIsNot) {
    // The clock stands 20 seconds into the minute: 14:10 means 14:10:00 and is past, 14:11 is
    // still ahead. A weekly alarm at 14:05 comes round again, so it is accepted.
    now_ = At(2030, 1, 7, 14, 10, 20);
    const struct {
        const char* name;
        int type;
        int hour, minute;
        bool accepted;
    } cases[] = {
        { "once, five minutes ago", 0, 14, 5, false },
        { "once, this minute", 0, 14, 10, false },
        { "once, next minute", 0, 14, 11, true },
        { "weekly, five minutes ago", 1, 14, 5, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMemoOption dialog(window_, proc_->Clock);
        dialog.chkActive->setChecked(true);
        // setChecked() emits no clicked(), so the handler is called by hand.
        dialog.chkActiveClick();
        dialog.cmbAlarmType->setCurrentIndex(c.type);
        dialog.dtpAlarmDate->setDate(QDate(2030, 1, 7));
        dialog.dtpAlarmTime->setTime(QTime(c.hour, c.minute));
        const size_t boxes = boxes_.Boxes().size();
        dialog.btnOKClick();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(BoxesSince(boxes),
            c.accepted ? Lines {}
                       : Lines { "Please change alaram date, it is already past date" });
        if (!c.accepted) {
            EXPECT_EQ(dialog.pcOption->currentWidget(), dialog.pgAlarm);
        }
    }
}

TEST_F(GuiMemoOptionTest, DayShortcutsPresetsAndTransparency) {
    TfrmMemoOption dialog(window_, proc_->Clock);
    const auto ticked = [&] {
        std::string days;
        for (const QCheckBox* day : dialog.chkDays) {
            days += day->isChecked() ? 'T' : 'F';
        }
        return days;
    };
    // The weekdays are the first five boxes and the weekend the last two. The shortcuts add to
    // each other, hence seven ticks after the second; the second click on the box for all days
    // clears them.
    dialog.chkWeekdays->click();
    EXPECT_EQ(ticked(), "TTTTTFF");
    dialog.chkWeekend->click();
    EXPECT_EQ(ticked(), "TTTTTTT");
    dialog.chkAllWeekdays->click();
    dialog.chkAllWeekdays->click();
    EXPECT_EQ(ticked(), "FFFFFFF");
    dialog.chkAllMonths->click();
    for (const QCheckBox* month : dialog.chkMonths) {
        EXPECT_TRUE(month->isChecked());
    }

    dialog.pnlColor[8]->click();
    EXPECT_EQ(dialog.BackColor(), 0x00804000);
    EXPECT_EQ(dialog.FontColor(), 0x00FFFFFF);
    for (const auto& [position, alpha] : { std::pair { 0, 55 }, std::pair { 10, 255 } }) {
        dialog.tbTransparent->setValue(position);
        dialog.SaveToMemo(*window_);
        EXPECT_EQ(window_->Alpha(), alpha);
    }
    // A stored alpha below the range shows as the first position.
    window_->SetAlpha(0);
    dialog.LoadFromMemo(*window_);
    EXPECT_EQ(dialog.tbTransparent->value(), 0);
    // The conversion clamps by itself: 0 lies under 55 and gives position 0, 300 lies over 255 and
    // gives 10.
    EXPECT_EQ(TransparencyOfAlpha(0), 0);
    EXPECT_EQ(TransparencyOfAlpha(300), 10);
}

// OK in the window's options: the look applies and the memo counts as changed.
TEST_F(GuiMemoOptionTest, OkAppliesTheDialogToTheWindow) {
    // btnOptionClick() comes back after the dialog has closed, so the answer has to come from a
    // timer that ticks in the dialog's own loop and is started beforehand.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [this] {
        // A tick may come before the dialog exists or shows; it then does nothing and the next one
        // tries again.
        if (TfrmMemoOption* dialog = window_->OptionDialog(); dialog && dialog->isVisible()) {
            dialog->pnlColor[1]->click();
            dialog->btnOK->click();
        }
    });
    answer.start();
    // Kind 1 is weekly, so OK does not refuse it for a past date.
    window_->Alarm = Kind(1);
    window_->btnOptionClick();
    EXPECT_EQ(window_->BackColor(), MemoPresets[1].Back);
    EXPECT_TRUE(window_->btnSave->isEnabled());
    EXPECT_EQ(window_->OptionDialog(), nullptr);
    EXPECT_TRUE(window_->Alarm.Active);
}

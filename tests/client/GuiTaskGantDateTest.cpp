/*
 * Tests the date range frame of the Gantt chart: a tick box with two date pickers that are enabled
 * only while it is ticked. An unticked range ignores the dates it is given and shows a span that
 * ends today, with the frame's Today function as the clock. A ticked range is shown as given and
 * read back without its time of day.
 */
#include "client/tasks/srcTaskGantDate.h"
#include "platform/core/DateTime.h"
#include "tests/client/DateTimeOf.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QTest>

TEST(GuiTaskGantDate, UntickedRangeShowsTheThirtyDaysUpToToday) {
    struct Case {
        const char* name;
        TDateTime today;
        QDate start;
        QDate end;
    };
    // The start lies 30 days before the end. From 1 March 2023, 28 days lead to 1 February and two
    // more to 30 January; in 2024 February has 29 days, so the start is 31 January. In the last
    // case 0.04 of a day is about 58 minutes, which gives 23:57 and must not round up to 2 March.
    const Case cases[] = {
        { "1 March of a common year", DateTimeOf(2023, 3, 1, 15), QDate(2023, 1, 30),
            QDate(2023, 3, 1) },
        { "1 March of a leap year", DateTimeOf(2024, 3, 1, 15), QDate(2024, 1, 31),
            QDate(2024, 3, 1) },
        { "just before midnight", DateTimeOf(2023, 3, 1, 23) + 0.04, QDate(2023, 1, 30),
            QDate(2023, 3, 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrTaskGantDate frame;
        // The clock has to be replaced before SetRange, which reads it to fill the pickers.
        frame.Today = [&] { return c.today; };
        frame.SetRange(false, DateTimeOf(2020, 5, 5), DateTimeOf(2020, 6, 6));
        EXPECT_EQ(frame.dtpGantStart->date(), c.start);
        EXPECT_EQ(frame.dtpGantEnd->date(), c.end);
        EXPECT_FALSE(frame.IsChecked());
        EXPECT_FALSE(frame.dtpGantStart->isEnabled());
        EXPECT_FALSE(frame.dtpGantEnd->isEnabled());
    }
}

TEST(GuiTaskGantDate, TickedRangeKeepsWholeDaysAndTheBoxDrivesThePickers) {
    TfrTaskGantDate frame;
    frame.show();
    EXPECT_EQ(frame.chkTaskGantDate->text().toStdString(), "Gantt Chart Date is between ");
    EXPECT_EQ(frame.dtpGantStart->displayFormat().toStdString(), "dd/MMM/yy");
    EXPECT_FALSE(frame.dtpGantStart->isEnabled());

    frame.SetRange(true, DateTimeOf(2024, 2, 10, 9), DateTimeOf(2024, 4, 2, 18));
    EXPECT_TRUE(frame.IsChecked());
    EXPECT_TRUE(frame.dtpGantStart->isEnabled());
    EXPECT_TRUE(frame.dtpGantEnd->isEnabled());
    const TfrTaskGantDate::Range range = frame.GetRange();
    EXPECT_TRUE(range.ticked);
    // The times 9:00 and 18:00 are dropped from both ends, so the end is the start of its day.
    EXPECT_EQ(range.start, DateTimeOf(2024, 2, 10));
    EXPECT_EQ(range.end, DateTimeOf(2024, 4, 2));

    // A click on the box switches the pickers with it.
    QTest::mouseClick(frame.chkTaskGantDate, Qt::LeftButton);
    EXPECT_FALSE(frame.IsChecked());
    EXPECT_FALSE(frame.dtpGantEnd->isEnabled());
    QTest::mouseClick(frame.chkTaskGantDate, Qt::LeftButton);
    EXPECT_TRUE(frame.dtpGantEnd->isEnabled());

    // The second click left the box ticked, so Reset has something to undo here.
    frame.Reset();
    EXPECT_FALSE(frame.GetRange().ticked);
    EXPECT_FALSE(frame.dtpGantStart->isEnabled());
    EXPECT_FALSE(frame.dtpGantEnd->isEnabled());
}

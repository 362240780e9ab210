/*
 * Checks on which days and minutes a memo's alarm rings, and how alarms are set when memos are
 * created or read from a list. The Alarm helper builds a memo whose fields a test can vary, and
 * MatchAlarm is asked about single moments. The main test compares it day by day with separately
 * written rules, using WeeksOfMonth for the week-based ones. Smaller tests then pin single dates,
 * short masks, alarms that are off, and the list reader.
 */
#include "client/messaging/srcMemo.h"
#include "client/messaging/srcMemoAlarm.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// value() throws on a date or time that cannot be encoded, so a mistake in a test shows up at
// once.
plat::TDateTime TimeOn(const QDate& day, int hour, int minute, int second = 0) {
    return plat::TryEncodeDateTime({ day.year(), day.month(), day.day(), hour, minute, second, 0 })
        .value();
}

// An armed alarm at 09:30 from the start day, every month ticked.
std::shared_ptr<TMemoHead> Alarm(uint8_t kind, const QDate& start,
    const std::string& weekdays = "FFFFFFF", const std::function<void(TMemoHead&)>& set = {}) {
    // The masks hold one letter per day or month, T for ticked, and the weekday mask begins with
    // Monday: "TFTFFFF" is Monday and Wednesday.
    auto memo = std::make_shared<TMemoHead>();
    memo->AlarmActive = true;
    memo->AlarmKind = kind;
    memo->AlarmStart = TimeOn(start, 9, 30);
    memo->WeekdayMask = weekdays;
    memo->MonthMask = std::string(12, 'T');
    if (set) {
        set(*memo);
    }
    // Runs after the caller's changes, so that what is decoded matches the final start time.
    memo->DecodeAlarmStart();
    return memo;
}

// The week of the month by walking whole weeks Monday to Sunday, each counted for the month
// that holds at least four of its days.
std::map<QDate, int> WeeksOfMonth(const QDate& first, const QDate& last) {
    std::map<QDate, int> weeks;
    // Weeks counted so far for each year and month, so the same month of two years is kept apart.
    std::map<std::pair<int, int>, int> counted;
    // Starts more than a month early, so the counts are already right when the first wanted month
    // begins. For 1 January 2025 the walk starts on Monday 18 November 2024.
    QDate monday = first.addMonths(-1).addDays(-7);
    monday = monday.addDays(1 - monday.dayOfWeek());
    for (; monday <= last.addDays(7); monday = monday.addDays(7)) {
        std::map<std::pair<int, int>, int> days;
        for (int d = 0; d < 7; ++d) {
            const QDate day = monday.addDays(d);
            ++days[{ day.year(), day.month() }];
        }
        for (const auto& [month, count] : days) {
            // Seven days touch at most two months, so exactly one of them has four or more. The
            // week from 31 March to 6 April 2025 has six April days and is April's week 1, and 31
            // March is labelled with it too.
            if (count >= 4) {
                const int week = ++counted[month];
                for (int d = 0; d < 7; ++d) {
                    weeks[monday.addDays(d)] = week;
                }
            }
        }
    }
    return weeks;
}

} // namespace

// Two years of days, against rules written out the plain way.
TEST(MemoAlarm, RingsOnExactlyTheDaysTheRuleNames) {
    const QDate first(2025, 1, 1);
    const QDate last(2026, 12, 31);
    std::set<int> firstWeekdays;
    for (QDate month = first; month <= last; month = month.addMonths(1)) {
        firstWeekdays.insert(month.dayOfWeek());
    }
    // Makes sure the period has months beginning on every weekday, so each way a first week can
    // fall is tried.
    ASSERT_EQ(firstWeekdays.size(), 7u);
    const std::map<QDate, int> weeks = WeeksOfMonth(first, last);
    const QDate start(2025, 1, 15); // a Wednesday

    struct Case {
        const char* name;
        std::shared_ptr<TMemoHead> memo;
        std::function<bool(const QDate&)> rings;
    };
    Case cases[] = {
        { "every 2 weeks on Monday and Wednesday",
            Alarm(1, start, "TFTFFFF", [](TMemoHead& m) { m.WeekInterval = 2; }),
            [&](const QDate& d) {
                // Weeks are counted in spans of seven days from the Wednesday start, not from
                // Mondays. Monday 20 January is 5 days on, 5 / 7 = 0, and rings; Wednesday 22
                // January gives 1 and is silent; Wednesday 29 January gives 2 and rings.
                return d >= start && (d.dayOfWeek() == 1 || d.dayOfWeek() == 3)
                    && (start.daysTo(d) / 7) % 2 == 0;
            } },
        { "Sunday only", Alarm(1, start, "FFFFFFT"),
            [&](const QDate& d) { return d >= start && d.dayOfWeek() == 7; } },
        { "day 31", Alarm(2, start, {}, [](TMemoHead& m) { m.DayOfMonth = 31; }), [&](const QDate& d) { return d >= start && d.day() == 31; } },
        { "first Monday", Alarm(3, start, {}, [](TMemoHead& m) { m.WeekOrder = 0; }),
            [&](const QDate& d) { return d >= start && d.dayOfWeek() == 1 && weeks.at(d) == 1; } },
        { "second Monday", Alarm(3, start, {}, [](TMemoHead& m) { m.WeekOrder = 1; }),
            [&](const QDate& d) { return d >= start && d.dayOfWeek() == 1 && weeks.at(d) == 2; } },
        { "last Friday",
            Alarm(3, start, {},
                [](TMemoHead& m) {
                    // Order 4 stands for the last such weekday, whereas 0 and 1 in the cases above
                    // are weeks 1 and 2.
                    m.WeekOrder = 4;
                    m.Weekday = 5;
                }),
            [&](const QDate& d) {
                // A Friday is the last one when seven days later is another month, as with 31
                // January 2025. This goes by the calendar and not by the week table.
                return d >= start && d.dayOfWeek() == 5 && d.addDays(7).month() != d.month();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int rung = 0;
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            const bool expected = c.rings(day);
            // Fatal, so a broken rule reports its first wrong day instead of hundreds.
            ASSERT_EQ(MatchAlarm(*c.memo, TimeOn(day, 9, 30)), expected)
                << day.toString(Qt::ISODate).toStdString();
            // One minute later must be silent even on a day that rings.
            EXPECT_FALSE(MatchAlarm(*c.memo, TimeOn(day, 9, 31)));
            rung += expected ? 1 : 0;
        }
        // Guards against a case whose rule hardly ever applies and would pass by silence alone.
        // Day 31 is the sparse one, falling in seven months a year.
        EXPECT_GT(rung, 5);
    }
}

TEST(MemoAlarm, MondaysOfAMonthBeginningOnATuesday) {
    const QDate april(2025, 4, 1);
    ASSERT_EQ(april.dayOfWeek(), 2);
    auto memo = Alarm(3, QDate(2025, 1, 1), {}, [](TMemoHead& m) { m.WeekOrder = 0; });
    // 7 April is the first Monday by date, but the week before it, from 31 March, already counts
    // as April's week 1. It therefore rings for order 1 and not for order 0.
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 4, 7), 9, 30)));
    memo->WeekOrder = 1;
    EXPECT_TRUE(MatchAlarm(*memo, TimeOn(QDate(2025, 4, 7), 9, 30)));
}

TEST(MemoAlarm, ShortMasksReadAsUnticked) {
    // Only Monday and Tuesday have a letter here; Wednesday 8 January falls beyond the end of the
    // mask.
    auto memo = Alarm(1, QDate(2025, 1, 1), "TT");
    EXPECT_TRUE(MatchAlarm(*memo, TimeOn(QDate(2025, 1, 7), 9, 30))); // a Tuesday
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 1, 8), 9, 30)));
    // The day of the month now matches, so the emptied month mask is the only thing left to keep
    // the alarm silent.
    memo->AlarmKind = 2;
    memo->DayOfMonth = 8;
    memo->MonthMask.clear();
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 1, 8), 9, 30)));
}

TEST(MemoAlarm, OffAlarmsAndUnknownKindsNeverRing) {
    // Kind 0 rings once, on its start day, and not at the same time a day later.
    auto memo = Alarm(0, QDate(2025, 3, 3));
    EXPECT_TRUE(MatchAlarm(*memo, TimeOn(QDate(2025, 3, 3), 9, 30)));
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 3, 4), 9, 30)));
    memo->AlarmKind = 7;
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 3, 3), 9, 30)));
    // Back to a kind that rang above, so only the AlarmActive flag can silence it.
    memo->AlarmKind = 0;
    memo->AlarmActive = false;
    EXPECT_FALSE(MatchAlarm(*memo, TimeOn(QDate(2025, 3, 3), 9, 30)));
}

// A list read half a minute after a once alarm's minute has the alarm switched off.
TEST(MemoAlarm, OnceAlarmLoadedWithinItsMinuteIsSwitchedOff) {
    const QDate today(2025, 6, 2);
    TMemoHead sent;
    sent.MemoNo = 4;
    sent.AlarmActive = true;
    sent.AlarmKind = 0;
    sent.AlarmStart = TimeOn(today, 14, 5);
    // The counterpart: it has the same start as the once alarm but repeats, so reading the list
    // must leave it on.
    TMemoHead weekly;
    weekly.MemoNo = 5;
    weekly.AlarmActive = true;
    weekly.AlarmKind = 1;
    weekly.AlarmStart = TimeOn(today, 14, 5);
    weekly.WeekdayMask = "TTTTTTT";

    TStreamData reply;
    // The count comes first and must equal the number of records written after it.
    reply.WriteIntegerByName(2, "CNT");
    for (const TMemoHead* memo : { &sent, &weekly }) {
        TStreamData record;
        memo->WriteToStream(record);
        reply.WriteStream(record.Stream());
    }
    // Writing leaves the position at the end, and the reader has to begin at the count.
    reply.Rewind();
    const TMemoList memos = ReadMemoList(reply, TimeOn(today, 14, 5, 30));
    // Fatal, because the entries are indexed below; they come back in the order written.
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_FALSE(memos[0]->AlarmActive);
    EXPECT_FALSE(MatchAlarm(*memos[0], TimeOn(today, 14, 5)));
    EXPECT_TRUE(memos[1]->AlarmActive);
    EXPECT_TRUE(MatchAlarm(*memos[1], TimeOn(today, 14, 5)));
}

TEST(MemoAlarm, ANewMemosAlarmIsOffOnceAndUnticked) {
    const plat::TDateTime now = TimeOn(QDate(2025, 6, 2), 8, 0);
    // The start is the moment passed in, unchanged. Both masks are full length with nothing
    // ticked, unlike the Alarm helper, which ticks every month.
    const TMemoAlarm alarm = InitMemoAlarm(now);
    EXPECT_FALSE(alarm.Active);
    EXPECT_EQ(alarm.Kind, 0);
    EXPECT_EQ(alarm.Start, now);
    EXPECT_EQ(alarm.WeekdayMask, "FFFFFFF");
    EXPECT_EQ(alarm.MonthMask, "FFFFFFFFFFFF");
    EXPECT_EQ(alarm.WeekOrder, 0);
}

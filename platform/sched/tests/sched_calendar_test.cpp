// When triggers fire next, against a day-by-day search of small cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/calendar.h"
#include "sched_internal.h"

namespace clk = platform::clock;
namespace sched = platform::sched;
using sched::TriggerRecord;
using sched::TriggerType;

namespace {

// Checks nextStart against a slow search that is simple enough to trust by reading. monthlyFires
// and fires decide whether a trigger starts on a given day, and searchDayByDay walks the days and
// the repeats within them, counting time in minutes as day number times 1440 plus the minute of
// the day. One test compares the two on random valid triggers. The other gives nextStart intervals
// far too long to walk and limits how many day conversions it may use.
bool monthlyFires(const TriggerRecord& t, std::int64_t day) {
    const clk::Date d = clk::dateOfDay(day);
    if (((t.data.months() >> (d.month - 1)) & 1) == 0) {
        return false;
    }
    if (t.type == TriggerType::MonthlyDate) {
        return ((t.data.days() >> (d.day - 1)) & 1) != 0;
    }
    if (((t.data.daysOfTheWeek() >> clk::dayOfWeek(day)) & 1) == 0) {
        return false;
    }
    // Week 5 means the last one: in a month of 30 days it takes days 24 to 30, since 24 + 7 > 30.
    // Otherwise weeks count from the first of the month, so day 8 gives (8 - 1) / 7 + 1 = 2.
    return t.data.whichWeek() == 5 ? d.day + 7 > clk::daysInMonth(d.year, d.month)
                                   : (d.day - 1) / 7 + 1 == t.data.whichWeek();
}

bool fires(const TriggerRecord& t, std::int64_t day, std::int64_t begin) {
    switch (t.type) {
        case TriggerType::Once:
            return day == begin;
        case TriggerType::Daily:
            return (day - begin) % t.data.daysInterval() == 0;
        case TriggerType::Weekly: {
            // Weeks start on Sunday, day 0, and not on the weekday of the first day. For a begin
            // on a Wednesday and the Monday five days later this is (5 - 1 + 3) / 7 = 1, so an
            // interval of two weeks skips that Monday.
            const std::int64_t week = (day - clk::dayOfWeek(day) - begin + clk::dayOfWeek(begin)) / 7;
            return week % t.data.weeksInterval() == 0 &&
                   ((t.data.daysOfTheWeek() >> clk::dayOfWeek(day)) & 1) != 0;
        }
        default:
            return monthlyFires(t, day);
    }
}

// Every run of every day from the trigger's first one over ten years past now, the earliest
// at or after now.
std::optional<std::int64_t> searchDayByDay(const TriggerRecord& t, const clk::LocalTime& now) {
    const std::int64_t nowMinute = clk::dayNumber(now.year, now.month, now.day) * 1440 +
                                   now.hour * 60 + now.minute;
    const std::int64_t begin = clk::dayNumber(t.beginYear, t.beginMonth, t.beginDay);
    // Long enough for the rarest date randomTrigger can make, 29 February, which comes every four
    // years in this range. A trigger for 31 February alone finds nothing, and nextStart must then
    // find nothing too.
    std::int64_t last = nowMinute / 1440 + 3700;
    if (t.flags & sched::trigger_flag::kHasEndDate) {
        // The end date limits the days a trigger starts on, not its repeats: a start at 23:00 on
        // the last day, repeated hourly for 180 minutes, still runs at 01:00 the day after.
        last = std::min(last, clk::dayNumber(t.endYear, t.endMonth, t.endDay));
    }
    std::optional<std::int64_t> best;
    for (std::int64_t day = begin; day <= last; ++day) {
        if (!fires(t, day, begin)) {
            continue;
        }
        const std::int64_t base = day * 1440 + t.startHour * 60 + t.startMinute;
        for (std::int64_t run = base; run < base + std::max<std::int64_t>(t.minutesDuration, 1);
             run += std::max<std::int64_t>(t.minutesInterval, 1)) {
            // The first hit is not always the earliest, because repeats overlap later days. A
            // daily start repeated every 1000 minutes runs at 1000 and 2000, but the next day's
            // start is at 1440, which is the answer for a now of 1001.
            if (run >= nowMinute && (!best || run < *best)) {
                best = run;
            }
            if (t.minutesInterval == 0) {
                break;
            }
        }
    }
    return best;
}

TriggerRecord randomTrigger(std::mt19937& random) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    TriggerRecord t;
    t.type = static_cast<TriggerType>(pick(0, 4));
    t.beginYear = static_cast<std::uint16_t>(pick(2019, 2023));
    t.beginMonth = static_cast<std::uint16_t>(pick(1, 12));
    t.beginDay = static_cast<std::uint16_t>(pick(1, 28));
    t.startHour = static_cast<std::uint16_t>(pick(0, 23));
    t.startMinute = static_cast<std::uint16_t>(pick(0, 59));
    if (pick(0, 2) == 0) {
        t.flags |= sched::trigger_flag::kHasEndDate;
        // Ending on 31 December of the begin year or later keeps the end from falling before the
        // begin.
        t.endYear = static_cast<std::uint16_t>(t.beginYear + pick(0, 6));
        t.endMonth = 12;
        t.endDay = 31;
    }
    if (pick(0, 1) == 0) {
        t.minutesInterval = static_cast<std::uint32_t>(pick(1, 3000));
        t.minutesDuration = t.minutesInterval + static_cast<std::uint32_t>(pick(1, 6000));
    }
    switch (t.type) {
        case TriggerType::Daily:
            t.data.setDaysInterval(static_cast<std::uint16_t>(pick(1, 40)));
            break;
        case TriggerType::Weekly:
            t.data.setWeeksInterval(static_cast<std::uint16_t>(pick(1, 9)));
            t.data.setDaysOfTheWeek(static_cast<std::uint16_t>(pick(1, 0x7F)));
            break;
        case TriggerType::MonthlyDate:
            t.data.setDays(static_cast<std::uint32_t>(1) << pick(0, 30) |
                           static_cast<std::uint32_t>(pick(0, 1)) << pick(0, 30));
            t.data.setMonths(static_cast<std::uint16_t>(pick(1, 0xFFF)));
            break;
        case TriggerType::MonthlyDayOfWeek:
            t.data.setWhichWeek(static_cast<std::uint16_t>(pick(1, 5)));
            t.data.setDaysOfTheWeek(static_cast<std::uint16_t>(pick(1, 0x7F)));
            t.data.setMonths(static_cast<std::uint16_t>(pick(1, 0xFFF)));
            break;
        default:
            break;
    }
    return t;
}

TEST(TriggerCalendar, NextStartsMatchADayByDaySearch) {
    // The fixed seed gives a build the same cases on each run, so the case number in a failure
    // message finds the trigger again.
    std::mt19937 random(20240229);
    for (int i = 0; i < 1500; ++i) {
        const TriggerRecord t = randomTrigger(random);
        ASSERT_TRUE(sched::detail::validTrigger(t));
        const clk::LocalTime now = clk::localTimeOfMinute(
            clk::dayNumber(2023, 1, 1) * 1440 +
            std::uniform_int_distribution<std::int64_t>(0, 4 * 365 * 1440)(random));
        const std::optional<clk::LocalTime> next = sched::detail::nextStart(t, now);
        const std::optional<std::int64_t> expected = searchDayByDay(t, now);
        ASSERT_EQ(next.has_value(), expected.has_value()) << "case " << i;
        if (next) {
            const std::int64_t minute =
                clk::dayNumber(next->year, next->month, next->day) * 1440 + next->hour * 60 +
                next->minute;
            ASSERT_EQ(minute, *expected) << "case " << i;
        }
    }
}

TEST(TriggerCalendar, HugeIntervalsAndDurationsAreComputedNotWalked) {
    TriggerRecord weekly;
    weekly.type = TriggerType::Weekly;
    weekly.beginYear = 1601, weekly.beginMonth = 1, weekly.beginDay = 1;
    // 65535 weeks are 458745 days, which lead from 1 January 1601, a Monday, to 1 January 2857.
    weekly.data.setWeeksInterval(65535);
    weekly.data.setDaysOfTheWeek(0x02);  // Mondays
    TriggerRecord daily;
    daily.type = TriggerType::Daily;
    daily.beginYear = 1601, daily.beginMonth = 1, daily.beginDay = 1;
    daily.data.setDaysInterval(1);
    // An interval one below the duration allows a single repeat, 4294967294 minutes or more than
    // 8000 years after its start.
    daily.minutesInterval = 0xFFFFFFFE;
    daily.minutesDuration = 0xFFFFFFFF;
    clk::LocalTime now = clk::localTimeOfMinute(clk::dayNumber(2024, 6, 1) * 1440 + 1);
    for (const TriggerRecord& t : {weekly, daily}) {
        const std::uint64_t before = clk::dayConversions();
        const std::optional<clk::LocalTime> next = sched::detail::nextStart(t, now);
        ASSERT_TRUE(next);
        // A walk over the days up to the run would look at hundreds of thousands of them.
        EXPECT_LT(clk::dayConversions() - before, 5000u);
    }
    // The Monday 65535 weeks after the week of 1 January 1601.
    const std::optional<clk::LocalTime> next = sched::detail::nextStart(weekly, now);
    // The Sunday that opens the first week, 31 December 1600; adding 1 below gives its Monday.
    const std::int64_t firstWeek = clk::dayNumber(1601, 1, 1) - clk::dayOfWeek(clk::dayNumber(1601, 1, 1));
    const clk::Date expected = clk::dateOfDay(firstWeek + 7 * 65535 + 1);
    EXPECT_EQ((clk::Date{next->year, next->month, next->day}), expected);
}

}  // namespace

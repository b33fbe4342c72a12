// Triggers: what the service accepts, when they fire, and how it describes them.
#include <algorithm>
#include <cstdio>
#include <limits>

#include <unordered_set>
#include <utility>

#include "platform/calendar.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/text.h"
#include "sched_internal.h"

namespace platform::sched::detail {

namespace {

using clock::dayOfWeek;
using clock::daysInMonth;
using clock::floorDiv;
using clock::kMinutesPerDay;

// The month is tested before daysInMonth is called, so that call gets a month from 1 to 12.
// validTrigger uses this for start and end dates, and dayOf is given a trigger's dates there after
// they have passed.
bool validDate(int year, int month, int day) {
    return year >= 1601 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

std::int64_t dayOf(int year, int month, int day) {
    return clock::dayNumber(year, month, day);
}

// Whether a monthly trigger fires on a date of a month its months allow.
bool firesOnDate(const TriggerRecord& t, int year, int month, int date, std::int64_t day) {
    // Bit 0 stands for the 1st, hence the shift by date - 1: for the 15th, bit 14 is read.
    // monthlyFireDay stops at the month's last day, so bit 30 has no effect in a 30-day month.
    if (t.type == TriggerType::MonthlyDate) {
        return ((t.data.days() >> (date - 1)) & 1) != 0;
    }
    if (((t.data.daysOfTheWeek() >> dayOfWeek(day)) & 1) == 0) {
        return false;
    }
    // Week 5 means the last such weekday, whether it is the fourth or the fifth of its month: the
    // same weekday seven days later must fall outside the month. In a 30-day month the 24th
    // qualifies (31 > 30) and the 23rd does not.
    if (t.data.whichWeek() == 5) {
        return date + 7 > daysInMonth(year, month);
    }
    // This counts occurrences of the weekday, not calendar weeks: dates 1 to 7 are week 1 and 8 to
    // 14 week 2. The 14th gives 13 / 7 + 1 = 2, the 15th gives 14 / 7 + 1 = 3.
    return (date - 1) / 7 + 1 == t.data.whichWeek();
}

// A monthly pattern repeats within nine years (a 29 February may wait eight).
constexpr int kMonthsToSearch = 12 * 9 + 1;

// The first day at or after `from` (forward) or the last day at or before it (backward) on
// which a monthly trigger fires, walking month by month.
std::optional<std::int64_t> monthlyFireDay(const TriggerRecord& t, std::int64_t from,
                                           bool forward) {
    const clock::Date start = clock::dateOfDay(from);
    int year = start.year;
    int month = start.month;
    // The bound also ends the search for patterns that match no date, such as 30 February, which
    // pass validTrigger because days and months are checked apart. The one month beyond nine years
    // lets the starting month, at first walked only in part, be walked in full.
    for (int i = 0; i < kMonthsToSearch; ++i) {
        if (((t.data.months() >> (month - 1)) & 1) != 0) {
            const int last = daysInMonth(year, month);
            // The starting month is entered at the day of `from`, later ones at their near end:
            // the 1st going forward, the last day going backward. Dates are tried in walking
            // order, so the first hit is the nearest one.
            const int first = i == 0 ? start.day : (forward ? 1 : last);
            for (int date = first; forward ? date <= last : date >= 1; date += forward ? 1 : -1) {
                const std::int64_t day = dayOf(year, month, date);
                if (firesOnDate(t, year, month, date, day)) {
                    return day;
                }
            }
        }
        month += forward ? 1 : -1;
        if (month > 12) {
            month = 1;
            ++year;
        } else if (month < 1) {
            month = 12;
            --year;
        }
    }
    return std::nullopt;
}

// The first day at or after `from` on which the trigger fires (its first day `begin` or
// later); empty when it never fires again.
std::optional<std::int64_t> nextFireDay(const TriggerRecord& t, std::int64_t from,
                                        std::int64_t begin) {
    // A day before the start date counts as the start date, so the differences below are not
    // negative and the integer divisions round as intended.
    from = std::max(from, begin);
    switch (t.type) {
        case TriggerType::Once:
            // After the clamp, `from` equals `begin` exactly when the requested day was not past
            // the start date. A later day means the single run is over.
            return from == begin ? std::optional(begin) : std::nullopt;
        case TriggerType::Daily: {
            const std::int64_t period = t.data.daysInterval();
            // Rounds up to a whole number of periods counted from the start date. With begin 100,
            // period 3 and from 104 this is 100 + (4 + 2) / 3 * 3 = 106. A period of zero would
            // divide by zero; validTrigger refuses it before nextStart comes here.
            return begin + (from - begin + period - 1) / period * period;
        }
        case TriggerType::Weekly: {
            // Weeks are counted from the Sunday on or before the start date. The start date's own
            // week is week 0, and the weeks whose number is a multiple of the interval fire.
            const std::int64_t firstWeek = begin - dayOfWeek(begin);
            const std::int64_t every = t.data.weeksInterval();
            std::int64_t week = (from - firstWeek) / 7;
            // Two passes are enough: the first takes what is left of the current week, the second
            // a whole firing week, where a nonempty day mask must give a hit. With an interval of
            // 2 and `from` in week 1, the first pass only moves on to week (1 / 2 + 1) * 2 = 2.
            for (int pass = 0; pass < 2; ++pass) {
                if (week % every == 0) {
                    const std::int64_t sunday = firstWeek + 7 * week;
                    for (std::int64_t day = std::max(from, sunday); day < sunday + 7; ++day) {
                        if (((t.data.daysOfTheWeek() >> dayOfWeek(day)) & 1) != 0) {
                            return day;
                        }
                    }
                }
                week = (week / every + 1) * every;
            }
            return std::nullopt;
        }
        case TriggerType::MonthlyDate:
        case TriggerType::MonthlyDayOfWeek:
            return monthlyFireDay(t, from, true);
        default:
            return std::nullopt;
    }
}

// The last day at or before `to` (and not before `begin`) on which the trigger fires.
std::optional<std::int64_t> previousFireDay(const TriggerRecord& t, std::int64_t to,
                                            std::int64_t begin) {
    // repetitionInProgress steps back by asking for the day before the run it last got, and this
    // test ends that walk once the start date is passed.
    if (to < begin) {
        return std::nullopt;
    }
    switch (t.type) {
        case TriggerType::Once:
            return begin;
        case TriggerType::Daily: {
            const std::int64_t period = t.data.daysInterval();
            // Rounds down where nextFireDay rounds up: with begin 100, period 3 and to 104 this is
            // 100 + 4 / 3 * 3 = 103.
            return begin + (to - begin) / period * period;
        }
        case TriggerType::Weekly: {
            const std::int64_t firstWeek = begin - dayOfWeek(begin);
            const std::int64_t every = t.data.weeksInterval();
            std::int64_t week = (to - firstWeek) / 7;
            for (int pass = 0; pass < 2 && week >= 0; ++pass) {
                if (week % every == 0) {
                    const std::int64_t sunday = firstWeek + 7 * week;
                    // The lower limit matters in week 0, whose days from Sunday up to the start
                    // date come before the trigger begins and must not be returned.
                    for (std::int64_t day = std::min(to, sunday + 6); day >= std::max(sunday, begin);
                         --day) {
                        if (((t.data.daysOfTheWeek() >> dayOfWeek(day)) & 1) != 0) {
                            return day;
                        }
                    }
                }
                // Moves to the nearest firing week before this one: with an interval of 2, week 3
                // goes to 2 and week 2 to 0. From week 0, floorDiv gives -1 and the result -2 ends
                // the loop; plain division would give 0 and search the same week again.
                week = floorDiv(week - 1, every) * every;
            }
            return std::nullopt;
        }
        case TriggerType::MonthlyDate:
        case TriggerType::MonthlyDayOfWeek: {
            std::optional<std::int64_t> day = monthlyFireDay(t, to, false);
            // monthlyFireDay knows nothing of the start date, so its walk backward can go past it;
            // such a day is dropped here.
            return day && *day >= begin ? day : std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::int64_t greatestCommonDivisor(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        // The remainder is computed before exchange overwrites b, and the old b becomes a. For
        // 1000 and 1440 the first step only swaps the two, and the steps after it end at 40.
        a = std::exchange(b, a % b);
    }
    return a;
}

// The earliest repetition at or after `now` of the runs that started before `now` and may
// still repeat: runs of earlier days, latest first. Runs whose start minutes are alike
// modulo the interval repeat on the same minutes, so of those only the latest counts; the
// search ends when every such class was met, when a repetition falls on `now` itself, or
// after one Gregorian cycle of runs.
std::optional<std::int64_t> repetitionInProgress(const TriggerRecord& t, std::int64_t now,
                                                 std::int64_t begin, std::int64_t end) {
    const std::int64_t startOfDay = t.startHour * 60 + t.startMinute;
    const std::int64_t interval = t.minutesInterval;
    const std::int64_t duration = t.minutesDuration;
    // Days whose run started before now and whose repetition ends after it.
    const std::int64_t earliest = floorDiv(now - startOfDay - duration, kMinutesPerDay) + 1;
    // The 1 taken from `now` makes the bound strict: a run that starts exactly at `now` is left to
    // nextFireDay. The end date limits the day on which a run starts, so a run of the last day can
    // still repeat after midnight.
    const std::int64_t latest = std::min(end, floorDiv(now - 1 - startOfDay, kMinutesPerDay));
    // Runs start whole days apart, so modulo the interval their start minutes take at most
    // interval / gcd values. An interval of 60 gives one class, and the latest run decides; 1000
    // gives 1000 / 40 = 25, so up to 25 runs can matter.
    const std::int64_t classes = interval / greatestCommonDivisor(interval, kMinutesPerDay);
    constexpr std::int64_t kMaxRuns = 146097;
    std::unordered_set<std::int64_t> seen;
    std::optional<std::int64_t> best;
    std::optional<std::int64_t> day = previousFireDay(t, latest, begin);
    for (std::int64_t runs = 0; day && *day >= earliest && runs < kMaxRuns; ++runs) {
        const std::int64_t base = *day * kMinutesPerDay + startOfDay;
        // A C++ remainder takes the sign of its dividend, so the interval is added and the sum
        // reduced again, which puts the class between 0 and interval - 1. Without this, negative
        // and positive bases of one class would count as two. The walk goes back in time, so the
        // first run seen of a class is its latest.
        if (seen.insert((base % interval + interval) % interval).second) {
            // Rounds up to the next repetition, which must start before the duration has passed.
            // For a run at 08:00 repeating every 10 minutes for 60, 08:25 gives (25 + 9) / 10 = 3
            // steps, so 08:30; 08:55 gives 6 steps, and 60 < 60 fails, so this run is over.
            const std::int64_t steps = (now - base + interval - 1) / interval;
            if (steps * interval < duration) {
                const std::int64_t candidate = base + steps * interval;
                if (!best || candidate < *best) {
                    best = candidate;
                }
            }
        } else if (t.type == TriggerType::Daily) {
            break;  // the days of a daily trigger cycle through the classes in order
        }
        if ((best && *best == now) || static_cast<std::int64_t>(seen.size()) == classes) {
            break;
        }
        day = previousFireDay(t, *day - 1, begin);
    }
    return best;
}

std::u16string ascii(const char* text) {
    return com::toUtf16(text);
}

std::string timeText(int hour, int minute) {
    char text[32];
    // Hours 0 and 12 both print as 12: 0:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
    std::snprintf(text, sizeof text, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute,
                  hour < 12 ? "AM" : "PM");
    return text;
}

// "Mon, Fri" from a bit set and its names.
std::string list(std::uint32_t bits, const char* const* names, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (((bits >> i) & 1) != 0) {
            if (!out.empty()) {
                out += ", ";
            }
            out += names[i];
        }
    }
    return out;
}

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeeks[] = {"first", "second", "third", "fourth", "last"};
constexpr const char* kDates[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                  "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                                  "23", "24", "25", "26", "27", "28", "29", "30", "31"};

std::string monthsText(std::uint16_t months) {
    // The full set of twelve bits is shortened to two words; a smaller set is spelled out, so bits
    // 0 and 2 give "Jan, Mar".
    return (months & 0xFFF) == 0xFFF ? "every month" : list(months, kMonths, 12);
}

}  // namespace

bool timed(const TriggerRecord& t) {
    return t.type == TriggerType::Once || t.type == TriggerType::Daily ||
           t.type == TriggerType::Weekly || t.type == TriggerType::MonthlyDate ||
           t.type == TriggerType::MonthlyDayOfWeek;
}

bool validTrigger(const TriggerRecord& t) {
    auto type = static_cast<std::int32_t>(t.type);
    // The type is compared as a number because a record read from elsewhere can hold a value that
    // no enumerator has. The start date is checked in this first step because the end date test
    // below passes it to dayOf.
    if (t.size != sizeof(TriggerRecord) || type < 0 || type > 7 ||
        (t.flags & ~trigger_flag::kAll) != 0 || !validDate(t.beginYear, t.beginMonth, t.beginDay) ||
        t.startHour > 23 || t.startMinute > 59) {
        return false;
    }
    // The end date counts only when its flag is set, so without the flag its fields may hold
    // anything, zeros included. Equal dates pass: a trigger may begin and end on the same day.
    if ((t.flags & trigger_flag::kHasEndDate) != 0 &&
        (!validDate(t.endYear, t.endMonth, t.endDay) ||
         dayOf(t.endYear, t.endMonth, t.endDay) < dayOf(t.beginYear, t.beginMonth, t.beginDay))) {
        return false;
    }
    // A repetition has to start before the duration has passed, so an interval of the same length
    // would leave none. A duration with a zero interval is accepted and means no repetition.
    if (t.minutesInterval > 0 && t.minutesInterval >= t.minutesDuration) {
        return false;
    }
    const auto& d = t.data;
    // The fire-day searches depend on these limits: a zero interval would be a divisor there, and
    // an empty weekday mask would break the promise that a whole firing week holds a hit.
    switch (t.type) {
        case TriggerType::Daily:
            return d.daysInterval() >= 1;
        case TriggerType::Weekly:
            return d.weeksInterval() >= 1 && d.daysOfTheWeek() >= 1 && d.daysOfTheWeek() <= 0x7F;
        case TriggerType::MonthlyDate:
            return d.days() >= 1 && d.days() <= 0x7FFFFFFF && d.months() >= 1 &&
                   d.months() <= 0xFFF;
        case TriggerType::MonthlyDayOfWeek:
            return d.whichWeek() >= 1 && d.whichWeek() <= 5 && d.daysOfTheWeek() >= 1 &&
                   d.daysOfTheWeek() <= 0x7F && d.months() >= 1 && d.months() <= 0xFFF;
        default:
            return true;
    }
}

TriggerRecord newTrigger(const clock::LocalTime& now) {
    TriggerRecord t;
    t.type = TriggerType::Daily;
    t.data.setDaysInterval(1);
    t.beginYear = static_cast<std::uint16_t>(now.year);
    t.beginMonth = static_cast<std::uint16_t>(now.month);
    t.beginDay = static_cast<std::uint16_t>(now.day);
    t.startHour = static_cast<std::uint16_t>(now.hour);
    t.startMinute = static_cast<std::uint16_t>(now.minute);
    // nextStart and nextRunOf pass over the new trigger until this flag is cleared, so adding one
    // does not schedule a run by itself.
    t.flags = trigger_flag::kDisabled;
    return t;
}

std::optional<clock::LocalTime> nextStart(const TriggerRecord& t, const clock::LocalTime& now) {
    if (!timed(t) || (t.flags & trigger_flag::kDisabled) != 0 || !validTrigger(t)) {
        return std::nullopt;
    }
    const std::int64_t today = dayOf(now.year, now.month, now.day);
    // Times are compared as whole minutes counted from day 0, and a minute already begun is over.
    // At 08:00:30 this is the minute of 08:01, so a run set for 08:00 is no longer offered as the
    // next one.
    const std::int64_t nowMinute = today * kMinutesPerDay + now.hour * 60 + now.minute +
                                   (now.second > 0 || now.millisecond > 0 ? 1 : 0);
    const std::int64_t begin = dayOf(t.beginYear, t.beginMonth, t.beginDay);
    const std::int64_t end = (t.flags & trigger_flag::kHasEndDate) != 0
                                 ? dayOf(t.endYear, t.endMonth, t.endDay)
                                 : std::numeric_limits<std::int64_t>::max();
    const std::int64_t startOfDay = t.startHour * 60 + t.startMinute;

    std::optional<std::int64_t> best;
    // The first run that starts at or after now.
    const std::int64_t firstDay = floorDiv(nowMinute - startOfDay + kMinutesPerDay - 1,
                                           kMinutesPerDay);
    // firstDay is rounded up: for an 08:00 start, 08:00 gives today and 08:01 gives tomorrow.
    // Without an end date `end` is the largest value, so the comparison holds.
    if (std::optional<std::int64_t> day = nextFireDay(t, firstDay, begin); day && *day <= end) {
        best = *day * kMinutesPerDay + startOfDay;
    }
    // A repetition of an earlier run may come first.
    if (t.minutesInterval > 0 && t.minutesDuration > 0) {
        // The next regular run can be a day or more away while an earlier one still repeats. A
        // daily 08:00 start repeating every 10 minutes for an hour gives 08:30 when asked at
        // 08:25, not 08:00 tomorrow.
        if (std::optional<std::int64_t> repeat = repetitionInProgress(t, nowMinute, begin, end);
            repeat && (!best || *repeat < *best)) {
            best = repeat;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return clock::localTimeOfMinute(*best);
}

HResult nextRunOf(std::uint32_t flags, const std::vector<TriggerRecord>& triggers,
                  const clock::LocalTime& now, clock::LocalTime& time) {
    // The time is cleared first, so each result other than kOk leaves a zero time with the caller.
    time = clock::LocalTime{};
    if ((flags & task_flag::kDisabled) != 0) {
        return hr::kTaskDisabled;
    }
    bool timedTrigger = false;
    bool eventTrigger = false;
    std::optional<clock::LocalTime> best;
    for (const TriggerRecord& t : triggers) {
        // Disabled and invalid triggers count as absent: a work item that has no others ends with
        // kTaskNoValidTriggers, not with kTaskNoMoreRuns.
        if ((t.flags & trigger_flag::kDisabled) != 0 || !validTrigger(t)) {
            continue;
        }
        if (!timed(t)) {
            eventTrigger = true;
            continue;
        }
        timedTrigger = true;
        auto start = nextStart(t, now);
        if (start && (!best || com::toAutomationDate(*start) < com::toAutomationDate(*best))) {
            best = start;
        }
    }
    if (best) {
        time = *best;
        return com::hr::kOk;
    }
    // The order of the answers matters. A known time wins over event triggers, and an event
    // trigger wins over timed ones that have run out, since the work item can still be started by
    // its event.
    if (eventTrigger) {
        return hr::kEventTrigger;
    }
    return timedTrigger ? hr::kTaskNoMoreRuns : hr::kTaskNoValidTriggers;
}

std::u16string describeTrigger(const TriggerRecord& t) {
    std::string at = "At " + timeText(t.startHour, t.startMinute);
    std::string starting = ", starting " + platform::text::shortDate(t.beginYear, t.beginMonth, t.beginDay);
    std::string text;
    const auto& d = t.data;
    switch (t.type) {
        case TriggerType::Once:
            text = at + " on " + platform::text::shortDate(t.beginYear, t.beginMonth, t.beginDay);
            // The sentence for a single run already names the date, so the common ", starting"
            // part is emptied to avoid giving it twice.
            starting.clear();
            break;
        case TriggerType::Daily:
            text = at + (d.daysInterval() == 1
                             ? std::string(" every day")
                             : " every " + std::to_string(d.daysInterval()) + " days");
            break;
        case TriggerType::Weekly:
            text = at + " every " + list(d.daysOfTheWeek(), kDays, 7) +
                   (d.weeksInterval() == 1
                        ? std::string(" of every week")
                        : " of every " + std::to_string(d.weeksInterval()) + " weeks");
            break;
        case TriggerType::MonthlyDate:
            text = at + " on day " + list(d.days(), kDates, 31) + " of " + monthsText(d.months());
            break;
        case TriggerType::MonthlyDayOfWeek:
            // Nothing here calls validTrigger, so the week number is checked before it indexes
            // kWeeks; a value outside 1 to 5 shows as "?".
            text = at + " on the " +
                   (d.whichWeek() >= 1 && d.whichWeek() <= 5 ? kWeeks[d.whichWeek() - 1] : "?") +
                   " " + list(d.daysOfTheWeek(), kDays, 7) + " of " + monthsText(d.months());
            break;
        // Event triggers return at once with a fixed text, so the dates, repetition and disabled
        // mark added below belong to timed triggers.
        case TriggerType::OnIdle:
            return ascii("Run whenever idle");
        case TriggerType::AtSystemStart:
            return ascii("Run at system startup");
        case TriggerType::AtLogon:
            return ascii("Run at user logon");
        default:
            return ascii("Invalid trigger");
    }
    text += starting;
    if ((t.flags & trigger_flag::kHasEndDate) != 0) {
        text += ", ending " + platform::text::shortDate(t.endYear, t.endMonth, t.endDay);
    }
    if (t.minutesInterval > 0) {
        text += ", repeating every " + std::to_string(t.minutesInterval) + " minutes for " +
                std::to_string(t.minutesDuration) + " minutes";
    }
    if ((t.flags & trigger_flag::kDisabled) != 0) {
        text += " (disabled)";
    }
    return com::toUtf16(text);
}

}  // namespace platform::sched::detail

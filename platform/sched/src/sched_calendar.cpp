// Triggers: what the service accepts, when they fire, and how it describes them.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/text.h"
#include "sched_internal.h"

namespace platform::sched::detail {

namespace {

constexpr std::int64_t kMinutesPerDay = 24 * 60;

bool validDate(int year, int month, int day) {
    return year >= 1601 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= com::daysInMonth(year, month);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

bool firesOn(const TriggerRecord& t, std::int64_t day, std::int64_t begin) {
    int year = 0;
    int month = 0;
    int date = 0;
    switch (t.type) {
        case TriggerType::Once:
            return day == begin;
        case TriggerType::Daily:
            return (day - begin) % t.data.daysInterval() == 0;
        case TriggerType::Weekly: {
            std::int64_t weekOf = day - com::dayOfWeek(day);
            std::int64_t firstWeek = begin - com::dayOfWeek(begin);
            return ((weekOf - firstWeek) / 7) % t.data.weeksInterval() == 0 &&
                   ((t.data.daysOfTheWeek() >> com::dayOfWeek(day)) & 1) != 0;
        }
        case TriggerType::MonthlyDate:
            com::calendarDate(day, year, month, date);
            return ((t.data.months() >> (month - 1)) & 1) != 0 &&
                   ((t.data.days() >> (date - 1)) & 1) != 0;
        case TriggerType::MonthlyDayOfWeek: {
            com::calendarDate(day, year, month, date);
            if (((t.data.months() >> (month - 1)) & 1) == 0 ||
                ((t.data.daysOfTheWeek() >> com::dayOfWeek(day)) & 1) == 0) {
                return false;
            }
            if (t.data.whichWeek() == 5) {
                return date + 7 > com::daysInMonth(year, month);
            }
            return (date - 1) / 7 + 1 == t.data.whichWeek();
        }
        default:
            return false;
    }
}

clock::LocalTime fromMinute(std::int64_t minute) {
    std::int64_t day = floorDiv(minute, kMinutesPerDay);
    auto ofDay = static_cast<int>(minute - day * kMinutesPerDay);
    clock::LocalTime t;
    com::calendarDate(day, t.year, t.month, t.day);
    t.dayOfWeek = com::dayOfWeek(day);
    t.hour = ofDay / 60;
    t.minute = ofDay % 60;
    return t;
}

std::u16string ascii(const char* text) {
    return com::toUtf16(text);
}

std::string timeText(int hour, int minute) {
    char text[32];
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
    if (t.size != sizeof(TriggerRecord) || type < 0 || type > 7 ||
        (t.flags & ~triggerFlag::all) != 0 || !validDate(t.beginYear, t.beginMonth, t.beginDay) ||
        t.startHour > 23 || t.startMinute > 59) {
        return false;
    }
    if ((t.flags & triggerFlag::hasEndDate) != 0 &&
        (!validDate(t.endYear, t.endMonth, t.endDay) ||
         com::dayNumber(t.endYear, t.endMonth, t.endDay) <
             com::dayNumber(t.beginYear, t.beginMonth, t.beginDay))) {
        return false;
    }
    if (t.minutesInterval > 0 && t.minutesInterval >= t.minutesDuration) {
        return false;
    }
    const auto& d = t.data;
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
    t.flags = triggerFlag::disabled;
    return t;
}

std::optional<clock::LocalTime> nextStart(const TriggerRecord& t, const clock::LocalTime& now) {
    if (!timed(t) || (t.flags & triggerFlag::disabled) != 0 || !validTrigger(t)) {
        return std::nullopt;
    }
    std::int64_t today = com::dayNumber(now.year, now.month, now.day);
    std::int64_t nowMinute = today * kMinutesPerDay + now.hour * 60 + now.minute +
                             (now.second > 0 || now.millisecond > 0 ? 1 : 0);
    std::int64_t begin = com::dayNumber(t.beginYear, t.beginMonth, t.beginDay);
    std::int64_t end = (t.flags & triggerFlag::hasEndDate) != 0
                           ? com::dayNumber(t.endYear, t.endMonth, t.endDay)
                           : std::numeric_limits<std::int64_t>::max();
    std::int64_t startOfDay = t.startHour * 60 + t.startMinute;
    bool repeats = t.minutesInterval > 0 && t.minutesDuration > 0;
    // A repetition that began on an earlier day may still be going on.
    std::int64_t reach = repeats ? (startOfDay + t.minutesDuration) / kMinutesPerDay + 1 : 0;
    std::int64_t first = std::max(begin, today - reach);
    // Every pattern recurs within its interval plus nine years (a 29 February).
    std::int64_t period = 1;
    if (t.type == TriggerType::Daily) {
        period = t.data.daysInterval();
    } else if (t.type == TriggerType::Weekly) {
        period = 7 * std::int64_t{t.data.weeksInterval()};
    }
    std::int64_t last = std::min(end, std::max(first, today) + period + 366 * 9);

    std::optional<std::int64_t> best;
    for (std::int64_t day = first; day <= last; ++day) {
        std::int64_t base = day * kMinutesPerDay + startOfDay;
        if (best && base >= *best) {
            break;
        }
        if (!firesOn(t, day, begin)) {
            continue;
        }
        std::int64_t candidate = base;
        if (base < nowMinute) {
            if (!repeats) {
                continue;
            }
            std::int64_t steps = (nowMinute - base + t.minutesInterval - 1) / t.minutesInterval;
            if (steps * t.minutesInterval >= t.minutesDuration) {
                continue;
            }
            candidate = base + steps * t.minutesInterval;
        }
        if (!best || candidate < *best) {
            best = candidate;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return fromMinute(*best);
}

std::u16string describeTrigger(const TriggerRecord& t) {
    std::string at = "At " + timeText(t.startHour, t.startMinute);
    std::string starting =
        ", starting " + platform::text::shortDate(t.beginYear, t.beginMonth, t.beginDay);
    std::string text;
    const auto& d = t.data;
    switch (t.type) {
        case TriggerType::Once:
            text = at + " on " + platform::text::shortDate(t.beginYear, t.beginMonth, t.beginDay);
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
            text = at + " on the " +
                   (d.whichWeek() >= 1 && d.whichWeek() <= 5 ? kWeeks[d.whichWeek() - 1] : "?") +
                   " " + list(d.daysOfTheWeek(), kDays, 7) + " of " + monthsText(d.months());
            break;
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
    if ((t.flags & triggerFlag::hasEndDate) != 0) {
        text += ", ending " + platform::text::shortDate(t.endYear, t.endMonth, t.endDay);
    }
    if (t.minutesInterval > 0) {
        text += ", repeating every " + std::to_string(t.minutesInterval) + " minutes for " +
                std::to_string(t.minutesDuration) + " minutes";
    }
    if ((t.flags & triggerFlag::disabled) != 0) {
        text += " (disabled)";
    }
    return com::toUtf16(text);
}

}  // namespace platform::sched::detail

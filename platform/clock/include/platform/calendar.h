// Calendar arithmetic of the proleptic Gregorian calendar on whole days and minutes, for
// schedules and dates that the programs compute rather than read from the wall clock.
//
// Days are counted from 1 January 1970 (day 0, a Thursday); earlier days are negative.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace platform::clock {

struct Date {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    bool operator==(const Date&) const = default;
};

inline constexpr std::int64_t kMinutesPerDay = 24 * 60;

bool isLeapYear(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int daysInMonth(int year, int month);
// The day number of a date (a day outside its month counts on into the next ones).
std::int64_t dayNumber(int year, int month, int day);
inline std::int64_t dayNumber(const Date& date) {
    return dayNumber(date.year, date.month, date.day);
}
Date dateOfDay(std::int64_t day);
// 0 = Sunday.
int dayOfWeek(std::int64_t day);
// a / b rounded towards minus infinity (b > 0).
std::int64_t floorDiv(std::int64_t a, std::int64_t b);
// The local time at a minute counted from the start of day 0 (seconds 0).
LocalTime localTimeOfMinute(std::int64_t minute);

// How many days this thread has turned into dates or days of the week so far (tests bound
// the work of a schedule computation by it).
std::uint64_t dayConversions();

}  // namespace platform::clock

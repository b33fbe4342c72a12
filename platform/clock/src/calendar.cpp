/*
 * Converts between civil dates and day numbers with integer arithmetic alone, without tables of
 * years or the system's time zone. Both directions share one scheme: split off whole 400-year eras
 * with a floored division, then work on non-negative remainders, which is what makes dates before
 * 1970 come out right. Minute counts are split into day and time of day the same way and then pass
 * through the day conversions.
 */
#include "platform/calendar.h"

namespace platform::clock {

namespace {
// One counter per thread, so work on other threads does not disturb a test's count.
// localTimeOfMinute adds two, one for the date and one for the weekday.
thread_local std::uint64_t t_conversions = 0;
}  // namespace

std::uint64_t dayConversions() {
    return t_conversions;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Plain division truncates towards zero, so negative values are negated and rounded up: -1 /
    // 1440 gives -((1 + 1439) / 1440) = -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Days from civil dates and back by eras of 400 years (146097 days), with years starting in
// March so the leap day ends the year.
std::int64_t dayNumber(int year, int month, int day) {
    // January and February count as the last months of the year before.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shifted = month > 2 ? month - 3 : month + 9;
    // The fraction yields the days before each month counted from March: 0 for March, 155 / 5 = 31
    // for April, 1532 / 5 = 306 for January.
    const std::int64_t dayOfYear = (153 * shifted + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date dateOfDay(std::int64_t day) {
    ++t_conversions;
    const std::int64_t z = day + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on an era's final
    // day: 146096 gives 145999 / 365 = 399, where 400 would otherwise result.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    Date date;
    date.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    date.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

int dayOfWeek(std::int64_t day) {
    ++t_conversions;
    // Day 0 was a Thursday.
    return static_cast<int>((day % 7 + 7 + 4) % 7);
}

LocalTime localTimeOfMinute(std::int64_t minute) {
    const std::int64_t day = floorDiv(minute, kMinutesPerDay);
    const auto ofDay = static_cast<int>(minute - day * kMinutesPerDay);
    const Date date = dateOfDay(day);
    LocalTime t;
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    t.dayOfWeek = dayOfWeek(day);
    t.hour = ofDay / 60;
    t.minute = ofDay % 60;
    return t;
}

}  // namespace platform::clock

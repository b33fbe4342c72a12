/*
 * Checks the calendar arithmetic against the standard library's calendar over a wide range, then
 * against hand-picked edge cases such as century years, invalid months and negative minutes.
 */
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace clk = platform::clock;

TEST(Calendar, AgreesWithTheStandardLibraryCalendarOverTenThousandYears) {
    using namespace std::chrono;
    // Runs from before year -3000 to beyond 7700. The step of 13 shares no factor with 7, so
    // successive samples pass through every weekday.
    for (std::int64_t day = -1'900'000; day <= 2'100'000; day += 13) {
        const year_month_day ymd{sys_days{days{day}}};
        const clk::Date date = clk::dateOfDay(day);
        ASSERT_EQ(date.year, static_cast<int>(ymd.year())) << day;
        ASSERT_EQ(date.month, static_cast<int>(static_cast<unsigned>(ymd.month()))) << day;
        ASSERT_EQ(date.day, static_cast<int>(static_cast<unsigned>(ymd.day()))) << day;
        // The round trip has to return the very day it started from.
        ASSERT_EQ(clk::dayNumber(date), day);
        ASSERT_EQ(clk::dayOfWeek(day),
                  static_cast<int>(weekday{sys_days{days{day}}}.c_encoding()))
            << day;
    }
}

TEST(Calendar, MonthsLeapYearsAndMinutes) {
    EXPECT_EQ(clk::daysInMonth(2000, 2), 29);
    EXPECT_EQ(clk::daysInMonth(1900, 2), 28);
    EXPECT_EQ(clk::daysInMonth(2024, 2), 29);
    EXPECT_EQ(clk::daysInMonth(2023, 12), 31);
    EXPECT_EQ(clk::daysInMonth(2023, 13), 0);
    // A day past the month's end runs on: 32 January is 1 February.
    EXPECT_EQ(clk::dayNumber(2023, 1, 32), clk::dayNumber(2023, 2, 1));
    EXPECT_EQ(clk::floorDiv(-1, 1440), -1);
    EXPECT_EQ(clk::floorDiv(1439, 1440), 0);
    // Minute -1 floors to day -1 and leaves minute 1439, which is 23:59.
    const clk::LocalTime t = clk::localTimeOfMinute(-1);  // the last minute of 1969
    EXPECT_EQ((clk::Date{t.year, t.month, t.day}), (clk::Date{1969, 12, 31}));
    EXPECT_EQ(t.dayOfWeek, 3);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
}

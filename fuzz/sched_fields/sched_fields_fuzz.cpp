// Feeds arbitrary text to the readers of the times and dates a user gives the task scheduler:
// the service's starting time (--now) and the schedule page's start time, dates and days of
// the month. What reads is written again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sched_fields.h"
#include "tools/service_clock.h"

namespace detail = platform::sched::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto t = tools::schedsvc::ParseLocalTime(text)) {
        char again[40];
        std::snprintf(again, sizeof again, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month,
                      t->day, t->hour, t->minute, t->second);
        auto back = tools::schedsvc::ParseLocalTime(again);
        if (!back || back->year != t->year || back->month != t->month || back->day != t->day ||
            back->hour != t->hour || back->minute != t->minute || back->second != t->second) {
            __builtin_trap();
        }
    }
    int hour = 0, minute = 0;
    if (detail::readTimeField(text, hour, minute)) {
        int h = -1, m = -1;
        if (!detail::readTimeField(detail::timeField(hour, minute), h, m) || h != hour ||
            m != minute) {
            __builtin_trap();
        }
    }
    int year = 0, month = 0, day = 0;
    if (detail::readDateField(text, year, month, day)) {
        int y = 0, mo = 0, d = 0;
        if (!detail::readDateField(detail::dateField(year, month, day), y, mo, d) || y != year ||
            mo != month || d != day) {
            __builtin_trap();
        }
    }
    std::uint32_t days = 0;
    if (detail::readDaysField(text, days)) {
        std::uint32_t again = 0;
        if (!detail::readDaysField(detail::daysField(days), again) || again != days) {
            __builtin_trap();
        }
    }
    return 0;
}

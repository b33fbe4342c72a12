// The texts of the schedule page's fields.
#include "sched_fields.h"

#include <charconv>
#include <cstdio>

#include "platform/calendar.h"
#include "platform/text.h"

namespace platform::sched::detail {

// Nine characters after trimming cannot overflow an int. from_chars accepts a minus sign and stops
// at the first character it can't use, so the last two tests turn down "-5" and "12a"; out may
// already be changed when the result is false.
bool readNumberField(std::string_view text, int& out) {
    text = text::trim(text);
    if (text.empty() || text.size() > 9) {
        return false;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

std::string timeField(int hour, int minute) {
    char out[16];
    std::snprintf(out, sizeof out, "%d:%02d", hour, minute);
    return out;
}

// A second colon fails, because "05:30" is not a number; "9:5" reads the same as "9:05".
bool readTimeField(std::string_view text, int& hour, int& minute) {
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && readNumberField(text.substr(0, colon), hour) &&
           readNumberField(text.substr(colon + 1), minute) && hour <= 23 && minute <= 59;
}

std::string dateField(int year, int month, int day) {
    return text::shortDate(year, month, day);
}

// The month's range is tested before daysInMonth is asked about it, so that order must stay.
bool readDateField(std::string_view text, int& year, int& month, int& day) {
    const std::size_t first = text.find('/');
    const std::size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    return second != std::string_view::npos && readNumberField(text.substr(0, first), month) &&
           readNumberField(text.substr(first + 1, second - first - 1), day) &&
           readNumberField(text.substr(second + 1), year) && year >= 1601 && year <= 9999 &&
           month >= 1 && month <= 12 && day >= 1 && day <= clock::daysInMonth(year, month);
}

std::string daysField(std::uint32_t days) {
    std::string out;
    for (int day = 1; day <= 31; ++day) {
        if ((days >> (day - 1)) & 1) {
            out += (out.empty() ? "" : ", ") + std::to_string(day);
        }
    }
    return out;
}

// Day n is bit n - 1, so "1, 15" gives 0x4001. Repeated days merge and a trailing comma is
// accepted, but an empty piece between commas or an empty text fails.
bool readDaysField(std::string_view text, std::uint32_t& days) {
    days = 0;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        int day = 0;
        if (!readNumberField(text.substr(0, comma), day) || day < 1 || day > 31) {
            return false;
        }
        days |= 1u << (day - 1);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return days != 0;
}

}  // namespace platform::sched::detail

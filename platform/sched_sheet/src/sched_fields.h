// The texts of the schedule page's fields, written and read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::sched::detail {

// A whole number of at most nine digits, not negative, blanks around it allowed.
bool readNumberField(std::string_view text, int& out);
// The fields' texts: "9:05", "3/2/2026", "1, 15, 31", and back; false for a text that is
// not one.
std::string timeField(int hour, int minute);
bool readTimeField(std::string_view text, int& hour, int& minute);
std::string dateField(int year, int month, int day);
bool readDateField(std::string_view text, int& year, int& month, int& day);
std::string daysField(std::uint32_t days);
bool readDaysField(std::string_view text, std::uint32_t& days);

}  // namespace platform::sched::detail

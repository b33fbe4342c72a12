// Small text helpers shared across the suite: case-insensitive comparison as the desktop
// system compares names (ASCII letters only, folded to upper case), trimming, and the
// short date and time forms of the default (English, United States) locale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform::text {

// Blanks of a line in the system's text files; whitespace in the wider C sense.
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kWhitespace = " \t\r\n\v\f";

template <class Char>
constexpr Char upper(Char c) {
    return c >= Char('a') && c <= Char('z') ? Char(c - Char('a') + Char('A')) : c;
}

template <class Char>
constexpr Char lower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

bool equalNoCase(std::string_view a, std::string_view b);
bool equalNoCase(std::u16string_view a, std::u16string_view b);

// How many names this thread has compared without case so far: tests bound the work of a
// reader by it.
std::uint64_t noCaseComparisons();

inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}
inline bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalNoCase(text.substr(text.size() - suffix.size()), suffix);
}
inline bool endsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() &&
           equalNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// How letters meet in an order without case: folded to upper case, as the system compares
// names, or to lower case, as the C library's comparison does (which sorts "_" and the other
// characters between the two alphabets before the letters, not after them).
enum class CaseFold { Upper, Lower };

// Negative, zero or positive as `a` sorts before, with or after `b`; a prefix sorts first.
int compareNoCase(std::string_view a, std::string_view b, CaseFold fold = CaseFold::Upper);
inline bool lessNoCase(std::string_view a, std::string_view b) {
    return compareNoCase(a, b) < 0;
}

inline std::string toLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower<char>);
    return out;
}
inline std::string toUpper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upper<char>);
    return out;
}

// The text without the given characters at either end (blanks unless told otherwise).
inline std::string_view trim(std::string_view text, std::string_view characters = kBlanks) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// "3/7/2024".
inline std::string shortDate(int year, int month, int day) {
    char out[40];
    std::snprintf(out, sizeof out, "%d/%d/%d", month, day, year);
    return out;
}

// "2:05:09 PM".
inline std::string timeOfDay(int hour, int minute, int second) {
    char out[40];
    std::snprintf(out, sizeof out, "%d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute,
                  second, hour < 12 ? "AM" : "PM");
    return out;
}

}  // namespace platform::text

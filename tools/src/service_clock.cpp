#include "tools/service_clock.h"

#include <charconv>
#include <cmath>
#include <thread>

#include "platform/calendar.h"

namespace tools::schedsvc {

namespace clock = platform::clock;

ServiceClock::ServiceClock(clock::WallTime origin, double factor)
    : origin_(origin), started_(std::chrono::steady_clock::now()), factor_(factor) {}

clock::WallTime ServiceClock::now() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
    return origin_ + std::chrono::duration_cast<clock::WallTime::duration>(elapsed / factor_);
}

clock::Monotonic ServiceClock::monotonic() {
    return std::chrono::steady_clock::now();
}

std::chrono::microseconds ServiceClock::scale(clock::Duration d) {
    return std::chrono::microseconds(std::llround(static_cast<double>(d.count()) * 1000.0 * factor_));
}

void ServiceClock::sleep(clock::Duration d) {
    std::this_thread::sleep_for(scale(d));
}

double TimeScale() {
    constexpr clock::Duration kHour = std::chrono::hours(1);
    const double scaled = static_cast<double>(clock::scale(kHour).count());
    return scaled / static_cast<double>(std::chrono::microseconds(kHour).count());
}

namespace {

// Reads exactly `digits` decimal digits at `at`, then the separator `after` (none: '\0').
bool Number(std::string_view text, std::size_t& at, std::size_t digits, char after, int& out) {
    if (at + digits > text.size()) {
        return false;
    }
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    std::from_chars(text.data() + at, text.data() + at + digits, out);
    at += digits;
    if (after == '\0') {
        return true;
    }
    if (at >= text.size() || text[at] != after) {
        return false;
    }
    ++at;
    return true;
}

}  // namespace

std::optional<clock::LocalTime> ParseLocalTime(std::string_view text) {
    clock::LocalTime t;
    std::size_t at = 0;
    if (!Number(text, at, 4, '-', t.year) || !Number(text, at, 2, '-', t.month) ||
        !Number(text, at, 2, ' ', t.day) || !Number(text, at, 2, ':', t.hour) ||
        !Number(text, at, 2, '\0', t.minute)) {
        return std::nullopt;
    }
    if (at < text.size() && (text[at] != ':' || !Number(text, ++at, 2, '\0', t.second))) {
        return std::nullopt;
    }
    if (at != text.size() || t.year < 1601 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > clock::daysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 ||
        t.second > 59) {
        return std::nullopt;
    }
    t.dayOfWeek = clock::dayOfWeek(clock::dayNumber(t.year, t.month, t.day));
    return t;
}

}  // namespace tools::schedsvc

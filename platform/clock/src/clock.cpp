/*
 * Supplies time and prescribed waits through one replaceable process-wide source. The shorthands
 * ask for the current source, which is created from the environment on first use, and a scoped
 * guard can swap in another and put the old one back. Real and manual sources share the same
 * scaling rule, so a factor shortens waits alike in both. Conversions to and from local time use
 * the C library and do not depend on the source.
 */
#include "platform/clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace platform::clock {
namespace {

std::chrono::microseconds scaleBy(Duration d, double factor) {
    if (d.count() <= 0 || factor <= 0.0) {
        return std::chrono::microseconds(0);
    }
    double us = static_cast<double>(d.count()) * 1000.0 * factor;
    // Rounds up, so a positive wait with a positive factor lasts at least one microsecond.
    return std::chrono::microseconds(static_cast<std::int64_t>(std::ceil(us)));
}

class SystemSource : public Source {
public:
    explicit SystemSource(double factor) : factor_(factor) {}
    WallTime now() override { return std::chrono::system_clock::now(); }
    Monotonic monotonic() override { return std::chrono::steady_clock::now(); }
    std::chrono::microseconds scale(Duration d) override { return scaleBy(d, factor_); }
    void sleep(Duration d) override {
        auto us = scale(d);
        if (us.count() > 0) {
            std::this_thread::sleep_for(us);
        }
    }

private:
    double factor_;
};

double factorFromEnvironment() {
    const char* text = std::getenv("QUORVANE_TIME_SCALE");
    if (text == nullptr || *text == '\0') {
        return 1.0;
    }
    char* end = nullptr;
    double f = std::strtod(text, &end);
    // Text without a number, infinities, NaN and negative values fall back to 1. Zero is accepted
    // and makes prescribed waits return at once.
    if (end == text || !std::isfinite(f) || f < 0.0) {
        return 1.0;
    }
    return f;
}

// Does not own what it points to: g_system owns the system source, and each ScopedSource owns its
// own.
std::atomic<Source*> g_current{nullptr};
std::once_flag g_once;
std::unique_ptr<Source> g_system;

}  // namespace

std::unique_ptr<Source> makeSystemSource(double factor) {
    return std::make_unique<SystemSource>(factor);
}

struct ManualSource::State {
    std::mutex mutex;
    WallTime wall;
    Monotonic mono;
};

ManualSource::ManualSource(WallTime start, double factor)
    : state_(std::make_shared<State>()), factor_(factor) {
    state_->wall = start;
    state_->mono = std::chrono::steady_clock::now();
}

WallTime ManualSource::now() {
    std::lock_guard lock(state_->mutex);
    return state_->wall;
}

Monotonic ManualSource::monotonic() {
    std::lock_guard lock(state_->mutex);
    return state_->mono;
}

std::chrono::microseconds ManualSource::scale(Duration d) { return scaleBy(d, factor_); }

void ManualSource::sleep(Duration d) {
    auto us = scale(d);
    if (us.count() > 0) {
        std::this_thread::sleep_for(us);
    }
    // Moves the clocks by the full unscaled duration, so with factor 0 a 1500 ms sleep returns at
    // once yet 1500 ms have passed. The real sleep above happens without holding the lock.
    advance(d);
}

void ManualSource::advance(Duration d) {
    std::lock_guard lock(state_->mutex);
    state_->wall += d;
    state_->mono += d;
}

void ManualSource::set(WallTime t) {
    std::lock_guard lock(state_->mutex);
    // Only the wall clock jumps; the monotonic clock keeps its value, so measured intervals are
    // unaffected.
    state_->wall = t;
}

Source& current() {
    Source* s = g_current.load(std::memory_order_acquire);
    if (s != nullptr) {
        return *s;
    }
    std::call_once(g_once, [] {
        g_system = makeSystemSource(factorFromEnvironment());
        Source* expected = nullptr;
        // Exchanges only while the pointer is still null, so an installed source is not
        // overwritten.
        g_current.compare_exchange_strong(expected, g_system.get());
    });
    return *g_current.load(std::memory_order_acquire);
}

// Calling current() first makes sure there is a source to restore. Guards must end in the reverse
// order of their creation, or a pointer to a destroyed source could be put back.
ScopedSource::ScopedSource(std::unique_ptr<Source> source)
    : previous_(&current()), source_(std::move(source)) {
    g_current.store(source_.get(), std::memory_order_release);
}

// The body runs before source_ is destroyed, so the pointer leaves the source while it is still
// alive.
ScopedSource::~ScopedSource() { g_current.store(previous_, std::memory_order_release); }

int scaledMillis(Duration d) {
    auto us = scale(d).count();
    if (us <= 0) {
        return 0;
    }
    // Rounds up to whole milliseconds: 1 microsecond becomes 1 ms, and 5000 become 5.
    auto ms = (us + 999) / 1000;
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

LocalTime toLocal(WallTime t) {
    auto secs = std::chrono::time_point_cast<std::chrono::seconds>(t);
    // The cast truncates towards zero, which is too late for times before 1970: -0.5 s becomes 0,
    // is stepped back to -1, and leaves 500 ms as the remainder.
    if (secs > t) {
        secs -= std::chrono::seconds(1);
    }
    std::time_t tt = std::chrono::system_clock::to_time_t(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.dayOfWeek = tm.tm_wday;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count());
    return lt;
}

WallTime fromLocal(const LocalTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // Lets mktime work out whether daylight saving time applies. The dayOfWeek field is not used.
    tm.tm_isdst = -1;
    std::time_t tt = std::mktime(&tm);
    return std::chrono::system_clock::from_time_t(tt) + std::chrono::milliseconds(t.millisecond);
}

std::uint32_t tickCount() {
    static const Monotonic start = std::chrono::steady_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(monotonic() - start).count();
    // Keeps the low 32 bits, so the count starts again after about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

}  // namespace platform::clock

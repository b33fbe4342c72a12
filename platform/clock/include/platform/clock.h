// Wall clock, monotonic clock and the pauses the programs prescribe.
//
// Every prescribed wait (a pause between retries, a poll time-out, a drain) goes through
// this module, so tests can shorten it: the process-wide source scales every prescribed
// duration by a factor (environment QUORVANE_TIME_SCALE, default 1), and a test may install
// a source of its own with a fixed wall clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform::clock {

using Duration = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;
using Monotonic = std::chrono::steady_clock::time_point;

// Broken-down local time, as the desktop system reports it (month 1-12, day of week 0 =
// Sunday).
struct LocalTime {
    int year = 0;
    int month = 0;
    int dayOfWeek = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class Source {
public:
    virtual ~Source() = default;
    virtual WallTime now() = 0;
    virtual Monotonic monotonic() = 0;
    // How long a prescribed wait of `d` really lasts.
    virtual std::chrono::microseconds scale(Duration d) = 0;
    // Sleeps for the scaled duration.
    virtual void sleep(Duration d) = 0;
};

// The real clocks, with prescribed waits multiplied by `factor`.
std::unique_ptr<Source> makeSystemSource(double factor);

// A source whose wall clock stands at `start` and moves only when advanced or slept on;
// prescribed waits are scaled by `factor` (0 makes them return at once).
class ManualSource : public Source {
public:
    explicit ManualSource(WallTime start, double factor = 0.0);
    WallTime now() override;
    Monotonic monotonic() override;
    std::chrono::microseconds scale(Duration d) override;
    void sleep(Duration d) override;
    void advance(Duration d);
    void set(WallTime t);

private:
    struct State;
    std::shared_ptr<State> state_;
    double factor_;
};

// The process-wide source. The first use creates the system source from the environment.
Source& current();

// Installs `source` for the lifetime of the guard (tests), restoring the previous one.
class ScopedSource {
public:
    explicit ScopedSource(std::unique_ptr<Source> source);
    ~ScopedSource();
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

private:
    Source* previous_;
    std::unique_ptr<Source> source_;
};

// Shorthands on the current source.
inline WallTime now() { return current().now(); }
inline Monotonic monotonic() { return current().monotonic(); }
inline void sleep(Duration d) { current().sleep(d); }
inline std::chrono::microseconds scale(Duration d) { return current().scale(d); }
// Scaled duration in whole milliseconds, rounded up so a non-zero wait never becomes zero
// unless the factor is zero. Suitable for poll() time-outs.
int scaledMillis(Duration d);

LocalTime toLocal(WallTime t);
WallTime fromLocal(const LocalTime& t);
inline LocalTime localNow() { return toLocal(now()); }
// Milliseconds since the process's clock epoch, wrapping at 32 bits.
std::uint32_t tickCount();

}  // namespace platform::clock

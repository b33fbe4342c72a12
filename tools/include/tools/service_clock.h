// The scheduler service's clock: the wall clock as the service sees it. Unscaled it is the
// real one; under a time scale (QUORVANE_TIME_SCALE below 1) the service's time runs faster
// by the inverse of the scale from a chosen starting time, so that a trigger an hour away
// fires after a scaled hour, and every time the service records (a run's start) and every
// limit it enforces (the longest run) is in that same time.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace tools::schedsvc {

class ServiceClock : public platform::clock::Source {
  public:
    // `origin`: the wall time the clock shows now; `factor`: the time scale (above 0).
    ServiceClock(platform::clock::WallTime origin, double factor);

    platform::clock::WallTime now() override;
    platform::clock::Monotonic monotonic() override;
    std::chrono::microseconds scale(platform::clock::Duration d) override;
    void sleep(platform::clock::Duration d) override;

  private:
    platform::clock::WallTime origin_;
    platform::clock::Monotonic started_;
    double factor_;
};

// The process's time scale: how long a prescribed second really lasts, in seconds.
double TimeScale();

// A local time given as "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (a valid date, hours
// 0-23, minutes and seconds 0-59); empty for anything else.
std::optional<platform::clock::LocalTime> ParseLocalTime(std::string_view text);

}  // namespace tools::schedsvc

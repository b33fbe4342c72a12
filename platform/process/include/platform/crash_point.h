// Crash points: places in a program where a test can end the process at once, as a power cut
// or a kill -9 would, to show that what the program leaves behind can be recovered from.
//
// The environment variable QUORVANE_CRASH_AT names one point (read once, when the process
// first reaches any crash point); reaching that point kills the process with SIGKILL, before
// it writes anything more. Without the variable, or at any other point, nothing happens.
// Children inherit the variable, as they inherit the rest of the environment.
#pragma once

#include <string_view>

namespace platform::process {

inline constexpr std::string_view kCrashPointVariable = "QUORVANE_CRASH_AT";

void crashPoint(std::string_view name);

}  // namespace platform::process

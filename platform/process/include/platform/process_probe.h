// Looking at processes by their id: whether one still runs, waiting for a child's end
// without collecting it, and ending one.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::process {

// The start time the system gives the process `id` (clock ticks since boot), which tells a
// process from a later one with the same id; empty when no such process exists.
std::optional<std::uint64_t> startTimeOf(std::int64_t id);

// Waits until the child `id` of this process has ended, leaving it to be collected; its exit
// code (128 plus the signal number when a signal ended it), or empty when it cannot be
// waited for.
std::optional<int> exitCodeOnceEnded(std::int64_t id);

// Ends the process `id` at once; false when there is no such process or it may not be ended.
bool terminateProcess(std::int64_t id);

}  // namespace platform::process

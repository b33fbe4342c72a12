// Feeds arbitrary bytes to the work item reader of the task scheduler service. A work item
// that reads is written and read again and must come back the same; the next run and the
// description of each of its triggers are computed as the service would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sched_internal.h"

namespace detail = platform::sched::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    detail::WorkItem item;
    std::string error;
    if (!detail::parseWorkItem(text, item, error)) {
        return 0;
    }
    const std::string written = detail::formatWorkItem(item);
    detail::WorkItem again;
    if (!detail::parseWorkItem(written, again, error) || detail::formatWorkItem(again) != written) {
        __builtin_trap();
    }
    platform::clock::LocalTime now;
    now.year = 2024, now.month = 2, now.day = 29, now.hour = 23, now.minute = 59, now.second = 1;
    for (const platform::sched::TriggerRecord& trigger : item.triggers) {
        detail::nextStart(trigger, now);
        detail::describeTrigger(trigger);
    }
    return 0;
}

// Inside the task scheduler service: the work item record, its file format and the
// calendar of triggers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/sched.h"

namespace platform::sched::detail {

// What the service records about the runs of a work item.
struct RunRecord {
    bool hasRun = false;
    clock::LocalTime lastRun;
    std::uint32_t exitCode = 0;
    // While the program runs: its process id and the start time the system gives the
    // process, so a reused process id is not taken for it.
    std::int64_t pid = 0;
    std::uint64_t processStart = 0;
    bool terminated = false;

    bool running() const { return pid > 0; }
};

struct WorkItem {
    std::u16string applicationName;
    std::u16string parameters;
    std::u16string workingDirectory;
    std::u16string comment;
    std::u16string creator;
    std::uint32_t flags = 0;
    std::uint32_t priority = sched::priority::kNormal;
    std::uint32_t maxRunTime = 72u * 60 * 60 * 1000;  // 72 hours
    std::uint16_t idleMinutes = 10;
    std::uint16_t idleDeadline = 60;
    std::vector<TriggerRecord> triggers;
    RunRecord run;
};

// The text of a work item file, and back. parseWorkItem fails (with the reason) on a file
// that is not a work item or has a damaged line.
std::string formatWorkItem(const WorkItem& item);
bool parseWorkItem(std::string_view text, WorkItem& item, std::string& error);

// Largest work item file the service reads.
inline constexpr std::size_t kMaxFileSize = 1 << 20;
// Longest text a work item keeps (a command line's limit).
inline constexpr std::size_t kMaxText = 32767;

// Whether the service accepts the trigger (its size, type, dates, times and type fields).
bool validTrigger(const TriggerRecord& trigger);
// The trigger a new one starts as: daily from today at this minute, switched off until its
// owner sets its flags.
TriggerRecord newTrigger(const clock::LocalTime& now);
// The first start of the trigger at or after `now` (seconds 0); empty for an event trigger,
// a disabled one or when it does not fire again.
std::optional<clock::LocalTime> nextStart(const TriggerRecord& trigger,
                                          const clock::LocalTime& now);
// The English description of the trigger.
std::u16string describeTrigger(const TriggerRecord& trigger);

// Whether a trigger fires on a schedule (not on an event).
bool timed(const TriggerRecord& trigger);

// When a work item with these flags and triggers next runs after `now`: com::hr::ok with the
// time, else (a zeroed time) the status that says why there is none: disabled, no valid
// triggers, event triggers only, no more runs.
HResult nextRunOf(std::uint32_t flags, const std::vector<TriggerRecord>& triggers,
                  const clock::LocalTime& now, clock::LocalTime& time);

}  // namespace platform::sched::detail

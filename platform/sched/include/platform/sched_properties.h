// A work item's properties as the user sees and changes them, and the handler that shows them.
//
// Task::edit hands the work item's properties to the handler the process registered and keeps
// what comes back; the service itself shows nothing and links no window code. A program or
// library that shows work items registers a handler first thing, with an explicit call: the
// property sheet of platform/sched_sheet.h is one (sched::registerPropertySheet()).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sched.h"

namespace platform::sched {

// What the handler shows and its user can change.
struct SheetValues {
    // Task: the program, its parameters and working folder, the comment, switched on or off.
    std::string applicationName{};
    std::string parameters{};
    std::string workingDirectory{};
    std::string comment{};
    bool enabled = true;
    // Settings: the work item flags other than the disabled flag (which `enabled` shows), the
    // longest run in milliseconds (0xFFFFFFFF: no limit), and how long the computer must be
    // idle before a start and how long to wait for that, in minutes.
    std::uint32_t flags = 0;
    std::uint32_t maxRunTime = 0;
    std::uint16_t idleMinutes = 0;
    std::uint16_t idleDeadline = 0;
    // Schedule: the triggers, which the user adds, changes and deletes.
    std::vector<TriggerRecord> triggers{};

    bool operator==(const SheetValues&) const = default;
};

struct SheetRequest {
    OwnerWindow owner = 0;  // a window of this process, or none
    std::string name{};     // the work item's name
    std::string creator{};  // shown, not changeable
    SheetValues values{};
};

// Shows a work item's properties until the user closes them: the values after OK, with what
// the user changed; nothing after Cancel.
using PropertiesHandler = std::function<std::optional<SheetValues>(const SheetRequest&)>;

// Makes `handler` the one Task::edit shows in this process; an empty one leaves none.
void setPropertiesHandler(PropertiesHandler handler);

}  // namespace platform::sched

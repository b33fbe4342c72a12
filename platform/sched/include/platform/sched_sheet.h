// The property sheet of a work item, as the task scheduler service shows it: its Task,
// Schedule and Settings pages, built from the window model's controls and shown modally, so
// every display and every user of the window model sees and drives it as any other sheet.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace platform::sched {

// What the sheet shows and its user can change.
struct SheetValues {
    // Task page.
    std::string applicationName{};
    std::string parameters{};
    std::string workingDirectory{};
    std::string comment{};
    bool enabled = true;
    // Settings page: the work item flags other than the disabled flag (which `enabled`
    // shows), the longest run in milliseconds (0xFFFFFFFF: no limit), and how long the
    // computer must be idle before a start and how long to wait for that, in minutes.
    std::uint32_t flags = 0;
    std::uint32_t maxRunTime = 0;
    std::uint16_t idleMinutes = 0;
    std::uint16_t idleDeadline = 0;

    bool operator==(const SheetValues&) const = default;
};

struct SheetRequest {
    ui::WindowHandle owner{};             // a window of this process, or none
    std::string name{};                   // the work item: the sheet's title
    std::string creator{};                // task page, not changeable
    std::vector<std::string> triggers{};  // schedule page: each trigger's description
    SheetValues values{};
};

// Shows the sheet until it closes: the values after OK, with what the user changed; nothing
// after Cancel.
std::optional<SheetValues> showPropertySheet(const SheetRequest& request);

// The pages' controls.
namespace sheet {
// Task page.
inline constexpr unsigned run = 1001;
inline constexpr unsigned parameters = 1002;
inline constexpr unsigned startIn = 1003;
inline constexpr unsigned comments = 1004;
inline constexpr unsigned createdBy = 1005;
inline constexpr unsigned enabled = 1006;
// Schedule page: one line a trigger.
inline constexpr unsigned triggers = 1101;
// Settings page: a check box a flag (the flag's bit number added to `firstFlag`), the run
// time limit in hours and minutes, and the idle minutes.
inline constexpr unsigned firstFlag = 1200;
constexpr unsigned flagControl(std::uint32_t flag) {
    return firstFlag + static_cast<unsigned>(std::countr_zero(flag));
}
inline constexpr unsigned stopAfter = 1220;
inline constexpr unsigned stopHours = 1221;
inline constexpr unsigned stopMinutes = 1222;
inline constexpr unsigned idleMinutes = 1230;
inline constexpr unsigned idleDeadline = 1231;
}  // namespace sheet

}  // namespace platform::sched

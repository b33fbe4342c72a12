// The property sheet of a work item, as the task scheduler service shows it: its Task,
// Schedule and Settings pages, built from the window model's controls and shown modally, so
// every display and every user of the window model sees and drives it as any other sheet.
//
// The service's store links no window code: a program or library that shows work items links
// this module and registers the sheet as the process's properties handler first thing, with
// an explicit call, so that Task::edit finds it:
//
//     platform::sched::registerPropertySheet();
#pragma once

#include <bit>
#include <cstdint>
#include <optional>

#include "platform/sched.h"
#include "platform/sched_properties.h"

namespace platform::sched {

// Shows the sheet until it closes, owned by the request's window: the values after OK, with
// what the user changed; nothing after Cancel.
std::optional<SheetValues> showPropertySheet(const SheetRequest& request);

// Makes the sheet the work-item properties handler of this process (setPropertiesHandler).
void registerPropertySheet();

// The pages' controls.
namespace sheet {
// Task page.
inline constexpr unsigned run = 1001;
inline constexpr unsigned parameters = 1002;
inline constexpr unsigned startIn = 1003;
inline constexpr unsigned comments = 1004;
inline constexpr unsigned createdBy = 1005;
inline constexpr unsigned enabled = 1006;
// Schedule page: one line a trigger (its description), the buttons that add and delete one,
// and the selected trigger's fields: its type (the combo box lists the types in the order of
// TriggerType), start time ("9:05"), first day ("3/2/2026", month/day/year), every how many
// days or weeks, the days of the week (a check box a day, Sunday first), the days of the
// month ("1, 15, 31"), the week of the month (first to fourth, last), the months (a check box
// a month, January first), the last day (check box and date), the repetition in minutes
// (every, for) and whether the trigger is switched on. The fields are kept in the selected
// trigger when another is selected, one is added or deleted, and when the page is left.
inline constexpr unsigned triggers = 1101;
inline constexpr unsigned newTrigger = 1102;
inline constexpr unsigned deleteTrigger = 1103;
inline constexpr unsigned triggerType = 1110;
inline constexpr unsigned startTime = 1111;
inline constexpr unsigned startDate = 1112;
inline constexpr unsigned interval = 1113;
inline constexpr unsigned daysOfMonth = 1114;
inline constexpr unsigned whichWeek = 1115;
inline constexpr unsigned hasEndDate = 1116;
inline constexpr unsigned endDate = 1117;
inline constexpr unsigned triggerEnabled = 1118;
inline constexpr unsigned repeatEvery = 1150;
inline constexpr unsigned repeatFor = 1151;
inline constexpr unsigned firstWeekday = 1120;  // to 1126
inline constexpr unsigned firstMonth = 1130;    // to 1141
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

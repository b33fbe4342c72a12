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
inline constexpr unsigned kRun = 1001;
inline constexpr unsigned kParameters = 1002;
inline constexpr unsigned kStartIn = 1003;
inline constexpr unsigned kComments = 1004;
inline constexpr unsigned kCreatedBy = 1005;
inline constexpr unsigned kEnabled = 1006;
// Schedule page: one line a trigger (its description), the buttons that add and delete one,
// and the selected trigger's fields: its type (the combo box lists the types in the order of
// TriggerType), start time ("9:05"), first day ("3/2/2026", month/day/year), every how many
// days or weeks, the days of the week (a check box a day, Sunday first), the days of the
// month ("1, 15, 31"), the week of the month (first to fourth, last), the months (a check box
// a month, January first), the last day (check box and date), the repetition in minutes
// (every, for) and whether the trigger is switched on. The fields are kept in the selected
// trigger when another is selected, one is added or deleted, and when the page is left.
inline constexpr unsigned kTriggers = 1101;
inline constexpr unsigned kNewTrigger = 1102;
inline constexpr unsigned kDeleteTrigger = 1103;
inline constexpr unsigned kTriggerType = 1110;
inline constexpr unsigned kStartTime = 1111;
inline constexpr unsigned kStartDate = 1112;
inline constexpr unsigned kInterval = 1113;
inline constexpr unsigned kDaysOfMonth = 1114;
inline constexpr unsigned kWhichWeek = 1115;
inline constexpr unsigned kHasEndDate = 1116;
inline constexpr unsigned kEndDate = 1117;
inline constexpr unsigned kTriggerEnabled = 1118;
inline constexpr unsigned kRepeatEvery = 1150;
inline constexpr unsigned kRepeatFor = 1151;
inline constexpr unsigned kFirstWeekday = 1120;  // to 1126
inline constexpr unsigned kFirstMonth = 1130;    // to 1141
// Settings page: a check box a flag (the flag's bit number added to `firstFlag`), the run
// time limit in hours and minutes, and the idle minutes.
inline constexpr unsigned kFirstFlag = 1200;
constexpr unsigned flagControl(std::uint32_t flag) {
    return kFirstFlag + static_cast<unsigned>(std::countr_zero(flag));
}
inline constexpr unsigned kStopAfter = 1220;
inline constexpr unsigned kStopHours = 1221;
inline constexpr unsigned kStopMinutes = 1222;
inline constexpr unsigned kIdleMinutes = 1230;
inline constexpr unsigned kIdleDeadline = 1231;
}  // namespace sheet

}  // namespace platform::sched

// The task scheduler service: its store of work items (tasks that start a program), their
// triggers, and starting a work item's program on request.
//
// The service keeps each work item as one file "<name>.job" in its Tasks folder (the
// Windows folder's "Tasks"); the file format is described in taskclock/README.md. Names are
// compared without regard to case. Clients talk to the service through the interfaces
// below, which hand out strings in task memory (com::taskString; the caller frees them with
// com::taskFree) and report failures with the service's result codes.
//
//     com::Ptr<sched::Scheduler> service;
//     sched::connect(sched::Service{tasksFolder, "C:\\WINDOWS\\Tasks", "HOST", toHost},
//                    service);
//     com::Ptr<sched::Task> task;
//     service->newWorkItem(u"Backup", task.put());
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/com.h"

namespace platform::sched {

using com::HResult;

// Result codes of the service, numbered as the desktop system numbers them.
namespace hr {
// Status codes (successes).
inline constexpr HResult kTaskReady = 0x00041300;
inline constexpr HResult kTaskRunning = 0x00041301;
inline constexpr HResult kTaskDisabled = 0x00041302;
inline constexpr HResult kTaskHasNotRun = 0x00041303;
inline constexpr HResult kTaskNoMoreRuns = 0x00041304;
inline constexpr HResult kTaskNotScheduled = 0x00041305;
inline constexpr HResult kTaskTerminated = 0x00041306;
inline constexpr HResult kTaskNoValidTriggers = 0x00041307;
inline constexpr HResult kEventTrigger = 0x00041308;
// Failures.
inline constexpr HResult kTriggerNotFound = com::makeResult(0x80041309u);
inline constexpr HResult kTaskNotReady = com::makeResult(0x8004130Au);
inline constexpr HResult kTaskNotRunning = com::makeResult(0x8004130Bu);
inline constexpr HResult kServiceNotInstalled = com::makeResult(0x8004130Cu);
inline constexpr HResult kCannotOpenTask = com::makeResult(0x8004130Du);
inline constexpr HResult kInvalidTask = com::makeResult(0x8004130Eu);
inline constexpr HResult kServiceNotRunning = com::makeResult(0x80041315u);
// A work item of that name exists already.
inline constexpr HResult kNameExists = com::hr::kFileExists;
// No work item of that name.
inline constexpr HResult kNotFound = com::hr::kFileNotFound;
// A name that cannot be a work item's file name.
inline constexpr HResult kInvalidName = com::hr::kInvalidName;
// Another computer than this one was asked for.
inline constexpr HResult kBadNetworkPath = com::fromSystemError(53);
}  // namespace hr

// Work item flags.
namespace task_flag {
inline constexpr std::uint32_t kInteractive = 0x1;
inline constexpr std::uint32_t kDeleteWhenDone = 0x2;
inline constexpr std::uint32_t kDisabled = 0x4;
inline constexpr std::uint32_t kStartOnlyIfIdle = 0x10;
inline constexpr std::uint32_t kIllOnIdleEnd = 0x20;
inline constexpr std::uint32_t kDontStartIfOnBatteries = 0x40;
inline constexpr std::uint32_t kIllIfGoingOnBatteries = 0x80;
inline constexpr std::uint32_t kRunOnlyIfDocked = 0x100;
inline constexpr std::uint32_t kHidden = 0x200;
inline constexpr std::uint32_t kRunIfConnectedToInternet = 0x400;
inline constexpr std::uint32_t kRestartOnIdleResume = 0x800;
inline constexpr std::uint32_t kSystemRequired = 0x1000;
inline constexpr std::uint32_t kRunOnlyIfLoggedOn = 0x2000;
inline constexpr std::uint32_t kAll = 0x3FF7;
}  // namespace taskFlag

// Priority classes a task's program may run at.
namespace priority {
inline constexpr std::uint32_t kNormal = 0x20;
inline constexpr std::uint32_t kIdle = 0x40;
inline constexpr std::uint32_t kHigh = 0x80;
inline constexpr std::uint32_t kRealtime = 0x100;
}  // namespace priority

enum class TriggerType : std::int32_t {
    Once = 0,
    Daily = 1,
    Weekly = 2,
    MonthlyDate = 3,
    MonthlyDayOfWeek = 4,
    OnIdle = 5,
    AtSystemStart = 6,
    AtLogon = 7,
};

namespace trigger_flag {
inline constexpr std::uint32_t kHasEndDate = 0x1;
inline constexpr std::uint32_t kIllAtDurationEnd = 0x2;
inline constexpr std::uint32_t kDisabled = 0x4;
inline constexpr std::uint32_t kAll = 0x7;
}  // namespace triggerFlag

// The type-specific part of a trigger: three words the trigger types read differently, laid
// out as the system lays out its union of them.
struct TriggerTypeData {
    std::array<std::uint16_t, 4> words{};

    // Daily: every n days.
    std::uint16_t daysInterval() const { return words[0]; }
    void setDaysInterval(std::uint16_t v) { words[0] = v; }
    // Weekly: every n weeks.
    std::uint16_t weeksInterval() const { return words[0]; }
    void setWeeksInterval(std::uint16_t v) { words[0] = v; }
    // Weekly and monthly by day of week: the days, bit 0 = Sunday.
    std::uint16_t daysOfTheWeek() const { return words[1]; }
    void setDaysOfTheWeek(std::uint16_t v) { words[1] = v; }
    // Monthly by date: the days of the month, bit 0 = day 1.
    std::uint32_t days() const { return words[0] | (std::uint32_t{words[1]} << 16); }
    void setDays(std::uint32_t v) {
        words[0] = static_cast<std::uint16_t>(v);
        words[1] = static_cast<std::uint16_t>(v >> 16);
    }
    // Monthly (both kinds): the months, bit 0 = January.
    std::uint16_t months() const { return words[2]; }
    void setMonths(std::uint16_t v) { words[2] = v; }
    // Monthly by day of week: the week of the month, 1 to 4, or 5 for the last.
    std::uint16_t whichWeek() const { return words[0]; }
    void setWhichWeek(std::uint16_t v) { words[0] = v; }

    bool operator==(const TriggerTypeData&) const = default;
};

// One trigger, in the layout of the system's record (48 bytes).
struct TriggerRecord {
    std::uint16_t size = sizeof(TriggerRecord);
    std::uint16_t reserved1 = 0;
    std::uint16_t beginYear = 0;
    std::uint16_t beginMonth = 0;
    std::uint16_t beginDay = 0;
    std::uint16_t endYear = 0;
    std::uint16_t endMonth = 0;
    std::uint16_t endDay = 0;
    std::uint16_t startHour = 0;
    std::uint16_t startMinute = 0;
    std::uint32_t minutesDuration = 0;
    std::uint32_t minutesInterval = 0;
    std::uint32_t flags = 0;
    TriggerType type = TriggerType::Once;
    TriggerTypeData data;
    std::uint16_t reserved2 = 0;
    std::uint16_t randomMinutesInterval = 0;

    bool operator==(const TriggerRecord&) const = default;
};
static_assert(sizeof(TriggerRecord) == 48);

// The most triggers a work item keeps.
inline constexpr std::size_t kMaxTriggers = 1000;

// A window of the calling process by its handle's value, 0 for none. The service does not look
// at it: it hands it on to the properties handler that shows the work item (see
// platform/sched_properties.h).
using OwnerWindow = std::uint64_t;

// One trigger of a work item. It stays bound to its trigger when triggers before it are
// deleted; once its own trigger is deleted every call fails with hr::triggerNotFound.
struct TaskTrigger : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{148BD52B-A2AB-11CE-B11F-00AA00530503}");
    using Base = com::Unknown;

    virtual HResult read(TriggerRecord* record) = 0;
    // Validates the record (com::hr::invalidArgument when the service refuses it) and keeps
    // it in the work item in memory; it reaches the file when the work item is saved.
    virtual HResult write(const TriggerRecord* record) = 0;
    // The service's English description of the trigger.
    virtual HResult text(char16_t** text) = 0;
};

// One work item (a task): the program it starts, its settings, triggers and run state.
// Setters change the work item in memory; PersistFile::save writes it.
struct Task : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{148BD524-A2AB-11CE-B11F-00AA00530503}");
    using Base = com::Unknown;

    // Triggers, counted from 0.
    virtual HResult createTrigger(std::uint16_t* index, TaskTrigger** trigger) = 0;
    virtual HResult deleteTrigger(std::uint16_t index) = 0;
    virtual HResult triggerCount(std::uint16_t* count) = 0;
    virtual HResult trigger(std::uint16_t index, TaskTrigger** trigger) = 0;
    virtual HResult triggerText(std::uint16_t index, char16_t** text) = 0;

    // When the program runs next; a zeroed time with a status code (disabled, no valid
    // triggers, event triggers only, no more runs) when there is no such time.
    virtual HResult nextRunTime(clock::LocalTime* time) = 0;
    // When it last started; a zeroed time and hr::taskHasNotRun when never.
    virtual HResult mostRecentRunTime(clock::LocalTime* time) = 0;
    // One of the status codes (taskReady, taskRunning, taskDisabled, ...).
    virtual HResult status(HResult* status) = 0;
    // The exit code of the last run (or the failure that kept it from starting); 0 and
    // hr::taskHasNotRun when never run.
    virtual HResult exitCode(std::uint32_t* code) = 0;

    virtual HResult setComment(const char16_t* text) = 0;
    virtual HResult comment(char16_t** text) = 0;
    virtual HResult setCreator(const char16_t* text) = 0;
    virtual HResult creator(char16_t** text) = 0;
    virtual HResult setFlags(std::uint32_t flags) = 0;
    virtual HResult flags(std::uint32_t* flags) = 0;
    virtual HResult setIdleWait(std::uint16_t idleMinutes, std::uint16_t deadlineMinutes) = 0;
    virtual HResult idleWait(std::uint16_t* idleMinutes, std::uint16_t* deadlineMinutes) = 0;
    // Retries after a failed start are not implemented by the service: these give
    // com::hr::notImplemented.
    virtual HResult setErrorRetryCount(std::uint16_t count) = 0;
    virtual HResult errorRetryCount(std::uint16_t* count) = 0;
    virtual HResult setErrorRetryInterval(std::uint16_t minutes) = 0;
    virtual HResult errorRetryInterval(std::uint16_t* minutes) = 0;
    virtual HResult setApplicationName(const char16_t* path) = 0;
    virtual HResult applicationName(char16_t** path) = 0;
    virtual HResult setParameters(const char16_t* text) = 0;
    virtual HResult parameters(char16_t** text) = 0;
    virtual HResult setWorkingDirectory(const char16_t* path) = 0;
    virtual HResult workingDirectory(char16_t** path) = 0;
    virtual HResult setPriority(std::uint32_t priorityClass) = 0;
    virtual HResult priority(std::uint32_t* priorityClass) = 0;
    virtual HResult setMaxRunTime(std::uint32_t milliseconds) = 0;
    virtual HResult maxRunTime(std::uint32_t* milliseconds) = 0;

    // Starts the saved work item's program now with its parameters as the raw command-line
    // tail, in its working folder (else the program's folder), and records the start; once
    // the program ends its exit code is recorded. hr::taskNotReady without a saved work item
    // or application; the failure itself when the program cannot start (it is recorded as
    // the run's exit code too). Nothing new starts while the program still runs.
    // com::hr::okFalse: the program started, but its work item's file could not take the
    // record (a full disk, a read-only file); this process then keeps the run in memory, where
    // status, mostRecentRunTime, exitCode and the next run find it, until the file takes a
    // record again.
    virtual HResult run() = 0;
    // Ends the running program at once (hr::taskNotRunning when none runs); the run counts
    // as terminated.
    virtual HResult terminate() = 0;
    // Shows the work item's properties (its task, schedule and settings) through the handler
    // the process registered (platform/sched_properties.h; the property sheet of
    // platform/sched_sheet.h registers itself), owned by `owner`, and returns once the user
    // closes them. After OK what the user changed is kept and the work item is saved to its
    // file; after Cancel nothing changes. A value the service cannot keep coming back gives
    // com::hr::invalidArgument, and a failed save its failure; in both cases the work item
    // stays as it was. com::hr::notImplemented when the process registered no handler.
    virtual HResult edit(OwnerWindow owner) = 0;
};

// Saving a work item; asked of a Task.
struct PersistFile : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{0000010B-0000-0000-C000-000000000046}");
    using Base = com::Unknown;

    // Writes the work item to its own file (`path` null or empty) or to `path`, a file name
    // in the system's syntax; with `remember` the work item then belongs to that file.
    virtual HResult save(const char16_t* path, bool remember) = 0;
    // The work item's file, in the system's syntax.
    virtual HResult currentFile(char16_t** path) = 0;
};

// The names ("<name>.job") of the work items, as they were when the enumerator was made.
struct WorkItemEnum : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{148BD528-A2AB-11CE-B11F-00AA00530503}");
    using Base = com::Unknown;

    // Hands out up to `count` names as an array in task memory whose names are in task
    // memory too (the caller frees each name and the array); com::hr::okFalse when fewer
    // were left, with `*names` null when none.
    virtual HResult next(std::uint32_t count, char16_t*** names, std::uint32_t* fetched) = 0;
    virtual HResult skip(std::uint32_t count) = 0;
    virtual HResult reset() = 0;
    virtual HResult clone(WorkItemEnum** copy) = 0;
};

// The service. Names may be given with or without ".job"; a name ending in ".job" (in any
// case) is taken as the file name.
struct Scheduler : com::Unknown {
    static constexpr com::Guid iid = com::makeGuid("{148BD527-A2AB-11CE-B11F-00AA00530503}");
    using Base = com::Unknown;

    // "\\NAME" of the computer whose service this is.
    virtual HResult targetComputer(char16_t** name) = 0;
    // Only this computer is served: null, empty, its name or "\\" and its name.
    virtual HResult setTargetComputer(const char16_t* name) = 0;
    virtual HResult enumerate(WorkItemEnum** items) = 0;
    // Opens a saved work item (hr::notFound, hr::invalidTask for a damaged file).
    virtual HResult activate(const char16_t* name, Task** task) = 0;
    virtual HResult deleteItem(const char16_t* name) = 0;
    // A new work item with the service's defaults, not yet saved (hr::nameExists when one of
    // that name exists, hr::invalidName when the name cannot be a file name).
    virtual HResult newWorkItem(const char16_t* name, Task** task) = 0;
};

// Where a service keeps its work items.
struct Service {
    // The Tasks folder on the host, and the same folder in the system's syntax.
    std::filesystem::path tasksFolder;
    std::string tasksPath;
    std::string computerName;
    // Maps a path in the system's syntax to the host (application, working folder, a file a
    // work item is saved to); empty when the path is on no drive.
    std::function<std::optional<std::filesystem::path>(std::string_view)> toHost;
};

// When a trigger next starts its work item: the first start at or after `from` (whole
// minutes, a repetition of an earlier start included); empty for an event trigger, a
// disabled or invalid one, or one that does not fire again.
std::optional<clock::LocalTime> nextTriggerStart(const TriggerRecord& trigger,
                                                 const clock::LocalTime& from);
// The service's English description of a trigger ("At 9:00 AM every day, starting 3/1/2026").
std::string describe(const TriggerRecord& trigger);
// Whether the service accepts the trigger, as TaskTrigger::write checks it.
bool isValidTrigger(const TriggerRecord& trigger);
// The trigger Task::createTrigger starts a new one as: daily from today at the minute of
// `now`, switched off until its owner sets its flags.
TriggerRecord newTriggerRecord(const clock::LocalTime& now);

HResult connect(const Service& service, com::Ptr<Scheduler>& scheduler);
// The service of the process's machine: its Windows folder's "Tasks", its drives and its
// computer name. hr::serviceNotRunning when the machine cannot be loaded.
HResult connectLocal(com::Ptr<Scheduler>& scheduler);

// Test injection point: when set, every call of the interfaces above first asks the hook
// with its name ("newWorkItem", "setApplicationName", "read", "save", ...); a failure it
// returns is the call's result, and nothing else happens.
using FaultHook = std::function<HResult(std::string_view call)>;
void setFault(FaultHook hook);

}  // namespace platform::sched

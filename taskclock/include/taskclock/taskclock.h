// The task scheduler class library TaskScheduler: automation classes over the task
// scheduler service. Clients create `Schedule` by its ProgID "TaskScheduler.Schedule" and
// call it, and the Job, Triggers and Trigger objects it hands out, through Dispatch with
// the member numbers in `dispid` below:
//
//     com::DispatchDriver schedule;
//     com::Ptr<com::Dispatch> object;
//     com::createInstance(taskclock::kProgId, object);
//     schedule.attach(object);
//     schedule.call(taskclock::dispid::schedule::refresh);
//     auto count = schedule.get(taskclock::dispid::schedule::count).i4();
//
// Each class is also a dual interface: a client in this language may call the functions of
// _Schedule, _Job, _Triggers and _Trigger directly (strings are automation strings; every
// function returns the result of the call).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/sched.h"

namespace taskclock {

namespace com = platform::com;
using com::HResult;

// The type library and its classes.
inline constexpr com::Guid kLibraryId = com::makeGuid("{2EF33C64-3801-4E0E-8355-698F39DF038F}");
inline constexpr std::string_view kLibraryVersion = "1.0";
inline constexpr std::string_view kLibraryName = "TaskScheduler";
inline constexpr std::string_view kLibraryHelpString = "Quorvane Task Scheduler Class v1.1";
inline constexpr com::Guid kScheduleClassId =
    com::makeGuid("{455D2573-6E49-4366-B5C9-F36E247BADBE}");
inline constexpr com::Guid kJobClassId = com::makeGuid("{D4318B77-43B1-41C5-B4A4-DC91B76E9403}");
inline constexpr com::Guid kTriggersClassId =
    com::makeGuid("{6235CA8D-B307-44DD-B8DA-A7F4A88EC3C9}");
inline constexpr com::Guid kTriggerClassId =
    com::makeGuid("{BB458846-F169-49B7-BDE1-193989C764F4}");
inline constexpr std::string_view kProgId = "TaskScheduler.Schedule";
// The library's own title, the creator of every work item it creates.
inline constexpr std::u16string_view kTitle = u"Quorvane Task Scheduler Class v1.0";

// The enumerations of the type library.
inline constexpr com::Guid kTaskFlagsId = com::makeGuid("{6D802E9D-5A16-4357-89DA-8F4D633F29E5}");
inline constexpr com::Guid kTriggerTypesId =
    com::makeGuid("{57794AB5-2FA8-42F8-B43C-C2074EB71619}");
inline constexpr com::Guid kTriggerMonthsId =
    com::makeGuid("{3F55BD67-D13F-4F2F-AFB2-A3F2939A3789}");
inline constexpr com::Guid kTriggerDaysId = com::makeGuid("{10F6DFF2-84CC-44D3-8B0B-82ED9CD0846A}");
inline constexpr com::Guid kTriggerWeeksId =
    com::makeGuid("{FCBE8102-8F60-40F5-9ECD-EFFD95BF9770}");
inline constexpr com::Guid kTriggerFlagsId =
    com::makeGuid("{3CD07DB5-6099-4FA1-8D1D-FD48E9A5D1CD}");

enum saTaskFlags : std::int32_t {
    tfInteractive = 1,
    tfDeleteWhenDone = 2,
    tfDisabled = 4,
    tfStartOnlyIfIdle = 16,
    tfKillOnIdleEnd = 32,
    tfDontStartIfOnBatteries = 64,
    tfKillIfGoingOnBatteries = 128,
    tfRunOnlyIfDocked = 256,
    tfHidden = 512,
    tfRunIfConnectedToInternet = 1024,
    tfRestartOnIdleResume = 2048,
};

enum saTriggerTypes : std::int32_t {
    ttOnce = 0,
    ttDaily = 1,
    ttWeekly = 2,
    ttMonthlyDate = 3,
    ttMonthlyWeekDay = 4,
    ttOnIdle = 5,
    ttAtSystemStart = 6,
    ttAtLogon = 7,
};

enum saTriggerMonths : std::int32_t {
    tmJanuary = 1,
    tmFebruary = 2,
    tmMarch = 4,
    tmApril = 8,
    tmMay = 16,
    tmJune = 32,
    tmJuly = 64,
    tmAugust = 128,
    tmSeptember = 256,
    tmOctober = 512,
    tmNovember = 1024,
    tmDecember = 2048,
};

enum saTriggerDays : std::int32_t {
    tdSunday = 1,
    tdMonday = 2,
    tdTuesday = 4,
    tdWednesday = 8,
    tdThursday = 16,
    tdFriday = 32,
    tdSaturday = 64,
};

enum saTriggerWeeks : std::int32_t {
    twFirst = 1,
    twSecond = 2,
    twThird = 3,
    twFourth = 4,
    twLast = 5,
};

enum saTriggerFlags : std::int32_t {
    tfHasEndDate = 1,
    tfKillAtDurationEnd = 2,
    tfTriggerDisabled = 4,
};

// The error a type-specific property of a trigger of another type raises: the runtime's
// object-error base plus 1, described as "Invalid trigger type".
inline constexpr HResult kInvalidTriggerType = com::makeResult(0x80040001u);
// The runtime's errors the collections raise.
inline constexpr HResult kSubscriptOutOfRange = com::makeResult(0x800A0009u);
inline constexpr HResult kInvalidCallOrArgument = com::makeResult(0x800A0005u);
inline constexpr HResult kOverflow = com::makeResult(0x800A0006u);
inline constexpr HResult kObjectNotSet = com::makeResult(0x800A005Bu);

// Member numbers.
namespace dispid {
namespace schedule {
inline constexpr com::DispId kCreateTask = 0x60030002;
inline constexpr com::DispId kNewEnum = com::dispid::kNewEnum;
inline constexpr com::DispId kRefresh = 0x60030003;
inline constexpr com::DispId kDeleteJob = 0x60030004;  // the member Delete
inline constexpr com::DispId kJob = 0;
inline constexpr com::DispId kTargetComputer = 0x68030001;
inline constexpr com::DispId kCount = 0x68030000;
}  // namespace schedule
namespace job {
inline constexpr com::DispId kApplicationName = 0x68030012;
inline constexpr com::DispId kCommandLine = 0x68030011;
inline constexpr com::DispId kComment = 0x68030010;
inline constexpr com::DispId kCreator = 0x6803000F;
inline constexpr com::DispId kErrorRetryCount = 0x6803000E;
inline constexpr com::DispId kErrorRetryInterval = 0x6803000D;
inline constexpr com::DispId kExitCode = 0x6803000C;
inline constexpr com::DispId kFlags = 0x6803000B;
inline constexpr com::DispId kIdleWait = 0x6803000A;
inline constexpr com::DispId kMaxRunTime = 0x68030009;
inline constexpr com::DispId kPriority = 0x68030008;
inline constexpr com::DispId kStatus = 0x68030007;
inline constexpr com::DispId kEdit = 0x60030013;
inline constexpr com::DispId kRun = 0x60030014;
inline constexpr com::DispId kTerminate = 0x60030015;
inline constexpr com::DispId kLastRunTime = 0x68030006;
inline constexpr com::DispId kNextRunTime = 0x68030005;
inline constexpr com::DispId kFileName = 0x68030004;
inline constexpr com::DispId kName = 0x68030003;
inline constexpr com::DispId kSave = 0x60030016;
inline constexpr com::DispId kShowProperties = 0x60030017;
inline constexpr com::DispId kWorkingDirectory = 0x68030001;
inline constexpr com::DispId kTriggers = 0x68030000;
}  // namespace job
namespace triggers {
inline constexpr com::DispId kAdd = 0x60030002;
inline constexpr com::DispId kNewEnum = com::dispid::kNewEnum;
inline constexpr com::DispId kRemove = 0x60030003;
inline constexpr com::DispId kCount = 0x68030001;
inline constexpr com::DispId kItem = 0;
inline constexpr com::DispId kUpdate = 0x60030004;
}  // namespace triggers
namespace trigger {
inline constexpr com::DispId kDaysInterval = 0x6803000E;
inline constexpr com::DispId kDay = 0x6803000D;
inline constexpr com::DispId kMonths = 0x6803000C;
inline constexpr com::DispId kDaysOfTheWeek = 0x6803000B;
inline constexpr com::DispId kWeek = 0x6803000A;
inline constexpr com::DispId kWeeksInterval = 0x68030009;
inline constexpr com::DispId kRefresh = 0x60030010;
inline constexpr com::DispId kUpdate = 0x60030011;
inline constexpr com::DispId kText = 0x68030008;
inline constexpr com::DispId kTriggerType = 0x68030007;
inline constexpr com::DispId kDuration = 0x68030006;
inline constexpr com::DispId kInterval = 0x68030005;
inline constexpr com::DispId kFlags = 0x68030004;
inline constexpr com::DispId kBeginDay = 0x68030003;
inline constexpr com::DispId kEndDay = 0x68030002;
inline constexpr com::DispId kRandomInterval = 0x68030001;
inline constexpr com::DispId kStartTime = 0x68030000;
}  // namespace trigger
}  // namespace dispid

struct _Job;
struct _Triggers;
struct _Trigger;

struct _Schedule : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid("{436E060E-965B-42CE-90A3-0FD6EF620CE4}");
    using Base = com::Dispatch;

    virtual HResult CreateTask(com::BStr name, _Job** job) = 0;
    virtual HResult NewEnum(com::Variant* enumerator) = 0;
    virtual HResult Refresh() = 0;
    virtual HResult Delete(std::int16_t index) = 0;
    virtual HResult get_Job(std::int16_t index, _Job** job) = 0;
    virtual HResult get_TargetComputer(com::BStr* name) = 0;
    virtual HResult put_TargetComputer(com::BStr name) = 0;
    virtual HResult get_Count(std::int32_t* count) = 0;
};

struct _Job : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid("{A0CBA58B-CB53-44F9-883B-F32649734F1A}");
    using Base = com::Dispatch;

    virtual HResult get_ApplicationName(com::BStr* value) = 0;
    virtual HResult put_ApplicationName(com::BStr value) = 0;
    virtual HResult get_CommandLine(com::BStr* value) = 0;
    virtual HResult put_CommandLine(com::BStr value) = 0;
    virtual HResult get_Comment(com::BStr* value) = 0;
    virtual HResult put_Comment(com::BStr value) = 0;
    virtual HResult get_Creator(com::BStr* value) = 0;
    virtual HResult put_Creator(com::BStr value) = 0;
    virtual HResult get_ErrorRetryCount(std::int16_t* value) = 0;
    virtual HResult put_ErrorRetryCount(std::int16_t value) = 0;
    virtual HResult get_ErrorRetryInterval(std::int16_t* value) = 0;
    virtual HResult put_ErrorRetryInterval(std::int16_t value) = 0;
    virtual HResult get_ExitCode(std::int32_t* value) = 0;
    virtual HResult get_Flags(saTaskFlags* value) = 0;
    virtual HResult put_Flags(saTaskFlags value) = 0;
    virtual HResult get_IdleWait(std::int16_t* minutes) = 0;
    virtual HResult put_IdleWait(std::int16_t minutes) = 0;
    virtual HResult get_MaxRunTime(std::int32_t* milliseconds) = 0;
    virtual HResult put_MaxRunTime(std::int32_t milliseconds) = 0;
    virtual HResult get_Priority(std::int32_t* value) = 0;
    virtual HResult put_Priority(std::int32_t value) = 0;
    virtual HResult get_Status(std::int32_t* value) = 0;
    virtual HResult Edit(com::Dispatch* parent) = 0;
    virtual HResult Run() = 0;
    virtual HResult Terminate() = 0;
    virtual HResult get_LastRunTime(double* date) = 0;
    virtual HResult get_NextRunTime(double* date) = 0;
    virtual HResult get_FileName(com::BStr* value) = 0;
    virtual HResult get_Name(com::BStr* value) = 0;
    // An empty file name saves the work item to its own file.
    virtual HResult Save(com::BStr fileName) = 0;
    virtual HResult ShowProperties() = 0;
    virtual HResult get_WorkingDirectory(com::BStr* value) = 0;
    virtual HResult put_WorkingDirectory(com::BStr value) = 0;
    virtual HResult get_Triggers(_Triggers** triggers) = 0;
};

struct _Triggers : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid("{F824D3A5-1069-4F18-9B04-47787A333D41}");
    using Base = com::Dispatch;

    virtual HResult Add(_Trigger** trigger) = 0;
    virtual HResult NewEnum(com::Variant* enumerator) = 0;
    virtual HResult Remove(std::int16_t index) = 0;
    virtual HResult get_Count(std::int32_t* count) = 0;
    virtual HResult get_Item(const com::Variant& index, _Trigger** trigger) = 0;
    virtual HResult Update() = 0;
};

struct _Trigger : com::Dispatch {
    static constexpr com::Guid iid = com::makeGuid("{B1FB265C-0B3A-4D69-BD66-6D027EFC449B}");
    using Base = com::Dispatch;

    virtual HResult get_DaysInterval(std::int16_t* value) = 0;
    virtual HResult put_DaysInterval(std::int16_t value) = 0;
    virtual HResult get_Day(std::int16_t* value) = 0;
    virtual HResult put_Day(std::int16_t value) = 0;
    virtual HResult get_Months(saTriggerMonths* value) = 0;
    virtual HResult put_Months(saTriggerMonths value) = 0;
    virtual HResult get_DaysOfTheWeek(saTriggerDays* value) = 0;
    virtual HResult put_DaysOfTheWeek(saTriggerDays value) = 0;
    virtual HResult get_Week(saTriggerWeeks* value) = 0;
    virtual HResult put_Week(saTriggerWeeks value) = 0;
    virtual HResult get_WeeksInterval(std::int16_t* value) = 0;
    virtual HResult put_WeeksInterval(std::int16_t value) = 0;
    virtual HResult Refresh() = 0;
    virtual HResult Update() = 0;
    virtual HResult get_Text(com::BStr* value) = 0;
    virtual HResult get_TriggerType(saTriggerTypes* value) = 0;
    virtual HResult put_TriggerType(saTriggerTypes value) = 0;
    virtual HResult get_Duration(std::int32_t* minutes) = 0;
    virtual HResult put_Duration(std::int32_t minutes) = 0;
    virtual HResult get_Interval(std::int32_t* minutes) = 0;
    virtual HResult put_Interval(std::int32_t minutes) = 0;
    virtual HResult get_Flags(saTriggerFlags* value) = 0;
    virtual HResult put_Flags(saTriggerFlags value) = 0;
    virtual HResult get_BeginDay(double* date) = 0;
    virtual HResult put_BeginDay(double date) = 0;
    virtual HResult get_EndDay(double* date) = 0;
    virtual HResult put_EndDay(double date) = 0;
    virtual HResult get_RandomInterval(std::int16_t* minutes) = 0;
    virtual HResult put_RandomInterval(std::int16_t minutes) = 0;
    virtual HResult get_StartTime(double* time) = 0;
    virtual HResult put_StartTime(double time) = 0;
};

// A new Schedule over a service: what the class factory makes with the service of the
// machine.
HResult CreateSchedule(com::Ptr<platform::sched::Scheduler> service, com::Ptr<_Schedule>& schedule);

}  // namespace taskclock

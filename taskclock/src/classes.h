// The four classes of the library and what they share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/com_string.h"
#include "platform/com_variant.h"
#include "platform/sched.h"
#include "taskclock/taskclock.h"

namespace taskclock {

namespace sched = platform::sched;

// Copies a string the service handed out in task memory into an automation string and
// frees the task memory; null gives the empty string.
com::AutoString TakeCoTaskString(char16_t* text);

// Hands an automation string to an out parameter.
HResult HandOut(com::AutoString text, com::BStr* out);

class Job;
class Triggers;
class Trigger;

// The type library as the objects describe it to a client that inspects them.
inline constexpr com::LibraryDescription kTypeLibrary{
    u"TaskScheduler", kLibraryId, 1, 0, 1033, u"Quorvane Task Scheduler Class v1.1"};
// Each interface is dual, hidden, non-extensible and fit for automation.
inline constexpr std::uint16_t kInterfaceFlags = com::type_flag::kHidden | com::type_flag::kDual |
                                                 com::type_flag::kNonExtensible |
                                                 com::type_flag::kOleAutomation;

class Schedule : public com::AutomationObject<Schedule, _Schedule> {
  public:
    static constexpr std::u16string_view errorSource = u"TaskScheduler.Schedule";
    static constexpr com::TypeDescription kTypeDescription{u"_Schedule", _Schedule::iid,
                                                         kInterfaceFlags, &kTypeLibrary};
    static std::span<const com::Member<Schedule>> members();

    explicit Schedule(com::Ptr<sched::Scheduler> service) : service_(std::move(service)) {}

    HResult CreateTask(com::BStr name, _Job** job) override;
    HResult NewEnum(com::Variant* enumerator) override;
    HResult Refresh() override;
    HResult Delete(std::int16_t index) override;
    HResult get_Job(std::int16_t index, _Job** job) override;
    HResult get_TargetComputer(com::BStr* name) override;
    HResult put_TargetComputer(com::BStr name) override;
    HResult get_Count(std::int32_t* count) override;

  private:
    struct Entry {
        com::Ptr<Job> job;
        std::optional<std::u16string> key;  // the work item's name, for jobs listed by Refresh
    };
    // The entry at a position counted from 1; null outside the list.
    Entry* At(std::int16_t index);

    com::Ptr<sched::Scheduler> service_;
    std::vector<Entry> jobs_;
};

class Job : public com::AutomationObject<Job, _Job> {
  public:
    static constexpr std::u16string_view errorSource = u"TaskScheduler.Job";
    static constexpr com::TypeDescription kTypeDescription{u"_Job", _Job::iid,
                                                         kInterfaceFlags, &kTypeLibrary};
    static std::span<const com::Member<Job>> members();

    // Attaches the work item and loads its triggers (the load's failure is returned, with
    // the work item attached all the same).
    HResult SetTask(com::Ptr<sched::Task> task);
    void SetName(std::u16string name) { name_ = std::move(name); }
    const std::u16string& Name() const { return name_; }

    // The members with one call of the work item behind them.
    HResult get_ApplicationName(com::BStr* v) override {
        return Forward(&Item::applicationName, v);
    }
    HResult put_ApplicationName(com::BStr v) override {
        return Forward(&Item::setApplicationName, v);
    }
    HResult get_CommandLine(com::BStr* v) override { return Forward(&Item::parameters, v); }
    HResult put_CommandLine(com::BStr v) override { return Forward(&Item::setParameters, v); }
    HResult get_Comment(com::BStr* v) override { return Forward(&Item::comment, v); }
    HResult put_Comment(com::BStr v) override { return Forward(&Item::setComment, v); }
    HResult get_Creator(com::BStr* v) override { return Forward(&Item::creator, v); }
    HResult put_Creator(com::BStr v) override { return Forward(&Item::setCreator, v); }
    HResult get_ErrorRetryCount(std::int16_t* v) override {
        return Forward(&Item::errorRetryCount, v);
    }
    HResult put_ErrorRetryCount(std::int16_t v) override {
        return Forward(&Item::setErrorRetryCount, v);
    }
    HResult get_ErrorRetryInterval(std::int16_t* v) override {
        return Forward(&Item::errorRetryInterval, v);
    }
    HResult put_ErrorRetryInterval(std::int16_t v) override {
        return Forward(&Item::setErrorRetryInterval, v);
    }
    HResult get_ExitCode(std::int32_t* v) override { return Forward(&Item::exitCode, v); }
    HResult get_Flags(saTaskFlags* v) override { return Forward(&Item::flags, v); }
    HResult put_Flags(saTaskFlags v) override { return Forward(&Item::setFlags, v); }
    HResult get_MaxRunTime(std::int32_t* v) override { return Forward(&Item::maxRunTime, v); }
    HResult put_MaxRunTime(std::int32_t v) override { return Forward(&Item::setMaxRunTime, v); }
    HResult get_Priority(std::int32_t* v) override { return Forward(&Item::priority, v); }
    HResult put_Priority(std::int32_t v) override { return Forward(&Item::setPriority, v); }
    HResult get_Status(std::int32_t* v) override { return Forward(&Item::status, v); }
    HResult Run() override { return Forward(&Item::run); }
    HResult Terminate() override { return Forward(&Item::terminate); }
    HResult get_LastRunTime(double* v) override { return Forward(&Item::mostRecentRunTime, v); }
    HResult get_NextRunTime(double* v) override { return Forward(&Item::nextRunTime, v); }
    HResult get_WorkingDirectory(com::BStr* v) override {
        return Forward(&Item::workingDirectory, v);
    }
    HResult put_WorkingDirectory(com::BStr v) override {
        return Forward(&Item::setWorkingDirectory, v);
    }
    // Shows the work item's properties without an owner window.
    HResult ShowProperties() override { return Forward(&Item::edit, sched::OwnerWindow{0}); }

    // The members with more than one call, or none, behind them.
    HResult get_IdleWait(std::int16_t* minutes) override;
    HResult put_IdleWait(std::int16_t minutes) override;
    HResult Edit(com::Dispatch* parent) override;
    HResult get_FileName(com::BStr* value) override;
    HResult get_Name(com::BStr* value) override;
    HResult Save(com::BStr fileName) override;
    HResult get_Triggers(_Triggers** triggers) override;

  private:
    using Item = sched::Task;

    // The work item, or the error of a job listed without one.
    HResult GetWorkItem(Item*& item) const;

    // The one way a member passes through to the work item's `call`. A get hands out what
    // the call gives: a string through TakeCoTaskString, a time as a date (0 when the service
    // left it zero), a number in the member's type (of a 16-bit member the low 16 bits). A put
    // or a method passes its value unchanged. The failing call's result comes back unchanged,
    // and a success as com::hr::ok.
    template <class Raw, class Out, class = std::enable_if_t<!std::is_const_v<Raw>>>
    HResult Forward(HResult (Item::*call)(Raw*), Out* value) const;
    template <class... Params, class... Args>
    HResult Forward(HResult (Item::*call)(Params...), Args... args) const;

    com::Ptr<sched::Task> task_;
    std::u16string name_;
    com::Ptr<Triggers> triggers_;
};

template <class Raw, class Out, class>
HResult Job::Forward(HResult (Item::*call)(Raw*), Out* value) const {
    if (value == nullptr) {
        return com::hr::kInvalidPointer;
    }
    *value = Out{};
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    Raw raw{};
    if (HResult r = (item->*call)(&raw); com::failed(r)) {
        return r;
    }
    if constexpr (std::is_same_v<Raw, char16_t*>) {
        return HandOut(TakeCoTaskString(raw), value);
    } else if constexpr (std::is_same_v<Raw, platform::clock::LocalTime>) {
        *value = com::toAutomationDate(raw).value_or(0.0);
    } else {
        *value = static_cast<Out>(raw);
    }
    return com::hr::kOk;
}

template <class... Params, class... Args>
HResult Job::Forward(HResult (Item::*call)(Params...), Args... args) const {
    Item* item = nullptr;
    if (HResult r = GetWorkItem(item); com::failed(r)) {
        return r;
    }
    HResult r = (item->*call)(static_cast<Params>(args)...);
    return com::failed(r) ? r : com::hr::kOk;
}

class Triggers : public com::AutomationObject<Triggers, _Triggers> {
  public:
    static constexpr std::u16string_view errorSource = u"TaskScheduler.Triggers";
    static constexpr com::TypeDescription kTypeDescription{u"_Triggers", _Triggers::iid,
                                                         kInterfaceFlags, &kTypeLibrary};
    static std::span<const com::Member<Triggers>> members();

    // Keeps the work item and loads its triggers.
    HResult Init(com::Ptr<sched::Task> task);
    const std::vector<com::Ptr<Trigger>>& Items() const { return items_; }

    HResult Add(_Trigger** trigger) override;
    HResult NewEnum(com::Variant* enumerator) override;
    HResult Remove(std::int16_t index) override;
    HResult get_Count(std::int32_t* count) override;
    HResult get_Item(const com::Variant& index, _Trigger** trigger) override;
    HResult Update() override;

  private:
    com::Ptr<sched::Task> task_;
    std::vector<com::Ptr<Trigger>> items_;
};

class Trigger : public com::AutomationObject<Trigger, _Trigger> {
  public:
    static constexpr std::u16string_view errorSource = u"TaskScheduler.Trigger";
    static constexpr com::TypeDescription kTypeDescription{u"_Trigger", _Trigger::iid,
                                                         kInterfaceFlags, &kTypeLibrary};
    static std::span<const com::Member<Trigger>> members();

    // Keeps the trigger, its work item and its index there, and reads the trigger.
    HResult Init(com::Ptr<sched::TaskTrigger> trigger, com::Ptr<sched::Task> task,
                 std::uint16_t index);
    sched::TriggerRecord& Cache() { return cache_; }

    HResult get_DaysInterval(std::int16_t* value) override;
    HResult put_DaysInterval(std::int16_t value) override;
    HResult get_Day(std::int16_t* value) override;
    HResult put_Day(std::int16_t value) override;
    HResult get_Months(saTriggerMonths* value) override;
    HResult put_Months(saTriggerMonths value) override;
    HResult get_DaysOfTheWeek(saTriggerDays* value) override;
    HResult put_DaysOfTheWeek(saTriggerDays value) override;
    HResult get_Week(saTriggerWeeks* value) override;
    HResult put_Week(saTriggerWeeks value) override;
    HResult get_WeeksInterval(std::int16_t* value) override;
    HResult put_WeeksInterval(std::int16_t value) override;
    HResult Refresh() override;
    HResult Update() override;
    HResult get_Text(com::BStr* value) override;
    HResult get_TriggerType(saTriggerTypes* value) override;
    HResult put_TriggerType(saTriggerTypes value) override;
    HResult get_Duration(std::int32_t* minutes) override;
    HResult put_Duration(std::int32_t minutes) override;
    HResult get_Interval(std::int32_t* minutes) override;
    HResult put_Interval(std::int32_t minutes) override;
    HResult get_Flags(saTriggerFlags* value) override;
    HResult put_Flags(saTriggerFlags value) override;
    HResult get_BeginDay(double* date) override;
    HResult put_BeginDay(double date) override;
    HResult get_EndDay(double* date) override;
    HResult put_EndDay(double date) override;
    HResult get_RandomInterval(std::int16_t* minutes) override;
    HResult put_RandomInterval(std::int16_t minutes) override;
    HResult get_StartTime(double* time) override;
    HResult put_StartTime(double time) override;

  private:
    // Fails with "Invalid trigger type" unless the cached type is one of `types`.
    HResult RequireType(std::initializer_list<sched::TriggerType> types) const;

    com::Ptr<sched::TaskTrigger> trigger_;
    com::Ptr<sched::Task> task_;
    std::uint16_t index_ = 0;
    sched::TriggerRecord cache_;
};

}  // namespace taskclock

// A Schedule over the service of a temporary machine, driven through automation.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/com.h"
#include "platform/com_dispatch.h"
#include "platform/sched.h"
#include "platform/testing/temp_machine.h"
#include "raised.h"
#include "taskclock/taskclock.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace id = taskclock::dispid;
using com::Variant;

inline Variant Text(const char16_t* value) {
    return Variant::fromString(value);
}
inline Variant I2(std::int16_t value) {
    return Variant::fromI2(value);
}
inline Variant I4(std::int32_t value) {
    return Variant::fromI4(value);
}

// Every step a test takes goes through a dispatch id and a Variant, so argument and result types
// are checked along with the values.
class ScheduleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // schedule_.
        ASSERT_EQ(sched::connectLocal(service_), com::hr::kOk);
        com::Ptr<taskclock::_Schedule> schedule;
        ASSERT_EQ(taskclock::CreateSchedule(service_, schedule), com::hr::kOk);
        schedule_.attach(schedule);
    }
    // The fault is installed through a free function and not held by the fixture, so one left in
    // place would reach the next test.
    void TearDown() override { sched::setFault(nullptr); }

    std::int32_t Count() { return schedule_.get(id::schedule::kCount).i4(); }
    static com::DispatchDriver Object(const Variant& v) {
        return com::DispatchDriver(com::Ptr<com::Dispatch>(v.dispatch()));
    }
    // Positions count from 1. One out of range raises DispatchError, which tests catch with Error.
    com::DispatchDriver Job(std::int16_t index) {
        return Object(schedule_.get(id::schedule::kJob, {I2(index)}));
    }
    com::DispatchDriver Create(const char16_t* name) {
        return Object(schedule_.call(id::schedule::kCreateTask, {Text(name)}));
    }
    static com::DispatchDriver TriggersOf(const com::DispatchDriver& job) {
        return Object(job.get(id::job::kTriggers));
    }

    // A work item saved through the service itself, as another program would.
    void SaveItem(const char16_t* name) {
        com::Ptr<sched::Task> task;
        ASSERT_EQ(service_->newWorkItem(name, task.put()), com::hr::kOk);
        // The null path saves to the item's own file.
        ASSERT_EQ(task.as<sched::PersistFile>()->save(nullptr, false), com::hr::kOk);
    }
    std::string TaskFile(const std::string& name) {
        return machine_.readFile("C:\\WINDOWS\\Tasks\\" + name + ".job");
    }

    // Makes the service's call `name` fail with `code`.
    static void FailCall(std::string name, com::HResult code) {
        // The hook outlives this call, so it captures by value. A later FailCall replaces it, so
        // one call name fails at a time.
        sched::setFault(
            [name, code](std::string_view call) { return call == name ? code : com::hr::kOk; });
    }

    // Members are destroyed in reverse order, so the schedule and the service pointer go before
    // the machine.
    platform::testing::TempMachine machine_;
    com::Ptr<sched::Scheduler> service_;
    com::DispatchDriver schedule_;
};

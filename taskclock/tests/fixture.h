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

inline Variant text(const char16_t* value) {
    return Variant::fromString(value);
}
inline Variant i2(std::int16_t value) {
    return Variant::fromI2(value);
}
inline Variant i4(std::int32_t value) {
    return Variant::fromI4(value);
}

class ScheduleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sched::connectLocal(service_), com::hr::ok);
        com::Ptr<taskclock::_Schedule> schedule;
        ASSERT_EQ(taskclock::createSchedule(service_, schedule), com::hr::ok);
        schedule_.attach(schedule);
    }
    void TearDown() override { sched::setFault(nullptr); }

    std::int32_t count() { return schedule_.get(id::schedule::count).i4(); }
    static com::DispatchDriver object(const Variant& v) {
        return com::DispatchDriver(com::Ptr<com::Dispatch>(v.dispatch()));
    }
    com::DispatchDriver job(std::int16_t index) {
        return object(schedule_.get(id::schedule::job, {i2(index)}));
    }
    com::DispatchDriver create(const char16_t* name) {
        return object(schedule_.call(id::schedule::createTask, {text(name)}));
    }
    static com::DispatchDriver triggersOf(const com::DispatchDriver& job) {
        return object(job.get(id::job::triggers));
    }

    // A work item saved through the service itself, as another program would.
    void saveItem(const char16_t* name) {
        com::Ptr<sched::Task> task;
        ASSERT_EQ(service_->newWorkItem(name, task.put()), com::hr::ok);
        ASSERT_EQ(task.as<sched::PersistFile>()->save(nullptr, false), com::hr::ok);
    }
    std::string taskFile(const std::string& name) {
        return machine_.readFile("C:\\WINDOWS\\Tasks\\" + name + ".job");
    }

    // Makes the service's call `name` fail with `code`.
    static void failCall(std::string name, com::HResult code) {
        sched::setFault(
            [name, code](std::string_view call) { return call == name ? code : com::hr::ok; });
    }

    platform::testing::TempMachine machine_;
    com::Ptr<sched::Scheduler> service_;
    com::DispatchDriver schedule_;
};

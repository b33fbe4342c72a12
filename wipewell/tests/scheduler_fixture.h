// A machine with the shredder installed (installed_shredder.h), and the shredder's application
// object as start-up leaves it before it binds the scheduler library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "installed_shredder.h"
#include "platform/com.h"
#include "platform/com_server.h"
#include "platform/sched.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "wipewell/shredder_app.h"

namespace wipewell::testing {

class SchedulerTest : public ::testing::Test {
  protected:
    SchedulerTest() {
        InstallShredder(machine_);
        app_.m_szAppPath = kProgramFolder;
        app_.BuildProtectedFolderList();
        EXPECT_EQ(platform::sched::connectLocal(store_), platform::com::hr::kOk);
    }
    ~SchedulerTest() override {
        app_.m_pJobDriver.reset();
        app_.m_pScheduleDriver.reset();
        platform::ui::destroyAllWindows();
        EXPECT_EQ(host_.pending(), 0u);
    }

    // The start-up binding: true when the library was found and its object created.
    bool Bind() {
        if (!app_.CheckSchedulerLibrary()) {
            return false;
        }
        app_.BindScheduler();
        return !app_.m_bSchedulerMissing;
    }

    // A task saved by another program through the service.
    void SaveForeignTask(const char16_t* name, const char16_t* creator) {
        platform::com::Ptr<platform::sched::Task> task;
        ASSERT_EQ(store_->newWorkItem(name, task.put()), platform::com::hr::kOk);
        ASSERT_EQ(task->setCreator(creator), platform::com::hr::kOk);
        ASSERT_EQ(task.as<platform::sched::PersistFile>()->save(nullptr, false),
                  platform::com::hr::kOk);
    }

    platform::testing::TempMachine machine_;
    platform::ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    platform::ui::ScopedHost hostGuard_{host_};
    platform::com::Ptr<platform::sched::Scheduler> store_;
    CShredderApp app_;
};

}  // namespace wipewell::testing

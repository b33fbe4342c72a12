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
        InstallShredder(machine);
        app.m_szAppPath = kProgramFolder;
        app.BuildProtectedFolderList();
        EXPECT_EQ(platform::sched::connectLocal(store), platform::com::hr::ok);
    }
    ~SchedulerTest() override {
        app.m_pJobDriver.reset();
        app.m_pScheduleDriver.reset();
        platform::ui::destroyAllWindows();
        EXPECT_EQ(host.pending(), 0u);
    }

    // The start-up binding: true when the library was found and its object created.
    bool Bind() {
        if (!app.CheckSchedulerLibrary()) {
            return false;
        }
        app.BindScheduler();
        return !app.m_bSchedulerMissing;
    }

    // A task saved by another program through the service.
    void SaveForeignTask(const char16_t* name, const char16_t* creator) {
        platform::com::Ptr<platform::sched::Task> task;
        ASSERT_EQ(store->newWorkItem(name, task.put()), platform::com::hr::ok);
        ASSERT_EQ(task->setCreator(creator), platform::com::hr::ok);
        ASSERT_EQ(task.as<platform::sched::PersistFile>()->save(nullptr, false),
                  platform::com::hr::ok);
    }

    platform::testing::TempMachine machine;
    platform::ui::ScriptedHost host{[](const std::string& what) { ADD_FAILURE() << what; }};
    platform::ui::ScopedHost hostGuard{host};
    platform::com::Ptr<platform::sched::Scheduler> store;
    CShredderApp app;
};

}  // namespace wipewell::testing

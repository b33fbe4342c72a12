// A machine with the task scheduler library installed and registered, the shredder installed
// in its program folder, and the shredder's application object bound to the library as
// start-up leaves it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/com.h"
#include "platform/com_server.h"
#include "platform/registry.h"
#include "platform/sched.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui.h"
#include "platform/ui_host.h"
#include "wipewell/shredder_app.h"

namespace wipewell::testing {

inline constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Grellon";

class SchedulerTest : public ::testing::Test {
  protected:
    SchedulerTest() {
        const auto system = machine.host("C:\\WINDOWS\\system32");
        std::filesystem::create_directories(system);
        std::filesystem::copy_file(QV_TASKCLOCK_LIBRARY, system / "taskclock.dll");
        std::filesystem::create_directories(machine.host(kProgramFolder) / "Lang");
        std::filesystem::copy_file(QV_WIPEWELL_PROGRAM,
                                   machine.host(std::string(kProgramFolder) + "\\wipewell.exe"));
        std::filesystem::copy_file(std::filesystem::path(QV_WIPEWELL_DATA) / "Lang" / "English.ini",
                                   machine.host(kProgramFolder) / "Lang" / "English.ini");
        platform::com::HResult loaded = platform::com::hr::fail;
        library = platform::com::Library::load(system / "taskclock.dll", loaded);
        EXPECT_EQ(loaded, platform::com::hr::ok);
        if (library) {
            auto registerServer = library->entryPoint<platform::com::entry::RegisterServer>(
                platform::com::entry::registerServer);
            EXPECT_EQ(registerServer(), platform::com::hr::ok);
        }
        app.WriteProfileString("AppPath", kProgramFolder);
        app.WriteProfileString("Language", "English");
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
    std::shared_ptr<platform::com::Library> library;
    platform::com::Ptr<platform::sched::Scheduler> store;
    CShredderApp app;
};

}  // namespace wipewell::testing

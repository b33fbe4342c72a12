// wipewell.exe as the setup tool installs it, from a terminal: on the Scheduler page a task is
// chosen by its name in the narrow task list, then run, edited in its properties sheet and
// deleted, each acting on the task chosen.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/com.h"
#include "platform/machine.h"
#include "platform/sched.h"
#include "platform/testing/console_program.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace com = platform::com;
namespace sched = platform::sched;

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";

// A task of the shredder's, saved in the machine's scheduler store.
void SaveShredderTask(sched::Scheduler& store, const char16_t* name) {
    com::Ptr<sched::Task> task;
    ASSERT_EQ(store.newWorkItem(name, task.put()), com::hr::kOk);
    ASSERT_EQ(task->setCreator(u"Quorvane Grellon"), com::hr::kOk);
    // A program of the host that ends at once.
    ASSERT_EQ(task->setApplicationName(u"Z:\\bin\\true"), com::hr::kOk);
    ASSERT_EQ(task.as<sched::PersistFile>()->save(nullptr, false), com::hr::kOk);
}

TEST(SchedulerPageOnConsole, TheChosenTaskIsRunEditedAndDeleted) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    {
        com::Ptr<sched::Scheduler> store;
        ASSERT_EQ(sched::connectLocal(store), com::hr::kOk);
        SaveShredderTask(*store, u"Nightly shred");
        SaveShredderTask(*store, u"Weekly shred");
    }

    const consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "",
        "tab Scheduler\n"
        "select 1011 Weekly shred\n"
        "Run Now\n"
        "Task Properties\n"
        "OK\n"  // the task's sheet
        "select 1011 Nightly shred\n"
        "Delete Task\n"
        "OK\n");  // the main sheet
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("          * Weekly shred\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== Weekly shred ==\n"), std::string::npos)
        << "the chosen task's properties sheet:\n"
        << run.output;

    platform::machine::reset();
    com::Ptr<sched::Scheduler> store;
    ASSERT_EQ(sched::connectLocal(store), com::hr::kOk);
    com::Ptr<sched::Task> weekly;
    ASSERT_EQ(store->activate(u"Weekly shred", weekly.put()), com::hr::kOk);
    platform::clock::LocalTime started{};
    EXPECT_EQ(weekly->mostRecentRunTime(&started), com::hr::kOk) << "Run Now ran the chosen task";
    com::Ptr<sched::Task> nightly;
    EXPECT_EQ(store->activate(u"Nightly shred", nightly.put()), sched::hr::kNotFound);
}

}  // namespace

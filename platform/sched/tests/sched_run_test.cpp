#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/com_string.h"
#include "platform/sched.h"
#include "platform/testing/immutable_file.h"
#include "sched_fixture.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace fs = std::filesystem;

namespace {

// Drive C: holds the test helper program as C:\Programs\helper; its "report" command
// writes what it was started with to QV_REPORT_FILE.
class SchedRunTest : public TempSchedulerTest {
  protected:
    void SetUp() override {
        TempSchedulerTest::SetUp();
        fs::create_directories(drive() / "Programs");
        fs::create_directories(drive() / "Work");
        fs::copy_file(QV_TEST_HELPER, drive() / "Programs" / "helper");
        ::setenv("QV_REPORT_FILE", (root_ / "report.txt").c_str(), 1);
        ::setenv("QV_EXIT_CODE", "7", 1);
    }
    void TearDown() override {
        ::unsetenv("QV_REPORT_FILE");
        ::unsetenv("QV_EXIT_CODE");
        TempSchedulerTest::TearDown();
    }

    com::Ptr<sched::Task> saved(const char16_t* name, const char16_t* application,
                                const char16_t* parameters, const char16_t* folder = u"") {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(scheduler_->newWorkItem(name, task.put()), com::hr::kOk);
        task->setApplicationName(application);
        task->setParameters(parameters);
        task->setWorkingDirectory(folder);
        EXPECT_EQ(task.as<sched::PersistFile>()->save(nullptr, false), com::hr::kOk);
        return task;
    }

    // Starts the task's long program (run() giving `started`), sees that a second run starts
    // nothing while it goes, ends it with Terminate and sees its end recorded.
    static void runOnceUntilTerminated(const com::Ptr<sched::Task>& task, com::HResult started) {
        ASSERT_EQ(task->run(), started);
        com::HResult status = 0;
        ASSERT_EQ(task->status(&status), com::hr::kOk);
        EXPECT_EQ(status, sched::hr::kTaskRunning);
        EXPECT_EQ(task->run(), com::hr::kOk);  // one instance at a time
        platform::clock::LocalTime last;
        EXPECT_EQ(task->mostRecentRunTime(&last), com::hr::kOk);
        ASSERT_EQ(task->terminate(), com::hr::kOk);
        EXPECT_EQ(settle(task), sched::hr::kTaskTerminated);
        std::uint32_t code = 0;
        for (int i = 0; i < 500 && code == 0; ++i) {  // the end is recorded right after
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            task->exitCode(&code);
        }
        EXPECT_EQ(code, 128u + 9u);
    }

    // Waits (a few seconds at most) until the task's program is no longer running.
    static com::HResult settle(const com::Ptr<sched::Task>& task) {
        com::HResult status = sched::hr::kTaskRunning;
        for (int i = 0; i < 1000 && status == sched::hr::kTaskRunning; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            task->status(&status);
        }
        return status;
    }

    std::string report() { return readFile(root_ / "report.txt"); }
};

}  // namespace

TEST_F(SchedRunTest, RunsTheSavedProgramAndRecordsItsEnd) {
    auto task = saved(u"Report", u"C:\\Programs\\helper", u"report \"two words\"  x", u"C:\\Work");
    // Unsaved changes do not reach the run.
    task->setParameters(u"report changed");
    auto before = std::chrono::system_clock::now();
    ASSERT_EQ(task->run(), com::hr::kOk);
    EXPECT_NE(settle(task), sched::hr::kTaskRunning);

    std::string got = report();
    EXPECT_NE(got.find("tail=report \"two words\"  x\n"), std::string::npos) << got;
    EXPECT_NE(got.find("arg=two words\n"), std::string::npos) << got;
    EXPECT_NE(got.find("cwd=" + fs::canonical(drive() / "Work").string() + "\n"), std::string::npos)
        << got;
    std::uint32_t code = 0;
    EXPECT_EQ(task->exitCode(&code), com::hr::kOk);
    EXPECT_EQ(code, 7u);
    platform::clock::LocalTime last;
    EXPECT_EQ(task->mostRecentRunTime(&last), com::hr::kOk);
    auto started = platform::clock::fromLocal(last);
    EXPECT_LE(std::chrono::floor<std::chrono::seconds>(before) - std::chrono::seconds(1), started);

    // Another object of the same work item sees the run the service recorded.
    com::Ptr<sched::Task> other;
    ASSERT_EQ(scheduler_->activate(u"Report", other.put()), com::hr::kOk);
    EXPECT_EQ(other->exitCode(&code), com::hr::kOk);
    EXPECT_EQ(code, 7u);
}

TEST_F(SchedRunTest, WithoutAWorkingFolderTheProgramsFolderIsUsed) {
    auto task = saved(u"Here", u"C:\\Programs\\helper", u"report");
    ASSERT_EQ(task->run(), com::hr::kOk);
    settle(task);
    EXPECT_NE(report().find("cwd=" + fs::canonical(drive() / "Programs").string() + "\n"),
              std::string::npos);
}

TEST_F(SchedRunTest, RefusesWhatCannotRun) {
    com::Ptr<sched::Task> unsaved;
    ASSERT_EQ(scheduler_->newWorkItem(u"Unsaved", unsaved.put()), com::hr::kOk);
    unsaved->setApplicationName(u"C:\\Programs\\helper");
    EXPECT_EQ(unsaved->run(), sched::hr::kTaskNotReady);

    auto empty = saved(u"Empty", u"", u"");
    EXPECT_EQ(empty->run(), sched::hr::kTaskNotReady);

    // A program that is not there: the failure is returned and recorded as the exit code.
    auto missing = saved(u"Missing", u"C:\\Programs\\missing", u"");
    EXPECT_EQ(missing->run(), com::hr::kFileNotFound);
    std::uint32_t code = 0;
    EXPECT_EQ(missing->exitCode(&code), com::hr::kOk);
    EXPECT_EQ(code, static_cast<std::uint32_t>(com::hr::kFileNotFound));
    auto elsewhere = saved(u"Elsewhere", u"D:\\helper", u"");
    EXPECT_EQ(elsewhere->run(), com::hr::kFileNotFound);
}

TEST_F(SchedRunTest, TerminateEndsTheRunningProgram) {
    auto task = saved(u"Long", u"C:\\Programs\\helper", u"sleep 60000");
    EXPECT_EQ(task->terminate(), sched::hr::kTaskNotRunning);
    runOnceUntilTerminated(task, com::hr::kOk);
}

// A work item whose file cannot take the record of a start (a read-only file, a full disk):
// the program runs all the same, run() says so with okFalse, and the run counts in this
// process as if recorded: no second start while it goes, its end and exit code known after.
TEST_F(SchedRunTest, AStartItsFileCannotRecordStillCounts) {
    auto task = saved(u"Locked", u"C:\\Programs\\helper", u"sleep 60000");
    platform::testing::ImmutableFile locked(tasks() / "Locked.job");
    if (!locked) {
        GTEST_SKIP() << locked.problem();
    }
    runOnceUntilTerminated(task, com::hr::kOkFalse);
}

TEST_F(SchedRunTest, ARunWhoseStarterEndedIsNotTakenForRunning) {
    auto task = saved(u"Stale", u"C:\\Programs\\helper", u"report");
    auto file = drive() / "WINDOWS" / "Tasks" / "Stale.job";
    std::ofstream(file, std::ios::app)
        << "LastRun=2004-01-31 14:35:00\nRunning=" << getpid() << " 1\n";
    com::HResult status = 0;
    ASSERT_EQ(task->status(&status), com::hr::kOk);
    EXPECT_NE(status, sched::hr::kTaskRunning);  // that process id started at another time
    EXPECT_EQ(task->terminate(), sched::hr::kTaskNotRunning);
    ASSERT_EQ(task->run(), com::hr::kOk);
    EXPECT_NE(settle(task), sched::hr::kTaskRunning);
}

// The scheduler service as a process of its own on a temporary machine, its time scaled: it
// starts work items by each trigger type at their times, with their parameters and working
// folders, records how the runs went, stops runs past their limit, and makes up no missed run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/com_string.h"
#include "platform/process.h"
#include "platform/sched.h"
#include "platform/testing/immutable_file.h"
#include "platform/testing/temp_machine.h"
#include "tools/service_clock.h"

namespace {

namespace com = platform::com;
namespace process = platform::process;
namespace sched = platform::sched;
using sched::TriggerType;

constexpr const char* kHelper = "C:\\bin\\helper.exe";
// The service's clock starts at 08:59:45 on Monday 2 March 2026; the work items are due at
// 09:00, and a control item at 09:01 tells that 09:00 has passed.
constexpr const char* kServiceStart = "2026-03-02 08:59:45";
constexpr double kScale = 0.01;

sched::TriggerRecord At(TriggerType type, int year, int month, int day, int hour, int minute) {
    sched::TriggerRecord t;
    t.type = type;
    t.beginYear = static_cast<std::uint16_t>(year);
    t.beginMonth = static_cast<std::uint16_t>(month);
    t.beginDay = static_cast<std::uint16_t>(day);
    t.startHour = static_cast<std::uint16_t>(hour);
    t.startMinute = static_cast<std::uint16_t>(minute);
    return t;
}

sched::TriggerRecord Daily(int every, int beginDay, int hour = 9) {
    auto t = At(TriggerType::Daily, 2026, 3, beginDay, hour, 0);
    t.data.setDaysInterval(static_cast<std::uint16_t>(every));
    return t;
}
sched::TriggerRecord Weekly(std::uint16_t days) {
    auto t = At(TriggerType::Weekly, 2026, 2, 1, 9, 0);
    t.data.setWeeksInterval(1);
    t.data.setDaysOfTheWeek(days);
    return t;
}
sched::TriggerRecord MonthlyDate(std::uint32_t days, std::uint16_t months) {
    auto t = At(TriggerType::MonthlyDate, 2026, 1, 1, 9, 0);
    t.data.setDays(days);
    t.data.setMonths(months);
    return t;
}
sched::TriggerRecord MonthlyWeekday(std::uint16_t week, std::uint16_t days) {
    auto t = At(TriggerType::MonthlyDayOfWeek, 2026, 1, 1, 9, 0);
    t.data.setWhichWeek(week);
    t.data.setDaysOfTheWeek(days);
    t.data.setMonths(0xFFF);
    return t;
}
sched::TriggerRecord Event(TriggerType type) {
    return At(type, 2026, 1, 1, 0, 0);
}

constexpr std::uint16_t kSunday = 1, kMonday = 2, kTuesday = 4;

class SchedServiceTest : public ::testing::Test {
  protected:
    SchedServiceTest() {
        std::filesystem::create_directories(machine_.host("C:\\bin"));
        std::filesystem::create_directories(machine_.host("C:\\work"));
        std::filesystem::copy_file(QV_TEST_HELPER, machine_.host(kHelper));
        EXPECT_EQ(sched::connectLocal(store_), com::hr::kOk);
        machine_.writeFile("C:\\input.txt", "");
        idleInput_ = machine_.host("C:\\input.txt");
        report_ = machine_.host("C:\\report.txt");
    }
    ~SchedServiceTest() override {
        if (service_) {
            service_.terminate();
            service_.wait();
        }
    }

    // Saves a work item that starts the helper with `parameters` on `trigger`.
    void Save(const char16_t* name, const std::u16string& parameters,
              const sched::TriggerRecord* trigger, std::uint32_t flags = 0,
              std::uint32_t maxRunTime = 0xFFFFFFFFu) {
        com::Ptr<sched::Task> task;
        ASSERT_EQ(store_->newWorkItem(name, task.put()), com::hr::kOk);
        ASSERT_EQ(task->setApplicationName(u"C:\\bin\\helper.exe"), com::hr::kOk);
        ASSERT_EQ(task->setParameters(parameters.c_str()), com::hr::kOk);
        ASSERT_EQ(task->setWorkingDirectory(u"C:\\work"), com::hr::kOk);
        ASSERT_EQ(task->setFlags(flags), com::hr::kOk);
        ASSERT_EQ(task->setMaxRunTime(maxRunTime), com::hr::kOk);
        if (trigger != nullptr) {
            std::uint16_t index = 0;
            com::Ptr<sched::TaskTrigger> made;
            ASSERT_EQ(task->createTrigger(&index, made.put()), com::hr::kOk);
            ASSERT_EQ(made->write(trigger), com::hr::kOk);
        }
        ASSERT_EQ(task.as<sched::PersistFile>()->save(nullptr, false), com::hr::kOk);
    }

    void StartService(const char* now = kServiceStart) {
        process::StartOptions options;
        options.standardOutput = machine_.root() / "service.log";
        options.environment = {{"QUORVANE_TIME_SCALE", std::to_string(kScale)},
                               {"QV_REPORT_FILE", report_.string()},
                               {"QV_EXIT_CODE", "7"}};
        std::error_code ec;
        service_ = process::start(QV_SCHEDSVC_PROGRAM,
                                  {"--now", now, "--idle-input", idleInput_.string()}, ec,
                                  options);
        ASSERT_TRUE(service_) << ec.message();
    }

    com::Ptr<sched::Task> Task(const char16_t* name) {
        com::Ptr<sched::Task> t;
        EXPECT_EQ(store_->activate(name, t.put()), com::hr::kOk);
        return t;
    }
    bool HasRun(const char16_t* name) {
        platform::clock::LocalTime last;
        auto t = Task(name);
        return t && t->mostRecentRunTime(&last) == com::hr::kOk;
    }
    // Waits (in real time) until `done` holds; false after 30 s.
    template <class Done>
    static bool WaitFor(Done done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // Lets the service's time pass 09:01, when the control item runs.
    void PassNine() {
        const auto control = At(TriggerType::Once, 2026, 3, 2, 9, 1);
        Save(u"Control", u"sleep 0", &control);
        StartService();
        ASSERT_TRUE(WaitFor([&] { return HasRun(u"Control"); }));
    }
    void StopService() {
        service_.terminate();
        service_.wait();
    }
    void SetIdleFor(std::chrono::seconds quiet) {
        struct timespec times[2] {};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= quiet.count();
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, idleInput_.c_str(), times, 0), 0);
    }

    platform::testing::TempMachine machine_;
    com::Ptr<sched::Scheduler> store_;
    std::filesystem::path idleInput_;
    std::filesystem::path report_;
    process::Process service_;
};

struct TriggerCase {
    const char* what;
    sched::TriggerRecord trigger;
    bool fires;
    std::uint32_t flags = 0;
    bool idle = false;  // the user left the machine alone an hour ago
};

sched::TriggerRecord Disabled(sched::TriggerRecord t) {
    t.flags |= sched::trigger_flag::kDisabled;
    return t;
}
sched::TriggerRecord Repeating(sched::TriggerRecord t, std::uint32_t every, std::uint32_t span) {
    t.minutesInterval = every;
    t.minutesDuration = span;
    return t;
}

TEST_F(SchedServiceTest, EachTriggerTypeFiresAtItsTime) {
    const TriggerCase cases[] = {
        {"once at 09:00 today", At(TriggerType::Once, 2026, 3, 2, 9, 0), true},
        {"once, missed at 08:59 before the service ran", At(TriggerType::Once, 2026, 3, 2, 8, 59),
         false},
        {"once tomorrow", At(TriggerType::Once, 2026, 3, 3, 9, 0), false},
        {"daily", Daily(1, 1), true},
        {"every third day from yesterday", Daily(3, 1), false},
        {"every other day from today", Daily(2, 2), true},
        {"weekly on Mondays", Weekly(kMonday), true},
        {"weekly on Sundays and Tuesdays", Weekly(kSunday | kTuesday), false},
        {"monthly on the 2nd of March", MonthlyDate(1u << 1, 1u << 2), true},
        {"monthly on the 2nd of April", MonthlyDate(1u << 1, 1u << 3), false},
        {"monthly on the first Monday", MonthlyWeekday(1, kMonday), true},
        {"monthly on the last Monday", MonthlyWeekday(5, kMonday), false},
        {"every 30 minutes from 08:00 for two hours",
         Repeating(Daily(1, 2, 8), 30, 120), true},
        {"at system startup", Event(TriggerType::AtSystemStart), true},
        {"at logon", Event(TriggerType::AtLogon), true},
        {"when idle, the user away for an hour", Event(TriggerType::OnIdle), true, 0, true},
        {"when idle, the user at the keyboard", Event(TriggerType::OnIdle), false},
        {"a disabled daily trigger", Disabled(Daily(1, 1)), false},
        {"daily, the work item disabled", Daily(1, 1), false, sched::task_flag::kDisabled},
        {"daily, only if idle, the user at the keyboard", Daily(1, 1), false,
         sched::task_flag::kStartOnlyIfIdle},
        {"daily, only if idle, the user away", Daily(1, 1), true,
         sched::task_flag::kStartOnlyIfIdle, true},
    };
    int round = 0;
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A report of its own for each round: a program started late in one round does not
        // write into the next.
        report_ = machine_.host("C:\\report-" + std::to_string(++round) + ".txt");
        store_->deleteItem(u"Case");
        store_->deleteItem(u"Control");
        SetIdleFor(c.idle ? std::chrono::hours(1) : std::chrono::seconds(0));
        Save(u"Case", u"report", &c.trigger, c.flags);
        PassNine();
        EXPECT_EQ(HasRun(u"Case"), c.fires);
        if (c.fires) {
            EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(report_); }));
        }
        StopService();
        EXPECT_EQ(std::filesystem::exists(report_), c.fires);
    }
}

TEST_F(SchedServiceTest, RunStartsTheProgramWithItsParametersAndRecordsItsEnd) {
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    Save(u"Nightly", u"report nightly \"two words\"", &nine);
    PassNine();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(report_); }));
    auto nightly = Task(u"Nightly");
    ASSERT_TRUE(WaitFor([&] {
        std::uint32_t code = 0;
        return nightly->exitCode(&code) == com::hr::kOk && code == 7;
    }));
    const std::string report = machine_.readFile("C:\\report.txt");
    EXPECT_NE(report.find("tail=report nightly \"two words\"\n"), std::string::npos) << report;
    EXPECT_NE(report.find("arg=two words\n"), std::string::npos) << report;
    EXPECT_NE(report.find("cwd=" + machine_.host("C:\\work").string() + "\n"), std::string::npos)
        << report;
    platform::clock::LocalTime last;
    ASSERT_EQ(nightly->mostRecentRunTime(&last), com::hr::kOk);
    // Recorded in the service's time.
    EXPECT_EQ(std::make_tuple(last.year, last.month, last.day, last.hour, last.minute),
              std::make_tuple(2026, 3, 2, 9, 0));
    com::HResult status = 0;
    ASSERT_EQ(nightly->status(&status), com::hr::kOk);
    EXPECT_EQ(status, sched::hr::kTaskNoMoreRuns);
}

TEST_F(SchedServiceTest, ARunPastItsLongestRunTimeIsStopped) {
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    // Two minutes of the service's time; the program would sleep ten real minutes.
    Save(u"Endless", u"sleep 600000", &nine, 0, 2 * 60 * 1000);
    StartService();
    auto endless = Task(u"Endless");
    ASSERT_TRUE(WaitFor([&] {
        com::HResult status = 0;
        return endless->status(&status) == com::hr::kOk && status == sched::hr::kTaskTerminated;
    }));
}

TEST_F(SchedServiceTest, AWorkItemSavedWhileTheServiceRunsIsStartedAtItsTime) {
    StartService("2026-03-02 08:58:00");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    Save(u"Later", u"report", &nine);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(report_); }));
}

// The work item's settings, through the service: "delete the task when done" removes a work
// item once it is not scheduled again and its run ended; "stop at the end of the repetition
// duration" stops a run when its trigger's repetitions end; the others keep what they are.
TEST_F(SchedServiceTest, DoneWorkItemsGoAndRunsStopAtTheirRepetitionsEnd) {
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    const auto dailyNine = Daily(1, 1);
    auto stopAtEnd = Repeating(Daily(1, 2), 1, 2);
    stopAtEnd.flags |= sched::trigger_flag::kIllAtDurationEnd;
    const auto runOn = Repeating(Daily(1, 2), 1, 2);
    Save(u"OnceDone", u"sleep 0", &nine, sched::task_flag::kDeleteWhenDone);
    Save(u"DailyDone", u"sleep 0", &dailyNine, sched::task_flag::kDeleteWhenDone);
    Save(u"OnceKept", u"sleep 0", &nine);
    Save(u"StopAtEnd", u"sleep 600000", &stopAtEnd);
    Save(u"RunOn", u"sleep 600000", &runOn);
    const auto control = At(TriggerType::Once, 2026, 3, 2, 9, 4);
    Save(u"Control", u"sleep 0", &control);
    StartService();
    const auto jobs = machine_.host("C:\\WINDOWS\\Tasks");
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(jobs / "OnceDone.job"); }));
    auto stopped = Task(u"StopAtEnd");
    EXPECT_TRUE(WaitFor([&] {
        com::HResult status = 0;
        return stopped->status(&status) == com::hr::kOk && status == sched::hr::kTaskTerminated;
    }));
    ASSERT_TRUE(WaitFor([&] { return HasRun(u"Control"); }));
    EXPECT_TRUE(std::filesystem::exists(jobs / "DailyDone.job"));
    EXPECT_TRUE(std::filesystem::exists(jobs / "OnceKept.job"));
    com::HResult status = 0;
    ASSERT_EQ(Task(u"RunOn")->status(&status), com::hr::kOk);
    EXPECT_EQ(status, sched::hr::kTaskRunning);
    // A run left going would outlive the test.
    EXPECT_EQ(Task(u"RunOn")->terminate(), com::hr::kOk);
    StopService();
    std::stringstream text;
    text << std::ifstream(machine_.root() / "service.log").rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("deleted \"OnceDone\": it is not scheduled to run again\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("stopped \"StopAtEnd\": its repetition's duration ended\n"),
              std::string::npos)
        << log;
}

// "Stop the task if the computer ceases to be idle" and "restart when idle resumes": input
// on the machine stops both runs that have the first setting; the one with the second starts
// again once the machine is left alone; a run without them goes on.
TEST_F(SchedServiceTest, RunsStopWhenIdleEndsAndRestartWhenItResumes) {
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    Save(u"Restarts", u"sleep 600000", &nine,
         sched::task_flag::kIllOnIdleEnd | sched::task_flag::kRestartOnIdleResume);
    Save(u"Stops", u"sleep 600000", &nine, sched::task_flag::kIllOnIdleEnd);
    Save(u"Goes", u"sleep 600000", &nine);
    SetIdleFor(std::chrono::hours(1));
    StartService();
    auto statusOf = [&](const char16_t* name) {
        com::HResult status = 0;
        auto t = Task(name);
        return t && t->status(&status) == com::hr::kOk ? status : com::HResult{0};
    };
    ASSERT_TRUE(WaitFor([&] {
        return statusOf(u"Restarts") == sched::hr::kTaskRunning &&
               statusOf(u"Stops") == sched::hr::kTaskRunning &&
               statusOf(u"Goes") == sched::hr::kTaskRunning;
    }));
    SetIdleFor(std::chrono::seconds(0));
    EXPECT_TRUE(WaitFor([&] {
        return statusOf(u"Restarts") == sched::hr::kTaskTerminated &&
               statusOf(u"Stops") == sched::hr::kTaskTerminated;
    }));
    EXPECT_EQ(statusOf(u"Goes"), sched::hr::kTaskRunning);
    SetIdleFor(std::chrono::hours(1));
    auto serviceLog = [&] {
        std::stringstream text;
        text << std::ifstream(machine_.root() / "service.log").rdbuf();
        return text.str();
    };
    // The run is recorded before the service writes its line: wait for both.
    EXPECT_TRUE(WaitFor([&] {
        return statusOf(u"Restarts") == sched::hr::kTaskRunning &&
               serviceLog().find("started \"Restarts\" as") != std::string::npos;
    }));
    EXPECT_EQ(statusOf(u"Stops"), sched::hr::kTaskTerminated);
    StopService();
    // Runs left going would outlive the test.
    Task(u"Restarts")->terminate();
    Task(u"Goes")->terminate();
    const std::string log = serviceLog();
    EXPECT_NE(log.find("stopped \"Stops\": the computer ceased to be idle\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("started \"Restarts\" as the computer is idle again\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("started \"Stops\" as"), std::string::npos) << log;
}

// The runs of the helper program the service started that still go: its children that run
// the helper (not the helper's own children, such as a sanitizer's helper process at exit).
int RunningHelpers(const std::filesystem::path& helper, int service) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::error_code linkError;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError || exe != helper) {
            continue;
        }
        // /proc/<pid>/stat: pid (name) state ppid ...
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        count += parent == service ? 1 : 0;
    }
    return count;
}

// A work item whose file cannot be written (a read-only file, a full disk), due every minute of
// the service's time (0.6 s) with a program that takes 3 s: the service says that it started
// the program and could not record the run, and starts no second run while the first goes.
TEST_F(SchedServiceTest, ARunItsWorkItemCannotRecordIsToldAndNotStartedTwice) {
    const auto everyMinute = Repeating(Daily(1, 2), 1, 60);
    Save(u"Busy", u"sleep 3000", &everyMinute);
    platform::testing::ImmutableFile locked(machine_.host("C:\\WINDOWS\\Tasks\\Busy.job"));
    if (!locked) {
        GTEST_SKIP() << locked.problem();
    }
    const std::filesystem::path helper = std::filesystem::canonical(machine_.host(kHelper));
    StartService();
    ASSERT_TRUE(WaitFor([&] { return RunningHelpers(helper, service_.id()) > 0; }));
    int most = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        most = std::max(most, RunningHelpers(helper, service_.id()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    StopService();
    std::stringstream text;
    text << std::ifstream(machine_.root() / "service.log").rdbuf();
    const std::string log = text.str();
    EXPECT_EQ(most, 1) << log;
    EXPECT_NE(log.find("started \"Busy\" at its time\n"
                       "could not record the run of \"Busy\" in its work item\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("not started \"Busy\" at its time: it is still running\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("could not start"), std::string::npos) << log;
}

// The process id the machine's service wrote into its lock file; 0 when none.
int LockHolder(const platform::testing::TempMachine& machine) {
    int pid = 0;
    std::ifstream(machine.root() / "locks" / "schedsvc.lock") >> pid;
    return pid;
}

// Runs one more service on the machine and waits for it to end: its exit status and what it
// wrote to its standard output and error.
std::pair<int, std::string> RunSecondService(const platform::testing::TempMachine& machine) {
    const std::string command = std::string(QV_SCHEDSVC_PROGRAM) + " --root '" +
                                machine.root().string() + "' 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// One service per machine root: a second one says which process runs it and ends with a
// failure. The lock goes with the process: after a kill -9 of the service (while a program it
// started still runs, which must not hold the lock for it) a new service starts and works.
TEST_F(SchedServiceTest, ASecondServiceOnTheRootEndsAndTheLockGoesWithAKilledOne) {
    const auto nine = At(TriggerType::Once, 2026, 3, 2, 9, 0);
    Save(u"Long", u"sleep 5000", &nine);
    StartService();
    ASSERT_TRUE(WaitFor([&] { return LockHolder(machine_) == service_.id(); }));

    const auto [status, out] = RunSecondService(machine_);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out, "quorvane-schedsvc: the task scheduler service of " +
                       machine_.root().string() + " runs already (process " +
                       std::to_string(service_.id()) + ")\n");
    EXPECT_TRUE(service_.running());

    ASSERT_TRUE(WaitFor([&] { return HasRun(u"Long"); }));
    ::kill(service_.id(), SIGKILL);
    service_.wait();
    PassNine();
    EXPECT_EQ(LockHolder(machine_), service_.id());
}

TEST(ServiceClockTest, ReadsLocalTimes) {
    using tools::schedsvc::ParseLocalTime;
    auto t = ParseLocalTime("2026-03-02 08:59:45");
    ASSERT_TRUE(t);
    EXPECT_EQ(std::make_tuple(t->year, t->month, t->day, t->dayOfWeek, t->hour, t->minute,
                              t->second),
              std::make_tuple(2026, 3, 2, 1, 8, 59, 45));
    EXPECT_TRUE(ParseLocalTime("2024-02-29 23:59"));
    for (const char* bad : {"", "2026-03-02", "2026-3-2 08:00", "2026-02-29 08:00",
                            "2026-03-02 24:00", "2026-03-02 08:60", "2026-03-02 08:00:60",
                            "2026-03-02 08:00 ", "2026-03-02T08:00", "1600-01-01 00:00",
                            "2026-03-02 08:00:"}) {
        EXPECT_FALSE(ParseLocalTime(bad)) << bad;
    }
}

}  // namespace

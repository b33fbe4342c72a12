// A task scheduler service of its own for a test: a temporary folder holding drive C: with
// the Tasks folder C:\WINDOWS\Tasks, removed at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_string.h"
#include "platform/sched.h"
#include "platform/sched_properties.h"

// A text the service handed out in task memory, freed.
inline std::u16string take(char16_t* text) {
    // The text is copied before its memory is freed, so the result owns its characters. The
    // pointer passed in dangles afterwards and must not be taken a second time.
    std::u16string out(text == nullptr ? u"" : text, platform::com::terminatedLength(text));
    platform::com::taskFree(text);
    return out;
}

// Tests derive from this to get a connected scheduler_ whose drive C: is a real host folder. A
// derived SetUp() has to call this one first, because drive() and tasks() are built from root_,
// which is set here.
class TempSchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side out of each
        // other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("qv-sched-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that broke off is cleared before
        // use.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(tasks());
        platform::sched::Service service;
        service.tasksFolder = tasks();
        service.tasksPath = "C:\\WINDOWS\\Tasks";
        service.computerName = "QUORVANE";
        // Turns a path of the service into a host path: "C:\\Backup\\moved.job" becomes
        // drive_c/Backup/moved.job under root_. The drive folder is captured by value, so the
        // function holds no reference to the fixture.
        service.toHost =
            [drive = drive()](std::string_view path) -> std::optional<std::filesystem::path> {
            // C: is the one drive there is, in either case of its letter. Another drive or a
            // relative path has no host path, which is how tests reach the failures for places
            // that do not exist.
            if (path.size() < 3 || (path.substr(0, 3) != "C:\\" && path.substr(0, 3) != "c:\\")) {
                return std::nullopt;
            }
            std::string rest(path.substr(3));
            for (char& c : rest) {
                c = c == '\\' ? '/' : c;
            }
            return drive / rest;
        };
        ASSERT_EQ(platform::sched::connect(service, scheduler_), platform::com::hr::kOk);
    }
    void TearDown() override {
        // The fault and the handler are set for the process and not for scheduler_, so without
        // these two calls they would still be in force in the next test.
        platform::sched::setFault(nullptr);
        platform::sched::setPropertiesHandler(nullptr);
        scheduler_.reset();
        std::filesystem::remove_all(root_);
    }

    // A daily trigger from 31 January 2004 on.
    static platform::sched::TriggerRecord dailyAt(std::uint16_t hour, std::uint16_t minute) {
        platform::sched::TriggerRecord daily;
        daily.type = platform::sched::TriggerType::Daily;
        daily.beginYear = 2004, daily.beginMonth = 1, daily.beginDay = 31;
        daily.startHour = hour, daily.startMinute = minute;
        daily.data.setDaysInterval(1);
        return daily;
    }

    // The work item "Nightly" with every property its sheet shows filled and `triggers`, not
    // yet saved.
    platform::com::Ptr<platform::sched::Task> nightlyWith(
        const std::vector<platform::sched::TriggerRecord>& triggers) {
        namespace sched = platform::sched;
        platform::com::Ptr<sched::Task> task;
        EXPECT_EQ(scheduler_->newWorkItem(u"Nightly", task.put()), platform::com::hr::kOk);
        task->setApplicationName(u"C:\\Program Files\\Quorvane\\wipewell.exe");
        task->setParameters(u"\"/s\" \"Nightly\" \"/O2\"");
        task->setComment(u"first line\r\nsecond line");
        task->setCreator(u"Quorvane Grellon");
        task->setFlags(sched::task_flag::kStartOnlyIfIdle | sched::task_flag::kDisabled);
        task->setIdleWait(5, 25);
        // Triggers are created in the order of `triggers`, so a record's place in the vector is
        // its index in the work item.
        for (const sched::TriggerRecord& record : triggers) {
            std::uint16_t index = 0;
            platform::com::Ptr<sched::TaskTrigger> trigger;
            EXPECT_EQ(task->createTrigger(&index, trigger.put()), platform::com::hr::kOk);
            EXPECT_EQ(trigger->write(&record), platform::com::hr::kOk);
        }
        return task;
    }

    std::filesystem::path nightlyFile() const { return tasks() / "Nightly.job"; }
    static std::u16string comment(const platform::com::Ptr<platform::sched::Task>& task) {
        char16_t* text = nullptr;
        task->comment(&text);
        return take(text);
    }

    static platform::com::HResult save(const platform::com::Ptr<platform::sched::Task>& task,
                                       const char16_t* path = nullptr, bool remember = false) {
        // A null path saves to the work item's own file. Another path writes a copy there, and
        // `remember` also makes that path the current file.
        return task.as<platform::sched::PersistFile>()->save(path, remember);
    }

    std::filesystem::path drive() const { return root_ / "drive_c"; }
    std::filesystem::path tasks() const { return drive() / "WINDOWS" / "Tasks"; }

    static void writeFile(const std::filesystem::path& file, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes can be
        // read back at once. Existing content is replaced, and binary mode keeps CR LF as given.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path root_;
    platform::com::Ptr<platform::sched::Scheduler> scheduler_;
};

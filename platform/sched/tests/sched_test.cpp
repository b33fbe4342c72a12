/*
 * Exercises the task scheduler service through its reference-counted objects: work items are
 * created, saved, opened, listed and deleted, and their triggers, run times and status are read
 * back. create() gives a work item that lives in memory until save() writes its .job file, open()
 * reads such a file into a new object, and listed() shows what the folder holds. Several tests
 * write to the .job files directly, to stand for a run the service recorded or for damage, and
 * then check what the objects report. Tests that depend on the time install a manual clock before
 * they create triggers, because a new trigger takes its start from the clock.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/com_string.h"
#include "platform/sched.h"
#include "sched_fixture.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace clk = platform::clock;
namespace fs = std::filesystem;

namespace {

// The values are not checked, so this also builds the odd marker at(1, 1, 1) that a test expects
// to see overwritten.
clk::LocalTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    clk::LocalTime t;
    t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
    return t;
}

class SchedTest : public TempSchedulerTest {
  protected:
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns one. A failure is therefore reported but the caller goes on.
    com::Ptr<sched::Task> create(const char16_t* name) {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(scheduler_->newWorkItem(name, task.put()), com::hr::kOk);
        return task;
    }
    com::Ptr<sched::Task> open(const char16_t* name) {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(scheduler_->activate(name, task.put()), com::hr::kOk);
        return task;
    }
    std::vector<std::u16string> listed() {
        com::Ptr<sched::WorkItemEnum> items;
        EXPECT_EQ(scheduler_->enumerate(items.put()), com::hr::kOk);
        std::vector<std::u16string> names;
        // Names are fetched singly. With two files, two calls give a name and kOk, and a third
        // gives none and kOkFalse, which ends the loop. The result is looked at after the names
        // are taken, so a last short batch would not be lost.
        for (;;) {
            char16_t** batch = nullptr;
            std::uint32_t fetched = 0;
            com::HResult r = items->next(1, &batch, &fetched);
            for (std::uint32_t i = 0; i < fetched; ++i) {
                // The names and the array that holds them are separate allocations: take() frees
                // the name, and the array is freed after the loop.
                names.push_back(take(batch[i]));
            }
            com::taskFree(batch);
            if (r != com::hr::kOk) {
                break;
            }
        }
        return names;
    }
};

}  // namespace

TEST_F(SchedTest, NewWorkItemReachesItsFileOnSave) {
    auto task = create(u"Backup");
    EXPECT_TRUE(listed().empty());  // nothing on disk before the save
    ASSERT_EQ(task->setApplicationName(u"C:\\Program Files\\Quorvane\\wipewell.exe"), com::hr::kOk);
    // Quotes, backslashes, a percent sign and a letter outside ASCII have to survive the file,
    // where a percent sign starts an escape. The comment below does the same for a line break,
    // which would otherwise end its entry.
    ASSERT_EQ(task->setParameters(u"\"/s\" \"Backup\" \"/O2\" \"C:\\100%\\\u00E9\""), com::hr::kOk);
    ASSERT_EQ(task->setWorkingDirectory(u"C:\\Temp"), com::hr::kOk);
    ASSERT_EQ(task->setComment(u"line one\r\nline two"), com::hr::kOk);
    ASSERT_EQ(task->setCreator(u"Quorvane Grellon"), com::hr::kOk);
    ASSERT_EQ(task->setFlags(sched::task_flag::kHidden | sched::task_flag::kInteractive), com::hr::kOk);
    ASSERT_EQ(task->setPriority(sched::priority::kIdle), com::hr::kOk);
    // The largest 32-bit value must come back unchanged.
    ASSERT_EQ(task->setMaxRunTime(0xFFFFFFFFu), com::hr::kOk);
    ASSERT_EQ(task->setIdleWait(5, 25), com::hr::kOk);
    char16_t* path = nullptr;
    ASSERT_EQ(task.as<sched::PersistFile>()->currentFile(&path), com::hr::kOk);
    // The path is known before the file exists: it is made of the service's tasksPath, the name
    // and ".job".
    EXPECT_EQ(take(path), u"C:\\WINDOWS\\Tasks\\Backup.job");
    ASSERT_EQ(save(task), com::hr::kOk);
    EXPECT_TRUE(fs::exists(tasks() / "Backup.job"));
    EXPECT_EQ(listed(), std::vector<std::u16string>{u"Backup.job"});

    auto back = open(u"backup");  // names compare without case
    char16_t* text = nullptr;
    back->applicationName(&text);
    EXPECT_EQ(take(text), u"C:\\Program Files\\Quorvane\\wipewell.exe");
    back->parameters(&text);
    EXPECT_EQ(take(text), u"\"/s\" \"Backup\" \"/O2\" \"C:\\100%\\\u00E9\"");
    back->workingDirectory(&text);
    EXPECT_EQ(take(text), u"C:\\Temp");
    back->comment(&text);
    EXPECT_EQ(take(text), u"line one\r\nline two");
    back->creator(&text);
    EXPECT_EQ(take(text), u"Quorvane Grellon");
    std::uint32_t number = 0;
    back->flags(&number);
    EXPECT_EQ(number, sched::task_flag::kHidden | sched::task_flag::kInteractive);
    back->priority(&number);
    EXPECT_EQ(number, sched::priority::kIdle);
    back->maxRunTime(&number);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    back->idleWait(&idle, &deadline);
    EXPECT_EQ(idle, 5);
    EXPECT_EQ(deadline, 25);
    back.as<sched::PersistFile>()->currentFile(&path);
    // The work item was opened as "backup", yet its path keeps the spelling it was saved with.
    EXPECT_EQ(take(path), u"C:\\WINDOWS\\Tasks\\Backup.job");
}

TEST_F(SchedTest, NamesAreCheckedAndComparedWithoutCase) {
    ASSERT_EQ(save(create(u"Backup")), com::hr::kOk);
    com::Ptr<sched::Task> task;
    // The clash is with the saved file. create() alone puts nothing on disk for a later name to
    // collide with.
    EXPECT_EQ(scheduler_->newWorkItem(u"BACKUP", task.put()), sched::hr::kNameExists);
    // The ".job" ending is recognised in any case and is not part of the name, so this asks for
    // "backup" again.
    EXPECT_EQ(scheduler_->newWorkItem(u"backup.JOB", task.put()), sched::hr::kNameExists);

    // Covers an empty name, an ending with nothing before it, characters that paths or patterns
    // reserve, a control character, a trailing dot or space, device names with and without an
    // extension, and null.
    const char16_t* invalid[] = {u"",    u".job", u"a/b",     u"a\\b", u"a:b",   u"a*",
                                 u"a?",  u"a\"b", u"a<b",     u"a|b",  u"tab\t", u"dot.",
                                 u"sp ", u"CON",  u"nul.txt", u"com1", u"LPT9",  nullptr};
    for (const char16_t* name : invalid) {
        EXPECT_EQ(scheduler_->newWorkItem(name, task.put()), sched::hr::kInvalidName)
            << com::toUtf8(name == nullptr ? u"(null)" : name);
        EXPECT_EQ(scheduler_->activate(name, task.put()), sched::hr::kInvalidName);
        EXPECT_EQ(scheduler_->deleteItem(name), sched::hr::kInvalidName);
    }
    // Plain letters throughout, so the length of 241 is the reason for the refusal.
    EXPECT_EQ(scheduler_->newWorkItem(std::u16string(241, u'x').c_str(), task.put()),
              sched::hr::kInvalidName);
    // Names that merely look odd are fine: "COM10", a name with dots, a task named "x.job".
    ASSERT_EQ(save(create(u"COM10")), com::hr::kOk);
    ASSERT_EQ(save(create(u"v1.2 nightly")), com::hr::kOk);
    // One ending is taken off and no more: the work item is called "x.job" and its file is
    // "x.job.job".
    ASSERT_EQ(save(create(u"x.job.job")), com::hr::kOk);
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"Backup.job", u"COM10.job",
                                                     u"v1.2 nightly.job", u"x.job.job"}));

    EXPECT_EQ(scheduler_->activate(u"missing", task.put()), sched::hr::kNotFound);
    EXPECT_EQ(scheduler_->deleteItem(u"missing.job"), sched::hr::kNotFound);
    // "x.job" names the work item "x", which does not exist: "x.job.job" stays.
    EXPECT_EQ(scheduler_->deleteItem(u"x.job"), sched::hr::kNotFound);
    // Deleting follows the same rules as creating: case does not matter, and the ending may be
    // given or left out, as the next line does.
    EXPECT_EQ(scheduler_->deleteItem(u"BACKUP.JOB"), com::hr::kOk);
    EXPECT_EQ(scheduler_->deleteItem(u"v1.2 nightly"), com::hr::kOk);
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"COM10.job", u"x.job.job"}));
}

TEST_F(SchedTest, EnumerationListsWorkItemFilesOnly) {
    for (const char16_t* name : {u"b", u"A", u"c"}) {
        ASSERT_EQ(save(create(name)), com::hr::kOk);
    }
    writeFile(tasks() / "notes.txt", "x");
    writeFile(tasks() / "b.JOB.bak", "x");
    // This needs a host file system that tells case apart, so that "b.job" and "B.job" exist side
    // by side. Names compare without case, so the listing must show one of the two, which is
    // "B.job" below.
    writeFile(tasks() / "B.job", readFile(tasks() / "b.job"));    // differs from b only in case
    writeFile(tasks() / "a:b.job", readFile(tasks() / "b.job"));  // not a name of the system
    // A folder does not count as a work item, even with the right ending.
    fs::create_directories(tasks() / "folder.job");

    com::Ptr<sched::WorkItemEnum> items;
    ASSERT_EQ(scheduler_->enumerate(items.put()), com::hr::kOk);
    char16_t** names = nullptr;
    std::uint32_t fetched = 0;
    // Three names remain after filtering, A, B and c, in an order that ignores case. Asking for
    // two is met in full, hence kOk.
    ASSERT_EQ(items->next(2, &names, &fetched), com::hr::kOk);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(take(names[0]), u"A.job");
    EXPECT_EQ(take(names[1]), u"B.job");
    com::taskFree(names);
    com::Ptr<sched::WorkItemEnum> copy;
    // The clone starts at the position reached so far, with "c.job" still to come. That is why its
    // first skip below succeeds and its second does not.
    ASSERT_EQ(items->clone(copy.put()), com::hr::kOk);
    // Fewer names than asked for gives kOkFalse, but the one that was left is still delivered, and
    // it and its array have to be freed.
    EXPECT_EQ(items->next(5, &names, &fetched), com::hr::kOkFalse);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(take(names[0]), u"c.job");
    com::taskFree(names);
    EXPECT_EQ(items->next(1, &names, &fetched), com::hr::kOkFalse);
    // At the end the array pointer is set to null. Otherwise `names` would still hold the address
    // freed just above.
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(copy->skip(1), com::hr::kOk);
    EXPECT_EQ(copy->skip(1), com::hr::kOkFalse);
    EXPECT_EQ(copy->reset(), com::hr::kOk);
    // `items` is at its end while the copy starts over, so the two keep separate positions.
    EXPECT_EQ(copy->next(1, &names, &fetched), com::hr::kOk);
    EXPECT_EQ(take(names[0]), u"A.job");
    com::taskFree(names);

    fs::remove_all(tasks());  // a service whose folder is not there yet lists nothing
    EXPECT_TRUE(listed().empty());
}

TEST_F(SchedTest, DamagedFilesAreRefusedAndLoseNothing) {
    ASSERT_EQ(save(create(u"good")), com::hr::kOk);
    // The damaged cases that start from this text add a single bad line to a file known to open,
    // so that line must be what gets them refused.
    const std::string good = readFile(tasks() / "good.job");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // 134217728 is 2 to the power of 27, one flag bit the service does not know. The trigger line
    // names 30 February, and the last case adds a comment of 1048576 characters.
    const Case cases[] = {
        {"empty", ""},
        {"not a work item", "MZ\x90\x00\x03"},
        {"damaged number", good + "Flags=12x\n"},
        {"unknown flag", good + "Flags=134217728\n"},
        {"unknown entry", good + "Colour=blue\n"},
        {"bad escape", good + "Comment=100%\n"},
        {"invalid trigger", good + "Trigger=1 2004-2-30 0-0-0 9:0 0 0 0 0 1 0 0 0\n"},
        {"too large", good + "Comment=" + std::string(1 << 20, 'x') + "\n"},
    };
    com::Ptr<sched::Task> task;
    for (const auto& c : cases) {
        writeFile(tasks() / "bad.job", c.bytes);
        EXPECT_EQ(scheduler_->activate(u"bad", task.put()), sched::hr::kInvalidTask) << c.what;
        // A refused file keeps its bytes, so whatever it held can still be recovered by hand.
        EXPECT_EQ(readFile(tasks() / "bad.job"), c.bytes) << c.what;
    }
    // The damaged file is still listed, since listing goes by file name and opening is what checks
    // the content.
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"bad.job", u"good.job"}));
    EXPECT_TRUE(open(u"good"));
    // A file written with CR LF line ends reads the same.
    std::string crlf;
    for (char c : good) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // The name refused in the loop above is used again, so this also shows that a refusal is not
    // remembered once the file is good.
    writeFile(tasks() / "bad.job", crlf);
    EXPECT_TRUE(open(u"bad"));
}

TEST_F(SchedTest, SaveKeepsTheServiceRunRecordAndWritesCopies) {
    auto task = create(u"Nightly");
    ASSERT_EQ(save(task), com::hr::kOk);
    // The service recorded a run meanwhile.
    writeFile(tasks() / "Nightly.job",
              readFile(tasks() / "Nightly.job") + "LastRun=2004-01-31 14:35:07\nExitCode=3\n");
    ASSERT_EQ(task->setComment(u"edited"), com::hr::kOk);
    // `task` was created before the run lines were added and knows nothing of them. Saving must
    // take them over from the file on disk, or an edit would wipe out the record of the last run.
    ASSERT_EQ(save(task), com::hr::kOk);
    auto back = open(u"Nightly");
    std::uint32_t code = 0;
    EXPECT_EQ(back->exitCode(&code), com::hr::kOk);
    EXPECT_EQ(code, 3u);
    clk::LocalTime last;
    EXPECT_EQ(back->mostRecentRunTime(&last), com::hr::kOk);
    EXPECT_EQ(last.year, 2004);
    EXPECT_EQ(last.second, 7);
    char16_t* text = nullptr;
    back->comment(&text);
    EXPECT_EQ(take(text), u"edited");

    // A copy elsewhere leaves the work item's own file as it is.
    fs::create_directories(drive() / "Backup");
    ASSERT_EQ(back->setComment(u"copy"), com::hr::kOk);
    ASSERT_EQ(save(back, u"C:\\Backup\\Nightly copy.job"), com::hr::kOk);
    EXPECT_NE(readFile(drive() / "Backup" / "Nightly copy.job").find("Comment=copy"),
              std::string::npos);
    // The comment "copy" went to the other path alone; the work item's own file still has
    // "edited".
    EXPECT_EQ(readFile(tasks() / "Nightly.job").find("Comment=copy"), std::string::npos);
    char16_t* path = nullptr;
    back.as<sched::PersistFile>()->currentFile(&path);
    EXPECT_EQ(take(path), u"C:\\WINDOWS\\Tasks\\Nightly.job");
    // Drive Q: has no host path, and the folder in the next line does not exist. Both give
    // kPathNotFound, so a save does not create missing folders.
    EXPECT_EQ(save(back, u"Q:\\elsewhere.job"), com::hr::kPathNotFound);
    EXPECT_EQ(save(back, u"C:\\No such folder\\x.job"), com::hr::kPathNotFound);
    // With `remember` set, the new path becomes the current file, unlike the copy made above.
    ASSERT_EQ(save(back, u"C:\\Backup\\moved.job", true), com::hr::kOk);
    back.as<sched::PersistFile>()->currentFile(&path);
    EXPECT_EQ(take(path), u"C:\\Backup\\moved.job");
}

TEST_F(SchedTest, SettersRefuseWhatTheServiceDoesNotKeep) {
    auto task = create(u"t");
    EXPECT_EQ(task->setFlags(0x8000), com::hr::kInvalidArgument);
    EXPECT_EQ(task->setPriority(0x21), com::hr::kInvalidArgument);
    EXPECT_EQ(task->setComment(std::u16string(32768, u'x').c_str()), com::hr::kInvalidArgument);
    // The refused calls must leave the defaults in place. This checks the flags and the priority,
    // and then the default run time limit, which no call has touched.
    std::uint32_t value = 0;
    task->flags(&value);
    EXPECT_EQ(value, 0u);
    task->priority(&value);
    EXPECT_EQ(value, sched::priority::kNormal);
    task->maxRunTime(&value);
    EXPECT_EQ(value, 259200000u);
    // What the service does not implement says so.
    std::uint16_t word = 0;
    EXPECT_EQ(task->setErrorRetryCount(1), com::hr::kNotImplemented);
    EXPECT_EQ(task->errorRetryCount(&word), com::hr::kNotImplemented);
    EXPECT_EQ(task->setErrorRetryInterval(1), com::hr::kNotImplemented);
    EXPECT_EQ(task->errorRetryInterval(&word), com::hr::kNotImplemented);
    EXPECT_EQ(task->terminate(), sched::hr::kTaskNotRunning);
}

TEST_F(SchedTest, TargetComputerIsThisOneOnly) {
    char16_t* name = nullptr;
    ASSERT_EQ(scheduler_->targetComputer(&name), com::hr::kOk);
    // The service was given the name without backslashes; the two in front are added when it is
    // handed out.
    EXPECT_EQ(take(name), u"\\\\QUORVANE");
    // Null and empty both mean this computer, and the name is accepted in any case, with or
    // without backslashes. The cast is needed because a braced list must deduce a single element
    // type, and a bare nullptr has a type of its own.
    for (const char16_t* local :
         {static_cast<const char16_t*>(nullptr), u"", u"quorvane", u"\\\\QUORVANE"}) {
        EXPECT_EQ(scheduler_->setTargetComputer(local), com::hr::kOk);
    }
    EXPECT_EQ(scheduler_->setTargetComputer(u"\\\\OTHER"), sched::hr::kBadNetworkPath);
}

TEST_F(SchedTest, TriggersStayBoundToTheirRecord) {
    // The clock stands at 14:35:50. The new trigger below starts at 14:35, so the seconds are
    // dropped.
    clk::ScopedSource clock(
        std::make_unique<clk::ManualSource>(clk::fromLocal(at(2004, 1, 31, 14, 35, 50))));
    auto task = create(u"t");
    // Starts at 9 so that the 0 expected below can come from nothing but the call.
    std::uint16_t index = 9;
    com::Ptr<sched::TaskTrigger> first;
    ASSERT_EQ(task->createTrigger(&index, first.put()), com::hr::kOk);
    EXPECT_EQ(index, 0);
    sched::TriggerRecord r;
    ASSERT_EQ(first->read(&r), com::hr::kOk);
    // A new trigger: daily from now, switched off.
    EXPECT_EQ(r.size, sizeof(sched::TriggerRecord));
    EXPECT_EQ(r.type, sched::TriggerType::Daily);
    EXPECT_EQ(r.data.daysInterval(), 1);
    EXPECT_EQ(r.beginYear, 2004);
    EXPECT_EQ(r.beginMonth, 1);
    EXPECT_EQ(r.beginDay, 31);
    EXPECT_EQ(r.startHour, 14);
    EXPECT_EQ(r.startMinute, 35);
    EXPECT_EQ(r.flags, sched::trigger_flag::kDisabled);

    com::Ptr<sched::TaskTrigger> second;
    ASSERT_EQ(task->createTrigger(&index, second.put()), com::hr::kOk);
    EXPECT_EQ(index, 1);
    sched::TriggerRecord weekly = r;
    weekly.type = sched::TriggerType::Weekly;
    // The copied record still holds the daily interval. Clearing the data first means that the
    // weekly settings are all the later comparisons see.
    weekly.data = {};
    weekly.data.setWeeksInterval(2);
    // Bit 0 is Sunday, so 0x22 (bits 1 and 5) is Monday and Friday.
    weekly.data.setDaysOfTheWeek(0x22);
    weekly.flags = 0;
    ASSERT_EQ(second->write(&weekly), com::hr::kOk);

    // The second trigger moves from index 1 to index 0. Trigger objects follow their trigger and
    // not a position, so `second` still works.
    ASSERT_EQ(task->deleteTrigger(0), com::hr::kOk);
    EXPECT_EQ(first->read(&r), sched::hr::kTriggerNotFound);
    // The write must fail and not land on the trigger that has moved to index 0.
    EXPECT_EQ(first->write(&weekly), sched::hr::kTriggerNotFound);
    ASSERT_EQ(second->read(&r), com::hr::kOk);  // still the weekly one, now at index 0
    EXPECT_EQ(r, weekly);
    std::uint16_t count = 0;
    task->triggerCount(&count);
    EXPECT_EQ(count, 1);
    // One trigger is left, so index 1 is now past the end.
    EXPECT_EQ(task->deleteTrigger(1), sched::hr::kTriggerNotFound);
    char16_t* text = nullptr;
    EXPECT_EQ(task->triggerText(1, &text), sched::hr::kTriggerNotFound);

    ASSERT_EQ(save(task), com::hr::kOk);
    auto back = open(u"t");
    com::Ptr<sched::TaskTrigger> loaded;
    ASSERT_EQ(back->trigger(0, loaded.put()), com::hr::kOk);
    ASSERT_EQ(loaded->read(&r), com::hr::kOk);
    // The whole record is compared, so a field that the file format dropped would show up here.
    EXPECT_EQ(r, weekly);
}

// Runs outside the fixture with a service of its own that has just a tasks folder set. Nothing is
// saved, so no drive mapping is needed.
TEST(SchedTrigger, TheServiceRefusesImpossibleTriggers) {
    // A record the service accepts. The cases below change it in one respect, so a refusal can be
    // traced to that change.
    auto base = [] {
        sched::TriggerRecord t;
        t.beginYear = 2004, t.beginMonth = 1, t.beginDay = 31;
        t.startHour = 9;
        t.type = sched::TriggerType::Daily;
        t.data.setDaysInterval(1);
        return t;
    };
    struct Case {
        const char* what;
        void (*change)(sched::TriggerRecord&);
        bool valid;
    };
    // The valid entries mark where the rules end: a repetition every 10 minutes within 60 is
    // accepted, while 60 within 60 is not, because the interval must be shorter than the duration.
    const Case cases[] = {
        {"daily", [](sched::TriggerRecord&) {}, true},
        {"wrong size", [](sched::TriggerRecord& t) { t.size = 40; }, false},
        {"unknown type", [](sched::TriggerRecord& t) { t.type = sched::TriggerType(8); }, false},
        {"no begin date", [](sched::TriggerRecord& t) { t.beginYear = 0; }, false},
        {"30 February", [](sched::TriggerRecord& t) { t.beginMonth = 2, t.beginDay = 30; }, false},
        {"hour 24", [](sched::TriggerRecord& t) { t.startHour = 24; }, false},
        {"minute 60", [](sched::TriggerRecord& t) { t.startMinute = 60; }, false},
        {"unknown flag", [](sched::TriggerRecord& t) { t.flags = 8; }, false},
        {"end before begin",
         [](sched::TriggerRecord& t) {
             // The flag is what makes the end date count. Here 30 January lies before the begin
             // date of 31 January; without the flag even an end month of 13 is accepted, as the
             // next case shows.
             t.flags = sched::trigger_flag::kHasEndDate;
             t.endYear = 2004, t.endMonth = 1, t.endDay = 30;
         },
         false},
        {"end date unused without the flag", [](sched::TriggerRecord& t) { t.endMonth = 13; },
         true},
        {"interval not below duration",
         [](sched::TriggerRecord& t) { t.minutesInterval = 60, t.minutesDuration = 60; }, false},
        {"repetition",
         [](sched::TriggerRecord& t) { t.minutesInterval = 10, t.minutesDuration = 60; }, true},
        {"every 0 days", [](sched::TriggerRecord& t) { t.data.setDaysInterval(0); }, false},
        {"weekly without days",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Weekly;
             t.data.setWeeksInterval(1);
             t.data.setDaysOfTheWeek(0);
         },
         false},
        {"monthly day 32",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDate;
             // Bit 0 is day 1, so this top bit, bit 31, would be day 32.
             t.data.setDays(0x80000000u);
             t.data.setMonths(1);
         },
         false},
        {"monthly without months",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDate;
             t.data.setDays(1);
             t.data.setMonths(0);
         },
         false},
        {"sixth week",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDayOfWeek;
             // Weeks run from 1 to 5, where 5 means the last one in the month.
             t.data.setWhichWeek(6);
             t.data.setDaysOfTheWeek(1);
             t.data.setMonths(1);
         },
         false},
        {"at logon", [](sched::TriggerRecord& t) { t.type = sched::TriggerType::AtLogon; }, true},
    };
    sched::Service service;
    service.tasksFolder =
        fs::temp_directory_path() / ("qv-sched-valid-" + std::to_string(getpid()));
    com::Ptr<sched::Scheduler> scheduler;
    ASSERT_EQ(sched::connect(service, scheduler), com::hr::kOk);
    com::Ptr<sched::Task> task;
    ASSERT_EQ(scheduler->newWorkItem(u"t", task.put()), com::hr::kOk);
    std::uint16_t index = 0;
    com::Ptr<sched::TaskTrigger> trigger;
    ASSERT_EQ(task->createTrigger(&index, trigger.put()), com::hr::kOk);
    // The same trigger serves all cases, so `before` is the record last accepted. A refused write
    // must leave exactly that, with no field of the new record taken over.
    for (const auto& c : cases) {
        sched::TriggerRecord before;
        trigger->read(&before);
        sched::TriggerRecord t = base();
        c.change(t);
        EXPECT_EQ(trigger->write(&t), c.valid ? com::hr::kOk : com::hr::kInvalidArgument) << c.what;
        sched::TriggerRecord after;
        trigger->read(&after);
        EXPECT_EQ(after, c.valid ? t : before) << c.what;
    }
    fs::remove_all(service.tasksFolder);
}

TEST_F(SchedTest, NextRunTimesAndDescriptionsOfEachTriggerType) {
    // Now: Saturday 31 January 2004, 14:35:50.
    clk::ScopedSource clock(
        std::make_unique<clk::ManualSource>(clk::fromLocal(at(2004, 1, 31, 14, 35, 50))));
    // The start, 1 January at 9:00, lies 30 days before the clock's time, so a recurring trigger
    // has to count forward past runs that are over.
    auto base = [] {
        sched::TriggerRecord t;
        t.beginYear = 2004, t.beginMonth = 1, t.beginDay = 1;
        t.startHour = 9;
        return t;
    };
    struct Case {
        const char* what;
        void (*change)(sched::TriggerRecord&);
        com::HResult result;
        clk::LocalTime next;
        std::u16string text;
    };
    const Case cases[] = {
        {"once, past",
         [](sched::TriggerRecord& t) { t.type = sched::TriggerType::Once; },
         sched::hr::kTaskNoMoreRuns,
         {},
         u"At 9:00 AM on 1/1/2004"},
        {"once, later today",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Once;
             // The start is ten seconds ahead of the clock, so the run still counts as to come.
             t.beginDay = 31, t.startHour = 14, t.startMinute = 36;
         },
         com::hr::kOk, at(2004, 1, 31, 14, 36), u"At 2:36 PM on 1/31/2004"},
        {"every third day",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Daily;
             // Counting in threes from 1 January reaches 31 January, but 9:00 has passed on that
             // day, so the next run is 3 February.
             t.data.setDaysInterval(3);
         },
         com::hr::kOk, at(2004, 2, 3, 9), u"At 9:00 AM every 3 days, starting 1/1/2004"},
        {"every other week on Monday and Friday",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Weekly;
             // 1 January 2004 is a Thursday, and every second week from that one on counts. The
             // week of 26 January is one of them but its Monday and Friday are over, the week of 2
             // February is skipped, and Monday 9 February is next.
             t.data.setWeeksInterval(2);
             t.data.setDaysOfTheWeek(0x22);
         },
         com::hr::kOk, at(2004, 2, 9, 9),
         u"At 9:00 AM every Mon, Fri of every 2 weeks, starting 1/1/2004"},
        {"days 1 and 15 of March and May",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDate;
             // Bits 0 and 14 are days 1 and 15. In the months bit 0 is January, so 0x14 (bits 2
             // and 4) is March and May.
             t.data.setDays(0x4001);
             t.data.setMonths(0x14);
         },
         com::hr::kOk, at(2004, 3, 1, 9), u"At 9:00 AM on day 1, 15 of Mar, May, starting 1/1/2004"},
        {"day 31 of February never comes",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDate;
             // Bit 30 is day 31, which February never has. The trigger is accepted all the same,
             // and the search for its next run must come to an end and report that there is none.
             t.data.setDays(1u << 30);
             t.data.setMonths(0x2);
         },
         sched::hr::kTaskNoMoreRuns,
         {},
         u"At 9:00 AM on day 31 of Feb, starting 1/1/2004"},
        {"last Sunday of every month",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDayOfWeek;
             // January's last Sunday, the 25th, is over. February 2004 has 29 days and begins on a
             // Sunday, so its last Sunday is the 29th.
             t.data.setWhichWeek(5);
             t.data.setDaysOfTheWeek(0x1);
             t.data.setMonths(0xFFF);
         },
         com::hr::kOk, at(2004, 2, 29, 9),
         u"At 9:00 AM on the last Sun of every month, starting 1/1/2004"},
        {"second Tuesday, Wednesday of January and February",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::MonthlyDayOfWeek;
             t.data.setWhichWeek(2);
             // Bits 2 and 3 are Tuesday and Wednesday. January's second ones, the 13th and 14th,
             // are past; February's second Tuesday is the 10th.
             t.data.setDaysOfTheWeek(0xC);
             t.data.setMonths(0x3);
         },
         com::hr::kOk, at(2004, 2, 10, 9),
         u"At 9:00 AM on the second Tue, Wed of Jan, Feb, starting 1/1/2004"},
        {"repeating every 25 minutes for 8 hours",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Daily;
             t.data.setDaysInterval(1);
             // From 9:00 to 14:35 is 335 minutes, which is 13 full steps of 25. The 14th step, at
             // 350 minutes, is 14:50 and still within the 480.
             t.minutesInterval = 25, t.minutesDuration = 480;
         },
         com::hr::kOk, at(2004, 1, 31, 14, 50),
         u"At 9:00 AM every day, starting 1/1/2004, repeating every 25 minutes for 480 minutes"},
        {"ended yesterday",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Daily;
             t.data.setDaysInterval(1);
             t.flags = sched::trigger_flag::kHasEndDate;
             // The end date is the day before the clock's date, so the trigger is valid but has no
             // runs left.
             t.endYear = 2004, t.endMonth = 1, t.endDay = 30;
         },
         sched::hr::kTaskNoMoreRuns,
         {},
         u"At 9:00 AM every day, starting 1/1/2004, ending 1/30/2004"},
        {"switched off",
         [](sched::TriggerRecord& t) {
             t.type = sched::TriggerType::Daily;
             t.data.setDaysInterval(1);
             // A switched-off trigger gives a result of its own, different from one whose runs are
             // over, and its text still describes the schedule.
             t.flags = sched::trigger_flag::kDisabled;
         },
         sched::hr::kTaskNoValidTriggers,
         {},
         u"At 9:00 AM every day, starting 1/1/2004 (disabled)"},
        {"when idle",
         [](sched::TriggerRecord& t) { t.type = sched::TriggerType::OnIdle; },
         sched::hr::kEventTrigger,
         {},
         u"Run whenever idle"},
        {"at system start",
         [](sched::TriggerRecord& t) { t.type = sched::TriggerType::AtSystemStart; },
         sched::hr::kEventTrigger,
         {},
         u"Run at system startup"},
        {"at logon",
         [](sched::TriggerRecord& t) { t.type = sched::TriggerType::AtLogon; },
         sched::hr::kEventTrigger,
         {},
         u"Run at user logon"},
    };
    for (const auto& c : cases) {
        // The task is never saved, so the name "t" stays free for the next case, and the trigger
        // under test is the only one that nextRunTime() can look at.
        auto task = create(u"t");
        std::uint16_t index = 0;
        com::Ptr<sched::TaskTrigger> trigger;
        ASSERT_EQ(task->createTrigger(&index, trigger.put()), com::hr::kOk);
        sched::TriggerRecord t = base();
        c.change(t);
        ASSERT_EQ(trigger->write(&t), com::hr::kOk) << c.what;
        clk::LocalTime next;
        EXPECT_EQ(task->nextRunTime(&next), c.result) << c.what;
        // Cases without a next run expect the fields of an empty time, so a date must not be left
        // behind beside such a result.
        EXPECT_EQ(next.year, c.next.year) << c.what;
        EXPECT_EQ(next.month, c.next.month) << c.what;
        EXPECT_EQ(next.day, c.next.day) << c.what;
        EXPECT_EQ(next.hour, c.next.hour) << c.what;
        EXPECT_EQ(next.minute, c.next.minute) << c.what;
        char16_t* text = nullptr;
        ASSERT_EQ(trigger->text(&text), com::hr::kOk);
        // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(com::toUtf8(take(text)), com::toUtf8(c.text)) << c.what;
    }
}

TEST_F(SchedTest, StatusFollowsSettingsAndRuns) {
    clk::ScopedSource clock(
        std::make_unique<clk::ManualSource>(clk::fromLocal(at(2004, 1, 31, 14, 35))));
    auto status = [](const com::Ptr<sched::Task>& task) {
        com::HResult s = 0;
        EXPECT_EQ(task->status(&s), com::hr::kOk);
        return s;
    };
    auto task = create(u"t");
    EXPECT_EQ(status(task), sched::hr::kTaskNotScheduled);
    // The 7 here and the year 1 below are markers: the zeros expected afterwards show that the
    // calls clear their output even when they report that there was no run.
    std::uint32_t code = 7;
    EXPECT_EQ(task->exitCode(&code), sched::hr::kTaskHasNotRun);
    EXPECT_EQ(code, 0u);
    clk::LocalTime last = at(1, 1, 1);
    EXPECT_EQ(task->mostRecentRunTime(&last), sched::hr::kTaskHasNotRun);
    EXPECT_EQ(last.year, 0);

    std::uint16_t index = 0;
    com::Ptr<sched::TaskTrigger> trigger;
    ASSERT_EQ(task->createTrigger(&index, trigger.put()), com::hr::kOk);
    EXPECT_EQ(status(task), sched::hr::kTaskNotScheduled);  // a new trigger is switched off
    sched::TriggerRecord r;
    trigger->read(&r);
    r.flags = 0;
    ASSERT_EQ(trigger->write(&r), com::hr::kOk);
    // One enabled trigger is enough to move the status from not scheduled to not yet run.
    EXPECT_EQ(status(task), sched::hr::kTaskHasNotRun);
    ASSERT_EQ(task->setFlags(sched::task_flag::kDisabled), com::hr::kOk);
    // The disabled flag of the work item outweighs its enabled trigger, for the status and for the
    // next run time alike.
    EXPECT_EQ(status(task), sched::hr::kTaskDisabled);
    clk::LocalTime next;
    EXPECT_EQ(task->nextRunTime(&next), sched::hr::kTaskDisabled);
    // The flag is taken off before the save, as it would otherwise hide the states that follow.
    ASSERT_EQ(task->setFlags(0), com::hr::kOk);

    ASSERT_EQ(save(task), com::hr::kOk);
    // The run is written to the file behind the object's back. The same `task` reports it without
    // being opened again, so status() takes the run record from the file.
    writeFile(tasks() / "t.job", readFile(tasks() / "t.job") + "LastRun=2004-01-30 14:35:00\n");
    EXPECT_EQ(status(task), sched::hr::kTaskReady);
    // The last run is still on record, but the mark that it was terminated takes precedence over
    // ready.
    writeFile(tasks() / "t.job", readFile(tasks() / "t.job") + "Terminated=1\n");
    EXPECT_EQ(status(task), sched::hr::kTaskTerminated);
}

TEST_F(SchedTest, InjectedFaultsFailTheirCallOnly) {
    auto task = create(u"t");
    // The function is asked with the name of the call. Any result but kOk is returned by that call
    // as it stands, and kOk lets the call go on.
    sched::setFault([](std::string_view call) {
        return call == "setComment" ? com::makeResult(0x80041310u) : com::hr::kOk;
    });
    EXPECT_EQ(task->setComment(u"x"), com::makeResult(0x80041310u));
    EXPECT_EQ(task->setCreator(u"x"), com::hr::kOk);
    char16_t* text = nullptr;
    task->comment(&text);
    // The failed setComment() stored nothing, so the comment is still empty.
    EXPECT_EQ(take(text), u"");
    sched::setFault(
        [](std::string_view call) { return call == "save" ? com::hr::kAccessDenied : com::hr::kOk; });
    EXPECT_EQ(save(task), com::hr::kAccessDenied);
    // The fault strikes before anything reaches the disk, so no empty or partial file is left.
    EXPECT_FALSE(fs::exists(tasks() / "t.job"));
}

// The property sheet of a work item: what it shows, what OK keeps and saves, what Cancel,
// refused values and failures leave alone, and the console's sheet read through a pipe.
#include <gtest/gtest.h>

#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

#include "platform/com_string.h"
#include "platform/sched.h"
#include "platform/testing/scripted_host.h"
#include "platform/ui_host.h"
#include "sched_fixture.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Runs a work item's edit call against a scripted host that stands in for the user, then checks
// the sheet shown, the settings in memory and the file on disk. Tests start from nightly(), queue
// an answer for each sheet they expect and call edit, which shows the sheet and, on OK, saves
// without a separate call. The last test swaps the scripted host for the console one, with pipes
// for its input and output.
class SchedEditTest : public TempSchedulerTest {
  protected:
    // A work item with every page filled, not yet saved.
    com::Ptr<sched::Task> nightly() {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(scheduler_->newWorkItem(u"Nightly", task.put()), com::hr::ok);
        task->setApplicationName(u"C:\\Program Files\\Quorvane\\wipewell.exe");
        task->setParameters(u"\"/s\" \"Nightly\" \"/O2\"");
        task->setComment(u"first line\r\nsecond line");
        task->setCreator(u"Quorvane Grellon");
        task->setFlags(sched::taskFlag::startOnlyIfIdle | sched::taskFlag::disabled);
        task->setIdleWait(5, 25);
        std::uint16_t index = 0;
        com::Ptr<sched::TaskTrigger> trigger;
        EXPECT_EQ(task->createTrigger(&index, trigger.put()), com::hr::ok);
        sched::TriggerRecord daily;
        daily.type = sched::TriggerType::Daily;
        daily.beginYear = 2004, daily.beginMonth = 1, daily.beginDay = 31;
        daily.startHour = 14, daily.startMinute = 35;
        daily.data.setDaysInterval(1);
        // The new trigger's record changes in memory; no file exists until a test saves or an edit
        // is accepted.
        EXPECT_EQ(trigger->write(&daily), com::hr::ok);
        return task;
    }
    static std::u16string comment(const com::Ptr<sched::Task>& task) {
        char16_t* text = nullptr;
        task->comment(&text);
        return take(text);
    }
    fs::path file() const { return tasks() / "Nightly.job"; }

    // Reports whatever it complains of as a test failure. `scoped` refers to it, so it must be
    // declared first and destroyed last.
    ui::ScriptedHost host{[](const std::string& what) { ADD_FAILURE() << what; }};
    ui::ScopedHost scoped{host};
};

TEST_F(SchedEditTest, TheSheetShowsThePagesAndOkKeepsAndSavesWhatChanged) {
    auto task = nightly();
    ui::WorkItemValues shown;
    shown.applicationName = "C:\\Program Files\\Quorvane\\wipewell.exe";
    shown.parameters = "\"/s\" \"Nightly\" \"/O2\"";
    shown.comment = "first line\r\nsecond line";
    shown.enabled = false;
    shown.flags = sched::taskFlag::startOnlyIfIdle;  // the disabled flag is `enabled`
    // nightly() never sets a maximum run time, so this is the value a new work item has: 72 hours
    // of 3600000 ms.
    shown.maxRunTime = 259200000;
    shown.idleMinutes = 5;
    shown.idleDeadline = 25;
    ui::WorkItemValues changed = shown;
    changed.comment = "changed";
    changed.workingDirectory = "C:\\Temp";
    changed.enabled = true;
    changed.flags = sched::taskFlag::deleteWhenDone;
    changed.maxRunTime = 3600000;
    changed.idleMinutes = 1;
    changed.idleDeadline = 2;

    const ui::WindowHandle owner = ui::WindowHandle::make(1, 7);
    // Replaces the values as a whole, so one OK covers changed text, a switched flag and new
    // numbers together.
    host.answerWorkItemProperties([&](ui::WorkItemValues& v) { v = changed; });
    ASSERT_EQ(task->edit(owner), com::hr::ok);
    ASSERT_EQ(host.propertySheets().size(), 1u);
    const ui::WorkItemPropertiesRequest first = host.propertySheets()[0];
    EXPECT_EQ(first.owner, owner);
    EXPECT_EQ(first.name, "Nightly");
    EXPECT_EQ(first.creator, "Quorvane Grellon");
    EXPECT_EQ(first.triggers, std::vector<std::string>{"At 2:35 PM every day, starting 1/31/2004"});
    EXPECT_EQ(first.values, shown);

    // The job keeps the changes, and its file (there was none before) holds them with the
    // trigger: the sheet of each shows them.
    com::Ptr<sched::Task> back;
    // A second object for the same work item, loaded after the edit. What it shows must come from
    // the file, while `task` shows what it holds in memory.
    ASSERT_EQ(scheduler_->activate(u"Nightly", back.put()), com::hr::ok);
    // Two cancelled answers, one for each edit call below: they bring up the sheets without
    // changing anything.
    host.answerWorkItemProperties(std::nullopt).answerWorkItemProperties(std::nullopt);
    ASSERT_EQ(task->edit({}), com::hr::ok);
    ASSERT_EQ(back->edit({}), com::hr::ok);
    // Sheet 0 is the one answered with OK above; 1 and 2 are those of `task` and `back`.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(host.propertySheets()[i].values, changed) << i;
        EXPECT_EQ(host.propertySheets()[i].triggers, first.triggers) << i;
    }

    // Switching it off again sets the disabled flag beside the others.
    host.answerWorkItemProperties([](ui::WorkItemValues& v) { v.enabled = false; });
    ASSERT_EQ(back->edit({}), com::hr::ok);
    std::uint32_t flags = 0;
    back->flags(&flags);
    EXPECT_EQ(flags, sched::taskFlag::deleteWhenDone | sched::taskFlag::disabled);
    EXPECT_NE(readFile(file()).find("Flags=6\n"), std::string::npos);
}

TEST_F(SchedEditTest, CancelAndValuesTheServiceDoesNotKeepChangeNothing) {
    auto task = nightly();
    // Saved first so that there is a file to compare with; an edit that wrote anything different
    // would show.
    ASSERT_EQ(save(task), com::hr::ok);
    const std::string before = readFile(file());
    struct Case {
        const char* what;
        std::optional<ui::ScriptedHost::PropertiesEdit> answer;
        com::HResult result;
    };
    const Case cases[] = {
        {"cancel", std::nullopt, com::hr::ok},
        {"unknown flag", [](ui::WorkItemValues& v) { v.flags = 0x8000; }, com::hr::invalidArgument},
        {"disabled flag beside enabled",
         [](ui::WorkItemValues& v) { v.flags |= sched::taskFlag::disabled; },
         com::hr::invalidArgument},
        {"text too long",
         [](ui::WorkItemValues& v) {
             // A valid change beside the refused one: the comment must not be kept when the
             // parameters are too long.
             v.comment = "changed";
             v.parameters = std::string(32768, 'x');
         },
         com::hr::invalidArgument},
        {"text with a zero", [](ui::WorkItemValues& v) { v.comment = std::string("a\0b", 3); },
         com::hr::invalidArgument},
    };
    // The cases share one work item, so each of them also starts from what the one before left
    // behind.
    for (const Case& c : cases) {
        host.answerWorkItemProperties(c.answer);
        EXPECT_EQ(task->edit({}), c.result) << c.what;
        EXPECT_EQ(readFile(file()), before) << c.what;
        EXPECT_EQ(comment(task), u"first line\r\nsecond line") << c.what;
    }
    // An answer still waiting would mean that a call returned without showing its sheet.
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(SchedEditTest, FailuresComeBackAndLeaveTheWorkItemAsItWas) {
    auto task = nightly();
    // An injected failure ends the call before any sheet shows.
    const com::HResult refused = com::makeResult(0x80041310u);
    // Fails the call named "edit" and lets the others through.
    sched::setFault([&](std::string_view call) { return call == "edit" ? refused : com::hr::ok; });
    EXPECT_EQ(task->edit({}), refused);
    EXPECT_TRUE(host.calls().empty());
    // The function stays in force until it is cleared, and the edit below has to reach its save.
    sched::setFault(nullptr);

    // A file that cannot be written: the save after OK fails and nothing is kept.
    fs::create_directories(drive() / "Backup");
    // With `remember` set, this copy becomes the work item's own file, so the edit below saves
    // there and not in the Tasks folder.
    ASSERT_EQ(save(task, u"C:\\Backup\\moved.job", true), com::hr::ok);
    fs::remove(drive() / "Backup" / "moved.job");
    // A file cannot replace a folder, so the write fails whatever rights the test runs with.
    fs::create_directories(drive() / "Backup" / "moved.job");  // a folder in its place
    host.answerWorkItemProperties([](ui::WorkItemValues& v) { v.comment = "lost?"; });
    EXPECT_TRUE(com::failed(task->edit({})));
    // edit takes the new settings over after a successful save, so the old comment must still be
    // there.
    EXPECT_EQ(comment(task), u"first line\r\nsecond line");
}

// A pipe whose ends are streams: what is written to `in` before it closes is what the reader
// gets, then the end of the input.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // The buffer owns its descriptor and closes it when destroyed, so resetting one pointer
        // closes one end of the pipe.
        readEnd = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fds[0], std::ios::in);
        writeEnd = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fds[1], std::ios::out);
    }
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> readEnd;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> writeEnd;
};

TEST_F(SchedEditTest, TheConsoleShowsThePagesAndReadsOkOrCancelFromAPipe) {
    // The comment's second line is indented to the column of the values. The flags line leaves out
    // the disabled flag, which shows as "Enabled: no".
    const std::string pages =
        "[Properties] Nightly\n"
        "Task\n"
        "  Run:          C:\\Program Files\\Quorvane\\wipewell.exe\n"
        "  Parameters:   \"/s\" \"Nightly\" \"/O2\"\n"
        "  Start in:     \n"
        "  Comments:     first line\n"
        "                second line\n"
        "  Created by:   Quorvane Grellon\n"
        "  Enabled:      no\n"
        "Schedule\n"
        "  1. At 2:35 PM every day, starting 1/31/2004\n"
        "Settings\n"
        "  Flags:        0x0010 (start only if idle)\n"
        "  Stop after:   72 h 0 min (259200000 ms)\n"
        "  Idle:         5 min, waiting up to 25 min\n";
    struct Case {
        std::string input;
        std::string answers;  // what the console prints after the pages
        bool saved;
    };
    const Case cases[] = {
        {"", "Answer [OK] [Cancel]: \n", false},  // the end of the input cancels
        {"cancel\n", "Answer [OK] [Cancel]: ", false},
        {"later\nok\n",
         "Answer [OK] [Cancel]: Please answer with one of the buttons.\nAnswer [OK] [Cancel]: ",
         true},
    };
    for (const Case& c : cases) {
        // Removes what an earlier case may have saved, so that the check for the file at the end
        // speaks for this case alone.
        fs::remove(file());
        auto task = nightly();
        Pipe input;
        Pipe output;
        {
            // The whole input is written before edit runs. It is a few bytes, which the pipe holds
            // without a reader, so no second thread is needed.
            std::ostream feed(input.writeEnd.get());
            feed << c.input << std::flush;
        }
        // Closing the write end is what gives the reader its end of input. Left open, the case
        // with empty input would wait forever for an answer.
        input.writeEnd.reset();
        std::istream in(input.readEnd.get());
        std::ostream out(output.writeEnd.get());
        ui::ConsoleHost console(in, out);
        {
            // Hides the fixture's member of the same name and makes the console the host for this
            // block.
            ui::ScopedHost scoped(console);
            EXPECT_EQ(task->edit({}), com::hr::ok) << c.input;
        }
        out.flush();
        // The stream is flushed first, then its end closed, so that the read below gets the full
        // text and stops at its end.
        output.writeEnd.reset();
        std::istream printed(output.readEnd.get());
        std::string text(std::istreambuf_iterator<char>(printed), {});
        EXPECT_EQ(text, pages + c.answers) << c.input;
        // OK and Cancel both return ok, so the file is what tells them apart here.
        EXPECT_EQ(fs::exists(file()), c.saved) << c.input;
    }
}

}  // namespace

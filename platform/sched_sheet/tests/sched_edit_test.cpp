// The property sheet of a work item: what its pages show, what OK keeps and saves, what Cancel,
// refused values and failures leave alone, and the sheet on the console read through a pipe.
#include <gtest/gtest.h>

#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <filesystem>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/com_string.h"
#include "platform/console.h"
#include "platform/sched.h"
#include "platform/sched_sheet.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/host.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "sched_fixture.h"

namespace com = platform::com;
namespace sched = platform::sched;
namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

namespace sheet = sched::sheet;

// Every flag the settings page shows.
constexpr std::uint32_t kSheetFlags = sched::task_flag::kAll & ~sched::task_flag::kDisabled;

// What the pages of a work item's sheet show.
struct SheetView {
    // Kept apart from the values because the creator is display text that SheetValues does not
    // carry.
    std::string creator;
    // The trigger list's lines as displayed. read() fills these and leaves values.triggers empty.
    std::vector<std::string> triggers;
    sched::SheetValues values;
};

// A refused page change is recorded as a test failure but does not stop the step. The page
// returned is whichever one is active then, so later failures may come from the wrong page.
ui::PropertyPage& showPage(ui::PropertySheet& sheet, int index) {
    EXPECT_TRUE(sheet.setActivePage(index));
    return *sheet.activePage();
}

// The sheet of that title, the one the modal loop runs.
ui::PropertySheet& sheetOf(std::string_view title) {
    auto* sheet = dynamic_cast<ui::PropertySheet*>(ui::findWindow(title));
    // A dynamic_cast of a null pointer gives null, so a missing window and a window that is not a
    // property sheet both end here. It throws because a reference has to be returned.
    if (sheet == nullptr) {
        throw std::runtime_error("no property sheet \"" + std::string(title) + "\"");
    }
    return *sheet;
}

// std::stoi throws when the text does not start with a number, so this suits only fields known to
// hold one.
int number(const ui::PropertyPage& page, unsigned id) {
    return std::stoi(page.itemText(id));
}

// Visits the pages in turn and builds the values from the controls alone, so a test compares what
// the user sees and not what the work item stores.
SheetView read(ui::PropertySheet& sheet) {
    SheetView view;
    ui::PropertyPage& task = showPage(sheet, 0);
    view.values.applicationName = task.itemText(sheet::kRun);
    view.values.parameters = task.itemText(sheet::kParameters);
    view.values.workingDirectory = task.itemText(sheet::kStartIn);
    view.values.comment = task.itemText(sheet::kComments);
    view.values.enabled = task.isButtonChecked(sheet::kEnabled) == 1;
    view.creator = task.itemText(sheet::kCreatedBy);
    ui::PropertyPage& schedule = showPage(sheet, 1);
    auto* list = schedule.control<ui::ListBox>(sheet::kTriggers);
    // A missing list box yields no triggers, which then fails the caller's comparison instead of
    // crashing here.
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
        view.triggers.push_back(list->itemText(i));
    }
    ui::PropertyPage& settings = showPage(sheet, 2);
    // Tries one bit at a time and skips those outside kSheetFlags, such as the disabled flag,
    // which the task page shows as its own box. The test for zero ends the loop should the bit be
    // shifted out of the top.
    for (std::uint32_t bit = 1; bit != 0 && bit <= kSheetFlags; bit <<= 1) {
        if ((kSheetFlags & bit) != 0 && settings.isButtonChecked(sheet::flagControl(bit)) == 1) {
            view.values.flags |= bit;
        }
    }
    // Rebuilds the limit from the two fields, so it is exact only to the minute: 72 h 0 min gives
    // 4320 * 60000 = 259200000, while a stored 90061 would read as 60000.
    view.values.maxRunTime =
        settings.isButtonChecked(sheet::kStopAfter) == 1
            ? static_cast<std::uint32_t>(number(settings, sheet::kStopHours) * 60 +
                                         number(settings, sheet::kStopMinutes)) *
                  60000
            : 0xFFFFFFFFu;
    view.values.idleMinutes = static_cast<std::uint16_t>(number(settings, sheet::kIdleMinutes));
    view.values.idleDeadline = static_cast<std::uint16_t>(number(settings, sheet::kIdleDeadline));
    // Back to the first page, so whatever the test does next starts from the same place.
    showPage(sheet, 0);
    return view;
}

// Puts the values into the pages' controls as a user would.
void fill(ui::PropertySheet& sheet, const sched::SheetValues& values) {
    ui::PropertyPage& task = showPage(sheet, 0);
    task.setItemText(sheet::kRun, values.applicationName);
    task.setItemText(sheet::kParameters, values.parameters);
    task.setItemText(sheet::kStartIn, values.workingDirectory);
    task.setItemText(sheet::kComments, values.comment);
    task.checkButton(sheet::kEnabled, values.enabled ? 1 : 0);
    // The sheet stays on this page afterwards. Triggers are not filled in here; the tests of the
    // schedule page work on its controls directly.
    ui::PropertyPage& settings = showPage(sheet, 2);
    for (std::uint32_t bit = 1; bit != 0 && bit <= kSheetFlags; bit <<= 1) {
        if ((kSheetFlags & bit) != 0) {
            settings.checkButton(sheet::flagControl(bit), (values.flags & bit) != 0 ? 1 : 0);
        }
    }
    const bool limited = values.maxRunTime != 0xFFFFFFFFu;
    settings.checkButton(sheet::kStopAfter, limited ? 1 : 0);
    // Without a limit the hour and minute fields are left as they were, since the page ignores
    // them when kStopAfter is unchecked. A limit of 3600000 is typed as 1 and 0.
    if (limited) {
        settings.setItemText(sheet::kStopHours, std::to_string(values.maxRunTime / 3600000));
        settings.setItemText(sheet::kStopMinutes, std::to_string(values.maxRunTime / 60000 % 60));
    }
    settings.setItemText(sheet::kIdleMinutes, std::to_string(values.idleMinutes));
    settings.setItemText(sheet::kIdleDeadline, std::to_string(values.idleDeadline));
}

// Runs each work item's sheet under a scripted host and records every sheet as it opened. A test
// queues steps made by onSheet() in a ScriptedUser, then calls edit(), during which the steps run.
class SchedEditTest : public TempSchedulerTest {
  protected:
    // The service shows a work item's properties in the sheet, as the libraries that show
    // them have it.
    void SetUp() override {
        TempSchedulerTest::SetUp();
        sched::registerPropertySheet();
    }

    // A work item with every page filled, not yet saved.
    com::Ptr<sched::Task> nightly() { return nightlyWith({dailyAt(14, 35)}); }

    // The user reads the sheet titled `title`, lets `act` work on it, then presses `button`.
    std::function<void()> onSheet(std::function<void(ui::PropertySheet&)> act,
                                  unsigned button = ui::id::kOk, std::string title = "Nightly") {
        // The step runs later, inside edit(), so it owns its copies of the action and the title.
        // It captures this to reach seen_, and so must not outlive the fixture.
        return [this, act = std::move(act), button, title] {
            ui::PropertySheet& sheet = sheetOf(title);
            // Recorded before act runs, so seen_ holds the values the sheet opened with and not
            // the edited ones.
            seen_.push_back(read(sheet));
            // An empty function means look only; cancel() relies on this.
            if (act) {
                act(sheet);
            }
            // Pressed last, because an accepted button ends the modal loop and with it the use of
            // this sheet.
            sheet.pressButton(button);
        };
    }
    std::function<void()> cancel() { return onSheet({}, ui::id::kCancel); }

    // Gains one entry for each step made by onSheet, in the order they run. It is not cleared
    // between edit() calls, so a test indexes it across all of them.
    std::vector<SheetView> seen_;
    // Whatever this host reports becomes a test failure. It is declared before scoped_, which
    // refers to it and so has to be destroyed first.
    ui::ScriptedHost host_{[](const std::string& what) { ADD_FAILURE() << what; }};
    ui::ScopedHost scoped_{host_};
};

TEST_F(SchedEditTest, TheSheetShowsThePagesAndOkKeepsAndSavesWhatChanged) {
    auto task = nightly();
    // The values expected when the sheet first opens. workingDirectory is not set because the
    // sheet should show it empty.
    sched::SheetValues shown;
    shown.applicationName = "C:\\Program Files\\Quorvane\\wipewell.exe";
    shown.parameters = "\"/s\" \"Nightly\" \"/O2\"";
    shown.comment = "first line\r\nsecond line";
    shown.enabled = false;
    shown.flags = sched::task_flag::kStartOnlyIfIdle;  // the disabled flag is `enabled`
    shown.maxRunTime = 259200000;
    shown.idleMinutes = 5;
    shown.idleDeadline = 25;
    // Starts as a copy, so the program and its parameters stay the same while the fields below
    // differ.
    sched::SheetValues changed = shown;
    changed.comment = "changed";
    changed.workingDirectory = "C:\\Temp";
    changed.enabled = true;
    changed.flags = sched::task_flag::kDeleteWhenDone;
    changed.maxRunTime = 3600000;
    changed.idleMinutes = 1;
    changed.idleDeadline = 2;

    // The sheet belongs to its owner window, which stays disabled while it shows.
    ui::Window owner;
    ASSERT_TRUE(owner.create({"Owner", "Owner", ui::style::kPopup | ui::style::kVisible}));
    // Starts as true so that the check after the sheet closes fails if the step never ran.
    bool ownerEnabled = true;
    {
        platform::testing::ScriptedUser user({onSheet([&](ui::PropertySheet& sheet) {
            ownerEnabled = owner.isEnabled();
            EXPECT_EQ(sheet.owner(), &owner);
            fill(sheet, changed);
        })});
        // edit() returns only after the step has pressed OK, so the locals that the step captures
        // by reference are still alive when it uses them.
        ASSERT_EQ(task->edit(owner.handle().value), com::hr::kOk);
    }
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(owner.isEnabled());
    owner.destroy();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].creator, "Quorvane Grellon");
    EXPECT_EQ(seen_[0].triggers,
              std::vector<std::string>{"At 2:35 PM every day, starting 1/31/2004"});
    EXPECT_EQ(seen_[0].values, shown);

    // The job keeps the changes, and its file (there was none before) holds them with the
    // trigger: the sheet of each shows them.
    com::Ptr<sched::Task> back;
    // A second object for the same work item, opened by name through the scheduler. It can show
    // the changes only if OK wrote them to the file.
    ASSERT_EQ(scheduler_->activate(u"Nightly", back.put()), com::hr::kOk);
    {
        // Two steps for two edit() calls, used in order: seen_[1] is the sheet of the original
        // object, seen_[2] that of the reopened one.
        platform::testing::ScriptedUser user({cancel(), cancel()});
        ASSERT_EQ(task->edit({}), com::hr::kOk);
        ASSERT_EQ(back->edit({}), com::hr::kOk);
    }
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(seen_[i].values, changed) << i;
        EXPECT_EQ(seen_[i].triggers, seen_[0].triggers) << i;
    }

    // Switching it off again sets the disabled flag beside the others.
    {
        platform::testing::ScriptedUser user({onSheet(
            [](ui::PropertySheet& sheet) { showPage(sheet, 0).checkButton(sheet::kEnabled, 0); })});
        ASSERT_EQ(back->edit({}), com::hr::kOk);
    }
    std::uint32_t flags = 0;
    back->flags(&flags);
    // Equality shows that the disabled flag was added without losing the one already set. The file
    // holds the same two bits as one decimal number, 6.
    EXPECT_EQ(flags, sched::task_flag::kDeleteWhenDone | sched::task_flag::kDisabled);
    EXPECT_NE(readFile(nightlyFile()).find("Flags=6\n"), std::string::npos);
}

TEST_F(SchedEditTest, ARunTimeLimitLeftAsItWasKeepsItsExactValue) {
    auto task = nightly();
    task->setMaxRunTime(90061);  // 1 minute, 30.061 seconds: shown as 0 h 1 min
    // The cases share one task and build on each other, so their order matters: 90061 survives the
    // first, becomes 120000 in the second and no limit in the third.
    for (auto [edit, kept] :
         std::initializer_list<std::pair<std::function<void(ui::PropertySheet&)>, std::uint32_t>>{
             {[](ui::PropertySheet& sheet) {
                  // Changes only the comment. The hours and minutes still match what was first
                  // shown, so the stored milliseconds are not recomputed.
                  showPage(sheet, 0).setItemText(sheet::kComments, "x");
              },
              90061u},
             {[](ui::PropertySheet& sheet) {
                  // Now the minutes differ from the 1 that was shown, so the limit is rebuilt from
                  // the fields: (0 * 60 + 2) * 60000 = 120000.
                  showPage(sheet, 2).setItemText(sheet::kStopMinutes, "2");
              },
              120000u},
             {[](ui::PropertySheet& sheet) { showPage(sheet, 2).checkButton(sheet::kStopAfter, 0); },
              0xFFFFFFFFu},
         }) {
        {
            platform::testing::ScriptedUser user({onSheet(edit)});
            ASSERT_EQ(task->edit({}), com::hr::kOk);
        }
        std::uint32_t limit = 0;
        task->maxRunTime(&limit);
        EXPECT_EQ(limit, kept);
    }
}

TEST_F(SchedEditTest, CancelAndValuesTheServiceDoesNotKeepChangeNothing) {
    auto task = nightly();
    ASSERT_EQ(save(task), com::hr::kOk);
    // The file is saved first so that its full text can be compared after each case, which would
    // reveal any rewrite that changed it.
    const std::string before = readFile(nightlyFile());
    struct Case {
        const char* what;
        std::function<void(ui::PropertySheet&)> edit;  // none: Cancel
        com::HResult result;
    };
    const Case cases[] = {
        {"cancel", {}, com::hr::kOk},
        {"text too long",
         [](ui::PropertySheet& sheet) {
             ui::PropertyPage& page = showPage(sheet, 0);
             page.setItemText(sheet::kComments, "changed");
             // The comment set just before is acceptable by itself. Pairing it with text that is
             // too long shows that one refused value keeps the others from being stored too.
             page.setItemText(sheet::kParameters, std::string(32768, 'x'));
         },
         com::hr::kInvalidArgument},
        {"text with a zero",
         [](ui::PropertySheet& sheet) {
             // The length is passed explicitly because a string built from the bare literal would
             // stop at the zero and hold only the a.
             showPage(sheet, 0).setItemText(sheet::kComments, std::string("a\0b", 3));
         },
         com::hr::kInvalidArgument},
    };
    for (const Case& c : cases) {
        {
            // An empty function selects the cancelling step, so the first row goes through the
            // same checks as the refused values.
            platform::testing::ScriptedUser user({c.edit ? onSheet(c.edit) : cancel()});
            EXPECT_EQ(task->edit({}), c.result) << c.what;
        }
        // Both copies are checked: the file on disk here and the task in memory on the next line.
        EXPECT_EQ(readFile(nightlyFile()), before) << c.what;
        EXPECT_EQ(comment(task), u"first line\r\nsecond line") << c.what;
    }
}

TEST_F(SchedEditTest, ANumberThatIsNoneKeepsTheSheetOpenWithTheStandardMessage) {
    auto task = nightly();
    // The expected messages are queued in the order they should appear. The first comes from the
    // range check on 70000, the second from text that is not a number.
    host_.answerMessageBox(ui::id::kOk, "Please enter an integer between 0 and 65535.");
    host_.answerMessageBox(ui::id::kOk, "Please enter an integer.");
    // Three steps serve a single edit() call: a refused OK leaves the modal loop running, and the
    // next step then finds the same sheet.
    platform::testing::ScriptedUser user({
        onSheet([](ui::PropertySheet& sheet) {
            showPage(sheet, 2).setItemText(sheet::kIdleMinutes, "70000");
        }),
        [] {
            ui::PropertySheet& sheet = sheetOf("Nightly");  // still open, on the settings page
            EXPECT_EQ(sheet.activeIndex(), 2);
            sheet.activePage()->setItemText(sheet::kIdleMinutes, "7");
            // The idle time is mended in the same step, so the hours are the only field left to
            // refuse and the second message belongs to them.
            sheet.activePage()->setItemText(sheet::kStopHours, "many");
            sheet.pressButton(ui::id::kOk);
        },
        [] {
            ui::PropertySheet& sheet = sheetOf("Nightly");
            sheet.activePage()->setItemText(sheet::kStopHours, "3");
            sheet.pressButton(ui::id::kOk);
        },
    });
    ASSERT_EQ(task->edit({}), com::hr::kOk);
    // Zero means that both queued answers were used, so both messages did appear.
    EXPECT_EQ(host_.pending(), 0u);
    std::uint32_t limit = 0;
    task->maxRunTime(&limit);
    // The minutes field was not touched and still holds the 0 of the original 72 h 0 min, so 3
    // hours come out exactly.
    EXPECT_EQ(limit, 3u * 3600000);
    std::uint16_t idle = 0;
    std::uint16_t deadline = 0;
    task->idleWait(&idle, &deadline);
    EXPECT_EQ(idle, 7);
}

TEST_F(SchedEditTest, FailuresComeBackAndLeaveTheWorkItemAsItWas) {
    auto task = nightly();
    // An injected failure ends the call before any sheet shows (a sheet would find no user).
    const com::HResult refused = com::makeResult(0x80041310u);
    // The handler is asked by call name and refuses only edit. It refers to the local refused, so
    // it must be removed before this test returns.
    sched::setFault([&](std::string_view call) { return call == "edit" ? refused : com::hr::kOk; });
    {
        // A user without steps: a sheet that opened by mistake would have nobody to close it.
        platform::testing::ScriptedUser nobody({});
        EXPECT_EQ(task->edit({}), refused);
    }
    // Cleared before the second half, where edit() has to get as far as showing the sheet and
    // trying to save.
    sched::setFault(nullptr);

    // A file that cannot be written: the save after OK fails and nothing is kept.
    fs::create_directories(drive() / "Backup");
    ASSERT_EQ(save(task, u"C:\\Backup\\moved.job", true), com::hr::kOk);
    // Once the save has made moved.job the work item's file, a folder takes that name. A folder
    // cannot be opened for writing as a file, so the save after OK has to fail.
    fs::remove(drive() / "Backup" / "moved.job");
    fs::create_directories(drive() / "Backup" / "moved.job");  // a folder in its place
    {
        // The work item now lives in moved.job, and its sheet is named after it.
        platform::testing::ScriptedUser user({onSheet(
            [](ui::PropertySheet& sheet) {
                showPage(sheet, 0).setItemText(sheet::kComments, "lost?");
            },
            ui::id::kOk, "moved")});
        // Checks only that the call fails, without tying the test to a particular error code.
        EXPECT_TRUE(com::failed(task->edit({})));
    }
    EXPECT_EQ(comment(task), u"first line\r\nsecond line");
}

// A pipe whose ends are streams: what is written to `in` before it closes is what the reader
// gets, then the end of the input.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // fds[0] is the reading end and fds[1] the writing end, as pipe() defines them. Each
        // buffer owns its descriptor and closes it when destroyed.
        readEnd = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fds[0], std::ios::in);
        writeEnd = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fds[1], std::ios::out);
    }
    // Held by pointer so that a test can close one end with reset() while the other stays in use.
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> readEnd;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> writeEnd;
};

TEST_F(SchedEditTest, TheConsoleShowsThePagesAndReadsOkOrCancelFromAPipe) {
    // The exact start of the console's output, up to the first prompt. Captions appear without
    // their & marks, and the empty brackets show that the nightly work item starts switched off.
    const std::string taskPage =
        "\n== Nightly ==\n"
        "        pages: <Task> | Schedule | Settings\n"
        "        Run:\n"
        "  1001  edit: \"C:\\Program Files\\Quorvane\\wipewell.exe\"\n"
        "        Parameters:\n"
        "  1002  edit: \"\"/s\" \"Nightly\" \"/O2\"\"\n"
        "        Start in:\n"
        "  1003  edit: \"\"\n"
        "        Comments:\n"
        "  1004  edit: \"first line\n"
        "        second line\"\n"
        "        Created by:\n"
        "        Quorvane Grellon\n"
        "  1006  [ ] Enabled (scheduled task runs at specified time)\n"
        "     1  [ OK ] (default)\n"
        "     2  [ Cancel ]\n"
        "Command (help lists them): ";
    struct Case {
        std::string input;
        std::string shows;  // what the console prints after the task page
        bool saved;
    };
    // In the third row the schedule page is opened before OK, so its trigger line must follow the
    // task page. The second row expects no particular text, and an empty string is found at once.
    const Case cases[] = {
        {"", "\n", false},  // the end of the input cancels
        {"cancel\n", "", false},
        {"tab schedule\nok\n", "At 2:35 PM every day, starting 1/31/2004", true},
    };
    for (const Case& c : cases) {
        // Removes the file left by an earlier case, so that its existence at the end tells whether
        // this run saved.
        fs::remove(nightlyFile());
        auto task = nightly();
        Pipe input;
        Pipe output;
        {
            std::ostream feed(input.writeEnd.get());
            feed << c.input << std::flush;
        }
        // Closing the writing end gives the console an end of input after the text. Without it the
        // first case, which sends nothing, would leave the reader waiting for ever.
        input.writeEnd.reset();
        std::istream in(input.readEnd.get());
        std::ostream out(output.writeEnd.get());
        platform::console::ConsoleHost console(in, out);
        {
            // Puts the console in place of the fixture's scripted host for this block only.
            // Nothing reads the output pipe until edit() has returned, so all the printed text has
            // to fit in the pipe's buffer.
            ui::ScopedHost onConsole(console);
            // Cancelling also returns kOk, so the result cannot tell the cases apart; the check
            // for the file does that.
            EXPECT_EQ(task->edit({}), com::hr::kOk) << c.input;
        }
        out.flush();
        // The stream is flushed first and its end closed after, because reading to the end of the
        // file finishes only once no writer is left.
        output.writeEnd.reset();
        std::istream printed(output.readEnd.get());
        std::string text(std::istreambuf_iterator<char>(printed), {});
        EXPECT_EQ(text.substr(0, taskPage.size()), taskPage) << c.input;
        // The search starts after the task page, so a match there cannot count. Output shorter
        // than that page gives npos and fails.
        EXPECT_NE(text.find(c.shows, taskPage.size()), std::string::npos) << c.input << text;
        EXPECT_EQ(fs::exists(nightlyFile()), c.saved) << c.input;
    }
}

}  // namespace

namespace {

// Reads the triggers back through the task's own interface. One that cannot be fetched or read is
// skipped, so the tests also check the number returned.
std::vector<sched::TriggerRecord> triggersOf(const com::Ptr<sched::Task>& task) {
    std::vector<sched::TriggerRecord> out;
    std::uint16_t count = 0;
    task->triggerCount(&count);
    for (std::uint16_t i = 0; i < count; ++i) {
        com::Ptr<sched::TaskTrigger> trigger;
        sched::TriggerRecord record;
        if (com::succeeded(task->trigger(i, trigger.put())) &&
            com::succeeded(trigger->read(&record))) {
            out.push_back(record);
        }
    }
    return out;
}

// The schedule page's fields, as a user fills them.
void setFields(ui::PropertyPage& page, int type, std::string time, std::string date) {
    // The type is chosen through simulated user input, while the two texts are set directly. It is
    // the item's position in the list: 2 gives a weekly trigger and 3 a monthly one by date, as
    // the test below confirms.
    platform::ui::user::chooseItem(*page.item(sheet::kTriggerType), type);
    page.setItemText(sheet::kStartTime, std::move(time));
    page.setItemText(sheet::kStartDate, std::move(date));
}

}  // namespace

TEST_F(SchedEditTest, TriggersAreAddedChangedAndDeletedOnTheSchedulePage) {
    auto task = nightly();
    ASSERT_EQ(save(task), com::hr::kOk);
    {
        platform::testing::ScriptedUser user({onSheet([](ui::PropertySheet& sheet) {
            ui::PropertyPage& page = showPage(sheet, 1);
            // The daily trigger becomes weekly, every second Monday and Wednesday.
            setFields(page, 2, "6:05", "2/1/2026");
            page.setItemText(sheet::kInterval, "2");
            // Weekday boxes count from Sunday, so +1 is Monday and +3 is Wednesday.
            page.checkButton(sheet::kFirstWeekday + 1, 1);
            page.checkButton(sheet::kFirstWeekday + 3, 1);
            // A second one: on the 1st and 15th of January and July, until the end of 2026.
            platform::ui::user::click(*page.item(sheet::kNewTrigger));
            setFields(page, 3, "23:59", "1/1/2026");
            page.setItemText(sheet::kDaysOfMonth, "1, 15");
            page.checkButton(sheet::kFirstMonth, 1);
            // Month boxes count from January, so +6 is July.
            page.checkButton(sheet::kFirstMonth + 6, 1);
            page.checkButton(sheet::kHasEndDate, 1);
            page.setItemText(sheet::kEndDate, "12/31/2026");
            // A third, at logon, deleted again.
            platform::ui::user::click(*page.item(sheet::kNewTrigger));
            setFields(page, 7, "0:00", "1/1/2026");
            // Removes the logon trigger just added, which is the selected one, so the list should
            // be back to two.
            platform::ui::user::click(*page.item(sheet::kDeleteTrigger));
            auto* list = page.control<ui::ListBox>(sheet::kTriggers);
            // ASSERT_EQ inside a lambda leaves only that lambda. onSheet still presses OK
            // afterwards, so a failure here does not leave the sheet open.
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->itemText(0),
                      "At 6:05 AM every Mon, Wed of every 2 weeks, starting 2/1/2026");
        })});
        ASSERT_EQ(task->edit({}), com::hr::kOk);
    }
    com::Ptr<sched::Task> back;
    ASSERT_EQ(scheduler_->activate(u"Nightly", back.put()), com::hr::kOk);
    // The same checks run on the object that was edited and on one reopened by name, so they cover
    // both the values in memory and those saved.
    for (const auto& triggers : {triggersOf(task), triggersOf(back)}) {
        ASSERT_EQ(triggers.size(), 2u);
        const sched::TriggerRecord& weekly = triggers[0];
        EXPECT_EQ(weekly.type, sched::TriggerType::Weekly);
        EXPECT_EQ(std::make_tuple(weekly.beginYear, weekly.beginMonth, weekly.beginDay,
                                  weekly.startHour, weekly.startMinute),
                  std::make_tuple(2026, 2, 1, 6, 5));
        EXPECT_EQ(weekly.data.weeksInterval(), 2);
        // One bit for each weekday with Sunday as bit 0: Monday 0x02 and Wednesday 0x08 make 0x0A.
        EXPECT_EQ(weekly.data.daysOfTheWeek(), 0x0A);
        const sched::TriggerRecord& monthly = triggers[1];
        EXPECT_EQ(monthly.type, sched::TriggerType::MonthlyDate);
        // Day n is bit n - 1, so the typed 1, 15 sets bits 0 and 14. Months are numbered the same
        // way, with January as bit 0 and July as bit 6.
        EXPECT_EQ(monthly.data.days(), (1u << 0) | (1u << 14));
        EXPECT_EQ(monthly.data.months(), (1u << 0) | (1u << 6));
        // Compared as a whole, so any flag besides the end date would fail the test.
        EXPECT_EQ(monthly.flags, sched::trigger_flag::kHasEndDate);
        EXPECT_EQ(std::make_tuple(monthly.endYear, monthly.endMonth, monthly.endDay),
                  std::make_tuple(2026, 12, 31));
    }
}

TEST_F(SchedEditTest, AFieldTheServiceCannotKeepIsToldAndTheTriggerStays) {
    auto task = nightly();
    const auto before = triggersOf(task);
    // Each row spoils one field of the daily trigger and names the text expected in the message.
    // The values fail in different ways: an hour past 23, a time without minutes, a day February
    // does not have, a zero interval and a negative number. The last, 60, is a valid number and is
    // refused only against how long the repetition lasts.
    const struct {
        unsigned control;
        const char* text;
        const char* told;
    } cases[] = {
        {sheet::kStartTime, "24:00", "start time"},
        {sheet::kStartTime, "9", "start time"},
        {sheet::kStartDate, "2/30/2026", "start date"},
        {sheet::kInterval, "0", "every how many days"},
        {sheet::kRepeatEvery, "-5", "repetition"},
        {sheet::kRepeatEvery, "60", "repeats more often than it lasts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Queued before the sheet opens, since the message appears while edit() is still running.
        host_.answerMessageBox(ui::id::kOk, c.told);
        {
            platform::testing::ScriptedUser user({[&] {
                ui::PropertySheet& sheet = sheetOf("Nightly");
                ui::PropertyPage& page = showPage(sheet, 1);
                page.setItemText(c.control, c.text);
                // Leaving the page is refused; it stays with the field to mend.
                EXPECT_FALSE(sheet.setActivePage(0));
                EXPECT_EQ(sheet.activeIndex(), 1);
                // Cancel closes the sheet even though the field still holds the refused text, so
                // the test need not mend it first.
                sheet.pressButton(ui::id::kCancel);
            }});
            ASSERT_EQ(task->edit({}), com::hr::kOk);
        }
        // The same task serves every row, so this also makes sure that the next row starts from
        // the original trigger.
        EXPECT_EQ(triggersOf(task), before);
    }
}

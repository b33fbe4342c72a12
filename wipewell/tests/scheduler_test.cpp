// Scheduled shred tasks: the library check, the task-name dialog, the command lines of the
// Schedule buttons, the Scheduler page in a sheet of its own, and a task made there that the
// scheduler service starts at its time, so that the real wipewell.exe shreds and logs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/com_string.h"
#include "platform/process.h"
#include "platform/sched_sheet.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/user_input.h"
#include "platform/ui/sheet.h"
#include "platform/ui/window_table.h"
#include "scheduler_fixture.h"
#include "wipewell/scheduler_client.h"
#include "wipewell/scheduler_page.h"
#include "wipewell/task_name_dlg.h"

namespace wipewell {
namespace {

namespace com = platform::com;
namespace sched = platform::sched;
namespace ui = platform::ui;
namespace user = platform::ui::user;
using platform::testing::ScriptedUser;
using testing::kProgramFolder;

// The caption the task-name dialog is found by. The tasks that the page lists carry the same text
// as their creator.
constexpr const char* kNameTitle = "Quorvane Grellon";

// A missing window and a window of another kind both give null from the cast, so both end in the
// exception, which names the title looked for.
ui::Dialog& DialogTitled(std::string_view title) {
    auto* dialog = dynamic_cast<ui::Dialog*>(ui::findWindow(title));
    if (dialog == nullptr) {
        throw std::runtime_error("no dialog \"" + std::string(title) + "\"");
    }
    return *dialog;
}

// The user types a name into the task-name dialog and presses OK.
std::function<void()> TypeTaskName(std::string name) {
    // The name is captured by value because the step runs later, when the dialog is up and the
    // caller's argument is gone.
    return [name] {
        ui::Dialog& dialog = DialogTitled(kNameTitle);
        dialog.setItemText(CTaskNameDlg::kNameEdit, name);
        user::click(*dialog.item(ui::id::kOk));
    };
}

// Rows count from 0 in the order Rows() returns them. The click point comes from the row's current
// rectangle, so the list must be filled before this is called.
void SelectRow(CMyPropertyPage6& page, int row) {
    // On the task's name: right of the column is no row.
    user::click(page.m_TaskList, {5, page.m_TaskList.itemRect(row).top + 5});
}

std::vector<std::string> Rows(const CMyPropertyPage6& page) {
    std::vector<std::string> rows;
    for (int i = 0; i < page.m_TaskList.itemCount(); ++i) {
        rows.push_back(page.m_TaskList.itemText(i, 0));
    }
    return rows;
}

// Base members outlive the members added here, so app_ and store_ are there for as long as the
// page and the sheet are.
class SchedulerPageTest : public testing::SchedulerTest {
  protected:
    // The page alone in a sheet, activated as the main sheet does at start.
    void ShowPage() {
        // The page joins the sheet before the window is created, and is activated last. Tasks
        // saved before this call are listed after it; for tasks saved later the tests call
        // RefreshTaskList(). A failed ASSERT leaves only this helper, not the test that called it.
        sheet_.addPage(page_);
        ASSERT_TRUE(sheet_.createModeless());
        ASSERT_TRUE(sheet_.setActivePage(page_));
    }
    // Opens the task anew on each call, so the record shows what was saved, not what a dialog
    // still holds. It reads the first trigger only. The checks are EXPECT because ASSERT can't be
    // used in a function that returns a value.
    sched::TriggerRecord TriggerOf(const char16_t* name) {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(store_->activate(name, task.put()), com::hr::kOk);
        com::Ptr<sched::TaskTrigger> trigger;
        sched::TriggerRecord record;
        EXPECT_EQ(task->trigger(0, trigger.put()), com::hr::kOk);
        if (trigger) {
            trigger->read(&record);
        }
        return record;
    }
    // The member pointer picks which of the task's strings is read. A failure gives "(failed)",
    // which a test can tell from a string that is truly empty, such as the working directory.
    std::string TextOf(const char16_t* name, com::HResult (sched::Task::*get)(char16_t**)) {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(store_->activate(name, task.put()), com::hr::kOk);
        char16_t* text = nullptr;
        if (!task || com::failed(((*task).*get)(&text))) {
            return "(failed)";
        }
        // The getter hands over an allocated string, so it is copied into UTF-8 first and freed
        // after.
        std::string out = com::toUtf8(std::u16string_view(text, com::terminatedLength(text)));
        com::taskFree(text);
        return out;
    }

    // Declared before the sheet, so that it is destroyed after it: the sheet refers to this page
    // until its own end.
    CMyPropertyPage6 page_{app_};
    ui::PropertySheet sheet_{"Shredder"};
};

// The user sets the new task's schedule on the work item's property sheet: one trigger, once
// at `time` on 2 March 2026.
std::function<void()> ScheduleOnce(std::string task, std::string time, bool add) {
    return [task, time, add] {
        // The work item's sheet has the task's name as its title.
        auto& sheet = dynamic_cast<ui::PropertySheet&>(*ui::findWindow(task));
        ASSERT_TRUE(sheet.setActivePage(1));
        ui::PropertyPage& schedule = *sheet.activePage();
        // A new task has no trigger to edit, so one is made first. For a task already scheduled
        // this is skipped, and the fields below change its existing trigger instead of adding a
        // second.
        if (add) {
            user::click(*schedule.item(sched::sheet::kNewTrigger));
        }
        // Entry 0 of the type list is the one-time trigger, which the test reads back as
        // TriggerType::Once.
        user::chooseItem(*schedule.item(sched::sheet::kTriggerType), 0);
        schedule.setItemText(sched::sheet::kStartTime, time);
        // Month comes first: 3/2/2026 is read back as month 3, day 2.
        schedule.setItemText(sched::sheet::kStartDate, "3/2/2026");
        sheet.pressButton(ui::id::kOk);
    };
}

TEST_F(SchedulerPageTest, ATaskMadeOnThePageShredsAtItsTimeAndIsDeletedAgain) {
    ASSERT_TRUE(Bind());
    machine_.writeFile("C:\\Secret\\plans.doc", std::string(70000, 'p'));
    machine_.writeFile("C:\\Secret\\keep.txt", "keep");
    // The method set here is read back when the command line is built and ends up in it as "/O2".
    app_.WriteProfileInt("Method", 2);
    ShowPage();
    EXPECT_TRUE(Rows(page_).empty());

    // Made as the Shred Files page makes it: name, command line, save, schedule.
    std::string name;
    {
        // Both windows come up inside the calls below, so the user's two steps are queued before
        // the first call, in the order in which the windows appear.
        ScriptedUser user({TypeTaskName("Nightly Secret"),
                           ScheduleOnce("Nightly Secret", "9:00", true)});
        name = app_.CreateShredTask(&page_);
        ASSERT_EQ(name, "Nightly Secret");
        ASSERT_TRUE(app_.FinishShredTask(
            name, FilesTaskCommandLine(name, app_.GetProfileInt("Method", 0), {"C:\\Secret\\plans.doc"}),
            &page_));
    }
    EXPECT_EQ(TextOf(u"Nightly Secret", &sched::Task::creator), "Quorvane Grellon");
    EXPECT_EQ(TextOf(u"Nightly Secret", &sched::Task::applicationName),
              std::string(kProgramFolder) + "\\wipewell.exe");
    EXPECT_EQ(TextOf(u"Nightly Secret", &sched::Task::parameters),
              R"("/s" "Nightly Secret" "/O2" "C:\Secret\plans.doc")");
    // Empty and not "(failed)": the property was read, and nothing is set in it.
    EXPECT_EQ(TextOf(u"Nightly Secret", &sched::Task::workingDirectory), "");
    sched::TriggerRecord once = TriggerOf(u"Nightly Secret");
    EXPECT_EQ(once.type, sched::TriggerType::Once);
    EXPECT_EQ(std::make_tuple(once.beginYear, once.beginMonth, once.beginDay, once.startHour,
                              once.startMinute),
              std::make_tuple(2026, 3, 2, 9, 0));
    EXPECT_EQ(once.flags & sched::trigger_flag::kDisabled, 0u);

    // Listed, and its time moved through Task Properties.
    page_.RefreshTaskList();
    // The page was shown before the task existed, so the list has to be refreshed before the row
    // can be selected.
    ASSERT_EQ(Rows(page_), std::vector<std::string>{"Nightly Secret"});
    {
        // No new trigger this time: the one at 9:00 is edited, so trigger 0 is still the one to
        // read afterwards.
        ScriptedUser user({ScheduleOnce("Nightly Secret", "9:01", false)});
        SelectRow(page_, 0);
        user::click(*page_.item(CMyPropertyPage6::kProperties));
    }
    EXPECT_EQ(TriggerOf(u"Nightly Secret").startMinute, 1);

    // The service, its clock at 9:00:30 and running a hundred times faster, starts it at
    // 9:01; wipewell.exe shreds the file and logs the run.
    const std::string log = std::string(kProgramFolder) + "\\log.txt";
    platform::process::StartOptions options;
    // From 9:00:30 to 9:01 is 30 seconds on the service's clock, which at this scale pass in about
    // 0.3 real seconds.
    options.environment = {{"QUORVANE_TIME_SCALE", "0.01"}};
    std::error_code ec;
    platform::process::Process service = platform::process::start(
        QV_SCHEDSVC_PROGRAM, {"--now", "2026-03-02 09:00:30", "--idle-input", "/nonexistent"}, ec,
        options);
    ASSERT_TRUE(service) << ec.message();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the result line and not just for the file, since the log could be seen before the
    // run has written its end. The limit of 60 real seconds turns a run that never comes into
    // failed checks below instead of a hang.
    while (machine_.readFile(log).find("Success") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The service is stopped and waited for before the checks, so it can start nothing more while
    // they run.
    service.terminate();
    service.wait();
    // The whole file is compared, so a second run or an extra line would fail as well.
    EXPECT_EQ(machine_.readFile(log), "Task Name: Nightly Secret\r\n\r\nSuccess\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(machine_.host("C:\\Secret\\plans.doc")));
    // The neighbour in the same folder wasn't named on the command line and must be untouched.
    EXPECT_EQ(machine_.readFile("C:\\Secret\\keep.txt"), "keep");

    // Deleted from the page.
    page_.RefreshTaskList();
    SelectRow(page_, 0);
    // No answer is queued for a message box here: deleting a single task asks nothing.
    user::click(*page_.item(CMyPropertyPage6::kDeleteTask));
    EXPECT_TRUE(Rows(page_).empty());
    com::Ptr<sched::Task> gone;
    // Asks the store itself, since an empty list on the page alone wouldn't prove that the task is
    // gone.
    EXPECT_EQ(store_->activate(u"Nightly Secret", gone.put()), sched::hr::kNotFound);
}

// A task belongs to the shredder when its creator is exactly "Quorvane Grellon". The longer
// "Quorvane Grellon (old)" and the lower-case spelling are near misses that must be neither listed
// nor deleted.
TEST_F(SchedulerPageTest, ThePageListsAndDeletesOnlyTheShreddersTasks) {
    ASSERT_TRUE(Bind());
    SaveForeignTask(u"Backup", u"Backup Tool");
    SaveForeignTask(u"First", u"Quorvane Grellon");
    SaveForeignTask(u"Renamed", u"Quorvane Grellon (old)");
    SaveForeignTask(u"Second", u"Quorvane Grellon");
    SaveForeignTask(u"Third", u"Quorvane Grellon");
    SaveForeignTask(u"Zip", u"quorvane grellon");
    ShowPage();
    EXPECT_EQ(Rows(page_), (std::vector<std::string>{"First", "Second", "Third"}));

    // Row 0 is deleted twice. The list closes up after each deletion without a refresh, so the
    // first click removes First and the second removes Second.
    SelectRow(page_, 0);
    user::click(*page_.item(CMyPropertyPage6::kDeleteTask));
    EXPECT_EQ(Rows(page_), (std::vector<std::string>{"Second", "Third"}));
    SelectRow(page_, 0);
    user::click(*page_.item(CMyPropertyPage6::kDeleteTask));
    EXPECT_EQ(Rows(page_), (std::vector<std::string>{"Third"}));

    // Saved behind the page's back, so the refresh is needed to bring the list to two rows, Third
    // and Fourth.
    SaveForeignTask(u"Fourth", u"Quorvane Grellon");
    page_.RefreshTaskList();
    // Answering No must leave both rows; the same question answered with Yes then empties the
    // list.
    host_.answerMessageBox(ui::id::kNo, "Are you sure you want to delete all scheduled tasks?");
    user::click(*page_.item(CMyPropertyPage6::kDeleteAll));
    EXPECT_EQ(Rows(page_).size(), 2u);
    host_.answerMessageBox(ui::id::kYes, "Are you sure you want to delete all scheduled tasks?");
    user::click(*page_.item(CMyPropertyPage6::kDeleteAll));
    EXPECT_TRUE(Rows(page_).empty());
    const auto boxes = host_.callsOf(platform::ui::HostCall::Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "WARNING!");
    // Delete All works on the shredder's own tasks, so the three others can still be opened in the
    // store.
    for (const char16_t* kept : {u"Backup", u"Renamed", u"Zip"}) {
        com::Ptr<sched::Task> task;
        EXPECT_EQ(store_->activate(kept, task.put()), com::hr::kOk);
    }
}

TEST_F(SchedulerPageTest, CommandsNeedASelectedTaskAndTheLogAFile) {
    ASSERT_TRUE(Bind());
    ShowPage();
    for (unsigned button : {CMyPropertyPage6::kProperties, CMyPropertyPage6::kRunNow,
                            CMyPropertyPage6::kDeleteTask}) {
        // One answer is queued for each button. The fixture's destructor expects none to be left
        // over, so a button that stayed silent would fail the test.
        host_.answerMessageBox(ui::id::kOk, "There isn't any selected tasks. Please, Select a task first.");
        user::click(*page_.item(button));
    }
    host_.answerMessageBox(ui::id::kOk, "Log file doesn't exist.");
    user::click(*page_.item(CMyPropertyPage6::kViewLog));

    // The file only has to exist for the button to open it; its content doesn't matter here.
    machine_.writeFile(std::string(kProgramFolder) + "\\log.txt", "Task Name: x\r\n\r\n");
    // ShellExecute reports success with a value above 32, so 42 stands for a log that was opened.
    host_.answerShellExecute(42);
    user::click(*page_.item(CMyPropertyPage6::kViewLog));
    const auto opened = host_.callsOf(platform::ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].caption, "open");
    // The log is opened by its bare name, not by its full path.
    EXPECT_EQ(opened[0].text, "log.txt");
}

TEST_F(SchedulerPageTest, WithoutTheLibraryTheSchedulerStaysOff) {
    std::filesystem::remove(machine_.host("C:\\WINDOWS\\system32\\taskclock.dll"));
    // One answer serves two calls of Bind(): the first shows the box, and the second, made as a
    // scheduled run, must show none.
    host_.answerMessageBox(ui::id::kOk, "Couldn't access taskclock.dll.\nUnfortunately, The "
                                      "scheduler function couldn't work.");
    EXPECT_FALSE(Bind());
    app_.m_bScheduled = true;  // a scheduled run is told nothing
    EXPECT_FALSE(Bind());
    EXPECT_TRUE(app_.m_bSchedulerMissing);
    // The page can still be shown without the library, but it is disabled together with its
    // buttons.
    ShowPage();
    EXPECT_FALSE(page_.isEnabled());
    EXPECT_FALSE(page_.item(CMyPropertyPage6::kRunNow)->isEnabled());
    // No scripted user is set up, because the call must return an empty name without opening the
    // dialog.
    EXPECT_EQ(app_.CreateShredTask(&page_), "");
}

// The five answers match the five typed names in order: the empty one, one with a colon, backslash
// and quotes, one ending in a dot and a blank, one already taken, and one that differs from it in
// case only.
TEST_F(SchedulerPageTest, TheNameDialogRefusesEmptyUnusableAndTakenNames) {
    ASSERT_TRUE(Bind());
    SaveForeignTask(u"Backup", u"Backup Tool");
    host_.answerMessageBox(ui::id::kOk, "Please, Enter the task name.");
    host_.answerMessageBox(ui::id::kOk, "A task name can't hold");
    host_.answerMessageBox(ui::id::kOk, "A task name can't hold");
    host_.answerMessageBox(ui::id::kOk, "There's a task with this name.");
    // The name differs in case only: the dialog takes it, the service refuses it.
    host_.answerMessageBox(ui::id::kOk);
    {
        ScriptedUser user({TypeTaskName(""), TypeTaskName("C:\\evil\" \"/D1"),
                           TypeTaskName("trailing. "), TypeTaskName("Backup"),
                           TypeTaskName("BACKUP")});
        // One call goes through all five names and returns empty, since the last refusal comes
        // from the service after the dialog has accepted the name.
        EXPECT_EQ(app_.CreateShredTask(nullptr), "");
    }
    // Cancel makes nothing.
    {
        ScriptedUser user({[] { user::click(*DialogTitled(kNameTitle).item(ui::id::kCancel)); }});
        EXPECT_EQ(app_.CreateShredTask(nullptr), "");
    }
    com::Ptr<sched::WorkItemEnum> items;
    ASSERT_EQ(store_->enumerate(items.put()), com::hr::kOk);
    char16_t** names = nullptr;
    std::uint32_t fetched = 0;
    // Ten are asked for, so that any task left behind by a refused name would be counted too.
    items->next(10, &names, &fetched);
    EXPECT_EQ(fetched, 1u) << "nothing but the other program's task";
    // Each name is an allocation of its own, and so is the array. The names go first, because they
    // are reached through the array.
    for (std::uint32_t i = 0; i < fetched; ++i) {
        com::taskFree(names[i]);
    }
    com::taskFree(names);
}

// The task is in the store as soon as CreateShredTask returns, before it has a command line. When
// FinishShredTask then gets none, it has to take the task out again.
TEST_F(SchedulerPageTest, AnItemThatCannotBeWrittenLeavesNoHalfMadeTask) {
    ASSERT_TRUE(Bind());
    ScriptedUser user({TypeTaskName("Odd")});
    const std::string name = app_.CreateShredTask(nullptr);
    ASSERT_EQ(name, "Odd");
    com::Ptr<sched::Task> made;
    EXPECT_EQ(store_->activate(u"Odd", made.put()), com::hr::kOk) << "made by the library at once";
    host_.answerMessageBox(ui::id::kOk, "can't be written on a command line");
    // The quote inside the path makes FilesTaskCommandLine return no value, and FinishShredTask
    // answers that with the box and false.
    EXPECT_FALSE(app_.FinishShredTask(name, FilesTaskCommandLine(name, 0, {"Z:\\tmp\\a\"b"}),
                                     nullptr));
    com::Ptr<sched::Task> gone;
    EXPECT_EQ(store_->activate(u"Odd", gone.put()), sched::hr::kNotFound);
}

TEST(TaskCommandLineTest, TheFourButtonsWriteEveryTokenQuoted) {
    EXPECT_EQ(FilesTaskCommandLine("Night", 3, {"C:\\a b.txt", "C:\\c.doc"}),
              R"("/s" "Night" "/O3" "C:\a b.txt" "C:\c.doc")");
    // The three numbers go into the switches in argument order: 1 to /O, 2 to /F and 0 to /R.
    EXPECT_EQ(FoldersTaskCommandLine("Night", 1, 2, 0, {"C:\\Old Stuff"}),
              R"("/s" "Night" "/O1" "/F2" "/R0" "C:\Old Stuff")");
    // The backslash that ends the drive's root is written as it is before the closing quote, not
    // doubled.
    EXPECT_EQ(DriveTaskCommandLine("Night", 0, 0, "C:\\"), R"("/s" "Night" "/O0" "/D0" "C:\")");
    EXPECT_EQ(RecycleBinTaskCommandLine("Night", 4), R"("/s" "Night" "/O4" "recycle")");
    // Tokens the splitter would read otherwise are refused, not written.
    EXPECT_FALSE(FilesTaskCommandLine("Night", 0, {"Z:\\a\"b"}));
    // An empty item is refused as well, and in the next check a quote in the task's name is
    // refused like one in a path.
    EXPECT_FALSE(FilesTaskCommandLine("Night", 0, {""}));
    EXPECT_FALSE(FilesTaskCommandLine("Ni\"ght", 0, {"C:\\a"}));

    // Blanks and dots are fine inside a name, and so are letters outside ASCII. Below, the same
    // dot and blank are refused at the end of a name.
    for (const char* good : {"Nightly", "Weekly shred", "a.b", "Ünïcode"}) {
        EXPECT_TRUE(IsValidTaskName(good)) << good;
    }
    for (const char* bad : {"", "a/b", "a\\b", "a:b", "a*", "a?", "a\"b", "a<b", "a>b", "a|b",
                            "dot.", "blank ", "tab\there"}) {
        EXPECT_FALSE(IsValidTaskName(bad)) << bad;
    }
    EXPECT_FALSE(IsValidTaskName(std::string(241, 'n')));
}

// These checks use only the application object and the message boxes, so no page is shown and the
// scheduler is never bound.
class TaskItemChecksTest : public testing::SchedulerTest {};

// The results read 2 for go on, 0 for leave this item out and 1 for cancel.
TEST_F(TaskItemChecksTest, FoldersAreWalkedWithTheUsersAnswersKept) {
    namespace attr = platform::machine::attributes;
    machine_.writeFile("C:\\Data\\a.txt", "a");
    machine_.writeFile("C:\\Data\\hidden.txt", "h");
    machine_.writeFile("C:\\Data\\Sub\\b.txt", "b");
    ASSERT_EQ(platform::fs::setAttributes("C:\\Data\\hidden.txt", attr::kHidden),
              platform::fs::Error::None);
    // With 1 in both settings the walk asks about sub folders. The answers replace them: Yes
    // stores 2 under Folder, and No stores 0 under Remove.
    app_.WriteProfileInt("Folder", 1);
    app_.WriteProfileInt("Remove", 1);

    host_.answerMessageBox(ui::id::kOk, "C:\\Data\\hidden.txt");  // OK takes it
    host_.answerMessageBox(ui::id::kYes, "Do you want to shred all sub folders?");
    host_.answerMessageBox(ui::id::kNo, "Do you want to remove all sub folders after shredding?");
    EXPECT_EQ(app_.ValidateTaskFolder("C:\\Data", false), 2);
    // The default of -1 is none of the stored values, so a setting that had vanished would show.
    EXPECT_EQ(app_.GetProfileInt("Folder", -1), 2);
    EXPECT_EQ(app_.GetProfileInt("Remove", -1), 0);

    // Passing true brings up the System folder question before anything else, and Cancel there
    // ends the check with 1.
    host_.answerMessageBox(ui::id::kCancel, "is marked as a System folder");
    EXPECT_EQ(app_.ValidateTaskFolder("C:\\Data", true), 1);
    host_.answerMessageBox(ui::id::kCancel, "C:\\Data\\hidden.txt");
    EXPECT_EQ(app_.ValidateTaskFolder("C:\\Data", false), 1);

    // For a hidden file the button decides: Yes takes it, No skips it, and Cancel stops the whole
    // selection.
    const struct {
        int button;
        int result;
    } fileCases[] = {{ui::id::kYes, 2}, {ui::id::kNo, 0}, {ui::id::kCancel, 1}};
    for (const auto& c : fileCases) {
        host_.answerMessageBox(c.button, "add it to the current task?");
        EXPECT_EQ(app_.ValidateTaskFile("C:\\Data\\hidden.txt"), c.result);
    }
    // A plain file is taken without a question. A missing one is reported and then skipped with 0,
    // the same result as No.
    EXPECT_EQ(app_.ValidateTaskFile("C:\\Data\\a.txt"), 2);
    host_.answerMessageBox(ui::id::kOk, "Error: Unable to access\nC:\\Data\\none.txt");
    EXPECT_EQ(app_.ValidateTaskFile("C:\\Data\\none.txt"), 0);
}

}  // namespace
}  // namespace wipewell

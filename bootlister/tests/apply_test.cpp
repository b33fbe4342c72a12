/*
 * Tests that marks set on the startup list reach the registry, the startup folders, win.ini and
 * SaveProf.pro when applied. The fixtures plant nine entries on a temporary machine and list them;
 * a test then marks rows, calls ApplyNow and checks both the sources and the list's rows and
 * snapshot. The Apply tests run for both system families, the ApplyXp ones on the default machine.
 * Plain round trips come first, then failures injected through read-only files, registry roots and
 * fault hooks, and profiles at the end.
 */
#include <gtest/gtest.h>

#include "bootlister/exit_windows.h"
#include "bootlister/startup_list.h"
#include "fixture.h"
#include "platform/atomic_file.h"
#include "platform/session.h"

namespace bootlister {
namespace {

namespace reg = platform::registry;
using testing::Machine;
using testing::Row;

// Looked up by name before each use because an Apply can move rows. On a miss it reports a failure
// and returns the size, an index that ToggleStatus and MarkRemove ignore.
std::size_t RowOf(const StartupList& list, const std::string& taskName) {
    for (std::size_t i = 0; i < list.Rows().size(); ++i) {
        if (list.Rows()[i].TaskName == taskName) {
            return i;
        }
    }
    ADD_FAILURE() << "no row " << taskName;
    return list.Rows().size();
}

StartupEntry WithStatus(StartupEntry e, const std::string& status) {
    e.Status = status;
    return e;
}

class Apply : public ::testing::TestWithParam<platform::machine::OsVersion> {
  protected:
    Apply() : m_(GetParam()), list_(m_.Language()) {
        m_.PlantNineSources();
        // Listing comes after planting, as the list holds what it found at that moment.
        list_.ListAllSources();
        rows_ = m_.NineRows();
    }
    std::string WinIni() { return m_.Read(m_.Windows() + "\\win.ini"); }

    // Declared before list_, which is built from m_.Language().
    Machine m_;
    StartupList list_;
    std::vector<StartupEntry> rows_;
};

TEST_P(Apply, DisablingEachSourceTakesItOutAndKeepsItInSaveProf) {
    // The planted rows and the listed rows share one order, so the index fits both.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        list_.ToggleStatus(i);
    }
    ASSERT_TRUE(list_.ApplyNow().Ok());

    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "Run", "MachineTool"));
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "RunOnce", "Once"));
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "RunOnceEx", "OnceEx"));
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "RunServices", "Service"));
    EXPECT_FALSE(m_.Exists(m_.Startup() + "\\Tool.lnk"));
    EXPECT_FALSE(m_.Exists(m_.CommonStartup() + "\\Common.lnk"));
    // The win.ini keys stay, empty; the other lines are as they were.
    EXPECT_EQ(WinIni(),
              "[windows]\r\nload=\r\nrun=\r\nNullPort=None\r\n\r\n[Desktop]\r\n"
              "Wallpaper=(None)\r\n");

    std::vector<StartupEntry> disabled;
    for (const StartupEntry& r : rows_) {
        disabled.push_back(WithStatus(r, "Disabled"));
    }
    // With the nine entries disabled together, file, rows and snapshot all keep the original
    // order.
    EXPECT_EQ(m_.Read(m_.SaveProf()), testing::EntryLines(disabled));
    EXPECT_EQ(list_.Rows(), disabled);
    EXPECT_EQ(list_.Snapshot(), disabled);

    // Enabled again, every entry goes back where it was and SaveProf.pro goes.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        list_.ToggleStatus(i);
    }
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_EQ(m_.Run(reg::Root::LocalMachine, "RunServices", "Service"), "C:\\Tools\\service.exe");
    EXPECT_EQ(m_.Shortcut(m_.Startup() + "\\Tool.lnk")->first, "C:\\Tools\\tool.exe");
    EXPECT_EQ(m_.Shortcut(m_.CommonStartup() + "\\Common.lnk")->first, "C:\\Tools\\common.exe");
    EXPECT_EQ(WinIni(),
              "[windows]\r\nload=C:\\Tools\\load.exe\r\nrun=C:\\Tools\\run.exe\r\n"
              "NullPort=None\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n");

    // A new list has no memory of the earlier marks, so equal rows show that the sources
    // themselves were restored, order included.
    StartupList fresh(m_.Language());
    fresh.ListAllSources();
    EXPECT_EQ(fresh.Rows(), rows_);
}

TEST_P(Apply, RemovingTakesTheEntryAndItsRowAway) {
    // One entry of each kind of source: a registry value, a shortcut and a win.ini key.
    for (const char* name : {"MachineTool", "Tool", "Win.ini Run"}) {
        list_.MarkRemove(RowOf(list_, name));
    }
    list_.MarkRemove(RowOf(list_, "Tool"));  // twice is once
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "Run", "MachineTool"));
    EXPECT_FALSE(m_.Exists(m_.Startup() + "\\Tool.lnk"));
    EXPECT_NE(WinIni().find("run=\r\n"), std::string::npos);
    // Nine planted rows less the three removed.
    EXPECT_EQ(list_.Rows().size(), 6u);
    EXPECT_EQ(list_.Snapshot(), list_.Rows());
    // Removed entries are not kept for later, so no file appears.
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));

    // A second Apply right after changes nothing, not even a value put back meanwhile.
    const auto before = list_.Rows();
    // The entry has left both the rows and the snapshot, so a value of the same name that turns up
    // later is not the list's to delete.
    m_.SetRun(reg::Root::LocalMachine, "Run", "MachineTool", "C:\\back.exe");
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(list_.Rows(), before);
    EXPECT_EQ(m_.Run(reg::Root::LocalMachine, "Run", "MachineTool"), "C:\\back.exe");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Apply, testing::BothFamilies(), testing::FamilyName);

// The same planted machine without the parameter, for cases that need just one system.
class ApplyXp : public ::testing::Test {
  protected:
    ApplyXp() : list_(m_.Language()) {
        m_.PlantNineSources();
        list_.ListAllSources();
    }
    Machine m_;
    StartupList list_;
};

TEST_F(ApplyXp, UserRunRoundTripThroughSaveProf) {
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
    // One entry takes six lines: task name, status, source, user, when and location.
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              "UserTool\r\nDisabled\r\nRegistry(User Run)\r\nCurrent User\r\n"
              "Current User logs On\r\nC:\\Tools\\user.exe /min\r\n");

    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
}

TEST_F(ApplyXp, ValueNamesKeepTheirExactSpelling) {
    // One space leads and two trail. The value is added after the fixture has listed, so the list
    // has to be filled again.
    m_.SetRun(reg::Root::CurrentUser, "Run", " Padded Name  ", "C:\\padded.exe");
    list_.ListAllSources();
    list_.ToggleStatus(RowOf(list_, " Padded Name  "));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", " Padded Name  "));
    list_.ToggleStatus(RowOf(list_, " Padded Name  "));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", " Padded Name  "), "C:\\padded.exe");
    // Fails if the name was trimmed on its way through SaveProf.pro.
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "Padded Name"));
}

TEST_F(ApplyXp, ASwitchedOffRowMarkedRemoveLeavesSaveProfForGood) {
    list_.ToggleStatus(RowOf(list_, "Once"));
    list_.ToggleStatus(RowOf(list_, "Service"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    // A second list gets Once and Service from SaveProf.pro instead of from their registry keys,
    // as after a restart of the program.
    StartupList again(m_.Language());
    again.ListAllSources();
    again.MarkRemove(RowOf(again, "Once"));
    // The value Once is already gone from its key, and a missing value counts as removed, so the
    // Apply succeeds.
    ASSERT_TRUE(again.ApplyNow().Ok());
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              "Service\r\nDisabled\r\nRegistry(Machine RunServices)\r\nAll Users\r\n"
              "Any User Logs On\r\nC:\\Tools\\service.exe\r\n");
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "RunOnce", "Once"));
}

TEST_F(ApplyXp, AnAddedTaskIsWrittenOnce) {
    EXPECT_TRUE(list_.TaskNameEditable("StartUp (All Users)"));
    EXPECT_FALSE(list_.TaskNameEditable("Win.ini Run"));
    // A missing name or location gives Incomplete, and no row is added.
    EXPECT_EQ(list_.AddTask("", "Registry(User Run)", "C:\\x.exe"), AddTaskResult::Incomplete);
    EXPECT_EQ(list_.AddTask("X", "Registry(User Run)", ""), AddTaskResult::Incomplete);
    ASSERT_EQ(list_.AddTask("New", "StartUp (All Users)", "C:\\new.exe"), AddTaskResult::Added);
    // The name is dropped in favour of the label, as the row checked below shows.
    ASSERT_EQ(list_.AddTask("ignored", "Win.ini Run", "C:\\winrun.exe"), AddTaskResult::Added);
    // Without a language file, User and When have no text.
    EXPECT_EQ(list_.Rows().back(),
              Row("Win.ini Run", "Enabled", "Win.ini Run", "", "", "C:\\winrun.exe"));

    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(m_.Shortcut(m_.CommonStartup() + "\\New.lnk")->first, "C:\\new.exe");
    // The planted run value gives way, since the key holds one.
    EXPECT_NE(m_.Read(m_.Windows() + "\\win.ini").find("run=C:\\winrun.exe"), std::string::npos);
    EXPECT_EQ(list_.Snapshot(), list_.Rows());

    // The second Apply does not write it again.
    std::filesystem::remove(m_.Temp().host(m_.CommonStartup() + "\\New.lnk"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Exists(m_.CommonStartup() + "\\New.lnk"));
}

TEST_F(ApplyXp, AnAddedTaskSwitchedOffBeforeApplyGoesOnlyToSaveProf) {
    ASSERT_EQ(list_.AddTask("Later", "Registry(User Run)", "C:\\later.exe"), AddTaskResult::Added);
    // AddTask appends, so the new task is the last row.
    list_.ToggleStatus(list_.Rows().size() - 1);
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "Later"));
    // The entry is recorded as disabled although it was never in its source.
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              testing::EntryLines(
                  {Row("Later", "Disabled", "Registry(User Run)", "", "", "C:\\later.exe")}));
}

TEST_F(ApplyXp, AddTaskRefusesNamesThatLeaveTheStartupFolder) {
    std::string problem;
    // With ".lnk" added, these names hold a backslash, a slash, a colon and a question mark, none
    // of which a Windows file name may contain.
    for (const char* name : {"..\\..\\evil", "a/b", "c:x", "bad?"}) {
        EXPECT_EQ(list_.AddTask(name, "StartUp (Current User)", "C:\\x.exe", &problem),
                  AddTaskResult::Refused)
            << name;
    }
    // Refused for a registry source too, because the entry may later have to go into a file of
    // single-line fields.
    EXPECT_EQ(list_.AddTask("two\r\nlines", "Registry(User Run)", "C:\\x.exe", &problem),
              AddTaskResult::Refused);
    // The refused tasks left the nine planted rows alone.
    EXPECT_EQ(list_.Rows().size(), 9u);
}

TEST_F(ApplyXp, ResetAllGoesBackToTheLastApply) {
    const auto listed = list_.Rows();
    list_.ToggleStatus(RowOf(list_, "MachineTool"));
    list_.MarkRemove(RowOf(list_, "Tool"));
    list_.AddTask("Extra", "Registry(User Run)", "C:\\extra.exe");
    // Undoes a toggle, a Remove mark and an added row in one go, none of them applied yet.
    list_.ResetAll();
    EXPECT_EQ(list_.Rows(), listed);

    list_.ToggleStatus(RowOf(list_, "MachineTool"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    // The Apply made the disabled state the new starting point, so this reset keeps it instead of
    // enabling MachineTool again.
    list_.ResetAll();
    ASSERT_EQ(list_.Rows().size(), 9u);
    // listed[1] is MachineTool, which stood second before the Apply.
    EXPECT_EQ(list_.Rows().back(), WithStatus(listed[1], "Disabled"));  // moved to the end
    EXPECT_EQ(list_.Snapshot(), list_.Rows());
}

// Status words fall back to the English texts in the code, so the toggle still finds "Enabled" and
// turns it into "Disabled".
TEST_F(ApplyXp, WithoutALanguageFileSwitchingOffStillWorks) {
    // The fixture has no Lang folder at all.
    list_.ToggleStatus(RowOf(list_, "Common"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Exists(m_.CommonStartup() + "\\Common.lnk"));
}

TEST_F(ApplyXp, AShortcutComesBackWithItsTargetOnly) {
    m_.WriteShortcut(m_.Startup() + "\\Args.lnk", "C:\\args.exe", "/quiet /tray");
    // Needed for the new shortcut to get a row.
    list_.ListAllSources();
    list_.ToggleStatus(RowOf(list_, "Args"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    list_.ToggleStatus(RowOf(list_, "Args"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    // An entry has room for the target alone. Disabling deletes the shortcut with its arguments,
    // and enabling makes a new one from the target, so "/quiet /tray" is gone.
    EXPECT_EQ(m_.Shortcut(m_.Startup() + "\\Args.lnk"),
              std::make_pair(std::string("C:\\args.exe"), std::string()));
}

TEST_F(ApplyXp, EntriesOfAnotherLanguageAreKeptButNotWritten) {
    // Neither the status nor the source text matches a caption of the loaded language.
    const auto foreign = Row("Fremd", "Deaktiviert", "Registrierung(Benutzer)", "Benutzer",
                             "Anmeldung", "C:\\fremd.exe");
    m_.Write(m_.SaveProf(), testing::EntryLines({foreign}));
    list_.ListAllSources();
    ASSERT_EQ(list_.Rows().back(), foreign);  // read back unchanged

    // Enabling it cannot reach any source: it stays as it was, and so does its record.
    list_.ToggleStatus(list_.Rows().size() - 1);
    EXPECT_EQ(list_.Rows().back().Status, "Enabled");
    ApplyResult result = list_.ApplyNow();
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].entry.TaskName, "Fremd");
    // The failed write puts the old status back, in its foreign wording, so nothing of the record
    // is lost.
    EXPECT_EQ(list_.Rows().back(), foreign);
    EXPECT_EQ(m_.Read(m_.SaveProf()), testing::EntryLines({foreign}));
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "Fremd"));

    // Marked Remove, it is dropped without touching any source.
    list_.MarkRemove(list_.Rows().size() - 1);
    // Removal from an unknown source counts as done, whereas writing to one fails.
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
}

TEST_F(ApplyXp, ThreeSwitchedOffRowsMakeEighteenLinesInRowOrder) {
    // Marked in a different order from the rows, to show that the file follows the rows: UserTool,
    // Win.ini Load, Common. Three entries of six lines make the eighteen.
    for (const char* name : {"Common", "UserTool", "Win.ini Load"}) {
        list_.ToggleStatus(RowOf(list_, name));
    }
    ASSERT_TRUE(list_.ApplyNow().Ok());
    const auto rows = m_.NineRows();
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              testing::EntryLines({WithStatus(rows[0], "Disabled"), WithStatus(rows[5], "Disabled"),
                                   WithStatus(rows[8], "Disabled")}));
}

TEST_F(ApplyXp, LogOffAndRestartAreRequestedAfterApplying) {
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ASSERT_TRUE(list_.ApplyAndLogOff().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ASSERT_TRUE(list_.ApplyAndRestart().Ok());
    const auto requests = platform::session::recordedRequests();
    // One request for each of the two successful Applies.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].action, "log off");
    EXPECT_EQ(requests[0].flags, 4u);
    EXPECT_EQ(requests[1].action, "restart");
    EXPECT_EQ(requests[1].flags, 7u);
    EXPECT_EQ(requests[1].reason, 0xFFFFFFFFu);

    // Nothing ends the session when the Apply went wrong: the user is told first.
    platform::setReplaceFault(
        [](const std::filesystem::path&) { return std::make_error_code(std::errc::io_error); });
    list_.ToggleStatus(RowOf(list_, "Common"));
    ApplyResult failed = list_.ApplyAndRestart();
    // The hook lives outside the fixture, so it is taken off before the checks; otherwise later
    // tests would run into it.
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(failed.applied);
    // Still the two earlier requests: the failed Apply asked for no restart.
    EXPECT_EQ(platform::session::recordedRequests().size(), 2u);

    clsExitWindows exit;
    // A number that is not accepted is refused with a status; the power-off after it goes through
    // and is the latest request on record.
    EXPECT_EQ(exit.ExitWindows(3), platform::session::Status::InvalidParameter);
    EXPECT_EQ(exit.ExitWindows(clsExitWindows::kPowerOff), platform::session::Status::Success);
    EXPECT_EQ(platform::session::recordedRequests().back().flags, 12u);
}

// --- failures --------------------------------------------------------------------------

TEST_F(ApplyXp, WhenSaveProfCannotBeWrittenNothingChanges) {
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    list_.MarkRemove(RowOf(list_, "Tool"));
    // Taken after the marks are set, to show that a failed Apply leaves them for another try.
    const auto marked = list_.Rows();
    const auto snapshot = list_.Snapshot();
    // The file has to exist before it can be made read-only.
    m_.Write(m_.SaveProf(), "");
    platform::machine::setHostAttributes(m_.Temp().host(m_.SaveProf()),
                                         platform::machine::attributes::kReadOnly);

    ApplyResult result = list_.ApplyNow();
    EXPECT_FALSE(result.applied);
    EXPECT_NE(result.Message().find("SaveProf.pro"), std::string::npos) << result.Message();
    EXPECT_NE(result.Message().find("No change was applied."), std::string::npos);
    // The record is secured before a source is changed. In the other order an entry could leave
    // its source without being written down anywhere.
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_TRUE(m_.Exists(m_.Startup() + "\\Tool.lnk"));
    EXPECT_EQ(list_.Rows(), marked);
    EXPECT_EQ(list_.Snapshot(), snapshot);

    // The same for a full disk.
    platform::machine::setHostAttributes(m_.Temp().host(m_.SaveProf()), 0);
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    result = list_.ApplyNow();
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    // The old content survives the failed replacement.
    EXPECT_EQ(m_.Read(m_.SaveProf()), "");
}

TEST_F(ApplyXp, AFailedWriteBackKeepsTheEntrySwitchedOff) {
    for (const char* name : {"UserTool", "Tool", "Win.ini Load"}) {
        list_.ToggleStatus(RowOf(list_, name));
    }
    ASSERT_TRUE(list_.ApplyNow().Ok());
    // Taken while the three entries are safely disabled; the failing Apply has to end in this same
    // state.
    const std::string saved = m_.Read(m_.SaveProf());
    const auto disabledRows = list_.Rows();

    // The user's hive refuses the value, the startup folder's shortcut cannot be made and
    // win.ini is read-only.
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    // Disabling deleted the shortcut, so a read-only file is put in its place to block the new
    // one.
    m_.Write(m_.Startup() + "\\Tool.lnk", "");
    platform::machine::setHostAttributes(m_.Temp().host(m_.Startup() + "\\Tool.lnk"),
                                         platform::machine::attributes::kReadOnly);
    platform::machine::setHostAttributes(m_.Temp().host(m_.Windows() + "\\win.ini"),
                                         platform::machine::attributes::kReadOnly);
    for (const char* name : {"UserTool", "Tool", "Win.ini Load"}) {
        list_.ToggleStatus(RowOf(list_, name));
    }
    ApplyResult result = list_.ApplyNow();
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    // The Apply as a whole went through, though three entries failed. applied is false when
    // SaveProf.pro could not be written, while failures lists single entries.
    EXPECT_TRUE(result.applied);
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_NE(result.Message().find("UserTool (Registry(User Run))"), std::string::npos)
        << result.Message();
    // The entries did not reach their sources, so they stay disabled and on record; dropping the
    // record would lose them.
    EXPECT_EQ(list_.Rows(), disabledRows);
    EXPECT_EQ(list_.Snapshot(), disabledRows);
    EXPECT_EQ(m_.Read(m_.SaveProf()), saved);
}

TEST_F(ApplyXp, AFailedRemovalKeepsTheEntryWhereItIs) {
    // Blocks MachineTool and Once but not UserTool, which lives under the current user.
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    list_.ToggleStatus(RowOf(list_, "MachineTool"));
    list_.MarkRemove(RowOf(list_, "Once"));
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ApplyResult result = list_.ApplyNow();
    reg::current().setReadOnly(reg::Root::LocalMachine, false);
    ASSERT_EQ(result.failures.size(), 2u);
    // A disable and a removal that failed both return to Enabled, which matches what the registry
    // still holds.
    EXPECT_EQ(list_.Rows()[RowOf(list_, "MachineTool")].Status, "Enabled");
    EXPECT_EQ(list_.Rows()[RowOf(list_, "Once")].Status, "Enabled");
    EXPECT_EQ(m_.Run(reg::Root::LocalMachine, "RunOnce", "Once"), "C:\\Tools\\once.exe");
    // Only the entry that did leave its source is on record.
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              testing::EntryLines({WithStatus(m_.NineRows()[0], "Disabled")}));
}

TEST_F(ApplyXp, AnAddedTaskThatCannotBeWrittenIsKeptSwitchedOff) {
    // Refuses value writes alone; Success lets other operations go ahead as normal.
    reg::current().setFault([](const reg::FaultQuery& q) {
        return q.operation == reg::Operation::SetValue ? reg::Status::AccessDenied
                                                       : reg::Status::Success;
    });
    list_.AddTask("Blocked", "Registry(Machine Run)", "C:\\blocked.exe");
    ApplyResult result = list_.ApplyNow();
    reg::current().setFault(nullptr);
    ASSERT_EQ(result.failures.size(), 1u);
    // What the user typed is not thrown away: the task is recorded as disabled and can be enabled
    // later.
    EXPECT_EQ(list_.Rows().back().Status, "Disabled");
    EXPECT_EQ(m_.Read(m_.SaveProf()),
              testing::EntryLines({Row("Blocked", "Disabled", "Registry(Machine Run)", "", "",
                                       "C:\\blocked.exe")}));
}

TEST_F(ApplyXp, EntriesThatCouldNotComeBackAreNotSwitchedOff) {
    // Not a real shortcut, so its row is listed with an empty location.
    m_.Write(m_.Startup() + "\\Unreadable.lnk", "not a shortcut");
    m_.SetRun(reg::Root::CurrentUser, "Run", "Two\r\nLines", "C:\\two.exe");
    list_.ListAllSources();
    list_.ToggleStatus(RowOf(list_, "Unreadable"));
    list_.ToggleStatus(RowOf(list_, "Two\r\nLines"));
    ApplyResult result = list_.ApplyNow();
    // One has no target to restore and the other has a name that would break the line format.
    // Disabling them would delete what could not be put back, so both are refused and stay in
    // place.
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_TRUE(m_.Exists(m_.Startup() + "\\Unreadable.lnk"));
    EXPECT_TRUE(m_.Run(reg::Root::CurrentUser, "Run", "Two\r\nLines"));
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
    // Removing them on purpose still works.
    list_.MarkRemove(RowOf(list_, "Unreadable"));
    list_.MarkRemove(RowOf(list_, "Two\r\nLines"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_FALSE(m_.Exists(m_.Startup() + "\\Unreadable.lnk"));
    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "Two\r\nLines"));
}

TEST_F(ApplyXp, ATaskNameFromAFileNeverLeavesTheStartupFolder) {
    m_.Write("C:\\victim.lnk", "keep me");
    // The name climbs five folders and with ".lnk" added aims at C:\victim.lnk.
    const auto planted = Row("..\\..\\..\\..\\..\\victim", "Disabled", "StartUp (Current User)",
                             "Current User", "Current User Logs On", "C:\\evil.exe");
    m_.Write(m_.SaveProf(), testing::EntryLines({planted}));
    list_.ListAllSources();
    list_.ToggleStatus(list_.Rows().size() - 1);
    ApplyResult result = list_.ApplyNow();
    // Enabling needs a shortcut path and the name yields none, so the entry fails and its record
    // stays.
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(m_.Read("C:\\victim.lnk"), "keep me");
    EXPECT_EQ(m_.Read(m_.SaveProf()), testing::EntryLines({planted}));

    // Removed, its record goes; no file of the folder can have had that name.
    list_.MarkRemove(list_.Rows().size() - 1);
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(m_.Read("C:\\victim.lnk"), "keep me");
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
}

TEST_F(ApplyXp, AnUnreadableSaveProfIsNeverOverwritten) {
    // The explicit length carries the zero byte and the bytes after it into the string; without it
    // the text would end after 16 characters.
    m_.Write(m_.SaveProf(), std::string("Kept\r\nDisabled\r\n\0binary", 22));
    list_.ListAllSources();
    list_.ToggleStatus(RowOf(list_, "UserTool"));
    ApplyResult result = list_.ApplyNow();
    // The file may hold entries that could not be read, and writing the current list over it would
    // destroy them. The Apply therefore stops before it changes a source.
    EXPECT_FALSE(result.applied);
    EXPECT_NE(result.Message().find("is not a text file"), std::string::npos);
    EXPECT_EQ(m_.Read(m_.SaveProf()).size(), 22u);
    EXPECT_TRUE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
}

// --- profiles ----------------------------------------------------------------------------

TEST_F(ApplyXp, AProfileSavedAndLoadedBackChangesNothing) {
    list_.ToggleStatus(RowOf(list_, "Once"));
    list_.MarkRemove(RowOf(list_, "Common"));
    const std::string profile = "C:\\Profiles\\mine.Pro";
    // The folder is made first, on the host side of the temporary machine.
    std::filesystem::create_directories(m_.Temp().host("C:\\Profiles"));
    ASSERT_TRUE(list_.SaveToProfile(profile));
    // The profile holds the whole list, including the pending Disabled and Remove marks.
    EXPECT_EQ(m_.Read(profile), testing::EntryLines(list_.Rows()));
    EXPECT_TRUE(list_.SaveToProfile(""));  // no file chosen: nothing written

    StartupList other(m_.Language());
    other.ListAllSources();
    // Loading replaces the rows but leaves the sources alone until ApplyNow.
    ASSERT_TRUE(other.LoadFromProfile(profile));
    EXPECT_EQ(other.Rows(), list_.Rows());
    EXPECT_EQ(other.Snapshot(), m_.NineRows());  // the snapshot stays

    // A profile that cannot be read leaves the list as it was.
    const auto loaded = other.Rows();
    EXPECT_FALSE(other.LoadFromProfile("C:\\Profiles\\missing.Pro"));
    EXPECT_EQ(other.Rows(), loaded);

    // The loaded profile applies its marks; applying it once more changes nothing.
    ASSERT_TRUE(other.ApplyNow().Ok());
    EXPECT_FALSE(m_.Run(reg::Root::LocalMachine, "RunOnce", "Once"));
    EXPECT_FALSE(m_.Exists(m_.CommonStartup() + "\\Common.lnk"));
    const std::string saveProf = m_.Read(m_.SaveProf());
    // The file still says Once is disabled and Common is to be removed, although both have already
    // left their sources. Applying that again has to succeed and leave SaveProf.pro as it is.
    ASSERT_TRUE(other.LoadFromProfile(profile));
    ASSERT_TRUE(other.ApplyNow().Ok());
    EXPECT_EQ(m_.Read(m_.SaveProf()), saveProf);
}

TEST_F(ApplyXp, AProfileThatLeavesOutASwitchedOffEntryDoesNotLoseIt) {
    list_.ToggleStatus(RowOf(list_, "Service"));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    // A profile written elsewhere, in another order, without the Service entry.
    const auto rows = m_.NineRows();
    const std::string profile = "C:\\short.pro";
    // Common and MachineTool enabled, UserTool disabled, and no mention of Service, which at this
    // point exists in SaveProf.pro alone.
    m_.Write(profile, testing::EntryLines({rows[8], WithStatus(rows[0], "Disabled"), rows[1]}));
    ASSERT_TRUE(list_.LoadFromProfile(profile));
    ASSERT_TRUE(list_.ApplyNow().Ok());

    EXPECT_FALSE(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"));
    // Service is carried over behind UserTool, as leaving it out would lose its last copy.
    EXPECT_EQ(m_.Read(m_.SaveProf()), testing::EntryLines({WithStatus(rows[0], "Disabled"),
                                                           WithStatus(rows[4], "Disabled")}));
    // The carried entry also returns to the list as its last row.
    EXPECT_EQ(list_.Rows().back(), WithStatus(rows[4], "Disabled"));
    // Entries the profile left out that were switched on keep running.
    EXPECT_TRUE(m_.Run(reg::Root::LocalMachine, "RunOnce", "Once"));

    // A profile that switches a switched-off entry on, at another position, writes it back.
    m_.Write(profile, testing::EntryLines({rows[4], rows[0]}));
    ASSERT_TRUE(list_.LoadFromProfile(profile));
    ASSERT_TRUE(list_.ApplyNow().Ok());
    EXPECT_EQ(m_.Run(reg::Root::LocalMachine, "RunServices", "Service"), "C:\\Tools\\service.exe");
    EXPECT_EQ(m_.Run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    // With both written back, nothing is left to keep.
    EXPECT_FALSE(m_.Exists(m_.SaveProf()));
}

}  // namespace
}  // namespace bootlister

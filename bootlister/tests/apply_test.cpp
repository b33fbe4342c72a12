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

std::size_t rowOf(const StartupList& list, const std::string& taskName) {
    for (std::size_t i = 0; i < list.rows().size(); ++i) {
        if (list.rows()[i].TaskName == taskName) {
            return i;
        }
    }
    ADD_FAILURE() << "no row " << taskName;
    return list.rows().size();
}

StartupEntry withStatus(StartupEntry e, const std::string& status) {
    e.Status = status;
    return e;
}

class Apply : public ::testing::TestWithParam<platform::machine::OsVersion> {
  protected:
    Apply() : m(GetParam()), list(m.language()) {
        m.plantNineSources();
        list.ListAllSources();
        rows = m.nineRows();
    }
    std::string winIni() { return m.read(m.windows() + "\\win.ini"); }

    Machine m;
    StartupList list;
    std::vector<StartupEntry> rows;
};

TEST_P(Apply, DisablingEachSourceTakesItOutAndKeepsItInSaveProf) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list.ToggleStatus(i);
    }
    ASSERT_TRUE(list.ApplyNow().ok());

    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "UserTool"));
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "Run", "MachineTool"));
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "RunOnce", "Once"));
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "RunOnceEx", "OnceEx"));
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "RunServices", "Service"));
    EXPECT_FALSE(m.exists(m.startup() + "\\Tool.lnk"));
    EXPECT_FALSE(m.exists(m.commonStartup() + "\\Common.lnk"));
    // The win.ini keys stay, empty; the other lines are as they were.
    EXPECT_EQ(winIni(),
              "[windows]\r\nload=\r\nrun=\r\nNullPort=None\r\n\r\n[Desktop]\r\n"
              "Wallpaper=(None)\r\n");

    std::vector<StartupEntry> disabled;
    for (const StartupEntry& r : rows) {
        disabled.push_back(withStatus(r, "Disabled"));
    }
    EXPECT_EQ(m.read(m.saveProf()), testing::entryLines(disabled));
    EXPECT_EQ(list.rows(), disabled);
    EXPECT_EQ(list.snapshot(), disabled);

    // Enabled again, every entry goes back where it was and SaveProf.pro goes.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list.ToggleStatus(i);
    }
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.exists(m.saveProf()));
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_EQ(m.run(reg::Root::LocalMachine, "RunServices", "Service"), "C:\\Tools\\service.exe");
    EXPECT_EQ(m.shortcut(m.startup() + "\\Tool.lnk")->first, "C:\\Tools\\tool.exe");
    EXPECT_EQ(m.shortcut(m.commonStartup() + "\\Common.lnk")->first, "C:\\Tools\\common.exe");
    EXPECT_EQ(winIni(),
              "[windows]\r\nload=C:\\Tools\\load.exe\r\nrun=C:\\Tools\\run.exe\r\n"
              "NullPort=None\r\n\r\n[Desktop]\r\nWallpaper=(None)\r\n");

    StartupList fresh(m.language());
    fresh.ListAllSources();
    EXPECT_EQ(fresh.rows(), rows);
}

TEST_P(Apply, RemovingTakesTheEntryAndItsRowAway) {
    for (const char* name : {"MachineTool", "Tool", "Win.ini Run"}) {
        list.MarkRemove(rowOf(list, name));
    }
    list.MarkRemove(rowOf(list, "Tool"));  // twice is once
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "Run", "MachineTool"));
    EXPECT_FALSE(m.exists(m.startup() + "\\Tool.lnk"));
    EXPECT_NE(winIni().find("run=\r\n"), std::string::npos);
    EXPECT_EQ(list.rows().size(), 6u);
    EXPECT_EQ(list.snapshot(), list.rows());
    EXPECT_FALSE(m.exists(m.saveProf()));

    // A second Apply right after changes nothing, not even a value put back meanwhile.
    const auto before = list.rows();
    m.setRun(reg::Root::LocalMachine, "Run", "MachineTool", "C:\\back.exe");
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(list.rows(), before);
    EXPECT_EQ(m.run(reg::Root::LocalMachine, "Run", "MachineTool"), "C:\\back.exe");
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, Apply, testing::BothFamilies(), testing::FamilyName);

class ApplyXp : public ::testing::Test {
  protected:
    ApplyXp() : list(m.language()) {
        m.plantNineSources();
        list.ListAllSources();
    }
    Machine m;
    StartupList list;
};

TEST_F(ApplyXp, UserRunRoundTripThroughSaveProf) {
    list.ToggleStatus(rowOf(list, "UserTool"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "UserTool"));
    EXPECT_EQ(m.read(m.saveProf()),
              "UserTool\r\nDisabled\r\nRegistry(User Run)\r\nCurrent User\r\n"
              "Current User logs On\r\nC:\\Tools\\user.exe /min\r\n");

    list.ToggleStatus(rowOf(list, "UserTool"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_FALSE(m.exists(m.saveProf()));
}

TEST_F(ApplyXp, ValueNamesKeepTheirExactSpelling) {
    m.setRun(reg::Root::CurrentUser, "Run", " Padded Name  ", "C:\\padded.exe");
    list.ListAllSources();
    list.ToggleStatus(rowOf(list, " Padded Name  "));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", " Padded Name  "));
    list.ToggleStatus(rowOf(list, " Padded Name  "));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", " Padded Name  "), "C:\\padded.exe");
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "Padded Name"));
}

TEST_F(ApplyXp, ASwitchedOffRowMarkedRemoveLeavesSaveProfForGood) {
    list.ToggleStatus(rowOf(list, "Once"));
    list.ToggleStatus(rowOf(list, "Service"));
    ASSERT_TRUE(list.ApplyNow().ok());
    StartupList again(m.language());
    again.ListAllSources();
    again.MarkRemove(rowOf(again, "Once"));
    ASSERT_TRUE(again.ApplyNow().ok());
    EXPECT_EQ(m.read(m.saveProf()),
              "Service\r\nDisabled\r\nRegistry(Machine RunServices)\r\nAll Users\r\n"
              "Any User Logs On\r\nC:\\Tools\\service.exe\r\n");
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "RunOnce", "Once"));
}

TEST_F(ApplyXp, AnAddedTaskIsWrittenOnce) {
    EXPECT_TRUE(list.TaskNameEditable("StartUp (All Users)"));
    EXPECT_FALSE(list.TaskNameEditable("Win.ini Run"));
    EXPECT_EQ(list.AddTask("", "Registry(User Run)", "C:\\x.exe"), AddTaskResult::Incomplete);
    EXPECT_EQ(list.AddTask("X", "Registry(User Run)", ""), AddTaskResult::Incomplete);
    ASSERT_EQ(list.AddTask("New", "StartUp (All Users)", "C:\\new.exe"), AddTaskResult::Added);
    ASSERT_EQ(list.AddTask("ignored", "Win.ini Run", "C:\\winrun.exe"), AddTaskResult::Added);
    // Without a language file, User and When have no text.
    EXPECT_EQ(list.rows().back(),
              Row("Win.ini Run", "Enabled", "Win.ini Run", "", "", "C:\\winrun.exe"));

    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.shortcut(m.commonStartup() + "\\New.lnk")->first, "C:\\new.exe");
    EXPECT_NE(m.read(m.windows() + "\\win.ini").find("run=C:\\winrun.exe"), std::string::npos);
    EXPECT_EQ(list.snapshot(), list.rows());

    // The second Apply does not write it again.
    std::filesystem::remove(m.temp().host(m.commonStartup() + "\\New.lnk"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.exists(m.commonStartup() + "\\New.lnk"));
}

TEST_F(ApplyXp, AnAddedTaskSwitchedOffBeforeApplyGoesOnlyToSaveProf) {
    ASSERT_EQ(list.AddTask("Later", "Registry(User Run)", "C:\\later.exe"), AddTaskResult::Added);
    list.ToggleStatus(list.rows().size() - 1);
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "Later"));
    EXPECT_EQ(m.read(m.saveProf()),
              testing::entryLines(
                  {Row("Later", "Disabled", "Registry(User Run)", "", "", "C:\\later.exe")}));
}

TEST_F(ApplyXp, AddTaskRefusesNamesThatLeaveTheStartupFolder) {
    std::string problem;
    for (const char* name : {"..\\..\\evil", "a/b", "c:x", "bad?"}) {
        EXPECT_EQ(list.AddTask(name, "StartUp (Current User)", "C:\\x.exe", &problem),
                  AddTaskResult::Refused)
            << name;
    }
    EXPECT_EQ(list.AddTask("two\r\nlines", "Registry(User Run)", "C:\\x.exe", &problem),
              AddTaskResult::Refused);
    EXPECT_EQ(list.rows().size(), 9u);
}

TEST_F(ApplyXp, ResetAllGoesBackToTheLastApply) {
    const auto listed = list.rows();
    list.ToggleStatus(rowOf(list, "MachineTool"));
    list.MarkRemove(rowOf(list, "Tool"));
    list.AddTask("Extra", "Registry(User Run)", "C:\\extra.exe");
    list.ResetAll();
    EXPECT_EQ(list.rows(), listed);

    list.ToggleStatus(rowOf(list, "MachineTool"));
    ASSERT_TRUE(list.ApplyNow().ok());
    list.ResetAll();
    ASSERT_EQ(list.rows().size(), 9u);
    EXPECT_EQ(list.rows().back(), withStatus(listed[1], "Disabled"));  // moved to the end
    EXPECT_EQ(list.snapshot(), list.rows());
}

TEST_F(ApplyXp, WithoutALanguageFileSwitchingOffStillWorks) {
    // The fixture has no Lang folder at all.
    list.ToggleStatus(rowOf(list, "Common"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.exists(m.commonStartup() + "\\Common.lnk"));
}

TEST_F(ApplyXp, AShortcutComesBackWithItsTargetOnly) {
    m.writeShortcut(m.startup() + "\\Args.lnk", "C:\\args.exe", "/quiet /tray");
    list.ListAllSources();
    list.ToggleStatus(rowOf(list, "Args"));
    ASSERT_TRUE(list.ApplyNow().ok());
    list.ToggleStatus(rowOf(list, "Args"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.shortcut(m.startup() + "\\Args.lnk"),
              std::make_pair(std::string("C:\\args.exe"), std::string()));
}

TEST_F(ApplyXp, EntriesOfAnotherLanguageAreKeptButNotWritten) {
    const auto foreign = Row("Fremd", "Deaktiviert", "Registrierung(Benutzer)", "Benutzer",
                             "Anmeldung", "C:\\fremd.exe");
    m.write(m.saveProf(), testing::entryLines({foreign}));
    list.ListAllSources();
    ASSERT_EQ(list.rows().back(), foreign);  // read back unchanged

    // Enabling it cannot reach any source: it stays as it was, and so does its record.
    list.ToggleStatus(list.rows().size() - 1);
    EXPECT_EQ(list.rows().back().Status, "Enabled");
    ApplyResult result = list.ApplyNow();
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].entry.TaskName, "Fremd");
    EXPECT_EQ(list.rows().back(), foreign);
    EXPECT_EQ(m.read(m.saveProf()), testing::entryLines({foreign}));
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "Fremd"));

    // Marked Remove, it is dropped without touching any source.
    list.MarkRemove(list.rows().size() - 1);
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.exists(m.saveProf()));
}

TEST_F(ApplyXp, ThreeSwitchedOffRowsMakeEighteenLinesInRowOrder) {
    for (const char* name : {"Common", "UserTool", "Win.ini Load"}) {
        list.ToggleStatus(rowOf(list, name));
    }
    ASSERT_TRUE(list.ApplyNow().ok());
    const auto rows = m.nineRows();
    EXPECT_EQ(m.read(m.saveProf()),
              testing::entryLines({withStatus(rows[0], "Disabled"), withStatus(rows[5], "Disabled"),
                                   withStatus(rows[8], "Disabled")}));
}

TEST_F(ApplyXp, LogOffAndRestartAreRequestedAfterApplying) {
    list.ToggleStatus(rowOf(list, "UserTool"));
    ASSERT_TRUE(list.ApplyAndLogOff().ok());
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "UserTool"));
    list.ToggleStatus(rowOf(list, "UserTool"));
    ASSERT_TRUE(list.ApplyAndRestart().ok());
    const auto requests = platform::session::recordedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].action, "log off");
    EXPECT_EQ(requests[0].flags, 4u);
    EXPECT_EQ(requests[1].action, "restart");
    EXPECT_EQ(requests[1].flags, 7u);
    EXPECT_EQ(requests[1].reason, 0xFFFFFFFFu);

    // Nothing ends the session when the Apply went wrong: the user is told first.
    platform::setReplaceFault(
        [](const std::filesystem::path&) { return std::make_error_code(std::errc::io_error); });
    list.ToggleStatus(rowOf(list, "Common"));
    ApplyResult failed = list.ApplyAndRestart();
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(failed.applied);
    EXPECT_EQ(platform::session::recordedRequests().size(), 2u);

    clsExitWindows exit;
    EXPECT_EQ(exit.ExitWindows(3), platform::session::Status::InvalidParameter);
    EXPECT_EQ(exit.ExitWindows(clsExitWindows::kPowerOff), platform::session::Status::Success);
    EXPECT_EQ(platform::session::recordedRequests().back().flags, 12u);
}

// --- failures --------------------------------------------------------------------------

TEST_F(ApplyXp, WhenSaveProfCannotBeWrittenNothingChanges) {
    list.ToggleStatus(rowOf(list, "UserTool"));
    list.MarkRemove(rowOf(list, "Tool"));
    const auto marked = list.rows();
    const auto snapshot = list.snapshot();
    m.write(m.saveProf(), "");
    platform::machine::setHostAttributes(m.temp().host(m.saveProf()),
                                         platform::machine::attributes::readOnly);

    ApplyResult result = list.ApplyNow();
    EXPECT_FALSE(result.applied);
    EXPECT_NE(result.message().find("SaveProf.pro"), std::string::npos) << result.message();
    EXPECT_NE(result.message().find("No change was applied."), std::string::npos);
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_TRUE(m.exists(m.startup() + "\\Tool.lnk"));
    EXPECT_EQ(list.rows(), marked);
    EXPECT_EQ(list.snapshot(), snapshot);

    // The same for a full disk.
    platform::machine::setHostAttributes(m.temp().host(m.saveProf()), 0);
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    result = list.ApplyNow();
    platform::setReplaceFault(nullptr);
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_EQ(m.read(m.saveProf()), "");
}

TEST_F(ApplyXp, AFailedWriteBackKeepsTheEntrySwitchedOff) {
    for (const char* name : {"UserTool", "Tool", "Win.ini Load"}) {
        list.ToggleStatus(rowOf(list, name));
    }
    ASSERT_TRUE(list.ApplyNow().ok());
    const std::string saved = m.read(m.saveProf());
    const auto disabledRows = list.rows();

    // The user's hive refuses the value, the startup folder's shortcut cannot be made and
    // win.ini is read-only.
    reg::current().setReadOnly(reg::Root::CurrentUser, true);
    m.write(m.startup() + "\\Tool.lnk", "");
    platform::machine::setHostAttributes(m.temp().host(m.startup() + "\\Tool.lnk"),
                                         platform::machine::attributes::readOnly);
    platform::machine::setHostAttributes(m.temp().host(m.windows() + "\\win.ini"),
                                         platform::machine::attributes::readOnly);
    for (const char* name : {"UserTool", "Tool", "Win.ini Load"}) {
        list.ToggleStatus(rowOf(list, name));
    }
    ApplyResult result = list.ApplyNow();
    reg::current().setReadOnly(reg::Root::CurrentUser, false);
    EXPECT_TRUE(result.applied);
    ASSERT_EQ(result.failures.size(), 3u);
    EXPECT_NE(result.message().find("UserTool (Registry(User Run))"), std::string::npos)
        << result.message();
    EXPECT_EQ(list.rows(), disabledRows);
    EXPECT_EQ(list.snapshot(), disabledRows);
    EXPECT_EQ(m.read(m.saveProf()), saved);
}

TEST_F(ApplyXp, AFailedRemovalKeepsTheEntryWhereItIs) {
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    list.ToggleStatus(rowOf(list, "MachineTool"));
    list.MarkRemove(rowOf(list, "Once"));
    list.ToggleStatus(rowOf(list, "UserTool"));
    ApplyResult result = list.ApplyNow();
    reg::current().setReadOnly(reg::Root::LocalMachine, false);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(list.rows()[rowOf(list, "MachineTool")].Status, "Enabled");
    EXPECT_EQ(list.rows()[rowOf(list, "Once")].Status, "Enabled");
    EXPECT_EQ(m.run(reg::Root::LocalMachine, "RunOnce", "Once"), "C:\\Tools\\once.exe");
    // Only the entry that did leave its source is on record.
    EXPECT_EQ(m.read(m.saveProf()), testing::entryLines({withStatus(m.nineRows()[0], "Disabled")}));
}

TEST_F(ApplyXp, AnAddedTaskThatCannotBeWrittenIsKeptSwitchedOff) {
    reg::current().setFault([](const reg::FaultQuery& q) {
        return q.operation == reg::Operation::SetValue ? reg::Status::AccessDenied
                                                       : reg::Status::Success;
    });
    list.AddTask("Blocked", "Registry(Machine Run)", "C:\\blocked.exe");
    ApplyResult result = list.ApplyNow();
    reg::current().setFault(nullptr);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(list.rows().back().Status, "Disabled");
    EXPECT_EQ(m.read(m.saveProf()),
              testing::entryLines({Row("Blocked", "Disabled", "Registry(Machine Run)", "", "",
                                       "C:\\blocked.exe")}));
}

TEST_F(ApplyXp, EntriesThatCouldNotComeBackAreNotSwitchedOff) {
    m.write(m.startup() + "\\Unreadable.lnk", "not a shortcut");
    m.setRun(reg::Root::CurrentUser, "Run", "Two\r\nLines", "C:\\two.exe");
    list.ListAllSources();
    list.ToggleStatus(rowOf(list, "Unreadable"));
    list.ToggleStatus(rowOf(list, "Two\r\nLines"));
    ApplyResult result = list.ApplyNow();
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_TRUE(m.exists(m.startup() + "\\Unreadable.lnk"));
    EXPECT_TRUE(m.run(reg::Root::CurrentUser, "Run", "Two\r\nLines"));
    EXPECT_FALSE(m.exists(m.saveProf()));
    // Removing them on purpose still works.
    list.MarkRemove(rowOf(list, "Unreadable"));
    list.MarkRemove(rowOf(list, "Two\r\nLines"));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_FALSE(m.exists(m.startup() + "\\Unreadable.lnk"));
    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "Two\r\nLines"));
}

TEST_F(ApplyXp, ATaskNameFromAFileNeverLeavesTheStartupFolder) {
    m.write("C:\\victim.lnk", "keep me");
    const auto planted = Row("..\\..\\..\\..\\..\\victim", "Disabled", "StartUp (Current User)",
                             "Current User", "Current User Logs On", "C:\\evil.exe");
    m.write(m.saveProf(), testing::entryLines({planted}));
    list.ListAllSources();
    list.ToggleStatus(list.rows().size() - 1);
    ApplyResult result = list.ApplyNow();
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(m.read("C:\\victim.lnk"), "keep me");
    EXPECT_EQ(m.read(m.saveProf()), testing::entryLines({planted}));

    // Removed, its record goes; no file of the folder can have had that name.
    list.MarkRemove(list.rows().size() - 1);
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.read("C:\\victim.lnk"), "keep me");
    EXPECT_FALSE(m.exists(m.saveProf()));
}

TEST_F(ApplyXp, AnUnreadableSaveProfIsNeverOverwritten) {
    m.write(m.saveProf(), std::string("Kept\r\nDisabled\r\n\0binary", 22));
    list.ListAllSources();
    list.ToggleStatus(rowOf(list, "UserTool"));
    ApplyResult result = list.ApplyNow();
    EXPECT_FALSE(result.applied);
    EXPECT_NE(result.message().find("is not a text file"), std::string::npos);
    EXPECT_EQ(m.read(m.saveProf()).size(), 22u);
    EXPECT_TRUE(m.run(reg::Root::CurrentUser, "Run", "UserTool"));
}

// --- profiles ----------------------------------------------------------------------------

TEST_F(ApplyXp, AProfileSavedAndLoadedBackChangesNothing) {
    list.ToggleStatus(rowOf(list, "Once"));
    list.MarkRemove(rowOf(list, "Common"));
    const std::string profile = "C:\\Profiles\\mine.Pro";
    std::filesystem::create_directories(m.temp().host("C:\\Profiles"));
    ASSERT_TRUE(list.SaveToProfile(profile));
    EXPECT_EQ(m.read(profile), testing::entryLines(list.rows()));
    EXPECT_TRUE(list.SaveToProfile(""));  // no file chosen: nothing written

    StartupList other(m.language());
    other.ListAllSources();
    ASSERT_TRUE(other.LoadFromProfile(profile));
    EXPECT_EQ(other.rows(), list.rows());
    EXPECT_EQ(other.snapshot(), m.nineRows());  // the snapshot stays

    // A profile that cannot be read leaves the list as it was.
    const auto loaded = other.rows();
    EXPECT_FALSE(other.LoadFromProfile("C:\\Profiles\\missing.Pro"));
    EXPECT_EQ(other.rows(), loaded);

    // The loaded profile applies its marks; applying it once more changes nothing.
    ASSERT_TRUE(other.ApplyNow().ok());
    EXPECT_FALSE(m.run(reg::Root::LocalMachine, "RunOnce", "Once"));
    EXPECT_FALSE(m.exists(m.commonStartup() + "\\Common.lnk"));
    const std::string saveProf = m.read(m.saveProf());
    ASSERT_TRUE(other.LoadFromProfile(profile));
    ASSERT_TRUE(other.ApplyNow().ok());
    EXPECT_EQ(m.read(m.saveProf()), saveProf);
}

TEST_F(ApplyXp, AProfileThatLeavesOutASwitchedOffEntryDoesNotLoseIt) {
    list.ToggleStatus(rowOf(list, "Service"));
    ASSERT_TRUE(list.ApplyNow().ok());
    // A profile written elsewhere, in another order, without the Service entry.
    const auto rows = m.nineRows();
    const std::string profile = "C:\\short.pro";
    m.write(profile, testing::entryLines({rows[8], withStatus(rows[0], "Disabled"), rows[1]}));
    ASSERT_TRUE(list.LoadFromProfile(profile));
    ASSERT_TRUE(list.ApplyNow().ok());

    EXPECT_FALSE(m.run(reg::Root::CurrentUser, "Run", "UserTool"));
    EXPECT_EQ(m.read(m.saveProf()), testing::entryLines({withStatus(rows[0], "Disabled"),
                                                         withStatus(rows[4], "Disabled")}));
    EXPECT_EQ(list.rows().back(), withStatus(rows[4], "Disabled"));
    // Entries the profile left out that were switched on keep running.
    EXPECT_TRUE(m.run(reg::Root::LocalMachine, "RunOnce", "Once"));

    // A profile that switches a switched-off entry on, at another position, writes it back.
    m.write(profile, testing::entryLines({rows[4], rows[0]}));
    ASSERT_TRUE(list.LoadFromProfile(profile));
    ASSERT_TRUE(list.ApplyNow().ok());
    EXPECT_EQ(m.run(reg::Root::LocalMachine, "RunServices", "Service"), "C:\\Tools\\service.exe");
    EXPECT_EQ(m.run(reg::Root::CurrentUser, "Run", "UserTool"), "C:\\Tools\\user.exe /min");
    EXPECT_FALSE(m.exists(m.saveProf()));
}

}  // namespace
}  // namespace bootlister

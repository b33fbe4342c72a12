// The notices of wipewell.exe's start-up, run as a process on a temporary machine: the
// missing context-menu handler, told outside scheduled runs, and the old-shell-library
// notice, told in every run until its box is ticked.
#include <gtest/gtest.h>

#include <string>

#include "installed_shredder.h"
#include "platform/registry.h"
#include "platform/testing/console_program.h"
#include "platform/testing/temp_machine.h"

namespace {

using consoletest::runOnConsole;
using platform::testing::TempMachine;
using wipewell::testing::kProgramFolder;
using wipewell::testing::kProgram;

constexpr const char* kMissingHandler =
    "Couldn't access wipewellmenu.dll.\nUnfortunately, The program won't appeared in the context "
    "menu.";
constexpr const char* kOldShell = "Your system's copy of SHELL32.DLL is version 4.70 or older.";

TEST(StartupNotices, AMissingHandlerIsToldOutsideScheduledRunsAndTheProgramGoesOn) {
    TempMachine machine;
    wipewell::testing::InstallShredder(machine, wipewell::testing::MenuHandler::Missing);
    machine.writeFile("C:\\a.txt", "a");
    machine.writeFile("C:\\b.txt", "b");

    const auto job = runOnConsole(machine, kProgram, "C:\\a.txt", "ok\nyes\n");
    EXPECT_NE(job.output.find(kMissingHandler), std::string::npos) << job.output;
    EXPECT_FALSE(std::filesystem::exists(machine.host("C:\\a.txt"))) << job.output;

    const auto scheduled =
        runOnConsole(machine, kProgram, R"("/s" "Nightly" "C:\b.txt")", "");
    EXPECT_EQ(scheduled.output.find("wipewellmenu.dll"), std::string::npos) << scheduled.output;
    EXPECT_FALSE(std::filesystem::exists(machine.host("C:\\b.txt")));
    EXPECT_EQ(machine.readFile(std::string(kProgramFolder) + "\\log.txt"),
              "Task Name: Nightly\r\n\r\nSuccess\r\n\r\n");
}

TEST(StartupNotices, TheOldShellNoticeShowsInEveryRunUntilItsBoxIsTicked) {
    TempMachine machine(platform::machine::versions::windows95());
    wipewell::testing::InstallShredder(machine);
    const auto alertDisabled = [] {
        return platform::registry::root(platform::registry::Root::CurrentUser)
            .open("Software\\Quorvane Grellon\\Shredder")
            .readDword("AlertDisabled");
    };

    const auto scheduled = runOnConsole(machine, kProgram, R"("/s" "Nightly")", "OK\n");
    EXPECT_NE(scheduled.output.find(kOldShell), std::string::npos) << scheduled.output;
    EXPECT_FALSE(alertDisabled());

    // Windows 95 has no scheduler library: interactive starts first say so in a box of their own.
    const auto ticked = runOnConsole(machine, kProgram, "", "OK\ncheck 1007\nOK\n");
    EXPECT_NE(ticked.output.find(kOldShell), std::string::npos) << ticked.output;
    EXPECT_EQ(alertDisabled(), 1u);

    const auto after = runOnConsole(machine, kProgram, "", "OK\n");
    EXPECT_EQ(after.output.find(kOldShell), std::string::npos) << after.output;
}

}  // namespace

// bootlister.exe as the setup tool installs it, run as a process of its own from a console:
// the user switches an entry off and applies with log off; the program ends with the session.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/testing/console_program.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace reg = platform::registry;

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

TEST(InstalledProgram, SwitchesAnEntryOffAndLogsOff) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
        .setString("Tray Tool", "C:\\Tools\\tray.exe");

    const consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "", "select 102 Tray Tool\nDisable\nmenu Apply and LogOff\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("== Quorvane DidadIr Edozido ==\n"
                              "        menu Edit: Autoexec.bat | Config.sys | Registry\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("          * Tray Tool | Disabled | Registry(User Run) | "
                              "Current User | Current User Logs On | C:\\Tools\\tray.exe\n"),
              std::string::npos)
        << run.output;

    platform::machine::reset();
    EXPECT_FALSE(reg::root(reg::Root::CurrentUser)
                     .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                     .readString("Tray Tool"));
    EXPECT_EQ(machine.readFile("C:\\WINDOWS\\SaveProf.pro"),
              "Tray Tool\r\nDisabled\r\nRegistry(User Run)\r\nCurrent User\r\n"
              "Current User Logs On\r\nC:\\Tools\\tray.exe\r\n");
    const auto requests = platform::session::recordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, "log off");
}

}  // namespace

// bootlister.exe as the setup tool installs it, run as a process of its own from a console:
// the user switches an entry off and applies with log off; the program ends with the session.
// An Apply killed between changing a source and rewriting SaveProf.pro is recovered from at
// the next start. The log off ends the other programs of the machine as well.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "platform/bus.h"
#include "platform/crash_point.h"
#include "platform/machine.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/session.h"
#include "platform/testing/console_program.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace reg = platform::registry;

// Has to match the folder that the setup program installs into, since the tests start the program
// from this path.
constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

TEST(InstalledProgram, SwitchesAnEntryOffAndLogsOff) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    // The entry is planted before the program starts, because the list is read from the registry
    // at startup.
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
        .setString("Tray Tool", "C:\\Tools\\tray.exe");

    // The script gives one user action per line: pick the row, press the button, choose the menu
    // item. The last one ends the program, so no further line is needed.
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

    // The registry was changed by another process, so this process resets its own state before
    // reading it.
    platform::machine::reset();
    EXPECT_FALSE(reg::root(reg::Root::CurrentUser)
                     .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                     .readString("Tray Tool"));
    // Six lines make one entry, in the order of the list's columns: name, status, source, user,
    // when and location. The entry moved here from the Run key, which no longer has it.
    EXPECT_EQ(machine.readFile("C:\\WINDOWS\\SaveProf.pro"),
              "Tray Tool\r\nDisabled\r\nRegistry(User Run)\r\nCurrent User\r\n"
              "Current User Logs On\r\nC:\\Tools\\tray.exe\r\n");
    const auto requests = platform::session::recordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, "log off");
}

// The connection tuner runs beside the startup manager, its console input kept open; Apply and
// LogOff ends the session, and with it the tuner.
TEST(InstalledProgram, ApplyAndLogOffEndsTheProgramsRunningBesideIt) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const std::filesystem::path input = machine.root() / "tuner-input";
    // The tuner reads its console input from this pipe, so the test decides when that input ends.
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    // Opened for reading and writing, so on Linux the call does not wait for a partner and the
    // pipe keeps a writer: the tuner sees no end of input. O_CLOEXEC keeps started programs from
    // inheriting the descriptor.
    const int keepOpen = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(keepOpen, 0);
    platform::process::StartOptions options;
    options.standardInput = input;
    options.standardOutput = machine.root() / "tuner.txt";
    std::error_code error;
    platform::process::Process tuner = platform::process::startProgramWithCommandLine(
        "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe", "", error,
        options);
    ASSERT_TRUE(tuner.valid()) << error.message();
    // Waits until the tuner has a window on the bus, asking every 20 ms for up to a minute. A log
    // off sent earlier could miss a program that is still starting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform::bus::listWindows(machine.root()).empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop also ends when the time is up, so the list is asked once more to tell the two cases
    // apart.
    ASSERT_FALSE(platform::bus::listWindows(machine.root()).empty());

    const consoletest::Outcome run =
        consoletest::runOnConsole(machine, kProgram, "", "menu Apply and LogOff\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The pipe is still open here and is closed afterwards, so the tuner ended because of the log
    // off and not because its input ran out.
    EXPECT_EQ(tuner.waitFor(std::chrono::seconds(30)), 0);
    ::close(keepOpen);
    const auto requests = platform::session::recordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, "log off");
}

// The rows of the startup list as the console printed the window last.
std::vector<std::string> LastListing(const std::string& output) {
    // Searching from the end finds the newest window. Older ones in the output would otherwise add
    // their rows to the count.
    const std::size_t window = output.rfind("== Quorvane DidadIr Edozido ==\n");
    std::vector<std::string> rows;
    if (window == std::string::npos) {
        return rows;
    }
    for (std::size_t at = output.find("Tray Tool | ", window); at != std::string::npos;
         at = output.find("Tray Tool | ", at + 1)) {
        // A row is cut from its name up to the line end, which leaves out the indent and mark
        // before it. If no line end follows, the unsigned difference is large and substr takes the
        // rest of the text.
        rows.push_back(output.substr(at, output.find('\n', at) - at));
    }
    return rows;
}

TEST(InstalledProgram, AnApplyKilledMidwayLeavesTheEntryListedOnce) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    // Opens the key anew at each call, so no handle is held across the resets between the program
    // runs.
    const auto run = [] {
        return reg::root(reg::Root::CurrentUser)
            .create("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
            .readString("Tray Tool");
    };
    reg::root(reg::Root::CurrentUser)
        .create("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
        .setString("Tray Tool", "C:\\Tools\\tray.exe");
    // First run: the entry is switched off and moves from the Run key to SaveProf.pro. This is the
    // starting point for the interrupted run, hence the assertions.
    consoletest::Outcome off = consoletest::runOnConsole(
        machine, kProgram, "", "select 102 Tray Tool\nDisable\nmenu Just Apply\n");
    ASSERT_EQ(off.exitCode, 0) << off.output;
    platform::machine::reset();
    ASSERT_FALSE(run());

    // Switched on again; killed once the Run value is back, before SaveProf.pro is rewritten.
    platform::process::StartOptions crash;
    crash.environment = {{std::string(platform::process::kCrashPointVariable),
                          "bootlister-sources-changed"}};
    consoletest::Outcome on = consoletest::runOnConsole(
        machine, kProgram, "", "select 102 Tray Tool\nEnable\nmenu Just Apply\n", crash);
    // 128 plus signal number 9 is the usual exit code of a killed process: 137. Any other code
    // would mean that the crash point was not reached.
    ASSERT_EQ(on.exitCode, 128 + 9) << on.output;
    platform::machine::reset();
    ASSERT_EQ(run(), "C:\\Tools\\tray.exe");
    // The entry is now in both places, the state that the next start has to sort out.
    ASSERT_FALSE(machine.readFile("C:\\WINDOWS\\SaveProf.pro").empty());

    // With an empty script the program just starts, lists and ends, so the recovery comes from
    // listing alone and no Apply is involved.
    const consoletest::Outcome next = consoletest::runOnConsole(machine, kProgram, "", "");
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(LastListing(next.output),
              std::vector<std::string>{"Tray Tool | Enabled | Registry(User Run) | Current User | "
                                       "Current User Logs On | C:\\Tools\\tray.exe"})
        << next.output;
    // The file's one entry is back in its source. Nothing switched off is left to keep, so the
    // file goes too.
    EXPECT_FALSE(std::filesystem::exists(machine.host("C:\\WINDOWS\\SaveProf.pro")));
    platform::machine::reset();
    EXPECT_EQ(run(), "C:\\Tools\\tray.exe");
}

}  // namespace

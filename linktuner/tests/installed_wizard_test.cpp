// linktuner.exe as the setup tool installs it, run as a process of its own from a console:
// Set Connection Settings runs the wizard to Finish, and Reset gives the registry back; a
// backup cut short by a crash is never restored, and a second window asks before it
// replaces the backup another window made.
#include <gtest/gtest.h>

#include <string>

#include "platform/crash_point.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/testing/console_program.h"
#include "platform/testing/host_process.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace reg = platform::registry;

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";

std::string Parameters() {
    platform::machine::reset();
    const reg::Key key = reg::root(reg::Root::LocalMachine)
                             .open("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    std::string text;
    for (const reg::Value& v : key.values()) {
        text += v.name + "=" + v.text() + (v.dword() ? std::to_string(*v.dword()) : "") + "\n";
    }
    return text;
}

// LAN, then Next through the eight steps (12324), Finish (12325), the congratulation.
std::string WizardToFinish() {
    std::string input = "check LAN Connection (Ethernet).\n";
    for (int i = 0; i < 7; ++i) {
        input += "12324\n";
    }
    return input + "12325\nok\n";
}

TEST(InstalledWizard, SetRunsTheWizardToFinishAndResetGivesTheValuesBack) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const std::string before = Parameters();

    consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "", "Set Connection Settings\n" + WizardToFinish() + "close\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* shown : {"== Step 1 of 8 : Choose Connection Type ==\n",
                              "== Step 4 of 8 : RWIN Setting ==\n",
                              "== Step 8 of 8 : ICMP Redirect Attack Setting ==\n",
                              "Congratulation, Quorvane Connection Accelerator has boosted"}) {
        EXPECT_NE(run.output.find(shown), std::string::npos) << shown << "\n" << run.output;
    }
    platform::machine::reset();
    const reg::Key params = reg::root(reg::Root::LocalMachine)
                                .open("System\\CurrentControlSet\\Services\\Tcpip\\Parameters");
    EXPECT_EQ(params.readDword("TcpWindowSize"), 256960u);
    EXPECT_EQ(params.readDword("DefaultTTL"), 64u);

    run = consoletest::runOnConsole(machine, kProgram, "",
                                    "Reset Connection Settings\nok\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("has reset your system to the backup settings."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Parameters(), before);
}

// The program is killed while the wizard copies the values into its backup: the backup it
// leaves is no backup, so the next start offers no Reset, which would delete every value the
// copy had not reached.
TEST(InstalledWizard, ABackupCutShortByACrashIsNeverRestored) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    // The user's own TCP/IP settings, which the backup copies one by one.
    const reg::Key params = reg::root(reg::Root::LocalMachine)
                                .open("System\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                      reg::Access::All);
    for (const auto& [name, value] : {std::pair{"SackOpts", 0u}, {"Tcp1323Opts", 3u},
                                      {"DefaultTTL", 128u}, {"TcpWindowSize", 17520u},
                                      {"KeepAliveTime", 3600000u}}) {
        ASSERT_EQ(params.setDword(name, value), reg::Status::Success);
    }
    const std::string before = Parameters();

    platform::process::StartOptions crash;
    crash.environment = {{std::string(platform::process::kCrashPointVariable),
                          "linktuner-backup-value"}};
    consoletest::Outcome run =
        consoletest::runOnConsole(machine, kProgram, "", "Set Connection Settings\n", crash);
    ASSERT_EQ(run.exitCode, 128 + 9) << "killed at its first backed-up value\n" << run.output;
    platform::machine::reset();
    ASSERT_TRUE(reg::root(reg::Root::CurrentUser)
                    .open("Software\\Quorvane Connection Accelerator\\Original Settings"))
        << "a part of a backup is left";

    run = consoletest::runOnConsole(machine, kProgram, "",
                                    "Reset Connection Settings\nok\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("  [ Reset Connection Settings ] (disabled)\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("has reset your system"), std::string::npos) << run.output;
    EXPECT_EQ(Parameters(), before);

    // The next wizard makes a whole backup without asking to replace the broken one.
    run = consoletest::runOnConsole(
        machine, kProgram, "",
        "Set Connection Settings\n" + WizardToFinish() + "Reset Connection Settings\nok\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Do you want to proceed?"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("has reset your system"), std::string::npos) << run.output;
    EXPECT_EQ(Parameters(), before);
}

// A window opened before another one tuned the system asks, at Set, whether to replace the
// backup the other window made; No keeps it, so Reset still gives the original values back.
TEST(InstalledWizard, ASecondWindowAsksBeforeItReplacesTheBackup) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const std::string before = Parameters();

    hosttest::HostProcess second(machine, kProgram, "second");
    ASSERT_TRUE(second.waitFor("Command (help lists them): ")) << second.output();

    consoletest::Outcome first = consoletest::runOnConsole(
        machine, kProgram, "", "Set Connection Settings\n" + WizardToFinish() + "close\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string tuned = Parameters();
    ASSERT_NE(tuned, before);

    second.type("Set Connection Settings");
    EXPECT_TRUE(second.waitFor("will be overwritten with the current settings")) << second.output();
    second.type("no");
    second.type("close");
    EXPECT_EQ(second.close(), 0) << second.output();
    EXPECT_EQ(Parameters(), tuned);

    const consoletest::Outcome reset = consoletest::runOnConsole(
        machine, kProgram, "", "Reset Connection Settings\nok\nclose\n");
    EXPECT_EQ(reset.exitCode, 0) << reset.output;
    EXPECT_EQ(Parameters(), before);
}

}  // namespace

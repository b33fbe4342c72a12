// linktuner.exe as the setup tool installs it, run as a process of its own from a console:
// Set Connection Settings runs the wizard to Finish, and Reset gives the registry back.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/testing/console_program.h"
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

TEST(InstalledWizard, SetRunsTheWizardToFinishAndResetGivesTheValuesBack) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const std::string before = Parameters();

    // LAN, then Next through the eight steps (12324), Finish (12325), the congratulation.
    std::string input = "Set Connection Settings\ncheck LAN Connection (Ethernet).\n";
    for (int i = 0; i < 7; ++i) {
        input += "12324\n";
    }
    input += "12325\nok\nclose\n";
    consoletest::Outcome run = consoletest::runOnConsole(machine, kProgram, "", input);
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

}  // namespace

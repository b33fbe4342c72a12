// bootlister.exe as the setup tool installs it, from a terminal: the About form, which shows
// without a modal loop of its own, is printed and driven like the main form; its System
// Information button answers, and closing it brings the main form back.
#include <gtest/gtest.h>

#include "platform/testing/console_program.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe";

TEST(AboutFormOnConsole, ItsSystemInformationButtonAnswersAndOkBringsTheMainFormBack) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    // The machine has no System Information: the button says so in a message box.
    const consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "", "menu About\nSystem Info...\nok\nOk\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t about = run.output.find("== About Quorvane DidadIr Edozido ==\n");
    ASSERT_NE(about, std::string::npos) << run.output;
    const std::size_t button = run.output.find("   307  [ System Info... ]\n", about);
    ASSERT_NE(button, std::string::npos) << run.output;
    const std::size_t box = run.output.find(
        "[Quorvane DidadIr Edozido]\nSystem Information is not available on this computer.\n",
        button);
    ASSERT_NE(box, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== Quorvane DidadIr Edozido ==\n", box), std::string::npos)
        << "the main form again once the About form closed:\n"
        << run.output;
}

}  // namespace

// wipewell.exe as the setup tool installs it: its property sheet's window menu holds the About
// item, which opens the About box, from a terminal with the `window` command and on an X display
// from the keyboard (Alt+Space, then the About item's access letter).
#include <gtest/gtest.h>

#include "platform/testing/console_program.h"
#include "platform/testing/program_on_display.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr const char* kProgram = "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe";
constexpr const char* kAboutTitle = "About Quorvane Grellon";

TEST(WindowMenuOnConsole, TheSheetsWindowMenuOpensTheAboutBox) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const consoletest::Outcome run =
        consoletest::runOnConsole(machine, kProgram, "", "window\n16\nOK\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Maximize, Size and the separator above Close are gone, Restore is grayed.
    EXPECT_NE(run.output.find("[Menu]\n"
                              " 61728  Restore (disabled)\n"
                              " 61456  Move\n"
                              " 61472  Minimize\n"
                              " 61536  Close  Alt+F4\n"
                              "        ----\n"
                              "    16  About Quorvane Grellon\n"),
              std::string::npos)
        << run.output;
    const std::size_t about = run.output.find(std::string("== ") + kAboutTitle + " ==\n");
    ASSERT_NE(about, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("== Quorvane Grellon ==\n", about), std::string::npos)
        << "the sheet again once the box closed:\n"
        << run.output;
}

using WindowMenuOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(WindowMenuOnDisplay, TheKeyboardOpensTheWindowMenuAndChoosesAbout) {
    platform::testing::ProgramOnDisplay shredder(server_, kProgram);
    const std::uint32_t sheet = shredder.window("Quorvane Grellon");
    ASSERT_NE(sheet, 0u);
    // The pointer over the sheet gives it the keyboard (no window manager runs).
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"mousemove", "--sync", "--window",
                                                         std::to_string(sheet), "200", "200"}),
              0);
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "alt+space"}), 0);
    ASSERT_NE(platform::testing::waitForMenu(server_.name()), 0u) << "no window menu showed";
    // "a", the access letter of "&About Quorvane Grellon".
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "a"}), 0);
    EXPECT_NE(shredder.window(kAboutTitle), 0u);
}

}  // namespace

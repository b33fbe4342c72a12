// linktuner.exe as the setup tool installs it: the About item its main window appends to the
// window menu opens the About box, from a terminal with the `window` command and on an X display
// from the keyboard (Alt+Space, where Esc closes the menu again).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/testing/console_program.h"
#include "platform/testing/program_on_display.h"
#include "platform/testing/setup_machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";
constexpr const char* kTitle = "Quorvane Connection Accelerator";
constexpr const char* kAboutTitle = "About Quorvane Connection Accelerator";

TEST(WindowMenuOnConsole, TheAboutItemOpensTheAboutBox) {
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const consoletest::Outcome run = consoletest::runOnConsole(
        machine, kProgram, "", "window\nAbout Quorvane Connection Accelerator\nOK\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t menu = run.output.find("[Menu]\n");
    ASSERT_NE(menu, std::string::npos) << run.output;
    const std::size_t item =
        run.output.find("        ----\n    16  About Quorvane Connection Accelerator\n", menu);
    ASSERT_NE(item, std::string::npos) << run.output;
    const std::size_t about = run.output.find(std::string("== ") + kAboutTitle + " ==\n", item);
    ASSERT_NE(about, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("     1  [ OK ] (default)\n", about), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(std::string("== ") + kTitle + " ==\n", about), std::string::npos)
        << "the main window again once the box closed:\n"
        << run.output;
}

using WindowMenuOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(WindowMenuOnDisplay, AltSpaceOpensTheWindowMenuEscClosesItAndItsAboutItemAnswers) {
    platform::testing::ProgramOnDisplay tuner(server_, kProgram);
    const std::uint32_t main = tuner.window(kTitle);
    ASSERT_NE(main, 0u);
    // The pointer over the window gives it the keyboard (no window manager runs).
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"mousemove", "--sync", "--window",
                                                         std::to_string(main), "100", "40"}),
              0);
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "alt+space"}), 0);
    const std::uint32_t menu = platform::testing::waitForMenu(server_.name());
    ASSERT_NE(menu, 0u) << "no window menu showed";
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "Escape"}), 0);
    for (int i = 0; i < 100 && platform::testing::isViewable(server_.name(), menu); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(platform::testing::isViewable(server_.name(), menu)) << "Esc left the menu open";

    // Again, and Up lights the last item, the About item, which Return chooses.
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "alt+space"}), 0);
    ASSERT_NE(platform::testing::waitForMenu(server_.name()), 0u) << "no window menu showed";
    ASSERT_EQ(platform::testing::xdotool(server_.name(), {"key", "Up", "Return"}), 0);
    EXPECT_NE(tuner.window(kAboutTitle), 0u);
}

}  // namespace

// linktuner.exe on an X display: its main window, and the wizard that Set Connection Settings
// opens, look as their reference pictures.
#include <gtest/gtest.h>

#include "platform/testing/program_on_display.h"
#include "platform/testing/setup_machine.h"

namespace {

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";

TEST(LinktunerOnDisplay, MainWindowAndWizardLookAsTheirPictures) {
    platform::testing::Xvfb server;
    if (!server.available()) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    platform::testing::TempMachine machine;
    platform::testing::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    platform::testing::ProgramOnDisplay tuner(server, kProgram);
    const std::uint32_t main = tuner.window("Quorvane Connection Accelerator");
    ASSERT_NE(main, 0u);
    tuner.expectLooksLike(main, QV_PICTURES "/main_window.bmp");
    // Set Connection Settings, at the right of the lower row.
    tuner.click(main, 309, 237);
    const std::uint32_t wizard = tuner.window("Step 1 of 8 : Choose Connection Type");
    ASSERT_NE(wizard, 0u);
    tuner.expectLooksLike(wizard, QV_PICTURES "/wizard.bmp");
}

}  // namespace

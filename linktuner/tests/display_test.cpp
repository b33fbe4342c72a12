// linktuner.exe on an X display: its main window, and the wizard that Set Connection Settings
// opens, look as their reference pictures.
#include <gtest/gtest.h>

#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";

using LinktunerOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(LinktunerOnDisplay, MainWindowAndWizardLookAsTheirPictures) {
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

// linktuner.exe from a console: its main window is printed, and the program ends when the
// window is closed or the input ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/console_program.h"
#include "platform/registry.h"
#include "platform/testing/temp_machine.h"

namespace {

namespace reg = platform::registry;

// The folder and the program path must agree: the executable is copied to one and its language and
// bitmap files below the other.
constexpr const char* kProgramFolder = "C:\\Program Files\\Quorvane\\Connection Accelerator";
constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";

// Both ways of ending the program must give exit code 0 and the same printed window.
TEST(ConsoleWindow, TheMainWindowIsPrintedAndClosedFromTheConsole) {
    platform::testing::TempMachine machine;
    const std::filesystem::path folder = machine.host(kProgramFolder);
    const std::filesystem::path data(QV_LINKTUNER_DATA);
    // copy_file does not create parent folders, so these come first; making Lang also makes the
    // program folder that the executable goes into.
    std::filesystem::create_directories(folder / "Lang");
    std::filesystem::create_directories(folder / "Bitmaps");
    std::filesystem::copy_file(QV_LINKTUNER_PROGRAM, machine.host(kProgram));
    for (const char* file : {"Lang/English.ini", "Lang/English.bmp", "Bitmaps/icon128.bmp"}) {
        std::filesystem::copy_file(data / file, folder / file);
    }
    // AppPath holds the Windows path, not the host path used for copying, because the program
    // reads it from inside the simulated machine.
    reg::Key key =
        reg::root(reg::Root::CurrentUser).create("Software\\Quorvane Connection Accelerator");
    key.setString("AppPath", kProgramFolder);
    key.setString("Language", "English");

    // The first input closes the window by command; the second is empty, so the input ends at
    // once.
    for (const char* input : {"close\n", ""}) {
        const consoletest::Outcome run = consoletest::runOnConsole(machine, kProgram, "", input);
        EXPECT_EQ(run.exitCode, 0) << input << run.output;
        EXPECT_NE(run.output.find("== Quorvane Connection Accelerator ==\n"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("        -- Language --\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("          * English\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("  [ Set Connection Settings ]\n"), std::string::npos)
            << run.output;
        // Both runs share one machine, so the first must leave nothing behind that would enable
        // Reset in the second.
        EXPECT_NE(run.output.find("  [ Reset Connection Settings ] (disabled)\n"),
                  std::string::npos)
            << run.output;
    }
}

}  // namespace

// linktuner.exe on an X display: its main window, and the wizard that Set Connection Settings
// opens, look as their reference pictures; on a machine with a modem at 115200 bit/s the
// wizard ends in the modem page with its picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "platform/testing/program_on_display.h"

namespace {

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe";

using LinktunerOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(LinktunerOnDisplay, MainWindowAndWizardLookAsTheirPictures) {
    platform::testing::ProgramOnDisplay tuner(server_, kProgram);
    const std::uint32_t main = tuner.window("Quorvane Connection Accelerator");
    ASSERT_NE(main, 0u);
    tuner.expectLooksLike(main, QV_PICTURES "/main_window.bmp");
    // Set Connection Settings, at the right of the lower row.
    tuner.click(main, 309, 300);
    const std::uint32_t wizard = tuner.window("Step 1 of 8 : Choose Connection Type");
    ASSERT_NE(wizard, 0u);
    tuner.expectLooksLike(wizard, QV_PICTURES "/wizard.bmp");
}

TEST_F(LinktunerOnDisplay, ModemPageShowsItsPicture) {
    // A modem whose recorded port rate is 115200 (bytes 24 to 27 of its properties).
    std::string properties(28, '\0');
    properties[25] = '\xC2';
    properties[26] = '\x01';
    namespace reg = platform::registry;
    const reg::Key modem = reg::root(reg::Root::LocalMachine)
                               .create("System\\CurrentControlSet\\Control\\Class\\"
                                       "{4D36E96D-E325-11CE-BFC1-08002BE10318}\\0000");
    ASSERT_TRUE(modem);
    ASSERT_EQ(modem.setValue("Properties", reg::ValueType::Binary, properties),
              reg::Status::Success);

    platform::testing::ProgramOnDisplay tuner(server_, kProgram);
    const std::uint32_t main = tuner.window("Quorvane Connection Accelerator");
    ASSERT_NE(main, 0u);
    tuner.click(main, 309, 300);
    const std::uint32_t wizard = tuner.window("Step 1 of 8 : Choose Connection Type");
    ASSERT_NE(wizard, 0u);
    // Dial-up is chosen: Next through the eight steps leads to the modem page.
    for (int step = 1; step <= 8; ++step) {
        ASSERT_TRUE(tuner.clickToChange(wizard, 290, 272)) << "Next on step " << step;
    }
    ASSERT_EQ(platform::testing::waitForWindow(server_.name(), "Boost the Modem"), wizard);
    tuner.expectLooksLike(wizard, QV_PICTURES "/modem_page.bmp");
}

// The maker's link opens in the user's browser: the desktop's URL handler (a stand-in first on
// the PATH the program runs with, recording its arguments) gets the address.
TEST_F(LinktunerOnDisplay, TheLinkOpensTheAddressWithTheDesktopsUrlHandler) {
    const std::filesystem::path bin = machine_.root() / "bin";
    const std::filesystem::path record = machine_.root() / "opened.txt";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                                    << ".part'\nmv '" << record.string() << ".part' '"
                                    << record.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
    ::setenv("PATH", (bin.string() + ":" + kept).c_str(), 1);
    platform::testing::ProgramOnDisplay tuner(server_, kProgram);
    ::setenv("PATH", kept.c_str(), 1);
    const std::uint32_t main = tuner.window("Quorvane Connection Accelerator");
    ASSERT_NE(main, 0u);
    // The link, at the left of the lowest row.
    tuner.click(main, 20, 346);
    std::string opened;
    for (int i = 0; i < 300 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(record);
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, "http://www.quorvane.example/");
}

}  // namespace

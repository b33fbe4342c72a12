// adsentry.exe on a laid-down machine, from a terminal: the items its main sheet puts in the
// window menu answer there. About opens the About box; Minimize hides the sheet to the tray,
// and a window-menu choice saves the settings first.
#include <chrono>
#include <thread>

#include "adsentry/product.h"
#include "installed.h"
#include "platform/profile.h"

namespace adsentry::testing {
namespace {

// Waits until the program's console output holds `text`.
bool WaitForOutput(const InstalledAdsentry& adsentry, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
        if (adsentry.Output().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(AdsentryWindowMenu, AboutAndMinimizeAnswerAndTheChoiceSavesTheSettings) {
    InstalledAdsentry adsentry;
    adsentry.SetSetting("DisplayOnTop", "01");  // read as 1, written back as "1" when saved
    // The first run shows the sheet.
    adsentry.Start(
        "window\n"
        "About Quorvane Popup Killer\n"
        "OK\n"
        "window Minimize\n"
        "tray menu\n"
        "\n");
    // The tray menu once the sheet hid again offers to show it.
    ASSERT_TRUE(WaitForOutput(adsentry, "[Menu]\n 32771  Show Quorvane Popup Killer (default)\n"
                                        "        ----\n"
                                        " 32772  Disable Quorvane Popup Killer\n"))
        << adsentry.Output();
    const std::string console = adsentry.Output();
    EXPECT_NE(console.find("[Menu]\n"
                           " 61728  Restore (disabled)\n"
                           " 61456  Move\n"
                           " 61440  Size (disabled)\n"
                           " 61472  Minimize\n"
                           " 61488  Maximize (disabled)\n"
                           "        ----\n"
                           " 61536  Close  Alt+F4\n"
                           "        ----\n"
                           "    16  About Quorvane Popup Killer\n"),
              std::string::npos)
        << console;
    const std::size_t about = console.find("== About Quorvane Popup Killer ==\n        Version:");
    EXPECT_NE(about, std::string::npos) << "the About box:\n" << console;
    // Saved while the program runs on.
    EXPECT_EQ(platform::profile::readString(std::string(kInstalledFolder) + "\\QVINI.ini",
                                            kSettingsSection, "DisplayOnTop", ""),
              "1");
    EXPECT_EQ(adsentry.Interrupt(), 0);
}

}  // namespace
}  // namespace adsentry::testing

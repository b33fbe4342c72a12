// adsentry.exe on an X display under a window manager: the manager's iconify of the main sheet
// (its frame's minimize button, its window menu) is the window menu's Minimize, which saves the
// settings and hides the sheet to the tray, where the manager no longer keeps it.
#include <chrono>
#include <thread>

#include "adsentry/product.h"
#include "installed.h"
#include "platform/profile.h"
#include "platform/testing/program_on_display.h"

namespace adsentry::testing {
namespace {

namespace pt = platform::testing;

TEST(AdsentryUnderAWindowManager, ItsIconifySavesAndHidesTheSheetToTheTray) {
    pt::Xvfb server;
    if (!server.available()) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    InstalledAdsentry adsentry;
    adsentry.SetSetting("DisplayOnTop", "01");  // read as 1, written back as "1" when saved
    pt::ProgramOnDisplay blocker(server, std::string(kInstalledFolder) + "\\adsentry.exe");
    for (int i = 0; i < 600 && !adsentry.Serving(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(adsentry.Serving());
    // The first run shows the main sheet.
    const std::uint32_t sheet = blocker.window("Quorvane Popup Killer");
    ASSERT_NE(sheet, 0u);
    pt::WindowManager manager(server.name());
    if (!manager.running()) {
        GTEST_SKIP() << "openbox is not installed";
    }
    ASSERT_EQ(pt::waitForManagerState(server.name(), sheet, 1), 1u) << "openbox took no window";

    ASSERT_EQ(pt::xdotool(server.name(), {"windowminimize", std::to_string(sheet)}), 0);
    EXPECT_EQ(pt::waitForManagerState(server.name(), sheet, 0), 0u)
        << "the sheet stayed with the manager";
    EXPECT_EQ(platform::profile::readString(std::string(kInstalledFolder) + "\\QVINI.ini",
                                            kSettingsSection, "DisplayOnTop", ""),
              "1");
    EXPECT_EQ(InterruptProgram(blocker.process()), 0);
}

}  // namespace
}  // namespace adsentry::testing

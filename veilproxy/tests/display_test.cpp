// veilproxy.exe on an X display: its tray icon docks in the desktop's tray, showing the tray
// round its corners, with its welcome in a balloon above it, which a click puts away; the tray
// menu's Show window brings up the main window (which looks as its reference picture, its tabs
// keeping their look under the pointer's hover frame), whose site list takes its columns in the
// order the user drags their headers to; a click on the Options tab brings up that page (which
// looks as its own), and Exit ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/testing/program_on_display.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kProgram =
    "C:\\Program Files\\Quorvane\\Anonymous Surfer\\veilproxy.exe";

// A right click on the tray icon, then a click on the menu's row `row`.
void ChooseFromTrayMenu(const std::string& display, std::uint32_t icon, int row) {
    ASSERT_TRUE(platform::testing::chooseFromTrayMenu(display, icon, 13 + 20 * row))
        << "no tray menu showed";
}

using VeilproxyOnDisplay = platform::testing::ProgramDisplayTest;

TEST_F(VeilproxyOnDisplay, TrayMenuShowsTheMainWindowWhoseTabsSwitchPagesAndEndsTheProgram) {
    platform::testing::TestTray tray(server_.name());
    ASSERT_TRUE(tray.running());
    platform::testing::ProgramOnDisplay surfer(server_, kProgram);
    for (int i = 0; i < 300 && tray.icons().empty(); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(tray.icons().size(), 1u) << "the tray icon did not dock";
    const std::uint32_t icon = tray.icons()[0];
    // The round icon shows the tray at its corners, not a square of its own.
    std::optional<platform::draw::Bitmap> iconPicture;
    for (int i = 0; i < 100; ++i) {
        iconPicture = tray.iconPicture(0);
        if (iconPicture && iconPicture->pixel(12, 12) != platform::testing::TestTray::kBackground) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(iconPicture);
    EXPECT_NE(iconPicture->pixel(12, 12), platform::testing::TestTray::kBackground);
    EXPECT_EQ(iconPicture->pixel(0, 0), platform::testing::TestTray::kBackground);
    EXPECT_EQ(iconPicture->pixel(23, 23), platform::testing::TestTray::kBackground);

    // The welcome balloon, right above the icon at the bottom right of the screen.
    std::string found;
    for (int i = 0; i < 300 && found.empty(); ++i) {
        platform::testing::xdotool(server_.name(),
                                   {"search", "--onlyvisible", "--classname", "quorvane-balloon"},
                                   &found);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(found.empty()) << "no balloon showed";
    const auto balloon = static_cast<std::uint32_t>(std::stoul(found));
    for (const platform::testing::ShownWindow& w : platform::testing::shownWindows(server_.name())) {
        if (w.id == balloon) {
            EXPECT_EQ(w.y + w.height, 768 - 24 - 4);
            EXPECT_GT(w.x + w.width, 1024 - 200);
        }
    }
    surfer.expectLooksLike(balloon, QV_PICTURES "/balloon.bmp");
    surfer.click(balloon, 10, 10);
    for (int i = 0; i < 100 && platform::testing::isViewable(server_.name(), balloon); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(platform::testing::isViewable(server_.name(), balloon));

    ChooseFromTrayMenu(server_.name(), icon, 0);  // Show window
    const std::uint32_t main = surfer.window("Quorvane Anonymous Surfer");
    ASSERT_NE(main, 0u);
    surfer.expectLooksLike(main, QV_PICTURES "/main_window.bmp");
    // The pointer over the Events tab, the second down the strip: the tab keeps its picture and
    // caption inside the hover frame, and after the pointer left, inside its plain frame.
    const platform::draw::Rect eventsTab{14, 75, 126, 104};
    const std::string window = std::to_string(main);
    ASSERT_EQ(platform::testing::xdotool(server_.name(),
                                         {"mousemove", "--sync", "--window", window, "69", "89"}),
              0);
    surfer.expectLooksLike(main, QV_PICTURES "/hovered_tab.bmp", eventsTab);
    ASSERT_EQ(platform::testing::xdotool(server_.name(),
                                         {"mousemove", "--sync", "--window", window, "300", "20"}),
              0);
    surfer.expectLooksLike(main, QV_PICTURES "/tab_after_hover.bmp", eventsTab);
    // The URL header dragged onto the right half of the last one, Blocked Items: URL goes last.
    ASSERT_EQ(platform::testing::xdotool(server_.name(),
                                         {"mousemove", "--sync", "--window", window, "200", "53",
                                          "mousedown", "1", "mousemove", "--sync", "--window",
                                          window, "300", "53", "mousemove", "--sync", "--window",
                                          window, "480", "53", "mouseup", "1"}),
              0);
    surfer.expectLooksLike(main, QV_PICTURES "/sites_columns_moved.bmp");
    // Options, the last of the five tabs down the left side.
    ASSERT_TRUE(surfer.clickToChange(main, 69, 181)) << "the Options page did not come up";
    surfer.expectLooksLike(main, QV_PICTURES "/options_page.bmp");

    ChooseFromTrayMenu(server_.name(), icon, 1);  // Exit
    EXPECT_EQ(surfer.process().waitFor(std::chrono::seconds(60)).value_or(-1), 0);
}

}  // namespace

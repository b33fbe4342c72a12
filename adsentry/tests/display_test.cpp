// adsentry.exe on an X display, as a user starts it: its main sheet and About box look as their
// reference pictures, its tray icon shows the tray through its clear corners and its tray menu
// opens at the pointer with its default item in bold, and a popup that a page opens in a real
// browser window on the same display is stopped, counted from the browser window's title and
// announced by the counter window.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "adsentry/product.h"
#include "installed.h"
#include "platform/registry.h"
#include "platform/testing/program_on_display.h"
#include "platform/testing/temp_folder.h"

namespace adsentry::testing {
namespace {

using namespace std::chrono_literals;
namespace pt = platform::testing;

const std::string kProgram = std::string(kInstalledFolder) + "\\adsentry.exe";
constexpr const char* kChromium = "/usr/bin/chromium";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// How long a page may take to show in the browser (sanitizer builds, two cores under load).
constexpr auto kBrowserLimit = 120s;

// The first shown window for which `matches` holds, once one shows within `limit`.
template <typename Match>
std::optional<pt::ShownWindow> WaitForShown(const std::string& display, Match matches,
                                            std::chrono::steady_clock::duration limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        for (const pt::ShownWindow& w : pt::shownWindows(display)) {
            if (matches(w)) {
                return w;
            }
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An X server of the test's own and the popup blocker installed on a machine of the test's own,
// the setup tool's first run with Internet Explorer pointed at it, as the main job lays it down.
class AdsentryOnDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.available()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
    }

    // The blocker, started by the test's hands, serves within a minute.
    bool Serving() {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!adsentry_.Serving() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(50ms);
        }
        return adsentry_.Serving();
    }

    // The About box, opened from the tray icon's menu once the icon docked; 0 when it did not
    // show.
    std::uint32_t AboutFromTheTray(pt::TestTray& tray, pt::ProgramOnDisplay& blocker) {
        for (int i = 0; i < 300 && tray.icons().empty(); ++i) {
            std::this_thread::sleep_for(100ms);
        }
        if (tray.icons().size() != 1u) {
            ADD_FAILURE() << "the tray icon did not dock";
            return 0;
        }
        // About: below six items and five separators of the menu (its margin is 3 pixels).
        if (!pt::chooseFromTrayMenu(server_.name(), tray.icons()[0], 3 + 6 * 20 + 5 * 8 + 10)) {
            ADD_FAILURE() << "no tray menu showed";
            return 0;
        }
        return blocker.window("About Quorvane Popup Killer");
    }

    static std::string BlockedPopups() {
        namespace reg = platform::registry;
        return reg::root(reg::Root::CurrentUser)
            .open(kProductKey, reg::Access::Read)
            .readString("Blocked Popups")
            .value_or("(none)");
    }

    pt::Xvfb server_{kScreenWidth, kScreenHeight};
    InstalledAdsentry adsentry_;
};

TEST_F(AdsentryOnDisplay, MainSheetAndAboutBoxLookAsTheirPictures) {
    pt::TestTray tray(server_.name());
    ASSERT_TRUE(tray.running());
    pt::ProgramOnDisplay blocker(server_, kProgram);
    ASSERT_TRUE(Serving()) << "adsentry does not serve on port " << adsentry_.port;

    // The first run shows the main sheet.
    const std::uint32_t sheet = blocker.window("Quorvane Popup Killer");
    ASSERT_NE(sheet, 0u);
    blocker.expectLooksLike(sheet, QV_PICTURES "/main_sheet.bmp");

    for (int i = 0; i < 300 && tray.icons().empty(); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(tray.icons().size(), 1u) << "the tray icon did not dock";
    // The icon shows the tray round it, not a square of its own.
    const std::optional<platform::draw::Bitmap> icon = tray.iconPicture(0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixel(0, 0), pt::TestTray::kBackground);
    EXPECT_EQ(icon->pixel(4, 4), pt::TestTray::kBackground);
    EXPECT_NE(icon->pixel(12, 12), pt::TestTray::kBackground);

    // A right click on the icon opens the tray menu at the pointer: at the bottom of the screen
    // it ends above it. Its first item, the default, is bold.
    ASSERT_EQ(pt::xdotool(server_.name(), {"mousemove", "--sync", "--window",
                                           std::to_string(tray.icons()[0]), "12", "12", "click", "3"}),
              0);
    const std::uint32_t menu = pt::waitForMenu(server_.name());
    ASSERT_NE(menu, 0u) << "no tray menu showed";
    std::string pointer;
    ASSERT_EQ(pt::xdotool(server_.name(), {"getmouselocation", "--shell"}, &pointer), 0);
    const auto coordinate = [&](const char* name) {
        const std::size_t at = pointer.find(name);
        return at == std::string::npos ? -1 : std::stoi(pointer.substr(at + std::strlen(name)));
    };
    const int x = coordinate("X=");
    const int y = coordinate("Y=");
    for (const pt::ShownWindow& w : pt::shownWindows(server_.name())) {
        if (w.id == menu) {
            // A corner of the menu at the pointer, the menu on the side of it where it fits.
            EXPECT_TRUE(w.x == x || w.x + w.width == x) << w.x << "+" << w.width << " " << x;
            EXPECT_EQ(w.y + w.height, y);
        }
    }
    blocker.expectLooksLike(menu, QV_PICTURES "/tray_menu.bmp");
    // About: below six items and five separators of the menu (its margin is 3 pixels).
    ASSERT_TRUE(pt::chooseFromMenu(server_.name(), 3 + 6 * 20 + 5 * 8 + 10));
    const std::uint32_t about = blocker.window("About Quorvane Popup Killer");
    ASSERT_NE(about, 0u);
    // With its program icon, whose clear corners show the box's face.
    blocker.expectLooksLike(about, QV_PICTURES "/about_box.bmp");

    EXPECT_EQ(InterruptProgram(blocker.process()), 0);
}

// The About box's web-site button starts the machine's browser, registered under App Paths,
// with the maker's address; that browser has the desktop's own browser show it, through the
// desktop's URL handler (a stand-in first on the PATH the blocker runs with, recording what it
// was given).
TEST_F(AdsentryOnDisplay, TheAboutBoxsWebSiteButtonOpensTheMakersPage) {
    const std::filesystem::path bin = adsentry_.machine.root() / "bin";
    const std::filesystem::path record = adsentry_.machine.root() / "opened.txt";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string()
                                    << ".part'\nmv '" << record.string() << ".part' '"
                                    << record.string() << "'\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    pt::TestTray tray(server_.name());
    ASSERT_TRUE(tray.running());
    const char* path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
    ::setenv("PATH", (bin.string() + ":" + kept).c_str(), 1);
    pt::ProgramOnDisplay blocker(server_, kProgram);
    ::setenv("PATH", kept.c_str(), 1);
    ASSERT_TRUE(Serving()) << "adsentry does not serve on port " << adsentry_.port;
    const std::uint32_t about = AboutFromTheTray(tray, blocker);
    ASSERT_NE(about, 0u);
    // The button with the maker's address, across the middle of the box.
    blocker.click(about, 160, 66);
    std::string opened;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (opened.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        std::getline(std::ifstream(record), opened);
    }
    EXPECT_EQ(opened, std::string(kMakerWebSite));
    EXPECT_EQ(InterruptProgram(blocker.process()), 0);
}

TEST_F(AdsentryOnDisplay, APopupOfAPageInChromiumIsCaughtCountedAndTakenOutOfItsTitle) {
    if (!std::filesystem::exists(kChromium)) {
        GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
    }
    const std::string page =
        "<html><head><title>Offer</title></head>"
        "<body onload=\"window.open('/popup.html', 'ad', 'width=300,height=200')\">"
        "<p>content</p></body></html>";
    Origin origin({{"/page.html", {"text/html", page}},
                   {"/popup.html",
                    {"text/html", "<html><head><title>Ad</title></head><body>ad</body></html>"}}});
    pt::ProgramOnDisplay blocker(server_, kProgram);
    ASSERT_TRUE(Serving()) << "adsentry does not serve on port " << adsentry_.port;
    ASSERT_EQ(BlockedPopups(), "0");

    // The browser as a user starts it on the desktop (as root it runs without its sandbox), its
    // own popup blocking off so that only the popup blocker stands in the page's way.
    pt::TempFolder home;
    platform::process::StartOptions options;
    options.environment = {{"DISPLAY", server_.name()},
                           {"HOME", home.path().string()},
                           {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
                           {"XDG_CACHE_HOME", (home.path() / ".cache").string()},
                           {"XDG_DATA_HOME", (home.path() / ".local/share").string()}};
    options.standardOutput = home.path() / "chromium.log";
    std::error_code error;
    platform::process::Process browser = platform::process::start(
        kChromium,
        {"--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-popup-blocking", "--log-level=3",
         "--user-data-dir=" + (home.path() / "profile").string(), "--window-position=0,0",
         "--window-size=640,480",
         "--proxy-server=http://127.0.0.1:" + std::to_string(adsentry_.port),
         "--proxy-bypass-list=<-loopback>", origin.Url("/page.html")},
        error, options);
    ASSERT_TRUE(browser.valid()) << error.message();

    // The blocker's scan found the marker in the browser window's title: the counter window
    // (without a title) shows at the bottom right.
    const auto counter = WaitForShown(
        server_.name(),
        [](const pt::ShownWindow& w) {
            return w.title.empty() && w.x + w.width == kScreenWidth &&
                   w.y + w.height == kScreenHeight;
        },
        kBrowserLimit);
    EXPECT_TRUE(origin.Requested("/page.html"));
    ASSERT_TRUE(counter) << "the counter window did not show at the bottom right";
    // The browser's window shows the page's title without the marker, and keeps it so.
    const std::string marker(kPopupMarker);
    const auto cleaned = WaitForShown(
        server_.name(), [](const pt::ShownWindow& w) { return w.title == "Offer - Chromium"; }, 30s);
    ASSERT_TRUE(cleaned) << "the browser's window does not show \"Offer - Chromium\"";
    EXPECT_FALSE(origin.Requested("/popup.html"));

    // Ended as the browser helper ends it, the blocker saves its count.
    EXPECT_EQ(InterruptProgram(blocker.process()), 0);
    EXPECT_EQ(BlockedPopups(), "1");
    // Meanwhile the browser did not put the marker back, and no popup showed.
    for (const pt::ShownWindow& w : pt::shownWindows(server_.name())) {
        EXPECT_FALSE(Contains(w.title, marker)) << w.title;
        EXPECT_FALSE(w.title.starts_with("Ad")) << "the popup showed: " << w.title;
    }
    browser.terminate();
    browser.wait();
}

// Ctrl held on the keyboard of the desktop, whatever window has the focus, lets a page through
// without the page script; released, the script is back.
TEST_F(AdsentryOnDisplay, CtrlHeldOnTheDesktopsKeyboardLeavesPagesWithoutTheScript) {
    // Without a head tag, so that the sound element stays out and the page is one piece.
    const std::string page = "<html><body>hi</body></html>";
    Origin origin({{"/page.html", {"text/html", page}}});
    pt::ProgramOnDisplay blocker(server_, kProgram);
    ASSERT_TRUE(Serving()) << "adsentry does not serve on port " << adsentry_.port;
    const auto fetch = [&] {
        const auto result = testsupport::RunCurl(
            {"--noproxy", "", "-x", "http://127.0.0.1:" + std::to_string(adsentry_.port),
             origin.Url("/page.html")});
        EXPECT_EQ(result.exitCode, 0);
        return result.body;
    };
    ASSERT_TRUE(Contains(fetch(), page));
    EXPECT_NE(fetch(), page) << "the page script is missing";

    ASSERT_EQ(pt::xdotool(server_.name(), {"keydown", "Control_L"}), 0);
    EXPECT_EQ(fetch(), page);
    ASSERT_EQ(pt::xdotool(server_.name(), {"keyup", "Control_L"}), 0);
    const std::string after = fetch();
    EXPECT_TRUE(Contains(after, page));
    EXPECT_NE(after, page) << "the page script did not come back";
    EXPECT_EQ(InterruptProgram(blocker.process()), 0);
}

}  // namespace
}  // namespace adsentry::testing

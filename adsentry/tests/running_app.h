// The whole program in the test's process: start-up, then the main sheet's modal loop, in
// which a scripted user acts one step whenever the loop is idle. The proxy listens on a free
// port; the clock is virtual, so steps move time with ui::runFor.
#pragma once

#include <deque>
#include <functional>

#include "adsentry/hidden_window.h"
#include "adsentry/main_page.h"
#include "adsentry/popup_counter_wnd.h"
#include "adsentry/resource.h"
#include "app_fixture.h"
#include "installed.h"
#include "platform/atomic_file.h"
#include "platform/purgelib.h"
#include "platform/testing/scripted_user.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"
#include "proxyengine/testing/support.h"

namespace adsentry::testing {

class RunningApp : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        machine.writeFile(file("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPopupPort=" +
                                                 std::to_string(listenPortForTest()) +
                                                 "\r\n");
        machine.writeFile(file("QVBlk.js"), "<script>%s</script>");
        std::string english;
        std::error_code error;
        EXPECT_TRUE(platform::readFile(QV_GENERATED_DATA_DIR "/adsentry/Language/English.ini",
                                       english, error));
        machine.writeFile(file("Language\\English.ini"), english);
        machine.writeFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                          "127.0.0.1 localhost\r\n");
        productKey().setString("Wizard Message", "N");
        productKey().setDword("ShowAtStart", 0);
        pointInternetExplorerAtBlocker();
        platform::purgelib::clearCalls();
    }

    // Runs the program with these steps; the last one must end it.
    void run(std::deque<std::function<void()>> steps) {
        platform::testing::ScriptedUser user(std::move(steps));
        EXPECT_FALSE(app->InitInstance());
        exitCode = app->ExitInstance();
    }

    CMainPage& sheet() { return *app->MainSheet(); }
    CPopupDlg& popups() { return sheet().PopupsPage(); }

    // The tray icon of the sheet.
    std::optional<platform::ui::tray::Entry> trayIcon() {
        return platform::ui::tray::find(sheet().handle(), kTrayIconId);
    }
    // The user picks `command` from the tray icon's menu, then answers the message box it
    // shows with `button` when one is given.
    void chooseFromTray(unsigned command, std::optional<int> button = std::nullopt,
                        const std::string& boxText = {}) {
        host.answerMenu(command);
        if (button) {
            host.answerMessageBox(*button, boxText);
        }
        platform::ui::tray::click(sheet().handle(), kTrayIconId, platform::ui::msg::RightButtonUp);
        platform::ui::pumpMessages();
    }
    // The last browser ended: the helper posts to the hidden window, found by its title.
    void browsersClosed() {
        platform::ui::Window* hidden = platform::ui::findWindow(kInstanceNameDefault);
        ASSERT_NE(hidden, nullptr);
        hidden->post(WM_BROWSERS_CLOSED);
    }
    // A window standing for a browser window whose page put markers into its title.
    platform::ui::Window& browserWindow(const std::string& title) {
        auto window = std::make_unique<platform::ui::Window>();
        platform::ui::CreateParams params;
        params.className = "IEFrame";
        params.text = title;
        window->create(params);
        browsers.push_back(std::move(window));
        return *browsers.back();
    }

    int exitCode = -1;
    std::vector<std::unique_ptr<platform::ui::Window>> browsers;
};

}  // namespace adsentry::testing

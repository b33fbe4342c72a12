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
        machine_.writeFile(File("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPopupPort=" +
                                                 std::to_string(ListenPortForTest()) +
                                                 "\r\n");
        machine_.writeFile(File("QVBlk.js"), "<script>%s</script>");
        std::string english;
        std::error_code error;
        EXPECT_TRUE(platform::readFile(QV_GENERATED_DATA_DIR "/adsentry/Language/English.ini",
                                       english, error));
        machine_.writeFile(File("Language\\English.ini"), english);
        machine_.writeFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts",
                          "127.0.0.1 localhost\r\n");
        ProductKey().setString("Wizard Message", "N");
        ProductKey().setDword("ShowAtStart", 0);
        PointInternetExplorerAtBlocker();
        platform::purgelib::clearCalls();
    }

    // Runs the program with these steps; the last one must end it.
    void Run(std::deque<std::function<void()>> steps) {
        platform::testing::ScriptedUser user(std::move(steps));
        EXPECT_FALSE(app_->InitInstance());
        exitCode_ = app_->ExitInstance();
    }

    CMainPage& Sheet() { return *app_->MainSheet(); }
    CPopupDlg& Popups() { return Sheet().PopupsPage(); }

    // The tray icon of the sheet.
    std::optional<platform::ui::tray::Entry> TrayIcon() {
        return platform::ui::tray::find(Sheet().handle(), kTrayIconId);
    }
    // The user picks `command` from the tray icon's menu, then answers the message box it
    // shows with `button` when one is given.
    void ChooseFromTray(unsigned command, std::optional<int> button = std::nullopt,
                        const std::string& boxText = {}) {
        host_.answerMenu(command);
        if (button) {
            host_.answerMessageBox(*button, boxText);
        }
        platform::ui::tray::click(Sheet().handle(), kTrayIconId, platform::ui::msg::kRightButtonUp);
        platform::ui::pumpMessages();
    }
    // The last browser ended: the helper posts to the hidden window, found by its title.
    void BrowsersClosed() {
        platform::ui::Window* hidden = platform::ui::findWindow(kInstanceNameDefault);
        ASSERT_NE(hidden, nullptr);
        hidden->post(WM_BROWSERS_CLOSED);
    }
    // A window standing for a browser window whose page put markers into its title.
    platform::ui::Window& BrowserWindow(const std::string& title) {
        auto window = std::make_unique<platform::ui::Window>();
        platform::ui::CreateParams params;
        params.className = "IEFrame";
        params.text = title;
        window->create(params);
        browsers_.push_back(std::move(window));
        return *browsers_.back();
    }

    int exitCode_ = -1;
    std::vector<std::unique_ptr<platform::ui::Window>> browsers_;
};

}  // namespace adsentry::testing

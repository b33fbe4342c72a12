// The Popups page: catching follows the browsers' set-up, the blinking notice, the proxy wizard
// and the history-cleaner worker.
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace purgelib = platform::purgelib;
namespace reg = platform::registry;
namespace ui = platform::ui;

void unconfigureInternetExplorer() {
    platform::testing::writeInternetSettings(false, kIEProxyServer);
}

class PopupsPage : public RunningApp {
  protected:
    void tickCatching() { ui::user::click(*popups().item(IDC_CATCH_POPUPS)); }
    bool noticeShown() { return popups().item(IDC_NOT_CONFIGURED_NOTE)->isShown(); }
};

TEST_F(PopupsPage, WithoutAConfiguredBrowserCatchingIsRefusedAndTheNoticeBlinks) {
    unconfigureInternetExplorer();
    host.answerMessageBox(ui::id::Ok, "You can't enable Catching Pop-Ups");
    run({[&] {
             EXPECT_TRUE(popups().IsBlinking());
             tickCatching();
             EXPECT_EQ(popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(app->CatchingEnabled());
             const bool before = noticeShown();
             ui::runFor(ui::Duration(1000));
             EXPECT_NE(noticeShown(), before);
             ui::runFor(ui::Duration(1000));
             EXPECT_EQ(noticeShown(), before);
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(PopupsPage, InternetExplorerSetByHandAllowsCatchingWhileTheNoticeBlinks) {
    unconfigureInternetExplorer();
    reg::root(reg::Root::CurrentUser).create(kProxySettingKey).setDword("Lan Is Configured", 0);
    run({[&] {
             EXPECT_TRUE(popups().IsBlinking());
             // The user points Internet Explorer at the blocker by hand; no flag says so.
             pointInternetExplorerAtBlocker();
             reg::root(reg::Root::CurrentUser)
                 .create(kProxySettingKey)
                 .setDword("Lan Is Configured", 0);
             chooseFromTray(ID_TRAY_ENABLE);
             EXPECT_TRUE(app->CatchingEnabled());
             EXPECT_TRUE(popups().IsBlinking());
             const bool before = noticeShown();
             ui::runFor(ui::Duration(1000));
             EXPECT_NE(noticeShown(), before);
         },
         [&] { browsersClosed(); }});
}

// The banner box when the hosts file cannot be replaced (here: its blocking copy is missing):
// the user is told, and the box, the setting and the tray menu stay as the file is.
TEST_F(PopupsPage, ABannerBoxThatCannotSwitchTheHostsFileGoesBack) {
    std::filesystem::remove(machine.host(file("hostse")));
    host.answerMessageBox(ui::id::Ok, "Banner blocking could not be switched");
    run({[&] {
             ui::user::click(*popups().item(IDC_BANNER_BLOCK));
             ui::pumpMessages();
             EXPECT_EQ(popups().isButtonChecked(IDC_BANNER_BLOCK), 0);
             EXPECT_EQ(app->m_settings.BannerBlock, 0);
             EXPECT_FALSE(sheet().TrayMenu().find(ID_TRAY_BLOCK_ADS)->checked);
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(PopupsPage, ResettingTheLastBrowserTurnsCatchingOff) {
    app->SetProxyWizard([this](ui::Window*, bool setMode) {
        EXPECT_FALSE(setMode);
        app->m_proxyState.LanConfigured = 0;
        app->m_proxyState.IEProxySet = 0;
    });
    host.answerMessageBox(ui::id::Ok, "Catching Pop-Ups is disabled as there's not any");
    run({[&] {
             ASSERT_TRUE(app->CatchingEnabled());
             ui::user::click(*popups().item(IDC_RESET_PROXY));
             EXPECT_FALSE(app->CatchingEnabled());
             EXPECT_EQ(popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(popups().item(IDC_SOUND_ALERT)->isEnabled());
             EXPECT_TRUE(popups().IsBlinking());
             ui::pumpMessages();
             EXPECT_EQ(sheet().ShownIcon(), IDI_CATCHING_OFF);
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(PopupsPage, SettingUpAFirstBrowserAsksWhetherToCatch) {
    unconfigureInternetExplorer();
    app->SetProxyWizard([this](ui::Window*, bool setMode) {
        EXPECT_TRUE(setMode);
        app->m_proxyState.LanConfigured = 1;
    });
    host.answerMessageBox(ui::id::No, "Catching Pop-Ups is currently disabled");
    host.answerMessageBox(ui::id::Yes, "Catching Pop-Ups is currently disabled");
    run({[&] {
             ui::user::click(*popups().item(IDC_SET_PROXY));
             EXPECT_FALSE(app->CatchingEnabled());  // No
             EXPECT_FALSE(popups().IsBlinking());
             EXPECT_FALSE(noticeShown());
             // Again from scratch: Yes switches catching on.
             app->m_proxyState.LanConfigured = 0;
             static_cast<ui::PropertyPage&>(popups()).onSetActive();
             ui::user::click(*popups().item(IDC_SET_PROXY));
             EXPECT_TRUE(app->CatchingEnabled());
             EXPECT_EQ(popups().isButtonChecked(IDC_CATCH_POPUPS), 1);
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(PopupsPage, EverySwitchOfCatchingRunsTheCleanerOverTheConfiguredBrowsers) {
    reg::Key flags = reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    flags.setDword("Opera7 Is Configured", 1);
    flags.setDword("Netscape Is Configured", 1);
    // The browsers are installed, so their flags are not cleared at start.
    machine.writeFile("C:\\Program Files\\Opera7\\Opera.exe", "");
    reg::Key opera = reg::root(reg::Root::CurrentUser).create("Software\\Opera Software");
    opera.setString("Last Directory2", "C:\\Program Files\\Opera7");
    // A Mozilla profile that points at the blocker keeps the Netscape flag.
    platform::testing::installMozilla();
    platform::testing::addMozillaProfile(
        "default", "a1.slt",
        "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");\r\n"
        "user_pref(\"network.proxy.http_port\", 8100);\r\n"
        "user_pref(\"network.proxy.type\", 1);\r\n");
    run({[&] {
             EXPECT_TRUE(purgelib::calls().empty());  // not at start
             tickCatching();                           // unticking runs it too
             popups().HistoryCleaner().WaitIdle();
         },
         [&] { browsersClosed(); }});
    using M = purgelib::Call::Method;
    std::vector<std::pair<M, int>> seen;
    for (const purgelib::Call& call : purgelib::calls()) {
        seen.emplace_back(call.method, call.browserKind);
        EXPECT_EQ(call.switches[0] + call.switches[1] + call.switches[2], 3);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<M, int>>{
                        {M::Scan, 1},
                        {M::DeleteReduandantEntries, 1},
                        {M::Scan, 2},
                        {M::DeleteReduandantEntries, 2},
                        {M::Scan, 3},
                        {M::DeleteReduandantEntries, 3},
                        {M::Scan, 5},
                        {M::DeleteReduandantEntries, 5},
                        {M::Scan, 4},
                        {M::DeleteOperaRedundantEntries, 4},
                    }));
}

TEST(HistoryCleaner, RunsNeverOverlapAndTheLastRequestFollows) {
    purgelib::clearCalls();
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int entered = 0;
    purgelib::setCallHook([&](const purgelib::Call&) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        CHistoryCleaner cleaner;
        CleanerRun internetExplorer;
        internetExplorer.internetExplorer = true;
        CleanerRun opera;
        opera.opera = true;
        cleaner.Start(internetExplorer);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return entered == 1; });
        }
        // Asked twice while the first run is held: one more run follows, the latest asked.
        cleaner.Start(internetExplorer);
        cleaner.Start(opera);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
        cleaner.WaitIdle();
    }
    purgelib::setCallHook(nullptr);
    EXPECT_EQ(purgelib::mostAtOnce(), 1);
    const auto calls = purgelib::calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].browserKind, 1);
    EXPECT_EQ(calls[2].browserKind, 4);
    EXPECT_EQ(calls[3].method, purgelib::Call::Method::DeleteOperaRedundantEntries);
}

}  // namespace
}  // namespace adsentry::testing

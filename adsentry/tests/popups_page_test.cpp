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

// Sets Internet Explorer so that it no longer counts as using the blocker. The tests call it
// before Run, because the program looks at the browsers when it starts.
void UnconfigureInternetExplorer() {
    platform::testing::writeInternetSettings(false, kIEProxyServer);
}

class PopupsPage : public RunningApp {
  protected:
    // A click toggles the box, so where catching is already on this switches it off.
    void TickCatching() { ui::user::click(*Popups().item(IDC_CATCH_POPUPS)); }
    bool NoticeShown() { return Popups().item(IDC_NOT_CONFIGURED_NOTE)->isShown(); }
};

TEST_F(PopupsPage, WithoutAConfiguredBrowserCatchingIsRefusedAndTheNoticeBlinks) {
    UnconfigureInternetExplorer();
    host_.answerMessageBox(ui::id::kOk, "You can't enable Catching Pop-Ups");
    Run({[&] {
             EXPECT_TRUE(Popups().IsBlinking());
             TickCatching();
             EXPECT_EQ(Popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(app_->CatchingEnabled());
             // The starting phase of the blinking is not known, so the test compares with the
             // state found here: the opposite after one second, the same again after two.
             const bool before = NoticeShown();
             ui::runFor(ui::Duration(1000));
             EXPECT_NE(NoticeShown(), before);
             ui::runFor(ui::Duration(1000));
             EXPECT_EQ(NoticeShown(), before);
         },
         [&] { BrowsersClosed(); }});
    // The queued answer was used, so the refusal was shown and not just applied silently.
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(PopupsPage, InternetExplorerSetByHandAllowsCatchingWhileTheNoticeBlinks) {
    UnconfigureInternetExplorer();
    reg::root(reg::Root::CurrentUser).create(kProxySettingKey).setDword("Lan Is Configured", 0);
    Run({[&] {
             EXPECT_TRUE(Popups().IsBlinking());
             // The user points Internet Explorer at the blocker by hand; no flag says so.
             PointInternetExplorerAtBlocker();
             // The flag is written after Internet Explorer has been set, so it is 0 whatever the
             // call above did to it.
             reg::root(reg::Root::CurrentUser)
                 .create(kProxySettingKey)
                 .setDword("Lan Is Configured", 0);
             // No answer is passed along, as enabling must go through without a message. Catching
             // goes by Internet Explorer's actual settings, while the notice goes by the stored
             // flag, and so the two disagree here.
             ChooseFromTray(ID_TRAY_ENABLE);
             EXPECT_TRUE(app_->CatchingEnabled());
             EXPECT_TRUE(Popups().IsBlinking());
             const bool before = NoticeShown();
             ui::runFor(ui::Duration(1000));
             EXPECT_NE(NoticeShown(), before);
         },
         [&] { BrowsersClosed(); }});
}

// The banner box when the hosts file cannot be replaced (here: its blocking copy is missing):
// the user is told, and the box, the setting and the tray menu stay as the file is.
TEST_F(PopupsPage, ABannerBoxThatCannotSwitchTheHostsFileGoesBack) {
    // Without this copy there is nothing to put in place of the hosts file, so the switch must
    // fail.
    std::filesystem::remove(machine_.host(File("hostse")));
    host_.answerMessageBox(ui::id::kOk, "Banner blocking could not be switched");
    Run({[&] {
             ui::user::click(*Popups().item(IDC_BANNER_BLOCK));
             ui::pumpMessages();
             EXPECT_EQ(Popups().isButtonChecked(IDC_BANNER_BLOCK), 0);
             // The click has already ticked the box when the failure comes, so the box, the
             // setting and the menu are each checked for having gone back.
             EXPECT_EQ(app_->m_settings.BannerBlock, 0);
             EXPECT_FALSE(Sheet().TrayMenu().find(ID_TRAY_BLOCK_ADS)->checked);
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(PopupsPage, ResettingTheLastBrowserTurnsCatchingOff) {
    app_->SetProxyWizard([this](ui::Window*, bool setMode) {
        EXPECT_FALSE(setMode);
        app_->m_proxyState.LanConfigured = 0;
        app_->m_proxyState.IEProxySet = 0;
    });
    host_.answerMessageBox(ui::id::kOk, "Catching Pop-Ups is disabled as there's not any");
    Run({[&] {
             // Catching has to be on beforehand, or the checks below would pass without the reset
             // doing anything.
             ASSERT_TRUE(app_->CatchingEnabled());
             ui::user::click(*Popups().item(IDC_RESET_PROXY));
             EXPECT_FALSE(app_->CatchingEnabled());
             EXPECT_EQ(Popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(Popups().item(IDC_SOUND_ALERT)->isEnabled());
             EXPECT_TRUE(Popups().IsBlinking());
             // The page's own controls change within the click, but the sheet's icon is read only
             // after its messages have been handled.
             ui::pumpMessages();
             EXPECT_EQ(Sheet().ShownIcon(), IDI_CATCHING_OFF);
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(PopupsPage, SettingUpAFirstBrowserAsksWhetherToCatch) {
    UnconfigureInternetExplorer();
    app_->SetProxyWizard([this](ui::Window*, bool setMode) {
        EXPECT_TRUE(setMode);
        app_->m_proxyState.LanConfigured = 1;
    });
    // Two answers for two rounds, used in order: No leaves catching off, Yes turns it on.
    host_.answerMessageBox(ui::id::kNo, "Catching Pop-Ups is currently disabled");
    host_.answerMessageBox(ui::id::kYes, "Catching Pop-Ups is currently disabled");
    Run({[&] {
             ui::user::click(*Popups().item(IDC_SET_PROXY));
             EXPECT_FALSE(app_->CatchingEnabled());  // No
             // The notice goes away once a browser is set up, even though the user declined
             // catching.
             EXPECT_FALSE(Popups().IsBlinking());
             EXPECT_FALSE(NoticeShown());
             // Again from scratch: Yes switches catching on.
             app_->m_proxyState.LanConfigured = 0;
             // The flag was cleared behind the page's back, so activating the page makes it take
             // in that no browser is set up. The question comes again because the next set-up is
             // once more the first.
             static_cast<ui::PropertyPage&>(Popups()).onSetActive();
             ui::user::click(*Popups().item(IDC_SET_PROXY));
             EXPECT_TRUE(app_->CatchingEnabled());
             EXPECT_EQ(Popups().isButtonChecked(IDC_CATCH_POPUPS), 1);
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(host_.pending(), 0u);
}

// Each browser needs its flag and also signs of being installed, or the start-up check would clear
// the flag and the cleaner would pass that browser over.
TEST_F(PopupsPage, EverySwitchOfCatchingRunsTheCleanerOverTheConfiguredBrowsers) {
    reg::Key flags = reg::root(reg::Root::CurrentUser).create(kProxySettingKey);
    flags.setDword("Opera7 Is Configured", 1);
    flags.setDword("Netscape Is Configured", 1);
    // The browsers are installed, so their flags are not cleared at start.
    machine_.writeFile("C:\\Program Files\\Opera7\\Opera.exe", "");
    reg::Key opera = reg::root(reg::Root::CurrentUser).create("Software\\Opera Software");
    opera.setString("Last Directory2", "C:\\Program Files\\Opera7");
    // A Mozilla profile that points at the blocker keeps the Netscape flag.
    platform::testing::installMozilla();
    platform::testing::addMozillaProfile(
        "default", "a1.slt",
        "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");\r\n"
        "user_pref(\"network.proxy.http_port\", 8100);\r\n"
        "user_pref(\"network.proxy.type\", 1);\r\n");
    Run({[&] {
             // The list is empty here, so the calls compared below come from the untick that
             // follows.
             EXPECT_TRUE(purgelib::calls().empty());  // not at start
             TickCatching();                           // unticking runs it too
             Popups().HistoryCleaner().WaitIdle();
         },
         [&] { BrowsersClosed(); }});
    using M = purgelib::Call::Method;
    std::vector<std::pair<M, int>> seen;
    for (const purgelib::Call& call : purgelib::calls()) {
        seen.emplace_back(call.method, call.browserKind);
        // The three switches add up to 3 in each call, so with values of 0 or 1 all of them are
        // on.
        EXPECT_EQ(call.switches[0] + call.switches[1] + call.switches[2], 3);
    }
    // Each kind is scanned and then deleted, in the order 1, 2, 3, 5, 4. Kind 4 comes last and has
    // a delete method of its own. Five kinds with two calls each make ten entries.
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
    // The recorded calls are shared by the process, so those of earlier tests have to go first.
    purgelib::clearCalls();
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int entered = 0;
    // The hook holds the worker inside its call until release is set, which lets the test make
    // requests at a known moment. It waits on a predicate, so a stray wake-up does not let the
    // call through.
    purgelib::setCallHook([&](const purgelib::Call&) {
        std::unique_lock lock(mutex);
        ++entered;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        // The inner block destroys the cleaner while the hook and the locals it refers to are
        // still there.
        CHistoryCleaner cleaner;
        CleanerRun internetExplorer;
        internetExplorer.internetExplorer = true;
        CleanerRun opera;
        opera.opera = true;
        cleaner.Start(internetExplorer);
        {
            std::unique_lock lock(mutex);
            // Waits until the worker is really inside the first call. Requests made earlier might
            // reach the cleaner before the first run had begun.
            changed.wait(lock, [&] { return entered == 1; });
        }
        // Asked twice while the first run is held: one more run follows, the latest asked.
        cleaner.Start(internetExplorer);
        // This request replaces the one above it, which is still waiting, so the Internet Explorer
        // run is not repeated.
        cleaner.Start(opera);
        {
            std::lock_guard lock(mutex);
            // The flag stays set, so later calls pass the hook without waiting.
            release = true;
        }
        changed.notify_all();
        cleaner.WaitIdle();
    }
    // The hook refers to locals of this test and must not remain installed after they are gone.
    purgelib::setCallHook(nullptr);
    EXPECT_EQ(purgelib::mostAtOnce(), 1);
    const auto calls = purgelib::calls();
    // Two runs of two calls each. If all three requests had been carried out there would be six.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].browserKind, 1);
    // The second run begins at index 2 and is for kind 4, the request made last.
    EXPECT_EQ(calls[2].browserKind, 4);
    EXPECT_EQ(calls[3].method, purgelib::Call::Method::DeleteOperaRedundantEntries);
}

}  // namespace
}  // namespace adsentry::testing

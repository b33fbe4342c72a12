// The proxy settings wizard driven page by page through the window model, as the user does,
// in set and in reset mode.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "adsentry/app.h"
#include "adsentry/proxy_setting_sheet.h"
#include "adsentry/proxy_wizard.h"
#include "adsentry/proxy_wizard_resource.h"
#include "platform/inet_connections.h"
#include "platform/testing/browser_fixtures.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window_table.h"
#include "proxy_app_fixture.h"

namespace adsentry::testing {
namespace {

namespace fx = platform::testing;
namespace ui = platform::ui;
namespace reg = platform::registry;
namespace inet = platform::inet;
using namespace adsentry::wizard;

const std::string kFolder = "C:\\Program Files\\Quorvane\\Popup Killer";
const std::string kMozilla = "C:\\Documents and Settings\\Tester\\Application Data\\Mozilla\\";
const std::string kSetPrefs = "user_pref(\"network.proxy.http\", \"QuorvaneRevarIzivar\");\r\n"
                              "user_pref(\"network.proxy.http_port\", 8100);\r\n"
                              "user_pref(\"network.proxy.type\", 1);";

class WizardTest : public uitest::UiTest {
  protected:
    WizardTest() {
        app = std::make_unique<CAdsentryApp>(kFolder + "\\adsentry.exe");
        app->m_path = kFolder;
        app->m_language = "English";
        app->m_wizardMessage = "N";
        fx::writeInternetSettings(false, "");
        fx::writeConnectionRecord("DefaultConnectionSettings", fx::connectionRecord(1, ""));
    }

    // Runs the wizard; each step is what the user does the next time the wizard waits.
    void run(bool setMode, std::deque<std::function<void()>> steps) {
        fx::ScriptedUser user(std::move(steps));
        RunProxySettingSheet(*app, nullptr, setMode);
    }

    static CProxySettingSheet& sheet() {
        for (ui::Window* w : ui::topLevelWindows()) {
            if (auto* s = dynamic_cast<CProxySettingSheet*>(w)) {
                return *s;
            }
        }
        throw std::runtime_error("the wizard is not running");
    }
    static ui::Window& control(unsigned id) {
        ui::Window* c = sheet().activePage()->item(id);
        if (c == nullptr) {
            throw std::runtime_error("no control " + std::to_string(id));
        }
        return *c;
    }
    static void click(unsigned id) { ui::user::click(control(id)); }
    static void press(unsigned button) { ui::user::click(*sheet().button(button)); }
    static bool enabled(unsigned button) {
        ui::Window* b = sheet().button(button);
        return b->isShown() && b->isEnabled();
    }
    // Clicks the check box of a row of the page's list.
    static void tickRow(unsigned listId, int row) {
        auto& list = static_cast<ui::ListView&>(control(listId));
        const ui::Rect r = list.itemRect(row);
        ui::user::click(list, {r.left + 5, (r.top + r.bottom) / 2});
    }
    static bool rowTicked(unsigned listId, int row) {
        return static_cast<ui::ListView&>(control(listId)).isChecked(row);
    }

    fx::TempMachine machine;
    std::unique_ptr<CAdsentryApp> app;
};

TEST_F(WizardTest, SetPointsTheChosenBrowsersAtTheBlocker) {
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    fx::writeConnectionRecord("Work VPN", fx::connectionRecord(3, kIEProxyServer));
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "user_pref(\"browser.startup.page\", 1);\r\n");
    fx::addMozillaProfile("work", "w1.slt", "", kSetPrefs);
    host.answerMessageBox(ui::id::Ok, "Netscape proxy has been set successfully.");

    run(true, {
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 0);
                      EXPECT_EQ(control(kInstruction).text(),
                                "Choose the browsers you want to set their proxy server.");
                      EXPECT_EQ(control(kChooseIE).text(), "&Internet Explorer or AOL or Both.");
                      EXPECT_TRUE(control(kChooseIE).isEnabled());
                      EXPECT_TRUE(control(kChooseNetscape).isEnabled());
                      EXPECT_FALSE(control(kChooseOpera).isEnabled());
                      EXPECT_TRUE(control(kDisabledNote).isShown());
                      EXPECT_FALSE(enabled(ui::id::Next));
                      EXPECT_FALSE(enabled(ui::id::Back));
                      EXPECT_EQ(sheet().button(ui::id::Back)->text(), "< Back");
                      // The page is drawn in the program's skin, and so is the wizard.
                      auto& skin = dynamic_cast<platform::skin::SkinControl&>(control(kSkin));
                      EXPECT_EQ(skin.skinFile(), kFolder + "\\Title.skn");
                      EXPECT_NE(skin.elementOf(sheet().handle()), nullptr);
                      EXPECT_NE(skin.elementOf(sheet().activePage()->handle()), nullptr);
                      EXPECT_EQ(skin.GetSkinWindow(sheet().handle())->refreshCount(), 1);
                      click(kChooseIE);
                  },
                  [&] {
                      EXPECT_TRUE(enabled(ui::id::Next));
                      click(kChooseNetscape);
                  },
                  [&] { press(ui::id::Next); },
                  [&] {
                      ASSERT_EQ(sheet().activeIndex(), 1);
                      EXPECT_FALSE(control(kOperaGroup).isShown());
                      EXPECT_TRUE(control(kConnectionList).isShown());
                      EXPECT_FALSE(control(kConnectionList).isEnabled());
                      EXPECT_TRUE(control(kGrayNote).isShown());
                      EXPECT_EQ(control(kGrayNote).text(), "The gray dial up connections were set "
                                                           "before, so you can't select them.");
                      EXPECT_FALSE(enabled(ui::id::Next));
                      EXPECT_TRUE(enabled(ui::id::Back));
                      click(kChooseDialUp);
                  },
                  [&] {
                      // The locked row cannot be ticked; the free one can.
                      EXPECT_TRUE(control(kConnectionList).isEnabled());
                      tickRow(kConnectionList, 1);
                  },
                  [&] {
                      EXPECT_FALSE(rowTicked(kConnectionList, 1));
                      EXPECT_FALSE(enabled(ui::id::Next));
                      tickRow(kConnectionList, 0);
                  },
                  [&] {
                      EXPECT_TRUE(rowTicked(kConnectionList, 0));
                      EXPECT_TRUE(enabled(ui::id::Next));
                      click(kChooseLan);
                  },
                  [&] { press(ui::id::Next); },
                  [&] {
                      ASSERT_EQ(sheet().activeIndex(), 2);
                      EXPECT_TRUE(control(kProfileNote).isShown());
                      click(kCheckAll);
                  },
                  [&] {
                      EXPECT_TRUE(rowTicked(kProfileList, 0));
                      EXPECT_FALSE(rowTicked(kProfileList, 1));
                      EXPECT_TRUE(enabled(ui::id::Next));
                      press(ui::id::Next);
                  },
                  [&] {
                      ASSERT_EQ(sheet().activeIndex(), 3);
                      EXPECT_TRUE(enabled(ui::id::Finish));
                      EXPECT_FALSE(sheet().button(ui::id::Next)->isShown());
                      press(ui::id::Finish);
                  },
              });

    EXPECT_EQ(host.pending(), 0u);
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(inet::connectionOptions("")->proxyServer, kIEProxyServer);
    EXPECT_EQ(inet::connectionOptions("My ISP")->flags, 3u);
    EXPECT_EQ(machine.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kSetPrefs);
    const BrowserProxyState& s = app->m_proxyState;
    EXPECT_EQ(s.LanConfigured + s.DialUpConfigured + s.NetscapeConfigured, 3);
    EXPECT_EQ(registryFlag(kLanConfiguredValue), 1);
    EXPECT_EQ(registryFlag(kNetscapeConfiguredValue), 1);
    EXPECT_EQ(app->m_wizardMessage, "N");
}

TEST_F(WizardTest, NothingToSetLeavesNextDisabledAndCancelAsksAgainAtStart) {
    fx::writeInternetSettings(true, std::string(kIEProxyServer));
    app->m_proxyState.IEProxySet = 1;
    run(true, {
                  [&] {
                      EXPECT_FALSE(control(kChooseIE).isEnabled());
                      EXPECT_FALSE(control(kChooseNetscape).isEnabled());
                      EXPECT_FALSE(control(kChooseOpera).isEnabled());
                      EXPECT_TRUE(control(kDisabledNote).isShown());
                      EXPECT_FALSE(enabled(ui::id::Next));
                      press(ui::id::Cancel);
                  },
              });
    EXPECT_EQ(app->m_wizardMessage, "A");
    EXPECT_TRUE(ui::topLevelWindows().empty());
}

TEST_F(WizardTest, ResetWithNothingConfiguredOffersFinishAloneAndChangesNothing) {
    run(false, {
                   [&] {
                       EXPECT_EQ(control(kInstruction).text(),
                                 "You haven't any configured browser to reset it.");
                       EXPECT_EQ(control(kDisabledNote).text(),
                                 "The disabled browsers are either not installed in your system "
                                 "or their proxy settings aren't set.");
                       EXPECT_TRUE(enabled(ui::id::Finish));
                       EXPECT_FALSE(sheet().button(ui::id::Next)->isShown());
                       press(ui::id::Finish);
                   },
               });
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(registryFlag(kLanConfiguredValue), -1);
    EXPECT_EQ(app->m_wizardMessage, "N");
}

TEST_F(WizardTest, NetscapeAloneGoesStraightToTheProfiles) {
    fx::installMozilla();
    fx::addMozillaProfile("plain", "p1.slt", "");
    run(true, {
                  [&] { click(kChooseNetscape); },
                  [&] { press(ui::id::Next); },
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 2);
                      EXPECT_FALSE(control(kProfileNote).isShown());
                      press(ui::id::Back);
                  },
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 0);
                      EXPECT_FALSE(enabled(ui::id::Back));
                      press(ui::id::Next);
                  },
                  [&] { tickRow(kProfileList, 0); },
                  [&] {
                      EXPECT_TRUE(enabled(ui::id::Next));
                      press(ui::id::Next);
                  },
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 3);
                      press(ui::id::Back);
                  },
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 2);
                      EXPECT_TRUE(rowTicked(kProfileList, 0));
                      ui::user::chooseSystemCommand(sheet(), ui::syscmd::Close);
                  },
              });
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(app->m_wizardMessage, "A");
    EXPECT_EQ(machine.readFile(kMozilla + "Profiles\\plain\\p1.slt\\user.js"), "");
}

TEST_F(WizardTest, EveryProfileAlreadySetOffersFinishThatAppliesNothing) {
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "", kSetPrefs);
    app->m_proxyState.NetscapeConfigured = 0;
    run(true, {
                  [&] { click(kChooseIE); },
                  [&] { click(kChooseNetscape); },
                  [&] { press(ui::id::Next); },
                  [&] { click(kChooseLan); },
                  [&] { press(ui::id::Next); },
                  [&] {
                      ASSERT_EQ(sheet().activeIndex(), 2);
                      EXPECT_TRUE(enabled(ui::id::Finish));
                      EXPECT_FALSE(sheet().button(ui::id::Next)->isShown());
                      press(ui::id::Finish);
                  },
              });
    EXPECT_EQ(inet::connectionOptions("")->flags, 1u);
    EXPECT_EQ(registryFlag(kLanConfiguredValue), -1);
    EXPECT_EQ(app->m_proxyState.LanConfigured, 0);
}

TEST_F(WizardTest, ResettingOneOfTwoProfilesKeepsTheNetscapeFlag) {
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "", kSetPrefs);
    fx::addMozillaProfile("work", "w1.slt", "", kSetPrefs);
    setRegistryFlag(kNetscapeConfiguredValue, 1);
    app->m_proxyState.NetscapeConfigured = 1;
    host.answerMessageBox(ui::id::Ok, "Netscape settings will take effect from the second launch");
    run(false, {
                   [&] {
                       EXPECT_EQ(control(kInstruction).text(),
                                 "Choose the browsers you want to reset their proxy server.");
                       EXPECT_FALSE(control(kChooseIE).isEnabled());
                       click(kChooseNetscape);
                   },
                   [&] { press(ui::id::Next); },
                   [&] {
                       EXPECT_EQ(control(kProfileNote).text(),
                                 "The gray Profiles aren't set, so you can't select them.");
                       EXPECT_FALSE(control(kProfileNote).isShown());
                       tickRow(kProfileList, 1);
                   },
                   [&] { press(ui::id::Next); },
                   [&] { press(ui::id::Finish); },
               });
    EXPECT_EQ(host.pending(), 0u);
    ASSERT_FALSE(host.calls().empty());
    EXPECT_EQ(host.calls().back().caption, "Reset Netscape Proxy Settings");
    EXPECT_EQ(host.calls().back().style, 0u);
    EXPECT_EQ(machine.readFile(kMozilla + "Profiles\\work\\w1.slt\\user.js"),
              "user_pref(\"network.proxy.http\", \"\");\r\n"
              "user_pref(\"network.proxy.http_port\", 0);\r\n"
              "user_pref(\"network.proxy.type\", 0);");
    EXPECT_EQ(machine.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kSetPrefs);
    EXPECT_EQ(registryFlag(kNetscapeConfiguredValue), 1);
    EXPECT_EQ(app->m_proxyState.NetscapeConfigured, 1);
}

TEST_F(WizardTest, OperaIsChosenByVersion) {
    const std::string ini = fx::installOpera6("C:\\Program Files\\Opera6", "[Proxy]\r\nUse HTTP=0\r\n");
    run(true, {
                  [&] {
                      EXPECT_TRUE(control(kChooseOpera).isEnabled());
                      click(kChooseOpera);
                  },
                  [&] { press(ui::id::Next); },
                  [&] {
                      EXPECT_TRUE(control(kOperaGroup).isShown());
                      EXPECT_TRUE(control(kChooseOpera6).isEnabled());
                      EXPECT_FALSE(control(kChooseOpera7).isEnabled());
                      EXPECT_FALSE(control(kConnectionList).isShown());
                      EXPECT_TRUE(control(kDisabledNote).isShown());
                      EXPECT_FALSE(enabled(ui::id::Next));
                      click(kChooseOpera6);
                  },
                  [&] { press(ui::id::Next); },
                  [&] {
                      EXPECT_EQ(sheet().activeIndex(), 3);
                      press(ui::id::Finish);
                  },
              });
    EXPECT_EQ(machine.readFile(ini),
              "[Proxy]\r\nUse HTTP=1\r\n");
    EXPECT_EQ(app->m_proxyState.Opera6Configured, 1);
    EXPECT_EQ(registryFlag(kOpera6ConfiguredValue), 1);
}

TEST_F(WizardTest, TitlesButtonsAndHelpComeFromTheLanguageFile) {
    machine.writeFile(kFolder + "\\Language\\English.ini",
                      "[QuorvaneRevarIzivar]\r\n2900=Error\r\n3000=Step two#of four\r\n"
                      "2604=Onward\r\n");
    host.answerHtmlHelp(false);
    host.answerMessageBox(ui::id::Ok, "Cannot locate HTML Help file QVHelp.chm");
    host.answerHtmlHelp(true);
    run(true, {
                  [&] {
                      EXPECT_EQ(sheet().text(), "Proxy Settings Wizard");
                      EXPECT_EQ(sheet().button(ui::id::Next)->text(), "Onward");
                      click(kChooseIE);
                  },
                  [&] { press(ui::id::Help); },
                  [&] { ui::user::pressKey(ui::key::F1); },
                  [&] { press(ui::id::Next); },
                  [&] {
                      EXPECT_EQ(sheet().text(), "Step two\nof four");
                      press(ui::id::Cancel);
                  },
              });
    EXPECT_EQ(host.pending(), 0u);
    const auto help = host.callsOf(ui::HostCall::Kind::HtmlHelp);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].text, kFolder + "\\Help\\QVHelp.chm");
    EXPECT_EQ(help[0].style, ui::helpcmd::DisplayTableOfContents);
}

}  // namespace
}  // namespace adsentry::testing

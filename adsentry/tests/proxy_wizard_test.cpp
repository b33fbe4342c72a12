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
        app_ = std::make_unique<CAdsentryApp>(kFolder + "\\adsentry.exe");
        app_->m_path = kFolder;
        app_->m_language = "English";
        app_->m_wizardMessage = "N";
        fx::writeInternetSettings(false, "");
        fx::writeConnectionRecord("DefaultConnectionSettings", fx::connectionRecord(1, ""));
    }

    // Runs the wizard; each step is what the user does the next time the wizard waits.
    void Run(bool setMode, std::deque<std::function<void()>> steps) {
        fx::ScriptedUser user(std::move(steps));
        RunProxySettingSheet(*app_, nullptr, setMode);
    }

    static CProxySettingSheet& Sheet() {
        for (ui::Window* w : ui::topLevelWindows()) {
            if (auto* s = dynamic_cast<CProxySettingSheet*>(w)) {
                return *s;
            }
        }
        throw std::runtime_error("the wizard is not running");
    }
    static ui::Window& Control(unsigned id) {
        ui::Window* c = Sheet().activePage()->item(id);
        if (c == nullptr) {
            throw std::runtime_error("no control " + std::to_string(id));
        }
        return *c;
    }
    static void Click(unsigned id) { ui::user::click(Control(id)); }
    static void Press(unsigned button) { ui::user::click(*Sheet().button(button)); }
    static bool Enabled(unsigned button) {
        ui::Window* b = Sheet().button(button);
        return b->isShown() && b->isEnabled();
    }
    // Clicks the check box of a row of the page's list.
    static void TickRow(unsigned listId, int row) {
        auto& list = static_cast<ui::ListView&>(Control(listId));
        const ui::Rect r = list.itemRect(row);
        ui::user::click(list, {r.left + 5, (r.top + r.bottom) / 2});
    }
    static bool RowTicked(unsigned listId, int row) {
        return static_cast<ui::ListView&>(Control(listId)).isChecked(row);
    }

    fx::TempMachine machine_;
    std::unique_ptr<CAdsentryApp> app_;
};

TEST_F(WizardTest, SetPointsTheChosenBrowsersAtTheBlocker) {
    fx::writeConnectionRecord("My ISP", fx::connectionRecord(1, ""));
    fx::writeConnectionRecord("Work VPN", fx::connectionRecord(3, kIEProxyServer));
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "user_pref(\"browser.startup.page\", 1);\r\n");
    fx::addMozillaProfile("work", "w1.slt", "", kSetPrefs);
    host_.answerMessageBox(ui::id::kOk, "Netscape proxy has been set successfully.");

    Run(true, {
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 0);
                      EXPECT_EQ(Control(kInstruction).text(),
                                "Choose the browsers you want to set their proxy server.");
                      EXPECT_EQ(Control(kChooseIE).text(), "&Internet Explorer or AOL or Both.");
                      EXPECT_TRUE(Control(kChooseIE).isEnabled());
                      EXPECT_TRUE(Control(kChooseNetscape).isEnabled());
                      EXPECT_FALSE(Control(kChooseOpera).isEnabled());
                      EXPECT_TRUE(Control(kDisabledNote).isShown());
                      EXPECT_FALSE(Enabled(ui::id::kNext));
                      EXPECT_FALSE(Enabled(ui::id::kBack));
                      EXPECT_EQ(Sheet().button(ui::id::kBack)->text(), "< Back");
                      // The page is drawn in the program's skin, and so is the wizard.
                      auto& skin = dynamic_cast<platform::skin::SkinControl&>(Control(kSkin));
                      EXPECT_EQ(skin.skinFile(), kFolder + "\\Title.skn");
                      EXPECT_NE(skin.elementOf(Sheet().handle()), nullptr);
                      EXPECT_NE(skin.elementOf(Sheet().activePage()->handle()), nullptr);
                      EXPECT_EQ(skin.GetSkinWindow(Sheet().handle())->refreshCount(), 1);
                      Click(kChooseIE);
                  },
                  [&] {
                      EXPECT_TRUE(Enabled(ui::id::kNext));
                      Click(kChooseNetscape);
                  },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      ASSERT_EQ(Sheet().activeIndex(), 1);
                      EXPECT_FALSE(Control(kOperaGroup).isShown());
                      EXPECT_TRUE(Control(kConnectionList).isShown());
                      EXPECT_FALSE(Control(kConnectionList).isEnabled());
                      EXPECT_TRUE(Control(kGrayNote).isShown());
                      EXPECT_EQ(Control(kGrayNote).text(), "The gray dial up connections were set "
                                                           "before, so you can't select them.");
                      EXPECT_FALSE(Enabled(ui::id::kNext));
                      EXPECT_TRUE(Enabled(ui::id::kBack));
                      Click(kChooseDialUp);
                  },
                  [&] {
                      // The locked row cannot be ticked; the free one can.
                      EXPECT_TRUE(Control(kConnectionList).isEnabled());
                      TickRow(kConnectionList, 1);
                  },
                  [&] {
                      EXPECT_FALSE(RowTicked(kConnectionList, 1));
                      EXPECT_FALSE(Enabled(ui::id::kNext));
                      TickRow(kConnectionList, 0);
                  },
                  [&] {
                      EXPECT_TRUE(RowTicked(kConnectionList, 0));
                      EXPECT_TRUE(Enabled(ui::id::kNext));
                      Click(kChooseLan);
                  },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      ASSERT_EQ(Sheet().activeIndex(), 2);
                      EXPECT_TRUE(Control(kProfileNote).isShown());
                      Click(kCheckAll);
                  },
                  [&] {
                      EXPECT_TRUE(RowTicked(kProfileList, 0));
                      EXPECT_FALSE(RowTicked(kProfileList, 1));
                      EXPECT_TRUE(Enabled(ui::id::kNext));
                      Press(ui::id::kNext);
                  },
                  [&] {
                      ASSERT_EQ(Sheet().activeIndex(), 3);
                      EXPECT_TRUE(Enabled(ui::id::kFinish));
                      EXPECT_FALSE(Sheet().button(ui::id::kNext)->isShown());
                      Press(ui::id::kFinish);
                  },
              });

    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(inet::connectionOptions("")->proxyServer, kIEProxyServer);
    EXPECT_EQ(inet::connectionOptions("My ISP")->flags, 3u);
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kSetPrefs);
    const BrowserProxyState& s = app_->m_proxyState;
    EXPECT_EQ(s.LanConfigured + s.DialUpConfigured + s.NetscapeConfigured, 3);
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), 1);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 1);
    EXPECT_EQ(app_->m_wizardMessage, "N");
}

TEST_F(WizardTest, NothingToSetLeavesNextDisabledAndCancelAsksAgainAtStart) {
    fx::writeInternetSettings(true, std::string(kIEProxyServer));
    app_->m_proxyState.IEProxySet = 1;
    Run(true, {
                  [&] {
                      EXPECT_FALSE(Control(kChooseIE).isEnabled());
                      EXPECT_FALSE(Control(kChooseNetscape).isEnabled());
                      EXPECT_FALSE(Control(kChooseOpera).isEnabled());
                      EXPECT_TRUE(Control(kDisabledNote).isShown());
                      EXPECT_FALSE(Enabled(ui::id::kNext));
                      Press(ui::id::kCancel);
                  },
              });
    EXPECT_EQ(app_->m_wizardMessage, "A");
    EXPECT_TRUE(ui::topLevelWindows().empty());
}

TEST_F(WizardTest, ResetWithNothingConfiguredOffersFinishAloneAndChangesNothing) {
    Run(false, {
                   [&] {
                       EXPECT_EQ(Control(kInstruction).text(),
                                 "You haven't any configured browser to reset it.");
                       EXPECT_EQ(Control(kDisabledNote).text(),
                                 "The disabled browsers are either not installed in your system "
                                 "or their proxy settings aren't set.");
                       EXPECT_TRUE(Enabled(ui::id::kFinish));
                       EXPECT_FALSE(Sheet().button(ui::id::kNext)->isShown());
                       Press(ui::id::kFinish);
                   },
               });
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), -1);
    EXPECT_EQ(app_->m_wizardMessage, "N");
}

TEST_F(WizardTest, NetscapeAloneGoesStraightToTheProfiles) {
    fx::installMozilla();
    fx::addMozillaProfile("plain", "p1.slt", "");
    Run(true, {
                  [&] { Click(kChooseNetscape); },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 2);
                      EXPECT_FALSE(Control(kProfileNote).isShown());
                      Press(ui::id::kBack);
                  },
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 0);
                      EXPECT_FALSE(Enabled(ui::id::kBack));
                      Press(ui::id::kNext);
                  },
                  [&] { TickRow(kProfileList, 0); },
                  [&] {
                      EXPECT_TRUE(Enabled(ui::id::kNext));
                      Press(ui::id::kNext);
                  },
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 3);
                      Press(ui::id::kBack);
                  },
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 2);
                      EXPECT_TRUE(RowTicked(kProfileList, 0));
                      ui::user::chooseSystemCommand(Sheet(), ui::syscmd::kClose);
                  },
              });
    EXPECT_TRUE(ui::topLevelWindows().empty());
    EXPECT_EQ(app_->m_wizardMessage, "A");
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\plain\\p1.slt\\user.js"), "");
}

TEST_F(WizardTest, EveryProfileAlreadySetOffersFinishThatAppliesNothing) {
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "", kSetPrefs);
    app_->m_proxyState.NetscapeConfigured = 0;
    Run(true, {
                  [&] { Click(kChooseIE); },
                  [&] { Click(kChooseNetscape); },
                  [&] { Press(ui::id::kNext); },
                  [&] { Click(kChooseLan); },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      ASSERT_EQ(Sheet().activeIndex(), 2);
                      EXPECT_TRUE(Enabled(ui::id::kFinish));
                      EXPECT_FALSE(Sheet().button(ui::id::kNext)->isShown());
                      Press(ui::id::kFinish);
                  },
              });
    EXPECT_EQ(inet::connectionOptions("")->flags, 1u);
    EXPECT_EQ(RegistryFlag(kLanConfiguredValue), -1);
    EXPECT_EQ(app_->m_proxyState.LanConfigured, 0);
}

TEST_F(WizardTest, ResettingOneOfTwoProfilesKeepsTheNetscapeFlag) {
    fx::installMozilla();
    fx::addMozillaProfile("default", "a1.slt", "", kSetPrefs);
    fx::addMozillaProfile("work", "w1.slt", "", kSetPrefs);
    SetRegistryFlag(kNetscapeConfiguredValue, 1);
    app_->m_proxyState.NetscapeConfigured = 1;
    host_.answerMessageBox(ui::id::kOk, "Netscape settings will take effect from the second launch");
    Run(false, {
                   [&] {
                       EXPECT_EQ(Control(kInstruction).text(),
                                 "Choose the browsers you want to reset their proxy server.");
                       EXPECT_FALSE(Control(kChooseIE).isEnabled());
                       Click(kChooseNetscape);
                   },
                   [&] { Press(ui::id::kNext); },
                   [&] {
                       EXPECT_EQ(Control(kProfileNote).text(),
                                 "The gray Profiles aren't set, so you can't select them.");
                       EXPECT_FALSE(Control(kProfileNote).isShown());
                       TickRow(kProfileList, 1);
                   },
                   [&] { Press(ui::id::kNext); },
                   [&] { Press(ui::id::kFinish); },
               });
    EXPECT_EQ(host_.pending(), 0u);
    ASSERT_FALSE(host_.calls().empty());
    EXPECT_EQ(host_.calls().back().caption, "Reset Netscape Proxy Settings");
    EXPECT_EQ(host_.calls().back().style, 0u);
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\work\\w1.slt\\user.js"),
              "user_pref(\"network.proxy.http\", \"\");\r\n"
              "user_pref(\"network.proxy.http_port\", 0);\r\n"
              "user_pref(\"network.proxy.type\", 0);");
    EXPECT_EQ(machine_.readFile(kMozilla + "Profiles\\default\\a1.slt\\user.js"), kSetPrefs);
    EXPECT_EQ(RegistryFlag(kNetscapeConfiguredValue), 1);
    EXPECT_EQ(app_->m_proxyState.NetscapeConfigured, 1);
}

TEST_F(WizardTest, OperaIsChosenByVersion) {
    const std::string ini = fx::installOpera6("C:\\Program Files\\Opera6", "[Proxy]\r\nUse HTTP=0\r\n");
    Run(true, {
                  [&] {
                      EXPECT_TRUE(Control(kChooseOpera).isEnabled());
                      Click(kChooseOpera);
                  },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      EXPECT_TRUE(Control(kOperaGroup).isShown());
                      EXPECT_TRUE(Control(kChooseOpera6).isEnabled());
                      EXPECT_FALSE(Control(kChooseOpera7).isEnabled());
                      EXPECT_FALSE(Control(kConnectionList).isShown());
                      EXPECT_TRUE(Control(kDisabledNote).isShown());
                      EXPECT_FALSE(Enabled(ui::id::kNext));
                      Click(kChooseOpera6);
                  },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      EXPECT_EQ(Sheet().activeIndex(), 3);
                      Press(ui::id::kFinish);
                  },
              });
    EXPECT_EQ(machine_.readFile(ini),
              "[Proxy]\r\nUse HTTP=1\r\n");
    EXPECT_EQ(app_->m_proxyState.Opera6Configured, 1);
    EXPECT_EQ(RegistryFlag(kOpera6ConfiguredValue), 1);
}

TEST_F(WizardTest, TitlesButtonsAndHelpComeFromTheLanguageFile) {
    machine_.writeFile(kFolder + "\\Language\\English.ini",
                      "[QuorvaneRevarIzivar]\r\n2900=Error\r\n3000=Step two#of four\r\n"
                      "2604=Onward\r\n");
    host_.answerHtmlHelp(false);
    host_.answerMessageBox(ui::id::kOk, "Cannot locate HTML Help file QVHelp.chm");
    host_.answerHtmlHelp(true);
    Run(true, {
                  [&] {
                      EXPECT_EQ(Sheet().text(), "Proxy Settings Wizard");
                      EXPECT_EQ(Sheet().button(ui::id::kNext)->text(), "Onward");
                      Click(kChooseIE);
                  },
                  [&] { Press(ui::id::kHelp); },
                  [&] { ui::user::pressKey(ui::key::kF1); },
                  [&] { Press(ui::id::kNext); },
                  [&] {
                      EXPECT_EQ(Sheet().text(), "Step two\nof four");
                      Press(ui::id::kCancel);
                  },
              });
    EXPECT_EQ(host_.pending(), 0u);
    const auto help = host_.callsOf(ui::HostCall::Kind::HtmlHelp);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].text, kFolder + "\\Help\\QVHelp.chm");
    EXPECT_EQ(help[0].style, ui::helpcmd::kDisplayTableOfContents);
}

}  // namespace
}  // namespace adsentry::testing

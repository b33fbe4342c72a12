// The tuning wizard opened from the main window's Set button and driven page by page as the
// user would, on Windows XP and Windows 98 machines.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "linktuner/modem_boost.h"
#include "linktuner/resource.h"
#include "linktuner/tuner_dlg.h"
#include "linktuner/tuning_registry.h"
#include "linktuner/tuning_wizard.h"
#include "platform/skin.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
namespace versions = platform::machine::versions;
using platform::testing::ScriptedUser;
using platform::testing::TempMachine;
using reg::Root;
using reg::ValueType;
using testing::Dword;
using testing::Stored;
using testing::Sz;
using testing::ValueOf;
using testing::ValuesOf;

const std::string kCongratulation =
    "Congratulation, Quorvane Connection Accelerator has boosted your internet connections.\n"
    "Please, restart your computer in order to feel the change.";

class WizardTest : public uitest::UiTest {
  protected:
    explicit WizardTest(WindowsFamily family, const testing::Layout& layout = {})
        : machine_(family == WindowsFamily::Windows9x ? versions::windows98()
                                                      : versions::windowsXp()) {
        ui::resources().setImageFolder(std::string(QV_LINKTUNER_DATA) + "/Bitmaps");
        testing::LayDownRegistry(family, layout);
        app_.ReadSettings();
        app_.DetermineOsFamily();
        dlg_ = std::make_unique<CTunerDlg>(app_);
        EXPECT_TRUE(dlg_->createModeless());
        app_.m_pMainWnd = dlg_.get();
        ui::pumpMessages();
    }
    ~WizardTest() override { app_.m_pMainWnd = nullptr; }

    // Presses Set and runs the steps while the wizard is open.
    void RunWizard(std::deque<std::function<void()>> steps) {
        ScriptedUser user(std::move(steps));
        ui::user::click(*dlg_->item(IDC_SET_SETTINGS));
    }

    CMyPropertySheet& Wizard() { return *app_.m_pWizard; }
    ui::Dialog& Page() { return *Wizard().activePage(); }
    std::string Title() { return Wizard().text(); }
    void Press(unsigned button) { ui::user::click(*Wizard().button(button)); }
    bool Offered(unsigned button) {
        ui::Window* b = Wizard().button(button);
        return b->isShown() && b->isEnabled();
    }
    // Types into an edit box of the page and moves the focus on, as the user would.
    void Enter(unsigned controlId, std::string_view text) {
        ui::Window* box = Page().item(controlId);
        box->setFocus();
        box->setText(text);
        Wizard().button(ui::id::kCancel)->setFocus();
        ui::pumpMessages();
    }

    TempMachine machine_;
    CTunerApp app_;
    std::unique_ptr<CTunerDlg> dlg_;
};

class XpWizardTest : public WizardTest {
  protected:
    XpWizardTest() : WizardTest(WindowsFamily::WindowsNt, {.interfaceMtu = 1400}) {}
};

// Windows XP with a cable modem: eight numbered steps, Finish on the ICMP page, the values of
// the recommendations written; Reset then gives back the registry byte for byte.
TEST_F(XpWizardTest, EightStepsThenFinishWritesTheValuesAndResetGivesThemBack) {
    const std::string before = testing::HiveSnapshot();
    std::vector<std::string> titles;
    auto next = [&] {
        titles.push_back(Title());
        Press(ui::id::kNext);
    };
    host_.answerMessageBox(ui::id::kOk, kCongratulation);
    RunWizard({
        [&] {
            EXPECT_FALSE(Offered(ui::id::kBack));
            EXPECT_EQ(Wizard().button(ui::id::kBack)->text(), "< &Back");
            EXPECT_EQ(Page().itemText(IDC_RADIO_CableModem), "&Cable Modem.");
            EXPECT_EQ(Page().isButtonChecked(IDC_RADIO_DialUp), 1);
            ui::user::click(*Page().item(IDC_RADIO_CableModem));
            next();
        },
        [&] {
            EXPECT_EQ(Page().itemText(IDC_RecommendedMTU), "Recommended MTU size  :  1500 bytes.");
            EXPECT_EQ(Page().itemText(IDC_MSS), "1460");
            EXPECT_NE(Page().itemText(IDC_step3_MTUExplain).find("MTU was set to 1400 bytes."),
                      std::string::npos);
            EXPECT_NE(Page().itemText(IDC_step3_MSSExplain).find("MSS isn't set."),
                      std::string::npos);
            next();
        },
        next,
        [&] {
            EXPECT_EQ(Page().itemText(IDC_RWIN), "256960");
            EXPECT_EQ(Page().itemText(IDC_RWIN_MULTIPLIER), "44");
            next();
        },
        next,
        next,
        [&] {
            EXPECT_EQ(Page().itemText(IDC_SYN), "2");
            next();
        },
        [&] {
            titles.push_back(Title());
            EXPECT_TRUE(Offered(ui::id::kBack));
            EXPECT_TRUE(Offered(ui::id::kFinish));
            EXPECT_FALSE(Wizard().button(ui::id::kNext)->isShown());
            Press(ui::id::kFinish);
        },
    });
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Step 1 of 8 : Choose Connection Type",
                          "Step 2 of 8 : Specify MTU Settings",
                          "Step 3 of 8 : Other MTU Settings",
                          "Step 4 of 8 : RWIN Setting",
                          "Step 5 of 8 : TTL && Internet Explorer Optimization",
                          "Step 6 of 8 : Keep Alive Settings",
                          "Step 7 of 8 : SYN Flood Attack Setting",
                          "Step 8 of 8 : ICMP Redirect Attack Setting",
                      }));
    EXPECT_EQ(app_.m_pWizard, nullptr);
    EXPECT_EQ(ValueOf(Root::LocalMachine, kTcpipParametersKey, "TcpWindowSize")->data,
              Dword(256960));
    EXPECT_EQ(ValueOf(Root::LocalMachine, kTcpipParametersKey, "DefaultTTL")->data, Dword(64));
    EXPECT_EQ(ValueOf(Root::LocalMachine, kTcpipParametersKey, "SYNAttackProtect")->data,
              Dword(2));
    EXPECT_EQ(ValueOf(Root::CurrentUser, kInternetSettingsKey, "MaxConnectionsPerServer")->data,
              Dword(20));

    // The wizard's pages asked the skin control, through the sheet's skin object, to refresh.
    const auto& calls = dlg_->control<platform::skin::SkinControl>(IDC_SKIN)->calls();
    const auto refreshes = std::count_if(calls.begin(), calls.end(), [](const auto& c) {
        return c.method == platform::skin::Call::Method::RefreshSkin;
    });
    EXPECT_EQ(refreshes, 7);

    ui::Window& reset = *dlg_->item(IDC_RESET_SETTINGS);
    ASSERT_TRUE(reset.isEnabled());
    host_.answerMessageBox(ui::id::kOk, "has reset your system to the backup settings.");
    ui::user::click(reset);
    EXPECT_EQ(testing::HiveSnapshot(), before);
    EXPECT_EQ(host_.pending(), 0u);
}

// Back, Cancel and what is typed: Cancel writes nothing but the backup; entries follow the
// value rules, and the TTL and SYN ranges keep the user on the page.
TEST_F(XpWizardTest, EntriesFollowTheRulesAndCancelWritesNothing) {
    const std::vector<Stored> params = ValuesOf(Root::LocalMachine, kTcpipParametersKey);
    const std::vector<Stored> ie = ValuesOf(Root::CurrentUser, kInternetSettingsKey);
    host_.answerMessageBox(ui::id::kOk, "Valid range of RWIN is from MSS to 1073741823.")
        .answerMessageBox(ui::id::kOk, "Please enter an integer between 0 and 255.")
        .answerMessageBox(ui::id::kOk, "Please enter an integer.")
        .answerMessageBox(ui::id::kOk, "Please enter an integer between 0 and 2.");
    RunWizard({
        [&] {
            ui::user::click(*Page().item(IDC_RADIO_LAN));
            Press(ui::id::kNext);
        },
        [&] {
            Enter(IDC_MTU, "abc");
            EXPECT_EQ(Page().itemText(IDC_MTU), "1500");
            Enter(IDC_MSS, "1400");
            Press(ui::id::kNext);
        },
        [&] {
            // Back to the MTU page: the recommendation again, not the edit.
            Press(ui::id::kBack);
            EXPECT_EQ(Page().itemText(IDC_MSS), "1460");
            Press(ui::id::kNext);
            Press(ui::id::kNext);
        },
        [&] {
            Enter(IDC_RWIN_MULTIPLIER, "183859");
            EXPECT_EQ(Page().itemText(IDC_RWIN), "1073736560");
            Enter(IDC_RWIN_MULTIPLIER, "735440");  // would wrap at 32 bits: refused
            EXPECT_EQ(Page().itemText(IDC_RWIN_MULTIPLIER), "44");
            EXPECT_EQ(Page().itemText(IDC_RWIN), "256960");
            Press(ui::id::kNext);
        },
        [&] {
            Enter(IDC_HTTP_1_0, "3");
            EXPECT_EQ(Page().itemText(IDC_HTTP_1_0), "20");
            Enter(IDC_TTL, "0");
            EXPECT_EQ(Page().itemText(IDC_TTL), "64");
            Enter(IDC_TTL, "300");
            Press(ui::id::kNext);
            EXPECT_EQ(Title(), "Step 5 of 8 : TTL && Internet Explorer Optimization");
            Enter(IDC_TTL, "128");
            Press(ui::id::kNext);
            Press(ui::id::kNext);
        },
        [&] {
            Page().setItemText(IDC_SYN, "x");
            Press(ui::id::kNext);
            Page().setItemText(IDC_SYN, "5");
            Press(ui::id::kNext);
            EXPECT_EQ(Title(), "Step 7 of 8 : SYN Flood Attack Setting");
            Page().setItemText(IDC_SYN, "1");
            Press(ui::id::kNext);
            EXPECT_EQ(Title(), "Step 8 of 8 : ICMP Redirect Attack Setting");
            Press(ui::id::kCancel);
        },
    });
    EXPECT_EQ(ValuesOf(Root::LocalMachine, kTcpipParametersKey), params);
    EXPECT_EQ(ValuesOf(Root::CurrentUser, kInternetSettingsKey), ie);
    EXPECT_TRUE(BackupExists());
    EXPECT_TRUE(dlg_->item(IDC_RESET_SETTINGS)->isEnabled());
    EXPECT_EQ(host_.pending(), 0u);
}

class Win98WizardTest : public WizardTest {
  protected:
    Win98WizardTest()
        : WizardTest(WindowsFamily::Windows9x,
                     {.modems = {testing::ModemProperties(57600),
                                 testing::ModemProperties(115200)}}) {}
};

// Windows 98, dial-up with a 115200 modem: six steps, then the modem page; Back from there
// returns to step 6; Finish applies with the boost.
TEST_F(Win98WizardTest, DialUpWithAModemEndsOnTheModemPage) {
    host_.answerMessageBox(ui::id::kOk, kCongratulation);
    std::vector<std::string> titles;
    auto next = [&] {
        titles.push_back(Title());
        Press(ui::id::kNext);
    };
    RunWizard({
        next, next, next,
        [&] {
            EXPECT_EQ(Page().itemText(IDC_RWIN), "6432");
            next();
        },
        next,
        [&] {
            EXPECT_TRUE(Offered(ui::id::kNext)) << "a modem follows";
            next();
        },
        [&] {
            titles.push_back(Title());
            EXPECT_TRUE(Offered(ui::id::kFinish));
            EXPECT_NE(Page().itemText(IDC_DESCRIBTION).find("921600 bps"), std::string::npos);
            Press(ui::id::kBack);
            titles.push_back(Title());
            Press(ui::id::kNext);
            Press(ui::id::kFinish);
        },
    });
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Step 1 of 6 : Choose Connection Type",
                          "Step 2 of 6 : Specify MTU Settings",
                          "Step 3 of 6 : Other MTU Settings",
                          "Step 4 of 6 : RWIN Setting",
                          "Step 5 of 6 : TTL && Internet Explorer Optimization",
                          "Step 6 of 6 : Keep Alive Settings",
                          "Boost the Modem",
                          "Step 6 of 6 : Keep Alive Settings",
                      }));
    EXPECT_EQ(app_.ModemBoost, 1);
    EXPECT_EQ(ValueOf(Root::LocalMachine, kMstcpKey, "DefaultRcvWindow")->data, Sz("6432"));
    EXPECT_EQ(ValueOf(Root::LocalMachine, kMstcpKey, "DefaultTTL")->data, Sz("32"));
    const std::string boosted = ValueOf(Root::LocalMachine,
                                        std::string(ModemClassKey(WindowsFamily::Windows9x)) +
                                            "\\0001",
                                        "Properties")
                                    ->data;
    EXPECT_EQ(boosted.substr(24, 4), std::string("\x00\x0A\x0E\x00", 4));
    EXPECT_EQ(host_.pending(), 0u);
}

// Windows 98 on a LAN: Finish is offered on step 6, and pages 7 to 9 never show.
TEST_F(Win98WizardTest, LanFinishesOnStepSix) {
    host_.answerMessageBox(ui::id::kOk, kCongratulation);
    RunWizard({
        [&] {
            ui::user::click(*Page().item(IDC_RADIO_LAN));
            for (int i = 0; i < 5; ++i) {
                Press(ui::id::kNext);
            }
            EXPECT_EQ(Title(), "Step 6 of 6 : Keep Alive Settings");
            EXPECT_TRUE(Offered(ui::id::kFinish));
            EXPECT_FALSE(Wizard().button(ui::id::kNext)->isShown());
            Press(ui::id::kFinish);
        },
    });
    EXPECT_EQ(app_.ModemBoost, 0);
    EXPECT_EQ(ValueOf(Root::LocalMachine, kMstcpKey, "DefaultRcvWindow")->data, Sz("256960"));
    EXPECT_EQ(host_.pending(), 0u);
}

}  // namespace
}  // namespace linktuner

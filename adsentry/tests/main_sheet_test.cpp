// The main sheet and its tray icon, driven through the window model while the program runs.
#include "adsentry/texts.h"
#include "platform/profile.h"
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

using Kind = ui::HostCall::Kind;

std::string iniValue(const std::string& key) {
    return platform::profile::readString(std::string(kProgramFolder) + "\\QVINI.ini",
                                         kSettingsSection, key, "(missing)");
}

class MainSheet : public RunningApp {};

TEST_F(MainSheet, StartsHiddenWithTheTrayIconAndTheProxy) {
    run({[&] {
             EXPECT_FALSE(sheet().isShown());
             EXPECT_FALSE(sheet().IsShownToUser());
             ASSERT_TRUE(trayIcon());
             EXPECT_EQ(sheet().ShownIcon(), IDI_CATCHING_ON);
             EXPECT_EQ(trayIcon()->record.icon->name(), "icon133");
             EXPECT_EQ(trayIcon()->record.callbackMessage, sheet().TaskbarMessage());
             EXPECT_NE(app->ListeningPort(), 0);
             // Texts of the sheet and its menus.
             EXPECT_EQ(sheet().text(), "Quorvane Popup Killer");
             EXPECT_EQ(sheet().tabText(0), "Popups");
             EXPECT_EQ(sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Show Quorvane Popup Killer");
             EXPECT_EQ(sheet().TrayMenu().find(ID_TRAY_ENABLE)->text,
                       "Disable Quorvane Popup Killer");
             EXPECT_EQ(sheet().TrayMenu().defaultPosition(), 0);
             ui::Menu& windowMenu = sheet().systemMenu();
             EXPECT_EQ(windowMenu.count(), 9);
             EXPECT_TRUE(windowMenu.itemAt(0)->grayed);  // Restore
             EXPECT_EQ(windowMenu.itemAt(3)->id, ui::syscmd::Minimize);
             EXPECT_EQ(windowMenu.itemAt(8)->id, IDM_ABOUTBOX);
             // The tip follows the catching switch when the pointer rests on the icon.
             ui::tray::click(sheet().handle(), kTrayIconId, ui::msg::MouseMove);
             ui::pumpMessages();
             EXPECT_EQ(trayIcon()->record.tip, "Quorvane Popup Killer Enabled");
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(ui::tray::icons().empty());
}

TEST_F(MainSheet, ApplyCancelAndExitSaveWhatTheyShould) {
    run({[&] {
             // Apply saves the registry values, QVINI.ini and then the zone page.
             sheet().setActivePage(2);
             ui::user::click(*sheet().OptionsPage().item(IDC_MANUAL_START));
             EXPECT_TRUE(sheet().button(ui::id::Apply)->isEnabled());
             sheet().pressButton(ui::id::Apply);
             EXPECT_EQ(iniValue("Startup"), "0");
             EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                           .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                           .getString("Quorvane Popup Killer", "(missing)"),
                       "");
             EXPECT_FALSE(sheet().button(ui::id::Apply)->isEnabled());
         },
         [&] {
             // Exit answered No: saved all the same, and the program goes on.
             ui::user::click(*sheet().OptionsPage().item(IDC_IE_STARTUP));
             ui::user::click(*sheet().OptionsPage().item(IDC_CLOSE_TO_TRAY));
             chooseFromTray(ID_TRAY_EXIT, ui::id::No, "click Yes to exit");
             EXPECT_EQ(iniValue("Startup"), "1");
             EXPECT_TRUE(sheet().exists());
         },
         [&] {
             // Cancel without Close To Tray ends the program; what it dropped is not saved,
             // but what Exit saves is: the settings of the last Apply (QVINI.ini written
             // whole, the Run value), the popups counted meanwhile, and the start-up
             // question's answer given outside the pages.
             ui::user::click(*sheet().OptionsPage().item(IDC_WINDOWS_STARTUP));
             ui::user::click(*sheet().OptionsPage().item(IDC_CLOSE_TO_TRAY));  // off again
             app->m_userWavPath = file("Other.wav");
             app->m_blockedPopups = "5";
             productKey().setString("Wizard Message", "A");
             app->m_wizardMessage = "N";
             platform::profile::removeKey(std::string(kProgramFolder) + "\\QVINI.ini",
                                          kSettingsSection, "DNSCacheSize");
             reg::root(reg::Root::CurrentUser)
                 .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run", reg::Access::All)
                 .deleteValue("Quorvane Popup Killer");
             host.answerMessageBox(ui::id::Yes, "click Yes to exit");
             sheet().pressButton(ui::id::Cancel);
         }});
    EXPECT_EQ(iniValue("Startup"), "1");
    EXPECT_EQ(iniValue("DNSCacheSize"), "10");
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                  .getString("Quorvane Popup Killer", "(missing)"),
              "");
    reg::Key key = productKey();
    EXPECT_EQ(key.getString("User Wav Path"), file("PopUp.wav"));
    EXPECT_EQ(key.readDword("Close To Tray").value_or(99), 1u);
    EXPECT_EQ(key.getString("Blocked Popups"), "5");
    EXPECT_EQ(key.getString("Wizard Message"), "N");
    EXPECT_EQ(host.callsOf(Kind::MessageBox).size(), 2u);
}

TEST_F(MainSheet, CancelWithCloseToTrayHidesAndTheCloseBoxAlwaysHides) {
    productKey().setDword("Close To Tray", 1);
    run({[&] {
             chooseFromTray(ID_TRAY_SHOW);
             EXPECT_TRUE(sheet().isShown());
             EXPECT_EQ(sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Hide Quorvane Popup Killer");
             sheet().pressButton(ui::id::Cancel);
             EXPECT_FALSE(sheet().isShown());
             EXPECT_TRUE(sheet().exists());
         },
         [&] {
             ui::tray::click(sheet().handle(), kTrayIconId, ui::msg::LeftButtonDoubleClick);
             ui::pumpMessages();
             EXPECT_TRUE(sheet().isShown());
             productKey().setDword("Close To Tray", 0);
             app->m_closeToTray = 0;
             ui::user::chooseSystemCommand(sheet(), ui::syscmd::Close);
             EXPECT_FALSE(sheet().isShown());
             EXPECT_TRUE(sheet().exists());
             EXPECT_EQ(sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Show Quorvane Popup Killer");
         },
         [&] { browsersClosed(); }});
}

TEST_F(MainSheet, AWindowMenuChoiceFromTheQueueSavesFirst) {
    run({[&] {
             chooseFromTray(ID_TRAY_SHOW);
             sheet().setActivePage(2);
             ui::user::click(*sheet().OptionsPage().item(IDC_ALWAYS_ON_TOP));
             EXPECT_EQ(iniValue("DisplayOnTop"), "(missing)");
             ui::user::chooseSystemCommand(sheet(), ui::syscmd::Minimize);
             EXPECT_EQ(iniValue("DisplayOnTop"), "0");
             EXPECT_FALSE(sheet().isShown());
         },
         [&] { browsersClosed(); }});
}

TEST_F(MainSheet, TrayCommandsSwitchCatchingBannersAndTheCounter) {
    machine.writeFile(file("hostse"), "127.0.0.1\tQuorvaneRevarIzivar\r\n127.0.0.1 ads.example\r\n");
    machine.writeFile(file("hostsd"), "127.0.0.1\tQuorvaneRevarIzivar\r\n");
    run({[&] {
             chooseFromTray(ID_TRAY_ENABLE);  // catching off
             EXPECT_FALSE(app->CatchingEnabled());
             EXPECT_EQ(trayIcon()->record.icon->name(), "icon136");
             EXPECT_EQ(popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(popups().item(IDC_SOUND_ALERT)->isEnabled());
             EXPECT_EQ(sheet().TrayMenu().find(ID_TRAY_ENABLE)->text,
                       "Enable Quorvane Popup Killer");
             popups().HistoryCleaner().WaitIdle();
             EXPECT_EQ(platform::purgelib::calls().size(), 2u);  // Internet Explorer: scan, delete

             chooseFromTray(ID_TRAY_ENABLE);  // on again
             EXPECT_TRUE(app->CatchingEnabled());
             EXPECT_EQ(trayIcon()->record.icon->name(), "icon133");

             chooseFromTray(ID_TRAY_BLOCK_ADS);
             EXPECT_EQ(app->m_settings.BannerBlock, 1);
             EXPECT_TRUE(sheet().TrayMenu().find(ID_TRAY_BLOCK_ADS)->checked);
             EXPECT_EQ(popups().isButtonChecked(IDC_BANNER_BLOCK), 1);
             EXPECT_EQ(machine.readFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts"),
                       machine.readFile(file("hostse")));

             app->m_blockedPopups = "12";
             chooseFromTray(ID_TRAY_CLEAR_COUNTER);
             EXPECT_EQ(app->m_blockedPopups, "0");
             EXPECT_EQ(app->CounterWindow()->itemText(IDC_COUNTER_COUNT), "0");
             chooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_TRUE(app->CounterWindow()->isShown());
         },
         [&] { browsersClosed(); }});
    reg::Key key = productKey();
    EXPECT_EQ(key.getString("Blocked Popups"), "0");
    EXPECT_EQ(key.getString("Installation Date"), "3/14/2024");  // the test clock's day
    EXPECT_EQ(iniValue("BannerBlock"), "1");
}

TEST_F(MainSheet, EnableWithNothingConfiguredIsRefused) {
    platform::testing::writeInternetSettings(false, kIEProxyServer);
    run({[&] {
             EXPECT_FALSE(app->CatchingEnabled());
             EXPECT_EQ(sheet().ShownIcon(), IDI_CATCHING_OFF);
             chooseFromTray(ID_TRAY_ENABLE, ui::id::Ok, "You can't enable Catching Pop-Ups");
             EXPECT_FALSE(app->CatchingEnabled());
             EXPECT_EQ(sheet().ShownIcon(), IDI_CATCHING_OFF);
             popups().HistoryCleaner().WaitIdle();
             EXPECT_TRUE(platform::purgelib::calls().empty());  // a run that finds nothing
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(MainSheet, TheBrowsersClosingEndsWithoutAQuestionWhateverIsOpen) {
    host.alwaysAnswer(Kind::HtmlHelp, false);
    run({[&] {
             sheet().setActivePage(2);
             ui::user::click(*sheet().OptionsPage().item(IDC_MANUAL_START));
             chooseFromTray(ID_HELP, ui::id::Ok, "Cannot locate HTML Help file QVHelp.chm");
             EXPECT_EQ(host.callsOf(Kind::HtmlHelp).back().text,
                       std::string(kProgramFolder) + "\\Help\\QVHelp.chm");
             chooseFromTray(ID_TRAY_ABOUT);  // runs modally until the browsers close
         },
         [&] {
             ASSERT_NE(ui::findWindow("About Quorvane Popup Killer"), nullptr);
             browsersClosed();
         }});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(iniValue("Startup"), "0");  // saved on the way out
    EXPECT_EQ(host.callsOf(Kind::MessageBox).size(), 1u);
}

TEST_F(MainSheet, ARestartedTaskbarGetsTheIconBack) {
    run({[&] {
             ui::tray::restartShell();
             ui::pumpMessages();
             ASSERT_TRUE(trayIcon());
             EXPECT_FALSE(sheet().isShown());
         },
         [&] { browsersClosed(); }});
}

}  // namespace
}  // namespace adsentry::testing

// The main sheet and its tray icon, driven through the window model while the program runs.
#include "adsentry/texts.h"
#include "platform/profile.h"
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

using Kind = ui::HostCall::Kind;

// Reads one key of the settings section straight from QVINI.ini, so a test sees what was saved and
// not what the program holds in memory. The fallback "(missing)" tells a key that was not written
// from one written empty or as "0".
std::string IniValue(const std::string& key) {
    return platform::profile::readString(std::string(kProgramFolder) + "\\QVINI.ini",
                                         kSettingsSection, key, "(missing)");
}

class MainSheet : public RunningApp {};

// Run takes the steps to carry out while the program runs and returns once it has ended. Checks
// inside a step therefore see the live windows, and those after Run see the exit code and what was
// left behind. The last step has to bring about the end, here by closing the browsers.
TEST_F(MainSheet, StartsHiddenWithTheTrayIconAndTheProxy) {
    Run({[&] {
             EXPECT_FALSE(Sheet().isShown());
             EXPECT_FALSE(Sheet().IsShownToUser());
             // The icon must exist before its record is read below. A failed ASSERT leaves this
             // step alone, not the whole test.
             ASSERT_TRUE(TrayIcon());
             EXPECT_EQ(Sheet().ShownIcon(), IDI_CATCHING_ON);
             EXPECT_EQ(TrayIcon()->record.icon->name(), "icon133");
             EXPECT_EQ(TrayIcon()->record.callbackMessage, Sheet().TaskbarMessage());
             // The port is 0 while no listener runs, so any other value shows that the proxy
             // started with the sheet.
             EXPECT_NE(app_->ListeningPort(), 0);
             // Texts of the sheet and its menus.
             EXPECT_EQ(Sheet().text(), "Quorvane Popup Killer");
             EXPECT_EQ(Sheet().tabText(0), "Popups");
             EXPECT_EQ(Sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Show Quorvane Popup Killer");
             // The entry names what a click would do, so it reads "Disable" while catching is on.
             EXPECT_EQ(Sheet().TrayMenu().find(ID_TRAY_ENABLE)->text,
                       "Disable Quorvane Popup Killer");
             EXPECT_EQ(Sheet().TrayMenu().defaultPosition(), 0);
             ui::Menu& windowMenu = Sheet().systemMenu();
             EXPECT_EQ(windowMenu.count(), 9);
             EXPECT_TRUE(windowMenu.itemAt(0)->grayed);  // Restore
             EXPECT_EQ(windowMenu.itemAt(3)->id, ui::syscmd::kMinimize);
             EXPECT_EQ(windowMenu.itemAt(8)->id, IDM_ABOUTBOX);
             // The tip follows the catching switch when the pointer rests on the icon.
             ui::tray::click(Sheet().handle(), kTrayIconId, ui::msg::kMouseMove);
             // The pointer message has to be pumped through the queue before the new tip can be
             // read.
             ui::pumpMessages();
             EXPECT_EQ(TrayIcon()->record.tip, "Quorvane Popup Killer Enabled");
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(exitCode_, 0);
    // The icon must be taken out of the tray on the way out.
    EXPECT_TRUE(ui::tray::icons().empty());
}

TEST_F(MainSheet, ApplyCancelAndExitSaveWhatTheyShould) {
    Run({[&] {
             // Apply saves the registry values, QVINI.ini and then the zone page.
             Sheet().setActivePage(2);
             // A click on the page marks it as changed, which is what enables Apply.
             ui::user::click(*Sheet().OptionsPage().item(IDC_MANUAL_START));
             EXPECT_TRUE(Sheet().button(ui::id::kApply)->isEnabled());
             Sheet().pressButton(ui::id::kApply);
             EXPECT_EQ(IniValue("Startup"), "0");
             // The fallback differs from the expected empty string, so this passes only when the
             // Run value exists and is empty. Manual start blanks the value instead of deleting
             // it.
             EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                           .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                           .getString("Quorvane Popup Killer", "(missing)"),
                       "");
             // Apply greys out again once there is nothing left to save.
             EXPECT_FALSE(Sheet().button(ui::id::kApply)->isEnabled());
         },
         [&] {
             // Exit answered No: saved all the same, and the program goes on.
             ui::user::click(*Sheet().OptionsPage().item(IDC_IE_STARTUP));
             // Turns Close To Tray on. Exit saves it in this step, and the stored 1 is what the
             // check after the run looks for.
             ui::user::click(*Sheet().OptionsPage().item(IDC_CLOSE_TO_TRAY));
             // The box is answered No, yet Startup has gone from "0" to "1" by the next line, so
             // the save does not depend on the answer.
             ChooseFromTray(ID_TRAY_EXIT, ui::id::kNo, "click Yes to exit");
             EXPECT_EQ(IniValue("Startup"), "1");
             EXPECT_TRUE(Sheet().exists());
         },
         [&] {
             // Cancel without Close To Tray ends the program; what it dropped is not saved,
             // but what Exit saves is: the settings of the last Apply (QVINI.ini written
             // whole, the Run value), the popups counted meanwhile, and the start-up
             // question's answer given outside the pages.
             ui::user::click(*Sheet().OptionsPage().item(IDC_WINDOWS_STARTUP));
             // With the switch off, Cancel ends the program instead of hiding the sheet. The
             // change itself is among those dropped, so the stored value stays 1.
             ui::user::click(*Sheet().OptionsPage().item(IDC_CLOSE_TO_TRAY));  // off again
             // A sound path changed after the last save and not applied. The stored path must
             // still be PopUp.wav afterwards.
             app_->m_userWavPath = File("Other.wav");
             app_->m_blockedPopups = "5";
             ProductKey().setString("Wizard Message", "A");
             app_->m_wizardMessage = "N";
             // Taking the key out of the file shows whether the whole file is written again:
             // DNSCacheSize must come back as "10" although nothing changed that setting.
             platform::profile::removeKey(std::string(kProgramFolder) + "\\QVINI.ini",
                                          kSettingsSection, "DNSCacheSize");
             // The same trial for the Run value. Deleted here, it must exist again after the exit,
             // and be empty.
             reg::root(reg::Root::CurrentUser)
                 .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run", reg::Access::All)
                 .deleteValue("Quorvane Popup Killer");
             // The answer has to be queued before the button is pressed, because the question
             // comes up while the press is being handled.
             host_.answerMessageBox(ui::id::kYes, "click Yes to exit");
             Sheet().pressButton(ui::id::kCancel);
         }});
    // The Windows start-up click was dropped by Cancel, so the 1 from the previous step's save
    // remains.
    EXPECT_EQ(IniValue("Startup"), "1");
    EXPECT_EQ(IniValue("DNSCacheSize"), "10");
    EXPECT_EQ(reg::root(reg::Root::CurrentUser)
                  .open("Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                  .getString("Quorvane Popup Killer", "(missing)"),
              "");
    reg::Key key = ProductKey();
    EXPECT_EQ(key.getString("User Wav Path"), File("PopUp.wav"));
    // The fallback 99 is neither state of the switch, so a missing value fails the check instead
    // of passing for one of them.
    EXPECT_EQ(key.readDword("Close To Tray").value_or(99), 1u);
    EXPECT_EQ(key.getString("Blocked Popups"), "5");
    EXPECT_EQ(key.getString("Wizard Message"), "N");
    // One box for Exit answered No and one for Cancel answered Yes. The save by Apply asked
    // nothing.
    EXPECT_EQ(host_.callsOf(Kind::MessageBox).size(), 2u);
}

TEST_F(MainSheet, CancelWithCloseToTrayHidesAndTheCloseBoxAlwaysHides) {
    // Written before Run so that the program finds the switch on when it starts.
    ProductKey().setDword("Close To Tray", 1);
    Run({[&] {
             ChooseFromTray(ID_TRAY_SHOW);
             EXPECT_TRUE(Sheet().isShown());
             EXPECT_EQ(Sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Hide Quorvane Popup Killer");
             Sheet().pressButton(ui::id::kCancel);
             EXPECT_FALSE(Sheet().isShown());
             EXPECT_TRUE(Sheet().exists());
         },
         [&] {
             ui::tray::click(Sheet().handle(), kTrayIconId, ui::msg::kLeftButtonDoubleClick);
             ui::pumpMessages();
             EXPECT_TRUE(Sheet().isShown());
             // Both the stored value and the one in memory are cleared. The sheet hiding below can
             // then come only from the close box itself, since Cancel would end the program in
             // this state.
             ProductKey().setDword("Close To Tray", 0);
             app_->m_closeToTray = 0;
             ui::user::chooseSystemCommand(Sheet(), ui::syscmd::kClose);
             EXPECT_FALSE(Sheet().isShown());
             EXPECT_TRUE(Sheet().exists());
             EXPECT_EQ(Sheet().TrayMenu().find(ID_TRAY_SHOW)->text, "Show Quorvane Popup Killer");
         },
         [&] { BrowsersClosed(); }});
}

// A click on the Options page changes the setting in memory only. Choosing from the window menu
// then writes it, so DisplayOnTop goes from "(missing)" to "0" without Apply being pressed.
TEST_F(MainSheet, AWindowMenuChoiceFromTheQueueSavesFirst) {
    Run({[&] {
             ChooseFromTray(ID_TRAY_SHOW);
             Sheet().setActivePage(2);
             ui::user::click(*Sheet().OptionsPage().item(IDC_ALWAYS_ON_TOP));
             EXPECT_EQ(IniValue("DisplayOnTop"), "(missing)");
             ui::user::chooseSystemCommand(Sheet(), ui::syscmd::kMinimize);
             EXPECT_EQ(IniValue("DisplayOnTop"), "0");
             // Minimize puts the sheet away into the tray, as the close box does.
             EXPECT_FALSE(Sheet().isShown());
         },
         [&] { BrowsersClosed(); }});
}

TEST_F(MainSheet, TrayCommandsSwitchCatchingBannersAndTheCounter) {
    // The two copies differ by the ads.example line, so the comparison with the system's hosts
    // file further down tells which of them was put in place.
    machine_.writeFile(File("hostse"), "127.0.0.1\tQuorvaneRevarIzivar\r\n127.0.0.1 ads.example\r\n");
    machine_.writeFile(File("hostsd"), "127.0.0.1\tQuorvaneRevarIzivar\r\n");
    Run({[&] {
             ChooseFromTray(ID_TRAY_ENABLE);  // catching off
             EXPECT_FALSE(app_->CatchingEnabled());
             EXPECT_EQ(TrayIcon()->record.icon->name(), "icon136");
             EXPECT_EQ(Popups().isButtonChecked(IDC_CATCH_POPUPS), 0);
             EXPECT_FALSE(Popups().item(IDC_SOUND_ALERT)->isEnabled());
             EXPECT_EQ(Sheet().TrayMenu().find(ID_TRAY_ENABLE)->text,
                       "Enable Quorvane Popup Killer");
             // The cleaner works on its own thread. Without the wait, the number of calls would
             // depend on timing.
             Popups().HistoryCleaner().WaitIdle();
             EXPECT_EQ(platform::purgelib::calls().size(), 2u);  // Internet Explorer: scan, delete

             ChooseFromTray(ID_TRAY_ENABLE);  // on again
             EXPECT_TRUE(app_->CatchingEnabled());
             EXPECT_EQ(TrayIcon()->record.icon->name(), "icon133");

             ChooseFromTray(ID_TRAY_BLOCK_ADS);
             EXPECT_EQ(app_->m_settings.BannerBlock, 1);
             EXPECT_TRUE(Sheet().TrayMenu().find(ID_TRAY_BLOCK_ADS)->checked);
             // The menu, the page's box and the setting must agree whichever of them made the
             // change.
             EXPECT_EQ(Popups().isButtonChecked(IDC_BANNER_BLOCK), 1);
             EXPECT_EQ(machine_.readFile("C:\\WINDOWS\\system32\\drivers\\etc\\hosts"),
                       machine_.readFile(File("hostse")));

             // Starts from 12 so that the reset to 0 is a visible change, both in memory and in
             // the counter window.
             app_->m_blockedPopups = "12";
             ChooseFromTray(ID_TRAY_CLEAR_COUNTER);
             EXPECT_EQ(app_->m_blockedPopups, "0");
             EXPECT_EQ(app_->CounterWindow()->itemText(IDC_COUNTER_COUNT), "0");
             ChooseFromTray(ID_TRAY_SHOW_COUNTER);
             EXPECT_TRUE(app_->CounterWindow()->isShown());
         },
         [&] { BrowsersClosed(); }});
    reg::Key key = ProductKey();
    EXPECT_EQ(key.getString("Blocked Popups"), "0");
    EXPECT_EQ(key.getString("Installation Date"), "3/14/2024");  // the test clock's day
    EXPECT_EQ(IniValue("BannerBlock"), "1");
}

TEST_F(MainSheet, EnableWithNothingConfiguredIsRefused) {
    // Done before Run, so the program starts with no browser set up and catching is off from the
    // outset.
    platform::testing::writeInternetSettings(false, kIEProxyServer);
    Run({[&] {
             EXPECT_FALSE(app_->CatchingEnabled());
             EXPECT_EQ(Sheet().ShownIcon(), IDI_CATCHING_OFF);
             ChooseFromTray(ID_TRAY_ENABLE, ui::id::kOk, "You can't enable Catching Pop-Ups");
             EXPECT_FALSE(app_->CatchingEnabled());
             EXPECT_EQ(Sheet().ShownIcon(), IDI_CATCHING_OFF);
             Popups().HistoryCleaner().WaitIdle();
             EXPECT_TRUE(platform::purgelib::calls().empty());  // a run that finds nothing
         },
         [&] { BrowsersClosed(); }});
    // No prepared answer is left over, so the refusal was really shown.
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(MainSheet, TheBrowsersClosingEndsWithoutAQuestionWhateverIsOpen) {
    // Makes opening the help file fail, which leads to the message box answered below.
    host_.alwaysAnswer(Kind::HtmlHelp, false);
    Run({[&] {
             Sheet().setActivePage(2);
             ui::user::click(*Sheet().OptionsPage().item(IDC_MANUAL_START));
             ChooseFromTray(ID_HELP, ui::id::kOk, "Cannot locate HTML Help file QVHelp.chm");
             EXPECT_EQ(host_.callsOf(Kind::HtmlHelp).back().text,
                       std::string(kProgramFolder) + "\\Help\\QVHelp.chm");
             // This call does not return until the About box closes, so the next step runs inside
             // the box's own message loop.
             ChooseFromTray(ID_TRAY_ABOUT);  // runs modally until the browsers close
         },
         [&] {
             ASSERT_NE(ui::findWindow("About Quorvane Popup Killer"), nullptr);
             BrowsersClosed();
         }});
    EXPECT_EQ(exitCode_, 0);
    EXPECT_EQ(IniValue("Startup"), "0");  // saved on the way out
    // The one box is the help message. Closing the browsers adds no exit question, although a
    // changed page and a modal box are open.
    EXPECT_EQ(host_.callsOf(Kind::MessageBox).size(), 1u);
}

TEST_F(MainSheet, ARestartedTaskbarGetsTheIconBack) {
    Run({[&] {
             ui::tray::restartShell();
             // The sheet learns of the new taskbar through its message queue, so the icon is back
             // only after pumping.
             ui::pumpMessages();
             ASSERT_TRUE(TrayIcon());
             EXPECT_FALSE(Sheet().isShown());
         },
         [&] { BrowsersClosed(); }});
}

}  // namespace
}  // namespace adsentry::testing

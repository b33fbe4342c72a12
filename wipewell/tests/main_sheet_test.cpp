// The main sheet: its pages and texts, the tray icon and its blinking, the window menu with
// the About box, Help, and the language switch of the Shred Options page.
#include <gtest/gtest.h>

#include "platform/skin.h"
#include "platform/sync.h"
#include "platform/testing/scripted_user.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/tray.h"
#include "sheet_fixture.h"
#include "wipewell/about_box.h"

namespace wipewell {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using testing::SheetTest;

constexpr const char* kResourceTabs[] = {"Shred Options", "Shred Files", "Shred Folders",
                                         "Shred Drive", "Shred Recycle Bin", "Scheduler"};

class MainSheetTest : public SheetTest {
  protected:
    std::optional<ui::tray::Entry> Tray() { return ui::tray::find(Sheet().handle(), kTrayIconId); }
};

TEST_F(MainSheetTest, OpensWithItsPagesTrayIconAndWindowMenu) {
    CMyPropertySheet& sheet = OpenSheet();
    EXPECT_EQ(app_.m_pMainSheet, &sheet);
    EXPECT_EQ(sheet.text(), "Quorvane Grellon");
    ASSERT_EQ(sheet.pageCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet.tabText(i), kResourceTabs[i]);
    }
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_TRUE(sheet.page(5)->exists()) << "the Scheduler page is made at start";
    EXPECT_EQ(sheet.button(ui::id::kApply), nullptr);
    EXPECT_NE(sheet.button(ui::id::kHelp), nullptr);
    EXPECT_NE(app_.m_pSkin, nullptr) << "the Shred Options page hosts the skin";
    EXPECT_EQ(app_.m_pSkin->skinFile(), "C:\\Prog\\Title.skn");
    EXPECT_NE(app_.m_pSkin->elementOf(sheet.handle()), nullptr);

    std::optional<ui::tray::Entry> icon = Tray();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->record.tip, "Quorvane Grellon");
    EXPECT_EQ(icon->record.callbackMessage, TaskbarMessage());
    EXPECT_TRUE(icon->record.icon);
    // Clicks on the icon do nothing: no menu, no window.
    ui::tray::click(sheet.handle(), kTrayIconId, ui::msg::kRightButtonUp);
    ui::tray::click(sheet.handle(), kTrayIconId, ui::msg::kLeftButtonDoubleClick);
    ui::pumpMessages();
    EXPECT_TRUE(host_.calls().empty());

    std::vector<std::string> menu;
    for (int i = 0; i < sheet.systemMenu().count(); ++i) {
        const ui::MenuItem* item = sheet.systemMenu().itemAt(i);
        menu.push_back(item->separator ? "-" : item->text + (item->grayed ? " (grey)" : ""));
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"&Restore (grey)", "&Move", "Mi&nimize",
                                              "&Close\tAlt+F4", "-", "&About Quorvane Grellon"}));
    EXPECT_NE(sheet.style() & ui::style::kMinimizeBox, 0u);
}

TEST_F(MainSheetTest, LanguageTextsOfTabsTitleAndButtons) {
    app_.WriteProfileString("Language", "Partial");
    app_.m_strLanguage = "Partial";
    WriteLanguage("Partial", "9602=Ordner\r\n9606=Grellon Test\r\n9608=Abbrechen\r\n");
    CMyPropertySheet& sheet = OpenSheet();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet.tabText(i), i == 2 ? "Ordner" : kResourceTabs[i]);
    }
    EXPECT_EQ(sheet.text(), "Grellon Test");
    EXPECT_EQ(app_.m_szTitle, "Grellon Test");
    EXPECT_EQ(sheet.button(ui::id::kCancel)->text(), "Abbrechen");
    EXPECT_EQ(sheet.button(ui::id::kOk)->text(), "OK");
    EXPECT_EQ(Tray()->record.tip, "Grellon Test");
}

TEST_F(MainSheetTest, TrayIconComesBackAfterTheShellRestartsAndGoesWithTheSheet) {
    struct Case {
        const char* how;
        std::function<void(CMyPropertySheet&)> close;
    };
    const Case cases[] = {
        {"OK", [](CMyPropertySheet& s) { s.pressButton(ui::id::kOk); }},
        {"Cancel", [](CMyPropertySheet& s) { s.pressButton(ui::id::kCancel); }},
        {"close box", [](CMyPropertySheet& s) { ui::user::chooseSystemCommand(s, ui::syscmd::kClose); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CMyPropertySheet& sheet = OpenSheet();
        ui::tray::restartShell();
        EXPECT_FALSE(Tray());
        ui::pumpMessages();
        EXPECT_TRUE(Tray());
        c.close(sheet);
        ui::pumpMessages();
        EXPECT_FALSE(Tray());
        app_.m_pSheet.reset();
    }
}

TEST_F(MainSheetTest, TheTrayIconBlinksWhileAJobRuns) {
    OpenSheet();
    app_.StartBusyAnimation();
    ui::runFor(std::chrono::milliseconds(210));
    EXPECT_FALSE(Tray()->record.icon) << "gone at the first tick";
    ui::runFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Tray()->record.icon);
    ui::runFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(Tray()->record.icon);
    app_.StopBusyAnimation();
    EXPECT_TRUE(Tray()->record.icon);
    ui::runFor(std::chrono::milliseconds(600));
    EXPECT_TRUE(Tray()->record.icon) << "no blinking after the job";
}

TEST_F(MainSheetTest, AboutBoxFromTheWindowMenu) {
    CMyPropertySheet& sheet = OpenSheet();
    WriteLanguage("English", "10101=About this shredder\r\n");
    std::string title, version, copyright;
    platform::testing::ScriptedUser user({[&] {
        ui::Window* box = ui::activeWindow();
        ASSERT_NE(box, nullptr);
        title = box->text();
        version = box->item(1013)->text();
        copyright = box->item(1012)->text();
        ui::user::click(*box->item(ui::id::kOk));
    }});
    ui::user::chooseSystemCommand(sheet, kAboutCommand);
    EXPECT_EQ(title, "About this shredder");
    EXPECT_EQ(version, ProgramVersionString("FileVersion"));
    EXPECT_EQ(copyright, ProgramVersionString("LegalCopyright"));
    EXPECT_FALSE(version.empty());
}

TEST_F(MainSheetTest, AboutBoxShowsTheProgramIconAndItsLinkOpens) {
    CAboutBox about(app_);
    ASSERT_TRUE(about.createModeless());
    // Control 1057 shows icon 128.
    const auto* icon = about.control<ui::Static>(1057);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->image(), nullptr);
    EXPECT_EQ(icon->image()->name(), "icon128");
    EXPECT_EQ(about.m_Link.Address(), kMakerWebAddress);
    host_.answerShellExecute(42);
    ui::user::click(about.m_Link);
    ASSERT_EQ(host_.callsOf(ui::HostCall::Kind::ShellExecute).size(), 1u);
    EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::ShellExecute)[0].text, kMakerWebAddress);
    EXPECT_EQ(about.m_Link.TextColour(), ui::rgb(0, 13, 0));
    about.destroy();
}

TEST_F(MainSheetTest, LiveUpdateStartsTheUpdater) {
    CMyPropertySheet& sheet = OpenSheet();
    host_.answerShellExecute(42);
    ui::user::click(*sheet.page(0)->item(1038));
    const auto calls = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Update.exe");
    EXPECT_EQ(calls[0].caption, "open");
}

TEST_F(MainSheetTest, HelpOpensTheHelpFileMaximised) {
    CMyPropertySheet& sheet = OpenSheet();
    host_.answerShellExecute(42);
    sheet.pressButton(ui::id::kHelp);
    host_.answerShellExecute(42);
    sheet.page(0)->item(1018)->setFocus();
    ui::user::pressKey(ui::key::kF1);
    const auto calls = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.text, "C:\\Prog\\HLP\\wipewell.chm");
        EXPECT_EQ(call.caption, "open");
        EXPECT_EQ(call.style, static_cast<unsigned>(ui::showmode::kMaximized));
    }
}

class LanguageTest : public SheetTest {
  protected:
    LanguageTest() {
        WriteLanguage("English", "9606=Quorvane Grellon\r\n");
        WriteLanguage("German", "9600=Optionen\r\n9601=Dateien\r\n9602=Ordner\r\n9603=Laufwerk\r\n"
                                "9604=Papierkorb\r\n9605=Planer\r\n9606=Grellon DE\r\n"
                                "9002=&Neu\r\n12000=Papierkorb vernichten\r\n");
        machine_.writeFile("C:\\Prog\\Lang\\English.bmp",
                          platform::draw::writeBmp(platform::draw::Bitmap(16, 16, ui::rgb(255, 0, 0))));
    }
    ui::ImageCombo& Languages() { return *Sheet().page(0)->control<ui::ImageCombo>(1056); }
    int IndexOf(std::string_view name) { return Languages().findStringExact(-1, name); }
    void Choose(std::string_view name) {
        Languages().choose(IndexOf(name));
        ui::pumpMessages();
    }
};

TEST_F(LanguageTest, TheListShowsEveryLanguageWithItsFlag) {
    OpenSheet();
    ASSERT_EQ(Languages().count(), 2);
    EXPECT_EQ(Languages().currentSelection(), IndexOf("English"));
    EXPECT_GE(Languages().getItem(IndexOf("English")).image, 0);
    EXPECT_EQ(Languages().getItem(IndexOf("German")).image, -1);
}

TEST_F(LanguageTest, SwitchingRenamesTheSheetAndTheRecycleBinVerb) {
    CMyPropertySheet& sheet = OpenSheet();
    Choose("English");  // the language already chosen: nothing happens

    host_.answerMessageBox(ui::id::kOk, "Context menu caption will be changed");
    Choose("German");
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_EQ(sheet.tabText(0), "Optionen");
    EXPECT_EQ(sheet.tabText(5), "Planer");
    EXPECT_EQ(sheet.text(), "Grellon DE");
    EXPECT_EQ(sheet.page(0)->item(1018)->text(), "&Neu");
    EXPECT_EQ(sheet.activeIndex(), 0);
    EXPECT_EQ(Profile().readString("Language"), "German");
    const reg::Key verb = reg::root(reg::Root::ClassesRoot)
                              .open("CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\"
                                    "Quorvane Grellon");
    EXPECT_EQ(verb.readString(""), "Papierkorb vernichten");
    EXPECT_EQ(reg::root(reg::Root::ClassesRoot)
                  .open("CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\shell\\"
                        "Quorvane Grellon\\command")
                  .readString(""),
              "\"C:\\Prog\\wipewell.exe\" recycle");

    // The program's own mutex is now named after the new title.
    bool existed = false;
    std::error_code error;
    platform::sync::NamedMutex probe =
        platform::sync::NamedMutex::create("Grellon DE", false, &existed, error);
    EXPECT_TRUE(existed);
}

TEST_F(LanguageTest, ATitleHeldByAnotherInstanceEndsTheProgram) {
    bool existed = false;
    std::error_code error;
    platform::sync::NamedMutex other =
        platform::sync::NamedMutex::create("Grellon DE", true, &existed, error);
    ASSERT_TRUE(other);
    CMyPropertySheet& sheet = OpenSheet();
    host_.answerMessageBox(ui::id::kOk, "Context menu caption");
    host_.answerMessageBox(ui::id::kOk, "There's an instance running of the program");
    Choose("German");
    EXPECT_FALSE(sheet.isShown()) << "the sheet is closed";
    EXPECT_FALSE(ui::tray::find(sheet.handle(), kTrayIconId));
    EXPECT_EQ(app_.m_nExitCode, 0);
}

}  // namespace
}  // namespace wipewell

// The tuner's start-up, main window and About box, driven as the user would.
#include "linktuner/tuner_dlg.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "linktuner/resource.h"
#include "linktuner/tuning_registry.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_table.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
namespace versions = platform::machine::versions;
using platform::testing::TempMachine;
using testing::kAppPath;

const std::string kTitle = "Quorvane Connection Accelerator";

using platform::testing::ScriptedUser;

// The main window with the wizard replaced by a stand-in that only backs up, as the wizard
// does when it opens.
class TestTunerDlg : public CTunerDlg {
  public:
    using CTunerDlg::CTunerDlg;
    int wizardRuns = 0;

  protected:
    void RunTuningWizard() override {
        ++wizardRuns;
        SettingsModel model(WindowsFamily::WindowsNt);
        BackupOriginalSettings(model);
    }
};

class TunerWindowTest : public uitest::UiTest {
  protected:
    explicit TunerWindowTest(platform::machine::OsVersion os = versions::windowsXp())
        : machine_(os) {
        ui::resources().setImageFolder(std::string(QV_LINKTUNER_DATA) + "/Bitmaps");
        testing::LayDownRegistry(WindowsFamily::WindowsNt);
    }

    void WriteLanguage(std::string_view name, std::string_view body) {
        machine_.writeFile(std::string(kAppPath) + "\\Lang\\" + std::string(name) + ".ini",
                           "[Connection Accelerator]\r\n" + std::string(body));
    }

    // The main window, created as the application creates it but without its modal loop.
    std::unique_ptr<TestTunerDlg> OpenMainWindow() {
        app_.ReadSettings();
        app_.DetermineOsFamily();
        auto dlg = std::make_unique<TestTunerDlg>(app_);
        EXPECT_TRUE(dlg->createModeless());
        app_.m_pMainWnd = dlg.get();
        ui::pumpMessages();
        return dlg;
    }

    ui::Window& Item(ui::Dialog& dlg, unsigned id) {
        ui::Window* w = dlg.item(id);
        EXPECT_NE(w, nullptr) << id;
        return *w;
    }

    TempMachine machine_;
    CTunerApp app_;
};

TEST_F(TunerWindowTest, StartUpRunsTheMainWindowAsTheMainLoop) {
    WriteLanguage("English", "18=My Accelerator\r\n");
    ScriptedUser user({[&] {
        ASSERT_NE(app_.m_pMainWnd, nullptr);
        EXPECT_EQ(app_.m_pMainWnd->text(), "My Accelerator");
        EXPECT_TRUE(app_.m_pMainWnd->isVisible());
        EXPECT_EQ(ui::dialogBackground(), ui::rgb(148, 148, 148));
        EXPECT_EQ(ui::dialogTextColor(), ui::rgb(255, 255, 255));
        ui::user::chooseSystemCommand(*app_.m_pMainWnd, ui::syscmd::kClose);
    }});
    EXPECT_FALSE(app_.InitInstance());
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
    EXPECT_EQ(app_.OsFamily, WindowsFamily::WindowsNt);
    EXPECT_EQ(app_.AppPath, kAppPath);
    EXPECT_TRUE(ui::topLevelWindows().empty());
}

class UnknownWindowsTest : public TunerWindowTest {
  protected:
    UnknownWindowsTest() : TunerWindowTest({2, 6, 0, 6000, ""}) {}
};

TEST_F(UnknownWindowsTest, StartUpEndsAfterTellingTheUser) {
    WriteLanguage("English", "18=My Accelerator\r\n");
    host_.answerMessageBox(ui::id::kOk,
                          "Failed to detect your Windows version so we can't boost your "
                          "connection.");
    EXPECT_FALSE(app_.InitInstance());
    const std::vector<ui::HostCall> boxes = host_.callsOf(ui::HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "My Accelerator");
    EXPECT_EQ(boxes[0].style, ui::mb::kOk | ui::mb::kIconError);
    EXPECT_FALSE(boxes[0].owner);
    EXPECT_TRUE(ui::topLevelWindows().empty());
}

TEST_F(TunerWindowTest, MainWindowShowsTheLanguageTextsAndTheSkin) {
    WriteLanguage("English", "18=My Accelerator\r\nIDC_HINT=Saved*Reset**Luck\r\n");
    WriteLanguage("Deutsch", "18=Deutscher Titel\r\n");
    std::filesystem::copy_file(std::string(QV_LINKTUNER_DATA) + "/Lang/English.bmp",
                               machine_.host(std::string(kAppPath) + "\\Lang\\Deutsch.bmp"));
    testing::CreateKey(reg::Root::CurrentUser, kProgramKey).setString("Language", "english");
    auto dlg = OpenMainWindow();

    EXPECT_EQ(dlg->text(), "My Accelerator");
    EXPECT_EQ(dlg->itemText(IDC_HINT), "Saved\nReset\n\nLuck");
    EXPECT_EQ(dlg->itemText(IDC_SET_SETTINGS), "&Set Connection Settings");
    EXPECT_EQ(dlg->itemText(IDC_RESET_SETTINGS), "&Reset Connection Settings");
    EXPECT_EQ(dlg->itemText(IDC_Language), "Language");
    EXPECT_EQ(dlg->itemText(IDC_static_Introduction).substr(0, 48),
              "Are you tired of your slow internet connection?\n");
    EXPECT_FALSE(Item(*dlg, IDC_RESET_SETTINGS).isEnabled());  // no backup

    auto* list = dlg->control<ui::ImageCombo>(IDC_LANGUAGE_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->getItem(0).text, "Deutsch");
    EXPECT_EQ(list->getItem(0).image, 0);
    EXPECT_EQ(list->getItem(0).selectedImage, 0);
    EXPECT_EQ(list->getItem(1).text, "English");
    EXPECT_EQ(list->getItem(1).image, -1);
    EXPECT_EQ(list->currentSelection(), 1);
    ASSERT_NE(list->imageList(), nullptr);
    ASSERT_EQ(list->imageList()->count(), 1);
    EXPECT_EQ(list->imageList()->image(0)->size(), (ui::Size{16, 16}));

    ui::Menu& menu = dlg->systemMenu();
    const ui::MenuItem* about = menu.itemAt(menu.count() - 1);
    EXPECT_EQ(about->id, IDM_ABOUTBOX);
    EXPECT_EQ(about->text, "&About Quorvane Connection Accelerator");
    EXPECT_TRUE(menu.itemAt(menu.count() - 2)->separator);
    EXPECT_TRUE(dlg->icon(true));
    EXPECT_TRUE(dlg->icon(false));

    auto& skin = *dlg->control<platform::skin::SkinControl>(IDC_SKIN);
    EXPECT_EQ(*skin.elementOf(dlg->handle()), "Main");
    for (unsigned button : {IDC_SET_SETTINGS, IDC_RESET_SETTINGS}) {
        EXPECT_EQ(*skin.elementOf(Item(*dlg, button).handle()), "Button");
    }
    for (unsigned frame : {IDC_Language, IDC_BUTTONS_FRAME}) {
        EXPECT_EQ(*skin.elementOf(Item(*dlg, frame).handle()), "GroupBox");
    }
    auto* link = dlg->control<CHyperLink>(IDC_HYPERLINK);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetURL(), kMakerSite);
    EXPECT_NE(link->GetLinkStyle() & CHyperLink::kRedOnHover, 0u);

    // Choosing another language retitles the window and is remembered.
    ui::user::chooseItem(*list, 0);
    EXPECT_EQ(dlg->text(), "Deutscher Titel");
    EXPECT_EQ(dlg->itemText(IDC_HINT).substr(0, 28), "Quorvane Connection Accelera");
    EXPECT_EQ(reg::root(reg::Root::CurrentUser).open(kProgramKey).readString("Language"),
              "Deutsch");
    EXPECT_TRUE(host_.calls().empty());
}

TEST_F(TunerWindowTest, SetAsksBeforeReplacingABackup) {
    auto dlg = OpenMainWindow();
    ui::Window& set = Item(*dlg, IDC_SET_SETTINGS);
    ui::Window& reset = Item(*dlg, IDC_RESET_SETTINGS);

    ui::user::click(set);  // no backup: no question
    EXPECT_EQ(dlg->wizardRuns, 1);
    EXPECT_TRUE(reset.isEnabled());

    const std::string question =
        "Now, your old connection settings saved as backup will be overwritten with the "
        "current settings as they will be the new backup.\nDo you want to proceed?";
    host_.answerMessageBox(ui::id::kNo, question);
    ui::user::click(set);
    EXPECT_EQ(dlg->wizardRuns, 1);
    host_.answerMessageBox(ui::id::kYes, question);
    ui::user::click(set);
    EXPECT_EQ(dlg->wizardRuns, 2);
    const std::vector<ui::HostCall> boxes = host_.callsOf(ui::HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, kTitle);
    EXPECT_EQ(boxes[0].style, ui::mb::kYesNo | ui::mb::kIconQuestion);
    EXPECT_EQ(boxes[0].owner, dlg->handle());
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(TunerWindowTest, ResetRestoresTheBackupAndReports) {
    const std::string before = testing::HiveSnapshot();
    SettingsModel model(WindowsFamily::WindowsNt);
    ASSERT_TRUE(BackupOriginalSettings(model).Ok());
    model.SetOpeningRecommendations();
    model.connectionType = ConnectionType::Lan;
    model.ComputeRecommendedMtu();
    model.ChooseMtuOptions(false, false);
    model.ComputeRecommendedRwin();
    model.ChooseIcmpRedirects(false);
    ASSERT_TRUE(ApplyTuning(model, false).Ok());

    auto dlg = OpenMainWindow();
    ui::Window& reset = Item(*dlg, IDC_RESET_SETTINGS);
    ASSERT_TRUE(reset.isEnabled());

    // Without rights on the machine's hive nothing can be put back: the backup stays.
    reg::current().setReadOnly(reg::Root::LocalMachine, true);
    host_.answerMessageBox(ui::id::kOk, "Failed to reset your connection settings.\n\n");
    ui::user::click(reset);
    EXPECT_TRUE(reset.isEnabled());
    reg::current().setReadOnly(reg::Root::LocalMachine, false);

    host_.answerMessageBox(ui::id::kOk,
                          "Quorvane Connection Accelerator has reset your system to the backup "
                          "settings.\nPlease, restart your computer in order to feel the change.");
    ui::user::click(reset);
    EXPECT_FALSE(reset.isEnabled());
    EXPECT_EQ(testing::HiveSnapshot(), before);

    // With no backup left the reset reports the failure.
    host_.answerMessageBox(ui::id::kOk, "Failed to reset your connection settings.");
    dlg->ResetToOriginalSettings();
    const std::vector<ui::HostCall> boxes = host_.callsOf(ui::HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].style, ui::mb::kOk | ui::mb::kIconError);
    EXPECT_EQ(boxes[1].style, ui::mb::kOk);
    EXPECT_EQ(boxes[2].text, "Failed to reset your connection settings.");
    EXPECT_EQ(boxes[2].style, ui::mb::kOk | ui::mb::kIconError);
    for (const ui::HostCall& box : boxes) {
        EXPECT_EQ(box.caption, kTitle);
        EXPECT_EQ(box.owner, dlg->handle());
    }
}

TEST_F(TunerWindowTest, AboutBoxFromTheWindowMenu) {
    WriteLanguage("English", "IDC_STATIC2=Fassung\r\n");
    auto dlg = OpenMainWindow();
    ui::pumpMessages();

    ui::user::pressKey(ui::key::kF1);  // no help
    ui::user::chooseSystemCommand(*dlg, ui::syscmd::kMinimize);
    EXPECT_TRUE(dlg->isMinimized());
    ui::user::chooseSystemCommand(*dlg, ui::syscmd::kRestore);

    int shown = 0;
    auto checkAbout = [&] {
        ui::Window* about = ui::activeWindow();
        ASSERT_NE(about, nullptr);
        auto& box = dynamic_cast<CTunerAboutDlg&>(*about);
        EXPECT_EQ(box.itemText(ui::id::kOk), "OK");
        EXPECT_EQ(box.itemText(IDC_STATIC2), "Fassung");
        EXPECT_EQ(box.itemText(IDC_FILE_VERSION), "1, 0, 0, 1");
        EXPECT_EQ(box.itemText(IDC_LEGAL_COPYRIGHT), "Copyright (C) Quorvane");
        // The box skins itself with its own control.
        auto* skin = box.control<platform::skin::SkinControl>(IDC_ABOUT_SKIN);
        ASSERT_NE(skin, nullptr);
        EXPECT_NE(skin->elementOf(box.handle()), nullptr);
        EXPECT_EQ(dlg->control<platform::skin::SkinControl>(IDC_SKIN)->elementOf(box.handle()),
                  nullptr);
        ++shown;
        ui::user::pressKey(ui::key::kReturn);
    };
    {
        // The window menu's low four bits belong to the system and are ignored.
        ScriptedUser user({checkAbout, checkAbout});
        ui::user::chooseSystemCommand(*dlg, IDM_ABOUTBOX);
        ui::user::chooseSystemCommand(*dlg, IDM_ABOUTBOX | 0x3);
    }
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(dlg->exists());
    EXPECT_TRUE(host_.calls().empty());
}

}  // namespace
}  // namespace linktuner

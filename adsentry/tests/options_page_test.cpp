// The Options page: start-up mode, language list, sound list and the switches.
#include "adsentry/options_page.h"
#include "platform/sync.h"
#include "running_app.h"

namespace adsentry::testing {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

class OptionsPage : public RunningApp {
  protected:
    COptionsPage& options() { return sheet().OptionsPage(); }
    ui::ComboBox& sounds() { return *options().control<ui::ComboBox>(IDC_SOUND_LIST); }
    ui::ImageCombo& languages() { return *options().control<ui::ImageCombo>(IDC_LANGUAGE_LIST); }
    std::vector<std::string> soundEntries() {
        std::vector<std::string> entries;
        for (int i = 0; i < sounds().count(); ++i) {
            entries.push_back(sounds().itemText(i));
        }
        return entries;
    }
    void openPage() {
        sheet().setActivePage(2);
        ASSERT_TRUE(options().IsCreated());
    }
};

TEST_F(OptionsPage, TheSoundListOffersTheSoundsFolderTheCurrentFileAndACustomOne) {
    machine.writeFile(file("Sounds\\Default.wav"), "RIFF");
    host.answerFileDialog(std::vector<std::string>{"Z:\\tmp\\first.wav"});
    host.answerFileDialog(std::vector<std::string>{"Z:\\tmp\\second.wav"});
    host.answerFileDialog(std::nullopt);
    run({[&] {
             openPage();
             EXPECT_EQ(soundEntries(),
                       (std::vector<std::string>{"Default", "PopUp", "*** Custom Sound ***"}));
             EXPECT_EQ(options().itemText(IDC_SOUND_FILE), "PopUp.wav");
             EXPECT_EQ(sounds().currentSelection(), 1);
             // A custom file twice: one custom entry, holding the last one (the current file
             // lies outside the Sounds folder, so its entry is the custom one).
             ui::user::chooseItem(sounds(), 2);
             ui::user::chooseItem(sounds(), 2);
             EXPECT_EQ(soundEntries(), (std::vector<std::string>{"Default", "second.wav",
                                                                 "*** Custom Sound ***"}));
             EXPECT_EQ(app->m_userWavPath, "Z:\\tmp\\second.wav");
             EXPECT_EQ(options().itemText(IDC_SOUND_FILE), "second.wav");
             EXPECT_EQ(host.callsOf(ui::HostCall::Kind::FileDialog)[0].extra,
                       "Wav Files (*.wav)|*.wav||");
             // Cancelled: nothing changes.
             ui::user::chooseItem(sounds(), 2);
             EXPECT_EQ(app->m_userWavPath, "Z:\\tmp\\second.wav");
             EXPECT_EQ(sounds().currentSelection(), 1);
             ui::user::chooseItem(sounds(), 0);
             EXPECT_EQ(app->m_userWavPath, file("Sounds\\Default.wav"));
             ui::user::click(*options().item(IDC_TEST_SOUND));
             EXPECT_EQ(host.callsOf(ui::HostCall::Kind::PlaySound).back().text,
                       file("Sounds\\Default.wav"));
             // Cancel with Close To Tray rebuilds the list once, without doubled entries.
             app->m_closeToTray = 1;
             sheet().pressButton(ui::id::Cancel);
             EXPECT_EQ(soundEntries(),
                       (std::vector<std::string>{"Default", "*** Custom Sound ***"}));
         },
         [&] { browsersClosed(); }});
}

TEST_F(OptionsPage, TheStoredStateShowsAndEachClickChangesItsSetting) {
    machine.writeFile(file("QVINI.ini"),
                      machine.readFile(file("QVINI.ini")) + "Startup=1\r\nPlayWave=0\r\n");
    run({[&] {
             openPage();
             EXPECT_EQ(options().isButtonChecked(IDC_IE_STARTUP), 1);
             EXPECT_EQ(options().isButtonChecked(IDC_WINDOWS_STARTUP), 0);
             EXPECT_EQ(options().isButtonChecked(IDC_ALWAYS_ON_TOP), 1);
             EXPECT_FALSE(options().item(IDC_SOUND_LIST)->isEnabled());
             ui::user::click(*options().item(IDC_ALWAYS_ON_TOP));
             EXPECT_EQ(app->m_settings.DisplayOnTop, 0);
             ui::user::click(*options().item(IDC_CLOSE_TO_TRAY));
             EXPECT_EQ(app->m_closeToTray, 1u);
             ui::user::click(*options().item(IDC_MANUAL_START));
             EXPECT_EQ(app->m_settings.Startup, 0);
             EXPECT_TRUE(options().isModified());
         },
         [&] { browsersClosed(); }});
}

TEST_F(OptionsPage, ChoosingALanguageChangesTheTextsAndKeepsTheGuard) {
    writeLanguage("9999=" + std::string(kInstanceNameDefault) +
                      "\r\n99990=Popup-Killer\r\n11000=Fenster\r\n",
                  "Deutsch");
    std::string flag;
    std::error_code error;
    ASSERT_TRUE(platform::readFile(QV_ADSENTRY_DATA "/Flags/default.bmp", flag, error));
    machine.writeFile(file("Flags\\default.bmp"), flag);
    run({[&] {
             openPage();
             ASSERT_EQ(languages().count(), 2);
             const int deutsch = languages().findStringExact(-1, "Deutsch");
             // Without a flag of its own a language shows the default flag.
             EXPECT_GE(languages().getItem(deutsch).image, 0);
             const int english = languages().findStringExact(-1, "English");
             ui::user::chooseItem(languages(), english);  // the one in use
             EXPECT_FALSE(app->m_languageChanged);
             ui::user::chooseItem(languages(), deutsch);
             EXPECT_TRUE(app->m_languageChanged);
             ui::pumpMessages();
             EXPECT_EQ(sheet().text(), "Popup-Killer");
             EXPECT_EQ(sheet().tabText(0), "Fenster");
             // A second start still finds the program running.
             bool existed = false;
             std::error_code mutexError;
             platform::sync::NamedMutex::create(kInstanceNameDefault, false, &existed, mutexError);
             EXPECT_TRUE(existed);
             sheet().pressButton(ui::id::Apply);
         },
         [&] { browsersClosed(); }});
    EXPECT_EQ(productKey().getString("Language"), "Deutsch");
}

}  // namespace
}  // namespace adsentry::testing

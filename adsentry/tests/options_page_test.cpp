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
    COptionsPage& Options() { return Sheet().OptionsPage(); }
    // The pointer is dereferenced unchecked, so the page must have been created first. Tests call
    // OpenPage before using this or Languages.
    ui::ComboBox& Sounds() { return *Options().control<ui::ComboBox>(IDC_SOUND_LIST); }
    ui::ImageCombo& Languages() { return *Options().control<ui::ImageCombo>(IDC_LANGUAGE_LIST); }
    std::vector<std::string> SoundEntries() {
        std::vector<std::string> entries;
        for (int i = 0; i < Sounds().count(); ++i) {
            entries.push_back(Sounds().itemText(i));
        }
        return entries;
    }
    // Activating the page creates its controls, which the accessors above depend on. The function
    // returns void because ASSERT_TRUE needs that, and a failure leaves this helper only, not the
    // step that called it.
    void OpenPage() {
        Sheet().setActivePage(2);
        ASSERT_TRUE(Options().IsCreated());
    }
};

TEST_F(OptionsPage, TheSoundListOffersTheSoundsFolderTheCurrentFileAndACustomOne) {
    machine_.writeFile(File("Sounds\\Default.wav"), "RIFF");
    // The dialog answers are used in the order given: two chosen files, then a cancelled dialog.
    host_.answerFileDialog(std::vector<std::string>{"Z:\\tmp\\first.wav"});
    host_.answerFileDialog(std::vector<std::string>{"Z:\\tmp\\second.wav"});
    host_.answerFileDialog(std::nullopt);
    Run({[&] {
             OpenPage();
             // Files of the Sounds folder and the current file are listed without their extension,
             // and the entry that opens the file dialog comes last.
             EXPECT_EQ(SoundEntries(),
                       (std::vector<std::string>{"Default", "PopUp", "*** Custom Sound ***"}));
             EXPECT_EQ(Options().itemText(IDC_SOUND_FILE), "PopUp.wav");
             EXPECT_EQ(Sounds().currentSelection(), 1);
             // A custom file twice: one custom entry, holding the last one (the current file
             // lies outside the Sounds folder, so its entry is the custom one).
             ui::user::chooseItem(Sounds(), 2);
             // Index 2 is again the dialog entry, because the first custom file took the place of
             // PopUp and the list still has three entries.
             ui::user::chooseItem(Sounds(), 2);
             EXPECT_EQ(SoundEntries(), (std::vector<std::string>{"Default", "second.wav",
                                                                 "*** Custom Sound ***"}));
             EXPECT_EQ(app_->m_userWavPath, "Z:\\tmp\\second.wav");
             EXPECT_EQ(Options().itemText(IDC_SOUND_FILE), "second.wav");
             EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::FileDialog)[0].extra,
                       "Wav Files (*.wav)|*.wav||");
             // Cancelled: nothing changes.
             ui::user::chooseItem(Sounds(), 2);
             EXPECT_EQ(app_->m_userWavPath, "Z:\\tmp\\second.wav");
             EXPECT_EQ(Sounds().currentSelection(), 1);
             ui::user::chooseItem(Sounds(), 0);
             EXPECT_EQ(app_->m_userWavPath, File("Sounds\\Default.wav"));
             // The test button plays the file chosen in the list just now, without waiting for
             // Apply.
             ui::user::click(*Options().item(IDC_TEST_SOUND));
             EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::PlaySound).back().text,
                       File("Sounds\\Default.wav"));
             // Cancel with Close To Tray rebuilds the list once, without doubled entries.
             app_->m_closeToTray = 1;
             // With Close To Tray on, Cancel hides the sheet and the program goes on, so the
             // rebuilt list can still be read. The current file is now in the Sounds folder, so
             // second.wav has no entry of its own any more.
             Sheet().pressButton(ui::id::kCancel);
             EXPECT_EQ(SoundEntries(),
                       (std::vector<std::string>{"Default", "*** Custom Sound ***"}));
         },
         [&] { BrowsersClosed(); }});
}

TEST_F(OptionsPage, TheStoredStateShowsAndEachClickChangesItsSetting) {
    // Written before Run, since the state shown on the page comes from the file read at start.
    // Startup=1 must tick the Internet Explorer choice and PlayWave=0 must disable the sound list.
    machine_.writeFile(File("QVINI.ini"),
                      machine_.readFile(File("QVINI.ini")) + "Startup=1\r\nPlayWave=0\r\n");
    Run({[&] {
             OpenPage();
             EXPECT_EQ(Options().isButtonChecked(IDC_IE_STARTUP), 1);
             EXPECT_EQ(Options().isButtonChecked(IDC_WINDOWS_STARTUP), 0);
             // The file has no DisplayOnTop key, so the box shows the default, which is on.
             EXPECT_EQ(Options().isButtonChecked(IDC_ALWAYS_ON_TOP), 1);
             EXPECT_FALSE(Options().item(IDC_SOUND_LIST)->isEnabled());
             ui::user::click(*Options().item(IDC_ALWAYS_ON_TOP));
             // The setting in memory follows the click at once. The page is then marked as
             // modified, and writing it out is left to a later save.
             EXPECT_EQ(app_->m_settings.DisplayOnTop, 0);
             ui::user::click(*Options().item(IDC_CLOSE_TO_TRAY));
             EXPECT_EQ(app_->m_closeToTray, 1u);
             ui::user::click(*Options().item(IDC_MANUAL_START));
             EXPECT_EQ(app_->m_settings.Startup, 0);
             EXPECT_TRUE(Options().isModified());
         },
         [&] { BrowsersClosed(); }});
}

TEST_F(OptionsPage, ChoosingALanguageChangesTheTextsAndKeepsTheGuard) {
    // The language file gives text 9999 the name of the instance guard, text 99990 becomes the
    // sheet's title and 11000 the first tab's caption.
    WriteLanguage("9999=" + std::string(kInstanceNameDefault) +
                      "\r\n99990=Popup-Killer\r\n11000=Fenster\r\n",
                  "Deutsch");
    std::string flag;
    std::error_code error;
    // A real bitmap is needed, because the list has to load it as the picture for languages
    // without their own.
    ASSERT_TRUE(platform::readFile(QV_ADSENTRY_DATA "/Flags/default.bmp", flag, error));
    machine_.writeFile(File("Flags\\default.bmp"), flag);
    Run({[&] {
             OpenPage();
             ASSERT_EQ(Languages().count(), 2);
             // Entries are looked up by name, so the test does not depend on the order of the
             // list. The -1 starts the search at the top.
             const int deutsch = Languages().findStringExact(-1, "Deutsch");
             // Without a flag of its own a language shows the default flag.
             EXPECT_GE(Languages().getItem(deutsch).image, 0);
             const int english = Languages().findStringExact(-1, "English");
             // Choosing the language already in use must not count as a change. It is tried first,
             // while the flag is still clear.
             ui::user::chooseItem(Languages(), english);  // the one in use
             EXPECT_FALSE(app_->m_languageChanged);
             ui::user::chooseItem(Languages(), deutsch);
             EXPECT_TRUE(app_->m_languageChanged);
             // The sheet takes over the new texts when its messages are handled, so they are read
             // after pumping.
             ui::pumpMessages();
             EXPECT_EQ(Sheet().text(), "Popup-Killer");
             EXPECT_EQ(Sheet().tabText(0), "Fenster");
             // A second start still finds the program running.
             bool existed = false;
             std::error_code mutexError;
             // Creating a mutex under a name already held reports that it existed. That is how a
             // second start notices the first, so the change of language must not let go of the
             // name.
             platform::sync::NamedMutex::create(kInstanceNameDefault, false, &existed, mutexError);
             EXPECT_TRUE(existed);
             // Apply commits the choice, which the check after the run finds in the registry.
             Sheet().pressButton(ui::id::kApply);
         },
         [&] { BrowsersClosed(); }});
    EXPECT_EQ(ProductKey().getString("Language"), "Deutsch");
}

}  // namespace
}  // namespace adsentry::testing

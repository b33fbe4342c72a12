// Language texts of the popup blocker.
#include "adsentry/texts.h"
#include "app_fixture.h"
#include "platform/atomic_file.h"
#include "platform/profile.h"
#include "platform/ui/dialog.h"

namespace adsentry::testing {
namespace {

namespace ui = platform::ui;

// A dialog with four static texts, whose captions the lookups set.
class RecordingDialog : public ui::Dialog {
  public:
    RecordingDialog() : ui::Dialog(MakeTemplate()) { createModeless(); }
    std::string control(unsigned id) const { return itemText(id); }

  private:
    static ui::DialogTemplate MakeTemplate() {
        ui::DialogTemplate t;
        t.caption = "(unset)";
        t.size = {200, 100};
        for (unsigned id : {1u, 2u, 1005u, 1019u}) {
            t.controls.push_back(ui::ControlTemplate(ui::ControlKind::Static, id, "(unset)"));
        }
        return t;
    }
};

class Language : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    }
};

TEST_F(Language, LineBreakMarksTurnIntoLineBreaksExceptInCaptions) {
    WriteLanguage("1001=first#second\r\n2001=caption#kept\r\n");
    EXPECT_EQ(app_->GetLangString("1001", "x"), "first\nsecond");
    RecordingDialog dialog;
    app_->SetControlLangText("1001", 1019, "x", dialog);
    EXPECT_EQ(dialog.control(1019), "first\nsecond");

    const std::string defaults[] = {"Title as designed", "Caption", "Unused"};
    const unsigned controls[] = {kDialogTitleId, 1005};
    app_->LocalizeControls(dialog, defaults, 2000, controls);
    EXPECT_EQ(dialog.text(), "Title as designed");  // key 2000 is absent
    EXPECT_EQ(dialog.control(1005), "caption#kept");
    EXPECT_EQ(dialog.control(1), "(unset)");  // one text per control, no more

    // Without defaults of their own the controls keep their texts for absent keys.
    WriteLanguage("3001=Titel\r\n");
    const unsigned more[] = {1, kDialogTitleId};
    app_->LocalizeControls(dialog, 3000, more);
    EXPECT_EQ(dialog.control(1), "(unset)");
    EXPECT_EQ(dialog.text(), "Titel");
}

TEST_F(Language, EachLookupCutsAtItsOwnLength) {
    const std::string longText(1200, 'w');
    WriteLanguage("5000=" + longText + "\r\n");
    EXPECT_EQ(app_->GetLangString("5000", ""), longText.substr(0, 249));
    RecordingDialog dialog;
    app_->SetControlLangText("5000", 1, "", dialog);
    EXPECT_EQ(dialog.control(1), longText.substr(0, 499));
    const std::string defaults[] = {""};
    const unsigned controls[] = {2};
    app_->LocalizeControls(dialog, defaults, 5000, controls);
    EXPECT_EQ(dialog.control(2), longText.substr(0, 999));
}

TEST_F(Language, MissingFileSectionOrKeyGivesTheDefault) {
    WriteLanguage("1001=Ein\r\n");
    EXPECT_EQ(app_->GetLangString("1001", "One"), "Ein");
    EXPECT_EQ(app_->GetLangString("1009", "Nine#lines"), "Nine\nlines");  // key missing

    machine_.writeFile(File("Language\\English.ini"), "[Other]\r\n1001=Ein\r\n");
    EXPECT_EQ(app_->GetLangString("1001", "One"), "One");  // section missing

    // Renamed while the program runs: the next lookup already falls back.
    WriteLanguage("1001=Ein\r\n");
    std::filesystem::rename(machine_.host(File("Language\\English.ini")),
                            machine_.host(File("Language\\Old.ini")));
    EXPECT_EQ(app_->GetLangString("1001", "One"), "One");

    // Before the registry values are read every lookup gives the default.
    WriteLanguage("1001=Ein\r\n");
    MakeApp();
    EXPECT_EQ(app_->GetLangString("1001", "One"), "One");
    EXPECT_EQ(app_->LanguageFile(), "");
}

TEST_F(Language, OnlyAPlainFileNameChoosesTheLanguage) {
    // Files that a crafted name would reach, each carrying its own text.
    machine_.writeFile("C:\\evil.ini", "[QuorvaneRevarIzivar]\r\n1001=evil\r\n");
    machine_.writeFile(std::string(kProgramFolder) + "\\evil.ini",
                      "[QuorvaneRevarIzivar]\r\n1001=evil\r\n");
    machine_.writeFile(File("Language\\sub\\x.ini"), "[QuorvaneRevarIzivar]\r\n1001=evil\r\n");
    const char* names[] = {"..\\..\\..\\evil",
                           "..\\evil",
                           "C:\\evil",
                           "C:evil",
                           "sub\\x",
                           "sub/x",
                           "..",
                           "",
                           "evil*",
                           "\\evil"};
    for (const char* name : names) {
        app_->m_language = name;
        EXPECT_EQ(app_->GetLangString("1001", "One"), "One") << name;
        EXPECT_EQ(app_->LanguageFile(), "") << name;
    }
    WriteLanguage("1001=Uno\r\n", "Espa\xc3\xb1ol");
    app_->m_language = "Espa\xc3\xb1ol";
    EXPECT_EQ(app_->GetLangString("1001", "One"), "Uno");
}

TEST_F(Language, TheShippedEnglishFileCarriesTheBuiltInTexts) {
    machine_.writeFile(File("Language\\English.ini"), [] {
        std::string bytes;
        std::error_code ec;
        EXPECT_TRUE(
            platform::readFile(QV_GENERATED_DATA_DIR "/adsentry/Language/English.ini", bytes, ec))
            << ec.message();
        return bytes;
    }());
    // The file writes a line break as "#"; the texts that are joined carry theirs at the end.
    auto check = [&](const LangText& t) {
        std::string expected(t.text);
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) {
            expected.replace(at, 2, "\n");
        }
        std::string shipped = app_->GetLangString(t.key, "(missing)");
        if (shipped.ends_with('\n') && !expected.ends_with('\n')) {
            shipped.pop_back();
        }
        EXPECT_EQ(shipped, expected) << t.key;
    };
    for (const LangText& t : texts::kAllTexts) {
        check(t);
    }
    for (unsigned mask = 1; mask < 16; ++mask) {
        check(StartupQuestionText(mask));
    }
    EXPECT_EQ(app_->GetLangString("9999", ""), kInstanceNameDefault);
    // Every key of the file is a decimal number.
    for (const auto& key :
         platform::profile::keyNames(File("Language\\English.ini"), kSettingsSection)) {
        EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos) << key;
    }
}

}  // namespace
}  // namespace adsentry::testing

#include "linktuner/tuner_app.h"
#include "linktuner/wizard_texts.h"

#include <gtest/gtest.h>

#include <span>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "linktuner/lang_texts.h"
#include "platform/testing/temp_machine.h"
#include "registry_fixtures.h"

namespace linktuner {
namespace {

namespace reg = platform::registry;
namespace versions = platform::machine::versions;
using platform::machine::OsVersion;
using platform::testing::TempMachine;
using testing::kAppPath;

std::string LangFile(std::string_view name) {
    return std::string(kAppPath) + "\\Lang\\" + std::string(name);
}

void WriteLanguage(const TempMachine& m, std::string_view name, std::string_view body) {
    m.writeFile(LangFile(std::string(name) + ".ini"),
                "[Connection Accelerator]\r\n" + std::string(body));
}

TEST(TunerApp, TellsTheWindowsFamily) {
    struct Case {
        const char* name;
        OsVersion os;
        bool supported;
        WindowsFamily family;
    };
    const Case cases[] = {
        {"95", versions::windows95(), true, WindowsFamily::Windows9x},
        {"98", versions::windows98(), true, WindowsFamily::Windows9x},
        {"98 SE", {1, 4, 10, 2222, "A"}, true, WindowsFamily::Windows9x},
        {"Me", versions::windowsMe(), true, WindowsFamily::Windows9x},
        {"NT 4", versions::windowsNt4(), true, WindowsFamily::WindowsNt},
        {"2000", versions::windows2000(), true, WindowsFamily::WindowsNt},
        {"XP", versions::windowsXp(), true, WindowsFamily::WindowsNt},
        {"NT 3.51", {2, 3, 51, 1057, ""}, false, WindowsFamily::WindowsNt},
        {"6.0", {2, 6, 0, 6000, ""}, false, WindowsFamily::WindowsNt},
    };
    for (const Case& c : cases) {
        TempMachine m(c.os);
        CTunerApp app;
        EXPECT_EQ(app.DetermineOsFamily(), c.supported) << c.name;
        if (c.supported) {
            EXPECT_EQ(app.OsFamily, c.family) << c.name;
        }
    }
}

TEST(TunerApp, ReadsItsSettingsAndIsTheProcessApp) {
    TempMachine m;
    {
        CTunerApp app;
        EXPECT_EQ(CTunerApp::Current(), &app);
        app.ReadSettings();  // no key at all
        EXPECT_EQ(app.AppPath, "");
        EXPECT_EQ(app.Language, "");
        EXPECT_EQ(app.GetLangText(texts::kTitle), "Quorvane Connection Accelerator");

        const reg::Key key = testing::CreateKey(reg::Root::CurrentUser, kProgramKey);
        key.setString("AppPath", kAppPath);
        key.setString("Language", std::string(259, 'x'));
        app.ReadSettings();
        EXPECT_EQ(app.AppPath, kAppPath);
        EXPECT_EQ(app.Language, std::string(259, 'x'));

        key.setString("Language", std::string(260, 'x'));  // does not fit the buffer
        app.ReadSettings();
        EXPECT_EQ(app.Language, "");
    }
    EXPECT_EQ(CTunerApp::Current(), nullptr);
}

TEST(TunerApp, LooksTextsUpInTheChosenLanguage) {
    TempMachine m;
    testing::LayDownRegistry(WindowsFamily::WindowsNt);
    WriteLanguage(m, "English",
                  "18=Mein Beschleuniger\r\n"
                  "2=two*lines\r\n"
                  "3=blank**between\r\n"
                  "IDC_Language=Sprache\r\n"
                  "long=" +
                      std::string(2500, 'a') + "\r\n");
    CTunerApp app;
    app.ReadSettings();

    EXPECT_EQ(app.GetLangText(texts::kTitle), "Mein Beschleuniger");
    EXPECT_EQ(app.GetLangText(texts::kWasSetTo), "two\nlines");
    EXPECT_EQ(app.GetLangText(texts::kIsNotSet), "blank\n\nbetween");
    EXPECT_EQ(app.GetLangText(texts::kLanguage), "Sprache");
    EXPECT_EQ(app.GetLangText("long", ""), std::string(kLangTextBuffer - 1, 'a'));
    // Missing keys and the "*" of built-in texts.
    EXPECT_EQ(app.GetLangText(texts::kBytes), "bytes");
    EXPECT_TRUE(app.GetLangText(texts::kHint).ends_with("Button.\n\nSo Good Luck ..."));
    // Format directives in a text are plain characters.
    WriteLanguage(m, "English", "18=%s %n %d\r\n");
    EXPECT_EQ(app.GetLangText(texts::kTitle), "%s %n %d");

    // A missing language file falls back to the built-in texts; the file is read anew.
    app.Language = "Deutsch";
    EXPECT_EQ(app.GetLangText(texts::kTitle), "Quorvane Connection Accelerator");
    WriteLanguage(m, "Deutsch", "18=Verbindung\r\n");
    EXPECT_EQ(app.GetLangText(texts::kTitle), "Verbindung");
}

TEST(TunerApp, ListsAndChangesLanguages) {
    TempMachine m;
    testing::LayDownRegistry(WindowsFamily::WindowsNt);
    WriteLanguage(m, "English", "18=English title\r\n");
    WriteLanguage(m, "Deutsch", "18=Deutscher Titel\r\n");
    m.writeFile(LangFile("Deutsch.bmp"), "BM");
    m.writeFile(LangFile("readme.txt"), "not a language");
    std::filesystem::create_directories(m.host(LangFile("Folder.ini")));

    CTunerApp app;
    app.ReadSettings();
    const std::vector<LanguageEntry> list = app.ListLanguages();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Deutsch");
    EXPECT_EQ(list[0].bitmap, LangFile("Deutsch.bmp"));
    EXPECT_EQ(list[1].name, "English");
    EXPECT_EQ(list[1].bitmap, "");

    app.ChangeLanguage("Deutsch");
    EXPECT_EQ(app.GetLangText(texts::kTitle), "Deutscher Titel");
    CTunerApp next;
    next.ReadSettings();
    EXPECT_EQ(next.Language, "Deutsch");
}

TEST(TunerApp, ShippedEnglishFileHoldsTheBuiltInTexts) {
    TempMachine m;
    testing::LayDownRegistry(WindowsFamily::WindowsNt);
    std::ifstream in(std::string(QV_LINKTUNER_DATA) + "/Lang/English.ini", std::ios::binary);
    ASSERT_TRUE(in) << "data/linktuner/Lang/English.ini";
    std::stringstream bytes;
    bytes << in.rdbuf();
    m.writeFile(LangFile("English.ini"), bytes.str());

    CTunerApp app;
    app.ReadSettings();
    for (const auto& table : {std::span<const LangText>(kAllTexts),
                              std::span<const LangText>(texts::kAllPageTexts)}) {
        for (const LangText& text : table) {
            EXPECT_EQ(app.GetLangText(text.key, "<missing>"), ExpandLineBreaks(text.english))
                << "key " << text.key;
        }
    }
}

}  // namespace
}  // namespace linktuner

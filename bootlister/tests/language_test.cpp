/*
 * Checks how LanguagePack looks up captions, logs failures and remembers the chosen language. Each
 * test writes language files or stored settings into a temporary Machine and then asks its
 * LanguagePack. A missing file or key gives the caller's default, while an unreadable file gives
 * an empty text and an entry in errorlog.txt. The stored choice is checked when loaded, and an
 * unusable one falls back to English.ini.
 */
#include "bootlister/language.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/app_settings.h"
#include "platform/clock.h"

namespace bootlister {
namespace {

namespace qclock = platform::clock;
using testing::Machine;

// The date is fixed at 7 March 2024, so tests vary just the time of day. The one-digit month and
// day show that the log writes them without zeros.
qclock::WallTime LocalTime(int hour, int minute, int second) {
    qclock::LocalTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 7;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return qclock::fromLocal(t);
}

TEST(Captions, LookUpKeysWithDefaults) {
    Machine m;
    // Longer than the 499 characters a caption may have, so 101 of the 600 are cut off.
    const std::string longText(600, 'w');
    m.WriteLanguage("English.ini", "413=   Enabled here   \r\n102=\r\n301=" + longText +
                                       "\r\n[Other]\r\n500=elsewhere\r\n");
    struct Case {
        int key;
        const char* fallback;
        std::string expected;
    };
    const Case cases[] = {
        {413, "Enabled", "Enabled here"},  // without the blanks around it
        {423, "Disabled", "Disabled"},     // no key: the default
        {102, "dflt", ""},                 // present and empty
        {301, "", std::string(499, 'w')},  // at most 499 characters
        {500, "", ""},                     // another section does not count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.Language().SetCaptionfromINI(c.key, c.fallback), c.expected) << c.key;
    }
    m.Language().SetLanguage("Missing.ini");
    EXPECT_EQ(m.Language().SetCaptionfromINI(413, "Enabled"), "Enabled");
    EXPECT_EQ(m.Language().SetCaptionfromINI(101, ""), "");
    // A missing file or key is a normal case and leaves no trace in the log.
    EXPECT_FALSE(m.Exists(std::string(testing::kProgramFolder) + "\\errorlog.txt"));
}

TEST(Captions, AFailingLookupIsLoggedWithTheDateAndTime) {
    Machine m;
    // The length is given because building from the pointer would stop at the first zero byte. The
    // 15 characters are the 13 of the text line, the zero written here and the one that ends the
    // literal.
    m.WriteLanguage("English.ini", std::string("413=Enabled\r\n\0", 15));
    const std::string file = std::string(testing::kProgramFolder) + "\\Lang\\English.ini";
    const std::string errorNumber =
        std::to_string(static_cast<int>(std::errc::illegal_byte_sequence));

    auto clock = std::make_unique<qclock::ManualSource>(LocalTime(14, 5, 9));
    // The pointer is taken before the clock is moved into ScopedSource, so the test can still set
    // the time afterwards.
    qclock::ManualSource* manual = clock.get();
    qclock::ScopedSource fixed(std::move(clock));
    // The key is there, yet the result is empty and not the fallback: the file as a whole was
    // refused.
    EXPECT_EQ(m.Language().SetCaptionfromINI(413, "Enabled"), "");
    // Both ends of the 12-hour clock: 0:30 is written as 12:30 AM and 12:00:01 stays 12 but
    // becomes PM.
    manual->set(LocalTime(0, 30, 0));
    m.Language().LogError("midnight");
    manual->set(LocalTime(12, 0, 1));
    m.Language().LogError("noon");

    EXPECT_EQ(m.Read(std::string(testing::kProgramFolder) + "\\errorlog.txt"),
              "\r\nDate: 3/7/2024Time: 2:05:09 PMError Description: " + file +
                  ": is not a text file, Error Number: " + errorNumber +
                  ", Method: SetCaptionfromINI\r\n"
                  "\r\nDate: 3/7/2024Time: 12:30:00 AMmidnight\r\n"
                  "\r\nDate: 3/7/2024Time: 12:00:01 PMnoon\r\n");
}

TEST(Captions, LoggingWithoutAProgramFolderIsIgnored) {
    Machine m;
    LanguagePack nowhere("C:\\No Such Folder");
    nowhere.LogError("lost");
    EXPECT_FALSE(m.Exists("C:\\No Such Folder"));
}

TEST(LanguageChoice, IsKeptPerUserInTheSettingsStore) {
    Machine m;
    LanguagePack& language = m.Language();
    language.SetLanguage("Arabic.ini");
    // With nothing stored, loading goes back to English.ini and does not keep the language set
    // before.
    language.LoadLanguageChoice();  // nothing stored yet
    EXPECT_EQ(language.Language(), "English.ini");

    struct Case {
        const char* stored;
        const char* current;
    };
    const Case cases[] = {
        {"Arabic.ini", "Arabic.ini"},
        {"", "English.ini"},
        {"..\\..\\WINDOWS\\win.ini", "English.ini"},  // only a file of the Lang folder
        {"C:\\x.ini", "English.ini"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(platform::app_settings::write("Verdimar", "Language", "Name", c.stored),
                  platform::registry::Status::Success);
        language.LoadLanguageChoice();
        EXPECT_EQ(language.Language(), c.current) << c.stored;
    }

    language.SetLanguage("Deutsch.ini");
    ASSERT_EQ(language.SaveLanguageChoice(), platform::registry::Status::Success);
    EXPECT_EQ(platform::app_settings::read("Verdimar", "Language", "Name"), "Deutsch.ini");
}

}  // namespace
}  // namespace bootlister

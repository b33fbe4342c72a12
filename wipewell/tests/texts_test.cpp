#include "wipewell/texts.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"
#include "wipewell/shredder_app.h"

namespace wipewell {
namespace {

TEST(TextsTest, PlaceholdersAreFilledInOnePass) {
    EXPECT_EQ(FillPlaceholders("%s (%u of %t)", {{"%s", "C:\\a%u.tmp"}, {"%u", "1"}, {"%t", "3"}}),
              "C:\\a%u.tmp (1 of 3)");
    EXPECT_EQ(FillPlaceholders("%s and %s", {{"%s", "%s%s"}}), "%s%s and %s%s");
    EXPECT_EQ(FillPlaceholders("100% %d", {{"%d", "2"}}), "100% 2");
    EXPECT_EQ(FillPlaceholders("Pass %d of %e", {{"%d", "1"}, {"%e", "3"}}), "Pass 1 of 3");
}

TEST(TextsTest, LanguageFileLookup) {
    platform::testing::TempMachine machine;
    CShredderApp app;
    app.m_szAppPath = "C:\\Program Files\\Grellon";
    EXPECT_EQ(app.LangString("9606", "Quorvane Grellon"), "Quorvane Grellon");
    EXPECT_EQ(app.LangString("9041", "Shred subfolder:\n%s?"), "Shred subfolder:\n%s?");

    machine.writeFile("C:\\Program Files\\Grellon\\Lang\\English.ini",
                      "[Grellon Language Pack]\r\n9606=Grellon Deluxe\r\n9034=Cannot reach#%s\r\n"
                      "9040=" +
                          std::string(2500, 'w') + "\r\n");
    EXPECT_EQ(app.LangString("9606", "Quorvane Grellon"), "Grellon Deluxe");
    EXPECT_EQ(app.LangString("9034", "x"), "Cannot reach\n%s");
    EXPECT_EQ(app.LangString("9040", "x").size(), 1999u);
    EXPECT_EQ(app.LangString("9999", "a#b"), "a\nb") << "the default is converted too";
    EXPECT_EQ(ReadLanguageText(LanguageFilePath(app.m_szAppPath, "English"), "9034", "", 100),
              "Cannot reach#%s");

    app.m_strLanguage = "Klingon";
    EXPECT_EQ(app.LangString("9606", "Quorvane Grellon"), "Quorvane Grellon");
}

}  // namespace
}  // namespace wipewell

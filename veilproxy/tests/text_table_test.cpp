// The text table and its language files.
#include "veilproxy/text_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/temp_machine.h"

using namespace veilproxy;

namespace {
constexpr const char* kFolder = "C:\\Program Files\\Quorvane\\Anonymous Surfer";
}

TEST(TextTable, LanguageFilesReplaceOnlyTheSlotsTheyName) {
    platform::testing::TempMachine machine;
    machine.writeFile(std::string(kFolder) + "\\Language\\Deutsch.ini",
                      "[Other]\r\n2=Nicht hier\r\n[QuorvaneSurfer]\r\n3=Ereignisse\r\n"
                      "  7 = Hilfe  \r\n12=\r\n13=%s%n%x\r\n3=Zweimal\r\n");
    CTextTable table;
    EXPECT_EQ(table.Text(1), "Quorvane Anonymous Surfer");
    EXPECT_EQ(table.Text(55),
              "Note 1: Close your browser before you change \"Supported Browsers\" options");
    EXPECT_EQ(table.Text(68), "Cancel");
    EXPECT_EQ(table.Text(69).rfind("The proxy settings of your browsers could not be changed", 0),
              0u);
    EXPECT_EQ(table.Text(70), "");
    EXPECT_EQ(table.Text(80), "");

    table.Apply(kFolder, "Deutsch");
    EXPECT_EQ(table.Text(2), "Sites");
    EXPECT_EQ(table.Text(3), "Ereignisse");
    EXPECT_EQ(table.Text(7), "Hilfe");
    EXPECT_EQ(table.Text(12), "");
    // A text is data: format characters stay as they are.
    EXPECT_EQ(table.Text(13), "%s%n%x");
    EXPECT_EQ(table.Text(6), "Options");

    table.Apply(kFolder, "");
    EXPECT_EQ(table.Text(3), "Events");
    table.Apply(kFolder, "Missing");
    EXPECT_EQ(table.Text(7), "Help");
}

// The shipped English file gives every slot its built-in text, as it reads (a language file's
// lines are read normalised: blanks around commas go, so the texts have none).
TEST(TextTable, TheShippedEnglishFileHoldsTheBuiltInTexts) {
    platform::testing::TempMachine machine;
    std::ifstream shipped(QV_VEILPROXY_DATA "/Language/English.ini", std::ios::binary);
    ASSERT_TRUE(shipped);
    std::stringstream bytes;
    bytes << shipped.rdbuf();
    machine.writeFile(std::string(kFolder) + "\\Language\\English.ini", bytes.str());
    CTextTable table;
    table.Apply(kFolder, "English");
    for (int slot = 0; slot < kTextSlots; ++slot) {
        EXPECT_EQ(table.Text(slot), DefaultText(slot)) << slot;
    }
}

// The text table and its language files.
#include "veilproxy/text_table.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(table.Text(69), "");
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

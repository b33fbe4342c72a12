// The hive file as a person writes or damages it.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/testing/temp_folder.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Status;
using reg::ValueType;

namespace {

class HiveFileTest : public ::testing::Test {
  protected:
    platform::testing::TempFolder temp;
    reg::Store store{temp.path(), "alice"};

    void writeMachineHive(const std::string& text) {
        ASSERT_FALSE(platform::replaceFile(store.hiveFile(Root::LocalMachine), text));
    }
};

TEST_F(HiveFileTest, AHandWrittenHiveIsRead) {
    writeMachineHive(
        "QUORVANE REGISTRY HIVE 1\r\n"
        "# written by hand\r\n"
        "\r\n"
        "  [HKEY_LOCAL_MACHINE\\Software\\Quorvane%25 Tools\\Deep]  \r\n"
        "\"Text\"=sz \"tab\\there\\x41\"\r\n"
        "  \"List\" = multi_sz \"one\"   \"two\"\r\n"
        "\"None\" = multi_sz\r\n"
        "\"Bytes\" = binary 0A ff\r\n"
        "\"Raw\" = type 7 binary 61 00\r\n"
        "[hkey_local_machine\\SOFTWARE]\r\n"
        "\"Top\" = dword 4294967295\r\n"
        "\"Top\" = expand_sz \"later wins\"\r\n");
    reg::Key deep = store.root(Root::LocalMachine).open("Software\\Quorvane% Tools\\Deep");
    ASSERT_TRUE(deep) << store.problem();
    EXPECT_EQ(deep.getString("Text"), "tab\thereA");
    reg::Value v;
    ASSERT_EQ(deep.readValue("List", v), Status::Success);
    EXPECT_EQ(v.data, std::string("one\0two\0\0", 9));
    ASSERT_EQ(deep.readValue("None", v), Status::Success);
    EXPECT_EQ(v.data, std::string("\0", 1));
    ASSERT_EQ(deep.readValue("Bytes", v), Status::Success);
    EXPECT_EQ(v.data, "\x0a\xff");
    ASSERT_EQ(deep.readValue("Raw", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::MultiString);
    EXPECT_EQ(v.data, std::string("a\0", 2));
    reg::Key software = store.root(Root::LocalMachine).open("Software");
    ASSERT_EQ(software.readValue("top", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::ExpandString);
    EXPECT_EQ(software.subKeyNames(), std::vector<std::string>{"Quorvane% Tools"});
    EXPECT_TRUE(store.problem().empty());
}

TEST_F(HiveFileTest, DamageIsReportedWithItsLine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string head = "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE]\n";
    const Case cases[] = {
        {"", "line 1: the file is empty"},
        {"REGEDIT4\n", "line 1: the file does not start with"},
        {"QUORVANE REGISTRY HIVE 1\n\"x\" = dword 1\n", "line 2: a value before the first key"},
        {"QUORVANE REGISTRY HIVE 1\n[HKEY_CURRENT_USER\\Software]\n",
         "line 2: the key path must start"},
        {head + "[HKEY_LOCAL_MACHINE\\A\n", "line 3: a key line must end"},
        {head + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n", "line 3: a key name must have 1 to 255"},
        {head + "[HKEY_LOCAL_MACHINE\\A%5CB]\n", "line 3: a key name must have 1 to 255"},
        {head + "[HKEY_LOCAL_MACHINE\\A%4]\n", "line 3: '%' in a key name"},
        {head + "\"x\" = dword 4294967296\n", "line 3: a number from 0 to 4294967295"},
        {head + "\"x\" = dword -1\n", "line 3: a number"},
        {head + "\"x\" = binary 0g\n", "line 3: bytes must be two hexadecimal digits"},
        {head + "\"x\" = binary 012\n", "line 3: bytes must be two hexadecimal digits"},
        {head + "\"x\" = sz \"open\n", "line 3: a quoted text is not closed"},
        {head + "\"x\" = sz \"\\q\"\n", "line 3: unknown escape \\q"},
        {head + "\"x\" = sz \"\\x4\"\n", "line 3: \\x needs two hexadecimal digits"},
        {head + "\"x\" = sz \"a\" extra\n", "line 3: unexpected text after the value"},
        {head + "\"x\" = string \"a\"\n", "line 3: unknown value form 'string'"},
        {head + "\"x\" = type 1 hex 00\n", "line 3: 'text' or 'binary' was expected"},
        {head + "\"x\" sz \"a\"\n", "line 3: '=' was expected"},
        {head + "x = sz \"a\"\n", "line 3: a quoted text was expected"},
        {head + "\"" + std::string(16384, 'n') + "\" = sz \"\"\n",
         "line 3: a value name is longer"},
    };
    for (const Case& c : cases) {
        writeMachineHive(c.text);
        EXPECT_EQ(store.root(Root::LocalMachine).open("Software").status(), Status::RegistryCorrupt)
            << c.expected;
        std::string problem = store.problem();
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
        EXPECT_NE(problem.find("HKLM.hive"), std::string::npos) << problem;
    }
}

TEST_F(HiveFileTest, WrittenFilesReadBackAndStayReadable) {
    reg::Key key = store.root(Root::LocalMachine).create("Software\\50%\\Line\nBreak");
    ASSERT_TRUE(key);
    ASSERT_EQ(key.setString("", "default"), Status::Success);
    ASSERT_EQ(key.setValue("Multi", ValueType::MultiString, std::string("a\0\0b\0\0", 6)),
              Status::Success);
    std::string text;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(store.hiveFile(Root::LocalMachine), text, ec));
    EXPECT_EQ(text,
              "QUORVANE REGISTRY HIVE 1\n"
              "\n[HKEY_LOCAL_MACHINE]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\50%25]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\50%25\\Line%0ABreak]\n"
              "\"\" = sz \"default\"\n"
              "\"Multi\" = multi_sz \"a\" \"\" \"b\"\n");
    reg::Store fresh(temp.path(), "alice");
    reg::Value v;
    ASSERT_EQ(
        fresh.root(Root::LocalMachine).open("software\\50%\\line\nbreak").readValue("multi", v),
        Status::Success);
    EXPECT_EQ(v.data, std::string("a\0\0b\0\0", 6));
}

}  // namespace

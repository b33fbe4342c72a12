// The hive file as a person writes or damages it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "platform/testing/temp_folder.h"
#include "platform/text.h"
#include "registry_hive.h"

namespace reg = platform::registry;
using reg::Root;
using reg::Status;
using reg::ValueType;

namespace {

class HiveFileTest : public ::testing::Test {
  protected:
    // Declared before store_, which takes its path from it; members are destroyed in reverse
    // order, so the store goes before the folder.
    platform::testing::TempFolder temp_;
    reg::Store store_{temp_.path(), "alice"};

    void writeMachineHive(const std::string& text) {
        // A true result is an error. ASSERT_FALSE leaves only this helper, so the calling test
        // runs on after a failure.
        ASSERT_FALSE(platform::replaceFile(store_.hiveFile(Root::LocalMachine), text));
    }
};

TEST_F(HiveFileTest, AHandWrittenHiveIsRead) {
    // Mixes what the reader tolerates: CRLF ends, a comment, indented lines, missing or extra
    // blanks, hex digits in either case, a root name in lower case and a value given twice.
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
    // A path passed to open is taken literally, so the %25 of the file is a plain percent sign
    // here.
    reg::Key deep = store_.root(Root::LocalMachine).open("Software\\Quorvane% Tools\\Deep");
    ASSERT_TRUE(deep) << store_.problem();
    EXPECT_EQ(deep.getString("Text"), "tab\thereA");
    reg::Value v;
    ASSERT_EQ(deep.readValue("List", v), Status::Success);
    // The length is given because the data holds zeros: 3 + 1 + 3 + 1 bytes for the two texts and
    // 1 to close the list.
    EXPECT_EQ(v.data, std::string("one\0two\0\0", 9));
    ASSERT_EQ(deep.readValue("None", v), Status::Success);
    EXPECT_EQ(v.data, std::string("\0", 1));
    ASSERT_EQ(deep.readValue("Bytes", v), Status::Success);
    EXPECT_EQ(v.data, "\x0a\xff");
    ASSERT_EQ(deep.readValue("Raw", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::MultiString);
    // These two bytes lack the list's closing zero. The type form must keep them as they are and
    // not complete them.
    EXPECT_EQ(v.data, std::string("a\0", 2));
    reg::Key software = store_.root(Root::LocalMachine).open("Software");
    // Looked up in another case than written. The second "Top" line replaced both the type and the
    // data of the first.
    ASSERT_EQ(software.readValue("top", v), Status::Success);
    EXPECT_EQ(v.type, ValueType::ExpandString);
    // The second key line spells the key SOFTWARE but finds the one made on the way to Deep, so
    // there is one key with one subkey.
    EXPECT_EQ(software.subKeyNames(), std::vector<std::string>{"Quorvane% Tools"});
    EXPECT_TRUE(store_.problem().empty());
}

TEST_F(HiveFileTest, DamageIsReportedWithItsLine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string head = "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE]\n";
    // The expected texts are fragments, since the problem also names the file. "A%5CB" decodes to
    // a name with a backslash, "012" lacks a blank after its first byte, and 16384 is one byte
    // above the limit for value names.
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
        // The same store serves all cases, so it must notice each rewritten file. EXPECT lets the
        // remaining cases run after a failure, and the streamed text tells which case it was.
        EXPECT_EQ(store_.root(Root::LocalMachine).open("Software").status(), Status::RegistryCorrupt)
            << c.expected;
        // Asked for after open, as opening the key is what makes the store read the file.
        std::string problem = store_.problem();
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
        EXPECT_NE(problem.find("HKLM.hive"), std::string::npos) << problem;
    }
}

TEST_F(HiveFileTest, WrittenFilesReadBackAndStayReadable) {
    // One call creates three levels. The percent sign and the line feed are there because both
    // need escaping in a key line.
    reg::Key key = store_.root(Root::LocalMachine).create("Software\\50%\\Line\nBreak");
    ASSERT_TRUE(key);
    ASSERT_EQ(key.setString("", "default"), Status::Success);
    // Holds an empty text between two others: "a", "" and "b" with a zero each, then the closing
    // zero, 6 bytes.
    ASSERT_EQ(key.setValue("Multi", ValueType::MultiString, std::string("a\0\0b\0\0", 6)),
              Status::Success);
    std::string text;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(store_.hiveFile(Root::LocalMachine), text, ec));
    // Each key on the way gets a line of its own, even without values, and the value with the
    // empty name is written as "".
    EXPECT_EQ(text,
              "QUORVANE REGISTRY HIVE 1\n"
              "\n[HKEY_LOCAL_MACHINE]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\50%25]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\50%25\\Line%0ABreak]\n"
              "\"\" = sz \"default\"\n"
              "\"Multi\" = multi_sz \"a\" \"\" \"b\"\n");
    // A second store has only the file to go by, so this checks what was written and not what the
    // first one remembers. The names differ in case on purpose.
    reg::Store fresh(temp_.path(), "alice");
    reg::Value v;
    ASSERT_EQ(
        fresh.root(Root::LocalMachine).open("software\\50%\\line\nbreak").readValue("multi", v),
        Status::Success);
    EXPECT_EQ(v.data, std::string("a\0\0b\0\0", 6));
}

}  // namespace

namespace {

namespace detail = platform::registry::detail;

const std::string kHead = "QUORVANE REGISTRY HIVE 1\n[HKEY_LOCAL_MACHINE]\n";

// A key line `levels` keys deep, every key named `name`, in the full form.
std::string deepLine(std::size_t levels, const std::string& name = "a") {
    // Two levels give [HKEY_LOCAL_MACHINE\a\a], all on one line.
    std::string line = "[HKEY_LOCAL_MACHINE";
    for (std::size_t i = 0; i < levels; ++i) {
        line += "\\" + name;
    }
    return line + "]\n";
}

// `levels` short key lines, each one key below the one before.
std::string shortChain(std::size_t levels) {
    // Line i refers to level i, the key that the line before it made: [0\k], [1\k], [2\k]. The
    // first one needs a key line ahead of it.
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += "[" + std::to_string(i) + "\\k]\n";
    }
    return text;
}

TEST(HiveText, DeepHivesAreDamagedWithTheirLineNotACrash) {
    struct Case {
        std::string text;
        std::string expected;  // empty: read
    };
    const Case cases[] = {
        {kHead + deepLine(512), ""},
        {kHead + deepLine(513), "line 3: keys are nested deeper than 512 levels"},
        {kHead + deepLine(100000), "line 3: keys are nested deeper than 512 levels"},
        {kHead + shortChain(512), ""},
        {kHead + shortChain(100000), "line 515: keys are nested deeper than 512 levels"},
        {kHead + "[0\\a]\n[3\\b]\n", "line 4: the key line before has no level 3"},
        {"QUORVANE REGISTRY HIVE 1\n[0\\a]\n", "line 2: the key line before has no level 0"},
        {kHead + "[7]\n", "line 3: a key line with a level must name a key below it"},
        {kHead + "[99999999999999999999999\\a]\n", "line 3: the key level"},
    };
    for (const Case& c : cases) {
        detail::Node root;
        std::string error = detail::parseHive(c.text, "HKEY_LOCAL_MACHINE", root);
        if (c.expected.empty()) {
            EXPECT_EQ(error, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
            // Even when 512 levels were already built, a failed parse must leave nothing behind.
            EXPECT_TRUE(root.children.empty());
        }
    }
}

TEST(HiveText, ShortKeyLinesReadBelowTheKeyLineBefore) {
    detail::Node root;
    // After the first appended line level 2 is Vendor. The next line goes two keys deeper, and
    // levels 1 and 0 then step back to Software and the root.
    ASSERT_EQ(detail::parseHive(kHead +
                                    "[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n"
                                    "[2\\Product\\Options]\n"
                                    "\"Level\" = dword 3\n"
                                    "[1\\Other%25]\n"
                                    "[0\\Top]\n",
                                "HKEY_LOCAL_MACHINE", root),
              "");
    detail::Node* options = root.find({"software", "vendor", "product", "options"});
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->findValue("level"), nullptr);
    EXPECT_NE(root.find({"Software", "Other%"}), nullptr);
    EXPECT_NE(root.find({"Top"}), nullptr);
}

TEST(HiveText, WhatAHiveHoldsIsBounded) {
    detail::HiveLimits small;
    small.maxKeys = 3;
    small.maxValues = 2;
    small.maxBytes = 200;
    struct Case {
        std::string text;
        std::string expected;
    };
    // Three keys fit exactly, as the root is not counted. "x" and "X" are one value, so that case
    // holds two. In the fourth case the values lie in different keys, which shows that the limit
    // covers the whole hive.
    const Case cases[] = {
        {kHead + "[0\\a\\b\\c]\n", ""},
        {kHead + "[0\\a\\b\\c]\n[0\\d]\n", "line 4: the hive holds more than 3 keys"},
        {kHead + "\"x\" = dword 1\n\"X\" = dword 2\n\"y\" = dword 3\n", ""},
        {kHead + "\"x\" = dword 1\n[0\\a]\n\"y\" = dword 2\n\"z\" = dword 3\n",
         "line 6: the hive holds more than 2 values"},
        {kHead + "# " + std::string(200, '-') + "\n", "line 1: the file is larger than 200 bytes"},
    };
    for (const Case& c : cases) {
        detail::Node root;
        EXPECT_EQ(detail::parseHive(c.text, "HKEY_LOCAL_MACHINE", root, small), c.expected);
    }
    detail::Node root;
    ASSERT_EQ(detail::parseHive(kHead + "[0\\a\\b\\c]\n", "HKEY_LOCAL_MACHINE", root, small), "");
    // ensureChild itself enforces no limit, so the tree can grow to a fourth key and checkLimits
    // has to find it.
    root.ensureChild("d");
    EXPECT_EQ(detail::checkLimits(root, small), "the hive would hold more than 3 keys");
}

TEST(HiveText, ManyValuesOfOneKeyParseInLinearTime) {
    const std::size_t count = 80000;
    std::string text = kHead;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\"value" + std::to_string(i) + "\" = dword " + std::to_string(i) + "\n";
    }
    detail::Node root;
    // The counter keeps running, so only the difference belongs to this parse. Counting
    // comparisons in place of time keeps the result independent of the machine; 64 for each value
    // allows about five million.
    const std::uint64_t before = platform::text::noCaseComparisons();
    ASSERT_EQ(detail::parseHive(text, "HKEY_LOCAL_MACHINE", root), "");
    // An index finds each name in a few dozen comparisons; a scan of the earlier values
    // would need billions.
    EXPECT_LT(platform::text::noCaseComparisons() - before, count * 64);
    ASSERT_EQ(root.values().size(), count);
    // The last value written must also be the last one held, as the index must not disturb the
    // creation order.
    EXPECT_EQ(root.values()[count - 1].name, "value79999");
    ASSERT_NE(root.findValue("VALUE4711"), nullptr);
    // 4711 is 0x1267, stored with its lowest byte first.
    EXPECT_EQ(root.findValue("VALUE4711")->data, std::string("\x67\x12\0\0", 4));
}

TEST_F(HiveFileTest, ADeepTreeIsWrittenInSpaceThatGrowsWithIt) {
    // 512 levels of 200-byte names: as full paths, 26 MB of key lines.
    const std::string name(200, 'n');
    // Ends up with 512 names and 511 backslashes, 102911 bytes.
    std::string path = name;
    for (int i = 1; i < 512; ++i) {
        path += "\\" + name;
    }
    reg::Key deepest = store_.root(Root::LocalMachine).create(path);
    ASSERT_TRUE(deepest) << store_.problem();
    ASSERT_EQ(deepest.setDword("Here", 1), Status::Success);
    std::error_code ec;
    // On failure file_size returns the largest possible value, so the comparison below fails as
    // well.
    const auto size = std::filesystem::file_size(store_.hiveFile(Root::LocalMachine), ec);
    // A short key line takes at most 208 bytes here, so 512 of them stay near 107000, well below
    // the 205822 allowed.
    EXPECT_LT(size, 2 * path.size());
    // Reading back through a new store crosses from the full key lines to the short ones, which
    // start at the third level, where the path would reach 621 bytes.
    reg::Store fresh(temp_.path(), "alice");
    EXPECT_EQ(fresh.root(Root::LocalMachine).open(path).getDword("here"), 1u) << fresh.problem();
    // Nothing may lie deeper than 512 levels.
    EXPECT_EQ(deepest.create("one more").status(), Status::InvalidParameter);
    // The refused key must not have been left in the tree.
    EXPECT_EQ(deepest.open("one more").status(), Status::FileNotFound);
    EXPECT_EQ(store_.root(Root::ClassesRoot).create(path).status(), Status::InvalidParameter);
}

}  // namespace

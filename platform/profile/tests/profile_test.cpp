/*
 * Checks the profile functions against real files on a temporary machine. Most tests put exact
 * bytes in place with writeFile, call the library, then compare the returned values or the bytes
 * left on disk, so that line ends, spacing and untouched lines are checked too. The last two tests
 * count name comparisons instead of measuring time, which gives the same answer on slow and fast
 * hosts.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/atomic_file.h"
#include "platform/machine.h"
#include "platform/testing/temp_machine.h"
#include "platform/text.h"

namespace profile = platform::profile;
namespace machine = platform::machine;
using platform::testing::TempMachine;

namespace {

constexpr const char* kFile = "C:\\App\\Settings.ini";

// gtest builds a new fixture for each test, so every test starts with its own TempMachine and no
// files from another.
class Profile : public ::testing::Test {
  protected:
    TempMachine m_;
    // The library refuses to write into a missing folder, so C:\App has to exist before the first
    // write to kFile.
    void SetUp() override { std::filesystem::create_directories(m_.host("C:\\App")); }
};

}  // namespace

TEST_F(Profile, ReadsWithDefaultsAndBufferLimit) {
    // The text holds a key that repeats in other case (Port, port), a section that does the same
    // (Main, main), blanks around a name and value, and a line without "=". The cases below depend
    // on each of these.
    m_.writeFile(
        kFile,
        "; settings\r\n[Main]\r\n  Name  =  Quorvane Popup  \r\nEmpty=\r\nBare\r\n"
        "Port=8100\r\nport=9999\r\n\r\n[Other]\r\nName=second\r\n[main]\r\nName=third\r\n");
    // Lone CR line ends, in a folder spelled in upper case; the last two cases reach this file by
    // its bare name and by a path with other case and forward slashes.
    m_.writeFile("C:\\WINDOWS\\win.ini", "[Windows]\rLoad=x.exe\rRun=\r");
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* def;
        std::size_t buffer;
        const char* expected;
    };
    // The buffer limit applies to defaults as well: "default" with a size of 4 gives "def". Sizes
    // 1 and 0 both give an empty string.
    const Case cases[] = {
        {kFile, "Main", "Name", "d", profile::kUnlimited, "Quorvane Popup"},
        {kFile, "MAIN", "name", "d", profile::kUnlimited, "Quorvane Popup"},  // no case
        {kFile, " Main ", " Name ", "d", profile::kUnlimited, "Quorvane Popup"},
        {kFile, "Main", "Empty", "d", profile::kUnlimited, ""},  // present and empty
        {kFile, "Main", "Bare", "d", profile::kUnlimited, ""},
        {kFile, "Main", "Port", "d", profile::kUnlimited, "8100"},  // the first of two
        {kFile, "Main", "Missing", "dflt", profile::kUnlimited, "dflt"},
        {kFile, "Nowhere", "Name", "dflt", profile::kUnlimited, "dflt"},
        {"C:\\App\\Missing.ini", "Main", "Name", "dflt", profile::kUnlimited, "dflt"},
        {kFile, "Other", "Name", "d", profile::kUnlimited, "second"},
        {kFile, "Main", "Name", "d", 9, "Quorvane"},  // cut to the buffer size minus one
        {kFile, "Main", "Missing", "default", 4, "def"},
        {kFile, "Main", "Name", "d", 1, ""},
        {kFile, "Main", "Name", "d", 0, ""},
        {"win.ini", "windows", "load", "", profile::kUnlimited, "x.exe"},        // Windows folder
        {"C:/windows/WIN.INI", "Windows", "Run", "d", profile::kUnlimited, ""},  // lone CR
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profile::readString(c.file, c.section, c.key, c.def, c.buffer), c.expected)
            << c.file << " [" << c.section << "] " << c.key << " buffer " << c.buffer;
    }
    // The later [main] is not listed again, and the first spelling is the one returned.
    EXPECT_EQ(profile::sectionNames(kFile), (std::vector<std::string>{"Main", "Other"}));
    // Listing keeps both Port and port, although reading a value uses only the first. Bare counts
    // as a key with an empty value.
    EXPECT_EQ(profile::keyNames(kFile, "main"),
              (std::vector<std::string>{"Name", "Empty", "Bare", "Port", "port"}));
}

TEST_F(Profile, ReadsNumbers) {
    m_.writeFile(kFile, "[N]\na=42\nb= -7 \nc=12abc\nd=abc\ne=\nf=+5\n");
    struct Case {
        const char* key;
        int expected;
    };
    // The default of 77 stands in only for a missing key. A key that is present but has no leading
    // digits, like d or e, gives 0.
    const Case cases[] = {{"a", 42}, {"b", -7}, {"c", 12},      {"d", 0},
                          {"e", 0},  {"f", 5},  {"missing", 77}};
    for (const Case& c : cases) {
        EXPECT_EQ(profile::readInt(kFile, "N", c.key, 77), c.expected) << c.key;
    }
    EXPECT_EQ(profile::readInt("C:\\App\\none.ini", "N", "a", 3), 3);
}

TEST_F(Profile, WritesCreateFileSectionAndKeyAndKeepEverythingElse) {
    // ASSERT stops the test here, since each later step builds on the file this one leaves.
    ASSERT_TRUE(profile::writeString(kFile, "Main", "Port", "8100"));
    ASSERT_TRUE(profile::writeString(kFile, "Main", "Language", " English "));
    ASSERT_TRUE(profile::writeString(kFile, "Second", "Key", "v"));
    // The new file gets CR LF line ends, the value loses its outer blanks, and one blank line
    // separates the second section from the first.
    EXPECT_EQ(m_.readFile(kFile),
              "[Main]\r\nPort=8100\r\nLanguage=English\r\n\r\n[Second]\r\nKey=v\r\n");

    // An existing file keeps its comments, its spacing, its line ends and other keys; a key
    // is replaced in place, a new key goes after the section's last entry.
    m_.writeFile(kFile, "; keep me\n[Main]\nport = 1\n  odd line  \n\n[Tail]\nX=1\n");
    // The names are given in other case on purpose: the line must keep the file's spelling,
    // "port", and no second [Main] may appear.
    ASSERT_TRUE(profile::writeString(kFile, "MAIN", "PORT", "2"));
    ASSERT_TRUE(profile::writeString(kFile, "main", "New", "3"));
    EXPECT_EQ(m_.readFile(kFile),
              "; keep me\n[Main]\nport=2\n  odd line  \nNew=3\n\n[Tail]\nX=1\n");

    // A line without "=" is an entry whose key is the whole trimmed line, so it can be removed by
    // that text.
    ASSERT_TRUE(profile::removeKey(kFile, "Main", "odd line"));
    ASSERT_TRUE(profile::removeSection(kFile, "tail"));
    // Removing a key, or a section of a file, that does not exist succeeds, and the second call
    // must not create the file.
    ASSERT_TRUE(profile::removeKey(kFile, "Main", "absent"));
    ASSERT_TRUE(profile::removeSection("C:\\App\\absent.ini", "x"));
    EXPECT_FALSE(std::filesystem::exists(m_.host("C:\\App\\absent.ini")));
    // The blank line before [Tail] belongs to Main, so it stays when Tail is removed.
    EXPECT_EQ(m_.readFile(kFile), "; keep me\n[Main]\nport=2\nNew=3\n\n");
}

TEST_F(Profile, FailedWritesChangeNothingAndSayWhy) {
    // Compared with the file again after the failures below, to show that none of them changed a
    // byte.
    const std::string original = "[Main]\r\nKey=old\r\n";
    m_.writeFile(kFile, original);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* says;
    };
    // Each row breaks one rule. The first value would otherwise add a line of its own, Injected=1,
    // to the section.
    const Case invalid[] = {
        {"Main", "Key", "a\r\nInjected=1", "holds a line end"},
        {"Ma]in", "Key", "v", "invalid section name"},
        {"", "Key", "v", "invalid section name"},
        {"Main", "K=ey", "v", "invalid key name"},
        {"Main", "[Key", "v", "invalid key name"},
        {"Main", "", "v", "invalid key name"},
    };
    for (const Case& c : invalid) {
        profile::WriteResult r = profile::writeString(kFile, c.section, c.key, c.value);
        EXPECT_FALSE(r) << c.says;
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    }

    // setHostAttributes gives something that reads as false on success, hence ASSERT_FALSE around
    // a call that must work.
    ASSERT_FALSE(machine::setHostAttributes(m_.host(kFile), machine::attributes::kReadOnly));
    profile::WriteResult readOnly = profile::writeString(kFile, "Main", "Key", "new");
    EXPECT_EQ(readOnly.code, std::errc::permission_denied);
    EXPECT_NE(readOnly.message.find(kFile), std::string::npos);
    // Clears the read-only attribute; otherwise the next write would stop at that check and never
    // reach the replace step.
    ASSERT_FALSE(machine::setHostAttributes(m_.host(kFile), 0));

    // Makes the replace step report a full disk, a failure that comes after the new text has been
    // built.
    platform::setReplaceFault([](const std::filesystem::path&) {
        return std::make_error_code(std::errc::no_space_on_device);
    });
    profile::WriteResult full = profile::writeString(kFile, "Main", "Key", "new");
    // Cleared straight after the one write it is meant for, before any check, so later writes do
    // not fail through it.
    platform::setReplaceFault(nullptr);
    EXPECT_EQ(full.code, std::errc::no_space_on_device);
    EXPECT_NE(full.message.find("cannot be written"), std::string::npos);
    EXPECT_EQ(m_.readFile(kFile), original);

    // A missing folder is an error, and the refused write must not create it on the way.
    EXPECT_FALSE(profile::writeString("C:\\NoFolder\\x.ini", "S", "K", "v"));
    EXPECT_FALSE(std::filesystem::exists(m_.host("C:\\NoFolder")));
    EXPECT_FALSE(profile::writeString("Q:\\x.ini", "S", "K", "v"));

    // A file that is not text is reported when read and never rewritten.
    const std::string binary("[Main]\0\x01\x02Key=1", 14);
    // The explicit length of 14 matters: 6 characters of "[Main]", 3 control bytes and 5 of
    // "Key=1". Without it the string would end at the NUL and be plain text.
    m_.writeFile("C:\\App\\bin.ini", binary);
    // Reading does not throw for such a file; the error travels inside the returned object, with
    // the path in its text.
    profile::IniFile read = profile::IniFile::read("C:\\App\\bin.ini");
    EXPECT_TRUE(read.error());
    EXPECT_NE(read.errorText().find("C:\\App\\bin.ini"), std::string::npos);
    EXPECT_FALSE(profile::writeString("C:\\App\\bin.ini", "Main", "Key", "2"));
    EXPECT_EQ(m_.readFile("C:\\App\\bin.ini"), binary);
    EXPECT_EQ(m_.readFile(kFile), original);
}

TEST_F(Profile, WritesKeepTheFileAttributes) {
    m_.writeFile(kFile, "[Main]\n");
    ASSERT_FALSE(machine::setHostAttributes(m_.host(kFile), machine::attributes::kHidden));
    ASSERT_TRUE(profile::writeString(kFile, "Main", "K", "v"));
    // Hidden survives the rewrite, and archive is there because a write adds it.
    EXPECT_EQ(machine::hostAttributes(m_.host(kFile)),
              machine::attributes::kHidden | machine::attributes::kArchive);
}

TEST_F(Profile, ConcurrentWritersLoseNoKey) {
    // The id in the key keeps the writers apart, k1_0 to k1_24 and k2_0 to k2_24, so neither ever
    // replaces the other's value.
    auto writer = [](int id) {
        for (int i = 0; i < 25; ++i) {
            std::string key = "k" + std::to_string(id) + "_" + std::to_string(i);
            EXPECT_TRUE(profile::writeString(kFile, "S", key, std::to_string(i)));
        }
    };
    std::thread a(writer, 1);
    std::thread b(writer, 2);
    a.join();
    b.join();
    // Every write replaces the whole file. If two of them started from the same text, one key
    // would vanish and the count would fall below 50.
    EXPECT_EQ(profile::keyNames(kFile, "S").size(), 50u);
}

TEST_F(Profile, ListsManySectionsInLinearTime) {
    const std::size_t count = 40000;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "[Section" + std::to_string(i) + "]\r\nKey=" + std::to_string(i) + "\r\n";
    }
    // Repeats an early name in other case: it must neither appear in the list nor hide the first
    // Section7 and its value.
    text += "[SECTION7]\r\nKey=again\r\n";
    m_.writeFile(kFile, text);
    // Read after the file is written, so the difference covers only the sectionNames call.
    const std::uint64_t before = platform::text::noCaseComparisons();
    std::vector<std::string> names = profile::sectionNames(kFile);
    // Comparing each section with the ones before it would take 800 million comparisons.
    EXPECT_LT(platform::text::noCaseComparisons() - before, count);
    ASSERT_EQ(names.size(), count);
    EXPECT_EQ(names[7], "Section7");
    // The repeated SECTION7 is the last header in the text, so a list that kept it would not end
    // in Section39999.
    EXPECT_EQ(names.back(), "Section39999");
    EXPECT_EQ(profile::readString(kFile, "section7", "key", ""), "7");
    EXPECT_EQ(profile::IniFile::fromText(text).value("  SECTION39999 ", "KEY"), "39999");
}

TEST_F(Profile, ReadsEveryKeyOfALargeSectionInLinearTime) {
    const std::size_t count = 8000;
    std::string text = "[Big]\r\n";
    for (std::size_t i = 0; i < count; ++i) {
        text += "Key" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    }
    // KEY7 repeats a key inside Big, and Key7 stands in Other too, which tests the first-entry
    // rule and the separation of sections.
    text += "KEY7=again\r\n[Other]\r\nKey7=other\r\n";
    const profile::IniFile file = profile::IniFile::fromText(text);
    const std::vector<profile::Entry> entries = file.entries("big");
    // One more than count, because entries() also returns the repeated KEY7.
    ASSERT_EQ(entries.size(), count + 1);
    // Read after parsing, so the limit below covers the 8001 lookups alone.
    const std::uint64_t before = platform::text::noCaseComparisons();
    for (const profile::Entry& entry : entries) {
        ASSERT_TRUE(file.value("Big", entry.key).has_value()) << entry.key;
    }
    // Comparing each key with the ones before it would take 32 million comparisons.
    EXPECT_LT(platform::text::noCaseComparisons() - before, count);
    // The first entry of a key counts, whatever case and blanks the key is asked with.
    EXPECT_EQ(file.value("Big", " key7 "), "7");
    // The generated keys run from Key0 to Key7999, so this is the last of them, and Key8000 below
    // is the first that must be missing.
    EXPECT_EQ(file.value("Big", "Key7999"), "7999");
    EXPECT_EQ(file.value("Other", "KEY7"), "other");
    EXPECT_FALSE(file.value("Big", "Key8000").has_value());
}

#include "bootlister/entry_file.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/atomic_file.h"

namespace bootlister {
namespace {

using testing::Machine;
using testing::Row;

TEST(EntryFile, ReadsSixLinesPerEntryWhateverTheLineEnds) {
    Machine m;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<StartupEntry> entries;
    };
    const auto a = Row("A", "Disabled", "Registry(User Run)", "Current User",
                       "Current User logs On", "C:\\a.exe");
    const Case cases[] = {
        {"CR LF", testing::EntryLines({a, a}), {a, a}},
        {"LF",
         "A\nDisabled\nRegistry(User Run)\nCurrent User\nCurrent User logs On\nC:\\a.exe\n",
         {a}},
        {"CR, no final line end",
         "A\rDisabled\rRegistry(User Run)\rCurrent User\rCurrent User logs On\rC:\\a.exe",
         {a}},
        {"seven lines", testing::EntryLines({a}) + "B\r\n", {a, Row("B", "", "", "", "", "")}},
        {"empty lines are texts", "\r\n\r\n\r\n", {Row("", "", "", "", "", "")}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        m.Write("C:\\e.pro", c.bytes);
        std::vector<StartupEntry> read;
        ASSERT_TRUE(ReadEntryFile("C:\\e.pro", read)) << c.what;
        EXPECT_EQ(read, c.entries) << c.what;
    }

    std::vector<StartupEntry> read;
    FileResult missing = ReadEntryFile("C:\\none.pro", read);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.missing);
    m.Write("C:\\binary.pro", std::string("A\0B", 3));
    FileResult binary = ReadEntryFile("C:\\binary.pro", read);
    EXPECT_FALSE(binary.missing);
    EXPECT_EQ(binary.problem, "C:\\binary.pro: is not a text file");
    EXPECT_TRUE(read.empty());
}

TEST(EntryFile, WritesWhatItCanGiveBackAndNothingElse) {
    Machine m;
    const auto a = Row("A", "Remove", "Win.ini Run", "All users", "Any User Logs On", "x");
    const auto b = Row("B", "Enabled", "Registry(User Run)", "", "", "C:\\b.exe");
    ASSERT_TRUE(WriteEntryFile({a, b}, "C:\\two.pro", 1));
    EXPECT_EQ(m.Read("C:\\two.pro"),
              "A\r\nRemove\r\nWin.ini Run\r\nAll users\r\n"
              "Any User Logs On\r\nx\r\n");
    ASSERT_TRUE(WriteEntryFile({a, b}, "C:\\two.pro", 99));
    EXPECT_EQ(m.Read("C:\\two.pro"), testing::EntryLines({a, b}));
    EXPECT_TRUE(WriteEntryFile({a}, "", 1));  // no path: nothing written

    auto broken = b;
    broken.Location = "C:\\b.exe\r\nC:\\evil.exe";
    FileResult refused = WriteEntryFile({a, broken}, "C:\\two.pro", 2);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.problem.find("line break"), std::string::npos);
    EXPECT_EQ(m.Read("C:\\two.pro"), testing::EntryLines({a, b}));

    EXPECT_FALSE(WriteEntryFile({a}, "C:\\No Folder\\x.pro", 1));
    platform::machine::setHostAttributes(m.Temp().host("C:\\two.pro"),
                                         platform::machine::attributes::kReadOnly);
    EXPECT_FALSE(WriteEntryFile({a}, "C:\\two.pro", 1));
    EXPECT_EQ(m.Read("C:\\two.pro"), testing::EntryLines({a, b}));

    // Deleting is forced: a read-only file goes too.
    ASSERT_TRUE(DeleteEntryFile("C:\\two.pro"));
    EXPECT_FALSE(m.Exists("C:\\two.pro"));
    EXPECT_TRUE(DeleteEntryFile("C:\\two.pro"));
}

}  // namespace
}  // namespace bootlister

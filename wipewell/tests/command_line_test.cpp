#include "wipewell/command_line.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/testing/temp_machine.h"
#include "wipewell/shredder_app.h"

namespace wipewell {
namespace {

struct LineCase {
    const char* line;
    std::vector<std::string> items;
    bool scheduled = false;
    int method = 0;
    int folder = 0;
    int remove = 0;
    int drive = -1;
    const char* log = "";
};

TEST(CommandLineTest, GrammarOfTheLines) {
    const LineCase cases[] = {
        {"recycle", {"recycle"}},
        {R"("C:\My Files\a.txt" "C:\b.txt")", {R"(C:\My Files\a.txt)", R"(C:\b.txt)"}},
        {R"("C:\My Files\a.txt" "C:\b.txt" ")", {R"(C:\My Files\a.txt)", R"(C:\b.txt)"}},
        {R"("/s" "Nightly" "/O2" "C:\f.txt")",
         {R"(C:\f.txt)"},
         true,
         2,
         0,
         0,
         -1,
         "Task Name: Nightly\r\n\r\n"},
        {R"(/s Nightly C:\f.txt)",
         {R"(C:\f.txt)"},
         true,
         0,
         0,
         0,
         -1,
         "Task Name: Nightly\r\n\r\n"},
        {"a 0b", {"a", "0b"}},
        {"  a   b  ", {"a", "b"}},
        {"a\tb", {"a\tb"}},
        {"/o3 x", {"x"}},
        {"/O7 /Ox", {}},
        {R"(/D1 C:\)", {R"(C:\)"}, false, 0, 0, 0, 1},
        {R"("/s" "Weekly")", {}, true, 0, 0, 0, -1, "Task Name: Weekly\r\n\r\n"},
        {R"("/F2" "/R1" "/D-1" "/O 3")", {}, false, 3, 2, 1, -1},
        {"/O99999999999 /F-99999999999", {}, false, INT_MAX, INT_MIN},
        {R"("a" junk "b")", {"a", "b"}},
        {R"("a" "b c)", {"a", "b c"}},
        {R"("")", {""}},
        {"/ /X1 x", {"x"}},
        {"/s \x01"
         "Bad\x7f"
         "name\r",
         {},
         true,
         0,
         0,
         0,
         -1,
         "Task Name: Badname\r\n\r\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        platform::testing::TempMachine machine;
        platform::fs::createFolder("C:\\Prog");
        CShredderApp app;
        app.WriteProfileString("AppPath", "C:\\Prog");
        ASSERT_TRUE(app.SplitCommandLine(c.line));
        EXPECT_EQ(app.m_Items, c.items);
        EXPECT_EQ(app.m_bScheduled, c.scheduled);
        EXPECT_EQ(app.m_nOptMethod, c.method);
        EXPECT_EQ(app.m_nOptFolder, c.folder);
        EXPECT_EQ(app.m_nOptRemove, c.remove);
        EXPECT_EQ(app.m_nOptDrive, c.drive);
        EXPECT_EQ(machine.readFile("C:\\Prog\\log.txt"), c.log);
    }
}

TEST(CommandLineTest, LogEntriesEndInTwoCrLfAndKeepTheirLineBreaks) {
    platform::testing::TempMachine machine;
    platform::fs::createFolder("C:\\Prog");
    CShredderApp app;
    app.WriteProfileString("AppPath", "C:\\Prog");
    app.SplitCommandLine(R"("/s" "Nightly")");
    app.m_strLogMessage = "Error:\n\"x\"\nIs not a valid file system object";
    app.AppendLog();
    app.m_strLogMessage = "Write failed.\r\nSystem error code: 0x 00000070";
    app.AppendLog();
    EXPECT_EQ(machine.readFile("C:\\Prog\\log.txt"),
              "Task Name: Nightly\r\n\r\n"
              "Error:\r\n\"x\"\r\nIs not a valid file system object\r\n\r\n"
              "Write failed.\r\nSystem error code: 0x 00000070\r\n\r\n");
}

}  // namespace
}  // namespace wipewell

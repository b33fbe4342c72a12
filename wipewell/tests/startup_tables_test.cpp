/*
 * Checks what the shredder's application object works out about its machine at start-up: fixed
 * drives, protected folders, the user's SID and whether the shell has the Recycle Bin functions.
 * Each of those tests sets up a temporary machine before the application object, calls one method
 * directly and looks at its result or the members it filled. The SID tests need no machine: they
 * send text through ParseSecurityId and SidToString.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/testing/temp_machine.h"
#include "wipewell/shredder_app.h"

namespace wipewell {
namespace {

namespace versions = platform::machine::versions;

// Parses and writes back in one step. "invalid" means the parser refused the text, "failed" that
// the parsed SID couldn't be written.
std::string SidText(std::string_view text) {
    std::optional<SecurityId> sid = ParseSecurityId(text);
    if (!sid) {
        return "invalid";
    }
    char buffer[260];
    std::uint32_t length = sizeof buffer;
    return SidToString(*sid, buffer, &length) ? buffer : "failed";
}

TEST(SecurityIdTest, TextForms) {
    // An authority that fits in 32 bits comes back in decimal, so 0x00000000000F becomes 15; a
    // larger one stays in lower-case hex. 4294967295 is the largest 32-bit value, so 4294967296 is
    // refused as a sub-authority, and so is a SID with 16 of them, one more than Windows allows.
    const std::pair<const char*, const char*> cases[] = {
        {"S-1-5-21-1-2-3-1000", "S-1-5-21-1-2-3-1000"},
        {"S-1-5-18", "S-1-5-18"},
        {"S-1-0x00000000000F-7", "S-1-15-7"},
        {"S-1-0x123456789ABC-7", "S-1-0x123456789abc-7"},
        {"S-1-4294967295", "S-1-4294967295"},
        {"S-2-5-18", "invalid"},
        {"S-1-5-x", "invalid"},
        {"S-1-5-4294967296", "invalid"},
        {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", "invalid"},
        {"", "invalid"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(SidText(in), out) << in;
    }
}

TEST(SecurityIdTest, ShortBufferAsksForTheNeededLength) {
    SecurityId sid = *ParseSecurityId("S-1-5-21-1-2-3-1000");
    char buffer[100];
    // One less than needed: the five sub-authorities 21, 1, 2, 3 and 1000 ask for 28 + 5 * 12 =
    // 88. The room is reckoned from their count, not from the text, which has only 19 characters.
    std::uint32_t length = 87;
    EXPECT_FALSE(SidToString(sid, buffer, &length));
    EXPECT_EQ(length, 28u + 12u * 5u);
    // The failed call left 88 in length, so the same variable now passes.
    EXPECT_TRUE(SidToString(sid, buffer, &length));
    EXPECT_STREQ(buffer, "S-1-5-21-1-2-3-1000");
}

TEST(StartupTablesTest, FixedDrivesOnly) {
    platform::testing::TempMachine machine;
    machine.appendMachineIni(
        "[Drive D]\nFolder = drive_d\nLabel = Data\nFileSystem = FAT32\nCapacity = 3221225472\n"
        "[Drive E]\nFolder = drive_e\nType = removable\n");
    CShredderApp app;
    EXPECT_TRUE(app.BuildFixedDriveTable());
    // Indexed by drive letter from A = 0, so C is 2 and Z is 25. The removable E keeps an empty
    // entry.
    EXPECT_EQ(app.m_FixedDrives[2], "C:\\");
    EXPECT_EQ(app.m_FixedDrives[3], "D:\\");
    EXPECT_EQ(app.m_FixedDrives[4], "");
    EXPECT_EQ(app.m_FixedDrives[25], "");
    EXPECT_TRUE(app.m_DriveIsNtfs[2]);
    EXPECT_FALSE(app.m_DriveIsNtfs[3]);
    // Unlike the table, this list has no gaps: D follows C directly.
    ASSERT_EQ(app.m_DriveList.size(), 2u);
    EXPECT_EQ(app.m_DriveList[0].DisplayName, "Local Disk (C:)");
    EXPECT_EQ(app.m_DriveList[0].FileSystem, "NTFS");
    EXPECT_EQ(app.m_DriveList[1].DisplayName, "Data (D:)");
    EXPECT_EQ(app.m_DriveList[1].FileSystem, "FAT32");
    // 3221225472 bytes are 3 * 1073741824, so a GB here is 2 to the power of 30.
    EXPECT_FLOAT_EQ(app.m_DriveList[1].TotalGB, 3.0f);
}

TEST(StartupTablesTest, ProtectedFoldersAndUserSid) {
    platform::testing::TempMachine machine(versions::windowsXp(), "Tester");
    CShredderApp app;
    app.BuildProtectedFolderList();
    const std::string profile = "C:\\Documents and Settings\\Tester";
    // The comparison covers the order as well as the folders.
    EXPECT_EQ(
        app.m_ProtectedFolders,
        (std::vector<std::string>{"C:\\WINDOWS", "C:\\WINDOWS\\system32", "C:\\WINDOWS\\Fonts",
                                  profile + "\\Start Menu", profile + "\\Start Menu\\Programs",
                                  profile + "\\Desktop", "C:\\WINDOWS\\system32\\IOSUBSYS",
                                  "C:\\WINDOWS\\system32\\VMM32"}));
    EXPECT_EQ(app.ReadUserSid(), 0);
    EXPECT_EQ(app.m_strUserSid, machine.machine().userSid());
}

TEST(StartupTablesTest, RecycleBinFunctionsCameWithTheShellAfterVersion470) {
    const std::pair<platform::machine::OsVersion, bool> cases[] = {
        {versions::windows95(), false},  {versions::windowsNt4(), false},
        {versions::windows98(), true},   {versions::windowsMe(), true},
        {versions::windows2000(), true}, {versions::windowsXp(), true},
    };
    // A new machine and application object for each system, so no result carries over to the next.
    for (const auto& [os, expected] : cases) {
        platform::testing::TempMachine machine(os);
        CShredderApp app;
        EXPECT_EQ(app.HasRecycleBinApi(), expected) << os.major << "." << os.minor;
    }
}

}  // namespace
}  // namespace wipewell

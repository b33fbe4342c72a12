#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/shell_info2.h"
#include "platform/shell_recycle.h"
#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/host.h"

namespace shell = platform::shell;
namespace fs = platform::fs;
namespace machine = platform::machine;
using platform::testing::TempMachine;

namespace {

// An XP machine with an NTFS drive C: and a FAT32 drive D:.
class RecycleBin : public ::testing::Test {
  protected:
    RecycleBin() {
        m_.appendMachineIni("[Drive D]\nFolder = drive_d\nFileSystem = FAT32\n");
        binC_ = "C:\\RECYCLER\\" + m_.machine().userSid() + "\\";
    }
    TempMachine m_;
    std::string binC_;
};

TEST_F(RecycleBin, DeletedItemsLandInTheBinOfTheirDriveWithTheirRecords) {
    m_.writeFile("C:\\docs\\report.final.doc", "12345");
    m_.writeFile("C:\\docs\\tree\\a.txt", "abc");
    m_.writeFile("D:\\notes", "xy");
    ASSERT_EQ(shell::deleteToRecycleBin("C:\\docs\\report.final.doc"), fs::Error::None);
    ASSERT_EQ(shell::deleteToRecycleBin("C:\\docs\\tree"), fs::Error::None);
    ASSERT_EQ(shell::deleteToRecycleBin("D:\\notes"), fs::Error::None);

    EXPECT_EQ(m_.readFile(binC_ + "Dc0.doc"), "12345");
    EXPECT_EQ(m_.readFile(binC_ + "Dc1\\a.txt"), "abc");
    EXPECT_EQ(m_.readFile("D:\\RECYCLED\\Dd0"), "xy");
    EXPECT_EQ(m_.readFile(binC_ + "desktop.ini"), shell::kRecycleDesktopIni);
    std::uint32_t bits = 0;
    ASSERT_EQ(fs::attributes("C:\\RECYCLER", bits), fs::Error::None);
    EXPECT_NE(bits & machine::attributes::kHidden, 0u);

    std::optional<shell::Info2> info = shell::parseInfo2(m_.readFile(binC_ + "INFO2"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->records.size(), 2u);
    EXPECT_EQ(info->records[0].originalPath, "C:\\docs\\report.final.doc");
    EXPECT_EQ(info->records[0].index, 0u);
    EXPECT_EQ(info->records[0].driveNumber, 2u);
    EXPECT_EQ(info->records[0].size, 5u);
    EXPECT_EQ(info->records[1].originalPath, "C:\\docs\\tree");
    EXPECT_EQ(info->totalSize, 8u);

    shell::RecycleBinInfo c, all;
    ASSERT_EQ(shell::queryRecycleBin("C:\\", c), shell::result::kOk);
    EXPECT_EQ(c.items, 2u);
    EXPECT_EQ(c.size, 8u);
    ASSERT_EQ(shell::queryRecycleBin("", all), shell::result::kOk);
    EXPECT_EQ(all.items, 3u);
    EXPECT_EQ(all.size, 10u);
    EXPECT_EQ(shell::queryRecycleBin("Q:\\", c), shell::result::kInvalidArgument);
}

TEST_F(RecycleBin, EmptyingKeepsDesktopIniAndClearsTheIndex) {
    m_.writeFile("C:\\a.txt", "a");
    ASSERT_EQ(shell::deleteToRecycleBin("C:\\a.txt"), fs::Error::None);
    platform::ui::ScriptedHost host([](const std::string& what) { ADD_FAILURE() << what; });
    platform::ui::ScopedHost guard(host);
    host.answerMessageBox(platform::ui::id::kNo, "Recycle Bin");
    EXPECT_EQ(shell::emptyRecycleBin(nullptr, "C:\\", 0), shell::result::kAborted);
    shell::RecycleBinInfo info;
    shell::queryRecycleBin("C:\\", info);
    EXPECT_EQ(info.items, 1u);

    EXPECT_EQ(shell::emptyRecycleBin(nullptr, "", shell::emptyflags::kNoConfirmation),
              shell::result::kOk);
    shell::queryRecycleBin("C:\\", info);
    EXPECT_EQ(info.items, 0u);
    const std::string& bin = binC_;
    EXPECT_EQ(m_.readFile(bin + "desktop.ini"), shell::kRecycleDesktopIni);
    std::optional<shell::Info2> index = shell::parseInfo2(m_.readFile(bin + "INFO2"));
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->records.empty());
    EXPECT_EQ(index->nextIndex, 1u);  // names of items already deleted are not reused
}

TEST_F(RecycleBin, RefusesWhatTheBinCannotTake) {
    m_.appendMachineIni("[Drive E]\nImage = e.img\n");
    m_.writeFile("C:\\RECYCLER\\x", "");
    const struct {
        const char* path;
        fs::Error error;
    } cases[] = {
        {"C:\\missing.txt", fs::Error::FileNotFound}, {"C:\\", fs::Error::InvalidName},
        {"Z:\\tmp", fs::Error::NotSupported},  // a remote drive has no bin
        {"E:\\x", fs::Error::NotSupported},    // nor has an image drive
        {"C:\\RECYCLER\\x", fs::Error::AccessDenied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::deleteToRecycleBin(c.path), c.error) << c.path;
    }
}

TEST(Info2, RoundTripAndDamagedIndexes) {
    shell::Info2 info;
    info.nextIndex = 7;
    info.records.push_back({"C:\\a b\\c.txt", 6, 2, 0x01D0000012345678ULL, 42});
    info.records.push_back({"", 3, 2, 0, 0});
    const std::string bytes = shell::serializeInfo2(info);
    EXPECT_EQ(bytes.size(), 20u + 2 * 800u);
    std::optional<shell::Info2> back = shell::parseInfo2(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nextIndex, 7u);
    ASSERT_EQ(back->records.size(), 2u);
    EXPECT_EQ(back->records[0].originalPath, "C:\\a b\\c.txt");
    EXPECT_EQ(back->records[0].deletionTime, 0x01D0000012345678ULL);
    EXPECT_EQ(back->records[0].size, 42u);
    EXPECT_EQ(back->records[1].originalPath, "");

    EXPECT_FALSE(shell::parseInfo2(bytes.substr(0, 19)));
    EXPECT_FALSE(shell::parseInfo2(bytes.substr(0, 20 + 799)));
    std::string badSize = bytes;
    badSize[12] = 1;
    EXPECT_FALSE(shell::parseInfo2(badSize));
    std::string unterminated = bytes;
    unterminated.replace(20, 260, std::string(260, 'x'));
    EXPECT_FALSE(shell::parseInfo2(unterminated));
}

TEST(ShellVersion, RecycleBinCallsCameAfterTheFirstShells) {
    const struct {
        machine::OsVersion os;
        bool calls;
    } cases[] = {
        {machine::versions::windows95(), false},  {machine::versions::windowsNt4(), false},
        {machine::versions::windows98(), true},   {machine::versions::windowsMe(), true},
        {machine::versions::windows2000(), true}, {machine::versions::windowsXp(), true},
    };
    for (const auto& c : cases) {
        TempMachine m(c.os);
        EXPECT_EQ(shell::hasRecycleBinCalls(), c.calls) << c.os.major << "." << c.os.minor;
    }
}

}  // namespace

// The hosts file: parsing of its lines, the alias line, the backup and banner blocking.
#include "adsentry/hosts_file.h"
#include "app_fixture.h"
#include "platform/fs.h"
#include "platform/machine.h"

namespace adsentry::testing {
namespace {

namespace attributes = platform::machine::attributes;
constexpr const char* kHosts = "C:\\WINDOWS\\system32\\drivers\\etc\\hosts";

TEST(HostsParsing, TheHostNameIsTheSecondField) {
    struct Case {
        std::string line;
        std::string host;
    };
    const std::string longName(300, 'h');
    const Case cases[] = {
        {"127.0.0.1\tlocalhost", "localhost"},
        {"  127.0.0.1   name.example  # comment", "name.example"},
        {"127.0.0.1 first second", "first"},
        {"# 127.0.0.1 QuorvaneRevarIzivar", ""},
        {"127.0.0.1#QuorvaneRevarIzivar", ""},  // the first field runs into "#"
        {"127.0.0.1 #QuorvaneRevarIzivar", ""},
        {"127.0.0.1", ""},
        {"127.0.0.1   ", ""},
        {"", ""},
        {"127.0.0.1 name#tail", "name#tail"},
        {"127.0.0.1 " + longName, longName.substr(0, kMaxHostName)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostNameOfLine(c.line), c.host) << c.line;
    }
}

TEST(HostsParsing, TheAliasCountsInsideLongerNamesWithoutCase) {
    struct Case {
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {"127.0.0.1\tQuorvaneRevarIzivar\r\n", true},
        {"127.0.0.1 www.quorvanerevarizivar.example\n", true},
        {"127.0.0.1 localhost\r\n# 127.0.0.1 QuorvaneRevarIzivar\r\n", false},
        {"127.0.0.1#QuorvaneRevarIzivar\r\n", false},
        {"127.0.0.1 localhost\r\n127.0.0.1 QuorvaneRevar\rIzivar\r\n", true},  // CR dropped
        {"127.0.0.1 localhost", false},
        {"", false},
        // Lines are cut at 519 characters; what lies beyond is not read.
        {"127.0.0.1" + std::string(510, ' ') + "QuorvaneRevarIzivar\r\n", false},
        {"127.0.0.1" + std::string(491, ' ') + "QuorvaneRevarIzivar\r\n", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostsTextContainsAlias(c.text, "QuorvaneRevarIzivar"), c.found) << c.text;
    }
}

class HostsFile : public AppTest {
  protected:
    std::uint32_t HostsAttributes() {
        std::uint32_t bits = 0;
        EXPECT_EQ(platform::fs::attributes(kHosts, bits), platform::fs::Error::None);
        return bits & attributes::kSettable;
    }
};

TEST_F(HostsFile, TheAliasGoesOnALineOfItsOwnAndTheFileIsLockedAgain) {
    // The last line has no line end: the alias must not run into it.
    machine_.writeFile(kHosts, "127.0.0.1 localhost");
    EXPECT_TRUE(AddHostsAlias("127.0.0.1", "QuorvaneRevarIzivar"));
    EXPECT_EQ(machine_.readFile(kHosts), "127.0.0.1 localhost\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");
    EXPECT_EQ(HostsAttributes(),
              attributes::kArchive | attributes::kSystem | attributes::kHidden | attributes::kReadOnly);
    // Present already: nothing is written, and a file whose attributes were taken off (by the
    // user or another program) is hidden, system and read-only again.
    ASSERT_EQ(platform::fs::setAttributes(kHosts, attributes::kArchive), platform::fs::Error::None);
    EXPECT_TRUE(AddHostsAlias("127.0.0.1", "QuorvaneRevarIzivar"));
    EXPECT_EQ(machine_.readFile(kHosts), "127.0.0.1 localhost\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");
    EXPECT_EQ(HostsAttributes(),
              attributes::kArchive | attributes::kSystem | attributes::kHidden | attributes::kReadOnly);
}

TEST_F(HostsFile, AMissingFileIsMadeFromTheSampleOrWithTheCommentLine) {
    machine_.writeFile(kHosts, "");
    std::filesystem::remove(machine_.host(kHosts));
    EXPECT_TRUE(AddHostsAlias("127.0.0.1", "QuorvaneRevarIzivar"));
    EXPECT_EQ(machine_.readFile(kHosts),
              "// Created By Quorvane Popup Killer.\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");

    // A 9x system keeps its sample beside the hosts file in the Windows folder.
    platform::testing::TempMachine win98(platform::machine::versions::windows98());
    win98.writeFile("C:\\WINDOWS\\hosts.sam", "127.0.0.1 localhost\r\n");
    EXPECT_EQ(LocateHostsFile(), "C:\\WINDOWS\\hosts");
    EXPECT_TRUE(AddHostsAlias("127.0.0.1", "QuorvaneRevarIzivar"));
    EXPECT_EQ(win98.readFile("C:\\WINDOWS\\hosts"),
              "127.0.0.1 localhost\r\n127.0.0.1\tQuorvaneRevarIzivar\r\n");
}

TEST_F(HostsFile, AFileThatCannotBeCreatedIsReportedAndNothingIsWritten) {
    std::filesystem::remove_all(machine_.host("C:\\WINDOWS\\system32\\drivers"));
    EXPECT_EQ(LocateHostsFile(), "");
    EXPECT_FALSE(AddHostsAlias("127.0.0.1", "QuorvaneRevarIzivar"));
    // The backup and the swap tell the user with message 19017.
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    host_.answerMessageBox(platform::ui::id::kOk, "HOSTS file not found");
    std::string problem;
    EXPECT_FALSE(app_->BackupHostsFile(problem));
    host_.answerMessageBox(platform::ui::id::kOk, "HOSTS file not found");
    EXPECT_EQ(app_->SwapHostsForBannerBlocking(true), CAdsentryApp::HostsSwap::NoHostsFile);
    EXPECT_EQ(Messages().back().caption, "Quorvane Popup Killer");
}

TEST_F(HostsFile, BannerBlockingOnAndOffTwiceLeavesHostsd) {
    machine_.writeFile(kHosts, "127.0.0.1 localhost\r\n");
    machine_.writeFile(File("hostse"), "127.0.0.1 QuorvaneRevarIzivar\r\n127.0.0.1 ads.example\r\n");
    machine_.writeFile(File("hostsd"), "127.0.0.1 QuorvaneRevarIzivar\r\n");
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    SetHostsFileAttributes(kHosts, true);
    for (bool on : {true, false, true, false}) {
        EXPECT_EQ(app_->SwapHostsForBannerBlocking(on), CAdsentryApp::HostsSwap::Done);
        EXPECT_EQ(machine_.readFile(kHosts), machine_.readFile(File(on ? "hostse" : "hostsd")));
        EXPECT_EQ(HostsAttributes(), attributes::kArchive | attributes::kSystem |
                                         attributes::kHidden | attributes::kReadOnly);
    }
    // A missing copy leaves the hosts file as it was, locked again, and the user is told.
    std::filesystem::remove(machine_.host(File("hostse")));
    host_.answerMessageBox(platform::ui::id::kOk, "Banner blocking could not be switched");
    EXPECT_EQ(app_->SwapHostsForBannerBlocking(true), CAdsentryApp::HostsSwap::Failed);
    EXPECT_EQ(machine_.readFile(kHosts), machine_.readFile(File("hostsd")));
    EXPECT_NE(HostsAttributes() & attributes::kReadOnly, 0u);
}

TEST_F(HostsFile, TheBackupIsAPlainCopyThatReplacesTheOldOneOnlyWhenComplete) {
    machine_.writeFile(kHosts, "127.0.0.1 mine\r\n");
    SetHostsFileAttributes(kHosts, true);
    ASSERT_EQ(app_->LoadRegistrySettings(), 0);
    std::string problem;
    EXPECT_TRUE(app_->BackupHostsFile(problem));
    EXPECT_EQ(problem, "");
    EXPECT_EQ(machine_.readFile(File("mHosts")), "127.0.0.1 mine\r\n");
    std::uint32_t bits = 0;
    ASSERT_EQ(platform::fs::attributes(File("mHosts"), bits), platform::fs::Error::None);
    EXPECT_EQ(bits & attributes::kSettable, attributes::kArchive);

    // A copy that fails keeps the earlier backup and says why.
    machine_.writeFile(kHosts, "127.0.0.1 changed\r\n");
    platform::fs::ScopedFault full([](platform::fs::Operation op, std::string_view) {
        return op == platform::fs::Operation::Copy ? platform::fs::Error::DiskFull
                                                   : platform::fs::Error::None;
    });
    EXPECT_TRUE(app_->BackupHostsFile(problem));
    EXPECT_NE(problem.find("mHosts"), std::string::npos);
    EXPECT_EQ(machine_.readFile(File("mHosts")), "127.0.0.1 mine\r\n");
}

}  // namespace
}  // namespace adsentry::testing

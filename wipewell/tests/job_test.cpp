#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window.h"
#include "platform/ui/window_table.h"
#include "shred_fixture.h"

namespace wipewell {
namespace {

namespace fs = platform::fs;
namespace ui = platform::ui;

class JobTest : public testing::ShredTest {
  protected:
    std::string Log() { return machine.readFile("C:\\Prog\\log.txt"); }
};

TEST_F(JobTest, ScheduledJobLogsEveryReportAndGoesOnAfterAnInvalidItem) {
    app.SplitCommandLine(R"("/s" "Nightly" "/O1" "C:\a.txt" "C:\missing.txt" "C:\b.txt")");
    machine.writeFile("C:\\a.txt", "a");
    machine.writeFile("C:\\b.txt", "b");
    EXPECT_EQ(app.RunCommandLineJob(), 0);
    app.ExitInstance();
    EXPECT_FALSE(Exists("C:\\a.txt"));
    EXPECT_FALSE(Exists("C:\\b.txt"));
    EXPECT_EQ(Log(),
              "Task Name: Nightly\r\n\r\n"
              "Error:\r\n\"C:\\missing.txt\"\r\nIs not a valid file system object\r\n\r\n");
    EXPECT_EQ(app.m_pProgressDlg, nullptr);
}

TEST_F(JobTest, SuccessOnlyForAJobThatRanToItsEnd) {
    machine.writeFile("C:\\a.txt", "a");
    app.SplitCommandLine(R"("/s" "Clean" "C:\a.txt")");
    app.RunCommandLineJob();
    app.ExitInstance();
    EXPECT_EQ(Log(), "Task Name: Clean\r\n\r\nSuccess\r\n\r\n");
}

TEST_F(JobTest, ALockedFileInAScheduledJobIsLoggedNotSuccess) {
    machine.writeFile("C:\\a.txt", "a");
    fs::File lock;
    fs::OpenOptions exclusive;
    exclusive.share = fs::share::none;
    ASSERT_EQ(lock.open("C:\\a.txt", exclusive), fs::Error::None);
    app.SplitCommandLine(R"("/s" "Clean" "C:\a.txt")");
    app.RunCommandLineJob();
    app.ExitInstance();
    EXPECT_EQ(Log(),
              "Task Name: Clean\r\n\r\nCould not obtain exclusive access to\r\nC:\\a.txt\r\n\r\n"
              "Files that are in use by other programs\r\nor Windows itself cannot be shredded."
              "\r\n\r\n");
}

TEST_F(JobTest, AnAlgorithmNumberOutsideTheListShredsNothing) {
    machine.writeFile("C:\\a.txt", "a");
    app.SplitCommandLine(R"("/s" "Odd" "/O9" "C:\a.txt")");
    app.RunCommandLineJob();
    app.ExitInstance();
    EXPECT_TRUE(Exists("C:\\a.txt"));
    EXPECT_EQ(Log(),
              "Task Name: Odd\r\n\r\nError: There is no shredding algorithm number 9.\r\n\r\n");

    app.m_bScheduled = false;
    app.m_nMethod = -1;
    host.answerMessageBox(ui::id::Ok, "no shredding algorithm number -1");
    app.RunCommandLineJob();
    EXPECT_TRUE(Exists("C:\\a.txt"));
}

TEST_F(JobTest, ConfirmationNamesTheJob) {
    machine.writeFile("C:\\data\\Report.txt", "r");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"recycle"}, "Are you sure you want to shred\nthe Recycle Bin?"},
        {{"c:\\DATA\\report.TXT"}, "Are you sure you want to shred\nC:\\data\\Report.txt?"},
        {{"docs"}, "Are you sure you want to shred\ndocs?"},
        {{"a", "b", "c"}, "Are you sure you want to shred these 3 items?"},
    };
    for (const auto& [items, question] : cases) {
        app.m_Items = items;
        host.answerMessageBox(ui::id::No,
                              "WARNING: Shredded files and folders cannot be "
                              "recovered.\n" +
                                  question);
        app.RunCommandLineJob();
        EXPECT_EQ(host.pending(), 0u);
    }
    EXPECT_TRUE(Exists("C:\\data\\Report.txt"));
}

TEST_F(JobTest, CancelAtTheFirstFilesQuestionLeavesTheSecondAlone) {
    machine.writeFile("C:\\a.txt", "a");
    machine.writeFile("C:\\b.txt", "b");
    fs::setAttributes("C:\\a.txt", platform::machine::attributes::hidden);
    app.m_Items = {"C:\\a.txt", "C:\\b.txt"};
    host.answerMessageBox(ui::id::Yes, "these 2 items?");
    host.answerMessageBox(ui::id::Cancel, "C:\\a.txt\nis marked with the System, Hidden,");
    app.RunCommandLineJob();
    EXPECT_TRUE(Exists("C:\\a.txt"));
    EXPECT_EQ(machine.readFile("C:\\b.txt"), "b");
}

TEST_F(JobTest, DriveRootsAndTheRecycleBinAreShredded) {
    // A small drive of its own, so its free space is quickly filled.
    machine.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 1048576\n");
    app.BuildFixedDriveTable();
    app.WriteProfileInt("BinAlertDisabled", 1);
    app.m_bScheduled = true;
    app.m_Items = {"F:\\", "recycle", "Z:\\"};
    EXPECT_EQ(app.GetItemsTotalSize(), 0u);
    app.m_nOptDrive = 0;
    app.RunCommandLineJob();
    EXPECT_FALSE(Exists("F:\\SHREDTMP.$$$"));
    EXPECT_EQ(Log(),
              "The recycle bin is currently empty.\r\n\r\n"
              "Error:\r\n\"Z:\\\"\r\nIs not a valid file system object\r\n\r\n");
}

// A skip the user asked for with /D1 is what a scheduled run's log says.
TEST_F(JobTest, ASkippedDriveIsLogged) {
    app.m_bScheduled = true;
    app.m_Items = {"c:\\"};
    app.m_nOptDrive = 1;
    app.RunCommandLineJob();
    app.ExitInstance();
    EXPECT_EQ(Log(), "Drive C:\\ skipped (/D1).\r\n\r\n");
}

TEST_F(JobTest, DriveRootWithoutSwitchAsksForTheDriveOptions) {
    app.m_Items = {"C:\\", "C:\\a.txt"};
    machine.writeFile("C:\\a.txt", "a");
    host.answerMessageBox(ui::id::Yes, "these 2 items?");
    bool asked = false;
    ui::ScopedIdleHandler cancelDialog([&] {
        ui::Window* dialog = ui::findWindow("Shred Drive Options");
        if (dialog == nullptr || asked) {
            return false;
        }
        asked = true;
        dialog->send(ui::msg::Command, ui::commandParam(ui::id::Cancel, 0));
        return true;
    });
    app.RunCommandLineJob();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Exists("C:\\a.txt")) << "Cancel in the dialog stops the job";
}

}  // namespace
}  // namespace wipewell

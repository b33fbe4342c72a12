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
    std::string Log() { return machine_.readFile("C:\\Prog\\log.txt"); }
};

TEST_F(JobTest, ScheduledJobLogsEveryReportAndGoesOnAfterAnInvalidItem) {
    app_.SplitCommandLine(R"("/s" "Nightly" "/O1" "C:\a.txt" "C:\missing.txt" "C:\b.txt")");
    machine_.writeFile("C:\\a.txt", "a");
    machine_.writeFile("C:\\b.txt", "b");
    EXPECT_EQ(app_.RunCommandLineJob(), 0);
    app_.ExitInstance();
    EXPECT_FALSE(Exists("C:\\a.txt"));
    EXPECT_FALSE(Exists("C:\\b.txt"));
    EXPECT_EQ(Log(),
              "Task Name: Nightly\r\n\r\n"
              "Error:\r\n\"C:\\missing.txt\"\r\nIs not a valid file system object\r\n\r\n");
    EXPECT_EQ(app_.m_pProgressDlg, nullptr);
}

TEST_F(JobTest, SuccessOnlyForAJobThatRanToItsEnd) {
    machine_.writeFile("C:\\a.txt", "a");
    app_.SplitCommandLine(R"("/s" "Clean" "C:\a.txt")");
    app_.RunCommandLineJob();
    app_.ExitInstance();
    EXPECT_EQ(Log(), "Task Name: Clean\r\n\r\nSuccess\r\n\r\n");
}

TEST_F(JobTest, ALockedFileInAScheduledJobIsLoggedNotSuccess) {
    machine_.writeFile("C:\\a.txt", "a");
    fs::File lock;
    fs::OpenOptions exclusive;
    exclusive.share = fs::share::kNone;
    ASSERT_EQ(lock.open("C:\\a.txt", exclusive), fs::Error::None);
    app_.SplitCommandLine(R"("/s" "Clean" "C:\a.txt")");
    app_.RunCommandLineJob();
    app_.ExitInstance();
    EXPECT_EQ(Log(),
              "Task Name: Clean\r\n\r\nCould not obtain exclusive access to\r\nC:\\a.txt\r\n\r\n"
              "Files that are in use by other programs\r\nor Windows itself cannot be shredded."
              "\r\n\r\n");
}

TEST_F(JobTest, AnAlgorithmNumberOutsideTheListShredsNothing) {
    machine_.writeFile("C:\\a.txt", "a");
    app_.SplitCommandLine(R"("/s" "Odd" "/O9" "C:\a.txt")");
    app_.RunCommandLineJob();
    app_.ExitInstance();
    EXPECT_TRUE(Exists("C:\\a.txt"));
    EXPECT_EQ(Log(),
              "Task Name: Odd\r\n\r\nError: There is no shredding algorithm number 9.\r\n\r\n");

    app_.m_bScheduled = false;
    app_.WriteProfileInt("Method", -1);
    host_.answerMessageBox(ui::id::kOk, "no shredding algorithm number -1");
    app_.RunCommandLineJob();
    EXPECT_TRUE(Exists("C:\\a.txt"));
}

TEST_F(JobTest, ConfirmationNamesTheJob) {
    machine_.writeFile("C:\\data\\Report.txt", "r");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"recycle"}, "Are you sure you want to shred\nthe Recycle Bin?"},
        {{"c:\\DATA\\report.TXT"}, "Are you sure you want to shred\nC:\\data\\Report.txt?"},
        {{"docs"}, "Are you sure you want to shred\ndocs?"},
        {{"a", "b", "c"}, "Are you sure you want to shred these 3 items?"},
    };
    for (const auto& [items, question] : cases) {
        app_.m_Items = items;
        host_.answerMessageBox(ui::id::kNo,
                              "WARNING: Shredded files and folders cannot be "
                              "recovered.\n" +
                                  question);
        app_.RunCommandLineJob();
        EXPECT_EQ(host_.pending(), 0u);
    }
    EXPECT_TRUE(Exists("C:\\data\\Report.txt"));
}

TEST_F(JobTest, CancelAtTheFirstFilesQuestionLeavesTheSecondAlone) {
    machine_.writeFile("C:\\a.txt", "a");
    machine_.writeFile("C:\\b.txt", "b");
    fs::setAttributes("C:\\a.txt", platform::machine::attributes::kHidden);
    app_.m_Items = {"C:\\a.txt", "C:\\b.txt"};
    host_.answerMessageBox(ui::id::kYes, "these 2 items?");
    host_.answerMessageBox(ui::id::kCancel, "C:\\a.txt\nis marked with the System, Hidden,");
    app_.RunCommandLineJob();
    EXPECT_TRUE(Exists("C:\\a.txt"));
    EXPECT_EQ(machine_.readFile("C:\\b.txt"), "b");
}

TEST_F(JobTest, DriveRootsAndTheRecycleBinAreShredded) {
    // A small drive of its own, so its free space is quickly filled.
    machine_.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 1048576\n");
    app_.BuildFixedDriveTable();
    app_.WriteProfileInt("BinAlertDisabled", 1);
    app_.m_bScheduled = true;
    app_.m_Items = {"F:\\", "recycle", "Z:\\"};
    EXPECT_EQ(app_.GetItemsTotalSize(), 0u);
    app_.m_nOptDrive = 0;
    app_.RunCommandLineJob();
    EXPECT_FALSE(Exists("F:\\SHREDTMP.$$$"));
    EXPECT_EQ(Log(),
              "The recycle bin is currently empty.\r\n\r\n"
              "Error:\r\n\"Z:\\\"\r\nIs not a valid file system object\r\n\r\n");
}

// A skip the user asked for with /D1 is what a scheduled run's log says.
TEST_F(JobTest, ASkippedDriveIsLogged) {
    app_.m_bScheduled = true;
    app_.m_Items = {"c:\\"};
    app_.m_nOptDrive = 1;
    app_.RunCommandLineJob();
    app_.ExitInstance();
    EXPECT_EQ(Log(), "Drive C:\\ skipped (/D1).\r\n\r\n");
}

TEST_F(JobTest, DriveRootWithoutSwitchAsksForTheDriveOptions) {
    app_.m_Items = {"C:\\", "C:\\a.txt"};
    machine_.writeFile("C:\\a.txt", "a");
    host_.answerMessageBox(ui::id::kYes, "these 2 items?");
    bool asked = false;
    ui::ScopedIdleHandler cancelDialog([&] {
        ui::Window* dialog = ui::findWindow("Shred Drive Options");
        if (dialog == nullptr || asked) {
            return false;
        }
        asked = true;
        dialog->send(ui::msg::kCommand, ui::commandParam(ui::id::kCancel, 0));
        return true;
    });
    app_.RunCommandLineJob();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Exists("C:\\a.txt")) << "Cancel in the dialog stops the job";
}

}  // namespace
}  // namespace wipewell

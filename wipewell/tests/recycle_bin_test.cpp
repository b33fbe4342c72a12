#include <gtest/gtest.h>

#include "drive_fixture.h"
#include "platform/shell_info2.h"
#include "platform/shell_recycle.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_table.h"
#include "wipewell/recycle_warning_dlg.h"

namespace wipewell {
namespace {

namespace fs = platform::fs;
namespace ui = platform::ui;
namespace shell = platform::shell;

constexpr const char* kConflict = "Warning: This function may conflict with other software";

// An NTFS drive C: and a FAT32 drive D:, each with deleted items in its bin.
class RecycleBinTest : public testing::DriveTest {
  protected:
    RecycleBinTest() {
        machine_.appendMachineIni("[Drive D]\nFolder = drive_d\nFileSystem = FAT32\n");
        Attach("FAT");
        binC_ = "C:\\Recycler\\" + app_.m_strUserSid + "\\";
    }

    void Delete(const std::string& path, const std::string& content) {
        machine_.writeFile(path, content);
        ASSERT_EQ(shell::deleteToRecycleBin(path), fs::Error::None) << path;
    }

    // Records the bytes every file of the bins holds when the writer cuts it (after its
    // passes) and which files are deleted.
    struct Watch {
        explicit Watch(RecycleBinTest& t)
            : fault([this, &t](fs::Operation op, std::string_view path) {
                  if (op == fs::Operation::SetEnd) {
                      lastPass[std::string(path)] = t.machine_.readFile(path);
                  }
                  if (op == fs::Operation::Delete) {
                      deleted.push_back(std::string(path));
                  }
                  return fs::Error::None;
              }) {}
        std::map<std::string, std::string> lastPass;
        std::vector<std::string> deleted;
        fs::ScopedFault fault;
    };

    std::string binC_;
};

// The warning, then every deleted file overwritten in place (files in deleted folders also
// renamed and deleted), INFO2 left to the shell, the bins emptied and desktop.ini anew.
TEST_F(RecycleBinTest, ShredsTheBinsOfEveryFixedDrive) {
    Delete("C:\\one.txt", testing::Secret("one", 5000));
    machine_.writeFile("C:\\dir\\a.txt", "a");
    machine_.writeFile("C:\\dir\\sub\\b.txt", "b");
    ASSERT_EQ(shell::deleteToRecycleBin("C:\\dir"), fs::Error::None);
    Delete("D:\\two.doc", testing::Secret("two", 70000));
    machine_.writeFile(binC_ + "desktop.ini", "old desktop.ini");
    const std::string info2 = machine_.readFile(binC_ + "INFO2");
    app_.WriteProfileInt("Method", 4);
    app_.m_nMethod = 4;

    bool warned = false;
    ui::ScopedIdleHandler user([&] {
        auto* dialog = dynamic_cast<CRecycleBinWarningDlg*>(ui::findWindow("Quorvane Grellon"));
        if (dialog == nullptr || warned) {
            return false;
        }
        warned = true;
        EXPECT_EQ(dialog->itemText(1008).rfind(kConflict, 0), 0u);
        dialog->send(ui::msg::kCommand, ui::commandParam(ui::id::kCancel, 0));  // ignored
        EXPECT_TRUE(ui::isWindow(dialog->handle()));
        dialog->checkButton(1007, 1);
        dialog->send(ui::msg::kCommand, ui::commandParam(ui::id::kOk, 0));
        return true;
    });
    host_.answerMessageBox(ui::id::kYes, "currently stored in the Recycle Bin");
    Watch watch(*this);
    ASSERT_TRUE(app_.OnShredRecycleBinNow());
    EXPECT_TRUE(warned);
    EXPECT_EQ(app_.GetProfileInt("BinAlertDisabled", 0), 1);

    // In place: the same names, the last pass of VSITR.
    EXPECT_EQ(watch.lastPass[binC_ + "Dc0.txt"], std::string(5000, '\xAA'));
    EXPECT_EQ(watch.lastPass["D:\\RECYCLED\\Dd0.doc"], std::string(70000, '\xAA'));
    // Inside a deleted folder: overwritten, then deleted under random names.
    int inFolder = 0;
    for (const auto& [path, bytes] : watch.lastPass) {
        if (path.rfind(binC_ + "Dc1\\", 0) == 0) {
            ++inFolder;
            EXPECT_EQ(bytes, std::string(1, '\xAA')) << path;
        }
    }
    EXPECT_EQ(inFolder, 2);
    int deletedInFolder = 0;
    for (const std::string& path : watch.deleted) {
        deletedInFolder += path.rfind(binC_ + "Dc1\\", 0) == 0 ? 1 : 0;
        EXPECT_EQ(path.find("a.txt"), std::string::npos) << "deleted under a random name";
    }
    EXPECT_EQ(deletedInFolder, 2);
    EXPECT_EQ(watch.lastPass.count(binC_ + "INFO2"), 0u);
    EXPECT_EQ(watch.lastPass.count(binC_ + "desktop.ini"), 0u);

    // Emptied by the shell.
    shell::RecycleBinInfo info;
    ASSERT_EQ(shell::queryRecycleBin("", info), shell::result::kOk);
    EXPECT_EQ(info.items, 0u);
    EXPECT_EQ(machine_.readFile(binC_ + "desktop.ini"), shell::kRecycleDesktopIni);
    EXPECT_EQ(machine_.readFile("D:\\RECYCLED\\desktop.ini").size(), 65u);
    EXPECT_TRUE(shell::parseInfo2(machine_.readFile(binC_ + "INFO2"))->records.empty());

    // Never again the warning; an empty bin is said to be empty.
    host_.answerMessageBox(ui::id::kOk, "The recycle bin is currently empty.");
    EXPECT_TRUE(app_.OnShredRecycleBinNow());
    EXPECT_EQ(host_.pending(), 0u);
}

TEST_F(RecycleBinTest, NoAtTheConfirmationLeavesTheBinsAlone) {
    Delete("D:\\keep.txt", "keep");
    app_.WriteProfileInt("BinAlertDisabled", 1);
    host_.answerMessageBox(ui::id::kNo, "currently stored in the Recycle Bin");
    app_.OnShredRecycleBinNow();
    EXPECT_EQ(machine_.readFile("D:\\RECYCLED\\Dd0.txt"), "keep");
}

// A file that cannot be opened ends the run; the bin of that drive is not emptied and the
// message names the drive.
TEST_F(RecycleBinTest, AStoppingFailureNamesTheDrive) {
    Delete("C:\\x.txt", "x");
    app_.WriteProfileInt("BinAlertDisabled", 1);
    app_.m_bScheduled = true;
    fs::ScopedFault fault([](fs::Operation op, std::string_view path) {
        return op == fs::Operation::Open && path.find("Dc0.txt") != std::string_view::npos
                   ? fs::Error::SharingViolation
                   : fs::Error::None;
    });
    app_.ShredRecycleBin();
    const std::string log = machine_.readFile("C:\\Prog\\log.txt");
    EXPECT_NE(log.find("User abort or fatal error while processing drive C:"), std::string::npos);
    EXPECT_EQ(machine_.readFile(binC_ + "Dc0.txt"), "x");
}

class OldShell : public testing::DriveTest {
  protected:
    OldShell() : testing::DriveTest(platform::machine::versions::windowsNt4()) { Attach("FAT"); }
};

// Text 9014 only where the shell lacks the recycle-bin calls.
TEST_F(OldShell, SaysTheRecycleBinCallsAreMissing) {
    app_.WriteProfileInt("BinAlertDisabled", 1);
    host_.answerMessageBox(ui::id::kOk, "Could not access Recycle Bin APIs.");
    app_.OnShredRecycleBinNow();
    EXPECT_EQ(host_.pending(), 0u);
}

}  // namespace
}  // namespace wipewell

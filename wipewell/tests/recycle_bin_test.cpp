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
        machine.appendMachineIni("[Drive D]\nFolder = drive_d\nFileSystem = FAT32\n");
        Attach("FAT");
        binC = "C:\\Recycler\\" + app.m_strUserSid + "\\";
    }

    void Delete(const std::string& path, const std::string& content) {
        machine.writeFile(path, content);
        ASSERT_EQ(shell::deleteToRecycleBin(path), fs::Error::None) << path;
    }

    // Records the bytes every file of the bins holds when the writer cuts it (after its
    // passes) and which files are deleted.
    struct Watch {
        explicit Watch(RecycleBinTest& t)
            : fault([this, &t](fs::Operation op, std::string_view path) {
                  if (op == fs::Operation::SetEnd) {
                      lastPass[std::string(path)] = t.machine.readFile(path);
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

    std::string binC;
};

// The warning, then every deleted file overwritten in place (files in deleted folders also
// renamed and deleted), INFO2 left to the shell, the bins emptied and desktop.ini anew.
TEST_F(RecycleBinTest, ShredsTheBinsOfEveryFixedDrive) {
    Delete("C:\\one.txt", testing::Secret("one", 5000));
    machine.writeFile("C:\\dir\\a.txt", "a");
    machine.writeFile("C:\\dir\\sub\\b.txt", "b");
    ASSERT_EQ(shell::deleteToRecycleBin("C:\\dir"), fs::Error::None);
    Delete("D:\\two.doc", testing::Secret("two", 70000));
    machine.writeFile(binC + "desktop.ini", "old desktop.ini");
    const std::string info2 = machine.readFile(binC + "INFO2");
    app.WriteProfileInt("Method", 4);
    app.m_nMethod = 4;

    bool warned = false;
    ui::ScopedIdleHandler user([&] {
        auto* dialog = dynamic_cast<CRecycleBinWarningDlg*>(ui::findWindow("Quorvane Grellon"));
        if (dialog == nullptr || warned) {
            return false;
        }
        warned = true;
        EXPECT_EQ(dialog->itemText(1008).rfind(kConflict, 0), 0u);
        dialog->send(ui::msg::Command, ui::commandParam(ui::id::Cancel, 0));  // ignored
        EXPECT_TRUE(ui::isWindow(dialog->handle()));
        dialog->checkButton(1007, 1);
        dialog->send(ui::msg::Command, ui::commandParam(ui::id::Ok, 0));
        return true;
    });
    host.answerMessageBox(ui::id::Yes, "currently stored in the Recycle Bin");
    Watch watch(*this);
    ASSERT_TRUE(app.OnShredRecycleBinNow());
    EXPECT_TRUE(warned);
    EXPECT_EQ(app.GetProfileInt("BinAlertDisabled", 0), 1);

    // In place: the same names, the last pass of VSITR.
    EXPECT_EQ(watch.lastPass[binC + "Dc0.txt"], std::string(5000, '\xAA'));
    EXPECT_EQ(watch.lastPass["D:\\RECYCLED\\Dd0.doc"], std::string(70000, '\xAA'));
    // Inside a deleted folder: overwritten, then deleted under random names.
    int inFolder = 0;
    for (const auto& [path, bytes] : watch.lastPass) {
        if (path.rfind(binC + "Dc1\\", 0) == 0) {
            ++inFolder;
            EXPECT_EQ(bytes, std::string(1, '\xAA')) << path;
        }
    }
    EXPECT_EQ(inFolder, 2);
    int deletedInFolder = 0;
    for (const std::string& path : watch.deleted) {
        deletedInFolder += path.rfind(binC + "Dc1\\", 0) == 0 ? 1 : 0;
        EXPECT_EQ(path.find("a.txt"), std::string::npos) << "deleted under a random name";
    }
    EXPECT_EQ(deletedInFolder, 2);
    EXPECT_EQ(watch.lastPass.count(binC + "INFO2"), 0u);
    EXPECT_EQ(watch.lastPass.count(binC + "desktop.ini"), 0u);

    // Emptied by the shell.
    shell::RecycleBinInfo info;
    ASSERT_EQ(shell::queryRecycleBin("", info), shell::result::Ok);
    EXPECT_EQ(info.items, 0u);
    EXPECT_EQ(machine.readFile(binC + "desktop.ini"), shell::kRecycleDesktopIni);
    EXPECT_EQ(machine.readFile("D:\\RECYCLED\\desktop.ini").size(), 65u);
    EXPECT_TRUE(shell::parseInfo2(machine.readFile(binC + "INFO2"))->records.empty());

    // Never again the warning; an empty bin is said to be empty.
    host.answerMessageBox(ui::id::Ok, "The recycle bin is currently empty.");
    EXPECT_TRUE(app.OnShredRecycleBinNow());
    EXPECT_EQ(host.pending(), 0u);
}

TEST_F(RecycleBinTest, NoAtTheConfirmationLeavesTheBinsAlone) {
    Delete("D:\\keep.txt", "keep");
    app.WriteProfileInt("BinAlertDisabled", 1);
    host.answerMessageBox(ui::id::No, "currently stored in the Recycle Bin");
    app.OnShredRecycleBinNow();
    EXPECT_EQ(machine.readFile("D:\\RECYCLED\\Dd0.txt"), "keep");
}

// A file that cannot be opened ends the run; the bin of that drive is not emptied and the
// message names the drive.
TEST_F(RecycleBinTest, AStoppingFailureNamesTheDrive) {
    Delete("C:\\x.txt", "x");
    app.WriteProfileInt("BinAlertDisabled", 1);
    app.m_bScheduled = true;
    fs::ScopedFault fault([](fs::Operation op, std::string_view path) {
        return op == fs::Operation::Open && path.find("Dc0.txt") != std::string_view::npos
                   ? fs::Error::SharingViolation
                   : fs::Error::None;
    });
    app.ShredRecycleBin();
    const std::string log = machine.readFile("C:\\Prog\\log.txt");
    EXPECT_NE(log.find("User abort or fatal error while processing drive C:"), std::string::npos);
    EXPECT_EQ(machine.readFile(binC + "Dc0.txt"), "x");
}

class OldShell : public testing::DriveTest {
  protected:
    OldShell() : testing::DriveTest(platform::machine::versions::windowsNt4()) { Attach("FAT"); }
};

// Text 9014 only where the shell lacks the recycle-bin calls.
TEST_F(OldShell, SaysTheRecycleBinCallsAreMissing) {
    app.WriteProfileInt("BinAlertDisabled", 1);
    host.answerMessageBox(ui::id::Ok, "Could not access Recycle Bin APIs.");
    app.OnShredRecycleBinNow();
    EXPECT_EQ(host.pending(), 0u);
}

}  // namespace
}  // namespace wipewell

// The Shred Files, Folders, Drive and Recycle Bin pages driven through the window model:
// what the user collects is handed to the engine with the chosen options, and one job runs
// at a time.
#include <gtest/gtest.h>

#include <thread>

#include "platform/shell_recycle.h"
#include "platform/testing/scripted_user.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/sheet.h"
#include "sheet_fixture.h"
#include "wipewell/subfolder_options_dlg.h"

namespace wipewell {
namespace {

namespace ui = platform::ui;
namespace fs = platform::fs;
using testing::SheetTest;

constexpr int kFilesPage = 1;
constexpr int kFoldersPage = 2;
constexpr int kDrivePage = 3;
constexpr int kRecyclePage = 4;

class PagesTest : public SheetTest {
  protected:
    PagesTest() {
        app_.m_bIsNT = true;
        app_.m_strUserSid = machine_.machine().userSid();
    }
    ui::ListView& List(int page, unsigned id) {
        return *Sheet().page(page)->control<ui::ListView>(id);
    }
    std::vector<std::string> Rows(ui::ListView& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.itemCount(); ++i) {
            rows.push_back(list.itemText(i, 0));
        }
        return rows;
    }
    void Drop(ui::PropertyPage& page, std::vector<std::string> files) {
        ui::user::dropFiles(page, std::move(files));
        ui::pumpMessages();
    }
};

TEST_F(PagesTest, FilesAreCollectedOnceAndShreddedAfterTheWarning) {
    machine_.writeFile("C:\\Work\\a.txt", "secret a");
    machine_.writeFile("C:\\Work\\b.txt", "secret b");
    machine_.writeFile("C:\\Work\\dir\\c.txt", "in a folder");
    OpenSheet();
    ui::PropertyPage& page = ShowPage(kFilesPage);
    ui::ListView& list = List(kFilesPage, 1008);
    EXPECT_FALSE(page.item(1004)->isEnabled()) << "no scheduler library";

    host_.answerMessageBox(ui::id::kOk, "You can drag files only");
    Drop(page, {"C:\\Work\\a.txt", "C:\\Work\\dir", "C:\\Work\\b.txt", "c:\\work\\A.TXT"});
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"C:\\Work\\a.txt", "C:\\Work\\b.txt"}));

    host_.answerMessageBox(ui::id::kOk, "There isn't any selected files");
    Click(page, 1002);
    list.setItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    Click(page, 1002);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"C:\\Work\\a.txt"}));

    host_.answerFileDialog(std::vector<std::string>{"C:\\Work\\b.txt", "C:\\Work\\a.txt"});
    Click(page, 1001);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"C:\\Work\\a.txt", "C:\\Work\\b.txt"}));

    host_.answerMessageBox(ui::id::kNo, "Shredded files cannot be recovered!");
    Click(page, 1003);
    EXPECT_EQ(list.itemCount(), 2) << "No leaves the list";
    EXPECT_EQ(host_.calls().back().caption, "WARNING!");

    host_.answerMessageBox(ui::id::kYes, "Shredded files cannot be recovered!");
    Click(page, 1003);
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_EQ(FolderNames("C:\\Work"), (std::vector<std::string>{"dir"}));
    EXPECT_EQ(app_.m_pProgressDlg, nullptr);
    EXPECT_TRUE(Sheet().isEnabled());
}

TEST_F(PagesTest, FoldersAreShreddedWithTheSubFolderOptionsAndEmptiedOnesRemoved) {
    machine_.writeFile("C:\\Work\\Data\\a.txt", "secret");
    machine_.writeFile("C:\\Work\\Data\\Sub\\b.txt", "secret");
    machine_.writeFile("C:\\Work\\Other\\c.txt", "secret");
    machine_.writeFile("C:\\Work\\keep.txt", "kept");
    Profile().setDword("Folder", 7);
    OpenSheet();
    ui::PropertyPage& page = ShowPage(kFoldersPage);
    EXPECT_EQ(Profile().readDword("Folder"), 0u) << "out of range: reset";
    ui::ListView& list = List(kFoldersPage, 1010);

    host_.answerMessageBox(ui::id::kOk, "You can drag folders only");
    Drop(page, {"C:\\Work\\Data\\a.txt", "c:\\work\\data"});
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"c:\\work\\data"})) << "the dropped text shows";

    host_.answerBrowseFolder(std::string("C:\\"));
    host_.answerMessageBox(ui::id::kOk, "You select a drive not a folder.");
    Click(page, 1001);
    host_.answerBrowseFolder(std::string("C:\\Work\\Other"));
    Click(page, 1001);
    EXPECT_EQ(list.itemCount(), 2);

    // Sub-folders always shredded and removed.
    platform::testing::ScriptedUser user({[&] {
        auto* dialog = dynamic_cast<CSubFolderOptionsDlg*>(ui::activeWindow());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->item(1005)->isEnabled());
        ui::user::click(*dialog->item(1004));
        EXPECT_TRUE(dialog->item(1005)->isEnabled());
        ui::user::click(*dialog->item(1007));
        ui::user::click(*dialog->item(ui::id::kOk));
    }});
    Click(page, 1005);
    EXPECT_EQ(Profile().readDword("Folder"), 2u);
    EXPECT_EQ(Profile().readDword("Remove"), 2u);

    host_.answerMessageBox(ui::id::kYes, "Shredded files and folders cannot be recovered!");
    Click(page, 1003);
    EXPECT_EQ(list.itemCount(), 0);
    EXPECT_EQ(FolderNames("C:\\Work"), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(PagesTest, SubFolderOptionsKeepTheRemoveChoiceWhileDisabled) {
    CSubFolderOptionsDlg dialog(app_);
    dialog.m_nFolder = 0;
    dialog.m_nRemove = 2;
    ASSERT_TRUE(dialog.createModeless());
    auto radio = [&](unsigned id) { return dialog.control<ui::Button>(id); };
    EXPECT_FALSE(dialog.item(1029)->isEnabled());
    EXPECT_TRUE(radio(1007)->isChecked());
    ui::user::click(*radio(1003));
    EXPECT_TRUE(dialog.item(1029)->isEnabled());
    ui::user::click(*radio(1002));
    EXPECT_FALSE(radio(1005)->isEnabled());
    EXPECT_TRUE(radio(1007)->isChecked());
    dialog.destroy();
}

class DrivePageTest : public PagesTest {
  protected:
    DrivePageTest() {
        machine_.appendMachineIni("[Drive F]\nFolder = drive_f\nCapacity = 1048576\n");
        app_.m_DriveList.clear();
        app_.BuildFixedDriveTable();
    }
    int RowOf(const std::string& drive) {
        ui::ListView& list = List(kDrivePage, 1005);
        for (int i = 0; i < list.itemCount(); ++i) {
            if (list.itemText(i, 0).find(drive) != std::string::npos) {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(DrivePageTest, ListsTheFixedDrivesAndShredsTheChosenOne) {
    OpenSheet();
    ui::PropertyPage& page = ShowPage(kDrivePage);
    ui::ListView& list = List(kDrivePage, 1005);
    ASSERT_EQ(list.itemCount(), static_cast<int>(app_.m_DriveList.size()));
    const int row = RowOf("(F:)");
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.itemText(row, 0), "Local Disk (F:)");
    EXPECT_EQ(list.itemText(row, 3), "0.00 GB");
    EXPECT_EQ(list.columnWidth(0), list.stringWidth("Local Disk (F:)") + 15);

    host_.answerMessageBox(ui::id::kOk, "There's no selected drive");
    Click(page, 1035);

    // Free space of F: (the System Restore note of XP, then the fill warning).
    list.setItemState(row, ui::lvis::kSelected, ui::lvis::kSelected);
    std::string touched;
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        if (op == fs::Operation::Write && touched.empty()) {
            touched = std::string(path);
        }
        return fs::Error::None;
    });
    host_.answerMessageBox(ui::id::kOk, "allocates all available free space");
    Click(page, 1035);
    EXPECT_EQ(touched.rfind("F:\\SHREDTMP.$$$\\", 0), 0u) << touched;
    EXPECT_EQ(host_.pending(), 0u);

    // The whole drive: the engine's own warning, answered No.
    Click(page, 1007);
    EXPECT_TRUE(page.item(1036)->isShown());
    EXPECT_FALSE(page.item(1004)->isEnabled());
    host_.answerMessageBox(ui::id::kNo, "Shredding will erase ALL data on this drive");
    Click(page, 1035);
    EXPECT_EQ(app_.m_strDriveDisplayName, "Local Disk (F:)");
}

TEST_F(DrivePageTest, AnNtfsDriveIsAlwaysFormattedAfterTheWholeDrive) {
    app_.m_DriveList = {{"System (C:)", "NTFS", 10, 5}, {"Data (D:)", "FAT32", 10, 5}};
    OpenSheet();
    ui::PropertyPage& page = ShowPage(kDrivePage);
    ui::ListView& list = List(kDrivePage, 1005);
    list.setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    Click(page, 1007);
    EXPECT_FALSE(page.item(1037)->isEnabled());
    EXPECT_TRUE(page.control<ui::Button>(1038)->isChecked());
    list.setItemState(1, ui::lvis::kSelected, ui::lvis::kSelected);
    EXPECT_TRUE(page.item(1037)->isEnabled());
    Click(page, 1037);
    list.setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    EXPECT_FALSE(page.item(1037)->isEnabled());
    EXPECT_TRUE(page.control<ui::Button>(1038)->isChecked());
    Click(page, 1006);
    EXPECT_FALSE(page.item(1036)->isShown());
    EXPECT_FALSE(page.item(1038)->isShown());
}

TEST_F(PagesTest, RecycleBinWarningUntilTheUserTurnsItOff) {
    machine_.writeFile("C:\\old.txt", "old secret");
    ASSERT_EQ(platform::shell::deleteToRecycleBin("C:\\old.txt"), fs::Error::None);
    OpenSheet();
    ui::PropertyPage& page = ShowPage(kRecyclePage);
    EXPECT_FALSE(page.item(1004)->isEnabled());
    platform::testing::ScriptedUser user({[&] {
        ui::Window* warning = ui::activeWindow();
        ASSERT_NE(warning, nullptr);
        EXPECT_NE(warning->item(1008)->text().find("may conflict"), std::string::npos);
        ui::user::click(*warning->item(1007));
        ui::user::click(*warning->item(ui::id::kOk));
    }});
    host_.answerMessageBox(ui::id::kYes, "currently stored in the Recycle Bin");
    Click(page, 1035);
    EXPECT_EQ(Profile().readDword("BinAlertDisabled"), 1u);
    platform::shell::RecycleBinInfo bin;
    ASSERT_EQ(platform::shell::queryRecycleBin("C:\\", bin), platform::shell::result::kOk);
    EXPECT_EQ(bin.items, 0u);

    // No warning any more: straight to the (now empty) bin.
    host_.answerMessageBox(ui::id::kOk, "The recycle bin is currently empty.");
    Click(page, 1035);
    EXPECT_EQ(host_.pending(), 0u);
}

// While a job runs its progress dialog's Cancel enables the sheet again; a Shred Now pressed
// then on any page starts nothing.
TEST_F(PagesTest, ASecondJobCannotStartWhileOneRuns) {
    machine_.writeFile("C:\\Work\\big.bin", std::string(4 * 65536, 'x'));
    machine_.writeFile("C:\\Work\\second.txt", "second");
    OpenSheet();
    ui::PropertyPage& files = ShowPage(kFilesPage);
    Drop(files, {"C:\\Work\\big.bin"});
    bool tried = false;
    // The writes of a pass come from writer threads while this thread waits for them, so the
    // second try is made from this thread, when the running job opens its file.
    const std::thread::id uiThread = std::this_thread::get_id();
    fs::ScopedFault fault([&](fs::Operation op, std::string_view path) {
        if (op == fs::Operation::Open && path == "C:\\Work\\big.bin" && !tried &&
            app_.IsJobRunning() && std::this_thread::get_id() == uiThread) {
            tried = true;
            Sheet().enable(true);
            // The recycle page and the files page again: neither asks anything.
            ShowPage(kRecyclePage);
            Click(*Sheet().page(kRecyclePage), 1035);
            ShowPage(kFilesPage);
            Click(files, 1003);
        }
        return fs::Error::None;
    });
    host_.answerMessageBox(ui::id::kYes, "Shredded files cannot be recovered!");
    Click(files, 1003);
    EXPECT_TRUE(tried);
    EXPECT_EQ(host_.pending(), 0u);
    EXPECT_EQ(FolderNames("C:\\Work"), (std::vector<std::string>{"second.txt"}));
    EXPECT_FALSE(app_.IsJobRunning());
}

}  // namespace
}  // namespace wipewell

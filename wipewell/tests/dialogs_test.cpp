#include <gtest/gtest.h>

#include "platform/skin.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "shred_fixture.h"
#include "wipewell/drive_options_dlg.h"
#include "wipewell/progress_dlg.h"

namespace wipewell {
namespace {

namespace ui = platform::ui;

class DialogsTest : public testing::ShredTest {
  protected:
    ui::Button& Radio(ui::Dialog& dialog, unsigned id) { return *dialog.control<ui::Button>(id); }
};

struct DriveCase {
    const char* fileSystem;
    std::vector<unsigned> clicks;
    int freeSpaceOnly;
    int format;
    bool leaveEnabled;
    bool afterGroupEnabled;
};

TEST_F(DialogsTest, DriveOptions) {
    const DriveCase cases[] = {
        {"NTFS", {}, 1, 0, false, false},
        {"NTFS", {1007}, 0, 1, false, true},
        {"NTFS", {1007, 1037}, 0, 1, false, true},
        {"FAT32", {1007, 1037}, 0, 0, true, true},
        {"FAT32", {1007, 1006}, 1, 1, false, false},
    };
    for (const DriveCase& c : cases) {
        SCOPED_TRACE(std::string(c.fileSystem) + ", " + std::to_string(c.clicks.size()) +
                     " clicks");
        CDriveOptionsDlg dialog(app_);
        dialog.m_szFileSystem = c.fileSystem;
        ASSERT_TRUE(dialog.createModeless());
        EXPECT_TRUE(Radio(dialog, 1006).isChecked());
        for (unsigned id : c.clicks) {
            // A click on a disabled control does nothing, as on a screen.
            ui::user::click(Radio(dialog, id));
        }
        EXPECT_EQ(dialog.m_bFreeSpaceOnly, c.freeSpaceOnly);
        EXPECT_EQ(dialog.m_bFormat, c.format);
        EXPECT_EQ(dialog.item(1037)->isEnabled(), c.leaveEnabled);
        EXPECT_EQ(dialog.item(1036)->isEnabled(), c.afterGroupEnabled);
        EXPECT_EQ(dialog.item(1038)->isEnabled(), c.afterGroupEnabled);
        dialog.destroy();
    }
}

TEST_F(DialogsTest, DialogsWearTheSkin) {
    platform::skin::SkinControl skin;
    app_.m_pSkin = &skin;
    CDriveOptionsDlg options(app_);
    ASSERT_TRUE(options.createModeless());
    ASSERT_TRUE(app_.OpenProgressDialog());
    EXPECT_NE(skin.elementOf(options.handle()), nullptr);
    EXPECT_NE(skin.elementOf(app_.m_pProgressDlg->handle()), nullptr);
    app_.CloseProgressDialog();
    options.destroy();
    app_.m_pSkin = nullptr;
}

TEST_F(DialogsTest, ProgressDialogCaptionsAndCancel) {
    CShredProgressDlg first(app_);
    ASSERT_TRUE(first.createModeless());
    EXPECT_EQ(first.text(), "Shredding.....");
    EXPECT_EQ(first.m_CancelButton.text(), "Cancel");
    first.destroy();

    machine_.writeFile(
        "C:\\Prog\\Lang\\German.ini",
        "[Grellon Language Pack]\r\n9900=Wird vernichtet#jetzt\r\n9901=Abbrechen\r\n");
    app_.m_strLanguage = "German";
    ui::Window main;
    ASSERT_TRUE(main.create({"#32770", "main", ui::style::kPopup}));
    app_.m_pMainSheet = &main;
    ASSERT_TRUE(app_.OpenProgressDialog());
    EXPECT_FALSE(main.isEnabled());
    CShredProgressDlg& dialog = *app_.m_pProgressDlg;
    EXPECT_EQ(dialog.text(), "Wird vernichtet#jetzt") << "read as it stands";
    EXPECT_EQ(dialog.m_CancelButton.text(), "Abbrechen");
    dialog.ShowAndEnable();
    ui::user::click(dialog.m_CancelButton);
    EXPECT_TRUE(app_.m_bCancel);
    EXPECT_FALSE(dialog.m_CancelButton.isEnabled()) << "a second Cancel is impossible";
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(dialog.isVisible()) << "the engine closes it";

    app_.m_bCancel = false;
    ui::user::pressKey(ui::key::kEscape);
    EXPECT_TRUE(app_.m_bCancel) << "Esc is Cancel too";
    app_.CloseProgressDialog();
    EXPECT_EQ(app_.m_pProgressDlg, nullptr);
    EXPECT_EQ(app_.m_nTotalRange, 0);
    app_.m_pMainSheet = nullptr;

    machine_.writeFile("C:\\Prog\\Lang\\German.ini",
                      "[Grellon Language Pack]\r\n9901=" + std::string(150, 'c') + "\r\n");
    ASSERT_TRUE(app_.OpenProgressDialog());
    EXPECT_EQ(app_.m_pProgressDlg->m_CancelButton.text(), std::string(99, 'c'));
}

}  // namespace
}  // namespace wipewell

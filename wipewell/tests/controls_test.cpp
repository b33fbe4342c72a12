// The shredder's auto-width list view and hyperlink, driven on a dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/scripted_host.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog.h"
#include "platform/ui/host.h"
#include "platform/ui/message_queue.h"
#include "wipewell/hyperlink.h"
#include "wipewell/listctrl.h"

namespace ui = platform::ui;
using wipewell::CAutoWidthListCtrl;
using wipewell::CHyperlinkStatic;

namespace {

class ShredderControlsTest : public uitest::UiTest {
  protected:
    ShredderControlsTest() {
        // The help program as the setup tool lays it down, its name in other capitals.
        std::filesystem::copy_file(std::filesystem::path(QV_DATA_DIR) / "machine/winhlp32.exe",
                                   machine_.host("C:\\WINDOWS\\Winhlp32.exe"));
        ui::DialogTemplate t;
        t.caption = "Shred Files";
        t.size = {400, 300};
        t.controls = {ui::ControlTemplate(ui::ControlKind::ListView, 1008, "", {0, 0, 400, 200}),
                      ui::ControlTemplate(ui::ControlKind::Static, 1050, "www.quorvane.example",
                                          {0, 210, 200, 230})};
        dlg_ = std::make_unique<ui::Dialog>(t);
        dlg_->bindControl(1008, list_);
        dlg_->bindControl(1050, link_);
        EXPECT_TRUE(dlg_->createModeless());
        dlg_->show(ui::Show::Normal);
        ui::pumpMessages();
    }
    int Width(const std::string& s) const { return list_.stringWidth(s); }

    platform::testing::TempMachine machine_;
    CAutoWidthListCtrl list_;
    CHyperlinkStatic link_;
    std::unique_ptr<ui::Dialog> dlg_;
};

TEST_F(ShredderControlsTest, ColumnsFollowTheirWidestText) {
    list_.insertColumn(0, {"File Name", 0});
    list_.setColumnWidth(0, Width("File Name") + 15);
    int start = list_.columnWidth(0);
    list_.insertItem(0, "a.txt");  // narrower: unchanged
    EXPECT_EQ(list_.columnWidth(0), start);
    list_.insertItem(1, "C:\\Documents\\long report.doc");
    EXPECT_EQ(list_.columnWidth(0), Width("C:\\Documents\\long report.doc") + 15);
    list_.insertItem(2, "C:\\mid\\file.txt");
    list_.deleteItem(1);  // the widest goes: the next widest decides
    EXPECT_EQ(list_.columnWidth(0), Width("C:\\mid\\file.txt") + 15);
    list_.deleteItem(1);
    EXPECT_EQ(list_.columnWidth(0), Width("File Name") + 15);  // the header is wider than a.txt
}

TEST_F(ShredderControlsTest, DeletingAllRowsFitsTheHeadersEvenAnEmptyOne) {
    list_.insertColumn(0, {"Task", 10});
    list_.insertColumn(1, {"", 10});
    list_.insertItem(0, "Weekly shred");
    list_.setItemText(0, 1, "Sunday 12:00");
    int deletes = 0;
    dlg_->onNotify(ui::lvn::kDeleteItem, 1008, [&](ui::NotifyHeader&, ui::LResult&) { ++deletes; });
    list_.deleteAllItems();
    EXPECT_EQ(list_.columnWidth(0), Width("Task") + 15);
    EXPECT_EQ(list_.columnWidth(1), 15);
    EXPECT_EQ(deletes, 0);  // answered: no notification per row
}

TEST_F(ShredderControlsTest, LinkIsRedWhileHoveredAndKeepsTheVisitedColourAfterAClick) {
    link_.SetAddress("http://www.quorvane.example/");
    link_.SetVisitedColour(ui::rgb(0, 13, 0));
    EXPECT_TRUE(link_.font().underline);
    EXPECT_NE(link_.HandCursor(), nullptr);  // cursor 106 of the Windows folder's Winhlp32.exe
    EXPECT_EQ(link_.TextColour(), CHyperlinkStatic::kNormalColour);
    ui::user::moveMouse(link_, {3, 3});
    EXPECT_EQ(link_.TextColour(), CHyperlinkStatic::kHoverColour);
    host_.answerShellExecute(42);
    ui::user::click(link_, {3, 3});
    auto opened = host_.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "http://www.quorvane.example/");
    EXPECT_EQ(opened[0].style, static_cast<unsigned>(ui::showmode::kMinimized));
    EXPECT_EQ(link_.TextColour(), ui::rgb(0, 13, 0));  // visited wins over hovering
    ui::user::moveMouse(link_, {900, 3});
    EXPECT_FALSE(link_.IsHovering());
    EXPECT_EQ(link_.lastPaint().back().color, ui::rgb(0, 13, 0));
}

TEST_F(ShredderControlsTest, OpenLinkCountsOnlyTheShellsSuccessAndNotifyParentReplacesOpening) {
    for (std::intptr_t result : {0, 31, 32}) {
        host_.answerShellExecute(result);
        EXPECT_FALSE(link_.OpenLink("http://a/")) << result;
    }
    host_.answerShellExecute(33);
    EXPECT_TRUE(link_.OpenLink("http://a/"));
    ui::WParam from = 0;
    dlg_->on(wipewell::WM_LINK_CLICKED, [&](ui::WParam w, ui::LParam) {
        from = w;
        return 0;
    });
    link_.SetNotifyParent(true);
    ui::user::click(link_, {3, 3});
    EXPECT_EQ(from, 1050u);
    EXPECT_TRUE(link_.IsVisited());
}

}  // namespace

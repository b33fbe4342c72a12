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
        dlg = std::make_unique<ui::Dialog>(t);
        dlg->bindControl(1008, list);
        dlg->bindControl(1050, link);
        EXPECT_TRUE(dlg->createModeless());
        dlg->show(ui::Show::Normal);
        ui::pumpMessages();
    }
    int width(const std::string& s) const { return list.stringWidth(s); }

    platform::testing::TempMachine machine_;
    CAutoWidthListCtrl list;
    CHyperlinkStatic link;
    std::unique_ptr<ui::Dialog> dlg;
};

TEST_F(ShredderControlsTest, ColumnsFollowTheirWidestText) {
    list.insertColumn(0, {"File Name", 0});
    list.setColumnWidth(0, width("File Name") + 15);
    int start = list.columnWidth(0);
    list.insertItem(0, "a.txt");  // narrower: unchanged
    EXPECT_EQ(list.columnWidth(0), start);
    list.insertItem(1, "C:\\Documents\\long report.doc");
    EXPECT_EQ(list.columnWidth(0), width("C:\\Documents\\long report.doc") + 15);
    list.insertItem(2, "C:\\mid\\file.txt");
    list.deleteItem(1);  // the widest goes: the next widest decides
    EXPECT_EQ(list.columnWidth(0), width("C:\\mid\\file.txt") + 15);
    list.deleteItem(1);
    EXPECT_EQ(list.columnWidth(0), width("File Name") + 15);  // the header is wider than a.txt
}

TEST_F(ShredderControlsTest, DeletingAllRowsFitsTheHeadersEvenAnEmptyOne) {
    list.insertColumn(0, {"Task", 10});
    list.insertColumn(1, {"", 10});
    list.insertItem(0, "Weekly shred");
    list.setItemText(0, 1, "Sunday 12:00");
    int deletes = 0;
    dlg->onNotify(ui::lvn::DeleteItem, 1008, [&](ui::NotifyHeader&, ui::LResult&) { ++deletes; });
    list.deleteAllItems();
    EXPECT_EQ(list.columnWidth(0), width("Task") + 15);
    EXPECT_EQ(list.columnWidth(1), 15);
    EXPECT_EQ(deletes, 0);  // answered: no notification per row
}

TEST_F(ShredderControlsTest, LinkIsRedWhileHoveredAndKeepsTheVisitedColourAfterAClick) {
    link.SetAddress("http://www.quorvane.example/");
    link.SetVisitedColour(ui::rgb(0, 13, 0));
    EXPECT_TRUE(link.font().underline);
    EXPECT_NE(link.handCursor(), nullptr);  // cursor 106 of the Windows folder's Winhlp32.exe
    EXPECT_EQ(link.textColour(), CHyperlinkStatic::kNormalColour);
    ui::user::moveMouse(link, {3, 3});
    EXPECT_EQ(link.textColour(), CHyperlinkStatic::kHoverColour);
    host.answerShellExecute(42);
    ui::user::click(link, {3, 3});
    auto opened = host.callsOf(ui::HostCall::Kind::ShellExecute);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, "http://www.quorvane.example/");
    EXPECT_EQ(opened[0].style, static_cast<unsigned>(ui::showmode::Minimized));
    EXPECT_EQ(link.textColour(), ui::rgb(0, 13, 0));  // visited wins over hovering
    ui::user::moveMouse(link, {900, 3});
    EXPECT_FALSE(link.isHovering());
    EXPECT_EQ(link.lastPaint().back().color, ui::rgb(0, 13, 0));
}

TEST_F(ShredderControlsTest, OpenLinkCountsOnlyTheShellsSuccessAndNotifyParentReplacesOpening) {
    for (std::intptr_t result : {0, 31, 32}) {
        host.answerShellExecute(result);
        EXPECT_FALSE(link.OpenLink("http://a/")) << result;
    }
    host.answerShellExecute(33);
    EXPECT_TRUE(link.OpenLink("http://a/"));
    ui::WParam from = 0;
    dlg->on(wipewell::WM_LINK_CLICKED, [&](ui::WParam w, ui::LParam) {
        from = w;
        return 0;
    });
    link.SetNotifyParent(true);
    ui::user::click(link, {3, 3});
    EXPECT_EQ(from, 1050u);
    EXPECT_TRUE(link.isVisited());
}

}  // namespace

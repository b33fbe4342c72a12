// The shaded list on a page: colours by position, and the commands it gives its owner.
#include <gtest/gtest.h>

#include "platform/testing/scripted_host.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "veilproxy/shadedlist.h"

namespace ui = platform::ui;
using veilproxy::CShadedListCtrl;

namespace {

constexpr unsigned IDR_SITES_MENU = 140;

class ShadedListTest : public uitest::UiTest {
  protected:
    ShadedListTest() {
        ui::Menu popupMenu;
        popupMenu.append(32801, "Block");
        ui::Menu bar;
        bar.appendPopup("Sites", popupMenu);
        ui::resources().addMenu(IDR_SITES_MENU, bar);
        ui::DialogTemplate t;
        t.caption = "Sites";
        t.size = {300, 250};
        t.controls = {ui::ControlTemplate(ui::ControlKind::ListView, 1001, "", {0, 0, 300, 250})};
        page = std::make_unique<ui::Dialog>(t);
        page->bindControl(1001, list);
        EXPECT_TRUE(page->createModeless());
        page->show(ui::Show::Normal);
        page->onCommandRange(1, 0xFFFF, [this](unsigned id) { commands.push_back(id); });
        page->on(veilproxy::WM_LIST_COLUMN_CLICK, [this](ui::WParam c, ui::LParam) {
            columns.push_back(static_cast<int>(c));
            return 0;
        });
        list.insertColumn(0, {"URL", 150});
        list.insertColumn(1, {"Hits", 60});
        for (int i = 0; i < 8; ++i) {
            list.insertItem(i, "site" + std::to_string(i), 100 - i);
        }
        ui::pumpMessages();
    }
    // Background of row `i` in the last paint, sampled in the Hits column.
    ui::Color rowColour(int i) const {
        ui::Rect r = list.itemRect(i);
        return list.surface().pixel(200, r.top + 2);
    }

    CShadedListCtrl list;
    std::unique_ptr<ui::Dialog> page;
    std::vector<unsigned> commands;
    std::vector<int> columns;
};

TEST_F(ShadedListTest, RowsAreShadedByPositionEvenAfterSorting) {
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rowColour(i), CShadedListCtrl::kRowColours[i % 6]) << i;
    }
    EXPECT_EQ(rowColour(6), rowColour(0));
    list.sortItems([](std::intptr_t a, std::intptr_t b) { return static_cast<int>(a - b); });
    list.redraw();
    EXPECT_EQ(list.itemText(0, 0), "site7");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rowColour(i), CShadedListCtrl::kRowColours[i % 6]) << i;
    }
}

TEST_F(ShadedListTest, CommandsAndMessagesGoToTheOwner) {
    list.Configure(IDR_SITES_MENU, 32790, 32791);
    // A right click with no row selected shows no menu.
    ui::user::rightClick(list, {200, list.itemRect(7).bottom + 20});
    EXPECT_TRUE(host.callsOf(ui::HostCall::Kind::Menu).empty());
    host.answerMenu(32801);
    ui::user::rightClick(list, list.itemRect(2).center());
    ASSERT_EQ(host.callsOf(ui::HostCall::Kind::Menu).size(), 1u);
    EXPECT_EQ(host.callsOf(ui::HostCall::Kind::Menu)[0].extra, "Block");
    ui::user::doubleClick(list, {200, list.itemRect(7).bottom + 20});  // empty space
    list.setFocus();
    ui::user::pressKey(ui::key::Delete);
    ui::user::click(list, list.headerRect(1).center());
    EXPECT_EQ(commands, (std::vector<unsigned>{32801, 32790, 32791}));
    EXPECT_EQ(columns, (std::vector<int>{1}));
}

TEST_F(ShadedListTest, NoMenuIdShowsNothing) {
    list.Configure(0, 0, 0);
    ui::user::rightClick(list, list.itemRect(1).center());
    ui::user::doubleClick(list, list.itemRect(1).center());
    list.setFocus();
    ui::user::pressKey(ui::key::Delete);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(commands.empty());
}

}  // namespace

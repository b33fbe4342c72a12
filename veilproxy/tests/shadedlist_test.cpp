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

// Puts the list on a real page and records what it sends there: command ids go to commands_,
// column clicks to columns_.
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
        page_ = std::make_unique<ui::Dialog>(t);
        page_->bindControl(1001, list_);
        EXPECT_TRUE(page_->createModeless());
        page_->show(ui::Show::Normal);
        page_->onCommandRange(1, 0xFFFF, [this](unsigned id) { commands_.push_back(id); });
        page_->on(veilproxy::WM_LIST_COLUMN_CLICK, [this](ui::WParam c, ui::LParam) {
            columns_.push_back(static_cast<int>(c));
            return 0;
        });
        list_.insertColumn(0, {"URL", 150});
        list_.insertColumn(1, {"Hits", 60});
        for (int i = 0; i < 8; ++i) {
            // The item data falls as the index rises, from 100 for site0 to 93 for site7, so an
            // ascending sort by data reverses the rows.
            list_.insertItem(i, "site" + std::to_string(i), 100 - i);
        }
        ui::pumpMessages();
    }
    // Background of row `i` in the last paint, sampled in the Hits column.
    ui::Color RowColour(int i) const {
        ui::Rect r = list_.itemRect(i);
        // The second column spans x = 150 to 210, so 200 is inside it and clear of the URL text.
        return list_.surface().pixel(200, r.top + 2);
    }

    // Declared before page_ and therefore destroyed after it, so the page never outlives its bound
    // control.
    CShadedListCtrl list_;
    std::unique_ptr<ui::Dialog> page_;
    std::vector<unsigned> commands_;
    std::vector<int> columns_;
};

TEST_F(ShadedListTest, RowsAreShadedByPositionEvenAfterSorting) {
    for (int i = 0; i < 8; ++i) {
        // Six colours repeat down the list: row 7 takes kRowColours[1].
        EXPECT_EQ(RowColour(i), CShadedListCtrl::kRowColours[i % 6]) << i;
    }
    EXPECT_EQ(RowColour(6), RowColour(0));
    list_.sortItems([](std::intptr_t a, std::intptr_t b) { return static_cast<int>(a - b); });
    list_.redraw();
    // site7 has the lowest data and is now first, yet the colours stay with the positions.
    EXPECT_EQ(list_.itemText(0, 0), "site7");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(RowColour(i), CShadedListCtrl::kRowColours[i % 6]) << i;
    }
}

TEST_F(ShadedListTest, CommandsAndMessagesGoToTheOwner) {
    // The arguments are the menu, the command for a double click and the command for the Delete
    // key.
    list_.Configure(IDR_SITES_MENU, 32790, 32791);
    // A right click with no row selected shows no menu.
    ui::user::rightClick(list_, {200, list_.itemRect(7).bottom + 20});
    EXPECT_TRUE(host_.callsOf(ui::HostCall::Kind::Menu).empty());
    // The answer must be set before the click that opens the menu.
    host_.answerMenu(32801);
    ui::user::rightClick(list_, list_.itemRect(2).center());
    ASSERT_EQ(host_.callsOf(ui::HostCall::Kind::Menu).size(), 1u);
    EXPECT_EQ(host_.callsOf(ui::HostCall::Kind::Menu)[0].extra, "Block");
    ui::user::doubleClick(list_, {200, list_.itemRect(7).bottom + 20});  // empty space
    list_.setFocus();
    ui::user::pressKey(ui::key::kDelete);
    ui::user::click(list_, list_.headerRect(1).center());
    // The double click sends its command even though it hit no row.
    EXPECT_EQ(commands_, (std::vector<unsigned>{32801, 32790, 32791}));
    // A header click arrives as a message carrying the column index and adds nothing to commands_.
    EXPECT_EQ(columns_, (std::vector<int>{1}));
}

TEST_F(ShadedListTest, NoMenuIdShowsNothing) {
    // Zeros switch off the menu and both commands, even with the mouse on a row.
    list_.Configure(0, 0, 0);
    ui::user::rightClick(list_, list_.itemRect(1).center());
    ui::user::doubleClick(list_, list_.itemRect(1).center());
    list_.setFocus();
    ui::user::pressKey(ui::key::kDelete);
    EXPECT_TRUE(host_.calls().empty());
    EXPECT_TRUE(commands_.empty());
}

}  // namespace

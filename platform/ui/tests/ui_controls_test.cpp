// Built-in controls driven as a user would, with the notifications their parent receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_folder.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_class.h"

namespace ui = platform::ui;

namespace {

class ControlsTest : public uitest::UiTest {
  protected:
    ControlsTest() {
        ui::DialogTemplate t;
        t.caption = "Controls";
        t.size = {300, 200};
        t.controls = {
            ui::ControlTemplate(ui::ControlKind::RadioButton, 10, "A", {0, 0, 50, 16})
                .withStyle(ui::style::kGroup),
            ui::ControlTemplate(ui::ControlKind::RadioButton, 11, "B", {0, 20, 50, 36}),
            ui::ControlTemplate(ui::ControlKind::RadioButton, 12, "C", {0, 40, 50, 56})
                .withStyle(ui::style::kGroup),
            ui::ControlTemplate(ui::ControlKind::ComboBox, 20, "", {60, 0, 160, 20}),
            ui::ControlTemplate(ui::ControlKind::ListView, 30, "", {0, 60, 300, 200}),
            ui::ControlTemplate(ui::ControlKind::Edit, 40, "", {170, 0, 250, 20})
                .withStyle(ui::es::kNumber),
            ui::ControlTemplate(ui::ControlKind::ListBox, 50, "", {250, 0, 300, 60})
                .withStyle(ui::lbs::kNotify),
        };
        dlg_ = std::make_unique<ui::Dialog>(t);
        EXPECT_TRUE(dlg_->createModeless());
        dlg_->show(ui::Show::Normal);
        for (unsigned id : {10u, 11u, 12u, 20u, 40u}) {
            dlg_->onCommandRange(id, id,
                                [this](unsigned i) { log_.push_back("cmd" + std::to_string(i)); });
        }
        dlg_->onControl(ui::cbn::kSelChange, 20, [this] { log_.push_back("selchange"); });
        dlg_->onControl(ui::en::kChange, 40, [this] { log_.push_back("change"); });
        dlg_->onControl(ui::lbn::kSelChange, 50, [this] { log_.push_back("listsel"); });
        for (int code :
             {ui::lvn::kInsertItem, ui::lvn::kDeleteItem, ui::lvn::kDeleteAllItems,
              ui::lvn::kColumnClick, ui::nm::kClick, ui::nm::kDoubleClick, ui::nm::kRightClick}) {
            dlg_->onNotify(code, 30, [this, code](ui::NotifyHeader& h, ui::LResult& r) {
                auto& n = static_cast<ui::ListViewNotify&>(h);
                log_.push_back(std::to_string(code) + ":" +
                              std::to_string(code == ui::lvn::kColumnClick ? n.subItem : n.item));
                r = code == ui::lvn::kDeleteAllItems ? suppressPerItem_ : 0;
            });
        }
    }
    ui::Button& button(unsigned id) { return *dlg_->control<ui::Button>(id); }
    ui::ListView& list() { return *dlg_->control<ui::ListView>(30); }

    std::unique_ptr<ui::Dialog> dlg_;
    std::vector<std::string> log_;
    ui::LResult suppressPerItem_ = 0;
};

TEST_F(ControlsTest, RadioButtonsCheckOnlyWithinTheirGroupAndSpaceClicksAButton) {
    ui::user::click(button(10));
    ui::user::click(button(12));
    ui::user::click(button(11));
    EXPECT_EQ(button(10).checkState(), 0);
    EXPECT_EQ(button(11).checkState(), 1);
    EXPECT_EQ(button(12).checkState(), 1);  // another group
    button(11).setFocus();
    ui::user::keyDown(ui::key::kSpace);
    EXPECT_TRUE(button(11).isPushed());
    ui::user::keyUp(ui::key::kSpace);
    EXPECT_FALSE(button(11).isPushed());
    button(10).enable(false);
    ui::user::click(button(10));
    EXPECT_EQ(log_, (std::vector<std::string>{"cmd10", "cmd12", "cmd11", "cmd11"}));
}

// The arrow keys move through a group and choose the radio button they reach; Shift+Tab goes
// back through the tab stops.
TEST_F(ControlsTest, ArrowsMoveThroughAGroupAndShiftTabGoesBack) {
    button(10).setFocus();
    ui::user::pressKey(ui::key::kDown);
    EXPECT_TRUE(button(11).hasFocus());
    EXPECT_EQ(button(11).checkState(), 1);
    ui::user::pressKey(ui::key::kDown);  // round to the group's first
    EXPECT_TRUE(button(10).hasFocus());
    EXPECT_EQ(button(10).checkState(), 1);
    EXPECT_EQ(button(11).checkState(), 0);
    ui::user::pressKey(ui::key::kUp);
    EXPECT_TRUE(button(11).hasFocus());
    EXPECT_EQ(log_, (std::vector<std::string>{"cmd11", "cmd10", "cmd11"}));
    dlg_->item(40)->setFocus();
    ui::user::pressKey(ui::key::kLeft);  // an edit keeps its arrows
    EXPECT_TRUE(dlg_->item(40)->hasFocus());
    ui::user::keyDown(ui::key::kShift);
    ui::user::pressKey(ui::key::kTab);
    ui::user::keyUp(ui::key::kShift);
    EXPECT_TRUE(dlg_->item(30)->hasFocus());
    ui::user::pressKey(ui::key::kTab);
    EXPECT_TRUE(dlg_->item(40)->hasFocus());
}

TEST_F(ControlsTest, ComboBoxFindsWithoutCaseAndReportsTheUsersChoice) {
    auto& combo = *dlg_->control<ui::ComboBox>(20);
    combo.addString("English");
    combo.addString("German");
    EXPECT_EQ(combo.findStringExact(-1, "GERMAN"), 1);
    EXPECT_EQ(combo.findStringExact(-1, "Germ"), -1);
    combo.setCurrentSelection(0);
    EXPECT_TRUE(log_.empty());  // a program's selection is not reported
    ui::user::chooseItem(combo, 1);
    EXPECT_EQ(combo.text(), "German");
    EXPECT_EQ(log_, (std::vector<std::string>{"selchange"}));
}

TEST_F(ControlsTest, NumberEditTakesDigitsOnlyAndReportsEachChange) {
    auto& edit = *dlg_->control<ui::Edit>(40);
    ui::user::click(edit);
    ui::user::type("1a2");
    ui::user::pressKey(ui::key::kBack);
    EXPECT_EQ(edit.text(), "1");
    EXPECT_EQ(log_, (std::vector<std::string>{"change", "change", "change"}));
}

// A list box with more rows than fit: the keys move the selection and the rows shown follow
// it, so every row can be reached; a click picks the row shown under the pointer.
TEST_F(ControlsTest, ListBoxRowsPastItsHeightScrollWithTheSelection) {
    auto& box = *dlg_->control<ui::ListBox>(50);
    for (int i = 0; i < 20; ++i) {
        box.addString("row " + std::to_string(i));
    }
    const int rows = box.clientRect().height() / box.itemHeight();
    ASSERT_GT(rows, 1);
    ASSERT_LT(rows, 20);
    ui::user::click(box, {5, 1});
    EXPECT_EQ(box.currentSelection(), 0);
    ui::user::pressKey(ui::key::kEnd);
    EXPECT_EQ(box.currentSelection(), 19);
    EXPECT_EQ(box.topIndex(), 20 - rows);
    ui::user::pressKey(ui::key::kDown);  // already at the end: nothing moves, nothing reported
    ui::user::click(box, {20, 4});       // (away from the first click: not a double click)
    EXPECT_EQ(box.currentSelection(), 20 - rows);
    ui::user::pressKey(ui::key::kUp);
    EXPECT_EQ(box.topIndex(), 19 - rows);
    ui::user::pressKey(ui::key::kHome);
    EXPECT_EQ(box.topIndex(), 0);
    EXPECT_EQ(log_, (std::vector<std::string>{"listsel", "listsel", "listsel", "listsel", "listsel"}));
    box.setCurrentSelection(10);  // a program's choice shows too
    EXPECT_LE(box.topIndex(), 10);
    EXPECT_GT(box.topIndex() + rows, 10);
    box.resetContent();
    EXPECT_EQ(box.topIndex(), 0);
}

TEST_F(ControlsTest, ListViewNotifiesInsertDeleteClicksAndColumnClicks) {
    ui::ListView& lv = list();
    lv.insertColumn(0, {"Name", 100});
    lv.insertColumn(1, {"Size", 60});
    lv.insertItem(0, "a");
    lv.insertItem(1, "b");
    lv.insertItem(2, "c");
    EXPECT_TRUE(lv.setItemText(1, 1, "20"));
    EXPECT_EQ(lv.findItem("B"), 1);
    ui::user::click(lv, lv.itemRect(1).center());
    EXPECT_EQ(lv.selectedItem(), 1);
    ui::user::doubleClick(lv, {10, lv.itemRect(2).bottom + 30});  // below the last row
    ui::user::click(lv, lv.headerRect(1).center());
    ui::user::rightClick(lv, lv.itemRect(0).center());
    EXPECT_EQ(lv.selectedItem(), 0);
    lv.deleteItem(2);
    lv.deleteAllItems();
    suppressPerItem_ = 1;
    lv.insertItem(0, "x");
    lv.deleteAllItems();
    EXPECT_EQ(log_, (std::vector<std::string>{"-102:0", "-102:1", "-102:2", "-2:1", "-2:-1", "-3:-1",
                                             "-108:1", "-5:0", "-103:2", "-104:-1", "-103:0",
                                             "-103:1", "-102:0", "-104:-1"}));
}

TEST_F(ControlsTest, ListViewCheckBoxesToggleByClickAndSpace) {
    ui::ListView& lv = list();
    lv.setExtendedStyle(0, ui::lvsx::kCheckBoxes);
    lv.insertColumn(0, {"Name", 100});
    lv.insertItem(0, "a");
    lv.insertItem(1, "b");
    ui::user::click(lv, {5, lv.itemRect(1).top + 5});
    EXPECT_TRUE(lv.isChecked(1));
    ui::user::pressKey(ui::key::kSpace);
    EXPECT_FALSE(lv.isChecked(1));
    ui::user::click(lv, {40, lv.itemRect(0).top + 5});  // on the text: selects only
    EXPECT_FALSE(lv.isChecked(0));
    EXPECT_EQ(lv.selectedItem(), 0);
}

// Columns wider than the list and rows more than it shows scroll: the bars' arrows step, the
// thumb is dragged, the arrow keys keep the selection in sight and Left and Right scroll
// sideways; what shows where follows, and the cells' texts are cut with "..." to their columns.
TEST_F(ControlsTest, ReportListScrollsColumnsAndRowsThatDoNotFit) {
    ui::ListView& lv = list();  // 300 x 140
    lv.insertColumn(0, {"Name", 200});
    lv.insertColumn(1, {"Folder", 200});
    lv.insertItem(0, "a");
    lv.setItemText(0, 1, "b");
    EXPECT_TRUE(lv.hasScrollBar(true));
    EXPECT_FALSE(lv.hasScrollBar(false));
    const int bottom = lv.clientRect().bottom - ui::ListView::kScrollBarSize / 2;
    // The bar's right arrow, at the right end of the bottom edge.
    ui::user::click(lv, {lv.clientRect().right - 5, bottom});
    const int step = lv.scrollPosition(true);
    EXPECT_GT(step, 0);
    EXPECT_EQ(lv.headerRect(0).left, -step);
    EXPECT_EQ(lv.hitTest({200 - step + 1, lv.itemRect(0).top + 3}).subItem, 1);
    // The thumb dragged to the far end shows the columns' right end; Left steps back.
    const int thumbFrom = ui::ListView::kScrollBarSize + 20;
    ui::user::drag(lv, {thumbFrom, bottom}, {lv.clientRect().right, bottom});
    EXPECT_EQ(lv.scrollPosition(true), 400 - 300);
    lv.setFocus();
    ui::user::pressKey(ui::key::kLeft);
    EXPECT_EQ(lv.scrollPosition(true), 100 - step);
    ui::user::drag(lv, {lv.clientRect().right - ui::ListView::kScrollBarSize - 20, bottom},
                   {0, bottom});
    EXPECT_EQ(lv.scrollPosition(true), 0);

    for (int i = 1; i < 20; ++i) {
        lv.insertItem(i, "row " + std::to_string(i));
    }
    ASSERT_TRUE(lv.hasScrollBar(false));
    ui::user::click(lv, {5, lv.itemRect(0).top + 3});
    for (int i = 1; i < 20; ++i) {
        ui::user::pressKey(ui::key::kDown);
    }
    EXPECT_EQ(lv.selectedItem(), 19);
    EXPECT_GT(lv.scrollPosition(false), 0);
    EXPECT_LT(lv.itemRect(19).bottom, lv.clientRect().bottom - ui::ListView::kScrollBarSize + 1);
    EXPECT_EQ(lv.hitTest({5, lv.itemRect(19).top + 3}).item, 19);
    // The vertical bar's up arrow, at the top of the right edge.
    const int top = lv.scrollPosition(false);
    ui::user::click(lv, {lv.clientRect().right - 5, 5});
    EXPECT_EQ(lv.scrollPosition(false), top - 1);
    // The rows shown are drawn, the first one shown at the top, their texts cut with "...".
    lv.redraw();
    const std::string first = "row " + std::to_string(top - 1);
    bool cut = false;
    bool last = false;
    for (const platform::draw::DrawRecord& r : lv.lastPaint()) {
        if (r.op == platform::draw::DrawRecord::Op::Text && r.text == first) {
            cut = (r.flags & platform::draw::text::kEndEllipsis) != 0;
            EXPECT_EQ(r.dest.top, lv.headerHeight());
        }
        last = last || r.text == "row 19";
    }
    EXPECT_TRUE(cut);
    EXPECT_FALSE(last);  // scrolled out below
}

TEST_F(ControlsTest, DraggedHeadersReorderColumnsWhenTheListAllowsIt) {
    ui::ListView& lv = list();
    lv.insertColumn(0, {"Name", 100});
    lv.insertColumn(1, {"Size", 60});
    lv.insertColumn(2, {"When", 80});
    lv.insertItem(0, "a");
    lv.setItemText(0, 1, "20");
    const ui::Point name = lv.headerRect(0).center();
    // Without the header drag-and-drop style a drag is a press and a release: nothing moves.
    ui::user::drag(lv, name, {lv.headerRect(2).right - 5, name.y});
    EXPECT_EQ(lv.columnOrder(), (std::vector<int>{0, 1, 2}));

    lv.setExtendedStyle(0, ui::lvsx::kHeaderDragDrop);
    log_.clear();
    // Dropped on the right half of the last header: Name goes last; a drop is no column click.
    ui::user::drag(lv, name, {lv.headerRect(2).right - 5, name.y});
    EXPECT_EQ(lv.columnOrder(), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(lv.headerRect(1).left, 0);
    EXPECT_EQ(lv.headerRect(0).left, 140);
    // Cells follow their columns: the item's text is where Name now shows.
    const ui::ListViewHit hit = lv.hitTest({150, lv.itemRect(0).center().y});
    EXPECT_EQ(hit.item, 0);
    EXPECT_EQ(hit.subItem, 0);
    // Back before Size, by a drop on Size's left half; a click still clicks.
    ui::user::drag(lv, lv.headerRect(0).center(), {lv.headerRect(1).left + 3, name.y});
    EXPECT_EQ(lv.columnOrder(), (std::vector<int>{0, 1, 2}));
    ui::user::click(lv, lv.headerRect(2).center());
    EXPECT_EQ(log_, (std::vector<std::string>{"-108:2"}));
    // New and deleted columns keep the order of the others.
    lv.setColumnOrder({2, 0, 1});
    lv.insertColumn(1, {"Type", 40});
    EXPECT_EQ(lv.columnOrder(), (std::vector<int>{3, 1, 0, 2}));
    lv.deleteColumn(0);
    EXPECT_EQ(lv.columnOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_FALSE(lv.setColumnOrder({0, 0, 1}));
    EXPECT_FALSE(lv.setColumnOrder({0, 1}));
}

// A control whose colour handler answers with the null brush leaves what it does not draw
// transparent, so the parent's picture shows there; any other brush fills it.
TEST_F(ControlsTest, HollowBrushLeavesTheControlTransparentWhereItDrawsNothing) {
    ui::DialogTemplate t;
    t.size = {200, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Static, 60, "link", {10, 10, 110, 30}),
                  ui::ControlTemplate(ui::ControlKind::Static, 61, "text", {10, 40, 110, 60})};
    ui::Dialog parent(t);
    ASSERT_TRUE(parent.createModeless());
    parent.on(ui::msg::kControlColor, [&](ui::WParam, ui::LParam l) -> ui::LResult {
        auto* request = reinterpret_cast<ui::ControlColorRequest*>(l);
        if (request->control->id() == 60) {
            request->dc->setBackgroundMode(platform::draw::BackgroundMode::Transparent);
            request->hollow = true;
        } else {
            request->brush = ui::rgb(1, 2, 3);
        }
        request->handled = true;
        return 1;
    });
    parent.show(ui::Show::Normal);
    for (unsigned id : {60u, 61u}) {
        ui::Window& w = *parent.item(id);
        w.invalidate();
        w.update();
    }
    const ui::Bitmap& hollow = parent.item(60)->surface();
    const ui::Bitmap& filled = parent.item(61)->surface();
    EXPECT_EQ(hollow.pixel(50, 10) & platform::draw::kTransparentPixel, platform::draw::kTransparentPixel);
    EXPECT_EQ(filled.pixel(50, 10), ui::rgb(1, 2, 3));
    // The text is still drawn, on no background of its own.
    ASSERT_FALSE(parent.item(60)->lastPaint().empty());
    EXPECT_EQ(parent.item(60)->lastPaint().back().text, "link");
    EXPECT_EQ(parent.item(60)->lastPaint().back().background,
              platform::draw::BackgroundMode::Transparent);
}

// An icon static whose template gives the number of an icon of the program's resources as its
// text shows that icon, as the desktop system loads the picture a template names.
TEST(PictureStatic, ShowsTheIconItsTemplateNumbers) {
    platform::testing::TempFolder folder;
    ui::Bitmap icon(4, 4, ui::rgb(200, 0, 0));
    icon.setPixel(0, 0, platform::draw::kTransparentPixel);
    std::ofstream(folder.path() / "icon143.bmp", std::ios::binary) << platform::draw::writeBmp(icon);
    ui::ResourceModule& program = ui::resources();
    const std::filesystem::path before = program.imageFolder();
    program.setImageFolder(folder.path());
    ui::DialogTemplate t;
    t.size = {100, 60};
    t.controls = {
        ui::ControlTemplate(ui::ControlKind::Static, 1, "143", {0, 0, 32, 32}).withStyle(ui::ss::kIcon),
        ui::ControlTemplate(ui::ControlKind::Static, 2, "144", {40, 0, 72, 32}).withStyle(ui::ss::kIcon),
        ui::ControlTemplate(ui::ControlKind::Static, 3, "143", {0, 40, 100, 60}),
    };
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.createModeless());
    program.setImageFolder(before);
    const ui::Bitmap* shown = dlg.control<ui::Static>(1)->image();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), "icon143");
    EXPECT_EQ(shown->pixel(1, 1), ui::rgb(200, 0, 0));
    EXPECT_EQ(dlg.control<ui::Static>(2)->image(), nullptr);  // no such icon: nothing
    EXPECT_EQ(dlg.control<ui::Static>(3)->image(), nullptr);  // a text static keeps its text
    EXPECT_EQ(dlg.itemText(3), "143");
    dlg.destroy();
}

// Tabs are as wide as their captions in the control's font plus a margin on either side; those
// that do not fit a multi-line control's width go on further rows, the selected tab's row next
// to the body, each row stretched to the width.
TEST(TabControl, TabsFitTheirCaptionsInRowsWithTheSelectedRowNextToTheBody) {
    ui::TabControl tabs;
    ui::CreateParams p;
    p.className = ui::classname::kTabControl;
    p.style = ui::style::kChild | ui::tcs::kMultiLine;
    p.rect = ui::Rect::fromSize(0, 0, 300, 60);
    ui::registerBuiltInControls();
    ASSERT_TRUE(tabs.create(p));
    const int charWidth = tabs.font().charWidth();
    for (const char* caption : {"Shred &Options", "Shred Files", "Shred Recycle Bin", "Scheduler"}) {
        tabs.insertItem(-1, caption);
    }
    // 13 + 11 + 17 + 9 characters and twelve pixels of margin each: two rows in 296 pixels.
    EXPECT_EQ(tabs.rowsFor(1000), 1);
    EXPECT_EQ(tabs.rowCount(), 2);
    const int row = tabs.rowHeight();
    EXPECT_EQ(tabs.itemRect(0).top, row);  // the selected first tab's row at the bottom
    EXPECT_EQ(tabs.itemRect(2).top, 0);
    EXPECT_EQ(tabs.itemRect(3).top, 0);
    // Each row stretched to the width, the tabs no narrower than their captions.
    EXPECT_EQ(tabs.itemRect(0).left, 2);
    EXPECT_EQ(tabs.itemRect(1).right, 298);
    EXPECT_EQ(tabs.itemRect(2).left, 2);
    EXPECT_EQ(tabs.itemRect(3).right, 298);
    EXPECT_GE(tabs.itemRect(2).width(), 17 * charWidth + 12);
    EXPECT_EQ(tabs.itemAt(tabs.itemRect(3).center()), 3);
    tabs.setCurrentSelection(3);
    EXPECT_EQ(tabs.itemRect(3).top, row);
    EXPECT_EQ(tabs.itemRect(0).top, 0);
    EXPECT_EQ(tabs.itemAt({299, row * 2 + 5}), -1);
    // A control of one row does not stretch its tabs.
    ui::TabControl single;
    p.style = ui::style::kChild;
    ASSERT_TRUE(single.create(p));
    single.insertItem(-1, "Scheduler");
    single.insertItem(-1, "Shred Files");
    EXPECT_EQ(single.rowCount(), 1);
    EXPECT_EQ(single.itemRect(0).width(), 9 * charWidth + 12);
    EXPECT_EQ(single.itemRect(1), ui::Rect::fromSize(2 + 9 * charWidth + 12, 0,
                                                     11 * charWidth + 12, row));
}

TEST(ProgressBar, StepsWrapAndPositionsClamp) {
    ui::ProgressBar bar;
    bar.setRange(0, 10);
    bar.setStep(4);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        bar.stepIt();
        seen.push_back(bar.position());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 2, 6}));
    EXPECT_EQ(bar.setPosition(50), 6);
    EXPECT_EQ(bar.position(), 10);
}

}  // namespace

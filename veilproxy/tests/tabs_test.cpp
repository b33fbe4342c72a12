// The tab strip and the page container of the main dialog.
#include <gtest/gtest.h>

#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "veilproxy/tabs.h"

namespace ui = platform::ui;
using namespace veilproxy;

namespace {

ui::DialogTemplate PageTemplate(unsigned id, ui::Size size = {200, 150}) {
    ui::DialogTemplate t;
    t.id = id;
    t.size = size;
    t.controls = {ui::ControlTemplate(ui::ControlKind::Static, 100 + id, "page", {5, 5, 50, 20})};
    return t;
}

class TabsTest : public uitest::UiTest {
  protected:
    TabsTest() {
        ui::resources().setImageFolder(QV_BITMAPS);
        RegisterTabClasses();
        ui::DialogTemplate t;
        t.caption = "Main";
        t.size = {400, 300};
        t.controls = {ui::ControlTemplate(ui::ControlKind::Static, 1000, "", {0, 0, 120, 300}),
                      ui::ControlTemplate(ui::ControlKind::Static, 1001, "", {130, 20, 390, 290})};
        main_ = std::make_unique<ui::Dialog>(t);
        EXPECT_TRUE(main_->createModeless());
        main_->show(ui::Show::Normal);
        main_->on(WM_TAB_SELECTED, [this](ui::WParam w, ui::LParam l) {
            reported_.emplace_back(static_cast<int>(w), static_cast<int>(l));
            return 0;
        });
        EXPECT_TRUE(strip_.Create(main_->item(1000)->rect(), main_.get(), 9000));
        strip_.SetTabHeight(25);
        const char* names[] = {"Sites", "Events", "Trace", "Wipe", "Options"};
        for (const char* n : names) {
            strip_.AddTab(n, &TabBitmap(kTabUnselectedBitmap), &TabBitmap(kTabSelectedBitmap), true,
                         ui::rgb(160, 160, 160), ui::rgb(255, 0, 0));
        }
        ui::pumpMessages();
    }

    std::unique_ptr<ui::Dialog> main_;
    CButtonAnimate strip_;
    std::vector<std::pair<int, int>> reported_;
};

TEST_F(TabsTest, TabsAreLaidOutDownTheStripWithTheFirstSelected) {
    EXPECT_EQ(strip_.TabCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(strip_.Tab(i).rect(), ui::Rect::fromSize(6, 6 + i * 31, 108, 25)) << i;
        EXPECT_EQ(strip_.Tab(i).className(), "GoldButton");
    }
    EXPECT_TRUE(strip_.Tab(0).IsSelected());
    auto picture = [](const ui::Window& w) {
        for (const auto& r : w.lastPaint()) {
            if (!r.image.empty()) {
                return r.image;
            }
        }
        return std::string();
    };
    EXPECT_EQ(picture(strip_.Tab(0)), "11004");
    EXPECT_EQ(picture(strip_.Tab(1)), "11003");
    for (int i = 5; i < 25; ++i) {
        strip_.AddTab("more", nullptr, nullptr, true, 0, 0);
    }
    EXPECT_EQ(strip_.TabCount(), 20);  // a twenty-first is ignored
}

TEST_F(TabsTest, ClicksAndKeysSelectOneTabAndReportIt) {
    ui::user::click(strip_.Tab(2));
    EXPECT_TRUE(strip_.Tab(2).IsSelected());
    EXPECT_FALSE(strip_.Tab(0).IsSelected());
    ui::user::click(strip_.Tab(2));  // the selected tab stays selected and repeats its index
    EXPECT_TRUE(strip_.Tab(2).IsSelected());
    strip_.Tab(4).setFocus();
    ui::user::pressKey(ui::key::kReturn);
    strip_.Tab(1).setFocus();
    ui::user::pressKey(ui::key::kSpace);
    EXPECT_EQ(reported_,
              (std::vector<std::pair<int, int>>{{9000, 2}, {9000, 2}, {9000, 4}, {9000, 1}}));
    EXPECT_EQ(strip_.SelectedIndex(), 1);
    int selected = 0;
    for (int i = 0; i < 5; ++i) {
        selected += strip_.Tab(i).IsSelected() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
}

// The hover frame is drawn over the tab as it shows: its picture and text stay, while the
// pointer is over it and after it left.
TEST_F(TabsTest, HoverFramesTheTabInItsHoverColourOverItsPictureAndText) {
    CGoldButton& tab = strip_.Tab(3);
    const ui::Point middle = tab.clientRect().center();
    const ui::Color picture = tab.surface().pixel(middle.x, middle.y);
    ASSERT_NE(picture, ui::rgb(224, 228, 232));  // the bitmap, not the class brush
    const auto shows = [&] {
        bool text = false;
        bool bitmap = false;
        for (const auto& r : tab.lastPaint()) {
            text = text || (r.op == platform::draw::DrawRecord::Op::Text && r.text == "Wipe");
            bitmap = bitmap || r.image == "11003";
        }
        return text && bitmap && tab.surface().pixel(middle.x, middle.y) == picture;
    };
    ui::user::moveMouse(tab, {5, 5});
    EXPECT_EQ(tab.lastPaint().back().color, ui::rgb(255, 0, 0));
    EXPECT_EQ(tab.surface().pixel(0, 0), ui::rgb(255, 0, 0));
    EXPECT_TRUE(shows());
    ui::user::leave(tab);
    EXPECT_EQ(tab.lastPaint().back().color, ui::rgb(160, 160, 160));
    EXPECT_EQ(tab.surface().pixel(0, 0), ui::rgb(160, 160, 160));
    EXPECT_TRUE(shows());
}

TEST_F(TabsTest, ContainerPlacesPagesAndShowsOneAtATime) {
    CPageContainer pages;
    pages.SetRect(main_->item(1001)->screenRect());
    EXPECT_FALSE(pages.AddPage(129, main_.get(), nullptr));
    for (unsigned id : {129u, 136u, 143u}) {
        ui::resources().addDialog(PageTemplate(id));
        EXPECT_TRUE(pages.AddPage(id, main_.get(), new ui::Dialog(PageTemplate(id))));
    }
    EXPECT_EQ(pages.Page(1)->screenRect().topLeft(), main_->item(1001)->screenRect().topLeft());
    EXPECT_TRUE(pages.ShowPage(-1));
    EXPECT_EQ(pages.SelectedIndex(), 0);
    EXPECT_TRUE(pages.Page(0)->isVisible());
    EXPECT_TRUE(pages.ShowPage(2));
    EXPECT_FALSE(pages.Page(0)->isShown());
    EXPECT_TRUE(pages.Page(2)->isVisible());
    EXPECT_FALSE(pages.ShowPage(3));  // past the last page: nothing changes
    EXPECT_FALSE(pages.ShowPage(-7));
    EXPECT_EQ(pages.SelectedIndex(), 2);
    EXPECT_TRUE(pages.Page(2)->isVisible());
}

TEST_F(TabsTest, PagesAreMadeFromTheTemplateTheContainerIsGiven) {
    ui::resources().addDialog(PageTemplate(150, {120, 90}));
    CPageContainer pages;
    pages.SetRect(main_->item(1001)->screenRect());
    // The page object was made with another template: the given one decides its window.
    ASSERT_TRUE(pages.AddPage(150, main_.get(), new ui::Dialog(PageTemplate(7, {40, 40}))));
    ui::Dialog reference(PageTemplate(150, {120, 90}));
    ASSERT_TRUE(reference.createChild(main_.get()));
    EXPECT_EQ(pages.Page(0)->rect().width(), reference.rect().width());
    EXPECT_EQ(pages.Page(0)->rect().height(), reference.rect().height());
    EXPECT_NE(pages.Page(0)->item(250), nullptr);
    EXPECT_EQ(pages.Page(0)->item(107), nullptr);
    // A template the program does not hold: the page is kept, but showing it fails.
    EXPECT_TRUE(pages.AddPage(151, main_.get(), new ui::Dialog(PageTemplate(151))));
    EXPECT_EQ(pages.PageCount(), 2);
    EXPECT_FALSE(pages.ShowPage(1));
}

}  // namespace

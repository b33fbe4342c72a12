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

ui::DialogTemplate pageTemplate(unsigned id, ui::Size size = {200, 150}) {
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
        main = std::make_unique<ui::Dialog>(t);
        EXPECT_TRUE(main->createModeless());
        main->show(ui::Show::Normal);
        main->on(WM_TAB_SELECTED, [this](ui::WParam w, ui::LParam l) {
            reported.emplace_back(static_cast<int>(w), static_cast<int>(l));
            return 0;
        });
        EXPECT_TRUE(strip.Create(main->item(1000)->rect(), main.get(), 9000));
        strip.SetTabHeight(25);
        const char* names[] = {"Sites", "Events", "Trace", "Wipe", "Options"};
        for (const char* n : names) {
            strip.AddTab(n, &TabBitmap(kTabUnselectedBitmap), &TabBitmap(kTabSelectedBitmap), true,
                         ui::rgb(160, 160, 160), ui::rgb(255, 0, 0));
        }
        ui::pumpMessages();
    }

    std::unique_ptr<ui::Dialog> main;
    CButtonAnimate strip;
    std::vector<std::pair<int, int>> reported;
};

TEST_F(TabsTest, TabsAreLaidOutDownTheStripWithTheFirstSelected) {
    EXPECT_EQ(strip.tabCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(strip.tab(i).rect(), ui::Rect::fromSize(6, 6 + i * 31, 108, 25)) << i;
        EXPECT_EQ(strip.tab(i).className(), "GoldButton");
    }
    EXPECT_TRUE(strip.tab(0).isSelected());
    auto picture = [](const ui::Window& w) {
        for (const auto& r : w.lastPaint()) {
            if (!r.image.empty()) {
                return r.image;
            }
        }
        return std::string();
    };
    EXPECT_EQ(picture(strip.tab(0)), "11004");
    EXPECT_EQ(picture(strip.tab(1)), "11003");
    for (int i = 5; i < 25; ++i) {
        strip.AddTab("more", nullptr, nullptr, true, 0, 0);
    }
    EXPECT_EQ(strip.tabCount(), 20);  // a twenty-first is ignored
}

TEST_F(TabsTest, ClicksAndKeysSelectOneTabAndReportIt) {
    ui::user::click(strip.tab(2));
    EXPECT_TRUE(strip.tab(2).isSelected());
    EXPECT_FALSE(strip.tab(0).isSelected());
    ui::user::click(strip.tab(2));  // the selected tab stays selected and repeats its index
    EXPECT_TRUE(strip.tab(2).isSelected());
    strip.tab(4).setFocus();
    ui::user::pressKey(ui::key::Return);
    strip.tab(1).setFocus();
    ui::user::pressKey(ui::key::Space);
    EXPECT_EQ(reported,
              (std::vector<std::pair<int, int>>{{9000, 2}, {9000, 2}, {9000, 4}, {9000, 1}}));
    EXPECT_EQ(strip.selectedIndex(), 1);
    int selected = 0;
    for (int i = 0; i < 5; ++i) {
        selected += strip.tab(i).isSelected() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
}

TEST_F(TabsTest, HoverFramesTheTabInItsHoverColour) {
    ui::user::moveMouse(strip.tab(3), {5, 5});
    EXPECT_EQ(strip.tab(3).lastPaint().back().color, ui::rgb(255, 0, 0));
    ui::user::leave(strip.tab(3));
    EXPECT_EQ(strip.tab(3).lastPaint().back().color, ui::rgb(160, 160, 160));
}

TEST_F(TabsTest, ContainerPlacesPagesAndShowsOneAtATime) {
    CPageContainer pages;
    pages.SetRect(main->item(1001)->screenRect());
    EXPECT_FALSE(pages.AddPage(129, main.get(), nullptr));
    for (unsigned id : {129u, 136u, 143u}) {
        ui::resources().addDialog(pageTemplate(id));
        EXPECT_TRUE(pages.AddPage(id, main.get(), new ui::Dialog(pageTemplate(id))));
    }
    EXPECT_EQ(pages.page(1)->screenRect().topLeft(), main->item(1001)->screenRect().topLeft());
    EXPECT_TRUE(pages.ShowPage(-1));
    EXPECT_EQ(pages.selectedIndex(), 0);
    EXPECT_TRUE(pages.page(0)->isVisible());
    EXPECT_TRUE(pages.ShowPage(2));
    EXPECT_FALSE(pages.page(0)->isShown());
    EXPECT_TRUE(pages.page(2)->isVisible());
    EXPECT_FALSE(pages.ShowPage(3));  // past the last page: nothing changes
    EXPECT_FALSE(pages.ShowPage(-7));
    EXPECT_EQ(pages.selectedIndex(), 2);
    EXPECT_TRUE(pages.page(2)->isVisible());
}

TEST_F(TabsTest, PagesAreMadeFromTheTemplateTheContainerIsGiven) {
    ui::resources().addDialog(pageTemplate(150, {120, 90}));
    CPageContainer pages;
    pages.SetRect(main->item(1001)->screenRect());
    // The page object was made with another template: the given one decides its window.
    ASSERT_TRUE(pages.AddPage(150, main.get(), new ui::Dialog(pageTemplate(7, {40, 40}))));
    ui::Dialog reference(pageTemplate(150, {120, 90}));
    ASSERT_TRUE(reference.createChild(main.get()));
    EXPECT_EQ(pages.page(0)->rect().width(), reference.rect().width());
    EXPECT_EQ(pages.page(0)->rect().height(), reference.rect().height());
    EXPECT_NE(pages.page(0)->item(250), nullptr);
    EXPECT_EQ(pages.page(0)->item(107), nullptr);
    // A template the program does not hold: the page is kept, but showing it fails.
    EXPECT_TRUE(pages.AddPage(151, main.get(), new ui::Dialog(pageTemplate(151))));
    EXPECT_EQ(pages.pageCount(), 2);
    EXPECT_FALSE(pages.ShowPage(1));
}

}  // namespace

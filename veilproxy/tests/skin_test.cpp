// The skinned dialog frame and push buttons, checked pixel by pixel and by their records,
// with the skin bitmaps of the build.
#include <gtest/gtest.h>

#include <memory>

#include "platform/testing/ui_test_support.h"
#include "platform/testing/user_input.h"
#include "veilproxy/skin.h"

namespace ui = platform::ui;
using namespace veilproxy;

namespace {

class SkinTest : public uitest::UiTest {
  protected:
    SkinTest() {
        ui::resources().setImageFolder(QV_BITMAPS);
        LoadSkinBitmaps();
    }
    ~SkinTest() override { FreeSkinBitmaps(); }

    static ui::DialogTemplate Frame(int width, int height) {
        ui::DialogTemplate t;
        t.caption = "Quorvane Anonymous Surfer";
        t.size = {width, height};
        t.style = ui::style::kPopup;
        t.controls = {
            ui::ControlTemplate(ui::ControlKind::Button, 1028, "Help", {20, 60, 77, 78}),
            ui::ControlTemplate(ui::ControlKind::Static, 1029, "Note", {20, 90, 120, 110})};
        return t;
    }
    // The frame shown, with `help` as its Help button.
    static std::unique_ptr<CDialogSkin1> ShowWithHelpButton(CSkinButton& help) {
        auto dlg = std::make_unique<CDialogSkin1>(Frame(300, 200));
        dlg->bindControl(1028, help);
        EXPECT_TRUE(dlg->createModeless());
        dlg->show(ui::Show::Normal);
        ui::pumpMessages();
        return dlg;
    }
    static std::vector<std::string> Images(const ui::Window& w) {
        std::vector<std::string> out;
        for (const auto& r : w.lastPaint()) {
            if (!r.image.empty()) {
                out.push_back(r.image);
            }
        }
        return out;
    }
};

TEST_F(SkinTest, FrameIsPaintedFromTheNineBitmapsWithGreenCornersLeftOut) {
    EXPECT_EQ(SkinBitmap(skinbmp::kTitleMiddle).size(), (ui::Size{56, 30}));
    CDialogSkin1 dlg(Frame(300, 200));
    ASSERT_TRUE(dlg.createModeless());
    dlg.show(ui::Show::Normal);
    ui::pumpMessages();
    EXPECT_EQ(dlg.TitleHeight(), 30);
    const ui::Bitmap& s = dlg.surface();
    const ui::Bitmap& title = SkinBitmap(skinbmp::kTitleMiddle);
    // The title middle stretched over (5, 0)-(295, 30).
    EXPECT_EQ(s.pixel(150, 29), title.pixel(title.width() / 2, 29));
    // Client fill below the title, left edge tiled down the side.
    // (4, 30)-(296, 196): the 240 x 240 fill scaled to 292 x 166.
    EXPECT_EQ(s.pixel(150, 100),
              SkinBitmap(skinbmp::kClientFill).pixel((150 - 4) * 240 / 292, (100 - 30) * 240 / 166));
    EXPECT_EQ(s.pixel(1, 100), SkinBitmap(skinbmp::kLeftEdge).pixel(1, (100 - 30) % 31));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 5; ++x) {
            ASSERT_NE(s.pixel(x, y) & 0xFFFFFF, kTransparentGreen) << x << "," << y;
            ASSERT_NE(s.pixel(295 + x, y) & 0xFFFFFF, kTransparentGreen) << x << "," << y;
        }
    }
    EXPECT_EQ(Images(dlg), (std::vector<std::string>{
                               "10004", "10008", "10005", "10005", "10005", "10005",  "10005",
                               "10005", "10005", "10005", "10011", "10011", "10011",  "10011",
                               "10011", "10011", "10012", "10012", "10012", "10012",  "10012",
                               "10012", "10009", "10010", "10006", "10007", "icon128"}));
    // The skinned buttons: close at (W - 24, 8), minimise at (W - 44, 8).
    EXPECT_EQ(dlg.item(ID_SKIN_CLOSE)->rect(), (ui::Rect{276, 8, 292, 24}));
    EXPECT_EQ(dlg.item(ID_SKIN_MINIMIZE)->rect(), (ui::Rect{256, 8, 272, 24}));
}

TEST_F(SkinTest, TitleFollowsActivationAndOnlyTheTitleBarDragsTheWindow) {
    CDialogSkin1 dlg(Frame(300, 200));
    ASSERT_TRUE(dlg.createModeless());
    dlg.show(ui::Show::Normal);
    ui::pumpMessages();
    auto titleColour = [&] { return dlg.lastPaint().back().color; };
    EXPECT_EQ(titleColour(), ui::rgb(0, 0, 0));
    // Activation asks for the title text area only: right of the icon, the title bar's height.
    ui::InputEvent away;
    away.kind = ui::InputEvent::Kind::ActivateOtherApp;
    ui::inject(away);
    EXPECT_EQ(dlg.updateRect(), (ui::Rect{37, 0, 300, 30}));
    ui::pumpMessages();
    EXPECT_EQ(titleColour(), ui::rgb(255, 255, 255));
    ui::user::switchToOtherApplication();
    EXPECT_EQ(titleColour(), ui::rgb(255, 255, 255));
    ui::user::activate(dlg);
    EXPECT_EQ(titleColour(), ui::rgb(0, 0, 0));
    ui::Point start = dlg.rect().topLeft();
    ui::user::drag(dlg, {100, 10}, {130, 50});
    EXPECT_EQ(dlg.rect().topLeft(), (ui::Point{start.x + 30, start.y + 40}));
    ui::user::drag(dlg, {100, 100}, {160, 120});
    EXPECT_EQ(dlg.rect().topLeft(), (ui::Point{start.x + 30, start.y + 40}));
    ui::user::click(*dlg.item(ID_SKIN_MINIMIZE));
    EXPECT_TRUE(dlg.isMinimized());
}

TEST_F(SkinTest, NarrowDialogAndMissingBitmapsPaintWithoutFailure) {
    CDialogSkin1 narrow(Frame(6, 3));
    ASSERT_TRUE(narrow.createModeless());
    narrow.show(ui::Show::Normal);
    ui::pumpMessages();
    FreeSkinBitmaps();
    narrow.redraw();  // empty bitmaps draw nothing
    EXPECT_FALSE(narrow.lastPaint().empty());
    ui::Bitmap target(10, 10);
    ui::DeviceContext dc(target);
    DrawBitmap(dc, {0, 0, 10, 10}, ui::Bitmap(0, 5), false);
    DrawTransparentBitmap(dc, {3, 3, 3, 9}, SkinBitmap(skinbmp::kTopLeft), false, kTransparentGreen);
    EXPECT_TRUE(dc.records().empty());
}

TEST_F(SkinTest, PushButtonsDrawTheirStateBitmapAndFollowTheMouse) {
    CSkinButton help;
    auto shown = ShowWithHelpButton(help);
    CDialogSkin1& dlg = *shown;
    EXPECT_EQ(help.style(), CSkinButton::StateBevel);
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10000"}));  // the first tab stop: focused
    dlg.setFocus();
    ui::pumpMessages();
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10002"}));
    bool bevel = false;
    for (const auto& r : help.lastPaint()) {
        bevel = bevel || r.op == platform::draw::DrawRecord::Op::Line;
    }
    EXPECT_TRUE(bevel);
    ui::user::moveMouse(help, {5, 5});
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10001"}));
    ui::user::leave(help);
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10002"}));
    ui::user::press(help, {5, 5});
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10003"}));
    ui::user::release(help, {5, 5});
    ui::user::leave(help);
    EXPECT_EQ(Images(help), (std::vector<std::string>{"10000"}));  // it holds the focus now
    // The frame's close button: its own bitmaps in style 3, without a bevel.
    auto& close = dlg.CloseButton();
    EXPECT_EQ(Images(close), (std::vector<std::string>{"10014"}));
    for (const auto& r : close.lastPaint()) {
        EXPECT_NE(r.op, platform::draw::DrawRecord::Op::Line);
    }
    // Disabled: the same state bitmap, etched text.
    help.enable(false);
    ui::pumpMessages();
    std::vector<ui::Color> textColours;
    for (const auto& r : help.lastPaint()) {
        if (r.op == platform::draw::DrawRecord::Op::Text) {
            textColours.push_back(r.color);
        }
    }
    EXPECT_EQ(textColours, (std::vector<ui::Color>{ui::rgb(255, 255, 255), ui::rgb(0, 0, 0)}));
}

// The styles no button of the program uses today draw as well: style 4 lays its icon over
// the state bitmap, and style 2 pressed repaints only the band of the parent it uncovers.
TEST_F(SkinTest, TheIconAndOffsetStylesDrawTheirWholePicture) {
    CSkinButton help;
    auto shown = ShowWithHelpButton(help);
    CDialogSkin1& dlg = *shown;
    ui::Bitmap icon(16, 16, ui::rgb(0, 0, 255), "icon");
    help.SetBitmaps(nullptr, nullptr, nullptr, nullptr, &icon, nullptr);
    ui::pumpMessages();
    EXPECT_EQ(help.style(), CSkinButton::StateBevel);
    // The state bitmap with the icon laid over it, composed as one picture.
    EXPECT_EQ(Images(help), (std::vector<std::string>{"overlay"}));

    help.SetStyle(CSkinButton::Offset);
    ui::pumpMessages();
    ASSERT_TRUE(dlg.updateRect().empty());
    // Pushed and drawn at once: what the parent is to paint again is the band along the
    // button's top and left that the offset picture left bare, within the button's place.
    help.setPushed(true);
    help.update();
    EXPECT_EQ(dlg.updateRect(), help.rect());
    ui::pumpMessages();
    help.setPushed(false);
}

}  // namespace

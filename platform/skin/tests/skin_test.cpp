// The skin control stand-in on a dialog: what it was asked, in order.
#include <gtest/gtest.h>

#include "platform/skin.h"
#include "platform/skin_automation.h"
#include "platform/testing/ui_test_support.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"

namespace ui = platform::ui;
namespace skin = platform::skin;
namespace com = platform::com;

namespace {

class SkinTest : public uitest::UiTest {};

TEST_F(SkinTest, TemplateControlRecordsLoadApplyAndRefresh) {
    skin::registerControl();
    ui::DialogTemplate t;
    t.caption = "Skinned";
    t.size = {100, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Custom, 1034).ofClass(skin::kControlClass)};
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.createModeless());
    auto* control = dlg.control<skin::SkinControl>(1034);
    ASSERT_NE(control, nullptr);
    control->LoadSkin("C:\\Program Files\\Quorvane\\Title.skn");
    control->ApplySkin(dlg.handle());
    control->ApplySkinElement(dlg.handle(), "Main");
    auto first = control->GetSkinWindow(dlg.handle());
    auto again = control->GetSkinWindow(dlg.handle());
    EXPECT_EQ(first, again);
    again->RefreshSkin();
    EXPECT_EQ(control->skinFile(), "C:\\Program Files\\Quorvane\\Title.skn");
    ASSERT_NE(control->elementOf(dlg.handle()), nullptr);
    EXPECT_EQ(*control->elementOf(dlg.handle()), "Main");
    std::vector<skin::Call::Method> methods;
    for (const auto& c : control->calls()) {
        methods.push_back(c.method);
    }
    using M = skin::Call::Method;
    EXPECT_EQ(methods, (std::vector<M>{M::LoadSkin, M::ApplySkin, M::ApplySkinElement,
                                       M::GetSkinWindow, M::GetSkinWindow, M::RefreshSkin}));
    dlg.destroy();
    ui::pumpMessages();
    EXPECT_EQ(first->RefreshSkin(), 0);  // a skin object kept past its control still answers
    EXPECT_EQ(first->refreshCount(), 2);
}

// Through automation: calls by dispatch identifier reach the control with the window the
// 32-bit handle names; the skinned window's object answers both of its interfaces.
// The control has no look on its dialog: its place stays clear (no pixel of its own at the
// dialog's corner) and a click there goes to what lies under it.
TEST_F(SkinTest, TheControlLeavesItsPlaceClearAndLetsClicksThrough) {
    skin::registerControl();
    ui::DialogTemplate t;
    t.caption = "Skinned";
    t.size = {100, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Custom, 1034, "", {0, 0, 1, 1})
                      .ofClass(skin::kControlClass)};
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.createModeless());
    dlg.show(ui::Show::Normal);
    ui::pumpMessages();
    auto* control = dlg.control<skin::SkinControl>(1034);
    ASSERT_NE(control, nullptr);
    ASSERT_FALSE(control->surface().empty());
    EXPECT_EQ(control->surface().pixel(0, 0) & platform::draw::kTransparentPixel,
              platform::draw::kTransparentPixel);
    EXPECT_EQ(control->send(ui::msg::kHitTest, 0, 0), ui::hit::kTransparent);
}

TEST_F(SkinTest, AutomationCallsReachTheControlByDispatchIdentifier) {
    skin::registerControl();
    ui::DialogTemplate t;
    t.caption = "Skinned";
    t.size = {100, 100};
    t.controls = {ui::ControlTemplate(ui::ControlKind::Custom, 1034).ofClass(skin::kControlClass),
                  ui::ControlTemplate(ui::ControlKind::Button, 1, "OK", {10, 10, 60, 30})};
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.createModeless());
    skin::SkinAutomation client;
    EXPECT_FALSE(client.attach(dlg.item(1)));
    client.LoadSkin("ignored without a control");
    ASSERT_TRUE(client.attach(dlg.item(1034)));
    auto* control = dlg.control<skin::SkinControl>(1034);

    client.LoadSkin("C:\\Skins\\Title.skn");
    client.ApplySkin(dlg.handle());
    client.ApplySkinElement(dlg.item(1)->handle(), "Button");
    client.refreshSkinOf(dlg.handle(), true);
    client.refreshSkinOf(dlg.handle(), false);

    EXPECT_EQ(control->skinFile(), "C:\\Skins\\Title.skn");
    ASSERT_NE(control->elementOf(dlg.handle()), nullptr);
    EXPECT_EQ(*control->elementOf(dlg.item(1)->handle()), "Button");
    EXPECT_EQ(control->GetSkinWindow(dlg.handle())->refreshCount(), 2);

    com::Ptr<com::Dispatch> object = client.GetSkinWindow(dlg.handle());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object.as<skin::SkinObject>());
    EXPECT_TRUE(object.as<skin::SkinWindowObject>());

    // An unknown member and a control that is gone fail without touching anything.
    com::Ptr<com::Dispatch> raw = skin::automationObject(control);
    EXPECT_EQ(com::invoke(*raw, 0x60020002, com::invoke_kind::kMethod, {}).result,
              com::hr::kMemberNotFound);
    dlg.destroy();
    ui::pumpMessages();
    const com::Variant path = com::Variant::fromUtf8("x");
    EXPECT_FALSE(com::invoke(*raw, skin::dispid::kLoadSkin, com::invoke_kind::kMethod,
                             std::span<const com::Variant>(&path, 1))
                     .ok());
}

}  // namespace

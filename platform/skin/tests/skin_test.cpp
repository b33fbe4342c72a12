// The skin control stand-in on a dialog: what it was asked, in order.
#include <gtest/gtest.h>

#include "platform/skin.h"
#include "platform/ui_dialog.h"
#include "platform/testing/ui_test_support.h"

namespace ui = platform::ui;
namespace skin = platform::skin;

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

}  // namespace

#include "proxy_wizard_templates.h"

#include "adsentry/proxy_wizard_resource.h"
#include "platform/skin.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog_template.h"

namespace adsentry::wizard {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

namespace {

constexpr ui::Size kPageSize{380, 250};
constexpr const char* kTitle = "Proxy Settings Wizard";

ui::DialogTemplate Page(unsigned id) {
    ui::DialogTemplate t;
    t.id = id;
    t.caption = kTitle;
    t.size = kPageSize;
    t.style = ui::style::kChild | ui::style::kCaption;
    return t;
}

ControlTemplate Skin(unsigned id) {
    return ControlTemplate(ControlKind::Custom, id, "", {0, 0, 1, 1})
        .ofClass(platform::skin::kControlClass);
}

}  // namespace

ui::DialogTemplate BrowsersPageTemplate() {
    ui::DialogTemplate t = Page(kBrowsersPage);
    t.controls = {
        ControlTemplate(ControlKind::Static, kInstruction, "", {20, 15, 360, 50}),
        ControlTemplate(ControlKind::CheckBox, kChooseIE, "&Internet Explorer or AOL or Both",
                        {40, 60, 340, 80}),
        ControlTemplate(ControlKind::CheckBox, kChooseNetscape, "&Netscape 7.0",
                        {40, 90, 340, 110}),
        ControlTemplate(ControlKind::CheckBox, kChooseOpera, "&Opera", {40, 120, 340, 140})
            .disable(),
        ControlTemplate(ControlKind::Static, kDisabledNote, "", {20, 170, 360, 210}).hide(),
        Skin(kSkin),
    };
    return t;
}

ui::DialogTemplate ConnectionsPageTemplate() {
    ui::DialogTemplate t = Page(kConnectionsPage);
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kOperaGroup, "Choose your Opera version",
                        {10, 5, 370, 45})
            .hide(),
        ControlTemplate(ControlKind::CheckBox, kChooseOpera6, "Opera &6.05", {25, 20, 170, 38})
            .hide(),
        ControlTemplate(ControlKind::CheckBox, kChooseOpera7, "Opera &7.11", {190, 20, 350, 38})
            .hide(),
        ControlTemplate(ControlKind::GroupBox, kConnectionGroup, "Choose your connection type",
                        {10, 50, 370, 200})
            .hide(),
        ControlTemplate(ControlKind::CheckBox, kChooseLan, "&LAN", {25, 65, 170, 83}).hide(),
        ControlTemplate(ControlKind::CheckBox, kChooseDialUp, "&Dial-up Connection",
                        {190, 65, 350, 83})
            .hide(),
        ControlTemplate(ControlKind::ListView, kConnectionList, "", {25, 90, 260, 190})
            .withStyle(ui::lvs::kSingleSelection)
            .hide()
            .disable(),
        ControlTemplate(ControlKind::Button, kCheckAll, "&Check All", {270, 100, 360, 124})
            .hide()
            .disable(),
        ControlTemplate(ControlKind::Button, kUncheckAll, "&Uncheck All", {270, 135, 360, 159})
            .hide()
            .disable(),
        ControlTemplate(ControlKind::Static, kGrayNote, "", {10, 205, 370, 225}).hide().disable(),
        ControlTemplate(ControlKind::Static, kDisabledNote, "", {10, 228, 370, 248}).hide(),
        Skin(kSkin),
    };
    return t;
}

ui::DialogTemplate ProfilesPageTemplate() {
    ui::DialogTemplate t = Page(kProfilesPage);
    t.controls = {
        ControlTemplate(ControlKind::GroupBox, kProfileGroup, "Choose your profile(s)",
                        {10, 5, 370, 200}),
        ControlTemplate(ControlKind::ListView, kProfileList, "", {25, 25, 260, 190})
            .withStyle(ui::lvs::kSingleSelection),
        ControlTemplate(ControlKind::Button, kCheckAll, "&Check All", {270, 35, 360, 59}),
        ControlTemplate(ControlKind::Button, kUncheckAll, "&Uncheck All", {270, 70, 360, 94}),
        ControlTemplate(ControlKind::Static, kProfileNote, "", {10, 210, 370, 245}).hide(),
        Skin(kSkin),
    };
    return t;
}

ui::DialogTemplate FinishPageTemplate() {
    ui::DialogTemplate t = Page(kFinishPage);
    t.controls = {
        ControlTemplate(ControlKind::Static, kFinishText,
                        "Press Finish to complete your browser(s) configuration.",
                        {20, 100, 360, 140}),
        Skin(kFinishSkin),
    };
    return t;
}

}  // namespace adsentry::wizard

// The popup blocker's resources: the dialog templates of its pages, counter window, About box
// and tray notice, the tray menu, its strings and its version information. Icons are
// icon<id>.bmp files of the resources' image folder.
#include <array>
#include <string>
#include <mutex>
#include <utility>

#include "adsentry/product.h"
#include "adsentry/resource.h"
#include "adsentry/resources.h"
#include "platform/skin.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/resources.h"

namespace adsentry {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

namespace {

constexpr std::uint32_t kPageStyle = ui::style::kChild | ui::style::kCaption;

ControlTemplate Skin() {
    return ControlTemplate(ControlKind::Custom, IDC_SKIN, "", {0, 0, 1, 1})
        .ofClass(platform::skin::kControlClass);
}

// The program icon, as the About box and the tray notice show it.
ControlTemplate ProgramIcon() {
    return ControlTemplate(ControlKind::Static, IDR_MAINFRAME, std::to_string(IDR_MAINFRAME),
                           {10, 10, 42, 42})
        .withStyle(ui::ss::kIcon);
}

ControlTemplate Group(unsigned id, const char* text, ui::Rect r) {
    return ControlTemplate(ControlKind::GroupBox, id, text, r).withStyle(ui::style::kGroup);
}

// The first radio button of a group starts it.
ControlTemplate FirstRadio(unsigned id, const char* text, ui::Rect r) {
    return ControlTemplate(ControlKind::RadioButton, id, text, r)
        .withStyle(ui::style::kGroup | ui::style::kTabStop);
}

ControlTemplate Radio(unsigned id, const char* text, ui::Rect r) {
    return ControlTemplate(ControlKind::RadioButton, id, text, r);
}

ui::DialogTemplate PopupsPage() {
    ui::DialogTemplate t;
    t.id = IDD_POPUPS_PAGE;
    t.caption = "Popups";
    t.size = {340, 230};
    t.style = kPageStyle;
    t.controls = {
        ControlTemplate(ControlKind::CheckBox, IDC_CATCH_POPUPS, "Enable Catch Pop-Ups",
                        {15, 15, 250, 33}),
        ControlTemplate(ControlKind::CheckBox, IDC_BANNER_BLOCK, "Enable Banner Blocking",
                        {15, 40, 250, 58}),
        ControlTemplate(ControlKind::CheckBox, IDC_SOUND_ALERT, "Notify Me With Sound Alert",
                        {15, 65, 250, 83}),
        Group(IDC_BROWSER_GROUP, "Configure your browser", {10, 95, 330, 160}),
        ControlTemplate(ControlKind::Button, IDC_SET_PROXY, "Set Proxy", {25, 118, 155, 143}),
        ControlTemplate(ControlKind::Button, IDC_RESET_PROXY, "Reset Proxy", {185, 118, 315, 143}),
        ControlTemplate(ControlKind::Static, IDC_NOT_CONFIGURED_NOTE,
                        "Your browser's proxy setting isn't configured so you can't use this "
                        "feature.",
                        {10, 170, 330, 205})
            .hide(),
        Skin(),
    };
    return t;
}

ui::DialogTemplate ZonePage() {
    ui::DialogTemplate t;
    t.id = IDD_ACTIVEX_PAGE;
    t.caption = "ActiveX";
    t.size = {340, 330};
    t.style = kPageStyle;
    const int left = 10;
    t.controls = {
        Group(IDC_ZONE_GROUP, "Web Zone", {left, 5, 330, 50}),
        ControlTemplate(ControlKind::ImageCombo, IDC_ZONE_LIST, "", {20, 20, 200, 40})
            .withStyle(ui::cbs::kDropDownList),
        Group(1015, "Signed ActiveX", {left, 55, 330, 90}),
        FirstRadio(1024, "Enable", {20, 68, 110, 84}),
        Radio(1025, "Disable", {120, 68, 210, 84}),
        Radio(1026, "Prompt", {220, 68, 320, 84}),
        Group(1009, "Unsigned ActiveX", {left, 95, 330, 130}),
        FirstRadio(1030, "Enable", {20, 108, 110, 124}),
        Radio(1031, "Disable", {120, 108, 210, 124}),
        Radio(1032, "Prompt", {220, 108, 320, 124}),
        Group(1027, "ActiveX not marked as safe", {left, 135, 330, 170}),
        FirstRadio(1033, "Enable", {20, 148, 110, 164}),
        Radio(1034, "Disable", {120, 148, 210, 164}),
        Radio(1035, "Prompt", {220, 148, 320, 164}),
        Group(1028, "ActiveX marked as safe", {left, 175, 330, 210}),
        FirstRadio(1036, "Enable", {20, 188, 110, 204}),
        Radio(1037, "Disable", {120, 188, 210, 204}),
        Radio(1038, "Prompt", {220, 188, 320, 204}),
        Group(1029, "Run ActiveX controls and plug-ins", {left, 215, 330, 270}),
        FirstRadio(1043, "Enable", {20, 228, 110, 244}),
        Radio(1044, "Disable", {120, 228, 210, 244}),
        Radio(1045, "Prompt", {220, 228, 320, 244}),
        Radio(1046, "Administrator Approved", {20, 248, 250, 264}),
        ControlTemplate(ControlKind::Static, IDC_ZONE_NOTE,
                        "NOTE: Changes will be applied the next time you open your browsers",
                        {left, 276, 330, 304})
            .withStyle(ui::style::kGroup),
    };
    return t;
}

ui::DialogTemplate OptionsPage() {
    ui::DialogTemplate t;
    t.id = IDD_OPTIONS_PAGE;
    t.caption = "Options";
    t.size = {340, 330};
    t.style = kPageStyle;
    t.controls = {
        Group(IDC_STARTUP_GROUP, "Startup Mode", {10, 5, 330, 45}),
        FirstRadio(IDC_WINDOWS_STARTUP, "Windows Startup", {20, 20, 120, 38}),
        Radio(IDC_MANUAL_START, "Manual Start", {125, 20, 220, 38}),
        Radio(IDC_IE_STARTUP, "IE Startup", {225, 20, 320, 38}),
        Group(IDC_LANGUAGE_GROUP, "Language", {10, 50, 330, 90}),
        ControlTemplate(ControlKind::ImageCombo, IDC_LANGUAGE_LIST, "", {20, 63, 200, 83})
            .withStyle(ui::cbs::kDropDownList),
        Group(IDC_SOUND_GROUP, "Sound Options", {10, 95, 330, 195}),
        ControlTemplate(ControlKind::Static, IDC_CURRENT_SOUND, "Currently Used",
                        {20, 110, 120, 126}),
        ControlTemplate(ControlKind::Static, IDC_SOUND_FILE, "", {125, 110, 320, 126}),
        ControlTemplate(ControlKind::Static, IDC_CHANGE_SOUND, "Change Sound Alert",
                        {20, 135, 140, 151}),
        ControlTemplate(ControlKind::ComboBox, IDC_SOUND_LIST, "", {20, 155, 230, 175})
            .withStyle(ui::cbs::kDropDownList),
        ControlTemplate(ControlKind::Button, IDC_TEST_SOUND, "Test", {240, 153, 320, 177}),
        Group(IDC_GENERAL_GROUP, "General Options", {10, 200, 330, 260}),
        ControlTemplate(ControlKind::CheckBox, IDC_ALWAYS_ON_TOP, " Always On Top",
                        {20, 215, 320, 233}),
        ControlTemplate(ControlKind::CheckBox, IDC_CLOSE_TO_TRAY,
                        "Press the close button minimize the program to the tray",
                        {20, 237, 320, 255}),
        Skin(),
    };
    return t;
}

ui::DialogTemplate CounterWindow() {
    ui::DialogTemplate t;
    t.id = IDD_POPUP_COUNTER;
    t.caption = "";
    t.size = {160, 60};
    t.style = ui::style::kPopup;
    t.exStyle = ui::exstyle::kToolWindow | ui::exstyle::kTopMost;
    t.controls = {
        ControlTemplate(ControlKind::Static, IDC_COUNTER_COUNT, "0", {10, 8, 150, 26})
            .withStyle(ui::ss::kCenter),
        ControlTemplate(ControlKind::Static, IDC_COUNTER_CAPTION, "popups have been caught",
                        {10, 30, 150, 48})
            .withStyle(ui::ss::kCenter),
        Skin(),
    };
    return t;
}

ui::DialogTemplate AboutBox() {
    ui::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "Quorvane Popup Killer";
    t.size = {280, 120};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    t.controls = {
        ProgramIcon(),
        ControlTemplate(ControlKind::Static, IDC_VERSION_LABEL, "Version:", {55, 10, 110, 25}),
        ControlTemplate(ControlKind::Static, IDC_FILE_VERSION, "FileVersion", {115, 10, 270, 25}),
        ControlTemplate(ControlKind::Static, IDC_LEGAL_COPYRIGHT, "LegalCopyright",
                        {55, 30, 270, 45}),
        ControlTemplate(ControlKind::Button, IDC_WEB_SITE, std::string(kMakerWebSite),
                        {55, 55, 270, 78}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {200, 88, 270, 112}),
        Skin(),
    };
    return t;
}

ui::DialogTemplate TrayNotice() {
    ui::DialogTemplate t;
    t.id = IDD_TRAY_NOTICE;
    t.caption = "Quorvane Popup Killer";
    t.size = {330, 150};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    t.controls = {
        ProgramIcon(),
        ControlTemplate(ControlKind::Static, IDC_NOTICE_TEXT,
                        "Quorvane Popup Killer will be minimized to the system tray , to go to its "
                        "settings , you just need to right click on the system tray icon , and "
                        "choose Show Quorvane Popup Killer menu item or any other option you "
                        "need .",
                        {55, 10, 320, 90}),
        ControlTemplate(ControlKind::CheckBox, IDC_DONT_SHOW_AGAIN,
                        "Don't show this window again ...", {55, 95, 320, 113}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {250, 118, 320, 142}),
        ControlTemplate(ControlKind::Button, IDC_NOTICE_BUTTON, "", {10, 118, 40, 142}).hide(),
        Skin(),
    };
    return t;
}

// The tray menu: one popup with the items in the order the user sees them.
ui::Menu TrayMenu() {
    ui::Menu items;
    items.append(ID_TRAY_SHOW, "Show Quorvane Popup Killer");
    items.appendSeparator();
    items.append(ID_TRAY_ENABLE, "Enable Quorvane Popup Killer");
    items.appendSeparator();
    items.append(ID_TRAY_BLOCK_ADS, "Block Ads");
    items.appendSeparator();
    items.append(ID_TRAY_SHOW_COUNTER, "Show Popup Count Window");
    items.append(ID_TRAY_CLEAR_COUNTER, "Clear Popup Counter");
    items.appendSeparator();
    items.append(ID_HELP, "Help");
    items.appendSeparator();
    items.append(ID_TRAY_ABOUT, "About");
    items.appendSeparator();
    items.append(ID_TRAY_EXIT, "Exit");
    ui::Menu menu;
    menu.appendPopup("Tray", std::move(items));
    return menu;
}

// The string table of the version information (language 0409, code page 04b0).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kVersionInfo = {{
    {"CompanyName", "Quorvane"},
    {"FileDescription", "Quorvane Popup Killer"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "adsentry"},
    {"LegalCopyright", "Copyright (C) Quorvane"},
    {"OriginalFilename", "adsentry.exe"},
    {"ProductName", "Quorvane Popup Killer"},
    {"ProductVersion", "1, 0, 0, 1"},
}};

}  // namespace

void RegisterAdsentryResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::skin::registerControl();
        ui::ResourceModule& module = ui::resources();
        module.addDialog(PopupsPage());
        module.addDialog(ZonePage());
        module.addDialog(OptionsPage());
        module.addDialog(CounterWindow());
        module.addDialog(AboutBox());
        module.addDialog(TrayNotice());
        module.addMenu(IDR_TRAY_MENU, TrayMenu());
        module.addString(IDS_ABOUTBOX, "&About Quorvane Popup Killer");
        module.addString(IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed.");
        module.addString(IDS_PROPSHT_CAPTION, "Property Sheet");
    });
}

std::string VersionValue(std::string_view name) {
    for (const auto& [key, value] : kVersionInfo) {
        if (key == name) {
            return std::string(value);
        }
    }
    return {};
}

}  // namespace adsentry

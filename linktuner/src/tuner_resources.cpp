// The tuner's resources: the main window and About box templates, the window-menu string,
// the program icon (icon128.bmp of the image folder) and the version information.
#include <array>
#include <mutex>
#include <utility>

#include "linktuner/resource.h"
#include "linktuner/tuner_dlg.h"
#include "platform/skin.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/resources.h"

namespace linktuner {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

namespace {

// The window appears in the task bar.
constexpr std::uint32_t kExAppWindow = 0x00040000;

ui::DialogTemplate MainWindowTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_LINKTUNER_DIALOG;
    t.caption = "Quorvane Connection Accelerator";
    // The texts are as high as their lines in the dialog font (13 pixels a line): thirteen
    // for the introduction (eight questions, two paragraphs, two blank lines) and six for the
    // hint (its paragraph, a blank line and the last line), as they break at this width.
    t.size = {420, 373};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kMinimizeBox |
              ui::style::kVisible;
    t.exStyle = kExAppWindow;
    t.controls = {
        ControlTemplate(ControlKind::Static, IDC_static_Introduction, "", {10, 10, 410, 180}),
        ControlTemplate(ControlKind::Static, IDC_HINT, "", {10, 185, 410, 265}),
        ControlTemplate(ControlKind::GroupBox, IDC_Language, "Language", {10, 273, 200, 328}),
        ControlTemplate(ControlKind::ImageCombo, IDC_LANGUAGE_LIST, "", {20, 293, 190, 313}),
        ControlTemplate(ControlKind::GroupBox, IDC_BUTTONS_FRAME, "", {210, 273, 410, 363}),
        ControlTemplate(ControlKind::Button, IDC_SET_SETTINGS, "&Set Connection Settings",
                        {220, 288, 400, 313}),
        ControlTemplate(ControlKind::Button, IDC_RESET_SETTINGS, "&Reset Connection Settings",
                        {220, 325, 400, 350})
            .disable(),
        ControlTemplate(ControlKind::Static, IDC_HYPERLINK, "www.quorvane.example",
                        {10, 338, 200, 355})
            .withStyle(ui::ss::kNotify),
        ControlTemplate(ControlKind::Custom, IDC_SKIN, "", {0, 0, 1, 1})
            .ofClass(platform::skin::kControlClass),
    };
    return t;
}

ui::DialogTemplate AboutBoxTemplate() {
    ui::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = "About Quorvane Connection Accelerator";
    t.size = {260, 110};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    t.controls = {
        ControlTemplate(ControlKind::Static, IDR_MAINFRAME, "", {10, 10, 42, 42})
            .withStyle(ui::ss::kIcon),
        ControlTemplate(ControlKind::Static, IDC_STATIC2, "Version:", {55, 10, 110, 25}),
        ControlTemplate(ControlKind::Static, IDC_FILE_VERSION, "FileVersion", {115, 10, 250, 25}),
        ControlTemplate(ControlKind::Static, IDC_LEGAL_COPYRIGHT, "LegalCopyright",
                        {55, 35, 250, 50}),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {190, 80, 250, 100}),
        ControlTemplate(ControlKind::Custom, IDC_ABOUT_SKIN, "", {0, 0, 1, 1})
            .ofClass(platform::skin::kControlClass),
    };
    return t;
}

// The string table of the version information (language 0409, code page 04b0).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kVersionInfo = {{
    {"CompanyName", "Quorvane"},
    {"FileDescription", "Quorvane Connection Accelerator"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "linktuner"},
    {"LegalCopyright", "Copyright (C) Quorvane"},
    {"OriginalFilename", "linktuner.exe"},
    {"ProductName", "Quorvane Connection Accelerator"},
    {"ProductVersion", "1, 0, 0, 1"},
}};

}  // namespace

void RegisterTunerResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::ResourceModule& module = ui::resources();
        module.addDialog(MainWindowTemplate());
        module.addDialog(AboutBoxTemplate());
        module.addString(IDS_ABOUTBOX, "&About Quorvane Connection Accelerator");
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

}  // namespace linktuner

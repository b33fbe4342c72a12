#include "wipewell/about_box.h"

#include <array>
#include <utility>

#include "platform/skin.h"
#include "wipewell/main_sheet.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kVersionLabel = 1043;
constexpr unsigned kCopyright = 1012;
constexpr unsigned kVersion = 1013;
constexpr unsigned kLink = 1041;
constexpr unsigned kIcon = 1057;

// The string table of the program's version information (language 0409, code page 04b0).
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kVersionInfo = {{
    {"CompanyName", "Quorvane"},
    {"FileDescription", "Quorvane Grellon"},
    {"FileVersion", "1, 0, 0, 1"},
    {"InternalName", "wipewell"},
    {"LegalCopyright", "Copyright (C) Quorvane"},
    {"OriginalFilename", "wipewell.exe"},
    {"ProductName", "Quorvane Grellon"},
}};

}  // namespace

// Matches the name exactly, case included, so "FileVersion" gives "1, 0, 0, 1". An unknown name
// gives an empty string, which FillVersionFields takes as no match.
std::string ProgramVersionString(std::string_view name) {
    for (const auto& [key, value] : kVersionInfo) {
        if (key == name) {
            return std::string(value);
        }
    }
    return {};
}

ui::DialogTemplate AboutBoxTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 130;
    t.caption = "About Quorvane Grellon";
    t.size = {300, 130};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu | ui::style::kModalFrame;
    t.controls = {
        ControlTemplate(ControlKind::Static, kIcon, "", {10, 10, 42, 42}).withStyle(ui::ss::kIcon),
        ControlTemplate(ControlKind::Static, kVersionLabel, "Version:", {55, 10, 120, 26}),
        ControlTemplate(ControlKind::Static, kVersion, "FileVersion", {125, 10, 290, 26}),
        ControlTemplate(ControlKind::Static, kCopyright, "LegalCopyright", {55, 34, 290, 50})
            .withStyle(ui::ss::kCenter),
        ControlTemplate(ControlKind::Static, kLink, std::string(kMakerWebAddress),
                        {55, 60, 290, 76})
            .withStyle(ui::ss::kNotify),
        ControlTemplate(ControlKind::DefaultButton, ui::id::kOk, "OK", {220, 96, 290, 120}),
    };
    return t;
}

CAboutBox::CAboutBox(CShredderApp& app, ui::Window* parent)
    : ui::Dialog(AboutBoxTemplate(), parent), app_(app) {
    bindControl(kLink, m_Link);
}

bool CAboutBox::onInitDialog() {
    ui::Dialog::onInitDialog();
    // Control 1057 shows the program icon, icon 128, as its template names it.
    m_hIcon = ProgramIcon();
    if (auto* icon = control<ui::Static>(kIcon)) {
        // The control gets the raw handle from get(), while m_hIcon keeps the icon object for as
        // long as the dialog shows it.
        icon->setImage(m_hIcon.get());
    }
    if (app_.m_pSkin != nullptr) {
        app_.m_pSkin->ApplySkinElement(handle(), "Main");
        if (ui::Window* ok = item(ui::id::kOk)) {
            app_.m_pSkin->ApplySkinElement(ok->handle(), "Button");
        }
    }
    setText(app_.LangString("10101", "About Quorvane Grellon"));
    app_.SetLangControlText("10100", kVersionLabel, "Version:", this);
    app_.SetLangControlText("9706", ui::id::kOk, "OK", this);
    FillVersionFields();
    m_Link.SetAddress(std::string(kMakerWebAddress));
    m_Link.EnableToolTip(true);
    m_Link.SetToolTipText(app_.LangString("9084", "Click here to visit Quorvane web site"));
    m_Link.SetTipBkColour(ui::rgb(255, 255, 255));
    m_Link.SetTipTextColour(ui::rgb(0, 0, 0));
    m_Link.SetVisitedColour(ui::rgb(0, 13, 0));
    return true;
}

// Uses the current text of each label as its lookup key, so the template texts "FileVersion" and
// "LegalCopyright" must match keys in kVersionInfo. A label whose text matches no key is left as
// it is, so a second call changes nothing.
void CAboutBox::FillVersionFields() {
    for (unsigned id : {kCopyright, kVersion}) {
        const std::string value = ProgramVersionString(itemText(id).substr(0, 256));
        if (!value.empty()) {
            setItemText(id, value);
        }
    }
}

}  // namespace wipewell

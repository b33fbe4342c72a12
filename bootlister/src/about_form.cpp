/*
 * Shows the About dialog and, on request, starts the system information program. Loading skins the
 * form, replaces the template's captions when there are language files and takes the icon from the
 * main form. The program is looked up through two values under HKEY_LOCAL_MACHINE, the first
 * naming the program itself and the second only its folder. When neither leads to a start, the
 * main form's message 410 is shown.
 */
#include "bootlister/about_form.h"

#include <cstdio>

#include "bootlister/form_support.h"
#include "bootlister/form_templates.h"
#include "bootlister/main_form.h"
#include "platform/fs.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"

namespace bootlister {

namespace ui = platform::ui;
namespace reg = platform::registry;
using namespace about_ids;

namespace {

// A text value of HKEY_LOCAL_MACHINE; empty when the key or value is missing.
std::string MachineText(std::string_view path, std::string_view name) {
    const reg::Key key = reg::root(reg::Root::LocalMachine).open(path, reg::Access::Read);
    if (!key) {
        return {};
    }
    reg::Value value;
    if (key.readValue(name, value) != reg::Status::Success) {
        return {};
    }
    // The lowest byte is stored first, so the loop runs from index 3 down: the bytes 10 00 00 00
    // give n = 16 and the text &h10. A DWord whose data is not four bytes long falls through to
    // the text path.
    if (value.type == reg::ValueType::DWord && value.data.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) {
            n = n << 8 | static_cast<unsigned char>(value.data[static_cast<std::size_t>(i)]);
        }
        char hex[16];
        std::snprintf(hex, sizeof hex, "&h%X", n);
        return hex;
    }
    std::string text = value.data;
    // Drops one closing zero, which would otherwise sit in the middle of the path once a file name
    // is appended.
    if (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

}  // namespace

frmAbout::frmAbout(frmMain& main) : ui::Form(AboutFormTemplate(), &main), main_(main) {
    onClick("cmdOk", [this] { unload(); });
    onClick("cmdSysInfo", [this] { OnSysInfo(); });
}

void frmAbout::onLoad() {
    LanguagePack& language = main_.Language();
    SkinForm(skin_, *this, language.ProgramFolder());
    SetLayoutFor(*this, language.Language());
    if (main_.HasLanguageFiles()) {
        const std::pair<unsigned, int> captions[] = {
            {lblTitle, 302},       {lblVersion, 303}, {lblDescription, 304},
            {lblDisclaimer, 305}, {cmdOk, 306},      {cmdSysInfo, 307}};
        setText(language.SetCaptionfromINI(301, ""));
        for (const auto& [id, key] : captions) {
            setItemText(id, language.SetCaptionfromINI(key, ""));
        }
    }
    icon_ = main_.icon(true);
    if (auto* picture = control<ui::Static>("Picture1"); picture && icon_) {
        picture->setImage(icon_.get());
    }
}

bool frmAbout::StartSystemInformation() {
    const std::string program = MachineText("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH");
    // A non-empty PATH decides the result: if that program does not start, the folder value is not
    // tried.
    if (!program.empty()) {
        return RunProgram(program);
    }
    const std::string folder =
        MachineText("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO");
    if (folder.empty()) {
        return false;
    }
    const std::string msinfo = folder + "\\MSINFO32.EXE";
    std::uint32_t attributes = 0;
    try {
        // The attributes are not used; the query only tells whether the file is there, and a
        // MachineError counts as absent.
        if (platform::fs::attributes(msinfo, attributes) != platform::fs::Error::None) {
            return false;
        }
    } catch (const platform::machine::MachineError&) {
        return false;
    }
    return RunProgram(msinfo);
}

void frmAbout::OnSysInfo() {
    if (!StartSystemInformation()) {
        ui::messageBox(this, main_.MessageText(410), kAppTitle, ui::mb::kOk);
    }
}

}  // namespace bootlister

#include "bootlister/form_support.h"

#include <system_error>

#include "platform/machine.h"
#include "platform/process.h"
#include "platform/text.h"

namespace bootlister {

namespace ui = platform::ui;

namespace {
// The extended style of a window laid out right to left.
constexpr std::uint32_t kLayoutRightToLeft = 0x00400000;
}  // namespace

void SkinForm(platform::skin::SkinAutomation& skin, ui::Window& form,
              std::string_view programFolder) {
    for (ui::Window* child : form.children()) {
        if (skin.attach(child)) {
            break;
        }
    }
    skin.LoadSkin(std::string(programFolder) + "\\Title.skn");
    skin.ApplySkin(form.handle());
}

void SetLayoutFor(ui::Window& form, std::string_view language) {
    if (platform::text::equalNoCase(language, "Arabic.ini")) {
        form.modifyExStyle(0, kLayoutRightToLeft);
    } else {
        form.modifyExStyle(kLayoutRightToLeft, 0);
    }
}

bool RunProgram(std::string_view program, const std::vector<std::string>& args) {
    std::error_code error;
    try {
        // The program runs on by itself; the handle is let go.
        return platform::process::startProgram(program, args, error).valid();
    } catch (const platform::machine::MachineError&) {
        return false;
    }
}

}  // namespace bootlister

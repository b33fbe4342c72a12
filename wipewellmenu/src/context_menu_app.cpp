#include "context_menu_app.h"

#include <optional>

#include "platform/machine.h"
#include "platform/registry.h"

namespace wipewellmenu {

namespace {

namespace reg = platform::registry;

constexpr std::string_view kSettingsKey = "Software\\Quorvane Grellon\\Shredder";
// The buffers the values are read into, terminator included.
constexpr std::size_t kBufferSize = 260;

// A string value that fits the buffer; a longer one counts as unreadable, since a cut path
// would name another folder.
std::optional<std::string> ReadValue(const reg::Key& key, std::string_view name) {
    std::optional<std::string> text = key.readString(name);
    if (!text || text->size() >= kBufferSize) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

void CContextMenuApp::InitInstance() {
    AppPath.clear();
    Language.clear();
    try {
        const reg::Key key = reg::root(reg::Root::CurrentUser).open(kSettingsKey);
        if (!key) {
            return;
        }
        AppPath = ReadValue(key, "AppPath").value_or("");
        Language = ReadValue(key, "Language").value_or("");
        if (Language.empty()) {
            Language = "English";
        }
    } catch (const platform::machine::MachineError&) {
        // No machine to read: the menu item keeps its built-in caption and starts nothing.
    }
}

CContextMenuApp& TheApp() {
    static CContextMenuApp* app = [] {
        auto* made = new CContextMenuApp();
        made->InitInstance();
        return made;
    }();
    return *app;
}

}  // namespace wipewellmenu

#include <cstdint>

#include "adsentry/product.h"
#include "library.h"
#include "platform/bus.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace adsentrybho {

namespace reg = platform::registry;

namespace {

// A text value read into a buffer of 260 bytes; empty when it cannot be read.
std::string ReadText(const reg::Key& key, std::string_view name) {
    char buffer[260];
    std::uint32_t size = sizeof buffer;
    if (!key || key.queryValue(name, nullptr, buffer, &size) != reg::Status::Success) {
        return {};
    }
    const std::string_view text(buffer, size);
    return std::string(text.substr(0, text.find('\0')));
}

// A language name that names a file in the Language folder and nothing else.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

std::string BlockerWindowTitle() {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(adsentry::kProductKey);
    const std::string path = ReadText(key, "Path");
    const std::string language = ReadText(key, "Language");
    const std::string file = path + "\\Language\\" + language + ".ini";
    // A path that does not fit the system's buffer names no language file.
    if (path.empty() || !PlainFileName(language) || file.size() >= 256) {
        return std::string(adsentry::kInstanceNameDefault);
    }
    return platform::profile::readString(file, adsentry::kSettingsSection, "9999",
                                         adsentry::kInstanceNameDefault, 255);
}

std::optional<platform::ui::WindowHandle> FindBlockerWindow() {
    return platform::bus::findWindow(BlockerWindowTitle());
}

}  // namespace adsentrybho

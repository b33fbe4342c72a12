/*
 * Reads and writes one string value per setting in a registry key below HKEY_CURRENT_USER. Both
 * operations check the names first, then let keyPath build the path, and only then touch the
 * registry. Reading opens an existing key and turns a failure into the fallback; writing creates
 * the key and hands the registry's status back.
 */
#include "platform/app_settings.h"

namespace platform::app_settings {
namespace {

constexpr std::string_view kBase = "Software\\VB and VBA Program Settings";

// A backslash separates key levels, so a name such as A\B would reach one level deeper.
bool usableName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

// The key may hold a backslash, since it names a value and does not become part of the path.
bool usableNames(std::string_view application, std::string_view section, std::string_view key) {
    return usableName(application) && usableName(section) && !key.empty();
}

}  // namespace

std::string keyPath(std::string_view application, std::string_view section) {
    std::string path(kBase);
    path += '\\';
    path += application;
    path += '\\';
    path += section;
    return path;
}

std::string read(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view fallback) {
    if (!usableNames(application, section, key)) {
        return std::string(fallback);
    }
    registry::Key settings = registry::root(registry::Root::CurrentUser)
                                 .open(keyPath(application, section), registry::Access::QueryValue);
    registry::Value value;
    // A stored empty text is a success too and is returned in place of the fallback.
    if (!settings || settings.readValue(key, value) != registry::Status::Success) {
        return std::string(fallback);
    }
    return value.text();
}

registry::Status write(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view value) {
    if (!usableNames(application, section, key)) {
        return registry::Status::InvalidParameter;
    }
    registry::Key settings = registry::root(registry::Root::CurrentUser)
                                 .create(keyPath(application, section), registry::Access::Write);
    if (!settings) {
        return settings.status();
    }
    return settings.setString(key, value);
}

}  // namespace platform::app_settings

#include "adsentry/zone_settings.h"

#include <charconv>

#include "adsentry/file_bytes.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace adsentry {

namespace reg = platform::registry;

std::string ZoneKeyPath(int zone) {
    return std::string(kZonesKey) + std::to_string(zone);
}

std::optional<std::uint32_t> ReadZonePolicy(int zone, std::string_view policy) {
    const reg::Key key = reg::root(reg::Root::CurrentUser).open(ZoneKeyPath(zone), reg::Access::All);
    if (!key) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (key.queryValue(policy, nullptr, &value, &size) != reg::Status::Success) {
        return std::nullopt;
    }
    return value;
}

std::string BackupZoneSettings(const std::string& file) {
    std::string text;
    for (int zone = 1; zone <= kZoneCount; ++zone) {
        text += "[" + std::string(kZoneSections[static_cast<std::size_t>(zone - 1)]) + "]\r\n";
        for (std::string_view policy : kBackupOrder) {
            if (std::optional<std::uint32_t> value = ReadZonePolicy(zone, policy)) {
                text += std::string(policy) + "=" +
                        std::to_string(static_cast<std::int32_t>(*value)) + "\r\n";
            }
        }
    }
    return ReplaceFileBytes(file, text);
}

bool IsCompleteZoneBackup(const std::string& file) {
    const platform::profile::IniFile ini = platform::profile::IniFile::read(file);
    if (!ini.exists() || ini.error()) {
        return false;
    }
    for (std::string_view section : kZoneSections) {
        for (std::string_view policy : kBackupOrder) {
            const std::optional<std::string> text = ini.value(section, policy);
            if (!text) {
                return false;
            }
            std::int32_t value = 0;
            const char* end = text->data() + text->size();
            const auto [stop, error] = std::from_chars(text->data(), end, value);
            if (error != std::errc() || stop != end) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace adsentry

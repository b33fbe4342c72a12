#include "veilproxy/browser_proxy.h"

#include <cstring>

#include "platform/inet.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "veilproxy/file_utils.h"
#include "veilproxy/registry_key.h"

namespace veilproxy {

namespace {

constexpr std::string_view kInternetSettings =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kConnections =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
    "Settings\\Connections";
constexpr std::uint32_t kProxyBit = 2;

std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void WriteLe32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Rewrites every connection record under the Connections key; false when one that was to
// change could not be written.
bool RewriteConnections(bool useProxy, std::string_view server) {
    bool written = true;
    CRegistryKey key{std::string(kConnections)};
    key.EnumValues();
    for (const auto& value : key.m_Values) {
        const std::string name = value->GetName();
        if (platform::text::equalNoCase(name, "DefaultConnectionSettings") ||
            platform::text::equalNoCase(name, "SavedLegacySettings")) {
            continue;
        }
        std::uint8_t* data = nullptr;
        int size = 0;
        if (!value->GetBinary(data, size)) {
            continue;
        }
        auto rewritten = RewriteConnectionRecord(
            std::vector<std::uint8_t>(data, data + size), useProxy, server);
        if (!rewritten) {
            continue;
        }
        std::memcpy(data, rewritten->data(), rewritten->size());
        value->SetBinarySize(static_cast<int>(rewritten->size()));
        written = value->Write() && written;
    }
    return written;
}

// Applies one row of a browser file: replaces the first key line of the section, or
// inserts the line when there is none. False when the file could not be replaced.
bool Upsert(const std::string& file, std::string_view section, std::string_view commentPrefix,
            std::string_view keyPrefix, std::string_view line) {
    std::vector<std::string> found;
    FindLinesInSection(file, section, "[", keyPrefix, "", commentPrefix, found, false);
    if (found.empty()) {
        return static_cast<bool>(InsertLineInSection(file, section, "[", commentPrefix, line, false));
    }
    return static_cast<bool>(
        ReplaceLineInSection(file, section, "[", commentPrefix, found.front(), line, false));
}

std::string MozillaPrefsIn(const std::string& base) {
    std::vector<std::string> profiles;
    ListSubfolders(base, profiles);
    for (const std::string& a : profiles) {
        const std::string defaults = base + "\\" + a + "\\default";
        if (!FolderExists(defaults)) {
            continue;
        }
        std::vector<std::string> salted;
        ListSubfolders(defaults, salted);
        for (const std::string& b : salted) {
            const std::string prefs = defaults + "\\" + b + "\\prefs.js";
            if (FileExists(prefs)) {
                return prefs;
            }
        }
    }
    return {};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> RewriteConnectionRecord(
    const std::vector<std::uint8_t>& record, bool useProxy, std::string_view server) {
    if (record.size() < 16) {
        return std::nullopt;
    }
    const std::uint32_t oldLength = ReadLe32(record.data() + 12);
    if (oldLength > record.size() - 16) {
        return std::nullopt;
    }
    const std::size_t newSize = record.size() - oldLength + server.size();
    if (newSize > static_cast<std::size_t>(CRegistryValue::kMaxValueSize)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(record.begin(), record.begin() + 16);
    std::uint32_t flags = ReadLe32(out.data() + 8);
    flags = useProxy ? (flags | kProxyBit) : (flags & ~kProxyBit);
    WriteLe32(out.data() + 8, flags);
    WriteLe32(out.data() + 12, static_cast<std::uint32_t>(server.size()));
    out.insert(out.end(), server.begin(), server.end());
    out.insert(out.end(), record.begin() + 16 + oldLength, record.end());
    return out;
}

bool SetIEProxy(std::string_view host, int port) {
    // Users who may not write the machine's settings lose these two alone.
    CRegistryKey(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\AdvancedOptions\\HTTP\\GENABLE")
        .SetDWordValue("CheckedValue", 1);
    CRegistryKey(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\AdvancedOptions\\HTTP\\PROXY")
        .SetDWordValue("CheckedValue", 1);
    const std::string server = std::string(host) + ":" + IntToString(port);
    CRegistryKey settings{std::string(kInternetSettings)};
    bool written = settings.SetDWordValue("ProxyEnable", 1);
    written = settings.SetStringValue("ProxyServer", server) && written;
    written = RewriteConnections(true, server) && written;
    platform::inet::notifySettingsChanged();
    return written;
}

bool ResetIEProxy() {
    bool written = CRegistryKey{std::string(kInternetSettings)}.SetDWordValue("ProxyEnable", 0);
    written = RewriteConnections(false, "") && written;
    platform::inet::notifySettingsChanged();
    return written;
}

std::string FindMozillaPrefs() {
    const std::string base = GetUserProfileFolder() + "\\Application Data\\Mozilla";
    if (!FolderExists(base)) {
        return {};
    }
    return MozillaPrefsIn(base);
}

std::string FindOperaIni() {
    const std::string base = GetUserProfileFolder() + "\\Application Data\\Opera";
    if (!FolderExists(base)) {
        return {};
    }
    std::vector<std::string> folders;
    ListSubfolders(base, folders);
    for (const std::string& a : folders) {
        const std::string ini = base + "\\" + a + "\\profile\\opera6.ini";
        if (FileExists(ini)) {
            return ini;
        }
    }
    return {};
}

bool SetMozillaProxy(std::string_view host, int port) {
    const std::string prefs = FindMozillaPrefs();
    if (prefs.empty()) {
        return true;
    }
    bool written = Upsert(prefs, "", "//", "user_pref(\"network.proxy.type\"",
                          "user_pref(\"network.proxy.type\", 1);");
    written = Upsert(prefs, "", "//", "user_pref(\"network.proxy.http\"",
                     "user_pref(\"network.proxy.http\", \"" + std::string(host) + "\");") &&
              written;
    written = Upsert(prefs, "", "//", "user_pref(\"network.proxy.http_port\"",
                     "user_pref(\"network.proxy.http_port\", " + IntToString(port) + ");") &&
              written;
    return written;
}

bool ResetMozillaProxy() {
    const std::string prefs = FindMozillaPrefs();
    return prefs.empty() || Upsert(prefs, "", "//", "user_pref(\"network.proxy.type\"",
                                   "user_pref(\"network.proxy.type\", 0);");
}

bool SetOperaProxy(std::string_view host, int port) {
    const std::string ini = FindOperaIni();
    if (ini.empty()) {
        return true;
    }
    bool written = Upsert(ini, "[Proxy]", ";", "Use HTTP", "Use HTTP=1");
    written = Upsert(ini, "[Proxy]", ";", "HTTP Server",
                     "HTTP Server=" + std::string(host) + ":" + IntToString(port)) &&
              written;
    written =
        Upsert(ini, "[Proxy]", ";", "Enable HTTP 1.1 for proxy", "Enable HTTP 1.1 for proxy=1") &&
        written;
    return written;
}

bool ResetOperaProxy() {
    const std::string ini = FindOperaIni();
    return ini.empty() || Upsert(ini, "[Proxy]", ";", "Use HTTP", "Use HTTP=0");
}

}  // namespace veilproxy
